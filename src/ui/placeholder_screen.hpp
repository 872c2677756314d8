#pragma once
// PlaceholderScreen: what the router shows for a screen name that has no
// screen yet (or whose screen failed to load): the text "Fernwhisk - <name>
// (stub)" and a Back button to "title". Back has the focus, so Enter, Space
// and the pad's A press it; Escape and the pad's cancel button go back too.
// A player who follows a button to a screen not built yet is never stuck.

#include <string>

#include "engine/ui/control.hpp"

namespace fw {

class Button;
class Events;
class Label;

class PlaceholderScreen : public Control {
public:
    static constexpr const char* FORMAT = "Fernwhisk - %s (stub)";
    static constexpr double TEXT_X = 220.0;
    static constexpr double TEXT_Y = 170.0;
    static constexpr double BACK_GAP = 16.0;
    static constexpr const char* BACK_TEXT = "UI_BACK";
    static constexpr const char* BACK_TO = "title";

    // `events` must outlive the screen.
    PlaceholderScreen(Events& events, std::string screen);

    static std::string text_for(std::string_view screen);

    const std::string& screen() const { return _screen; }
    // Announces navigate(BACK_TO).
    void go_back();

    // Borrows of the two children.
    Label* label = nullptr;
    Button* back_button = nullptr;

protected:
    void _ready() override;

private:
    Events& _events;
    std::string _screen;
};

}  // namespace fw
