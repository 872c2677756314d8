#pragma once
// UiVfx: celebrations in the menus, drawn on a screen layer above every menu
// and overlay. A pop ring with a spray of chips for a hub upgrade, confetti
// for a daily reward or a battle-pass tier, coins that fly from the last tap
// to the screen's currency label whenever gold or gems grow outside a run, a
// count-up of the results screen's numbers and a banner when the player's
// own rank on a board improves.
//
// One instance, a child of Fx (on its own layer), reached through
// Fx::ui_vfx(). It keeps running while the game is paused and ignores the
// pointer. Chips, rings and flyers are drawn in immediate mode from three
// lists whose room is reserved up front, so a warm frame allocates nothing.
//
// Screens show where coins go by implementing CelebrationLabels; the search
// takes the first such node in tree order whose label is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Events;
class Fx;
class Game;
class Label;
class Perf;
class Rng;
class Save;

// What a screen offers the celebrations: its currency counters, the home
// screen's money line and the results screen's rewards text. Null: none.
class CelebrationLabels {
public:
    virtual ~CelebrationLabels() = default;
    virtual Label* celebration_gold_label() const { return nullptr; }
    virtual Label* celebration_gem_label() const { return nullptr; }
    virtual Label* celebration_money_label() const { return nullptr; }
    virtual Label* celebration_rewards_label() const { return nullptr; }
};

class UiVfx : public CanvasItem {
public:
    static constexpr int LAYER = 70;
    static constexpr size_t CHIP_CAP = 140;
    static constexpr size_t RING_ROOM = 32;
    static constexpr size_t FLYER_ROOM = 48;
    static constexpr double FLYER_LIFE = 0.55;
    static constexpr int MAX_COINS = 12;
    static constexpr int MAX_COINS_REDUCED = 4;
    static constexpr Color GOLD = rgb_hex(0xffd86b);
    static constexpr Color GEMS = rgb_hex(0x7fe3ff);
    static const std::vector<Color>& CONFETTI();

    struct Services {
        Events& events;
        Game& game;
        Save& save;
        Fx& fx;  // the random draws, the accessibility switches
        const Perf* perf = nullptr;
        // The pointer's last position and the visible screen's size.
        std::function<Vec2()> pointer;
        std::function<Vec2()> viewport;
        // The signed-in player's id ("" when none).
        std::function<std::string()> user_id;
        std::function<std::string(std::string_view key)> tr;
        // The banner's label in the interface's display font at size 40;
        // empty makes a plain label of the default font.
        std::function<std::unique_ptr<Label>(const std::string& text)> banner_label;
    };

    explicit UiVfx(Services services);
    ~UiVfx() override;

    // --- Operations ---------------------------------------------------------
    void pop(Vec2 at, const Color& colour);
    void confetti(Vec2 at, int n, const Color& tint = Color(0.0, 0.0, 0.0, 0.0));
    void rank_up(int64_t rank);
    void count_up(Label* label, double duration, double delay);
    // Coins for a currency that grew by `gain` (3 + gain / 20, 3 to 12).
    void coins_to(std::string_view kind, int64_t gain);

    // Where a celebration starts: the last tap inside the screen, else its centre.
    Vec2 source_point() const;
    // The first shown label of that role in tree order: "gold", "gems",
    // "money" or "rewards".
    Label* find_label(std::string_view role) const;

    // A number text: optional non-digits, one run of digits and commas that
    // starts with a digit, optional non-digits. False for anything else.
    struct NumberText {
        std::string prefix, digits, suffix;
    };
    static bool split_number(std::string_view text, NumberText* out);

    // --- State read by tests and the benchmark -------------------------------
    size_t chips() const { return _chips.size(); }
    size_t rings() const { return _rings.size(); }
    size_t flyers() const { return _flyers.size(); }
    size_t count_ups() const { return _counts.size(); }
    bool banner_shown() const { return _banner.alive(); }
    // The accessibility switches, read at every use.
    bool calm() const;
    bool reduced() const;
    double scale() const;

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;
    void _enter_tree() override;

private:
    struct Chip {
        Vec2 pos, vel;
        double age = 0.0, life = 1.0, gravity = 0.0;
        Color colour;
        double size = 4.0, rot = 0.0;
    };
    struct Ring {
        Vec2 centre;
        double age = 0.0, life = 1.0, radius = 40.0;
        Color colour;
        int rays = 0;
        bool chevrons = false;
    };
    struct Flyer {
        Vec2 start, control, end;
        double age = 0.0;
        Color colour;
        bool gems = false;
    };
    struct LabelPop {
        WeakRef<Label> label;
        double age = 0.0, up = 0.05, down = 0.18, peak = 1.18;
    };
    struct CountUp {
        WeakRef<Label> label;
        std::string prefix, suffix, final_text, written;
        int64_t target = 0;
        double duration = 0.9, delay = 0.0, t = 0.0;
        bool commas = false;
        int ticks = -1;
    };

    void _spray(Vec2 at, int n, double speed, double life, double gravity, const Color* colours, size_t n_colours);
    void _ring(Vec2 at, double life, double radius, const Color& colour, int rays, bool chevrons);
    void _pop_label(Label* label, double peak, double up, double down);
    void _land(const Flyer& f);
    void _on_currency(const std::string& kind, int64_t total);
    void _on_board(const std::string& board, const Var& records);
    void _step_counts(double dt);
    void _step_pops(double dt);
    void _step_banner(double dt);
    double _rand(double lo, double hi);

    Services _s;
    std::vector<Chip> _chips;
    std::vector<Ring> _rings;
    std::vector<Flyer> _flyers;
    std::vector<LabelPop> _pops;
    std::vector<CountUp> _counts;
    int64_t _gold = 0, _gems = 0;
    bool _was_drawing = false;
    int _results_wait = -1;  // frames left before the results count-up
    WeakRef<Label> _banner;
    double _banner_t = 0.0;
};

}  // namespace fw
