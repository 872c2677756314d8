// The run_shots tool: each picture is of the state it is named for (above
// all, the HUD picture is of play, not of a level-up chooser that came on its
// own), and a whole run of the tool writes eight different pictures.

#include "tools/run_shots.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"
#include "support/test_folder.hpp"
#include "tools/tool.hpp"
#include "ui/overlay.hpp"
#include "ui/run_ui_services.hpp"

namespace fs = std::filesystem;

namespace fw {
namespace {

class RunShotsTest : public ::testing::Test {
protected:
    RunShotsTest() : folder("fw_run_shots") {
        AppOptions o;
        o.headless = true;
        // The packaged art, as the game reads it: the pictures show sprites.
        o.image_decoder = [](std::string_view bytes) { return load_png_bytes(bytes); };
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
        set_log_echo(true);
        app->set_display({}, {}, Vec2(640.0, 360.0));
    }
    ~RunShotsTest() override { app.reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->loop().iteration(1.0 / 60.0);
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
};

TEST_F(RunShotsTest, EachPictureMustShowItsOwnStateAndALevelUpIsAnsweredBeforeTheHud) {
    frames(30);
    EXPECT_EQ(shot_mismatch(*app, ShotView::TITLE), "");
    EXPECT_NE(shot_mismatch(*app, ShotView::HUD), "");

    app->events().navigate.emit("run", Var::dict({{"hero", "hedgehog"}, {"seed", 7}}));
    frames(60);
    ASSERT_EQ(app->game().state(), Game::State::RUN);
    EXPECT_EQ(shot_mismatch(*app, ShotView::HUD), "");
    EXPECT_NE(shot_mismatch(*app, ShotView::LEVELUP), "");

    // A level-up arrives while the run plays: that is no HUD picture.
    Game& game = app->game();
    game.add_xp(game.xp_next - game.xp);
    frames(5);
    ASSERT_NE(app->overlay().chooser.get(), nullptr);
    EXPECT_EQ(shot_mismatch(*app, ShotView::HUD), "the level-up chooser");
    EXPECT_EQ(shot_mismatch(*app, ShotView::LEVELUP), "");

    EXPECT_TRUE(play_through_levelups(*app));
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_EQ(app->overlay().chooser.get(), nullptr);
    EXPECT_EQ(game.pending_levelups, 0);
    EXPECT_EQ(shot_mismatch(*app, ShotView::HUD), "");

    game.end_run("death");
    frames(40);
    EXPECT_EQ(shot_mismatch(*app, ShotView::RESULTS), "");
    EXPECT_NE(shot_mismatch(*app, ShotView::HUD), "");
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(RunShotsTest, AWholeRunWritesEightDifferentPictures) {
    const fs::path out = folder.path() / "shots";
    const ToolInfo* tool = find_tool("run_shots");
    ASSERT_NE(tool, nullptr);
    ::testing::internal::CaptureStdout();
    // Forty seconds of play: with today's pacing a level-up of the run's own
    // is open when the HUD picture is due.
    const int code = tool->run(*app, ToolArgs(Var::dict({{"out", out.string()}, {"seconds", "40"}})));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << printed;

    std::vector<std::string> pictures;
    for (const char* name : {"title", "wardrobe", "hud", "elites", "cosmetics", "ultimate", "levelup", "results"}) {
        const fs::path png = out / (std::string(name) + ".png");
        EXPECT_NE(printed.find("SHOT " + std::string(name) + " " + png.string()), std::string::npos) << name;
        pictures.push_back(file_bytes(png));
        EXPECT_GT(pictures.back().size(), 100u) << name;
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

}  // namespace
}  // namespace fw
