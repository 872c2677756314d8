#pragma once
// EmoteBar: the small emote control of the clan chat and the co-op lobby. A
// feed line that shows the latest emote for a moment, a toggle button that
// shows or hides the grid, and a grid of the 16 emotes. A press sends the
// emote through the social service (to the room when in one, else to the
// clan channel), at most one each 1.5 s.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/task/task.hpp"
#include "engine/ui/containers.hpp"

namespace fw {

class Button;
class Events;
class GridContainer;
class Label;
class Social;
class Translations;
class UiKit;

class EmoteBar : public VBoxContainer {
public:
    static constexpr std::array<std::pair<const char*, const char*>, 16> TEXT = {{
        {"wave", "Hi!"},
        {"heart", "<3"},
        {"laugh", "Haha"},
        {"cry", "T_T"},
        {"angry", ">:("},
        {"cool", "B)"},
        {"star", "Star!"},
        {"flower", "Flower"},
        {"thumbs_up", "+1"},
        {"gg", "GG"},
        {"help", "Help!"},
        {"party", "Party!"},
        {"sleep", "Zzz"},
        {"wow", "Wow!"},
        {"moon", "Moon"},
        {"seed", "Seed!"},
    }};
    static constexpr double COOLDOWN = 1.5;
    static constexpr double FEED_HOLD = 2.5;
    static constexpr double FEED_FADE = 0.6;

    struct Settings {
        int columns = 8;
        // The grid hides until the toggle is pressed, and again after a send.
        bool collapsed = true;
    };

    // Every reference must outlive the bar.
    EmoteBar(Events& events, Social& social, const UiKit& kit, const Translations* translations, Settings settings);

    // The text shown for an emote; the id itself for an unknown one.
    static std::string text(std::string_view id);

    // Sends the emote unless the cooldown runs.
    void press(const std::string& id);
    void toggle();
    bool grid_shown() const;
    double cooldown() const { return _cooldown; }
    std::string feed_text() const;
    // The feed line's opacity, 0 once it faded.
    double feed_alpha() const;
    const Settings& settings() const { return _settings; }

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    Task<void> send(std::string id);
    void show_feed(const std::string& name, const std::string& emote);
    std::string tr_or(std::string_view key, std::string_view fallback) const;

    Events& _events;
    Social& _social;
    const UiKit& _kit;
    const Translations* _translations;
    Settings _settings;
    Label* _feed = nullptr;
    Button* _toggle = nullptr;
    GridContainer* _grid = nullptr;
    double _cooldown = 0.0;
    double _feed_age = -1.0;  // seconds since the feed line was set; < 0 none
};

}  // namespace fw
