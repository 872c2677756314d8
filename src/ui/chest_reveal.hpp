#pragma once
// ChestReveal: the loot of an opened container shown as a short slot
// machine. One slot per loot entry cycles through the icons of the run's
// items and lands, one after another, on the entry it holds; epic and
// legendary results pop harder, ring the level-up sound and shake the
// screen. A tap (or the confirm key, or the pad's A) lands every slot at
// once, a second one collects; the Collect button appears once all landed.
//
// The loot was already granted when the container opened: the reveal only
// shows it. It runs on real time (hit-stop and slow motion do not slow it)
// and keeps running while the game is paused. Outside co-op it pauses the
// tree while it is up, unless something else already had; when it goes it
// lifts that pause only if nothing else on the overlay host (another reveal,
// a modal, the chooser) still needs it, and hands it to the next reveal.
//
// Icon cycling draws from a generator of its own, never from the run's.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/render/texture.hpp"
#include "engine/rng/rng.hpp"
#include "engine/ui/control.hpp"
#include "ui/overlay_parts.hpp"

namespace fw {

class Button;
class Game;
class Label;
class ResourceLoader;
class RunIcons;
struct RunUiServices;

inline constexpr const char* CHEST_REVEAL_SCENE = "scenes/ui/chest_reveal";

class ChestReveal : public Control, public LootView {
public:
    static constexpr Color DIM_COLOR{0.05, 0.03, 0.12};
    static constexpr double DIM_ALPHA = 0.65;
    static constexpr Color CYCLING_FRAME{0.6, 0.55, 0.7};
    static constexpr double FIRST_LAND = 0.7;
    static constexpr double LAND_STEP = 0.32;
    // Setting the clock here lands every slot on the next frame.
    static constexpr double SKIP_TO = 99.0;
    static constexpr double FADE_IN = 0.15;
    static constexpr Vec2 SLOT_SIZE{104.0, 150.0};
    static constexpr Vec2 BUTTON_SIZE{150.0, 38.0};
    // A landed slot's name: at this size when it fits, else smaller down to
    // the least size, and cut with dots only when even that is too wide.
    static constexpr int NAME_SIZE = 16;
    static constexpr int NAME_MIN_SIZE = 11;

    // What a slot lands on.
    struct Info {
        TextureRef tex;
        std::string name;
        std::string sub;
        std::string effect;
        std::string rarity = "common";
    };

    class Slot : public Control {
    public:
        Slot(RunUiServices& services, Info info, const std::vector<TextureRef>& pool, double land_at, Rng& rng);

        // One frame at reveal time t after dt real seconds.
        void tick(double t, double dt);

        const Info& info() const { return _info; }
        double land_at() const { return _land_at; }
        bool landed() const { return _landed; }
        double pop() const { return _pop; }
        const TextureRef& shown() const { return _shown; }
        // The turning rays and the glow disc of an epic or legendary landing.
        bool rays() const;
        Label* effect_label() const { return _effect; }

    protected:
        void _draw(DrawList& list) override;

    private:
        void _land();

        RunUiServices& _services;
        Info _info;
        const std::vector<TextureRef>& _pool;
        double _land_at;
        Rng& _rng;
        bool _landed = false;
        TextureRef _shown;
        double _next = 0.0;
        double _pop = 0.0;
        Label* _effect = nullptr;
    };

    // `services` must outlive the reveal. `seed` 0 draws a fresh cycling
    // order every time.
    explicit ChestReveal(RunUiServices& services, uint64_t seed = 0);
    ~ChestReveal() override;

    // Stores the loot list (records of type, id and amount, or bare strings);
    // the slots are built when the reveal enters the tree.
    ChestReveal& setup(const Var& loot);
    void set_loot(const Var& loot) override { setup(loot); }
    void hold_pause() override { _paused_by_me = true; }

    // Only once: lifts its pause when it is the last thing holding it, then frees the reveal.
    void close();
    // A tap: lands everything, or collects once done.
    void tap();
    // One frame of dt seconds of game time (real time times the global scale).
    void frame(double dt);

    // The name as a landed slot shows it within `width` pixels, by the pen
    // advance `measure(text, size)`: whole at the largest size that fits,
    // else its first characters (code points, so a letter is never split)
    // and "..." at the least size.
    struct FittedName {
        std::string text;
        int size = NAME_SIZE;
    };
    static FittedName fit_name(std::string_view name, double width,
                               const std::function<int(std::string_view, int)>& measure);
    // The display record of one loot entry.
    static Info display(const Var& entry, RunIcons* icons, const Game& game);

    // --- State, for tools and tests -----------------------------------------
    const Var& loot() const { return _loot; }
    const std::vector<Slot*>& slots() const { return _slots; }
    const std::vector<TextureRef>& pool() const { return _pool; }
    double clock() const { return _t; }
    bool done() const { return _done; }
    bool paused_by_me() const { return _paused_by_me; }
    bool is_open() const { return _open; }
    Button* collect_button() const { return _btn; }
    Label* title_label() const { return _title; }
    Control* row() const { return _row; }
    Control* chest_icon() const { return _chest; }

protected:
    void _ready() override;
    void _process(double dt) override { frame(dt); }

private:
    void _build();
    void _fill_pool();
    void _finish();
    void _on_input(InputEvent& event);
    bool _confirm(const InputEvent& event) const;
    // A chooser stands above this reveal, or another reveal does.
    bool _covered() const;
    std::string _tr_or(const char* key, const char* fallback) const;

    RunUiServices& _services;
    Rng _rng;
    Var _loot = Var::array();
    std::vector<Slot*> _slots;
    std::vector<TextureRef> _pool;
    double _t = 0.0;
    bool _done = false;
    bool _paused_by_me = false;
    bool _open = true;
    bool _built = false;

    Control* _row = nullptr;
    Control* _chest = nullptr;
    Label* _title = nullptr;
    Button* _btn = nullptr;
};

// Registers the reveal under CHEST_REVEAL_SCENE.
void register_chest_reveal_scene(ResourceLoader& scenes, RunUiServices& services);

// Collects every open reveal among the children of `host` at once, as a player
// tapping straight through would; autopilots use it, since a reveal holds the
// game's pause until it is collected.
void collect_open_reveals(Node& host);

}  // namespace fw
