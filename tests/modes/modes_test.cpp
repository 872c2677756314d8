/*
 * Checks how Modes turns a selection into a run configuration and hands it to the run. config_for,
 * reached through cfg, resolves the mode, map and heat against the profile's clears, and _mods
 * computes the modifiers. Modes::start, or a run started directly on the game, then makes one
 * configuration active. The tests edit the profile in place between calls, so the same selection
 * can resolve differently as progress changes.
 */
#include <cmath>
#include <limits>

#include "modes_fixture.hpp"

namespace fw::modes_test {
namespace {

// Supplies small mode data with round numbers so that expected modifiers can be worked out by
// hand. The files must be written before boot, which reads them.
class ModesConfig : public ModesFixture {
protected:
    void SetUp() override {
        write("modes/maps.json", THREE_MAPS);
        // The last entry has no level and must be skipped: its 5 would stand out at once in any hp
        // sum.
        write("modes/heat.json", R"([
          {"level": 1, "desc_key": "H1", "hp": 0.1, "reward": 0.5},
          {"level": 2, "desc_key": "H2", "hp": 0.1},
          {"level": 3, "desc_key": "H3", "hp": 0.1, "score": 0.25},
          {"desc_key": "NEVER", "hp": 5}
        ])");
        write("modes/mutators.json", R"([
          {"id": "giant", "name_key": "MUT_G", "desc_key": "MUT_G_DESC", "enemy": {"hp": 2, "color": 9}, "reward": 1.5,
           "player_mods": [{"stat": "damage", "op": "add", "value": 3}]}
        ])");
        write("modes/pacing.json", R"({"tutorial": {"hp": 0.5, "density": 0.4, "calm": true}})");
        write("modes/strings.json", R"({"MODE_TUTORIAL": "Tutorial", "MODE_DREAM": "Dream", "MAP_MEADOW": "Meadow",
          "MAP_MUSHROOM": "Hollow", "MODE_HEAT": "Heat %d", "MAP_LOCKED": "Clear %s first",
          "MUT_G": "Giant", "MUT_G_DESC": "Big foes", "H1": "Tough", "H2": "Tougher", "H3": "Toughest"})");
        boot();
    }
};

// Asks each mode for the locked map "shore" on a fresh profile. Story turns into the tutorial
// until that is finished, and a mode that is not available yet still returns a full configuration,
// with "ok" false. "core_mode" is what the run state receives, so several modes can share "solo".
TEST_F(ModesConfig, FreshProfileConfigurations) {
    EXPECT_EQ(modes->unlocked_maps(), std::vector<std::string>{"meadow"});
    struct Case {
        const char* mode;
        const char* want_mode;
        const char* want_map;
        int64_t heat;
        bool ok;
        const char* core;
    } cases[] = {
        {"story", "tutorial", "meadow", 0, true, "solo"}, {"dream", "dream", "meadow", 1, false, "solo"},
        {"rush", "rush", "rush", 0, false, "rush"},       {"weekly", "weekly", "meadow", 0, false, "weekly"},
        {"daily", "daily", "", 0, true, "daily"},         {"coop", "coop", "meadow", 0, true, "coop"},
        {"party", "party", "meadow", 0, true, "solo"},  // no provider: a plain solo run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Var r = cfg(c.mode, "shore");
        EXPECT_EQ(r.get("mode").as_string(), c.want_mode);
        // An empty expected map skips the check, because the daily's map depends on the date.
        if (*c.want_map) {
            EXPECT_EQ(r.get("map").as_string(), c.want_map);
        }
        EXPECT_EQ(r.get("heat").as_int(), c.heat);
        EXPECT_EQ(r.get("ok").as_bool(), c.ok);
        EXPECT_EQ(r.get("core_mode").as_string(), c.core);
    }
    // The daily map is drawn among all maps, locked or not.
    EXPECT_TRUE(modes->is_map(cfg("daily").get("map").as_string()));
}

TEST_F(ModesConfig, LockedMapsFallBackAndHeatFollowsClears) {
    finish_tutorial();
    set_cleared("meadow", 3);
    EXPECT_EQ(modes->unlocked_maps(), (std::vector<std::string>{"meadow", "mushroom"}));
    // Shore is third in play order, so the text names the map before it, mushroom, whose display
    // name is "Hollow".
    EXPECT_EQ(modes->_requirement("shore"), "Clear Hollow first");
    EXPECT_EQ(modes->_requirement("mushroom"), "");

    // A locked map or an id that is no map: the last unlocked map, with its limits.
    for (const char* map : {"shore", "nowhere"}) {
        // Mushroom has no clears, so the requested heat 5 drops to 1 and dream is not allowed
        // there. Meadow, cleared at level 3, allows dream with the heat limited to 3.
        Var r = cfg("dream", map, 5);
        EXPECT_EQ(r.get("map").as_string(), "mushroom") << map;
        EXPECT_EQ(r.get("heat").as_int(), 1);
        EXPECT_FALSE(r.get("ok").as_bool());
    }
    Var dream = cfg("dream", "meadow", 5);
    EXPECT_EQ(dream.get("heat").as_int(), 3);
    EXPECT_TRUE(dream.get("ok").as_bool());
    EXPECT_EQ(cfg("story", "meadow").get("mode").as_string(), "story");
    EXPECT_TRUE(cfg("weekly").get("ok").as_bool());

    // The heat limit follows the clear level up to 10, so a stored 11 gives no more.
    for (int64_t level : {10, 11}) {
        set_cleared("meadow", level);
        EXPECT_EQ(modes->max_heat("meadow"), 10) << level;
    }
    // Rush becomes available here, with all three maps cleared.
    set_cleared("mushroom", 1);
    set_cleared("shore", 1);
    EXPECT_TRUE(cfg("rush").get("ok").as_bool());
}

TEST_F(ModesConfig, ModifiersAddHeatThenMultiplyByTheMutator) {
    // Heat steps add to a base of 1: hp is 1 + 3 x 0.1 = 1.3, reward gets 0.5 from level 1 alone
    // and score 0.25 from level 3 alone. A key that no step names, such as density, stays at 1.
    Var c = Var::dict({{"mode", "dream"}, {"heat", 3}, {"mutator", ""}});
    Var m = modes->_mods(c);
    EXPECT_NEAR(m.get("hp").as_real(), 1.3, 1e-9);
    EXPECT_NEAR(m.get("reward").as_real(), 1.5, 1e-9);
    EXPECT_NEAR(m.get("score").as_real(), 1.25, 1e-9);
    EXPECT_DOUBLE_EQ(m.get("density").as_real(), 1.0);

    c["mutator"] = "giant";
    // The mutator multiplies the sums: 1.3 x 2 = 2.6 for hp and 1.5 x 1.5 = 2.25 for reward.
    // Adding it as one more step would give other values.
    m = modes->_mods(c);
    EXPECT_NEAR(m.get("hp").as_real(), 2.6, 1e-9);
    EXPECT_NEAR(m.get("reward").as_real(), 2.25, 1e-9);
    EXPECT_FALSE(m.has("color"));  // not a modifier key

    // The tutorial's own values replace the computed ones, extra keys included.
    Var t = modes->_mods(Var::dict({{"mode", "tutorial"}, {"heat", 3}}));
    EXPECT_DOUBLE_EQ(t.get("hp").as_real(), 0.5);
    EXPECT_DOUBLE_EQ(t.get("density").as_real(), 0.4);
    EXPECT_TRUE(t.get("calm").as_bool());
    // Pacing names no score, so the 0.25 from heat level 3 still applies.
    EXPECT_NEAR(t.get("score").as_real(), 1.25, 1e-9);

    // One line describes each heat level up to the chosen one. Heat 2 stops short of level 3, so
    // the score factor stays 1.00.
    EXPECT_EQ(modes->describe(Var::dict({{"mutator", "giant"}, {"heat", 2}})),
              "Giant: Big foes\n1. Tough\n2. Tougher\nRewards x2.25  Score x1.00");
}

// Each unusable value (NaN, negative, zero, infinite, text) must act as a factor of 1 and not
// spoil the product. Reward is given twice: the 3.0 under "enemy" counts, and the outer -1.0 is
// dropped instead of turning it into -3.
TEST_F(ModesConfig, OutsideMutatorValuesThatAreNotFinitePositiveAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Var bad = Var::dict({
        {"id", "broken"},
        {"enemy",
         Var::dict({{"hp", nan}, {"speed", -2.0}, {"density", 0.0}, {"elite", inf}, {"score", "x"}, {"reward", 3.0}})},
        {"reward", -1.0},
        {"player_scale", 0.0},
    });
    // Bad numbers do not reject the whole mutator, but a missing id does, since configurations
    // refer to mutators by id.
    ASSERT_TRUE(modes->add_mutator(bad));
    EXPECT_FALSE(modes->add_mutator(Var::dict({{"enemy", Var::dict()}})));  // no id

    Var m = modes->_mods(Var::dict({{"mode", "dream"}, {"heat", 0}, {"mutator", "broken"}}));
    for (const char* key : {"hp", "speed", "density", "elite", "score"})
        EXPECT_DOUBLE_EQ(m.get(key).as_real(), 1.0) << key;
    EXPECT_DOUBLE_EQ(m.get("reward").as_real(), 3.0);  // the one sound value
    for (const std::string& key : Modes::MOD_KEYS()) EXPECT_TRUE(std::isfinite(m.get(key).as_real())) << key;
}

TEST_F(ModesConfig, PlayLabelNamesModeMapAndHeat) {
    EXPECT_EQ(modes->play_label(), "Tutorial - Meadow");
    finish_tutorial();
    // Clear level 4 keeps the requested heat of 2 within meadow's limit, so the label shows it
    // unchanged.
    set_cleared("meadow", 4);
    modes->select("dream", "meadow", 2);
    EXPECT_EQ(modes->play_label(), "Dream - Meadow Heat 2");
}

TEST_F(ModesConfig, StartHandsTheConfigurationToTheRun) {
    std::vector<std::string> seen;
    events.navigate.connect([&](const std::string& screen, const Var& args) {
        seen.push_back(screen + ":" + args.get("mode").as_string() + "/" + args.get("map").as_string());
    });
    // A refused start must leave no trace: no run and no navigation to the run screen.
    modes->select("dream");  // fresh profile: no dream yet
    EXPECT_FALSE(modes->start("fox"));
    EXPECT_FALSE(game->in_run());
    EXPECT_TRUE(seen.empty());

    modes->select("story");
    // An empty hero id falls back to the profile's hero. The run state sees the core mode "solo",
    // while active keeps the resolved mode "tutorial".
    ASSERT_TRUE(modes->start(""));
    EXPECT_EQ(game->hero_id, "hedgehog");
    EXPECT_EQ(game->mode, "solo");
    EXPECT_EQ(game->map_id, "meadow");
    EXPECT_EQ(modes->active.get("mode").as_string(), "tutorial");
    EXPECT_TRUE(modes->_pending.empty());
    EXPECT_EQ(seen, std::vector<std::string>{"run:tutorial/meadow"});
}

TEST_F(ModesConfig, RunStartChoosesTheConfiguration) {
    finish_tutorial();
    set_cleared("meadow", 2);

    // A pending configuration wins over whatever the selection says.
    modes->select("daily");
    // Heat 7 is above what the uncleared mushroom allows, which shows that a pending configuration
    // is taken as it is, without being resolved again. start_run adopts the same record, not a
    // copy, and empties _pending so that the next run does not reuse it.
    Var pending = Var::dict({{"mode", "dream"}, {"map", "mushroom"}, {"heat", 7}, {"mutator", "giant"}});
    pending["mods"] = modes->_mods(pending);
    modes->_pending = pending;
    game->start_run("fox", "solo", 5);
    EXPECT_TRUE(modes->active.same_object(pending));
    EXPECT_EQ(modes->active.get("heat").as_int(), 7);
    EXPECT_EQ(game->map_id, "mushroom");
    EXPECT_TRUE(modes->_pending.empty());
    // The mutator's player modifiers reach the run's stat block.
    EXPECT_DOUBLE_EQ(game->stats->get_stat("damage", 0.0) - meta->build_player_stats("fox")->get_stat("damage", 0.0),
                     3.0);
    game->end_run("death");

    // Started by another screen in a plain mode while "daily" is selected: a story run.
    modes->select("daily", "meadow");
    // The stale map id must be replaced by the map of the chosen configuration.
    game->map_id = "elsewhere";
    game->start_run("fox", "solo", 5);
    EXPECT_EQ(modes->active.get("mode").as_string(), "story");
    EXPECT_EQ(modes->active.get("map").as_string(), "meadow");
    EXPECT_EQ(modes->active.get("prev_clear").as_int(), 2);
    EXPECT_EQ(game->map_id, "meadow");
    game->end_run("death");

    // A daily started elsewhere spends the ranked attempt, then runs unranked.
    game->start_run("fox", "daily", 5);
    EXPECT_TRUE(modes->active.get("ranked").as_bool());
    EXPECT_EQ(modes->daily_state().get("ranked_left").as_int(), 0);
    game->end_run("death");
    // modes->start refuses a daily without attempts, but a run started directly on the game goes
    // ahead and is marked unranked.
    game->start_run("fox", "daily", 5);
    EXPECT_EQ(modes->active.get("mode").as_string(), "daily");
    EXPECT_FALSE(modes->active.get("ranked").as_bool());
}

TEST_F(ModesConfig, ProvidersConfigureTheirOwnModes) {
    // A provider registered under a mode name receives the selection and returns the configuration
    // fields, including its own "ok". Modes then adds "mods" for the mutator it named. hp is
    // exactly 2.0, from the mutator alone: the provider returned no heat, so the selected heat 2
    // adds nothing.
    modes->extra_modes["event"] = [](const Var& sel) {
        return Var::dict({{"event_id", "spring"}, {"ok", sel.get("heat").as_int() == 2}, {"mutator", "giant"}});
    };
    Var r = cfg("event", "meadow", 2);
    EXPECT_EQ(r.get("event_id").as_string(), "spring");
    EXPECT_TRUE(r.get("ok").as_bool());
    EXPECT_NEAR(r.get("mods").get("hp").as_real(), 2.0, 1e-9);
    EXPECT_FALSE(cfg("event", "meadow", 1).get("ok").as_bool());
}

}  // namespace
}  // namespace fw::modes_test
