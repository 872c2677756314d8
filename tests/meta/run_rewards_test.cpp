/*
 * Records finished runs through Meta and checks both what reaches the profile and what is written
 * back into the run's own result. Tests boot the services, parse a JSON result, pass it to
 * record_run and compare its "rewards" record with the balances, experience and statistics held by
 * Save. Var handles share their record, so the caller's result shows the rewards that Meta adds.
 * double_run_rewards pays from that same record, so it follows record_run except where a test
 * supplies "rewards" by hand or leaves them out on purpose.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

class MetaRunRewards : public MetaFixture {};

TEST_F(MetaRunRewards, CoopRunsAreCountedWhateverTheOutcome) {
    boot();
    const char* results[] = {R"({"mode": "coop", "win": false})", R"({"mode": "coop", "win": true})",
                             R"({"mode": "story", "win": true})", R"({"win": true})"};
    // Two of the four results are "coop", one lost and one won, and both count. The last has no
    // mode at all and still adds to "runs".
    for (const char* r : results) meta->record_run(json(r));
    EXPECT_EQ(save->stat_get("coop_runs"), 2);
    EXPECT_EQ(save->stat_get("runs"), 4);
}

TEST_F(MetaRunRewards, WonRunPaysRecordsAndWritesTheProfile) {
    boot();
    int written = 0;
    // The counter shows that one recorded run causes one profile write, although it changes
    // currency, experience, statistics and bests together. The write happens inside record_run,
    // since nothing here asks for a save.
    events.save_written.connect([&] { ++written; });
    Var result = json(R"({"win": true, "map": "meadow", "mode": "story", "stage": 5, "seeds": 60,
                          "kills": 400, "gold": 120, "time_s": 300.5, "score": 900, "hero": "hedgehog"})");
    meta->record_run(result);

    const Var& r = result.get("rewards");
    // The amounts here and in RewardFormulas fit these sums. Gold: 25 x 5 for the stage + 200 for
    // the win + 120 from the result + 60 / 5 for seeds = 457. Hero experience: 20 x 5 + 100 for
    // the win + 400 / 8 for kills = 250. bp_xp: 20 + 10 x 5 + 50 for the win = 120.
    EXPECT_EQ(r.get("gold").as_int(), 457);
    EXPECT_EQ(r.get("hero_xp").as_int(), 250);
    EXPECT_EQ(r.get("bp_xp").as_int(), 120);
    EXPECT_EQ(r.get("hero_levels").as_int(), 1);  // 250 experience passes level 1 (80)
    EXPECT_TRUE(r.get("new_best").as_bool());

    EXPECT_EQ(save->get_currency("gold"), 457);
    EXPECT_EQ(at("hero_xp/hedgehog").as_int(), 250);
    EXPECT_EQ(at("bp/xp").as_int(), 120);
    EXPECT_EQ(save->stat_get("runs"), 1);
    EXPECT_EQ(save->stat_get("wins"), 1);
    EXPECT_EQ(save->stat_get("seeds_collected"), 60);
    EXPECT_DOUBLE_EQ(save->stat_get("play_time"), 300.5);
    EXPECT_EQ(save->stat_get("best_stage"), 5);
    EXPECT_EQ(save->stat_get("best_kills"), 400);
    EXPECT_EQ(save->stat_get("best_score"), 900);
    EXPECT_DOUBLE_EQ(save->stat_get("best_time_win"), 300.5);
    // One score feeds two boards, the one keyed "map:mode" and the overall "any".
    EXPECT_EQ(save->best_score("meadow:story"), 900);
    EXPECT_EQ(save->best_score("any"), 900);
    EXPECT_EQ(at("cleared_maps/meadow").as_int(), 1);  // no heat: 0 + 1

    EXPECT_EQ(written, 1);
    EXPECT_FALSE(save->is_dirty());
    EXPECT_TRUE(std::filesystem::exists(user_file("profile.json")));
}

// One run result as JSON and the payout expected from it; the name labels a failure in the trace.
struct FormulaCase {
    const char* name;
    const char* result;
    int64_t gold, hero_xp, bp_xp;
};

// Whole-number division drops remainders: 4 / 5 and 7 / 8 add 0, while 5 / 5 adds 1 gold and 8 / 8
// adds 1 hero experience. A "doubled" result turns 457 gold into 914 and 250 hero experience into
// 500, but bp_xp stays 120. In the saturating case 25 x 4e18 alone is already beyond int64_t.
TEST_F(MetaRunRewards, RewardFormulas) {
    const FormulaCase cases[] = {
        {"lost at stage 1 with nothing", R"({"win": false, "stage": 1})", 25, 20, 30},
        {"no fields at all reads stage 1", R"({})", 25, 20, 30},
        {"4 seeds and 7 kills add nothing", R"({"stage": 1, "seeds": 4, "kills": 7})", 25, 20, 30},
        {"5 seeds and 8 kills add one each", R"({"stage": 1, "seeds": 5, "kills": 8})", 26, 21, 30},
        {"won flag under won wins over win", R"({"won": true, "win": false, "stage": 2})", 250, 140, 90},
        {"doubled pays gold and hero xp twice", R"({"win": true, "stage": 5, "gold": 120, "seeds": 60,
                                                    "kills": 400, "doubled": true})",
         914, 500, 120},
        {"values of the wrong type are absent", R"({"stage": "5", "gold": "999", "kills": [1], "win": "yes"})", 25, 20,
         30},
        // A result built from a damaged snapshot: the sums stop at the top
        // instead of wrapping into negative or absurd rewards.
        {"huge counters saturate", R"({"win": true, "stage": 4e18, "gold": 9e18, "seeds": 9e18, "kills": 9e18})",
         INT64_MAX, INT64_MAX, INT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Booting again gives each case a fresh profile, so the balance and bp/xp equal this one
        // reward instead of a running sum.
        boot();
        Var result = json(c.result);
        meta->record_run(result);
        const Var& r = result.get("rewards");
        EXPECT_EQ(r.get("gold").as_int(), c.gold);
        EXPECT_EQ(r.get("hero_xp").as_int(), c.hero_xp);
        EXPECT_EQ(r.get("bp_xp").as_int(), c.bp_xp);
        EXPECT_EQ(save->get_currency("gold"), c.gold);
        EXPECT_EQ(at("bp/xp").as_int(), c.bp_xp);
    }
}

TEST_F(MetaRunRewards, GardenGoldGainMultipliesAndTruncates) {
    write("hub_buildings/silo.json", R"({"id": "silo", "levels": [
        {"cost": 0, "mods": [{"stat": "gold_gain", "op": "pct", "value": 0.3}]}]})");
    boot();
    // The level costs 0, so a fresh profile without gold can buy it. The gain takes effect on runs
    // recorded after the purchase.
    ASSERT_TRUE(meta->buy_hub_upgrade("silo"));
    Var result = json(R"({"stage": 1})");
    meta->record_run(result);
    EXPECT_EQ(result.get("rewards").get("gold").as_int(), 32);  // 25 x 1.3 = 32.5
}

TEST_F(MetaRunRewards, RecordedOnceAndOnlyForRecords) {
    boot();
    Var result = json(R"({"win": true, "stage": 3, "map": "meadow"})");
    meta->record_run(result);
    const int64_t gold = save->get_currency("gold");
    // Handing in the same record again must change neither the gold nor the run count, so a
    // repeated call for one run cannot pay twice.
    meta->record_run(result);
    EXPECT_EQ(save->get_currency("gold"), gold);
    EXPECT_EQ(save->stat_get("runs"), 1);

    Var not_a_record = Var::array();
    meta->record_run(not_a_record);
    EXPECT_EQ(save->stat_get("runs"), 1);
}

TEST_F(MetaRunRewards, MapClearsAndBoardBests) {
    boot();
    // These handles refer to the profile's own records, so the assignments below edit the profile
    // in place. "any" is left unset on purpose.
    Var cleared = profile()["cleared_maps"];
    cleared["meadow"] = 5;
    Var best = profile()["best"];
    best["meadow:story"] = 700;

    // Heat 2 would store clear level 2 + 1 = 3, which is below the 5 already there, so the higher
    // level stays. The score only ties its own board, yet it still fills the empty "any" board
    // with 700.
    Var won_heat2 = json(R"({"win": true, "map": "meadow", "mode": "story", "heat": 2, "score": 700})");
    meta->record_run(won_heat2);
    EXPECT_EQ(at("cleared_maps/meadow").as_int(), 5);
    EXPECT_FALSE(won_heat2.get("rewards").get("new_best").as_bool());  // equal is not better
    EXPECT_EQ(save->best_score("any"), 700);

    // "new_best" is judged on the run's own board: 10 is the first score for "pond:story",
    // although "any" keeps its 700.
    Var new_map = json(R"({"win": true, "map": "pond", "mode": "story", "heat": 2, "score": 10})");
    meta->record_run(new_map);
    EXPECT_EQ(at("cleared_maps/pond").as_int(), 3);
    EXPECT_TRUE(new_map.get("rewards").get("new_best").as_bool());
    EXPECT_EQ(save->best_score("any"), 700);

    // A loss leaves the map uncleared but its score still counts. Without a mode the board key
    // ends in "normal".
    Var lost = json(R"({"win": false, "map": "bog", "score": 50})");
    meta->record_run(lost);
    EXPECT_TRUE(at("cleared_maps/bog").is_null());
    EXPECT_EQ(save->best_score("bog:normal"), 50);

    // A missing map is stored as "any:normal", a separate board from the overall "any".
    Var no_map = json(R"({"score": 40})");
    meta->record_run(no_map);
    EXPECT_EQ(save->best_score("any:normal"), 40);
}

TEST_F(MetaRunRewards, BestWinningTimeKeepsTheShortestAndTheLongestRunAnyOutcome) {
    boot();
    const struct {
        const char* result;
        double best_after;
        double longest_after;
    } runs[] = {
        {R"({"win": false, "time": 10})", 0.0, 10.0},                  // a loss never counts as a win
        {R"({"win": true, "time": 200, "time_s": 1})", 200.0, 200.0},  // "time" before "time_s"
        {R"({"win": true, "time_s": 150})", 150.0, 200.0},
        {R"({"win": true, "time_s": 400})", 150.0, 400.0},
        {R"({"win": false, "time_s": 900})", 150.0, 900.0},  // the longest run may be a loss
    };
    // The runs share one profile, so each row depends on those before it: 400 seconds cannot
    // replace the best win of 150 but does raise the longest run from 200. A best win of 0.0 means
    // there is none yet.
    for (const auto& run : runs) {
        Var r = json(run.result);
        meta->record_run(r);
        EXPECT_DOUBLE_EQ(save->stat_get("best_time_win"), run.best_after) << run.result;
        EXPECT_DOUBLE_EQ(save->stat_get("best_time"), run.longest_after) << run.result;
    }
}

TEST_F(MetaRunRewards, LongestRunCountsEveryOutcome) {
    boot();
    const struct {
        const char* result;
        double longest_after;
    } runs[] = {
        {R"({"win": false, "time": 310})", 310.0},  // a loss counts here
        {R"({"win": true, "time_s": 200})", 310.0},
        {R"({"outcome": "quit", "time_s": 420.5})", 420.5},
    };
    // The 200-second win leaves the 310 from the earlier loss in place, and the last result has no
    // win field at all yet raises it to 420.5.
    for (const auto& run : runs) {
        Var r = json(run.result);
        meta->record_run(r);
        EXPECT_DOUBLE_EQ(save->stat_get("best_time"), run.longest_after) << run.result;
    }
}

TEST_F(MetaRunRewards, DoubleRunRewardsPaysGoldAndHeroXpOnce) {
    boot();
    Var result = json(R"({"win": true, "stage": 5, "hero": "fox"})");
    meta->record_run(result);
    const int64_t gold = save->get_currency("gold");
    const int64_t xp = at("hero_xp/fox").as_int();
    const int64_t bp = at("bp/xp").as_int();

    // Recording paid 25 x 5 + 200 = 325 gold and 200 hero experience, so the second payment brings
    // them to 650 and 400. The "doubled" mark left in the rewards makes the next call pay nothing.
    meta->double_run_rewards(result);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);
    EXPECT_EQ(at("hero_xp/fox").as_int(), 2 * xp);
    EXPECT_EQ(at("bp/xp").as_int(), bp);
    EXPECT_TRUE(result.get("rewards").get("doubled").as_bool());
    EXPECT_EQ(result.get("rewards").get("gold").as_int(), gold);  // the stored amounts stay single

    meta->double_run_rewards(result);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);

    // Without a "rewards" record, or with an empty one, there is no amount to repeat and the
    // balance stays as it was.
    Var unrecorded = json(R"({"win": true, "stage": 5})");
    meta->double_run_rewards(unrecorded);
    Var empty_rewards = json(R"({"rewards": {}})");
    meta->double_run_rewards(empty_rewards);
    EXPECT_EQ(save->get_currency("gold"), 2 * gold);
}

TEST_F(MetaRunRewards, DoubleFallsBackToTheSelectedHero) {
    boot();
    // The result names no hero, so the experience goes to the one selected in the fresh profile.
    // Nothing was recorded before, so the totals are exactly the amounts in "rewards".
    Var result = json(R"({"rewards": {"gold": 10, "hero_xp": 30}})");
    meta->double_run_rewards(result);
    EXPECT_EQ(at("hero_xp/hedgehog").as_int(), 30);
    EXPECT_EQ(save->get_currency("gold"), 10);
}

}  // namespace
}  // namespace fw::meta_test
