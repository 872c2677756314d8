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

#include "engine/data/var.hpp"

namespace fw {

class Data;
class Game;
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

// Hero experience of hero levels 1 to level - 1.
int64_t hero_xp_for_level(int64_t level);

}  // namespace fw
