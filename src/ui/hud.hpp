#pragma once
// UiHud: the heads-up display of a run. A full-screen layer over the run
// world with the hero's HP, experience and level, the run timer, the kill,
// seed and gold counters, the boss bar, the co-op allies, the owned build,
// bars over elites and allies, a pause button, and the touch controls: a
// virtual joystick and five round ability buttons.
//
// The overlay host makes a fresh HUD from the packaged screen HUD_SCENE at
// every run start and frees it when the run ends. It lives under the host,
// which keeps running while the game is paused, so the per-frame update also
// runs during pauses and level-up choices. Pointer input passes through to
// the world everywhere but on the buttons.
//
// Touch controls are live while no modal is open (`modal_open` of the
// overlay). Opening one hides the buttons, drops the stick and stops the
// hero, so a held stick never keeps the hero walking under a menu.
//
// The joystick reads pointer input in the early input pass and never
// consumes it, so a finger on an ability button still presses the button.
// Keys 1, 2, 3 press the spell buttons and 4 or R the ultimate, in the
// unhandled pass: the input bindings take the keys bound to those actions
// first.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/vec2.hpp"
#include "engine/ui/control.hpp"
#include "ui/round_button.hpp"
#include "ui/ui_text.hpp"

namespace fw {

class AllyBars;
class BossBar;
class Button;
class BuildRow;
class ChipBar;
class HBoxContainer;
class Label;
class MarginContainer;
class Overhead;
class Panel;
class Player;
class ResourceLoader;
class Tween;
class VBoxContainer;
class XpBar;
struct RunUiServices;

inline constexpr const char* HUD_SCENE = "scenes/ui/hud";

class UiHud : public Control {
public:
    // Touch index standing for the left mouse button.
    static constexpr int MOUSE_INDEX = 99;
    // Pointer presses in the top band never start the stick (the XP bar and
    // the pause button live there).
    static constexpr double ZONE_TOP = 50.0;
    static constexpr double STICK_REST_PAD = 24.0;
    static constexpr double BTN_INSET = 46.0;
    static constexpr double BTN_ARC = 104.0;
    static constexpr double ARC_START_DEG = 170.0;
    static constexpr double ARC_STEP_DEG = 36.67;
    static constexpr double ULT_RADIUS = 34.0;
    static constexpr double SMALL_RADIUS = 24.0;
    // The co-op message a peer sends when its level-up choice opens or closes.
    static constexpr int64_t NET_LEVELUP_CHOICES = 4;
    // The keys of the ability buttons, in placement order.
    static constexpr std::array<std::string_view, 5> BUTTON_KEYS{"ult", "skill", "s0", "s1", "s2"};
    // The emote bar of an online room: its grid's columns and its place, x
    // after the left safe margin. It keeps below the left column and the
    // bloom meter's box that hangs under it (44 px, 6 px either side), else
    // its feed line would be written over the allies' names; an open grid
    // that would run off the screen's bottom rises, never above y 64.
    static constexpr int EMOTE_COLUMNS = 4;
    static constexpr Vec2 EMOTE_AT{8.0, 64.0};
    static constexpr double EMOTE_BELOW_LEFT = 56.0;

    // `services` must outlive the HUD.
    explicit UiHud(RunUiServices& services);
    ~UiHud() override;

    // --- State --------------------------------------------------------------
    int stick_idx = -1;
    Vec2 stick_origin;
    Vec2 stick_vec;
    double radius = 60.0;
    std::map<std::string, RoundBtn*, std::less<>> btns;

    // Whether a modal is open now; empty asks `modal_open` of the overlay
    // (none open without an overlay). Tests stand in for the overlay here.
    std::function<bool()> modal_query;

    bool touch_on() const { return _touch_on; }
    // A point in the joystick zone: the left half of the screen (the right
    // half when left-handed) and more than ZONE_TOP below the top.
    bool in_zone(Vec2 p) const;
    // Where a button's centre goes for a screen and its margins.
    static Vec2 button_centre(int index, Vec2 screen, const SafeMargins& m, bool left_handed);
    // The level-up text: "LEVEL UP!" (translated), two spaces, the level.
    std::string level_up_text(int64_t level) const;

    // --- Parts (borrows, set once built) -------------------------------------
    Overhead* overhead = nullptr;
    MarginContainer* frame = nullptr;
    XpBar* xp_bar = nullptr;
    Button* pause_button = nullptr;
    VBoxContainer* left_column = nullptr;  // named "hud_left"
    ChipBar* hp_bar = nullptr;
    AllyBars* ally_bars = nullptr;
    BuildRow* build_row = nullptr;
    Label* timer = nullptr;
    Label* kills_label = nullptr;
    Label* seeds_label = nullptr;
    Label* gold_label = nullptr;
    Label* burst = nullptr;
    BossBar* boss_bar = nullptr;
    Panel* stick_base = nullptr;
    Panel* stick_knob = nullptr;
    Control* emote_bar = nullptr;  // only in an online room, named "EmoteBar"

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    // hud.cpp
    void _build();
    std::unique_ptr<Control> _counters();
    void _connect_events();
    void _init_from_game();
    void _apply_margins();
    void _place_buttons();
    void _build_emote_bar();
    void _drop_emote_bar();
    void _place_emote_bar();
    void _level_up(int64_t level);
    void _refresh_build_row();
    void _update();
    void _update_buttons(Player& p);
    bool _modal_open() const;
    bool _setting(std::string_view key, bool fallback) const;
    double _setting_real(std::string_view key, double fallback) const;
    SafeMargins _margins() const;
    Vec2 _screen() const;

    // hud_stick.cpp
    void _build_stick();
    void _stick_input(InputEvent& event);
    void _key_input(InputEvent& event);
    void _stick_press(int index, Vec2 p);
    void _drag(Vec2 p);
    void _release();
    void _rest_stick();
    void _place_knob();
    void _send_move(Vec2 v);
    void _press(std::string_view key);

    RunUiServices& _services;
    int64_t _kills = -1;
    bool _touch_on = true;
    bool _built = false;
    bool _build_row_stale = false;
    std::shared_ptr<Tween> _burst_tween;
};

// Registers HUD_SCENE: a fresh UiHud on every load.
bool register_hud_scene(ResourceLoader& scenes, RunUiServices& services);

}  // namespace fw
