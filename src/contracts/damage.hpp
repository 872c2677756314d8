#pragma once
// DamageInfo: one hit on an enemy or a player.

#include <string>

#include "engine/core/vec2.hpp"

namespace fw {

struct DamageInfo {
    // Damage before shields and armour.
    double amount = 0.0;
    // Decided by whoever makes the hit; the world only shows it.
    bool crit = false;
    // Who dealt it: a weapon or enemy id, "hazard", "reflect", "revive",
    // "elite_blast", "status:<name>", "env:<object id>", "skill", a spell id...
    std::string source;
    // Passed on to listeners; status damage ticks carry the status name.
    std::string element;
    // Direction of the hit, also the knockback direction.
    Vec2 dir;
    double knockback = 0.0;
    // Co-op peer whose weapon dealt it.
    int owner_peer = 1;
    // Status effect applied with the hit, and its duration in seconds.
    std::string status;
    double status_time = 0.0;

    static DamageInfo make(double amount, std::string source = "", Vec2 dir = {}, double knockback = 0.0,
                           bool crit = false) {
        DamageInfo d;
        d.amount = amount;
        d.source = std::move(source);
        d.dir = dir;
        d.knockback = knockback;
        d.crit = crit;
        return d;
    }
};

// Whatever can take a hit through the world's `damage_player`: the local hero.
class HitTarget {
public:
    virtual ~HitTarget() = default;
    virtual void take_damage(const DamageInfo& info) = 0;
};

}  // namespace fw
