#pragma once
// CombatWeapon: the one weapon behaviour of the game. A weapon record names
// one of eleven kinds; the record's stats, its per-level modifier steps and
// its parameters tune it. The weapon keeps its shots in a compact pool of
// parallel arrays (swap-removal, no per-shot objects) and draws them itself on
// a layer of its own, in world coordinates above the entities.
//
// Weapon stats: the record's value (or a default) changed by the first
// (level - 1) level steps ("add", "pct", "mul") and then by the hero's stat
// block; cached until a level-up, an evolution or a change of the block.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "art/run_art.hpp"
#include "engine/core/id_map.hpp"
#include "engine/core/number_cache.hpp"
#include "engine/render/texture.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw {

class WeaponLayer;

class CombatWeapon : public WeaponBehavior {
public:
    // Shot modes.
    static constexpr int M_SHOT = 0;
    static constexpr int M_BOOM_OUT = 1;
    static constexpr int M_BOOM_BACK = 2;
    static constexpr int M_BLAST = 3;
    static constexpr int M_ZONE = 4;

    enum class Kind { PROJECTILE, BOOMERANG, LOB, AREA, BEAM, MELEE, CHAIN, TRAIL, ORBIT, AURA, SUMMON, OTHER };

    static constexpr double FIRST_FIRE = 0.5;
    static constexpr double RETRY = 0.15;
    static constexpr size_t MAX_EFFECTS = 64;
    static constexpr int DRAW_ORDER = 5;
    static constexpr double CLEANUP_EVERY = 3.0;
    static constexpr double FORGET_AFTER = 2.0;
    static constexpr double ZONE_TICK = 0.4;
    static const Color DEFAULT_COLOR;

    static Kind kind_of(std::string_view name);
    // The built-in default of a weapon stat ("damage" 5, "cooldown" 1, ...; 0
    // for any other name).
    static double stat_default(std::string_view name);

    explicit CombatWeapon(WeaponServices services = {}, std::string name = "Weapon");
    ~CombatWeapon() override;

    void setup(std::shared_ptr<const WeaponDef> def, int64_t level, StatBlockRef stats) override;
    void level_up() override;
    void evolve(std::shared_ptr<const WeaponDef> to) override;
    void update(double dt) override;
    double stat(std::string_view name) override;

    // A parameter of the record as a number, with the kind's default.
    double param(std::string_view key) const;
    Kind kind() const { return _kind; }
    // max(whole part of "amount", 1).
    int count();
    int pierce();

    // --- State read by drawing, tools and tests --------------------------------
    struct Effect {
        enum Type { RING, LINE, ARC, IMPACT } type = RING;
        Vec2 pos;
        Vec2 to;  // end of a line
        double radius = 0.0;
        double width = 1.0;
        double angle = 0.0;  // impact turn, swing direction
        double arc = 0.0;    // swing arc in radians
        double life = 0.1;
        double age = 0.0;
        bool follow = false;  // a ring that stays centred on the weapon
    };

    size_t shot_count() const { return _pos.size(); }
    Vec2 shot_pos(size_t i) const { return _pos[i]; }
    Vec2 shot_vel(size_t i) const { return _vel[i]; }
    Vec2 shot_aux(size_t i) const { return _aux[i]; }
    double shot_life(size_t i) const { return _life[i]; }
    double shot_age(size_t i) const { return _age[i]; }
    int shot_pierce(size_t i) const { return _pierce[i]; }
    int shot_mode(size_t i) const { return _mode[i]; }
    // Room reserved by the pool; it keeps its storage when shots finish.
    size_t shot_capacity() const { return _pos.capacity(); }

    const std::vector<Vec2>& minions() const { return _minions; }
    const std::vector<Effect>& effects() const { return _effects; }
    // Orbiter i stands here this frame.
    Vec2 orbiter_pos(int i, int n);
    double orbit_angle() const { return _angle; }
    double clock() const { return _clock; }
    double fire_timer() const { return _fire; }
    void set_fire_timer(double t) { _fire = t; }
    Vec2 facing() const { return _facing; }
    const IdMap<double, int32_t>& hit_clock() const { return _hit_times; }
    const Color& color() const { return _color; }
    const ProjStyle& style() const { return _style; }
    const TextureRef& texture() const { return _texture; }
    const TextureRef& strip() const { return _strip; }
    WeaponLayer* layer() const { return _layer; }

    // Draws shots and effects into the list in world coordinates (the layer
    // calls this).
    void draw_into(DrawList& list);

private:
    Rng& _rng();
    Vec2 _here() const;
    void _apply_record();
    void _clear_cache() { _cache.invalidate(); }
    void _watch_stats();

    // Targeting.
    Vec2 _aim(WorldAPI& w, double range) const;
    bool _has_target(WorldAPI& w, double range) const;
    int32_t _random_enemy(WorldAPI& w, double range);

    // Hits.
    void _hit(WorldAPI& w, int32_t id, Vec2 dir);
    void _timed_hit(WorldAPI& w, int32_t id, Vec2 dir, double rehit);
    void _add_effect(const Effect& e);

    // Kinds. Each timed firing answers whether it went off (sound follows).
    bool _fire_kind(WorldAPI& w);
    bool _fire_shots(WorldAPI& w, int mode);
    bool _fire_lob(WorldAPI& w);
    void _fire_area(WorldAPI& w);
    bool _fire_beam(WorldAPI& w);
    bool _fire_melee(WorldAPI& w);
    void _fire_trail();
    void _beam(WorldAPI& w, Vec2 p, double angle);
    void _slash(WorldAPI& w, Vec2 p, Vec2 dir);
    void _chain(WorldAPI& w, Vec2 p);
    void _orbit(WorldAPI& w, double dt);
    void _aura(WorldAPI& w);
    void _summon(WorldAPI& w, double dt);
    void _explode(WorldAPI& w, Vec2 point);
    const std::vector<int32_t>& _near(WorldAPI& w, Vec2 centre, double radius);

    // The pool.
    void _add_shot(Vec2 pos, Vec2 vel, Vec2 aux, double life, int pierce, int mode);
    void _remove_shot(size_t i);
    void _step_shots(WorldAPI& w, double dt);
    void _clear_shots();
    void _sound();

    Kind _kind = Kind::PROJECTILE;

    std::vector<Vec2> _pos;
    std::vector<Vec2> _vel;
    std::vector<Vec2> _aux;
    std::vector<double> _life;
    std::vector<double> _age;
    std::vector<int> _pierce;
    std::vector<int> _mode;
    std::vector<std::vector<int32_t>> _hits;

    double _fire = FIRST_FIRE;
    double _clock = 0.0;
    double _cleanup = 0.0;
    double _angle = 0.0;
    std::vector<Vec2> _minions;
    // Looked up by the name's view, so a lookup builds no string.
    NumberCache _cache;
    IdMap<double, int32_t> _hit_times;
    std::vector<Effect> _effects;
    std::vector<int32_t> _scratch;
    // The enemies a beam or a chain has already struck.
    std::vector<int32_t> _done;
    Vec2 _facing{1.0, 0.0};
    Vec2 _last_pos;
    bool _have_last = false;
    StatBlock* _watched = nullptr;

    Color _color = DEFAULT_COLOR;
    TextureRef _texture;
    ProjStyle _style;
    TextureRef _strip;
    WeaponLayer* _layer = nullptr;
    Rng _own_rng;
};

// The weapon's drawing layer: a top-level child, so it draws in world
// coordinates wherever its weapon stands.
class WeaponLayer : public CanvasItem {
public:
    explicit WeaponLayer(CombatWeapon& weapon);

protected:
    void _draw(DrawList& list) override { _weapon.draw_into(list); }

private:
    CombatWeapon& _weapon;
};

}  // namespace fw
