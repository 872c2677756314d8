#pragma once
// Skills: the one path through which the hero casts anything (its skill, its
// spells, its ultimate).
//
// A record that carries "effects" goes whole to the spell interpreter (the
// player's SpellCaster; nothing is cast without one). Any other record runs
// the built-in effect of its "id"; an unknown or empty id is an area hit
// around the hero. Built-in effects act on the player and the run world and
// then request the "skill" sound.

#include <string_view>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Player;

class Skills {
public:
    static constexpr double DEFAULT_DURATION = 3.0;
    static constexpr double DEFAULT_DAMAGE = 20.0;
    static constexpr double DEFAULT_RADIUS = 80.0;
    static constexpr double DASH_TIME = 0.25;
    static constexpr double DASH_REACH = 40.0;
    static constexpr double DASH_RADIUS = 36.0;
    static constexpr double VOLLEY_RANGE = 260.0;
    static constexpr double STAR_STEP = 0.12;
    static constexpr double AREA_KNOCKBACK = 150.0;

    static void cast(Player& player, const Var& record);
    // Whether `cast` would do anything with the record: one with an effect
    // list needs the player's spell interpreter. The player neither starts a
    // cooldown nor spends a charge on a record it cannot cast.
    static bool can_cast(const Player& player, const Var& record);

    // Every enemy within `radius` of `pos` takes `damage` from "skill",
    // pushed away from `pos`. Nothing without a run world.
    static void area_hit(Player& player, Vec2 pos, double radius, double damage);
};

}  // namespace fw
