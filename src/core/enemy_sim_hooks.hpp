#pragma once
// The narrow interfaces through which the enemy simulation and the spawn
// director reach the services built around them: enemy behaviours by name,
// the elite affix rules, and where kill drops go. Each has an inert default so
// a world without them still plays: chasing enemies, no affixes, drops handed
// to the world's own spawn_pickup.

#include <memory>
#include <string>

#include "contracts/enemy_state.hpp"
#include "contracts/world_api.hpp"
#include "engine/core/vec2.hpp"

namespace fw {

// The shared behaviour object of a behaviour name.
class EnemyBehaviors {
public:
    virtual ~EnemyBehaviors() = default;
    // Never null: an unknown name gets the chase behaviour.
    virtual std::shared_ptr<EnemyBehavior> get_behavior(const std::string& name) = 0;
};

// The elite rules. The defaults are those of a game without affixes.
class EliteHooks {
public:
    virtual ~EliteHooks() = default;
    // The number of affix names the timed elites draw from.
    virtual int affix_count() const { return EnemyState::AFFIX_COUNT; }
    // Enemy flags of an elite with that affix; the default sets no affix bits.
    virtual int flags_for(int affix, bool champion) const;
    virtual void on_spawn(EnemyState&, WorldAPI&) {}
    // What is left of a hit after the elite's shield took its share.
    virtual double absorb(EnemyState&, double amount) { return amount; }
    virtual void on_contact(EnemyState&, WorldAPI&) {}
    virtual void on_kill(EnemyState&, WorldAPI&) {}
};

// Receives the pickups a killed enemy drops ("xp", "seed", "gold", "heal",
// "magnet"), in the order they are rolled.
class DropSink {
public:
    virtual ~DropSink() = default;
    virtual void drop(const std::string& kind, Vec2 pos, double amount) = 0;
};

}  // namespace fw
