/*
 * Drives the error dialog through a real tree, game and toast, with the clock and the sign-in
 * replaced by members of the test. A call to show_error yields a task that finishes with true for
 * Retry and false for Close, or at once with false when no dialog is shown. Closing mutes that
 * title and code for a while, and a failure during a run goes to the toast instead. Sign-in
 * results arrive as auth_done events, which the overlay answers on its own. Layout, focus and
 * removal settle over a frame, so the tests run one before looking at them.
 */
#include "ui/error_overlay.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/game.hpp"
#include "core/stats.hpp"
#include "feedback_fixture.hpp"
#include "ui/toast.hpp"

namespace fw {
namespace {

// The game needs a progression to start a run; this one gives plain stats and drops the finished
// run, so nothing outside the test changes.
class NoProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

// A sign-in that ends as told; a failure announces itself as the gateway does.
Task<bool> fake_login(Events& events, bool ok, int* calls) {
    // The failure event goes out before the task finishes, so the overlay hears auth_done while
    // the retry that caused it is still being answered. A success emits nothing: what follows it
    // can only come from the returned true.
    ++*calls;
    if (!ok) events.auth_done.emit(false, "");
    co_return ok;
}

class ErrorOverlayTest : public test::FeedbackFixture {
protected:
    ErrorOverlayTest() {
        game = std::make_unique<Game>(events, tree, progression);
        toast = tree.root()->add_child(std::make_unique<Toast>(env));
        ErrorOverlayOptions o;
        o.env = env;
        // The clock and both sign-in answers are read through `this` at the moment of the call, so
        // a test can change now_ms, login_ok or unasked after the overlay is built.
        o.msec_clock = [this] { return now_ms; };
        o.login = [this] { return fake_login(events, login_ok, &login_calls); };
        o.login_unasked = [this] { return unasked; };
        overlay = tree.root()->add_child(std::make_unique<ErrorOverlay>(events, *toast, game.get(), o));
    }

    NoProgression progression;
    std::unique_ptr<Game> game;
    // Borrowed: the tree owns the toast and the overlay.
    Toast* toast = nullptr;
    ErrorOverlay* overlay = nullptr;
    bool login_ok = true;
    int login_calls = 0;
    bool unasked = false;
};

TEST_F(ErrorOverlayTest, TheDialogShowsMessageCodeAndButtonsAndRetryAnswersTrue) {
    // The task is kept in a local so that the test can see when the dialog is answered and with
    // what.
    Task<bool> asked = overlay->show_error("ERR_TITLE", "ERR_GENERIC", "42");
    ASSERT_TRUE(overlay->is_open());
    Control* root = overlay->root();
    EXPECT_EQ(root->name(), "ErrorOverlay");
    EXPECT_EQ(overlay->layer(), 95);
    // The texts come depth first, so this one string also fixes the order: title, message, code,
    // Close, Retry.
    EXPECT_EQ(test::label_texts(root), "Oops;Something went wrong.;Code: 42;Close;Retry;");
    Button* close = overlay->close_button();
    Button* retry = overlay->retry_button();
    ASSERT_TRUE(close && retry);
    EXPECT_EQ(close->theme_type_variation(), "GhostButton");
    EXPECT_EQ(retry->theme_type_variation(), "PrimaryButton");
    EXPECT_LT(close->get_index(), retry->get_index());

    // Another error while one is open shows nothing and answers no.
    Task<bool> second = overlay->show_error("OTHER", "ERR_GENERIC", "1");
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(*second.result());

    frame();
    EXPECT_EQ(focused_button(), retry);
    // Enter reaches Retry through the focus, so both the press and the release are sent, as a
    // player's key would give them.
    send(InputEvent::key(Key::ENTER, true));
    send(InputEvent::key(Key::ENTER, false));
    ASSERT_TRUE(asked.done());
    EXPECT_TRUE(*asked.result());
    // The overlay counts as closed at once, but its nodes are looked for only after another frame
    // has run.
    EXPECT_FALSE(overlay->is_open());
    frame();
    EXPECT_EQ(overlay->get_child_count(), 0u);

    // Retry does not mute: the same failure may ask again at once.
    Task<bool> again = overlay->show_error("ERR_TITLE", "ERR_GENERIC", "42");
    EXPECT_TRUE(overlay->is_open());
    // The waiting task ends on the closed signal itself, whoever emits it, and takes the signal's
    // value as its answer.
    overlay->closed.emit(false);  // anyone may answer
    ASSERT_TRUE(again.done());
    EXPECT_FALSE(*again.result());
    EXPECT_FALSE(overlay->is_open());
}

TEST_F(ErrorOverlayTest, CloseSilencesTheTitleAndCodeForFiveMinutes) {
    Task<bool> first = overlay->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", "submit_score");
    frame();
    // The clock stands at 1050 here, after one 50 ms frame from 1000. The five minutes count from
    // this moment.
    overlay->close_button()->activate();
    ASSERT_TRUE(first.done());
    EXPECT_FALSE(*first.result());
    frame();

    Task<bool> muted = overlay->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", "submit_score");
    ASSERT_TRUE(muted.done());
    EXPECT_FALSE(*muted.result());
    EXPECT_FALSE(overlay->is_open());

    // Another code under the same title is another failure.
    Task<bool> other = overlay->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", "daily_start");
    EXPECT_TRUE(overlay->is_open());
    overlay->closed.emit(true);

    // The clock goes from 1100 to 301000, which is 299950 ms after the close at 1050 and still
    // inside the 300000. The next 100 ms make it 300050, and the mute is over.
    now_ms += 299'900;
    EXPECT_TRUE(overlay->is_muted("ERR_SERVER_TITLE", "submit_score"));
    now_ms += 100;
    EXPECT_FALSE(overlay->is_muted("ERR_SERVER_TITLE", "submit_score"));
    Task<bool> later = overlay->show_error("ERR_SERVER_TITLE", "ERR_SERVER_MSG", "submit_score");
    EXPECT_TRUE(overlay->is_open());
    overlay->closed.emit(false);
}

TEST_F(ErrorOverlayTest, WithoutRetryOnlyCloseShowsTakesTheFocusAndAnswersTheCancelKey) {
    // The last argument turns Retry off. An empty code drops the badge but still counts as part of
    // the mute key, as the end of this test shows.
    Task<bool> asked = overlay->show_error("ERR_TITLE", "ERR_GENERIC", "", false);
    EXPECT_EQ(overlay->retry_button(), nullptr);
    EXPECT_EQ(test::label_texts(overlay->root()), "Oops;Something went wrong.;Close;");  // no code badge
    frame();
    EXPECT_EQ(focused_button(), overlay->close_button());
    // The cancel key does what Close does: it answers false and mutes the failure.
    send(InputEvent::key(Key::ESCAPE));
    ASSERT_TRUE(asked.done());
    EXPECT_FALSE(*asked.result());
    EXPECT_TRUE(overlay->is_muted("ERR_TITLE", ""));
}

TEST_F(ErrorOverlayTest, DuringARunTheMessageBecomesARedToastAndIsMuted) {
    struct Case {
        const char* what;
        // Takes a freshly started run into the state under test; a plain running game needs no
        // step.
        std::function<void(Game&)> enter;
        Game::State state;
    } cases[] = {
        {"running", [](Game&) {}, Game::State::RUN},
        {"paused", [](Game& g) { g.pause(); }, Game::State::PAUSED},
        {"choosing a level-up", [](Game& g) { g.add_xp(Game::FIRST_XP_NEXT); }, Game::State::LEVELUP},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game->start_run("hero");
        c.enter(*game);
        ASSERT_EQ(game->state(), c.state);
        // A new code for each state (call0, call1, call2), because the mute left by the previous
        // pass would swallow a repeated one before it reached the toast.
        std::string code = "call" + std::to_string(n++);
        Task<bool> asked = overlay->show_error("ERR_SERVER_TITLE", "ERR_GENERIC", code);
        ASSERT_TRUE(asked.done());
        EXPECT_FALSE(*asked.result());
        EXPECT_FALSE(overlay->is_open());
        EXPECT_TRUE(overlay->is_muted("ERR_SERVER_TITLE", code));
        // The caller gets its no at once and the message moves to the toast queue, so a run is not
        // stopped by a dialog.
        ASSERT_EQ(toast->queue().size(), 1u);
        EXPECT_EQ(toast->queue().back().text, "Something went wrong.");
        EXPECT_EQ(toast->queue().back().kind, "error");
        // Leaves the next pass an empty queue, an ended run and an unpaused tree; pausing or
        // choosing a level-up would otherwise carry over.
        toast->clear();
        game->end_run("quit");
        tree.set_pause(false);
    }
}

TEST_F(ErrorOverlayTest, AFailedSignInOffersARetry) {
    events.auth_done.emit(false, "");
    ASSERT_TRUE(overlay->is_open());
    // The first 15 characters are the title and its separator, so the message and buttons below it
    // stay out of this check.
    EXPECT_EQ(test::label_texts(overlay->root()).substr(0, 15), "Sign-in failed;");

    // Retry that fails: the gateway's new failure asks again.
    login_ok = false;
    // fake_login emits a new failure while this retry is running. The dialog must be open again
    // afterwards, and no success toast may appear.
    overlay->retry_button()->activate();
    EXPECT_EQ(login_calls, 1);
    EXPECT_TRUE(overlay->is_open());
    EXPECT_TRUE(toast->queue().empty());

    // Retry that works: the success toast.
    login_ok = true;
    overlay->retry_button()->activate();
    EXPECT_EQ(login_calls, 2);
    EXPECT_FALSE(overlay->is_open());
    ASSERT_EQ(toast->queue().size(), 1u);
    EXPECT_EQ(toast->queue().front().text, "Connected again");
    EXPECT_EQ(toast->queue().front().kind, "success");

    // Close mutes the sign-in failure.
    events.auth_done.emit(false, "");
    overlay->close_button()->activate();
    events.auth_done.emit(false, "");
    EXPECT_FALSE(overlay->is_open());
    // The overlay files sign-in failures under this title and the code AUTH, though auth_done
    // carries neither.
    EXPECT_TRUE(overlay->is_muted("ERR_LOGIN_TITLE", "AUTH"));
    events.auth_done.emit(true, "u1");
    EXPECT_FALSE(overlay->is_open());
}

TEST_F(ErrorOverlayTest, AStartUpSignInNobodyAskedForFailsQuietlyAndOneThePlayerAskedForStillAsks) {
    unasked = true;
    events.auth_done.emit(false, "");
    EXPECT_FALSE(overlay->is_open()) << "no dialog over the first screen";
    // A failure nobody asked for gives a notice of kind info, and the login is not tried again.
    ASSERT_EQ(toast->queue().size(), 1u);
    EXPECT_EQ(toast->queue().front().text, "Playing offline");
    EXPECT_EQ(toast->queue().front().kind, "info");
    EXPECT_EQ(login_calls, 0);
    // Background calls failing again say nothing more until a sign-in works
    // (the shown notice gone, so that the queue's merging proves nothing).
    toast->clear();
    events.auth_done.emit(false, "");
    EXPECT_TRUE(toast->queue().empty());
    // A working sign-in ends the silence, so the failure after it is announced once more.
    events.auth_done.emit(true, "u1");
    events.auth_done.emit(false, "");
    EXPECT_EQ(toast->queue().size(), 1u);
    // Nothing is muted: the next failure someone asked for is not swallowed.
    EXPECT_FALSE(overlay->is_muted("ERR_LOGIN_TITLE", "AUTH"));

    // The overlay asks login_unasked again at each failure, so the same event now opens the
    // dialog.
    unasked = false;
    events.auth_done.emit(false, "");
    ASSERT_TRUE(overlay->is_open());
    EXPECT_NE(overlay->retry_button(), nullptr);
    EXPECT_NE(overlay->close_button(), nullptr);
    EXPECT_EQ(test::label_texts(overlay->root()).substr(0, 15), "Sign-in failed;");
    overlay->close_button()->activate();
    EXPECT_FALSE(overlay->is_open());
}

}  // namespace
}  // namespace fw
