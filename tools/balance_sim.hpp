#pragma once
// BalanceSim: plays whole runs without a player and prints one "SIM " line of
// JSON per run, so heroes, heat levels and meta progression can be compared.
//
//   fernwhisk --headless --tool=BalanceSim -- [hero=hedgehog] [heat=0] [meta=0]
//       [hlevel=1] [runs=3] [map=meadow] [seed=1] [ts=4] [skill=1] [cap=1500]
//
// The pieces below are the tool's rules that do not need a running game; the
// tool itself (balance_sim.cpp) wires them to the App.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Data;
class Elevation;
class Game;
class Rng;
class Meta;
class Save;
class ToolArgs;

struct BalanceArgs {
    // The global time scale never goes to zero or below: the runs would stand still.
    static constexpr double MIN_TS = 0.01;

    std::string hero = "hedgehog";
    int64_t heat = 0;
    int64_t meta = 0;
    int64_t hlevel = 1;
    int64_t runs = 3;
    std::string map = "meadow";
    int64_t seed = 1;
    double ts = 4.0;
    double skill = 1.0;
    double cap = 1500.0;
};

// Reads the arguments; a value that is not a number keeps its default, `ts`
// is at least MIN_TS and `skill` is kept within 0 to 1.
BalanceArgs read_balance_args(const ToolArgs& args);

// Seconds rounded to the nearest tenth.
double snap_tenth(double seconds);

// Adds v to the bucket of the minute holding run time t (entry i covers
// 60 i to 60 (i + 1) seconds), growing the list with zeros as needed.
void add_per_minute(std::vector<double>& list, double t, double v);

// The autopilot's preference for one level-up offer (the random tie-break is
// added by the caller). `evolves` maps a trinket id to the weapon it evolves.
double levelup_offer_score(const Var& offer, const Game& game, const std::string& start_weapon,
                           const std::map<std::string, std::string>& evolves);

// Buys meta upgrades for the hero into the profile, greedily the cheapest
// next step first (garden building levels outside "decor", then talent nodes
// whose parent is bought), until none is left or the next one would pass the
// budget; a negative budget buys everything. No gold is needed or spent: the
// steps are written straight into the profile. Returns the total cost.
int64_t buy_meta_upgrades(const Data& data, Save& save, const std::string& hero, int64_t budget);

// What the autopilot sees of the run at one decision.
struct AutopilotView {
    struct Enemy {
        Vec2 pos;
        double radius = 6.0;
        bool big = false;  // boss or miniboss
    };
    struct Shot {
        Vec2 pos;
        Vec2 vel;
    };
    // A pickup or a container the hero would walk to, with the factor its
    // distance counts at (heal pickups while hurt and affordable containers
    // count nearer).
    struct Target {
        Vec2 pos;
        double weight = 1.0;
    };

    Vec2 me;
    // The hero's height code on the terrain; with `terrain` the autopilot
    // takes ramps the way enemies do.
    int hl = 0;
    const Elevation* terrain = nullptr;
    double skill = 1.0;
    double run_time = 0.0;
    double orbit = 1.0;  // +1 or -1: the way the idle walk turns
    std::vector<Enemy> enemies;
    std::vector<Shot> shots;
    std::vector<Target> targets;
};

struct AutopilotMove {
    Vec2 dir;      // unit, or zero to stand
    int near = 0;  // enemies inside their flee reach
};

// One steering decision: flee the near enemies and hostile shots, head for
// the nearest worthwhile target (or walk a slowly turning circle), over the
// terrain's ramps when the target is on another level or the way ahead ends
// at the edge of raised ground, and around faces and cliffs that block the
// heading. Draws from `rng` only below skill 1.
AutopilotMove autopilot_move(const AutopilotView& view, Rng& rng);

// Hero experience of hero levels 1 to level - 1.
int64_t hero_xp_for_level(int64_t level);

}  // namespace fw
