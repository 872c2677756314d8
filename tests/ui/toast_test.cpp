/*
 * Steps a toast service frame by frame and checks which notices appear, in what order, where and
 * for how long. Calls to show only queue a notice; a later frame puts it on screen, so each test
 * runs at least one frame before it looks for a panel. A zero-length frame brings up the notice
 * without advancing its fade, which lets the timing checks start from a known point.
 */
#include "ui/toast.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/containers.hpp"
#include "feedback_fixture.hpp"

namespace fw {
namespace {

// Adds the service to the fixture's tree, which owns it; the pointer here is only borrowed.
class ToastTest : public test::FeedbackFixture {
protected:
    ToastTest() { toast = tree.root()->add_child(std::make_unique<Toast>(env)); }

    std::string on_screen() const { return toast->current() ? toast->current()->text : std::string(); }
    // Steps frames until nothing is on screen or waiting, noting each notice as it appears.
    std::vector<std::string> shown_in_turn(double limit = 30.0) {
        std::vector<std::string> seen;
        // The limit bounds the loop at about 600 frames by default, so a notice that never leaves
        // cannot hang the test.
        for (double t = 0.0; t < limit; t += 0.05) {
            frame();
            std::string now = on_screen();
            // A new panel counts as a new notice even when the text is unchanged, so two notices
            // in a row with the same words are both noted.
            if (!now.empty() && (seen.empty() || seen.back() != now || last_panel != toast->current_panel()))
                seen.push_back(now);
            last_panel = toast->current_panel();
            // Both must be empty before the loop stops, since notices may still be waiting when
            // none is on screen.
            if (!toast->current() && toast->queue().empty()) break;
        }
        return seen;
    }

    Toast* toast = nullptr;
    const PanelContainer* last_panel = nullptr;
};

TEST_F(ToastTest, ABurstInOneFrameKeepsTheNewestFourAndShowsThemInTurn) {
    for (const char* t : {"a", "b", "c", "d", "e"}) toast->show(t);
    // Nothing shows before the end of the frame, so all five waited and the oldest went.
    EXPECT_EQ(toast->current(), nullptr);
    // The queue holds four, so the fifth call pushes out "a" and "b" becomes the front.
    ASSERT_EQ(toast->queue().size(), Toast::MAX_QUEUE);
    EXPECT_EQ(toast->queue().front().text, "b");
    EXPECT_EQ(shown_in_turn(), (std::vector<std::string>{"b", "c", "d", "e"}));

    for (const char* t : {"w", "x", "y", "z"}) toast->show(t, "warn");
    // Exactly four fit, so nothing is dropped this time.
    EXPECT_EQ(shown_in_turn(), (std::vector<std::string>{"w", "x", "y", "z"}));
}

TEST_F(ToastTest, EqualNoticesWaitingOrOnScreenAreDropped) {
    toast->show("UI_RETRY_OK", "success");
    frame();
    ASSERT_EQ(on_screen(), "Connected again");  // translated
    toast->show("UI_RETRY_OK", "success");      // equal to the one on screen
    toast->show("UI_RETRY_OK", "info");         // another kind: a notice of its own
    toast->show("UI_RETRY_OK", "info");         // equal to the waiting one
    ASSERT_EQ(toast->queue().size(), 1u);
    EXPECT_EQ(toast->queue().front().kind, "info");
    // The one on screen and the one waiting. They share a text, so it is the change of panel that
    // makes them two.
    EXPECT_EQ(shown_in_turn().size(), 2u);
}

TEST_F(ToastTest, ANoticeFadesInStaysAndLeavesAtTheTopCentre) {
    toast->show("hello", "error");
    frame(0.0);
    PanelContainer* panel = toast->current_panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "Toast");
    // The notice must not catch pointer presses meant for the screen beneath it.
    EXPECT_EQ(panel->mouse_filter(), MouseFilter::IGNORE);
    // The tint is the kind's colour mixed half and half with white.
    EXPECT_EQ(panel->self_modulate(), UiTokens::DANGER.lerp(Color::WHITE, 0.5));
    panel->update_layout();
    Rect2 r = panel->rect();
    EXPECT_DOUBLE_EQ(r.position.y, UiTokens::SPACE_4);
    EXPECT_NEAR(r.position.x + r.size.x / 2.0, 320.0, 0.5);
    EXPECT_GT(r.size.x, 0.0);

    frame(0.04);
    EXPECT_NEAR(panel->modulate().a, 0.5, 0.05);  // half-way through the 0.08 s fade
    // About 2.44 s have passed after this and the notice is still fully opaque. Half a second
    // later it must be gone.
    frames(2.4);
    ASSERT_EQ(toast->current_panel(), panel);  // held for the full stay
    EXPECT_DOUBLE_EQ(panel->modulate().a, 1.0);
    frames(0.5);
    EXPECT_EQ(toast->current(), nullptr);
}

TEST_F(ToastTest, ANoticeKeepsBelowTheShownScreensTitleAsScreensChange) {
    double title_bottom = 0.0;  // no screen title yet
    // The service asks this function again as frames pass, so changing the local variable is
    // enough to stand for a change of screen.
    toast->set_title_area([&title_bottom] { return title_bottom; });
    toast->show("hello");
    frame(0.0);
    PanelContainer* panel = toast->current_panel();
    ASSERT_NE(panel, nullptr);
    panel->update_layout();
    EXPECT_DOUBLE_EQ(panel->rect().position.y, UiTokens::SPACE_4);
    const double height = panel->rect().size.y;

    // A screen whose title reaches down to y = 90 arrives while the notice is up.
    title_bottom = 90.0;
    frame();
    panel->update_layout();
    EXPECT_DOUBLE_EQ(panel->rect().position.y, 90.0 + UiTokens::SPACE_2);
    // The notice moves down as a whole; its height must not be stretched or squeezed by the new
    // offset.
    EXPECT_DOUBLE_EQ(panel->rect().size.y, height);
    // A title above the usual place changes nothing.
    title_bottom = 4.0;
    frame();
    panel->update_layout();
    EXPECT_DOUBLE_EQ(panel->rect().position.y, UiTokens::SPACE_4);
}

TEST_F(ToastTest, ReducedMotionDropsTheFadesButNotTheStayAndPauseDoesNotStopIt) {
    set_reduced_motion(true);
    // Paused before the notice is shown, so its whole life has to run while the tree is stopped.
    tree.set_pause(true);
    toast->show("calm");
    frame(0.0);
    PanelContainer* panel = toast->current_panel();
    ASSERT_NE(panel, nullptr);
    // With the usual 0.08 s fade the alpha would be only about 0.125 after 0.01 s, so full opacity
    // here shows that the fade was skipped.
    frame(0.01);
    EXPECT_DOUBLE_EQ(panel->modulate().a, 1.0);
    // The notice is still up at about 2.36 s and gone by about 2.46 s, which leaves no room for a
    // long fade at the end.
    frames(2.35);
    EXPECT_NE(toast->current(), nullptr);
    frames(0.1);
    EXPECT_EQ(toast->current(), nullptr);
}

TEST_F(ToastTest, ClearTakesTheNoticeAwayAndNothingFollows) {
    for (const char* t : {"one", "two", "three"}) toast->show(t);
    frame();
    ASSERT_EQ(on_screen(), "one");
    toast->clear();
    EXPECT_EQ(toast->current(), nullptr);
    EXPECT_TRUE(toast->queue().empty());
    // Time enough for a waiting notice to come up if clearing had left one behind.
    frames(5.0);
    EXPECT_EQ(toast->current(), nullptr);
    // The panel has to leave the tree as well, not merely stop being the current one.
    EXPECT_EQ(toast->get_child_count(), 0u);
    // The service goes on working afterwards.
    toast->show("four");
    frame();
    EXPECT_EQ(on_screen(), "four");
}

TEST(ToastKinds, EachKindHasItsColourAndOthersAreInfo) {
    struct Case {
        const char* kind;
        Color color;
    } cases[] = {{"info", UiTokens::INFO},    {"success", UiTokens::SUCCESS}, {"warn", UiTokens::WARN},
                 {"error", UiTokens::DANGER}, {"danger", UiTokens::INFO},     {"", UiTokens::INFO}};
    // "danger" names a colour but not a kind, so it falls back to the info colour just as the
    // empty text does.
    for (const Case& c : cases) EXPECT_EQ(Toast::kind_color(c.kind), c.color) << c.kind;
}

}  // namespace
}  // namespace fw
