// The terrain preview's and the drawing benchmark's rules: arguments, the
// showcase chunk and the bounded spawn loop.

#include "tools/art_tools.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.hpp"
#include "core/elevation_map.hpp"

namespace fw {
namespace {

// The argument tests pass their words through the real command-line parser, placed after `--`, so
// the readers get a `ToolArgs` built from parsed input. The showcase tests put hand-made chunks
// into a small map and check which coordinates are chosen. The spawn test records the indexes its
// callback receives.
ToolArgs parsed(const std::vector<std::string>& words) {
    std::vector<std::string> all = {"--tool=X", "--"};
    all.insert(all.end(), words.begin(), words.end());
    return ToolArgs(parse_command_line(all).tool_args);
}

TEST(ElevPreviewArgs, DefaultsBareWordsAndNonNumbers) {
    const ElevPreviewArgs none = read_elev_preview_args(parsed({}));
    EXPECT_EQ(none.biome, "meadow");
    EXPECT_EQ(none.seed, 7);
    EXPECT_FALSE(none.shot);

    const ElevPreviewArgs a = read_elev_preview_args(parsed({"biome=frost", "seed=abc", "shot"}));
    EXPECT_EQ(a.biome, "frost");
    // A seed that is present but not a number becomes 0; the default of 7 is for an absent one.
    EXPECT_EQ(a.seed, 0);
    EXPECT_FALSE(a.shot);  // a bare word is ignored

    const ElevPreviewArgs b = read_elev_preview_args(parsed({"seed=12", "shot=1", "biome=a=b"}));
    EXPECT_EQ(b.seed, 12);
    EXPECT_TRUE(b.shot);
    EXPECT_EQ(b.biome, "a=b");  // split at the first "="
    EXPECT_EQ(read_elev_preview_args(parsed({"out=/tmp/p"})).out, "/tmp/p");
}

TEST(DrawBenchArgs, DashesAreOptionalAndCountsStaySane) {
    struct Case {
        std::vector<std::string> words;
        int64_t frames, enemies, warm;
    };
    // Frames are raised to at least 1, and enemies and warm-up to at least 0. Unlike the preview's
    // seed, a count that is not a number keeps its default, so `frames=ten` stays 600.
    const Case cases[] = {
        {{}, 600, 300, 90},
        {{"--frames=100", "warm=10"}, 100, 300, 10},
        {{"frames=100", "--enemies=1000"}, 100, 1000, 90},
        {{"--frames=0", "--warm=-5", "enemies=-1"}, 1, 0, 0},
        {{"frames=ten"}, 600, 300, 90},
    };
    for (const Case& c : cases) {
        const DrawBenchArgs a = read_draw_bench_args(parsed(c.words));
        EXPECT_EQ(a.frames, c.frames);
        EXPECT_EQ(a.enemies, c.enemies);
        EXPECT_EQ(a.warm, c.warm);
    }
    const DrawBenchArgs h = read_draw_bench_args(parsed({"--hero=fox", "shot=/tmp/x.png"}));
    EXPECT_EQ(h.hero, "fox");
    EXPECT_EQ(h.shot, "/tmp/x.png");
}

// A platform `w` wide and 10 high, with bounds one cell larger on each side. A `mesa_w` of 0
// leaves the mesa at its default, which stands for none.
Chunk plateau(int w, int mesa_w) {
    Chunk c;
    c.plat = {0, 0, w, 10};
    c.bounds = c.plat.grown(1);
    if (mesa_w > 0) c.mesa = {2, 2, mesa_w, 4};
    return c;
}

class ShowcaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fills the 25 chunks from -2 to 2 on both axes with empty ones, so a plateau there comes
        // from the test itself.
        for (int cy = -2; cy <= 2; ++cy)
            for (int cx = -2; cx <= 2; ++cx) map.put_chunk(cx, cy, Chunk{});
    }
    ElevationMap map{7, 1, "meadow"};
};

TEST_F(ShowcaseTest, NoPlateauNoShowcase) {
    EXPECT_FALSE(showcase_chunk(map));
}

TEST_F(ShowcaseTest, WidestMesaWinsAndACentralChunkBeatsOneWithoutMesa) {
    // The steps build on each other: chunks stay in the map, and each check depends on those put
    // before it.
    map.put_chunk(-2, -2, plateau(12, 0));
    EXPECT_EQ(showcase_chunk(map), std::make_pair(-2, -2));
    map.put_chunk(1, 1, plateau(12, 0));  // central, best has no mesa
    EXPECT_EQ(showcase_chunk(map), std::make_pair(1, 1));
    map.put_chunk(2, -2, plateau(14, 6));  // a mesa beats the central chunk without one
    map.put_chunk(2, 2, plateau(14, 8));
    EXPECT_EQ(showcase_chunk(map), std::make_pair(2, 2));
    map.put_chunk(2, 2, plateau(14, 5));  // narrower than the one at (2, -2)
    EXPECT_EQ(showcase_chunk(map), std::make_pair(2, -2));
}

TEST(SpawnUpTo, TriesAtMostTheMissingCountAndStopsAtTheFirstFailure) {
    std::vector<int> tried;
    // From 3 towards 7, four are missing, so the callback gets indexes 3 to 6 and the result is
    // the 4 successes.
    EXPECT_EQ(spawn_up_to(3, 7,
                          [&](int i) {
                              tried.push_back(i);
                              return true;
                          }),
              4);
    EXPECT_EQ(tried, (std::vector<int>{3, 4, 5, 6}));

    tried.clear();
    // Index 2 is tried and fails, so three calls give a result of 2.
    EXPECT_EQ(spawn_up_to(0, 1000,
                          [&](int i) {
                              tried.push_back(i);
                              return i < 2;
                          }),
              2);
    EXPECT_EQ(tried, (std::vector<int>{0, 1, 2}));  // the failure ends the frame's loop
    // With the target already reached, nothing is spawned even though the callback would succeed.
    EXPECT_EQ(spawn_up_to(5, 5, [](int) { return true; }), 0);
}

}  // namespace
}  // namespace fw
