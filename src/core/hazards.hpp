#pragma once
// Hazards: the thorn patches of the ground, from stage 2 on.
//
// Where thorns lie is one pure rule of cell, stage and run seed (`hazard`), so
// the thorns the ground draws, the thorns that hurt and the thorns every co-op
// peer sees are the same set. Each host tick the cells around the player are
// tested and at most one thorn hurts, then the hazards rest for a moment.

#include <cstdint>

#include "engine/core/vec2.hpp"

namespace fw {

class Elevation;
class Game;
class HitTarget;

// A thorn patch in world pixels; radius 0 means the cell has none.
struct Thorn {
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    bool none() const { return radius <= 0.0; }
    friend bool operator==(const Thorn&, const Thorn&) = default;
};

class Hazards {
public:
    static constexpr double HCELL = 192.0;  // side of a thorn cell
    static constexpr double COOLDOWN = 0.6;
    static constexpr double PLAYER_HALF = 3.0;  // half the hero's body radius

    // The thorn of cell (cx, cy) on that stage of a run with that seed.
    static Thorn hazard(int64_t cx, int64_t cy, int64_t stage, int64_t seed);
    // 2 + 1.5 per stage.
    static double damage_for(int64_t stage) { return 2.0 + 1.5 * static_cast<double>(stage); }

    Hazards(Game& game, Elevation& elevation);

    // One host tick; `player` is the local hero, null when there is none.
    void update(double dt, Vec2 player_pos, HitTarget* player);

    double cooldown() const { return _cooldown; }

private:
    Game& _game;
    Elevation& _elevation;
    double _cooldown = 0.0;
};

}  // namespace fw
