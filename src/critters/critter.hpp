#pragma once
// Critter: a small companion attached to the hero but placed in world
// coordinates. Each rendered frame it drifts around its owner and acts by its
// behaviour ("orbit", "follow_attack", "heal", "shield", "collect"); it eats
// every seed pickup and grows into stronger forms. Some behaviours add a
// passive stat source ("critter:<id>") to the hero's block, which leaves with
// the critter.
//
// The owner is the critter's parent when that parent is a CritterOwner (the
// hero); a critter without one, or in a run without a world, does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/damage.hpp"
#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "engine/core/id_map.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class ArtLib;
class Events;
class Game;
class WorldAPI;

struct CritterServices {
    CritterServices(Events& events_, Game& game_, Rng& rng_) : events(events_), game(game_), rng(rng_) {}
    Events& events;
    Game& game;
    // The general generator (the starting drift angle).
    Rng& rng;
    // Textures by path; the coloured disc without it.
    ArtLib* art_lib = nullptr;
};

// What a critter needs of the hero it follows.
class CritterOwner {
public:
    virtual ~CritterOwner() = default;
    // Where the hero stands in the run world.
    virtual Vec2 hero_pos() const = 0;
    virtual void heal(double amount) = 0;
};

class Critter : public CanvasItem {
public:
    static constexpr int DRAW_ORDER = 4;
    static constexpr int TOUCH_MEMORY = 64;
    static constexpr double START_ACTION = 1.0;
    static constexpr double DRIFT_SPEED = 1.2;

    explicit Critter(CritterServices services);
    ~Critter() override;

    void setup(std::shared_ptr<const CritterDef> def_, StatBlockRef stats_);
    // A critter stat scaled by the form: cooldowns shrink, strengths grow.
    double stat(std::string_view name, double fallback) const;
    void feed(int64_t n);
    // One rendered frame; the tree calls it through _process.
    virtual void update(double dt);

    // Strength gained per form, seeds per form step, highest form.
    double evolve_mult() const;
    double feed_needed() const;
    int64_t max_form() const;
    double form_mult() const { return 1.0 + evolve_mult() * static_cast<double>(form); }
    std::string source_name() const;
    CritterOwner* owner() const;
    const Color& color() const { return _color; }
    double flash() const { return _flash; }
    double action_timer() const { return _action; }
    double drift_angle() const { return _angle; }

    std::shared_ptr<const CritterDef> def;
    StatBlockRef stats;
    int64_t form = 0;
    int64_t fed = 0;

protected:
    void _enter_tree() override;
    void _process(double dt) override { update(dt); }
    void _draw(DrawList& list) override;

    // Damages one enemy unless it was touched within the touch cooldown.
    void touch(WorldAPI& world, int32_t enemy_id);
    void apply_passive();
    double param(std::string_view key, double fallback) const;

    CritterServices _services;
    double _action = START_ACTION;
    double _angle = 0.0;
    double _flash = 0.0;
    double _clock = 0.0;
    IdMap<double, int32_t> _touched;
    // The touch's hit, kept with its source name so a touch builds no string.
    DamageInfo _touch_hit;
    // The enemies within reach this frame (kept to spare the heap).
    std::vector<int32_t> _near;
    TextureRef _tex;
    Color _color;
};

}  // namespace fw
