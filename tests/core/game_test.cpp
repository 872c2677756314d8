/*
 * Checks the life of a run, from the menu through running and pausing to the recorded result,
 * together with its counters and random generator. `Game` gets real event and scene tree objects
 * but a fake progression service, whose call log shows what was asked of it and when. Tests
 * usually call `start_run`, change the public run state directly, and then compare state,
 * announcements and calls. The order of effects matters as much as the values: state is set before
 * a run is announced, and rewards are recorded before its end is.
 */
#include "core/game.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

// Stands in for the progression service: a fixed stat block and a reward
// record, with a log of the calls so their order can be checked.
class FakeProgression : public RunProgression {
public:
    // The fractions are deliberate test values: 2.9, 0.4 and 1.5 must come out as 2, 0 and 1
    // charges, which rounding would turn into 3, 0 and 2.
    StatBlockRef build_player_stats(const std::string& hero) override {
        calls.push_back("stats:" + hero);
        auto b = StatBlock::create();
        b->set_base(Stat::REROLLS, 2.9);
        b->set_base(Stat::BANISHES, 0.4);
        b->set_base(Stat::SKIPS, 3.0);
        b->set_base(Stat::REVIVES, 1.5);
        return b;
    }
    // `r` is a second handle on the same dictionary, not a deep copy, so adding the rewards here
    // changes the caller's record even though the parameter is const. The call is logged before
    // the early return, so repeated calls still show up.
    void record_run(const Var& result) override {
        calls.push_back("record_run");
        if (result.has("rewards")) return;
        Var r = result;
        r["rewards"] =
            Var::dict({{"gold", 77}, {"hero_xp", 5}, {"bp_xp", 30}, {"hero_levels", 0}, {"new_best", false}});
    }
    std::vector<std::string> calls;
};

// `game` is declared last because it is given references to the other members: they exist before
// it is built and outlive it. Its callable answers false throughout, and with that the co-op case
// further down expects `is_host` to be false.
class GameTest : public ::testing::Test {
protected:
    Events events;
    SceneTree tree;
    FakeProgression progression;
    Game game{events, tree, progression, [] { return false; }};
};

// Two runs are started on one `Game`. The first fills in a run, the test then moves every counter
// and collection off its starting value, and the second start has to bring them all back. A field
// left at its default here would pass unnoticed, so a new per-run field needs a line in the block
// below.
TEST_F(GameTest, StartRunResetsEveryCounterAndAnnounces) {
    std::vector<std::string> seen;
    events.run_started.connect([&](const std::string& hero, const std::string& mode, int64_t seed) {
        seen.push_back(hero + "/" + mode + "/" + std::to_string(seed));
        // The run state is complete by the time the run is announced.
        EXPECT_EQ(game.state(), Game::State::RUN);
        EXPECT_EQ(game.rerolls_left, 2);
    });
    game.map_id = "meadow";
    game.start_run("fox", "solo", 1234);

    // Dirty everything a run touches, then start again as the run scene does.
    game.stage = 4;
    game.run_time = game.stage_time = 90.0;
    game.seeds = game.gold = game.gems = game.xp = game.kills = game.score = 9;
    game.level = 7;
    game.xp_next = 99;
    game.containers_opened = game.pending_levelups = 2;
    game.choices.push_back(Var::dict({{"id", "wand"}}));
    game.bloom = 50.0;
    game.bloom_active = true;
    game.weapons["wand"] = 3;
    game.trinkets["dew_vial"] = 1;
    game.critters.push_back("bee");
    game.banished.push_back("whip");
    // This handle shares the dictionary with the game. It must still hold one weapon after the
    // restart, so `start_run` has to put a new dictionary in place instead of clearing the old
    // one.
    Var old_weapons = game.weapons;
    tree.set_pause(true);

    game.start_run("owl", "daily", 55);

    EXPECT_EQ(seen, (std::vector<std::string>{"fox/solo/1234", "owl/daily/55"}));
    EXPECT_EQ(game.hero_id, "owl");
    EXPECT_EQ(game.mode, "daily");
    EXPECT_EQ(game.run_seed, 55);
    EXPECT_EQ(game.map_id, "meadow");  // the caller's, untouched
    EXPECT_EQ(game.stage, 1);
    EXPECT_EQ(game.run_time, 0.0);
    EXPECT_EQ(game.stage_time, 0.0);
    for (int64_t v : {game.seeds, game.gold, game.gems, game.xp, game.kills, game.score, game.containers_opened,
                      game.pending_levelups}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(game.level, 1);
    EXPECT_EQ(game.xp_next, 14);
    EXPECT_EQ(game.bloom, 0.0);
    EXPECT_FALSE(game.bloom_active);
    EXPECT_TRUE(game.choices.empty());
    EXPECT_TRUE(game.weapons.empty());
    EXPECT_TRUE(game.trinkets.empty());
    EXPECT_TRUE(game.critters.empty());
    EXPECT_TRUE(game.banished.empty());
    EXPECT_EQ(old_weapons.size(), 1u) << "a record handed out earlier keeps its contents";

    // Charges come from the hero's stats, truncated.
    EXPECT_EQ(game.rerolls_left, 2);
    EXPECT_EQ(game.banishes_left, 0);
    EXPECT_EQ(game.skips_left, 3);
    EXPECT_EQ(game.revives_left, 1);
    // The stat block is built once for each start and for the hero of that start. No `record_run`
    // appears, so restarting over a running game does not record the abandoned run.
    EXPECT_EQ(progression.calls, (std::vector<std::string>{"stats:fox", "stats:owl"}));
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_FALSE(tree.is_paused());
}

// A seed of 0 asks for a random one. The drawn seed is stored and announced in place of the 0,
// which lets the same run be replayed later, and it is nonzero and fits in 32 bits.
TEST_F(GameTest, SeedZeroDrawsARandomSeedAndEqualSeedsGiveEqualDraws) {
    int64_t announced = -1;
    events.run_started.connect([&](const std::string&, const std::string&, int64_t s) { announced = s; });
    game.start_run("fox", "solo", 0);
    EXPECT_NE(game.run_seed, 0);
    EXPECT_LE(game.run_seed, int64_t{0xFFFFFFFF});
    EXPECT_EQ(announced, game.run_seed);

    game.start_run("fox", "solo", 777);
    std::vector<uint32_t> first;
    for (int i = 0; i < 5; ++i) first.push_back(game.rng.next_u32());
    game.start_run("fox", "solo", 777);
    std::vector<uint32_t> second;
    for (int i = 0; i < 5; ++i) second.push_back(game.rng.next_u32());
    EXPECT_EQ(first, second);

    // The generator's state carries the stream across a save and restore.
    uint64_t saved = game.rng.state();
    uint32_t next = game.rng.next_u32();
    game.rng.set_state(saved);
    EXPECT_EQ(game.rng.next_u32(), next);
}

// A call made in the wrong state does nothing at all: no change of state, no event and no change
// to the tree's pause. The log therefore holds one entry for each transition that really took
// place.
TEST_F(GameTest, PauseAndResumeOnlyFromTheirStates) {
    std::vector<std::string> log;
    events.run_paused.connect([&] { log.push_back("paused"); });
    events.run_resumed.connect([&] { log.push_back("resumed"); });

    game.pause();  // MENU: nothing
    game.resume();
    EXPECT_EQ(game.state(), Game::State::MENU);
    EXPECT_TRUE(log.empty());

    game.start_run("fox", "solo", 1);
    game.resume();  // RUN: nothing
    game.pause();
    EXPECT_EQ(game.state(), Game::State::PAUSED);
    EXPECT_TRUE(tree.is_paused());
    game.pause();  // PAUSED: nothing
    game.resume();
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_FALSE(tree.is_paused());

    game.toggle_pause();
    EXPECT_EQ(game.state(), Game::State::PAUSED);
    game.toggle_pause();
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_EQ(log, (std::vector<std::string>{"paused", "resumed", "paused", "resumed"}));

    // A finished run cannot be paused; otherwise the tree would be frozen with no run left to
    // resume.
    game.end_run("death");
    game.pause();
    EXPECT_EQ(game.state(), Game::State::ENDED);
    EXPECT_FALSE(tree.is_paused());
}

// The events carry the new total, not the amount added or spent: gold of 3 and then 4 is announced
// as 3 and 7.
TEST_F(GameTest, NextStageAndCurrencies) {
    game.start_run("fox", "solo", 1);
    std::vector<int64_t> stages, seed_totals, gold_totals;
    events.stage_started.connect([&](int64_t s) { stages.push_back(s); });
    events.seeds_changed.connect([&](int64_t t) { seed_totals.push_back(t); });
    events.gold_changed.connect([&](int64_t t) { gold_totals.push_back(t); });

    game.stage_time = 42.0;
    game.next_stage();
    EXPECT_EQ(game.stage, 2);
    EXPECT_EQ(game.stage_time, 0.0);
    EXPECT_EQ(stages, (std::vector<int64_t>{2}));

    game.add_seeds(10);
    EXPECT_FALSE(game.spend_seeds(11));  // too few: nothing changes, nothing announced
    EXPECT_TRUE(game.spend_seeds(0));
    EXPECT_TRUE(game.spend_seeds(10));
    EXPECT_EQ(game.seeds, 0);
    // Spending 0 succeeds and still announces the unchanged total, hence the second 10. The
    // refused purchase of 11 leaves no entry.
    EXPECT_EQ(seed_totals, (std::vector<int64_t>{10, 10, 0}));

    game.add_gold(3);
    game.add_gold(4);
    EXPECT_EQ(game.gold, 7);
    EXPECT_EQ(gold_totals, (std::vector<int64_t>{3, 7}));
}

// The run is ended while paused, so this also covers the step from `PAUSED` to `ENDED`. Every
// counter gets a value of its own, so two swapped fields in the result would be noticed.
TEST_F(GameTest, EndRunBuildsTheResultRecordsItThenAnnouncesIt) {
    game.map_id = "meadow";
    game.start_run("fox", "weekly", 4242);
    game.next_stage();
    game.run_time = 123.5;
    game.score = 900;
    game.add_seeds(31);
    game.kills = 57;
    game.add_gold(12);
    game.gems = 2;
    game.level = 6;
    game.pause();

    Var seen;
    bool rewards_present = false;
    // The check for rewards is made inside the callback. `seen` shares the record with the game,
    // so a look at it afterwards could not tell whether the rewards were there in time. Writing to
    // the same log as the fake service puts both calls in one sequence.
    events.run_ended.connect([&](const Var& r) {
        seen = r;
        rewards_present = r.get("rewards").is_dict();
        progression.calls.push_back("run_ended");
    });
    game.end_run("win");

    const Var expected = Var::dict({
        {"outcome", "win"},
        {"win", true},
        {"hero", "fox"},
        {"map", "meadow"},
        {"mode", "weekly"},
        {"stage", 2},
        {"time_s", 123.5},
        {"score", 900},
        {"seeds", 31},
        {"kills", 57},
        {"gold", 12},
        {"gems", 2},
        {"level", 6},
        {"run_seed", 4242},
    });
    ASSERT_TRUE(seen.is_dict());
    for (const auto& [key, value] : expected.as_dict()) EXPECT_EQ(seen.get(key), value) << key;
    // The loop above does not notice extra keys; the size does. A new field in the result has to
    // be added to `expected` as well.
    EXPECT_EQ(seen.size(), expected.size() + 1);  // plus "rewards"
    EXPECT_TRUE(rewards_present) << "rewards are in the record before anyone hears of the run";
    EXPECT_EQ(seen.get("rewards").get("gold").as_int(), 77);
    EXPECT_EQ(progression.calls.back(), "run_ended");
    EXPECT_EQ(progression.calls[progression.calls.size() - 2], "record_run");
    // The stored result is the very object that was announced, not an equal copy, so a change made
    // through one handle shows in the other.
    EXPECT_TRUE(game.last_result().same_object(seen));
    EXPECT_EQ(game.state(), Game::State::ENDED);
    EXPECT_FALSE(tree.is_paused()) << "ending from the pause lifts it";

    // A death after the win produces no second result.
    size_t calls = progression.calls.size();
    game.end_run("death");
    EXPECT_EQ(progression.calls.size(), calls);
    EXPECT_EQ(game.last_result().get("outcome").as_string(), "win");
}

// The outcome text is kept as given, and `win` is derived from it by an exact match. Each pass
// starts a new run, because ending one that has already ended has no effect.
TEST_F(GameTest, OnlyTheOutcomeWinCountsAsAWin) {
    for (const char* outcome : {"win", "death", "quit", "timeout", "disconnect"}) {
        game.start_run("fox", "solo", 1);
        game.end_run(outcome);
        EXPECT_EQ(game.last_result().get("outcome").as_string(), outcome);
        EXPECT_EQ(game.last_result().get("win").as_bool(), std::string(outcome) == "win") << outcome;
    }
}

// In the menu there is no run to end, so the state stays put, the service is not called and the
// last result remains null instead of becoming an empty record.
TEST_F(GameTest, EndRunBeforeAnyRunRecordsNothing) {
    int ended = 0;
    events.run_ended.connect([&](const Var&) { ++ended; });
    game.end_run("quit");
    EXPECT_EQ(game.state(), Game::State::MENU);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(progression.calls.empty());
    EXPECT_TRUE(game.last_result().is_null());
}

// `solo` and `rush` allow 400 enemies, while co-op and the two competitive modes share the lower
// cap of 250. The cap is therefore not a sign of competition: `coop` has the low one without being
// competitive.
TEST_F(GameTest, ModeDecidesEnemyCapAndHost) {
    struct Case {
        const char* mode;
        int cap;
        bool competitive;
        bool host;
    };
    // Offline the gateway hosts no room, so a co-op run here is a client's.
    const Case cases[] = {
        {"solo", 400, false, true}, {"rush", 400, false, true},  {"coop", 250, false, false},
        {"daily", 250, true, true}, {"weekly", 250, true, true},
    };
    for (const auto& c : cases) {
        game.start_run("fox", c.mode, 1);
        EXPECT_EQ(game.coop_enemy_cap(), c.cap) << c.mode;
        EXPECT_EQ(game.competitive(), c.competitive) << c.mode;
        EXPECT_EQ(game.is_host, c.host) << c.mode;
    }
    // The bloom multiplier follows the flag alone and is either 2 or 1; no bloom amount is set
    // here.
    game.bloom_active = true;
    EXPECT_EQ(game.bloom_mult(), 2.0);
    game.bloom_active = false;
    EXPECT_EQ(game.bloom_mult(), 1.0);
}

}  // namespace
}  // namespace fw
