/*
 * Pins the generator's exact output for fixed seeds and checks what is built on it: ranges, real
 * and normal draws, weighted picks, shuffles and the text form of the state. The statistical tests
 * draw many values from a fixed seed, so they repeat from run to run. Where a call should not use
 * up randomness, the state is compared before and after. One extra or missing draw in a mapping
 * shifts the values that follow it, which would break replays from a saved seed or state.
 */
#include "engine/rng/rng.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using fw::Rng;

// Literal values pin the algorithm: a change of generator or mapping, or a
// platform that computes differently, shows up here.
TEST(Rng, SeedGivesKnownStream) {
    struct Case {
        uint64_t seed;
        // Seeding does not store the seed as the state: seed 0 starts at 1876011003808476466. A
        // test that needs an exact state has to use set_state.
        uint64_t state_after_seed;
        std::vector<uint32_t> draws;
    };
    const Case cases[] = {
        {0, 1876011003808476466ULL, {3894649422U, 2055130073U, 2315086854U, 2925816488U, 3443325253U}},
        {42, 10915315373440060052ULL, {3270867926U, 1795671209U, 1924641435U, 1143034755U, 4121910957U}},
        {std::numeric_limits<uint64_t>::max(),
         13958618853671235077ULL,
         {3643879478U, 3444271506U, 2072954526U, 2577256464U, 1548663211U}},
    };
    for (const Case& c : cases) {
        Rng rng(c.seed);
        EXPECT_EQ(rng.state(), c.state_after_seed) << "seed " << c.seed;
        EXPECT_EQ(rng.seed_value(), c.seed);
        std::vector<uint32_t> got;
        for (size_t i = 0; i < c.draws.size(); ++i) got.push_back(rng.next_u32());
        EXPECT_EQ(got, c.draws) << "seed " << c.seed;
        // seed() restarts the same stream on a used generator.
        rng.seed(c.seed);
        EXPECT_EQ(rng.next_u32(), c.draws[0]);
    }
}

TEST(Rng, MappingsGiveKnownValues) {
    Rng rng(42);
    // The first 32-bit draw for seed 42 is 3270867926, and divided by 2^32 it gives 0.76156. The
    // second, 1795671209, gives 0.41809, so each of these calls uses one draw.
    EXPECT_DOUBLE_EQ(rng.randf(), 0.7615582845173776);
    EXPECT_DOUBLE_EQ(rng.randf(), 0.41808728338219225);
    rng.seed(42);
    // The same first draw stretched over a width of 4: -2 + 0.76156 * 4 = 1.04623.
    EXPECT_DOUBLE_EQ(rng.randf_range(-2.0, 2.0), 1.0462331380695105);

    rng.seed(42);
    std::vector<int64_t> dice;
    // The first draw, 3270867926, leaves 2 when divided by 6, so the die shows 1 + 2 = 3. The
    // next, 1795671209, leaves 5 and shows 6.
    for (int i = 0; i < 10; ++i) dice.push_back(rng.randi_range(1, 6));
    EXPECT_EQ(dice, (std::vector<int64_t>{3, 6, 4, 4, 4, 5, 1, 6, 3, 4}));

    rng.seed(7);
    std::vector<int64_t> centred;
    for (int i = 0; i < 10; ++i) centred.push_back(rng.randi_range(-3, 3));
    EXPECT_EQ(centred, (std::vector<int64_t>{-2, -1, 0, -2, -1, -2, -2, -3, 0, -2}));

    // Spans beyond 32 bits take 64-bit draws.
    rng.seed(3);
    EXPECT_EQ(rng.randi_range(0, 1000000000000), 159087976809);
    EXPECT_EQ(rng.randi_range(0, 1000000000000), 664912231522);

    rng.seed(1);
    std::vector<int> items(10);
    std::iota(items.begin(), items.end(), 0);
    rng.shuffle(items);
    EXPECT_EQ(items, (std::vector<int>{8, 2, 6, 1, 3, 0, 7, 4, 5, 9}));
}

TEST(Rng, StateTextRoundTripResumesStream) {
    Rng rng(20260115);
    // Moves on from the start of the stream, so the saved text has to carry the position and not
    // just the seed.
    for (int i = 0; i < 17; ++i) rng.next_u32();
    const std::string saved = rng.state_text();
    EXPECT_EQ(saved, std::to_string(rng.state()));
    EXPECT_FALSE(saved.empty());
    EXPECT_TRUE(std::all_of(saved.begin(), saved.end(), [](char c) { return c >= '0' && c <= '9'; }));

    std::vector<uint32_t> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(rng.next_u32());

    // Starts from an unrelated seed, so the draws can match only if the state was really restored.
    Rng resumed(999);
    ASSERT_TRUE(resumed.set_state_text(saved));
    std::vector<uint32_t> got;
    for (int i = 0; i < 8; ++i) got.push_back(resumed.next_u32());
    EXPECT_EQ(got, expected);

    // The whole 64-bit range survives the text form.
    Rng edge;
    ASSERT_TRUE(edge.set_state_text("18446744073709551615"));
    EXPECT_EQ(edge.state(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(edge.state_text(), "18446744073709551615");
    ASSERT_TRUE(edge.set_state_text("0"));
    EXPECT_EQ(edge.state(), 0U);
}

TEST(Rng, BadStateTextLeavesStateUnchanged) {
    // Signs, blanks, trailing characters and other number forms are refused rather than read in
    // part. Of the long entries, 18446744073709551616 is one more than 64 bits can hold, and the
    // last is the largest value with a 0 appended.
    const char* bad[] = {"",
                         "-1",
                         "+1",
                         " 1",
                         "1 ",
                         "12a",
                         "1.5",
                         "0x10",
                         "1e5",
                         "18446744073709551616",
                         "99999999999999999999",
                         "184467440737095516150"};
    for (const char* text : bad) {
        Rng rng(5);
        // Moves the state off its seeded start, so a failed call that reset the generator would be
        // noticed.
        rng.next_u32();
        const uint64_t before = rng.state();
        EXPECT_FALSE(rng.set_state_text(text)) << '"' << text << '"';
        EXPECT_EQ(rng.state(), before) << '"' << text << '"';
    }
}

TEST(Rng, RandiRangeIsInclusiveAndHandlesEdges) {
    Rng rng(11);
    bool seen_lo = false, seen_hi = false;
    // With only five possible values, 2000 draws make it practically impossible to miss either end
    // by chance.
    for (int i = 0; i < 2000; ++i) {
        int64_t v = rng.randi_range(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        seen_lo |= v == -2;
        seen_hi |= v == 2;
    }
    EXPECT_TRUE(seen_lo);
    EXPECT_TRUE(seen_hi);

    // Reversed bounds mean the same range: same draws as the ordered call.
    Rng a(9), b(9);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.randi_range(10, 3), b.randi_range(3, 10));

    // A single value takes no draw.
    Rng one(4);
    const uint64_t before = one.state();
    EXPECT_EQ(one.randi_range(7, 7), 7);
    EXPECT_EQ(one.state(), before);

    // The extremes of int64 neither overflow nor loop forever.
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    // The range from MIN to MAX holds 2^64 values, one more than a uint64_t can count. A span
    // computed as high - low + 1 wraps to 0 there.
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < 50; ++i) {
        (void)rng.randi_range(MIN, MAX);
        int64_t top = rng.randi_range(MAX - 1, MAX);
        EXPECT_TRUE(top == MAX - 1 || top == MAX);
        int64_t bottom = rng.randi_range(MIN, MIN + 1);
        EXPECT_TRUE(bottom == MIN || bottom == MIN + 1);
    }
}

TEST(Rng, RealDrawsStayInRange) {
    // State 0 gives an all-zero first output, the lowest real draw.
    Rng rng;
    // seed(0) would not do here, since seeding turns 0 into another state.
    rng.set_state(0);
    EXPECT_EQ(rng.randf(), 0.0);

    rng.seed(123);
    // Each starts at the opposite end, so the first draw replaces both.
    double lo = 1.0, hi = 0.0;
    for (int i = 0; i < 100000; ++i) {
        double f = rng.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        double r = rng.randf_range(20.0, 60.0);
        ASSERT_GE(r, 20.0);
        ASSERT_LT(r, 60.0);
    }
    // About 100 of the 100000 draws should fall below 0.001, and as many above 0.999.
    EXPECT_LT(lo, 0.001);
    EXPECT_GT(hi, 0.999);
}

TEST(Rng, NormalDrawsHaveTheirMeanAndDeviation) {
    Rng rng(77);
    constexpr int N = 20000;
    double sum = 0.0, sq = 0.0;
    for (int i = 0; i < N; ++i) {
        double v = rng.randfn(10.0, 2.0);
        // A single infinite or NaN value would spoil both sums.
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sq += v * v;
    }
    double mean = sum / N;
    // The variance is the mean of the squares minus the square of the mean. For the expected
    // values that is 104 - 100 = 4, with a root of 2.
    double dev = std::sqrt(sq / N - mean * mean);
    // The mean of 20000 such draws strays by about 2 / sqrt(20000) = 0.014, so 0.1 leaves ample
    // room.
    EXPECT_NEAR(mean, 10.0, 0.1);
    EXPECT_NEAR(dev, 2.0, 0.1);
}

TEST(Rng, PickWeightedRespectsWeights) {
    Rng rng(31);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // Nothing to pick: -1, and no draw is spent.
    const std::vector<std::vector<double>> none = {{}, {0.0, 0.0}, {-1.0, 0.0}, {nan, -inf}};
    // Zero, negative and NaN weights count for nothing, so none of these lists has an entry to
    // choose.
    for (const auto& w : none) {
        const uint64_t before = rng.state();
        EXPECT_EQ(rng.pick_weighted(w), -1);
        EXPECT_EQ(rng.state(), before);
    }

    // The lowest possible draw must not land on a leading zero weight.
    std::vector<double> zero_first = {0.0, 1.0};
    rng.set_state(0);
    // The real draw is 0.0 here, so a comparison that let a running total of 0 match it would
    // choose index 0.
    EXPECT_EQ(rng.pick_weighted(zero_first), 1);

    // Only indices 1 and 3 count, with a total of 1 + 3 = 4, so index 3 should come up 3 / 4 =
    // 0.75 of the time.
    std::vector<double> w = {0.0, 1.0, 0.0, 3.0, -2.0, nan, 0.0};
    int counts[7] = {};
    rng.seed(8);
    constexpr int N = 40000;
    for (int i = 0; i < N; ++i) {
        int k = rng.pick_weighted(w);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 7);
        ++counts[k];
    }
    EXPECT_EQ(counts[0] + counts[2] + counts[4] + counts[5] + counts[6], 0);
    EXPECT_NEAR(static_cast<double>(counts[3]) / N, 0.75, 0.02);

    // Weights whose sum overflows keep their proportions.
    std::vector<double> huge = {1e308, 1e308, 0.0};
    int first = 0;
    for (int i = 0; i < 2000; ++i) {
        int k = rng.pick_weighted(huge);
        ASSERT_TRUE(k == 0 || k == 1);
        first += k == 0;
    }
    EXPECT_NEAR(first / 2000.0, 0.5, 0.06);
}

TEST(Rng, ShuffleIsAPermutation) {
    Rng rng(2);
    std::vector<int> items(50);
    std::iota(items.begin(), items.end(), 0);
    std::vector<int> shuffled = items;
    rng.shuffle(shuffled);
    EXPECT_NE(shuffled, items);
    // Once sorted, the list equals the original only if no item was lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, items);

    std::vector<int> empty, single = {5};
    // Lists of no items or one have nothing to swap, so shuffling them must leave the stream where
    // it was.
    const uint64_t before = rng.state();
    rng.shuffle(empty);
    rng.shuffle(single);
    EXPECT_EQ(rng.state(), before);
    EXPECT_EQ(single, std::vector<int>{5});
}

TEST(Rng, RandomizeGivesDifferentStreams) {
    Rng a, b;
    a.randomize();
    b.randomize();
    // Two calls in quick succession must still differ, which a coarse clock alone would not
    // ensure.
    EXPECT_NE(a.seed_value(), b.seed_value());
    // The chosen seed reproduces the stream, as for an explicit seed.
    Rng again(a.seed_value());
    EXPECT_EQ(a.next_u32(), again.next_u32());
}

}  // namespace
