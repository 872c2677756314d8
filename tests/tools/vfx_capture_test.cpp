// The effect capture's argument rules, crop clipping, crowd top-ups and
// chest choice.

#include "tools/vfx_capture.hpp"

#include <gtest/gtest.h>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "tools/headless_run.hpp"

namespace fw {
namespace {

TEST(VfxCaptureArgs, ModeFromTheKeyOrTheLastBareWord) {
    const struct {
        Var args;
        const char* mode;
    } cases[] = {
        {Var::dict({}), "heroes"},
        {Var::dict({{"out", "x.png"}}), "heroes"},
        {Var::dict({{"combat", "true"}}), "combat"},
        {Var::dict({{"combat", "true"}, {"boom", "true"}, {"quality", "low"}}), "boom"},
        {Var::dict({{"boom", "true"}, {"mode", "meta"}}), "meta"},
    };
    for (const auto& c : cases) EXPECT_EQ(vfx_capture_mode(ToolArgs(c.args)), c.mode) << c.args.dump();
}

TEST(VfxCaptureCrop, CutsAreCentredAndClippedToTheScreen) {
    const struct {
        Vec2 centre;
        PixelRect want;
    } cases[] = {
        {{320.0, 180.0}, {200, 90, 240, 180}},
        {{10.0, 180.0}, {0, 90, 130, 180}},
        {{630.0, 350.0}, {510, 260, 130, 100}},
        {{-500.0, 180.0}, {0, 90, 0, 180}},
    };
    for (const auto& c : cases) {
        const PixelRect r = vfx_capture_crop(640, 360, c.centre, 240, 180);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
    }
}

// The crowd top-ups of the capture and the frame bench: a world that takes
// every spawn fills up to the want; one that refuses (no such kind, the
// enemy cap) ends the frame's loop at the first refusal instead of spinning.
TEST(SpawnUntil, FillsToTheWantWithinTheTriesAndStopsAtTheFirstRefusal) {
    const struct {
        int live, want, tries, cap;
        int made, calls;
    } cases[] = {
        {0, 24, 24, 1000, 24, 24},   // an empty field fills in one frame
        {20, 24, 24, 1000, 4, 4},    // only what is missing
        {30, 24, 24, 1000, 0, 0},    // more than wanted: nothing
        {0, 320, 40, 1000, 40, 40},  // the bench's 40 a frame
        {0, 200, 200, 5, 5, 6},      // the cap: one refused call, then stop
        {0, 24, 24, 0, 0, 1},        // every spawn refused
    };
    for (const auto& c : cases) {
        int live = c.live, calls = 0;
        const int made = tools::spawn_until(
            c.want, c.tries, [&live] { return live; },
            [&] {
                ++calls;
                if (live >= c.cap) return -1;
                return ++live;
            });
        EXPECT_EQ(made, c.made) << c.live << " " << c.want << " " << c.cap;
        EXPECT_EQ(calls, c.calls) << c.live << " " << c.want << " " << c.cap;
    }
}

TEST(VfxCaptureChest, TheLastEpicOrLegendaryElseTheFirstElseNone) {
    auto chests = [](std::initializer_list<std::pair<const char*, const char*>> kinds) {
        DefMap m;
        for (const auto& [id, rarity] : kinds)
            m.put(from_dict<ContainerDef>(Var::dict({{"id", id}, {"rarity", rarity}})));
        return m;
    };
    EXPECT_EQ(vfx_capture_chest(DefMap()), "");
    EXPECT_EQ(vfx_capture_chest(chests({{"crate", "common"}, {"box", "rare"}})), "crate");
    EXPECT_EQ(
        vfx_capture_chest(chests({{"crate", "common"}, {"gold", "epic"}, {"star", "legendary"}, {"box", "rare"}})),
        "star");
}

}  // namespace
}  // namespace fw
