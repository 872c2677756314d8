#pragma once
// SeasonalEventScreen (screen "event"): the running or the next live event
// with its countdown, the player's balance, Play, the festival stall and the
// leaderboard. The body is rebuilt on every change of the service and on
// every tab change; a board answer that arrives after the screen was left or
// another tab was chosen is dropped.

#include <cstdint>
#include <string>

#include "engine/data/var.hpp"
#include "engine/task/task.hpp"
#include "ui/ui_screen.hpp"

namespace fw {

class Button;
class Label;
class ResourceLoader;
class Seasonal;
class VBoxContainer;
struct RunUiServices;

class SeasonalEventScreen : public UIScreen {
public:
    static constexpr const char* SCENE_PATH = "src/seasonal/ui/event";
    static constexpr const char* UI_SCENE_PATH = "scenes/ui/event";
    static constexpr const char* NO_EVENT = "No event is running right now. Check back soon!";
    static constexpr const char* NEEDS_CONNECTION = "Leaderboard needs a connection.";

    SeasonalEventScreen(RunUiServices& services, Seasonal& seasonal);

    // "%dd %02dh" with at least a day left, else "%02dh %02dm".
    static std::string countdown(int64_t seconds);

    // The frame's parts, present once built (borrows).
    Label* countdown_label = nullptr;
    Label* balance_label = nullptr;
    Button* play_button = nullptr;
    VBoxContainer* list = nullptr;
    int tab() const { return _tab; }
    void pick_tab(int index);

protected:
    void _setup() override;
    void _build() override;
    void _process(double dt) override;

private:
    void _rebuild();
    void _fill_stall();
    void _fill_board();
    Task<void> _load_board(uint64_t ticket);
    std::string _tr(const std::string& key) const;
    std::string _currency_name(std::string_view fallback) const;

    RunUiServices& _s;
    Seasonal& _seasonal;
    Var _event = Var::dict();
    int _tab = 0;
    uint64_t _board_ticket = 0;
};

void register_event_scene(ResourceLoader& scenes, RunUiServices& services, Seasonal& seasonal);

}  // namespace fw
