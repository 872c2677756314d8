#pragma once
// ProjectilePool: the run world's pooled projectiles (turret shots, friendly
// bolts, hostile pellets). Each host tick they home, accelerate, fly, stop on
// higher ground, and hit enemies or the player.
//
// The list belongs to the run world, which drawing reads; spent records go to
// a spare list and are reused, and removal moves the last record into the
// freed slot, so a warm pool allocates nothing per tick.

#include <cstdint>
#include <vector>

#include "contracts/damage.hpp"
#include "contracts/world_records.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Elevation;
class Game;

// One enemy as a spatial-hash scan sees it.
struct EnemyHit {
    int32_t id = 0;
    Vec2 pos;
    double radius = 6.0;
    bool dying = false;
};

// What the world content needs of the enemy simulation.
class EnemyQueries {
public:
    virtual ~EnemyQueries() = default;
    // The nearest live enemy within radius (plus its own radius); -1 for none.
    virtual int32_t nearest(Vec2 centre, double radius) const = 0;
    // Where a live enemy stands; (0, 0) for none.
    virtual Vec2 position(int32_t id) const = 0;
    // Appends the enemies of the cells a circle of that radius touches, in
    // scan order, without testing their distance.
    virtual void scan(Vec2 centre, double radius, std::vector<EnemyHit>& out) const = 0;
    // Damage actually dealt; 0 for an id with no live enemy.
    virtual double damage(int32_t id, const DamageInfo& info) = 0;
};

class ProjectilePool {
public:
    static constexpr size_t MAX_PROJ = 450;
    static constexpr double HOMING_RANGE = 170.0;
    static constexpr double PLAYER_HIT_PAD = 6.0;  // the hero's body radius
    static constexpr size_t HIT_RESERVE = 8;

    // `tier_limit` points at the quality tier's projectile limit, read on
    // every shot so that a tier change applies at once; without it only
    // MAX_PROJ applies.
    ProjectilePool(Game& game, Elevation& elevation, std::vector<Proj>& projs, const int* tier_limit = nullptr);

    // Most projectiles in flight at once: MAX_PROJ in the compared daily and
    // weekly runs, where every device must play the same, else also the tier's.
    size_t limit() const;

    // Options by key (see read_options); false when the pool is full, which
    // drops the shot silently.
    bool fire(const Var& options);
    // The record as given, its age and hit list cleared.
    bool fire(const Proj& shot);
    // A record filled from the options, defaults for what is absent.
    static Proj read_options(const Var& options);
    // The same for a plain shot, into `out` (whose text keeps its storage):
    // what read_options gives for the shot's keys.
    static void read_plain(const PlainShot& shot, Proj& out);
    bool fire(const PlainShot& shot);

    // Sends every hostile projectile back to the pool (stage clear).
    void clear_hostile();

    // One host tick. `player` takes the hits of hostile shots; null when the
    // local hero is gone.
    void update(double dt, Vec2 player_pos, EnemyQueries& enemies, HitTarget* player);

    size_t count() const { return _projs.size(); }

private:
    Proj& take();
    void remove_at(size_t i);
    // True when the projectile is spent.
    bool hit_player(Proj& p, Vec2 player_pos, HitTarget* player);
    bool hit_enemies(Proj& p, EnemyQueries& enemies);
    void fill_info(const Proj& p);

    Game& _game;
    Elevation& _elevation;
    std::vector<Proj>& _projs;
    const int* _tier_limit;
    std::vector<Proj> _spare;
    std::vector<EnemyHit> _scan;
    Proj _plain;       // the record a plain shot is read into
    DamageInfo _info;  // reused so that long source names are not reallocated per hit
};

}  // namespace fw
