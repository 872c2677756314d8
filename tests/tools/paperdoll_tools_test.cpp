// The lobby strip: the profile's selected hero survives the capture, and a
// window too small for the cut gives no picture.

#include "tools/paperdoll_tools.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/app.hpp"
#include "core/save.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"

namespace fs = std::filesystem;

namespace fw {
namespace {

class LobbyCaptureTest : public ::testing::Test {
protected:
    LobbyCaptureTest() : folder("fw_lobby_capture"), app(test::headless_app(folder.user())) {
        // The hero that both tests expect to find again after the capture, whether it succeeds or
        // fails.
        app->save().set_value("selected_hero", "owl");
    }
    // The App goes first, while the folder that holds its user files still exists.
    ~LobbyCaptureTest() override { app.reset(); }

    // A headless window of that size that the App draws in its own pixels.
    std::unique_ptr<Display> window(int w, int h) {
        DisplayOptions opts;
        opts.headless = true;
        opts.vsync = false;
        // Window and logical size are equal, so one logical unit is one pixel and the size limits
        // apply to the numbers passed in.
        opts.width = opts.logical_width = w;
        opts.height = opts.logical_height = h;
        // The App must be told the same size as the window opened below, as its layout and the
        // captured pixels have to agree.
        app->set_display({}, {}, Vec2(w, h));
        return Display::open(opts);
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
};

TEST_F(LobbyCaptureTest, WritesTheStripAndPutsTheSelectedHeroBack) {
    std::unique_ptr<Display> display = window(1280, 720);
    ASSERT_TRUE(display);
    const fs::path png = folder.path() / "lobby.png";
    testing::internal::CaptureStdout();
    const int code = lobby_capture(*app, *display, png);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;
    // The strip is smaller than the 1280 by 720 window, so it is a cut from the frame and not the
    // whole of it.
    EXPECT_EQ(out, "LOBBY saved " + png.string() + " 960x360\n");
    const std::optional<Image> strip = load_png(png);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width(), 960);
    EXPECT_EQ(strip->height(), 360);
    EXPECT_EQ(app->save().get_value("selected_hero").as_string(), "owl");
}

TEST_F(LobbyCaptureTest, AWindowBelow760By560FailsWithoutAPictureAndKeepsTheHero) {
    // Each size misses one limit by a single pixel and clears the other: 759 is under 760 wide
    // with height to spare, and 559 is under 560 high with width to spare. Both limits are thus
    // tested apart.
    for (const auto& [w, h] : {std::pair{759, 720}, std::pair{1280, 559}}) {
        std::unique_ptr<Display> display = window(w, h);
        ASSERT_TRUE(display);
        const fs::path png = folder.path() / "small.png";
        testing::internal::CaptureStdout();
        const int code = lobby_capture(*app, *display, png);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 1) << w << "x" << h;
        EXPECT_EQ(out, "LOBBY not saved " + png.string() + "\n");
        // Both passes use the same path, so a picture left by either would be seen here.
        EXPECT_FALSE(fs::exists(png));
        EXPECT_EQ(app->save().get_value("selected_hero").as_string(), "owl");
    }
}

}  // namespace
}  // namespace fw
