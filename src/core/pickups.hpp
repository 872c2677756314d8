#pragma once
// PickupSystem: the pickups lying in the run world. Kills, elites and world
// objects drop them; they scatter, rest, fly to the player once inside the
// magnet radius (or at once, for a magnet or a stage clear) and pay their value
// when they come within 10 pixels.
//
// The list itself belongs to the run world (drawing layers read it); this
// system fills and empties it. Removed records go to a spare list and are
// reused, and removal moves the last pickup into the freed slot, so steady play
// neither allocates nor shifts the list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/world_records.hpp"
#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Events;
class Game;
class Rng;

class PickupSystem {
public:
    static constexpr size_t MAX_PICK = 600;
    static constexpr double COLLECT_DIST_SQ = 100.0;  // 10 px
    static constexpr double FLY_SPEED = 120.0;
    static constexpr double FLY_ACCEL = 700.0;
    static constexpr double SCATTER_DRAG = 6.0;
    static constexpr double DEFAULT_MAGNET = 40.0;

    // `scatter` is the cosmetic generator: where a pickup bounces to must not
    // move the run's seeded draws.
    PickupSystem(Game& game, Events& events, std::vector<Pick>& picks, Rng& scatter);

    // Option "mag" (flag) sends the pickup flying at once. With MAX_PICK
    // pickups already lying, anything but a heal is paid out on the spot.
    void spawn(std::string_view kind, Vec2 pos, double amount = 1.0, const Var& options = {});
    void spawn(std::string_view kind, Vec2 pos, double amount, bool mag);

    // One host tick toward the cached player position.
    void update(double dt, Vec2 player_pos);

    // Every pickup starts flying to the player (magnet pickups, stage clears).
    void draw_all();

    // Pays a value as if a pickup of that kind had been collected at pos.
    void collect(std::string_view kind, double amount, Vec2 pos);

    size_t count() const { return _picks.size(); }

    // Art id and tint a new pickup of that kind gets.
    static std::string sprite_for(std::string_view kind);
    static Color color_for(std::string_view kind, double amount);

private:
    void remove_at(size_t i);

    Game& _game;
    Events& _events;
    std::vector<Pick>& _picks;
    Rng& _scatter;
    std::vector<Pick> _spare;
    std::string _kind_buf;  // the collected pickup's kind, kept across its removal
};

// Nearest whole number, halves away from zero, saturating; NaN gives 0.
int64_t round_count(double v);

}  // namespace fw
