/*
 * Checks how Modes turns run events into a score and how the end of a run completes the result,
 * pays bonus gold, fills the leaderboards and opens maps and heat levels. A test boots, hands a
 * configuration to run(), emits kills, clears and defeats on the bus, then calls end() and reads
 * the returned result and the saved record. SetUp only writes data and leaves boot to the tests,
 * so a test can add files first or connect listeners before Modes is set up.
 */
#include "modes_fixture.hpp"

namespace fw::modes_test {
namespace {

class ModesScoring : public ModesFixture {
protected:
    void SetUp() override {
        write("modes/maps.json", THREE_MAPS);
        // Heat 1 adds 1.0 to the base factor of 1, which doubles the score.
        write("modes/heat.json", R"([{"level": 1, "score": 1.0}])");
        write("modes/strings.json", R"({"MAP_MEADOW": "Meadow", "MAP_MUSHROOM": "Hollow", "MAP_SHORE": "Shore",
          "MODE_MAP_UNLOCKED": "Unlocked %s", "MODE_HEAT_UNLOCKED": "Heat %d on %s"})");
    }

    // The run time is set before the event because combos are measured from it.
    void kill_at(double t) {
        game->run_time = t;
        events.enemy_killed.emit(1, "grumble", Vec2{}, "pea");
    }
    // Starts a run of this configuration as the run-start handler adopts it.
    void run(Var config) {
        // The modifiers are worked out from the configuration and stored in it, since this path
        // does not go through modes->start.
        config["mods"] = modes->_mods(config);
        // Has to be in place before start_run, whose handler picks it up.
        modes->_pending = config;
        game->start_run("fox", "solo", 42);
    }
    // Ends the run at a chosen time, which becomes the result's time. The value returned is the
    // shared result object, including what Modes added to it.
    Var end(const char* outcome, double secs = 100.0) {
        game->run_time = secs;
        game->end_run(outcome);
        return game->last_result();
    }
    std::vector<std::string> toasts;
    std::vector<std::string> unlocked;
    // Collects toasts and map unlocks in the members, which the tests clear between their phases
    // so that a check sees one win only.
    void listen() {
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        events.map_unlocked.connect([this](const std::string& id) { unlocked.push_back(id); });
    }
};

TEST_F(ModesScoring, CountsKillsCombosStagesAndBossesOnce) {
    boot();
    run(Var::dict({{"mode", "dream"}, {"map", "meadow"}, {"heat", 1}}));  // score x2
    EXPECT_EQ(game->score, 0);
    std::vector<int64_t> announced;
    modes->score_changed.connect([&](int64_t s) { announced.push_back(s); });

    // The gaps are 1.2, 1.6 and 1.2 seconds. A gap of 1.2 continues a combo and 1.6 breaks it, so
    // the peak is 2 even with four kills.
    for (double t : {10.0, 11.2, 12.8, 14.0}) kill_at(t);  // combos 1, 2, 1, 2
    EXPECT_EQ(modes->breakdown.get("combo_peak").as_int(), 2);
    EXPECT_EQ(modes->breakdown.get("kills").as_int(), 4);

    game->score += 999;  // points the run core added on its own are replaced
    // The highest cleared stage counts, not the number of events: 2 followed by 1 scores two
    // stages.
    events.stage_cleared.emit(2);
    events.stage_cleared.emit(1);  // never lowers
    // Defeats are told apart by id and stage together, so the stage is set before they are
    // emitted.
    game->stage = 5;
    events.boss_defeated.emit("b1");
    events.boss_defeated.emit("b1");  // same defeat from a second source
    events.miniboss_defeated.emit("mb1");
    game->stage = 4;
    events.miniboss_defeated.emit("mb1");  // another stage counts again

    // (4 + 2 x 1000 + 5000 + 2 x 500 + 2 x 10) x 2
    EXPECT_EQ(modes->score(), 16048);
    // The 999 is gone: the game's score is overwritten with the total that Modes computes, not
    // added to.
    EXPECT_EQ(game->score, 16048);
    EXPECT_EQ(announced.back(), 16048);
    EXPECT_EQ(modes->breakdown.get("bosses").as_int(), 1);
    EXPECT_EQ(modes->breakdown.get("minibosses").as_int(), 2);

    end("death");
    kill_at(200.0);  // no run: ignored
    EXPECT_EQ(modes->breakdown.get("kills").as_int(), 4);
}

TEST_F(ModesScoring, LaterListenersSeeTheCompletedResult) {
    // With false, Modes is not set up yet, which lets the test connect its own listener first.
    boot(false);
    Var seen;
    // Connected before Modes, yet it runs after it.
    events.run_ended.connect([&](const Var& r) { seen = r.deep_copy(); });
    Var scored;
    events.run_scored.connect([&](const Var& r) {
        // Kept as the same object on purpose, for the identity check further down.
        scored = r;
        EXPECT_FALSE(modes->active.empty());  // still readable by run_scored listeners
    });
    modes->setup();
    finish_tutorial();
    run(Var::dict({{"mode", "story"}, {"map", "meadow"}, {"mutator", ""}}));
    kill_at(3.0);
    Var result = end("win", 321.5);

    ASSERT_TRUE(seen.is_dict());
    // The win counts as five cleared stages although no stage_cleared was emitted; then come 1 for
    // the kill and 10 for a combo peak of 1.
    EXPECT_EQ(seen.get("score").as_int(), 5 * 1000 + 1 + 10);
    EXPECT_TRUE(seen.get("won").as_bool());
    EXPECT_DOUBLE_EQ(seen.get("time").as_real(), 321.5);
    EXPECT_EQ(seen.get("heat").as_int(), 0);
    EXPECT_EQ(seen.get("mode_id").as_string(), "story");
    EXPECT_EQ(seen.get("mode").as_string(), "solo");  // the core mode stays
    EXPECT_EQ(seen.get("mutator").as_string(), "");
    EXPECT_FALSE(seen.get("ranked").as_bool());
    EXPECT_EQ(seen.get("map").as_string(), "meadow");
    EXPECT_EQ(seen.get("score_breakdown").get("stages").as_int(), 5);
    EXPECT_EQ(seen.get("boards"),
              json(R"([{"board": "map_meadow", "score": 5011}, {"board": "best_run", "score": 5011}])"));
    EXPECT_TRUE(seen.has("rewards"));  // the run rewards came before
    // Both fields are left out when they don't apply, instead of being stored as zero.
    EXPECT_FALSE(seen.has("rush_time"));
    EXPECT_FALSE(seen.has("mode_bonus_gold"));
    EXPECT_TRUE(scored.same_object(result));
    EXPECT_TRUE(modes->last_result.same_object(result));
    // Emptied once the run is over, yet still filled while run_scored was being delivered.
    EXPECT_TRUE(modes->active.empty());
    EXPECT_EQ(modes_rec().get("best").get("meadow").as_int(), 5011);
}

// The board needs higher to be better, so a time is scored as 3600 minus its seconds: 312.4 gives
// 3288 and 200 gives 3400. At 4000 seconds that would be negative, so it is held at 1.
TEST_F(ModesScoring, BossRushTimeRecordAndBoard) {
    boot();
    struct Case {
        const char* outcome;
        double secs;
        int64_t board;  // 0: no board
        double best;
    } cases[] = {
        {"win", 312.4, 3288, 312.4},
        {"win", 4000.0, 1, 312.4},  // slower: the record stays
        {"death", 100.0, 0, 312.4},
        {"win", 200.0, 3400, 200.0},
    };
    // The cases share one save and depend on their order: the best time of one row is the starting
    // point of the next. The 100 second loss is faster than the record but leaves it alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secs);
        run(Var::dict({{"mode", "rush"}, {"map", "rush"}}));
        Var r = end(c.outcome, c.secs);
        EXPECT_EQ(r.get("map").as_string(), "rush");
        if (c.board) {
            // The result keeps the exact time; only the board score is in whole seconds.
            EXPECT_DOUBLE_EQ(r.get("rush_time").as_real(), c.secs);
            EXPECT_EQ(r.get("boards"), Var::array({Var::dict({{"board", "boss_rush"}, {"score", c.board}})}));
        } else {
            EXPECT_FALSE(r.has("rush_time"));
            EXPECT_TRUE(r.get("boards").empty());
        }
        EXPECT_DOUBLE_EQ(modes->rush_best(), c.best);
    }
}

// Heats 3, 4 and 7 sit at the edges of the three heat boards. The runs end in death, so these
// boards don't ask for a win, and a daily run counts only when it is ranked.
TEST_F(ModesScoring, BoardsByMode) {
    boot();
    finish_tutorial();
    set_cleared("meadow", 11);
    struct Case {
        const char* mode;
        int64_t heat;
        bool ranked;
        std::vector<std::string> boards;
    } cases[] = {
        {"dream", 3, false, {"map_meadow", "heat_1_3", "best_run"}},
        {"dream", 4, false, {"map_meadow", "heat_4_6", "best_run"}},
        {"dream", 7, false, {"map_meadow", "heat_7_10", "best_run"}},
        {"daily", 0, true, {"daily_all"}},
        {"daily", 0, false, {}},
        {"coop", 0, false, {"coop_all"}},
        {"weekly", 0, false, {}},
        {"event", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + std::to_string(c.heat));
        run(Var::dict({{"mode", c.mode}, {"map", "meadow"}, {"heat", c.heat}, {"ranked", c.ranked}}));
        Var r = end("death");
        std::vector<std::string> names;
        for (const Var& b : r.get("boards").as_array()) names.push_back(b.get("board").as_string());
        EXPECT_EQ(names, c.boards);
    }
}

TEST_F(ModesScoring, RewardModifierPaysBonusGold) {
    // Written before boot, which is when the mode data is loaded.
    write("modes/mutators.json", R"([{"id": "rich", "reward": 1.5}])");
    boot();
    finish_tutorial();
    run(Var::dict({{"mode", "story"}, {"map", "meadow"}, {"mutator", "rich"}}));
    game->gold = 120;
    game->stage = 3;
    // The balance is taken before the end of the run, because both the ordinary rewards and the
    // bonus are paid there.
    const int64_t before = save->get_currency("gold");
    Var r = end("win");
    // A reward factor of 1.5 pays the extra half: 395 x 0.5 = 197.5, cut to 197.
    EXPECT_EQ(r.get("mode_bonus_gold").as_int(), 197);  // int((120 + 75 + 200) x 0.5)
    EXPECT_EQ(save->get_currency("gold") - before, 197 + r.get("rewards").get("gold").as_int());
}

TEST_F(ModesScoring, ClearsUnlockMapsAndHeat) {
    boot();
    listen();
    finish_tutorial();

    // First story win on the second of three maps: the third opens, no heat toast.
    set_cleared("meadow", 1);
    run(Var::dict({{"mode", "story"}, {"map", "mushroom"}}));
    end("win");
    // A story win stores 1, which makes heat 1 the highest level open on that map.
    EXPECT_EQ(cleared().get("mushroom").as_int(), 1);
    EXPECT_EQ(unlocked, std::vector<std::string>{"shore"});
    EXPECT_EQ(toasts, std::vector<std::string>{"Unlocked Shore"});

    // Dream at heat 3 from level 3: level 4 and its toast.
    set_cleared("meadow", 3);
    toasts.clear();
    unlocked.clear();
    run(Var::dict({{"mode", "dream"}, {"map", "meadow"}, {"heat", 3}}));
    end("win");
    // A win at heat 3 stores 3 + 1 = 4, the next level to play.
    EXPECT_EQ(cleared().get("meadow").as_int(), 4);
    EXPECT_EQ(toasts, std::vector<std::string>{"Heat 4 on Meadow"});
    // Meadow had been cleared before, so winning it again opens no further map.
    EXPECT_TRUE(unlocked.empty());

    // Heat 10 stores 11 and says nothing: there is no heat 11.
    set_cleared("meadow", 10);
    toasts.clear();
    run(Var::dict({{"mode", "dream"}, {"map", "meadow"}, {"heat", 10}}));
    end("win");
    EXPECT_EQ(cleared().get("meadow").as_int(), 11);
    EXPECT_TRUE(toasts.empty());
    // The best heat is the level actually played, 10, while the clear value has moved on to 11.
    EXPECT_EQ(modes_rec().get("best_heat").get("meadow").as_int(), 10);
}

TEST_F(ModesScoring, TutorialAndWeeklyRuns) {
    boot();
    listen();
    // A lost tutorial run finishes the tutorial and clears nothing.
    ASSERT_TRUE(modes->start("fox"));
    // Started through modes->start on a fresh save, which chooses the tutorial by itself.
    EXPECT_EQ(modes->active.get("mode").as_string(), "tutorial");
    end("death");
    EXPECT_TRUE(modes_rec().get("tutorial_done").as_bool());
    EXPECT_FALSE(modes->needs_tutorial());
    EXPECT_EQ(cleared().get("meadow").as_int(), 0);

    // A weekly win: bests of its map, no clear recorded here, no boards.
    set_cleared("meadow", 2);
    run(Var::dict({{"mode", "weekly"}, {"map", "mushroom"}, {"heat", 0}}));
    kill_at(1.0);
    Var r = end("win");
    EXPECT_TRUE(r.get("boards").empty());
    EXPECT_EQ(modes_rec().get("best").get("mushroom").as_int(), r.get("score").as_int());
    // Only the presence of the entry is checked, because the run was played at heat 0.
    EXPECT_TRUE(modes_rec().get("best_heat").has("mushroom"));
    EXPECT_TRUE(unlocked.empty());  // the clear came from the run rewards alone
}

}  // namespace
}  // namespace fw::modes_test
