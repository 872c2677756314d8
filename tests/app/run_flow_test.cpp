// The whole game loop as a player meets it, through the App's real services
// and screens and raw input events: the start screen's Play button, the pause
// key, a level-up picked by number key, the run's end on the results screen,
// and the way back to the start screen.

#include <gtest/gtest.h>

#include <cstdint>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"
#include "ui/overlay.hpp"
#include "ui/results_screen.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/start_screen.hpp"

namespace fw {
namespace {

class RunFlowTest : public ::testing::Test {
protected:
    RunFlowTest() : folder("fw_run_flow") {
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
        set_log_echo(true);
        app->set_display({}, {}, Vec2(640.0, 360.0));
        // The chooser's input lock reads this clock; frames in lockstep take no real time.
        app->run_ui().msec_clock = [this] { return now_ms; };
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            app->loop().iteration(1.0 / 60.0);
            now_ms += 17;
        }
    }
    void click(const Button& b) {
        const Vec2 at = b.global_rect().center();
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, false));
    }
    void tap(Key k) {
        app->input().parse_input(InputEvent::key(k, true));
        app->input().parse_input(InputEvent::key(k, false));
    }
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(app->router().current());
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
    int64_t now_ms = 1000;
};

TEST_F(RunFlowTest, PlayPausePickALevelUpLoseAndReturnToTheStart) {
    frames(3);
    StartScreen* start = screen<StartScreen>();
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->play_button, nullptr);
    click(*start->play_button);
    frames(5);
    ASSERT_NE(screen<RunScene>(), nullptr);
    Game& game = app->game();
    ASSERT_EQ(game.state(), Game::State::RUN);
    Overlay& overlay = app->overlay();
    EXPECT_NE(overlay.hud.get(), nullptr);

    // The pause key opens the pause menu and stops the world; again resumes.
    frames(60);
    tap(Key::ESCAPE);
    frames(2);
    ASSERT_NE(overlay.modal.get(), nullptr);
    EXPECT_EQ(overlay.modal.get()->kind, "pause");
    EXPECT_TRUE(app->tree().is_paused());
    const double paused_at = game.run_time;
    frames(30);
    EXPECT_DOUBLE_EQ(game.run_time, paused_at);
    tap(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(overlay.modal.get(), nullptr);
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_FALSE(app->tree().is_paused());

    // A level-up waits for the player; key 1 takes the first card.
    game.add_xp(game.xp_next - game.xp);
    frames(2);
    ASSERT_EQ(game.state(), Game::State::LEVELUP);
    ASSERT_NE(overlay.chooser.get(), nullptr);
    int picked = 0;
    app->events().connect_by_name("levelup_picked", [&picked] { ++picked; });
    frames(30);
    tap(Key::KEY_1);
    frames(2);
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_EQ(overlay.chooser.get(), nullptr);
    EXPECT_EQ(picked, 1);

    // The run's end leads to the results, and the menu button to the start.
    game.end_run("death");
    frames(5);
    ResultsScreen* results = screen<ResultsScreen>();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(overlay.hud.get(), nullptr);
    ASSERT_NE(results->menu_button, nullptr);
    click(*results->menu_button);
    frames(5);
    EXPECT_NE(screen<StartScreen>(), nullptr);
}

}  // namespace
}  // namespace fw
