// The whole game loop as a player meets it, through the App's real services
// and screens and raw input events: the start screen's Play button, the pause
// key, a level-up picked by number key, the run's end on the results screen,
// and the way back to the start screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "online/online.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"
#include "ui/error_overlay.hpp"
#include "ui/overlay.hpp"
#include "ui/placeholder_screen.hpp"
#include "ui/results_screen.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/start_screen.hpp"
#include "ui/toast.hpp"

namespace fw {
namespace {

// A button's text as the player reads it (translated when the button
// translates its text).
std::string shown(const Button& b, const Translations& tr) {
    return b.auto_translate() && !b.text().empty() ? tr.tr(b.text()) : b.text();
}

// What the player reads: the shown texts of the visible labels and buttons
// under `node` that hold something shaped like a key (upper-case words joined
// by "_"), alone or inside a longer text.
void raw_keys_under(const Node* node, const Translations& tr, std::vector<std::string>& out) {
    static const std::regex KEY("\\b[A-Z][A-Z0-9]*(_[A-Z0-9]+)+\\b");
    if (auto* c = dynamic_cast<const Control*>(node); c && !c->is_visible_in_tree()) return;
    std::string text;
    if (auto* l = dynamic_cast<const Label*>(node)) text = l->display_text();
    if (auto* b = dynamic_cast<const Button*>(node)) text = shown(*b, tr);
    if (std::regex_search(text, KEY)) out.push_back(text);
    for (size_t i = 0; i < node->get_child_count(); ++i) raw_keys_under(node->get_child(i), tr, out);
}

class RunFlowTest : public ::testing::Test {
protected:
    RunFlowTest() : folder("fw_run_flow") {}

    // With `signs_in`, the headless App signs in at start-up as a windowed
    // one does (and, with no server, fails to).
    void boot(bool signs_in = false) {
        if (signs_in) ::setenv("FERNWHISK_AUTOLOGIN", "1", 1);
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
        set_log_echo(true);
        ::unsetenv("FERNWHISK_AUTOLOGIN");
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
    void tap(JoyButton b) {
        app->input().parse_input(InputEvent::joy_button(b, true));
        app->input().parse_input(InputEvent::joy_button(b, false));
    }
    template <class T>
    T* screen() const {
        return dynamic_cast<T*>(app->router().current());
    }
    std::vector<std::string> raw_keys_shown() const {
        std::vector<std::string> out;
        raw_keys_under(app->tree().root(), app->translations(), out);
        return out;
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
    int64_t now_ms = 1000;
};

TEST_F(RunFlowTest, PlayPausePickALevelUpLoseAndReturnToTheStart) {
    boot();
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
    // No raw key anywhere along the way: HUD, pause, chooser, results.
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "HUD";

    // The pause key opens the pause menu and stops the world; again resumes.
    frames(60);
    tap(Key::ESCAPE);
    frames(2);
    ASSERT_NE(overlay.modal.get(), nullptr);
    EXPECT_EQ(overlay.modal.get()->kind, "pause");
    EXPECT_TRUE(app->tree().is_paused());
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "pause";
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
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "level-up chooser";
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
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{}) << "results";
    ASSERT_NE(results->menu_button, nullptr);
    click(*results->menu_button);
    frames(5);
    EXPECT_NE(screen<StartScreen>(), nullptr);
}

TEST_F(RunFlowTest, TheFailedStartUpSignInLeavesTheStartScreenClearAndEnterSpaceOrPadAPlay) {
    boot(true);
    frames(3);
    StartScreen* start = screen<StartScreen>();
    ASSERT_NE(start, nullptr);
    // The sign-in failed (there is no server): a quiet notice in English, no dialog.
    EXPECT_FALSE(app->errors().is_open());
    const Toast::Item* notice = app->toast().current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, app->translations().tr(ErrorOverlay::QUIET_LOGIN_TEXT));
    EXPECT_NE(notice->text, ErrorOverlay::QUIET_LOGIN_TEXT);
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{});

    struct Case {
        const char* how;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Enter", [this] { tap(Key::ENTER); }},
        {"Space", [this] { tap(Key::SPACE); }},
        {"the pad's A", [this] { tap(JoyButton::A); }},
        {"Enter after a click beside Play took the focus away",
         [this] {
             app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, Vec2(5.0, 300.0), true));
             app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, Vec2(5.0, 300.0), false));
             tap(Key::ENTER);
         }},
    };
    Game& game = app->game();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        start = screen<StartScreen>();
        ASSERT_NE(start, nullptr);
        // Also after coming back from a run: the focus is not left with the
        // button that led here.
        EXPECT_EQ(app->ui_context().focus_owner(), start->play_button) << "Play waits for Enter";
        c.press();
        frames(5);
        ASSERT_NE(screen<RunScene>(), nullptr);
        EXPECT_EQ(game.state(), Game::State::RUN);
        // Back to the start screen the way a player goes: the results' Menu, by keys.
        game.end_run("death");
        frames(5);
        ResultsScreen* results = screen<ResultsScreen>();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(app->ui_context().focus_owner(), results->play_button) << "Play Again waits for Enter";
        click(*results->menu_button);
        frames(5);
    }
}

TEST_F(RunFlowTest, ASignInSomeoneAsksForKeepsTheRetryAndCloseDialog) {
    boot(true);
    frames(3);
    ErrorOverlay& errors = app->errors();
    ASSERT_FALSE(errors.is_open());
    // A sign-in asked for after start-up (a service that needs the server, or
    // the player) fails too: that one asks, in English.
    app->online().login_guest().detach();
    frames(2);
    ASSERT_TRUE(errors.is_open());
    ASSERT_NE(errors.retry_button(), nullptr);
    ASSERT_NE(errors.close_button(), nullptr);
    EXPECT_EQ(shown(*errors.retry_button(), app->translations()), "Retry");
    EXPECT_EQ(shown(*errors.close_button(), app->translations()), "Close");
    EXPECT_EQ(raw_keys_shown(), std::vector<std::string>{});
    // Retry signs in again, which fails again: the dialog asks again.
    click(*errors.retry_button());
    frames(3);
    ASSERT_TRUE(errors.is_open());
    click(*errors.close_button());
    frames(3);
    EXPECT_FALSE(errors.is_open());
    EXPECT_NE(screen<StartScreen>(), nullptr);
}

TEST_F(RunFlowTest, TheResultsGardenLeadsToAPlaceholderWithAWayBack) {
    boot();
    frames(3);
    for (Key back : {Key::NONE, Key::ESCAPE}) {
        SCOPED_TRACE(back == Key::NONE ? "Back button" : "Escape");
        ASSERT_NE(screen<StartScreen>(), nullptr);
        tap(Key::ENTER);
        frames(5);
        app->game().end_run("death");
        frames(5);
        ResultsScreen* results = screen<ResultsScreen>();
        ASSERT_NE(results, nullptr);
        ASSERT_NE(results->garden_button, nullptr);
        click(*results->garden_button);
        frames(5);

        auto* stub = screen<PlaceholderScreen>();
        ASSERT_NE(stub, nullptr);
        EXPECT_EQ(stub->label->text(), "Fernwhisk - hub (stub)");
        ASSERT_NE(stub->back_button, nullptr);
        EXPECT_EQ(app->translations().tr(stub->back_button->text()), "Back");
        if (back == Key::NONE)
            click(*stub->back_button);
        else
            tap(back);
        frames(5);
    }
    EXPECT_NE(screen<StartScreen>(), nullptr);
}

}  // namespace
}  // namespace fw
