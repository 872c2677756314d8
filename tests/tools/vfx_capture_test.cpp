// The effect capture's argument rules and crop clipping.

#include "tools/vfx_capture.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace fw
