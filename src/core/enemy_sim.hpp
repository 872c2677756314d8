#pragma once
// EnemySim: every rule of the run world's enemies on the simulating machine —
// spawning with tier flags, caps and pooled records; the per-tick update with
// status effects, terrain steering, knockback, separation, stragglers and
// contact damage; boss phases; damage, kills, score and drops; and the enemy
// queries answered through the spatial hash.
//
// The run scene owns one and forwards its WorldAPI enemy operations here. The
// records live in the world's own EnemyPool (`enemies()` of the world), so
// behaviours, elites and drawing layers read the same records the rules move.
//
// Once warm, a tick allocates nothing: the walk list, scan buffers and hash
// buckets keep their capacity.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contracts/damage.hpp"
#include "contracts/enemy_state.hpp"
#include "contracts/world_api.hpp"
#include "core/enemy_sim_hooks.hpp"
#include "core/spatial_hash.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class BossDef;
class Data;
class Elevation;
class Events;
class Game;
class SpawnDirector;

class EnemySim {
public:
    static constexpr double PLAYER_R = 6.0;
    static constexpr double SPAWN_CONTACT_CD = 0.3;
    static constexpr double CONTACT_CD = 0.7;
    static constexpr double CONTACT_KB = 60.0;
    static constexpr double KB_DECAY = 9.0;
    // 900 pixels, squared: a straggler beyond it is brought back near the view.
    static constexpr double STRAGGLER_D2 = 810000.0;
    static constexpr double SEPARATION = 0.8;
    static constexpr int SEPARATE_EVERY = 3;
    static constexpr double DOT_TICK = 0.5;
    static constexpr double DOT_DAMAGE = 2.0;
    static constexpr double MAX_SLOW = 0.9;
    static constexpr int64_t BOSS_BONUS = 1500;
    static constexpr int64_t MINIBOSS_BONUS = 300;
    static constexpr int64_t ELITE_BONUS = 50;
    static constexpr double SUMMON_DIST = 40.0;
    static constexpr double CONTAINER_R = 12.0;
    // A hidden player farther than 50 pixels is lost to the enemies.
    static constexpr double HIDDEN_NEAR_D2 = 2500.0;
    static constexpr double WANDER_DIST = 48.0;
    // Hit feel shared with the effects: hit flash seconds, knockback factor of
    // bosses and minibosses.
    static constexpr double FLASH = 0.05;
    static constexpr double BOSS_KB = 0.1;

    // What the enemies know of the local player, refreshed by the run scene
    // at the start of every host tick.
    struct PlayerView {
        Vec2 pos;
        bool present = true;  // a local player exists (contact can reach it)
        bool dead = false;
        bool hidden = false;  // hidden by an environment object
    };

    // `global_rng` is the game's unseeded generator (animation clocks, summon
    // angles); every rule that must replay draws from `rng` of `game`.
    EnemySim(WorldAPI& world, Game& game, const Data& data, Events& events, Elevation& elevation, Rng& global_rng);

    // Optional services; null gives the defaults of enemy_sim_hooks.hpp.
    void set_behaviors(EnemyBehaviors* b) { _behaviors = b; }
    void set_elites(EliteHooks* e) { _elites = e ? e : &_no_elites; }
    void set_drops(DropSink* d) { _drops = d; }
    void set_director(SpawnDirector* d) { _director = d; }
    // Told of every kill after score (the bloom meter, co-op kill notices).
    std::function<void(const EnemyState&)> on_kill;

    void set_player(const PlayerView& p) { _player = p; }
    const PlayerView& player() const { return _player; }

    // Ids: enemies and world containers share this counter, starting at 1.
    int32_t take_id() { return _next_id++; }
    int32_t next_id() const { return _next_id; }
    void set_next_id(int32_t id) { _next_id = id; }

    // --- World operations ---------------------------------------------------
    int32_t spawn(const std::string& def_id, Vec2 pos, const Var& options = {});
    // No rewards, no events.
    void despawn(int32_t id);
    void despawn_all();
    bool is_alive(int32_t id) const;
    Vec2 entity_pos(int32_t id) const;
    std::shared_ptr<const EnemyDef> entity_def(int32_t id) const;
    double entity_hp_ratio(int32_t id) const;
    int count() const;

    // Queries fill `out` (emptied first); the value forms are for WorldAPI.
    void query_radius(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const;
    std::vector<int32_t> query_radius(Vec2 centre, double radius, int mask = WorldAPI::MASK_ENEMY) const;
    int32_t query_nearest(Vec2 centre, double radius, int mask = WorldAPI::MASK_ENEMY) const;
    void query_rect(const Rect2& rect, int mask, std::vector<int32_t>& out) const;
    std::vector<int32_t> query_rect(const Rect2& rect, int mask = WorldAPI::MASK_ENEMY) const;

    double damage(int32_t id, const DamageInfo& info);
    void apply_knockback(int32_t id, Vec2 dir, double force);
    void apply_status(int32_t id, const std::string& status, double duration, double power = 1.0);
    // Kills once, with score, drops and events; false when already gone.
    bool kill(int32_t id, const std::string& source);

    Vec2 random_spawn_point(double margin = 32.0);
    Vec2 nearest_player_pos(Vec2 pos) const;

    // --- The tick -----------------------------------------------------------
    // Once per host tick before `update`: empties the hash and the grave, then
    // inserts every live record in spawn order.
    void rebuild_hash();
    // One host tick over the enemies live at its start, in spawn order.
    void update(double dt, int64_t tick);

    const SpatialHash& hash() const { return _hash; }
    EnemyPool& enemies() { return _world.enemies(); }
    const EnemyPool& enemies() const { return _world.enemies(); }

    // Body radius of a def's radius for the tier flags.
    static double body_radius(double r, int flags);

private:
    void _update_one(EnemyState& st, double dt, int64_t tick);
    // Returns the speed multiplier; sets `killed` when a damage tick killed it.
    double _tick_status(EnemyState& st, double dt, bool& killed);
    void _phase_check(EnemyState& st);
    void _separate(EnemyState& st);
    void _contact(EnemyState& st);
    void _drops_of(const EnemyState& st);
    void _drop(const std::string& kind, Vec2 pos, double amount);
    const BossDef* _boss_def(const EnemyState& st) const;

    WorldAPI& _world;
    Game& _game;
    const Data& _data;
    Events& _events;
    Elevation& _elev;
    Rng& _global_rng;

    EnemyBehaviors* _behaviors = nullptr;
    EliteHooks _no_elites;
    EliteHooks* _elites = &_no_elites;
    DropSink* _drops = nullptr;
    SpawnDirector* _director = nullptr;
    std::shared_ptr<EnemyBehavior> _chase = std::make_shared<EnemyBehavior>();

    PlayerView _player;
    int32_t _next_id = 1;
    SpatialHash _hash;
    std::vector<PoolHandle> _walk;
    mutable std::vector<EnemyState*> _scan;
    std::vector<EnemyState*> _near;
};

}  // namespace fw
