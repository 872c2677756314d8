// The unfinished-run prompt in the App, clicked with the pointer: it comes
// up over the overlay host once the start-up check finds a snapshot, its
// buttons resume or discard the run exactly once, and it goes away after.

#include "resume/resume_prompt.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "menus/home_screen.hpp"
#include "resume/resume.hpp"
#include "run/run_scene.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"
#include "ui/hud.hpp"
#include "ui/overlay.hpp"
#include "ui/router.hpp"
#include "ui/run_widgets.hpp"

namespace fw {
namespace {

class ResumePromptTest : public ::testing::Test {
protected:
    ResumePromptTest() : folder("fw_resume_prompt") {
        std::ofstream(folder.user() / Resume::SNAP_PATH)
            << R"({"hero": "hedgehog", "mode": "solo", "seed": 5, "stage": 2, "run_time": 75, "kills": 12,
                  "level": 3, "xp": 5, "xp_next": 29, "gold": 40})";
        app = test::headless_app(folder.user());
        app->events().navigate.connect(
            [this](const std::string& screen, const Var&) { navigations.push_back(screen); });
    }

    void frames(int n) {
        set_log_echo(false);
        for (int i = 0; i < n; ++i) app->loop().iteration(1.0 / 60.0);
        set_log_echo(true);
    }
    void click(const Button& b) {
        const Vec2 at = b.global_rect().center();
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, false));
    }
    ResumePrompt* prompt() const {
        Overlay& host = app->overlay();
        for (size_t i = 0; i < host.get_child_count(); ++i)
            if (auto* p = dynamic_cast<ResumePrompt*>(host.get_child(i))) return p;
        return nullptr;
    }
    // Waits out the start-up check; something else has been put in the host
    // since start-up, which the prompt must still cover.
    ResumePrompt* open_prompt() {
        app->overlay().add_child(std::make_unique<Control>("LateArrival"));
        frames(30);
        ResumePrompt* p = prompt();
        if (p) {
            EXPECT_FALSE(p->showing());
        }
        frames(70);
        return p;
    }
    void tap(Key k) {
        app->input().parse_input(InputEvent::key(k, true));
        app->input().parse_input(InputEvent::key(k, false));
    }
    bool snapshot_exists() const { return std::filesystem::exists(folder.user() / Resume::SNAP_PATH); }

    test::TestFolder folder;
    std::unique_ptr<App> app;
    std::vector<std::string> navigations;
};

TEST_F(ResumePromptTest, ResumeOpensTheRunFromTheSnapshotOnceAndThePromptGoes) {
    ResumePrompt* p = open_prompt();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->showing());
    Overlay& host = app->overlay();
    EXPECT_EQ(host.get_child(host.get_child_count() - 1), p);
    const std::string line = p->line_label()->text();
    EXPECT_NE(line.find("Stage 2"), std::string::npos) << line;
    EXPECT_NE(line.find("1:15"), std::string::npos) << line;
    EXPECT_NE(line.find("12 kills"), std::string::npos) << line;

    navigations.clear();
    // A double click in one frame asks for the run once; the second click
    // meets the prompt, not the home screen below it.
    click(*p->resume_button());
    click(*p->resume_button());
    EXPECT_EQ(navigations, std::vector<std::string>{"run"});
    frames(5);
    auto* run = dynamic_cast<RunScene*>(app->router().current());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(app->game().stage, 2);
    EXPECT_EQ(app->game().run_seed, 5);
    EXPECT_FALSE(p->showing());
    // The HUD, built before the snapshot's counters came back, shows them.
    auto* hud = dynamic_cast<UiHud*>(app->overlay().hud.get());
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->xp_bar->level, 3);
    EXPECT_EQ(hud->gold_label->text(), "40");
}

TEST_F(ResumePromptTest, DiscardDeletesTheSnapshotAndLetsThePointerThrough) {
    ResumePrompt* p = open_prompt();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->showing());
    navigations.clear();
    click(*p->discard_button());
    EXPECT_FALSE(snapshot_exists());
    frames(1);
    EXPECT_FALSE(p->showing());
    EXPECT_EQ(p->mouse_filter(), MouseFilter::IGNORE);
    frames(5);
    EXPECT_FALSE(p->showing());
    EXPECT_TRUE(navigations.empty());
    EXPECT_EQ(app->game().state(), Game::State::MENU);
}

TEST_F(ResumePromptTest, KeysAnswerTheOfferNotThePlayButtonBelowIt) {
    ResumePrompt* p = open_prompt();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->showing());
    auto* home = dynamic_cast<HomeScreen*>(app->router().current());
    ASSERT_NE(home, nullptr);
    // Play had the focus before the offer came up; a stray Enter must not
    // start a new run over the unfinished one.
    EXPECT_EQ(app->ui_context().focus_owner(), p->resume_button());
    // Nor with the focus gone: the home screen's PLAY is under the offer.
    app->ui_context().set_focus(nullptr);
    tap(Key::ENTER);
    frames(2);
    EXPECT_TRUE(p->showing());
    EXPECT_TRUE(snapshot_exists());
    EXPECT_EQ(app->game().state(), Game::State::MENU);

    // Discard by keys, then the focus is Play's again.
    tap(Key::LEFT);
    EXPECT_EQ(app->ui_context().focus_owner(), p->discard_button());
    tap(Key::ENTER);
    frames(2);
    EXPECT_FALSE(p->showing());
    EXPECT_FALSE(snapshot_exists());
    EXPECT_EQ(app->ui_context().focus_owner(), home->play_button);
    EXPECT_EQ(app->game().state(), Game::State::MENU);
}

TEST_F(ResumePromptTest, EnterOnTheOfferResumesTheUnfinishedRun) {
    ResumePrompt* p = open_prompt();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->showing());
    navigations.clear();
    tap(Key::ENTER);
    frames(5);
    EXPECT_EQ(navigations, std::vector<std::string>{"run"});
    ASSERT_NE(dynamic_cast<RunScene*>(app->router().current()), nullptr);
    EXPECT_EQ(app->game().stage, 2) << "the run from the snapshot, not a new one";
}

}  // namespace
}  // namespace fw
