/*
 * Checks how Modes builds stage records from map and pacing data, and how they enter the data
 * catalogue. Tests write JSON files first and then boot, which loads them and generates the
 * stages; after that they either look a stage up by id or call a generator directly with a chosen
 * set of modifiers. Starting a run generates its map's stages again and moves them to the front of
 * the catalogue. The last test runs the same machinery on the packaged data instead of written
 * files.
 */
#include <algorithm>

#include "modes_fixture.hpp"

namespace fw::modes_test {
namespace {

// Collects a stage's timeline entries of one type in timeline order, or an empty array when there
// are none.
Var entries(const StageDef& s, const std::string& type) {
    Var out = Var::array();
    for (const Var& e : s.timeline.as_array())
        if (e.get("type").as_string() == type) out.push_back(e);
    return out;
}

// Starts from 1.0 for the known modifier keys, which changes nothing, and then applies the
// overrides. A case therefore names only the modifier it is about.
Var mods(std::initializer_list<std::pair<std::string, Var>> over) {
    Var m = Var::dict();
    for (const std::string& key : Modes::MOD_KEYS()) m[key] = 1.0;
    for (const auto& [k, v] : over) m[k] = v;
    return m;
}

class ModesStageGen : public ModesFixture {};

// No pacing file is written, so the figures here are the built-in defaults. The map has three
// minibosses for five stages: stage 3 takes the last of them.
TEST_F(ModesStageGen, DefaultPacingGivesPlainStages) {
    write("modes/maps.json",
          R"([{"id": "meadow", "name_key": "MAP_MEADOW", "boss": "king", "minibosses": ["a", "b", "c"]}])");
    boot();
    auto s3 = stage("meadow_s3");
    ASSERT_NE(s3, nullptr);
    EXPECT_EQ(s3->index, 3);
    EXPECT_EQ(s3->biome, "meadow");
    EXPECT_EQ(s3->name_key, "MAP_MEADOW");
    EXPECT_DOUBLE_EQ(s3->duration, 180.0);
    EXPECT_NEAR(s3->difficulty, 1.9, 1e-9);
    EXPECT_NEAR(s3->spawn_budget.get("base_rate").as_real(), 2.3, 1e-9);
    EXPECT_NEAR(s3->spawn_budget.get("per_second_growth").as_real(), 0.012, 1e-12);
    EXPECT_EQ(s3->spawn_budget.get("cap").as_int(), 260);
    EXPECT_EQ(s3->miniboss, "c");
    EXPECT_EQ(s3->boss, "");
    // Without waves and elites in the pacing only the miniboss is left. Its params are empty
    // because the speed modifier is neutral.
    ASSERT_EQ(s3->timeline.size(), 1u);
    EXPECT_EQ(s3->timeline.at(0), json(R"({"t": 120, "type": "miniboss", "enemy": "c", "count": 1, "params": {}})"));

    // Only the fifth stage has the boss; a missing miniboss entry stays empty.
    auto s5 = stage("meadow_s5");
    ASSERT_NE(s5, nullptr);
    EXPECT_EQ(s5->boss, "king");
    EXPECT_EQ(s5->miniboss, "");
    ASSERT_EQ(entries(*s5, "boss").size(), 1u);
    // The boss enters at 180 seconds, which is also the default length of a stage.
    EXPECT_EQ(entries(*s5, "boss").at(0), json(R"({"t": 180, "type": "boss", "enemy": "king", "count": 1})"));
}

// A wave grows by 30 percent of its base count per stage, giving 10, 13, 16, 19 and 22, and is
// then multiplied by density. Elites go 1, 2, 2, 3, 3 and follow the elite modifier, not density:
// at density 1.2 stage 2 still has 2.
TEST_F(ModesStageGen, ModifiersShapeWavesElitesAndSpeed) {
    write("modes/maps.json", R"([{"id": "meadow", "boss": "king"}])");
    write("modes/pacing.json", R"({"waves": [{"t": 30, "count": 10}], "elites": [50, 90]})");
    boot();
    struct Case {
        int stage;
        Var m;
        int64_t wave;
        int64_t elite;  // count per elite entry, 0 for none
    } cases[] = {
        {2, mods({{"density", 1.2}}), 16, 2},  // round(10 x 1.3 x 1.2) = round(15.6)
        {1, mods({}), 10, 1},
        {3, mods({}), 16, 2},
        {4, mods({}), 19, 3},
        {5, mods({}), 22, 3},
        {1, mods({{"elite", 0.2}}), 10, 0},
        {2, mods({{"elite", 0.2}}), 13, 0},
        {1, mods({{"density", 0.01}}), 1, 1},  // at least one enemy per wave
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        auto stages = modes->generate_map_stages(modes->map_def("meadow"), c.m);
        ASSERT_EQ(stages.size(), 5u);
        // Stages are numbered from 1, the vector from 0.
        const StageDef& s = *stages[static_cast<size_t>(c.stage - 1)];
        Var waves = entries(s, "wave");
        ASSERT_EQ(waves.size(), 1u);
        EXPECT_EQ(waves.at(0).get("count").as_int(), c.wave);
        EXPECT_DOUBLE_EQ(waves.at(0).get("interval").as_real(), 0.15);
        Var elites = entries(s, "elite");
        // The pacing lists two elite times. With the modifier at 0.2 the counts round to zero, and
        // both entries are left out instead of being kept with a count of 0.
        EXPECT_EQ(elites.size(), c.elite ? 2u : 0u);
        if (c.elite) {
            EXPECT_EQ(elites.at(0).get("count").as_int(), c.elite);
        }
    }

    // Speed travels with every entry but the boss.
    auto fast = modes->generate_map_stages(modes->map_def("meadow"), mods({{"speed", 1.1}}));
    for (const Var& e : fast[4]->timeline.as_array()) {
        SCOPED_TRACE(e.get("type").as_string());
        if (e.get("type").as_string() == "boss") {
            EXPECT_FALSE(e.has("params"));
        } else {
            EXPECT_DOUBLE_EQ(e.get("params").get("speed_mul").as_real(), 1.1);
        }
    }
}

// A string applies to the whole map and a list is read by stage number. A missing kind, or a value
// that is neither, such as 7, gives an empty string. For the third wave, stage 1 reads "", stage 2
// "charger" and stage 3 "tank".
TEST_F(ModesStageGen, AWaveNamesItsKindForEveryStageOrPerStage) {
    write("modes/maps.json", R"([{"id": "meadow", "boss": "king"}])");
    write("modes/pacing.json", R"({"waves": [{"t": 10, "count": 5},
                                             {"t": 20, "count": 5, "enemy": "tank"},
                                             {"t": 30, "count": 5, "enemy": ["", "charger", "tank"]},
                                             {"t": 40, "count": 5, "enemy": 7}]})");
    boot();
    auto stages = modes->generate_map_stages(modes->map_def("meadow"), mods({}));
    ASSERT_EQ(stages.size(), 5u);
    // Per stage: the kinds of the four waves in order ("" lets the director pick).
    const std::vector<std::vector<std::string>> want = {
        {"", "tank", "", ""},     {"", "tank", "charger", ""},
        {"", "tank", "tank", ""}, {"", "tank", "tank", ""},  // past the list's end its last entry holds
        {"", "tank", "tank", ""},
    };
    for (size_t i = 0; i < stages.size(); ++i) {
        std::vector<std::string> got;
        // The helper returns a new array, so the named variable keeps it alive while the loop
        // walks it.
        const Var waves = entries(*stages[i], "wave");
        for (const Var& w : waves.as_array()) got.push_back(w.get("enemy").as_string());
        EXPECT_EQ(got, want[i]) << "stage " << i + 1;
    }
}

TEST_F(ModesStageGen, RunStartRegeneratesOnlyTheRunsMapInFront) {
    // The file's meadow_s1 clashes with a generated id and has a difficulty of 9, so it is easy to
    // tell which of the two won.
    write("stages/old.json", R"([{"id": "meadow_s1", "index": 1, "biome": "meadow", "difficulty": 9},
                                 {"id": "keep_me", "index": 1}])");
    write("modes/maps.json", THREE_MAPS);
    write("modes/heat.json", R"([{"level": 1, "hp": 1.0}])");
    boot();
    const std::vector<std::string> start_ids{"meadow_s1", "meadow_s2", "meadow_s3",
                                             "meadow_s4", "meadow_s5", "mushroom_s1"};
    auto ids = data->ids("stages");
    // Three maps of five stages make 15, and keep_me is the 16th. The clashing file record is
    // replaced, not listed twice.
    ASSERT_EQ(ids.size(), 16u);
    EXPECT_TRUE(std::equal(start_ids.begin(), start_ids.end(), ids.begin()));
    EXPECT_EQ(ids.back(), "keep_me");
    EXPECT_DOUBLE_EQ(stage("meadow_s1")->difficulty, 1.0);  // generated beats the file

    // Planted directly as the next run's configuration, which start_run then adopts.
    modes->_pending = Var::dict({{"mode", "dream"}, {"map", "mushroom"}, {"heat", 1}});
    game->start_run("fox", "solo", 3);
    ids = data->ids("stages");
    EXPECT_EQ(ids[0], "mushroom_s1");
    // The five mushroom stages now come first, which moves meadow_s1 to index 5.
    EXPECT_EQ(ids[5], "meadow_s1");
    EXPECT_DOUBLE_EQ(stage("mushroom_s1")->difficulty, 3.0);  // 1.5 x heat hp 2.0
    EXPECT_DOUBLE_EQ(stage("meadow_s1")->difficulty, 1.0);    // kept from its last generation
    // Still 16: the regenerated stages replace their older versions.
    EXPECT_EQ(ids.size(), 16u);
}

TEST_F(ModesStageGen, RushStagesAndInjectedRecords) {
    // The two files written here define b1 and meadow as catalogue records, while the mode data
    // brings its own b1. Different values show which source was used.
    write("bosses/own.json", R"([{"id": "b1", "hp": 111}])");
    write("biomes/own.json", R"([{"id": "meadow", "music": "from_file"}])");
    write("modes/maps.json", THREE_MAPS);
    write("modes/bosses.json", R"([{"id": "b1", "hp": 1}, {"id": "b2", "hp": 222, "tier": "boss"}])");
    write("modes/pacing.json", R"({"rush": {"gap": 6, "difficulty": 2.0}, "containers": {"max_alive": 1}})");
    boot();

    // Catalogue files win; the mode data fills the gaps.
    EXPECT_DOUBLE_EQ(data->boss("b1")->hp, 111.0);
    EXPECT_DOUBLE_EQ(data->boss("b2")->hp, 222.0);
    EXPECT_EQ(data->biome("meadow")->music, "from_file");
    EXPECT_EQ(data->biome("mushroom")->music, "m2");
    EXPECT_EQ(data->biome("mushroom")->name_key, "MAP_MUSHROOM");
    // The rush biome copies the last map to play, not the last in the file.
    auto rush_biome = data->biome("rush");
    ASSERT_NE(rush_biome, nullptr);
    EXPECT_EQ(rush_biome->music, "boss_rush");
    EXPECT_EQ(rush_biome->name_key, "MODE_RUSH");
    EXPECT_EQ(modes->map_def("shore").get("order").as_int(), 3);

    // The hp modifier scales the difficulty of a rush stage, while a density of 3.0 leaves the
    // spawn budget at its fixed values.
    auto rush = modes->generate_rush_stages(mods({{"hp", 2.0}, {"density", 3.0}}));
    ASSERT_EQ(rush.size(), 3u);
    const StageDef& r2 = *rush[1];
    EXPECT_EQ(r2.id, "rush_s2");
    EXPECT_EQ(r2.index, 2);
    EXPECT_EQ(r2.biome, "rush");
    EXPECT_EQ(r2.boss, "b2");
    EXPECT_EQ(r2.miniboss, "");
    // A rush stage lasts as long as the gap set in the pacing.
    EXPECT_DOUBLE_EQ(r2.duration, 6.0);
    // Stage 2 is one step of 0.35 above the base of 2.0, and the hp modifier doubles it: 2.35 x
    // 2.0 = 4.7.
    EXPECT_NEAR(r2.difficulty, (2.0 + 0.35) * 2.0, 1e-9);
    EXPECT_EQ(r2.spawn_budget, json(R"({"base_rate": 0.5, "per_second_growth": 0, "cap": 40})"));
    EXPECT_EQ(r2.containers, json(R"({"max_alive": 1})"));
    // The miniboss entry has no enemy, a count of 0 and a time far beyond the 6 second stage, so
    // it never comes due.
    EXPECT_EQ(r2.timeline, json(R"([{"t": 2, "type": "boss", "enemy": "b2", "count": 1},
                                    {"t": 1000000000, "type": "miniboss", "enemy": "", "count": 0}])"));

    // The maps are marked as cleared first, because rush is started here through select and start
    // like a player's choice.
    set_cleared("meadow", 1);
    set_cleared("mushroom", 1);
    set_cleared("shore", 1);
    modes->select("rush");
    ASSERT_TRUE(modes->start("fox"));
    EXPECT_EQ(game->map_id, "rush");
    EXPECT_EQ(data->ids("stages")[0], "rush_s1");
}

// Generation is skipped with one warning that names the map, and the rest carries on: meadow keeps
// its stages, and a run on an unknown map still starts.
TEST_F(ModesStageGen, MapWithoutBossOrUnknownMapSkipsGeneration) {
    write("modes/maps.json", R"([{"id": "meadow", "boss": "king"}, {"id": "bare", "order": 2}])");
    boot();
    EXPECT_NE(stage("meadow_s1"), nullptr);
    EXPECT_EQ(stage("bare_s1"), nullptr);
    // Asserted, not merely expected, because the next line indexes the list.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("\"bare\""), std::string::npos);

    const auto before = data->ids("stages");
    modes->_pending = Var::dict({{"mode", "story"}, {"map", "atlantis"}});
    game->start_run("fox", "solo", 3);
    // The catalogue stays as it was, order included.
    EXPECT_EQ(data->ids("stages"), before);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find("\"atlantis\""), std::string::npos);
    EXPECT_EQ(game->map_id, "atlantis");
}

}  // namespace
}  // namespace fw::modes_test

namespace fw::modes_test {
namespace {

class ModesPackaged : public ModesFixture {};

TEST_F(ModesPackaged, ModeDataIsComplete) {
    // Has to be set before boot, so that the shipped data files are the ones loaded.
    packaged_root = FW_SOURCE_ROOT;
    boot();
    EXPECT_EQ(warnings, std::vector<std::string>{});

    std::vector<std::string> ids;
    for (const Var& m : modes->maps.as_array()) ids.push_back(m.get("id").as_string());
    // The list is compared in full, so adding, removing or reordering a packaged map means
    // updating it here.
    EXPECT_EQ(ids, (std::vector<std::string>{"meadow", "mushroom", "shore", "frost", "candy"}));
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_NE(data->biome(id), nullptr);
        EXPECT_NE(data->boss(modes->map_def(id).get("boss").as_string()), nullptr);
        // One miniboss for each of the five stages; a shorter list would leave a later stage
        // without one.
        EXPECT_EQ(modes->map_def(id).get("minibosses").size(), 5u);
        EXPECT_EQ(stage(id + "_s5")->boss, modes->map_def(id).get("boss").as_string());
    }
    // Every boss and miniboss the generated stages name is in the catalogue.
    EXPECT_EQ(data->missing_references(), std::vector<std::string>{});

    std::vector<int64_t> levels;
    for (const Var& h : modes->heat_levels.as_array()) levels.push_back(h.get("level").as_int());
    // The levels have to run from 1 to 10 without a gap or a duplicate.
    EXPECT_EQ(levels, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(modes->weekly_info().get("mutator").as_string().empty());
    EXPECT_FALSE(modes->daily_state().get("mutator").as_string().empty());
    EXPECT_FALSE(modes->tutorial_steps.empty());
    // The packaged strings give every mode and map its label.
    EXPECT_EQ(modes->play_label(), "Tutorial - Meadow");
    EXPECT_EQ(modes->describe(Var::dict({{"heat", 1}})).substr(0, 3), "1. ");
}

}  // namespace
}  // namespace fw::modes_test
