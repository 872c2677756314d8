/*
 * Checks that thorns follow from cell, stage and seed alone, then the damage rules on top. The
 * fixture starts a run whose seed and stage put a known thorn in cell (-1, 0), so moving the hero
 * or changing the stage or elevation shows which condition stops a hit. The hazards object sees
 * later changes to the game and elevation it was built with, and a fake hero records the damage.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/elevation.hpp"
#include "core/hazards.hpp"
#include "core/run_rules_fixture.hpp"
#include "core/world_content_fixture.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

TEST(HazardRule, ThornsComeFromTheCellStageAndSeed) {
    struct Case {
        int64_t cx, cy, stage, seed;
        Thorn want;
    };
    const Case cases[] = {
        {0, 0, 2, 0, {}},  // h mod 100 = 70: no thorn
        {0, 3, 2, 7, {150.0, 609.0, 29.0}},
        {-2, 1, 2, 7, {-228.0, 305.0, 25.0}},  // negative cells
        {0, 0, 5, 7, {86.0, 79.0, 30.0}},
        {-1, 0, 3, 7, {-37.0, 41.0, 28.0}},
        // Products that wrap at 64 bits.
        {1099511627779, -2199023255552, 5, (int64_t{1} << 50) + 3, {211106232533630.0, -422212465065873.0, 25.0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hazards::hazard(c.cx, c.cy, c.stage, c.seed), c.want) << c.cx << "," << c.cy << " s" << c.stage;

    // Stage 1 (or below) never has thorns; later stages have more of them.
    int count[6] = {};
    for (int64_t stage = 0; stage <= 5; ++stage)
        for (int64_t cx = -30; cx < 30; ++cx)
            for (int64_t cy = -30; cy < 30; ++cy) {
                const Thorn t = Hazards::hazard(cx, cy, stage, 12345);
                if (t.none()) continue;
                ++count[stage];
                EXPECT_GE(t.x, cx * 192.0 + 24.0);
                EXPECT_LT(t.x, cx * 192.0 + 164.0);
                EXPECT_GE(t.radius, 22.0);
                EXPECT_LE(t.radius, 31.0);
            }
    EXPECT_EQ(count[0], 0);
    EXPECT_EQ(count[1], 0);
    // The grid above has 60 x 60 = 3600 cells, hence the divisor. Stage 5 expects 4 x 0.06 = 24
    // percent of them to hold a thorn, and the tolerance absorbs the scatter of one fixed seed.
    for (int stage = 2; stage <= 5; ++stage) {
        const double share = count[stage] / 3600.0;
        EXPECT_NEAR(share, (stage - 1) * 0.06, 0.03) << stage;
    }
}

class HazardTest : public testing::RunRulesTest {
protected:
    HazardTest() : hazards(*game, elevation) {
        start(7);  // thorn of cell (-1, 0) on stage 3 at (-37, 41), radius 28
        game->stage = 3;
    }
    void ticks(int n, Vec2 pos) {
        for (int i = 0; i < n; ++i) hazards.update(DT, pos, &hero);
    }
    // Declared before hazards, since members are built in this order and hazards is handed it.
    Elevation elevation;  // no map: flat everywhere
    Hazards hazards;
    testing::FakeTarget hero;
    const Vec2 thorn{-37.0, 41.0};
};

TEST_F(HazardTest, AThornHurtsByStageAtMostEveryCooldown) {
    ASSERT_EQ(game->run_seed, 7);
    ticks(1, thorn);
    ASSERT_EQ(hero.taken.size(), 1u);
    EXPECT_DOUBLE_EQ(hero.taken[0].amount, 6.5);
    EXPECT_EQ(hero.taken[0].source, "hazard");
    ticks(35, thorn);  // 0.58 s
    EXPECT_EQ(hero.taken.size(), 1u);
    // Two more ticks make 37 / 60 = 0.617 s since the first hit, just past the cooldown.
    ticks(2, thorn);
    EXPECT_EQ(hero.taken.size(), 2u);
}

TEST_F(HazardTest, ReachIsTheThornRadiusPlusHalfTheHero) {
    // The reach is 28 + 3 = 31 px, so 0.1 px either way decides between a miss and a hit.
    ticks(1, thorn + Vec2{31.1, 0.0});
    EXPECT_TRUE(hero.taken.empty());
    EXPECT_LE(hazards.cooldown(), 0.0) << "a miss starts no cooldown";
    ticks(1, thorn + Vec2{30.9, 0.0});
    EXPECT_EQ(hero.taken.size(), 1u);
}

TEST_F(HazardTest, NoThornsInStageOneOffTheGroundOrOnRaisedGround) {
    game->stage = 1;
    ticks(5, thorn);
    EXPECT_TRUE(hero.taken.empty());

    game->stage = 3;
    elevation.set_p_hl(1);  // on a ramp
    ticks(5, thorn);
    EXPECT_TRUE(hero.taken.empty());
    elevation.set_p_hl(0);

    // A plateau over the thorn's centre hides it.
    elevation.sync(7, 3, "meadow");
    Chunk c;
    // Covers tiles x -6..0 and y 0..5; at 16 px a tile the thorn lies in tile (-3, 2), inside it.
    c.plat = {-6, 0, 7, 6};
    c.bounds = c.plat.grown(1);
    elevation.cur()->put_chunk(0, 0, c);
    ASSERT_NE(elevation.code_at(thorn), 0);
    // Back on level 0, so that only the plateau can explain the missing damage.
    elevation.set_p_hl(0);
    ticks(5, thorn);
    EXPECT_TRUE(hero.taken.empty());
}

}  // namespace
}  // namespace fw
