// The object service: records, budget and placement, removal, the hero's
// statuses and timed buffs, night and storm, and the run world it follows.

#include <gtest/gtest.h>

#include <cmath>

#include "envobj/env_fixture.hpp"

namespace fw {
namespace {

using test::EnvMachine;
using test::EnvTest;

// A plain record for tests that only need some object in the world. Its radius of 12 enters the
// spacing checks below, so changing it moves the distances they expect.
constexpr const char* LANTERN = R"({"id":"lantern","effect":"lantern","radius":12,"biomes":{"*":1}})";

TEST_F(EnvTest, RecordsLoadInNameOrderWithBudgetAndBadEntriesSkipped) {
    folder.write_data("env_objects/a.json", R"([{"id":"crate","effect":"crate"},{"id":"odd","effect":"nope"},
                                               {"effect":"crate"},{"id":"pad","effect":"speed_pad"}])");
    folder.write_data("env_objects/b.json", R"([{"id":"crate","effect":"geode"}])");
    folder.write_data("env_objects/budget.json", R"({"budget":{"*":4,"frost":6}})");
    folder.write_data("env_objects/broken.json", "{nope");
    folder.write_data("env_objects/notes.txt", "[not json");
    // The records are there as soon as the machine is built, so every file has to be written
    // before this line.
    EnvMachine m(folder);
    ASSERT_EQ(m.service->defs().size(), 2u);
    EXPECT_EQ(m.service->defs()[0]->id, "crate");
    EXPECT_EQ(m.service->defs()[0]->kind, EnvKind::GEODE);
    EXPECT_EQ(m.service->defs()[1]->id, "pad");
    EXPECT_EQ(m.service->budget().get("frost").as_int(), 6);
    EXPECT_EQ(m.service->load_failures(), std::vector<std::string>{"broken.json"});
}

TEST_F(EnvTest, PackagedRecordsAllLoad) {
    const Files files(FW_SOURCE_ROOT, folder.user());
    Events events;
    SceneTree tree;
    test::PlainStats progression;
    Game game(events, tree, progression);
    EnvObjects service(EnvObjectsServices(events, game, files));
    EXPECT_TRUE(service.load_failures().empty());
    // An exact count, so adding or removing a packaged record means changing this number too.
    ASSERT_EQ(service.defs().size(), 28u);
    for (const auto& d : service.defs()) {
        SCOPED_TRACE(d->id);
        // The text keys are derived from the id: "crate" gives ENV_CRATE and ENV_CRATE_DESC. The
        // inner cast to unsigned char is needed because std::toupper is undefined for negative
        // char values.
        EXPECT_EQ(
            d->name_key, "ENV_" + [&] {
                std::string up = d->id;
                for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                return up;
            }());
        EXPECT_EQ(d->desc_key, d->name_key + "_DESC");
    }
}

TEST_F(EnvTest, CapGrowsWithTheStage) {
    EnvMachine m(folder);
    // The budget is a base that the stage scales, not the cap itself: the same base gives 9, 10
    // and 14 at stages 1, 2 and 5.
    EXPECT_EQ(m.service->cap_for(1), 9);
    EXPECT_EQ(m.service->cap_for(2), 10);
    EXPECT_EQ(m.service->cap_for(5), 14);
    m.service->set_budget(Var::dict({{"frost", 4}}));
    EXPECT_EQ(m.service->cap_for(1), 9);  // neither the biome nor "*": 10
}

TEST_F(EnvTest, UpkeepDrawsFromTheWeightedPoolOfTheBiomeAndStage) {
    EnvMachine m(folder);
    m.service->auto_spawn = true;
    m.service->set_budget(Var::dict({{"*", 60}}));
    m.world->use_director(true);
    m.world->fake_director.stage_index = 2;
    // At stage 2 in the meadow only the first two records qualify, weighted 9 to 1. The other two
    // carry weight 50, so if the stage or biome filter let them through they would crowd out the
    // rest at once.
    m.defs({R"({"id":"common","effect":"lantern","radius":12,"biomes":{"*":9}})",
            R"({"id":"rare","effect":"lantern","radius":12,"biomes":{"meadow":1}})",
            R"({"id":"late","effect":"lantern","radius":12,"min_stage":3,"biomes":{"*":50}})",
            R"({"id":"elsewhere","effect":"lantern","radius":12,"biomes":{"frost":50}})"});
    // 3600 ticks are a minute of play at 60 ticks a second, enough placements for the ratio below
    // to mean something.
    m.ticks(60 * 60);
    std::map<std::string, int> placed;
    for (const auto& [uid, ref] : m.service->objects()) {
        ++placed[ref.get()->def->id];
        const double d = ref.get()->position().length();
        EXPECT_GE(d, 260.0 - 1e-6);
        EXPECT_LE(d, 640.0 + 1e-6);
    }
    EXPECT_GT(placed["common"], 10);
    // Weights of 9 to 1 should give about nine times as many, but the draw is random, so only
    // three times is asked for. The two checks after this use count() because operator[] would
    // insert the missing key.
    EXPECT_GT(placed["common"], 3 * placed["rare"]);
    EXPECT_EQ(placed.count("late"), 0u);
    EXPECT_EQ(placed.count("elsewhere"), 0u);
}

TEST_F(EnvTest, FreeSpotsAreOnFlatTilesAwayFromObjects) {
    EnvMachine m(folder);
    m.defs({LANTERN});
    m.elevation.sync(7, 1, "meadow");
    Chunk c;
    c.plat = {20, -5, 12, 8};
    c.bounds = c.plat.grown(1);
    c.ramps = {Ramp::make(c.plat, 0, 24, 0, 0)};
    m.elevation.cur()->put_chunk(1, 0, c);
    // Tiles are 16 px: x 320..511 and y -80..47 hold the plateau.
    struct Spot {
        Vec2 pos;
        bool free;
    };
    std::vector<Spot> spots;
    // The plateau covers tiles 20 to 31 across and -5 to 2 down; the loops go two tiles further on
    // each side, so its edges and the ground around it are probed as well.
    for (int tx = 18; tx < 34; ++tx)
        for (int ty = -7; ty < 5; ++ty) {
            // The centre of the tile, so that rounding at a border can't pick the neighbour: tile
            // 20 gives 20 * 16 + 8 = 328.
            const Vec2 p(tx * 16.0 + 8.0, ty * 16.0 + 8.0);
            const int code = m.elevation.code_at(p);
            // The expected answer comes from the elevation's own code for the spot: even and below
            // 100 counts as free. The service has to agree for each tile.
            spots.push_back({p, code % 2 == 0 && code < 100});
        }
    int faces = 0;
    for (const Spot& s : spots) {
        faces += s.free ? 0 : 1;
        EXPECT_EQ(m.service->spot_free(s.pos), s.free) << s.pos.x << "," << s.pos.y;
    }
    // Guards the loop above: if no tile were blocked, a service that called everything free would
    // pass.
    EXPECT_GT(faces, 0);
    m.service->spawn("lantern", {0, 0});
    // The clearance around a lantern ends between 81 and 83 px from its centre.
    EXPECT_FALSE(m.service->spot_free({81, 0}));
    EXPECT_TRUE(m.service->spot_free({83, 0}));
}

TEST_F(EnvTest, PortalWithoutRoomForItsTwinIsNotPlaced) {
    EnvMachine m(folder);
    m.defs({LANTERN, R"({"id":"portal","effect":"teleport","params":{"pair_dist":360}})"});
    // Neighbours on this ring are about 125 px apart, so a point on it is at most about 63 px from
    // a lantern. That is inside the 81 px still refused in the test above, so no spot at 360 px is
    // left for the twin.
    for (int i = 0; i < 18; ++i) {
        const double a = 2.0 * M_PI * i / 18.0;
        m.service->spawn("lantern", Vec2(std::cos(a), std::sin(a)) * 360.0);
    }
    EXPECT_EQ(m.service->spawn("portal", {0, 0}), nullptr);
    // The first portal must not stay behind alone when its twin fails: still just the 18 lanterns.
    EXPECT_EQ(m.service->objects().size(), 18u);
}

TEST_F(EnvTest, FarObjectsGoUnlessTheirTwinIsNear) {
    EnvMachine m(folder);
    m.service->auto_spawn = true;
    // A budget of 0 keeps upkeep from adding objects, so only removals can change the table.
    m.service->set_budget(Var::dict({{"*", 0}}));
    m.defs({R"({"id":"portal","effect":"teleport","cooldown":1})"});
    EnvObject* a = m.service->spawn("portal", {0, 0});
    EnvObject* b = m.service->object(a->link);
    // The uids are copied because the pointers are no longer valid once the objects have been
    // removed.
    const int64_t ua = a->uid, ub = b->uid;
    const Vec2 away = (b->position() - a->position()).normalized();
    // The hero stands 900 px beyond b on the side away from a. That puts a at 900 px plus the gap
    // between the two, and it stays only because b is still near enough.
    m.hero->set_position(b->position() + away * 900.0);
    m.ticks(60);
    EXPECT_TRUE(m.service->object(ua) && m.service->object(ub));
    m.hero->set_position({5000, 5000});
    m.ticks(60);
    EXPECT_EQ(m.service->object(ua), nullptr);
    EXPECT_EQ(m.service->object(ub), nullptr);
}

TEST_F(EnvTest, StatusRefreshKeepsTheLongerTimeAtTheNewDamage) {
    struct Case {
        double again;
        double left;
    };
    // Time and damage are merged by different rules. The time is the larger of the two: 2 against
    // 3 gives 3, 2 against 1 gives 2. The damage is that of the last call, 6 in both cases.
    for (const Case c : {Case{3.0, 3.0}, Case{1.0, 2.0}}) {
        EnvMachine m(folder);
        m.ticks(1);
        m.service->add_pstatus("burn", 2.0, 4.0);
        m.service->add_pstatus("burn", c.again, 6.0);
        const auto& s = m.service->pstatus().at("burn");
        EXPECT_EQ(s.time, c.left);
        EXPECT_EQ(s.dps, 6.0);
        // Every half second the hero takes half the damage per second.
        m.ticks(31);
        ASSERT_EQ(m.world->player_hits.size(), 1u);
        EXPECT_EQ(m.world->player_hits[0].amount, 3.0);
        EXPECT_EQ(m.world->player_hits[0].source, "env:burn");
        m.ticks(static_cast<int>(60 * c.left));
        EXPECT_EQ(m.service->pstatus().count("burn"), 0u);
    }
}

TEST_F(EnvTest, TimedBuffsEndOnTimeAndWithTheWorld) {
    EnvMachine m(folder);
    m.ticks(1);
    m.service->timed_buff("env_rage", Var::array({stat_mod(Stat::DAMAGE, "pct", 0.5)}), 1.0);
    m.service->timed_buff("env_shrine_might", Var::array({stat_mod(Stat::DAMAGE, "pct", 0.3)}), 20.0);
    // 70 ticks outlast the one-second buff but not the one of 20 seconds, which is left for the
    // world change to end.
    m.ticks(70);
    EXPECT_FALSE(m.game->stats->has_source("env_rage"));
    EXPECT_TRUE(m.game->stats->has_source("env_shrine_might"));
    auto other = std::make_unique<test::EnvWorld>(&m.hero);
    m.game->set_world(other.get());
    m.ticks(1);
    EXPECT_FALSE(m.game->stats->has_source("env_shrine_might"));
    EXPECT_TRUE(m.service->timed_sources().empty());
    // The second world is destroyed before the machine, so the game is pointed back at the first
    // and isn't left holding a dead pointer.
    m.game->set_world(m.world);
}

TEST_F(EnvTest, NightAndStormFollowTheRunUnlessOverridden) {
    struct Case {
        const char* biome;
        int64_t stage;
        double time;
        double night;
        bool storm;
    };
    // Dark comes with the stage and the time spent in it: none at stage 2, half at 90 seconds into
    // stage 3, full from the start of stage 5. A storm takes both the shore and a later stage, so
    // shore 1 and meadow 5 stay calm.
    const Case cases[] = {
        {"meadow", 1, 0.0, 0.0, false}, {"meadow", 2, 0.0, 0.0, false}, {"meadow", 3, 90.0, 0.5, false},
        {"meadow", 5, 0.0, 1.0, false}, {"shore", 1, 0.0, 0.0, false},  {"shore", 2, 0.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.biome) + " " + std::to_string(c.stage));
        EnvMachine m(folder);
        m.world->use_director(true);
        m.world->fake_director.biome_id = c.biome;
        m.world->fake_director.stage_index = c.stage;
        m.game->stage_time = c.time;
        m.ticks(1);
        EXPECT_NEAR(m.service->night(), c.night, 1e-9);
        EXPECT_EQ(m.service->is_storm(), c.storm);
        // An override of 0 forces the storm off and 1 forces it on. No tick runs before the
        // checks, so the overrides have to count as soon as they are set.
        m.service->storm_override = c.storm ? 0 : 1;
        m.service->night_override = 0.25;
        EXPECT_EQ(m.service->is_storm(), !c.storm);
        EXPECT_EQ(m.service->night(), 0.25);
    }
}

TEST_F(EnvTest, ANewWorldStartsAfreshEvenAtTheOldAddress) {
    EnvMachine m(folder);
    m.defs({LANTERN});
    m.ticks(1);
    m.service->spawn("lantern", {0, 0});
    m.service->add_pstatus("poison", 5.0, 1.0);
    m.service->timed_buff("env_rage", Var::array({stat_mod(Stat::DAMAGE, "pct", 0.5)}), 8.0);
    // The old world goes; the new one is allocated the same way, so it may
    // well get the old one's address.
    m.tree.root()->remove_child(m.world);
    m.world = m.tree.root()->add_child(std::make_unique<test::EnvWorld>(&m.hero));
    m.game->set_world(m.world);
    m.ticks(1);
    EXPECT_TRUE(m.service->objects().empty());
    EXPECT_TRUE(m.service->pstatus().empty());
    EXPECT_FALSE(m.game->stats->has_source("env_rage"));
    // Uids go on from where they were.
    EXPECT_EQ(m.service->spawn("lantern", {0, 0})->uid, 2);
}

TEST_F(EnvTest, NothingHappensOutsideARunningRun) {
    EnvMachine m(folder);
    m.defs({R"({"id":"pad","effect":"speed_pad","cooldown":4})"});
    // The pad lies under the hero from the start, so only the pause can be what holds the boost
    // back; one tick after resuming it is there.
    m.service->spawn("pad", {0, 0});
    m.game->pause();
    m.ticks(5);
    EXPECT_EQ(m.hero->speed_boost, 1.0);
    m.game->resume();
    m.ticks(1);
    EXPECT_EQ(m.hero->speed_boost, 1.6);
}

}  // namespace
}  // namespace fw
