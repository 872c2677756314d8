#pragma once
// RunWidgets: the custom-drawn widgets of the run interface and the outlined
// text they and the level-up cards share.
//
// Every widget here is a Control that the pointer passes through and that
// draws itself with primitives each frame (the build row only while
// something in it glows). The owner feeds them: the HUD sets values, the
// widgets never look for the hero themselves. Overhead and AllyBars read the
// run world through `world` of Game, and draw nothing without one.
//
// Widgets keep a reference to the RunUiServices they are built with, which
// must outlive them. Reduced motion is the run icons' switch, or the kit's
// when there are no run icons.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/ui/control.hpp"
#include "ui/run_icons.hpp"

namespace fw {

class Font;
class TextCache;
class WorldAPI;
struct EnemyState;
struct RunUiServices;

class RunWidgets {
public:
    // The dark outline of every run widget and outlined run text.
    static constexpr Color OUT{0.05, 0.03, 0.1, 0.85};
    static constexpr int TEXT_OUTLINE = 3;

    // Draws s with its pen start on the baseline at pos (pos.x is the
    // string's middle when centred): a 3-px outline in OUT, then the string
    // in color. `ctx`, the control that draws, gives the theme font (the
    // kit's) and the interface's text cache; without it the built-in face and
    // a cache of this thread are used.
    static void text(DrawList& list, Vec2 pos, std::string_view s, int size, const Color& color, bool centred = false,
                     const Control* ctx = nullptr);
    // The pen advance of s at size, in the font text() would use.
    static int measure(std::string_view s, int size, const Control* ctx = nullptr);
    // The same with the font and cache given; outline 0 draws plain text.
    static void text(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view s, int size,
                     const Color& color, bool centred = false, int outline = TEXT_OUTLINE);

    // The framed bar: r grown by 1 in OUT, r in bg, then a fill from the
    // left edge as wide as r times ratio (clamped to 0..1, not finite = 0).
    static void framed_bar(DrawList& list, const Rect2& r, const Color& bg, const Color& fill, double ratio);
    // v clamped to 0..1; NaN and infinities read as 0.
    static double unit(double v);

    // Run world position to screen pixels (camera included); identity
    // without a tree or camera.
    static Transform2D world_view(const WorldAPI& world);
};

// Base of the widgets: ignores the pointer and processes every frame.
class RunWidget : public Control {
public:
    RunWidget(RunUiServices& services, std::string name);

    RunUiServices& services() const { return _services; }
    bool reduced_motion() const;
    // One frame of dt seconds: state first, then the redraw request. Runs
    // from the widget's own processing; tests call it directly.
    virtual void frame(double dt) { (void)dt; }

protected:
    void _process(double dt) override { frame(dt); }
    // Run text in the kit's font (the built-in face when it has none).
    void _text(DrawList& list, Vec2 pos, std::string_view s, int size, const Color& color, bool centred = false,
               int outline = RunWidgets::TEXT_OUTLINE) const;
    int _measure(std::string_view s, int size) const;

private:
    RunUiServices& _services;
};

// The HP bar of the HUD (and the inner bar of the boss bar): the fill, a
// white chip that lingers at the old level after a loss, a red flash and a
// pulse when low.
class ChipBar : public RunWidget {
public:
    static constexpr double HOLD = 0.45;       // seconds the chip stays after a loss
    static constexpr double CHIP_SPEED = 0.9;  // of the bar per second
    static constexpr double FLASH_FADE = 4.0;  // per second
    static constexpr double LOW = 0.3;
    static constexpr double VERY_LOW = 0.15;

    explicit ChipBar(RunUiServices& services, std::string name = "ChipBar");

    void set_value(double v, double mx);
    void frame(double dt) override;
    // The "value/max" text, in whole units rounded up, never below 0.
    std::string value_text() const;
    // The pulse frequency factor now: 9 below 15 %, 6 below 30 %, 0 when
    // the bar does not pulse (off, empty or at 30 % and above).
    double pulse_frequency() const;

    double value = 1.0;
    double max_value = 1.0;
    double chip = 1.0;
    double shown = 1.0;
    double hold = 0.0;
    Color col = rgb_hex(0xff6b7f);
    bool low_pulse = true;
    bool show_text = true;
    std::vector<double> markers;
    std::string label;
    double flash = 0.0;
    double clock = 0.0;

protected:
    void _draw(DrawList& list) override;
};

// The experience bar with the level badge; runs to the end once per level
// gained before settling at the new fraction.
class XpBar : public RunWidget {
public:
    explicit XpBar(RunUiServices& services, std::string name = "XpBar");

    void set_xp(double total, double next);
    void level_up(int l);
    void frame(double dt) override;

    double target = 0.0;
    double shown = 0.0;
    int level = 1;
    double burst = 0.0;
    int wraps = 0;
    int64_t cur = 0;
    int64_t nxt = 0;
    Color col = UiTokens::INFO;

protected:
    void _draw(DrawList& list) override;
};

// The owned build as a grid of 18-px slots with level pips; an item that
// can evolve glows.
class BuildRow : public RunWidget {
public:
    static constexpr int SLOT = 18;
    static constexpr int MAX_COLS = 10;
    static constexpr int STEP_X = 21;
    static constexpr int STEP_Y = 24;

    explicit BuildRow(RunUiServices& services, std::string name = "BuildRow");

    // Reads the owned items from the run icons (none without them).
    void refresh();
    void frame(double dt) override;
    bool glowing() const { return _glow; }
    // Width of one level pip for an item of that maximum level (0: no pips).
    static double pip_width(int64_t max_level);
    static Color type_color(std::string_view type);

    std::vector<OwnedItem> items;
    double clock = 0.0;

protected:
    void _draw(DrawList& list) override;

private:
    bool _glow = false;
};

// The boss's name, a pip per phase, and its HP as a chip bar with a marker
// at every phase threshold.
class BossBar : public RunWidget {
public:
    explicit BossBar(RunUiServices& services, std::string name = "BossBar");

    void setup(std::string_view boss_id);
    // title, plus two spaces and the pip string when there are markers.
    std::string caption() const;
    // "*" for every phase up to `phase`, "." after it: one per phase.
    std::string pips() const;

    void frame(double dt) override;

    ChipBar* bar = nullptr;  // child
    std::string title;
    int phase = 0;

protected:
    void _draw(DrawList& list) override;

private:
    int _drawn_phase = 0;
};

// The full-screen layer of world-anchored bars: elites and champions, co-op
// peers, and the "choosing..." bubbles of players picking a level-up.
class Overhead : public RunWidget {
public:
    struct Tier {
        std::string tier;
        std::string affixes;
    };

    explicit Overhead(RunUiServices& services, std::string name = "Overhead");

    void frame(double dt) override;
    // The enemy's tier and its affix names for display.
    static Tier tier(const EnemyState& st);
    // "choosing" and 1 to 3 dots, cycling every second.
    static std::string bubble_text(double clock);

    std::map<int, bool> choosing;
    double clock = 0.0;

protected:
    void _draw(DrawList& list) override;

private:
    void _bubble(DrawList& list, Vec2 p);
};

// One row per co-op peer: its name, its HP and "DOWN" when knocked out.
class AllyBars : public RunWidget {
public:
    explicit AllyBars(RunUiServices& services, std::string name = "AllyBars");

    void frame(double dt) override;
    // The sprite id without "hero_", in capitalised words, cut to 8 characters.
    static std::string peer_name(std::string_view sprite);

protected:
    void _draw(DrawList& list) override;
};

}  // namespace fw
