#pragma once
// EnemyKit: the services every enemy behaviour, the boss brain, the warnings
// and the enemy shots share (the event bus, the feedback hub, the general
// generator, the terrain rules and the run art), and EBUtil, the helpers they
// are written with.
//
// Only the bus and the generator are required: without Fx there are no
// bursts or shakes, without the terrain a blink keeps its height code, and
// without run art shots and bursts draw as plain shapes.

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/enemy_state.hpp"
#include "contracts/world_api.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"

namespace fw {

class Elevation;
class Events;
class Fx;
class Rng;
class RunArt;

struct EnemyKit {
    EnemyKit(Events& events_, Fx* fx_, Rng& rng_) : events(events_), fx(fx_), rng(rng_) {}
    Events& events;
    Fx* fx;
    // The general generator: start timers, angles, blink spots, boss attacks.
    Rng& rng;
    Elevation* elevation = nullptr;
    RunArt* art = nullptr;
};

// How an enemy shot flies and looks; the defaults are those of a plain shot.
struct ShotOpts {
    double radius = 4.0;
    double life = 5.0;
    Color color{1.0, 0.5, 0.7, 1.0};
    double accel = 0.0;
    double turn = 0.0;
    std::string_view sprite = "spore";
};

struct EBUtil {
    // Counts from params are clamped to this, so a typo cannot stall a tick.
    static constexpr int64_t MAX_COUNT = 64;
    static constexpr double BOOM_KB = 120.0;

    // Unit vector from pos toward target_pos; zero when they coincide.
    static Vec2 dir_to(const EnemyState& st);
    // Counts the named timer down by dt (an unset timer is 0) and answers
    // whether it has run out. The caller sets the next value.
    static bool tick(EnemyState& st, std::string_view key, double dt);
    static void set_timer(EnemyState& st, std::string_view key, double value);
    static double timer(const EnemyState& st, std::string_view key);
    // The same for the record's own main countdown (`EnemyState::timer`).
    static bool tick(EnemyState& st, double dt);
    static void set_timer(EnemyState& st, double value) { st.timer = value; }

    // Values of the def's params, else the default.
    static double p(const EnemyState& st, std::string_view key, double fallback);
    static bool p_bool(const EnemyState& st, std::string_view key, bool fallback);
    static std::string p_str(const EnemyState& st, std::string_view key, std::string_view fallback);
    // A whole count from params, clamped to 0..MAX_COUNT.
    static int p_count(const EnemyState& st, std::string_view key, int fallback);
    static int clamp_count(double n);

    // One shot from the enemy's position dealing the def's full damage.
    static void shoot(const EnemyKit& kit, WorldAPI& world, const EnemyState& st, Vec2 dir, double speed = 90.0,
                      const ShotOpts& opts = {});
    // n shots from pos, shot i at angle off + 2*pi*i/n.
    static void ring(const EnemyKit& kit, WorldAPI& world, Vec2 pos, int n, double speed, double dmg, double off = 0.0,
                     const ShotOpts& opts = {});
    // An area hit on the local player (distance <= r), with a burst and a
    // shake whether or not anyone was there.
    static void contact_boom(const EnemyKit& kit, WorldAPI& world, Vec2 pos, double r, double dmg,
                             const std::string& source);
};

}  // namespace fw
