/*
 * Follows a pickup from its spawn to what it pays the run or the hero. The system works on a
 * vector of pickups owned by the fixture, so tests can place, alter and inspect entries between
 * updates. An update takes what lies within reach, then moves the rest, and pickups inside the
 * magnet radius fly towards the player at growing speed. The listeners record what was announced,
 * which is checked apart from what was paid. Scatter has its own generator, so that looks never
 * shift the run's draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/pickups.hpp"
#include "core/run_rules_fixture.hpp"
#include "engine/rng/rng.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

class PickupTest : public testing::RunRulesTest {
protected:
    // The generator and the vector are declared before the system that is handed them, so they
    // exist by now. The hero is declared later, but its address is only used in the body, when all
    // members are built.
    PickupTest() : pickups(*game, events, picks, scatter) {
        events.pickup_collected.connect([this](const std::string& kind, double amount, Vec2) {
            collected.push_back({kind, amount});
        });
        events.seed_collected.connect([this](int64_t n, Vec2) { seed_events.push_back(n); });
        start();
        game->set_hero(&hero, &hero);
    }

    // A pickup placed at rest, without scatter.
    Pick& place(const std::string& kind, Vec2 pos, double amount = 1.0) {
        // The returned reference points into the vector, and a later spawn can make that
        // reallocate. Change the fields of one pickup before placing the next.
        pickups.spawn(kind, pos, amount, false);
        Pick& p = picks.back();
        p.vel = {};
        return p;
    }

    struct Got {
        std::string kind;
        double amount;
    };

    Rng scatter{4};
    std::vector<Pick> picks;
    PickupSystem pickups;
    testing::FakeHero hero;
    std::vector<Got> collected;
    std::vector<int64_t> seed_events;
};

TEST_F(PickupTest, NewPickupsGetArtTintAndScatterFromTheCosmeticGenerator) {
    // Taken before any spawn, to show at the end that spawning drew nothing from the run's
    // generator.
    const uint64_t run_state = game->rng.state();
    struct Case {
        const char* kind;
        double amount;
        const char* sprite;
        Color color;
    };
    // The xp tint changes between 4 and 5. The sprite is "pickup_" plus the kind, and gem and star
    // are left white.
    const Case cases[] = {
        {"xp", 4.0, "pickup_xp", {0.5, 0.9, 1.0}},      {"xp", 5.0, "pickup_xp", {1.0, 0.7, 1.0}},
        {"seed", 1.0, "pickup_seed", {0.9, 0.8, 0.4}},  {"gold", 1.0, "pickup_gold", {1.0, 0.85, 0.2}},
        {"heal", 15.0, "pickup_heal", {1.0, 0.4, 0.5}}, {"magnet", 1.0, "pickup_magnet", {0.6, 0.6, 1.0}},
        {"gem", 1.0, "pickup_gem", Color::WHITE},       {"star", 1.0, "pickup_star", Color::WHITE},
    };
    for (const Case& c : cases) {
        pickups.spawn(c.kind, {500.0, 500.0}, c.amount);
        const Pick& p = picks.back();
        EXPECT_EQ(p.sprite, c.sprite) << c.kind;
        EXPECT_EQ(p.color, c.color) << c.kind << " " << c.amount;
        EXPECT_FALSE(p.mag);
        EXPECT_DOUBLE_EQ(p.spd, 120.0);
        EXPECT_GE(p.t, 0.0);
        EXPECT_LT(p.t, 1.0);
        const double speed = p.vel.length();
        EXPECT_GE(speed, 20.0);
        EXPECT_LE(speed, 60.0);
    }
    EXPECT_EQ(game->rng.state(), run_state) << "scatter must not move the run's draws";

    pickups.spawn("xp", {500.0, 500.0}, 1.0, Var::dict({{"mag", true}}));
    EXPECT_TRUE(picks.back().mag);
}

TEST_F(PickupTest, AtTheCapValuesArePaidAtOnceButHealsAreStillPlaced) {
    for (size_t i = 0; i < PickupSystem::MAX_PICK; ++i) pickups.spawn("gold", {5000.0, 0.0}, 1.0);
    ASSERT_EQ(picks.size(), 600u);
    // Drops what was announced while filling up, so that only the payment made at the cap is
    // counted.
    collected.clear();

    pickups.spawn("xp", {5000.0, 0.0}, 3.0);
    EXPECT_EQ(picks.size(), 600u);
    EXPECT_EQ(game->xp, 3);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0].kind, "xp");

    // A heal goes over the limit, as the size of 601 shows; paid at once it could be wasted on a
    // hero who does not need it yet.
    pickups.spawn("heal", {5000.0, 0.0}, 15.0);
    EXPECT_EQ(picks.size(), 601u);
    EXPECT_TRUE(hero.calls.empty()) << "the heal waits to be walked over";
}

TEST_F(PickupTest, CollectionIsJudgedBeforeTheTicksMove) {
    const Vec2 player{0.0, 0.0};
    game->stats->set_base(Stat::MAGNET, 0.0);  // nothing flies on its own
    Pick& near = place("gold", {9.9, 0.0});
    // At 6000 px/s it would be 100 px further away after this tick, so it is only taken if reach
    // is tested before the move. Reach lies between 9.9 and 10.1 px.
    near.vel = {6000.0, 0.0};  // flung away this very tick, still taken
    place("gold", {0.0, 10.1});
    pickups.update(DT, player);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_DOUBLE_EQ(picks[0].pos.y, 10.1);
    EXPECT_EQ(game->gold, 1);
}

TEST_F(PickupTest, MagnetRadiusStartsAFlightThatSpeedsUp) {
    const Vec2 player{0.0, 0.0};
    Pick& in = place("xp", {39.0, 0.0});
    place("xp", {0.0, 41.0});  // outside the default 40 px

    pickups.update(0.1, player);
    ASSERT_EQ(picks.size(), 2u);
    // Found by position, so the test does not depend on the order of the vector.
    const Pick& flying = picks[0].pos.y == 0.0 ? picks[0] : picks[1];
    const Pick& resting = picks[0].pos.y == 0.0 ? picks[1] : picks[0];
    EXPECT_TRUE(flying.mag);
    // The speed grows by 700 px/s each second and is raised before the move: 120 + 70 = 190.
    EXPECT_DOUBLE_EQ(flying.spd, 190.0);
    EXPECT_NEAR(flying.pos.x, 20.0, 1e-9);  // 39 - 190 x 0.1
    EXPECT_FALSE(resting.mag);
    EXPECT_DOUBLE_EQ(resting.pos.y, 41.0);
    (void)in;

    // It never overshoots: the last step lands on the player and the next tick takes it.
    for (int i = 0; i < 10 && !picks.empty() && picks[0].mag; ++i) pickups.update(0.1, player);
    EXPECT_EQ(game->xp, 1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_FALSE(picks[0].mag);
}

TEST_F(PickupTest, AMagnetPickupOrAStageClearDrawsEveryPickup) {
    place("seed", {300.0, 0.0});
    place("gold", {0.0, -700.0});
    place("magnet", {0.0, 5.0});
    pickups.update(DT, {0.0, 0.0});
    ASSERT_EQ(picks.size(), 2u);
    for (const Pick& p : picks) EXPECT_TRUE(p.mag);

    place("xp", {900.0, 900.0});
    pickups.draw_all();
    EXPECT_TRUE(picks.back().mag);
    for (int i = 0; i < 600 && !picks.empty(); ++i) pickups.update(DT, {0.0, 0.0});
    EXPECT_TRUE(picks.empty()) << "flying pickups reach the player wherever they lay";
}

TEST_F(PickupTest, ValuesPaidPerKind) {
    game->stats->set_base(Stat::GOLD_GAIN, 1.5);
    game->stats->set_base(Stat::XP_GAIN, 1.0);
    pickups.collect("gold", 3.0, {});  // 4.5 rounds away from zero
    EXPECT_EQ(game->gold, 5);
    pickups.collect("xp", 2.5, {});
    EXPECT_EQ(game->xp, 3);
    // Gems drop their fraction, 2.9 to 2, while gold and xp are rounded.
    pickups.collect("gem", 2.9, {});
    EXPECT_EQ(game->gems, 2);
    pickups.collect("heal", 15.0, {});
    EXPECT_EQ(hero.calls, (std::vector<std::string>{"heal:15"}));
    pickups.collect("star", 4.0, {});  // no value, still announced
    ASSERT_EQ(collected.size(), 5u);
    EXPECT_EQ(collected.back().kind, "star");
    EXPECT_DOUBLE_EQ(collected.back().amount, 4.0);

    // Seeds: doubled while the bloom meter is active, never less than one.
    struct Case {
        double amount;
        double gain;
        bool bloom;
        int64_t paid;
    };
    // Amount, gain and doubling are multiplied before the one rounding: 3 x 1.5 x 2 = 9, where
    // rounding 4.5 first would give 10. The floor of one applies last, so a gain of 0 still pays
    // 1.
    const Case cases[] = {{1.0, 1.0, true, 2}, {1.0, 1.0, false, 1}, {0.2, 1.0, false, 1},
                          {1.0, 0.0, true, 1}, {2.5, 1.0, false, 3}, {3.0, 1.5, true, 9}};
    for (const Case& c : cases) {
        game->seeds = 0;
        game->stats->set_base(Stat::SEED_GAIN, c.gain);
        game->bloom_active = c.bloom;
        seed_events.clear();
        pickups.collect("seed", c.amount, {});
        EXPECT_EQ(game->seeds, c.paid) << c.amount << " x " << c.gain;
        EXPECT_EQ(seed_events, (std::vector<int64_t>{c.paid}));
    }

    // Without a hero a heal is announced and lost.
    game->set_hero(nullptr, nullptr);
    pickups.collect("heal", 15.0, {});
    EXPECT_EQ(hero.calls.size(), 1u);
}

// Converting NaN or a value beyond the range of int64_t is undefined in C++, so these inputs have
// to be caught before the cast: NaN counts as 0 and 1e300 stops at the largest integer.
TEST(PickupRounding, HalvesGoAwayFromZeroAndNothingOverflows) {
    EXPECT_EQ(round_count(2.5), 3);
    EXPECT_EQ(round_count(-2.5), -3);
    EXPECT_EQ(round_count(2.49), 2);
    EXPECT_EQ(round_count(std::nan("")), 0);
    EXPECT_EQ(round_count(1e300), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace fw
