#include "engine/render/noise.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using fw::NoiseFractal;
using fw::SimplexNoise;

// Literal values pin the permutation shuffle, the gradient set and the scale:
// terrain art on every peer is drawn from these, so any drift must show here.
TEST(Noise, SeedGivesKnownValues) {
    struct Case {
        uint64_t seed;
        double raw[4];
        double fractal[2];
    };
    const Case cases[] = {
        {0,
         {0.41422232522006874, 0.39869317057916043, -0.19624101108257191, -0.44644219693390746},
         {0.075351095139151406, -0.32383197459927043}},
        {42,
         {0.19942441848421591, -0.92814975374753861, 0.52152972328690494, 0.51966150501706609},
         {-0.29481678373127196, 0.099101092491658757}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SimplexNoise n(c.seed);
        EXPECT_DOUBLE_EQ(n.raw(0.5, 0.25), c.raw[0]);
        EXPECT_DOUBLE_EQ(n.raw(3.7, -1.2), c.raw[1]);
        EXPECT_DOUBLE_EQ(n.raw(-10.3, 7.9), c.raw[2]);
        EXPECT_DOUBLE_EQ(n.raw(100.25, 200.75), c.raw[3]);
        n.set_fractal({4, 0.05, 0.5, 2.0});
        EXPECT_DOUBLE_EQ(n.get(12.0, 34.0), c.fractal[0]);
        EXPECT_DOUBLE_EQ(n.get(-5.5, 8.25), c.fractal[1]);
    }
}

TEST(Noise, SeedsAreRepeatableAndDistinct) {
    SimplexNoise a(7), b(7), c(8);
    int differ = 0;
    for (int i = 0; i < 200; ++i) {
        const double x = i * 0.37 - 20.0, y = i * 0.21 + 3.0;
        EXPECT_EQ(a.raw(x, y), b.raw(x, y));
        if (a.raw(x, y) != c.raw(x, y)) ++differ;
    }
    EXPECT_GT(differ, 180);

    // Reseeding replaces the table completely.
    c.set_seed(7);
    EXPECT_EQ(c.seed(), 7u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(c.raw(i * 1.3, -i * 0.7), a.raw(i * 1.3, -i * 0.7));
}

TEST(Noise, StaysInRangeAndUsesIt) {
    SimplexNoise n(12345);
    SimplexNoise layered(12345, {5, 0.03, 0.5, 2.0});
    double lo = 1.0, hi = -1.0, llo = 1.0, lhi = -1.0;
    for (int i = 0; i < 300; ++i) {
        for (int j = 0; j < 300; ++j) {
            const double v = n.raw(i * 0.113, j * 0.113);
            const double w = layered.get(i * 1.7, j * 1.7);
            ASSERT_GE(v, -1.0);
            ASSERT_LE(v, 1.0);
            ASSERT_GE(w, -1.0);
            ASSERT_LE(w, 1.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            llo = std::min(llo, w);
            lhi = std::max(lhi, w);
        }
    }
    // Callers use thresholds such as 0.52 and 0.58, so the range must be used.
    EXPECT_LT(lo, -0.8);
    EXPECT_GT(hi, 0.8);
    EXPECT_LT(llo, -0.4);
    EXPECT_GT(lhi, 0.4);
}

TEST(Noise, IsSmooth) {
    // The contributions have bounded slope, so a tiny step gives a tiny change,
    // including across cell edges; a wrong corner offset shows as a jump.
    SimplexNoise n(99);
    double worst = 0.0;
    const double step = 1e-3;
    for (int i = 0; i < 20000; ++i) {
        const double x = -7.0 + i * step, y = 3.3 + i * step * 0.37;
        worst = std::max(worst, std::fabs(n.raw(x + step, y) - n.raw(x, y)));
        worst = std::max(worst, std::fabs(n.raw(x, y + step) - n.raw(x, y)));
    }
    EXPECT_LT(worst, 0.01);
    EXPECT_GT(worst, 0.0);
}

TEST(Noise, FractalOptions) {
    // One octave at frequency f samples the raw noise at scaled coordinates.
    SimplexNoise field(3, {1, 0.06, 0.5, 2.0});
    SimplexNoise raw(3);
    for (int t = -20; t < 20; ++t) EXPECT_EQ(field.get(t, 2 * t), raw.raw(t * 0.06, 2 * t * 0.06));

    // Two octaves: weights 1 and persistence, frequency times lacunarity.
    SimplexNoise two(3, {2, 0.1, 0.25, 3.0});
    const double x = 4.2, y = -1.7;
    EXPECT_DOUBLE_EQ(two.get(x, y), (raw.raw(x * 0.1, y * 0.1) + 0.25 * raw.raw(x * 0.3, y * 0.3)) / 1.25);

    SimplexNoise none(3, {0, 1.0, 0.5, 2.0});
    EXPECT_EQ(none.fractal().octaves, 1);
    none.set_fractal({1000, 1.0, 0.5, 2.0});
    EXPECT_EQ(none.fractal().octaves, SimplexNoise::MAX_OCTAVES);

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(raw.raw(inf, 0.0), 0.0);
    EXPECT_EQ(raw.raw(0.0, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(raw.raw(1e300, -1e300), 0.0);
}

}  // namespace
