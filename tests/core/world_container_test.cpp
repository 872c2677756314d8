/*
 * Drives WorldContainers by hand, step by step, over a plain list of containers that the tests can
 * edit. update handles buying by a player in reach, the countdown of opened containers and their
 * removal; update_spawning handles the spawn timer, the cap, the pick of a kind and the dropping
 * of distant ones. Both work on the same list, and the tests see the results there, in the event
 * lists the fixture fills and in the seeds and counters of the game state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_rules_fixture.hpp"
#include "core/world_containers.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

class WorldContainerTest : public testing::RunRulesTest {
protected:
    // The system is given `conts` and a callback on `last_id`, so both are declared ahead of it
    // and exist when it is built. The handlers write to lists declared after it and are connected
    // in the body, once those lists exist.
    WorldContainerTest() : conts_sys(*game, events, data.get(), conts, [this] { return ++last_id; }) {
        events.container_spawned.connect([this](int64_t id, const std::string& def, Vec2 pos, int64_t cost) {
            spawned.push_back({id, def, pos, cost});
        });
        events.container_failed.connect([this](const std::string& def, int64_t cost) {
            failed.push_back({def, cost});
        });
        events.container_cost_changed.connect([this](int64_t cost) { cost_changes.push_back(cost); });
        events.container_opened.connect([this](const std::string& def, int64_t, const Var&) { opened.push_back(def); });
        start();
    }
    void container(const std::string& id, int64_t base, double open_time) {
        data->defs["containers"].put(
            from_dict<ContainerDef>(Var::dict({{"id", id}, {"base_cost", base}, {"open_time", open_time}})));
    }
    // The record is looked up here, so container() has to run first for its values to be used. The
    // returned reference lasts only until the next put() or spawn grows the list.
    Cont& put(const std::string& def_id, Vec2 pos) {
        Cont c;
        c.id = ++last_id;
        c.def = conts_sys.def_for(def_id);
        c.pos = pos;
        conts.push_back(c);
        return conts.back();
    }
    static Var params(int64_t max_alive, double interval, Var weights = Var::dict()) {
        return Var::dict({{"max_alive", max_alive}, {"interval", interval}, {"weights", weights}});
    }

    struct Spawned {
        int64_t id;
        std::string def;
        Vec2 pos;
        int64_t cost;
    };
    struct Failed {
        std::string def;
        int64_t cost;
    };

    int32_t last_id = 100;
    std::vector<Cont> conts;
    WorldContainers conts_sys;
    std::vector<Spawned> spawned;
    std::vector<Failed> failed;
    std::vector<int64_t> cost_changes;
    std::vector<std::string> opened;
};

TEST_F(WorldContainerTest, BuyingPaysOpensCountsAndExpires) {
    container("crate", 10, 0.5);
    put("crate", {20.0, 0.0});
    game->seeds = 25;
    conts_sys.update(DT, {0.0, 0.0});
    EXPECT_EQ(game->seeds, 15);
    EXPECT_EQ(game->containers_opened, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{"crate"}));
    EXPECT_EQ(cost_changes, (std::vector<int64_t>{13})) << "10 x 1.25 for the next one";
    ASSERT_EQ(conts.size(), 1u);
    EXPECT_DOUBLE_EQ(conts[0].open_t, 0.5);

    // Opening, it cannot be bought again, and it goes after its open time.
    for (int i = 0; i < 29; ++i) conts_sys.update(DT, {0.0, 0.0});
    EXPECT_EQ(conts.size(), 1u);
    EXPECT_EQ(game->containers_opened, 1);
    // The 29 steps leave about 0.017 s of the 0.5; two more steps' worth passes zero clearly, so
    // rounding cannot decide the outcome.
    conts_sys.update(DT * 2, {0.0, 0.0});
    EXPECT_TRUE(conts.empty());
}

TEST_F(WorldContainerTest, AnInstantOpenTimeStillShowsTheLid) {
    container("snap", 1, 0.0);
    put("snap", {0.0, 0.0});
    game->seeds = 1;
    conts_sys.update(DT, {0.0, 0.0});
    ASSERT_EQ(conts.size(), 1u);
    // The zero is raised to the minimum, so the container outlives the update that bought it.
    EXPECT_DOUBLE_EQ(conts[0].open_t, WorldContainers::MIN_OPEN_TIME);
}

TEST_F(WorldContainerTest, TooFewSeedsIsToldOnceEveryRetryDelay) {
    put("unknown_kind", {0.0, 23.9});  // blank record: base cost 10
    put("unknown_kind", {0.0, 24.1});  // just out of reach
    game->seeds = 9;
    for (int i = 0; i < 190; ++i) conts_sys.update(DT, {0.0, 0.0});  // 3.17 s
    ASSERT_EQ(failed.size(), 3u) << "at 0, 1.5 and 3.0 s";
    EXPECT_EQ(failed[0].def, "unknown_kind");
    EXPECT_EQ(failed[0].cost, 10);
    EXPECT_EQ(game->seeds, 9);
    EXPECT_EQ(conts.size(), 2u);
}

TEST_F(WorldContainerTest, SpawningFollowsTheTimerTheCapAndTheWeights) {
    const Vec2 player{1000.0, -400.0};
    const Var p = params(2, 5.0, Var::dict({{"never", 0.0}, {"crate", 1.0}}));
    container("crate", 30, 0.6);

    conts_sys.update_spawning(7.9, player, p);
    EXPECT_TRUE(spawned.empty()) << "the first one comes after 8 s";
    conts_sys.update_spawning(0.1, player, p);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].def, "crate");
    EXPECT_EQ(spawned[0].id, 101);
    EXPECT_EQ(spawned[0].cost, 30);
    const double dist = spawned[0].pos.distance_to(player);
    EXPECT_GE(dist, 110.0);
    EXPECT_LE(dist, 230.0);
    ASSERT_EQ(conts.size(), 1u);
    EXPECT_EQ(conts[0].pos, spawned[0].pos);
    EXPECT_TRUE(conts[0].closed());

    conts_sys.update_spawning(5.0, player, p);
    ASSERT_EQ(spawned.size(), 2u);
    // At "max_alive" closed containers the attempt is used up, not retried.
    conts_sys.update_spawning(5.0, player, p);
    EXPECT_EQ(spawned.size(), 2u);
    // The timer went back to the full interval although nothing spawned.
    EXPECT_DOUBLE_EQ(conts_sys.timer(), 5.0);
    // A running open time makes it no longer closed, so one of the two places under the cap is
    // free.
    conts[0].open_t = 0.5;  // one bought: room again, but only at the next attempt
    conts_sys.update_spawning(4.9, player, p);
    EXPECT_EQ(spawned.size(), 2u);
    conts_sys.update_spawning(0.1, player, p);
    EXPECT_EQ(spawned.size(), 3u);
}

TEST_F(WorldContainerTest, UnweightedPicksComeFromTheCatalogueOrPod) {
    // No catalogue containers: a blank "pod".
    conts_sys.update_spawning(8.0, {}, params(3, 22.0));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].def, "pod");
    EXPECT_DOUBLE_EQ(conts[0].def->open_time, 0.6);
    EXPECT_EQ(conts[0].def->base_cost, 10);

    container("a", 10, 0.6);
    container("b", 10, 0.6);
    container("c", 10, 0.6);
    // The copy is taken before the spawn, so it yields the same next number. The kind must be the
    // first thing drawn and use one number; drawing the position ahead of it would break this
    // match.
    Rng twin = game->rng;
    conts_sys.update_spawning(22.0, {}, params(3, 22.0));
    ASSERT_EQ(spawned.size(), 2u);
    const char* order[] = {"a", "b", "c"};
    EXPECT_EQ(spawned[1].def, order[twin.next_u32() % 3]);
}

TEST_F(WorldContainerTest, ClosedContainersFarBehindAreDropped) {
    put("pod", {900.5, 0.0});
    put("pod", {899.5, 0.0});
    put("pod", {0.0, 950.0}).open_t = 0.3;  // already bought: it finishes opening
    // A single short step is enough: dropping does not wait for the 8 s timer. The limit lies
    // between 899.5 and 900.5, and the bought one at 950 stays because it is not closed.
    conts_sys.update_spawning(DT, {0.0, 0.0}, params(3, 22.0));
    ASSERT_EQ(conts.size(), 2u);
    EXPECT_DOUBLE_EQ(conts[0].pos.x, 899.5);
    EXPECT_FALSE(conts[1].closed());
}

}  // namespace
}  // namespace fw
