// The remote configuration, the age prompt and the crash reporter in the
// whole game, headless and offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "agegate/age_gate.hpp"
#include "agegate/age_prompt.hpp"
#include "app/app.hpp"
#include "contracts/events.hpp"
#include "crash/crash.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "mailbox/inbox_screen.hpp"
#include "mailbox/mailbox.hpp"
#include "monetize/ads.hpp"
#include "remote/remote.hpp"
#include "remote/remote_layers.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

// Booting is a separate step, not part of the constructor, so a test can put files in the user
// folder first. Booting again on the same folder plays the next start of the game. The folder is
// declared before the App and therefore outlives it.
class LiveServicesAppTest : public ::testing::Test {
protected:
    // The new App is built before the assignment destroys the old one, so a test that boots twice
    // resets app in between.
    void boot() { app = test::headless_app(folder.user()); }
    void frames(int n) {
        set_log_echo(false);
        for (int i = 0; i < n; ++i) app->loop().iteration(1.0 / 60.0);
        set_log_echo(true);
    }
    // Call this before boot(). The temporary stream closes at the end of the statement, so the
    // whole text is written by the time the App starts.
    void cache(const std::string& json) { std::ofstream(folder.user() / Remote::CACHE_FILE) << json; }
    test::TestFolder folder{"fw_live_app"};
    std::unique_ptr<App> app;
};

TEST_F(LiveServicesAppTest, CachedMinimumVersionGatesOfflineFromTheFirstFrame) {
    // The minimum is far above the build's own version code, so the gate must come up from the
    // cached file alone.
    cache(R"({"flags": {"ads": false}, "min_client": 99000000,
              "maintenance": {"active": true, "message": "Back soon"}})");
    boot();
    frames(1);
    ForceUpdate* gate = app->remote().gate();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(app->tree().is_paused());
    ASSERT_NE(gate->version_label(), nullptr);
    EXPECT_EQ(gate->version_label()->text(),
              "v" + std::string(Remote::APP_VERSION) + " (" + std::to_string(app->remote().app_version_code()) + ")");
    EXPECT_NE(gate->update_button(), nullptr);
    // No https store address in the configuration: Update opens the store page.
    EXPECT_EQ(gate->target_url(), Remote::STORE_PAGE);
    ASSERT_NE(app->remote().banner(), nullptr);
    EXPECT_EQ(app->remote().banner()->text(), "Back soon");
    // The ads flag in the same cached file is already in force after one frame.
    EXPECT_FALSE(app->ads().ads_available());

    // A configuration with a lower minimum lets the game go and drops the banner.
    ASSERT_TRUE(app->remote().accept(*Var::parse(R"({"flags": {}, "min_client": 0})")));
    frames(1);
    EXPECT_EQ(app->remote().gate(), nullptr);
    EXPECT_EQ(app->remote().banner(), nullptr);
    EXPECT_FALSE(app->tree().is_paused());
}

TEST_F(LiveServicesAppTest, ContinueOnTheAgePromptKeepsTheUpdateGatesPause) {
    // The gate is up and holds its pause before the prompt adds another. Only with two holders can
    // the test show that closing one leaves the other's pause in place.
    cache(R"({"flags": {}, "min_client": 99000000})");
    boot();
    frames(1);
    ASSERT_NE(app->remote().gate(), nullptr);
    // Headless there is no prompt of its own; put one up as a display would.
    EXPECT_FALSE(app->age_gate().show_prompt_if_needed());
    auto* prompt = app->tree().root()->add_child(std::make_unique<AgePrompt>(app->age_gate(), app->ui_kit()));
    frames(1);
    ASSERT_NE(prompt->field(), nullptr);
    Button* cont = prompt->continue_button();
    ASSERT_NE(cont, nullptr);
    EXPECT_TRUE(cont->disabled());
    // Typed as the player types: Continue follows every edit.
    prompt->field()->insert_text_at_caret("19");
    EXPECT_TRUE(cont->disabled());
    // Calling confirm() directly skips the disabled button, so the prompt has to refuse an
    // incomplete year by itself.
    EXPECT_FALSE(prompt->confirm());
    // The field holds "19", and adding "90x" would make the five characters "1990x". The limit of
    // four keeps "1990", a full year, and Continue opens.
    prompt->field()->insert_text_at_caret("90x");  // the fifth character does not fit
    EXPECT_EQ(prompt->field()->text(), "1990");
    EXPECT_FALSE(cont->disabled());
    EXPECT_TRUE(prompt->confirm());
    frames(2);
    EXPECT_TRUE(app->age_gate().known());
    // Pauses are held by name: the prompt has let go of its own, and the tree stays paused because
    // the gate still holds one.
    EXPECT_TRUE(app->tree().is_paused());
    EXPECT_TRUE(app->tree().holds_pause(ForceUpdate::PAUSE));
    EXPECT_FALSE(app->tree().holds_pause(AgePrompt::PAUSE));
}

TEST_F(LiveServicesAppTest, AHeadlessRunKeepsTheChildStatusAndShowsNoPrompt) {
    boot();
    frames(2);
    EXPECT_EQ(app->age_gate().prompt(), nullptr);
    // With a new folder and no prompt the age is never given. The player then counts as a child,
    // and the ad request carries that as the tag value 1.
    EXPECT_TRUE(app->age_gate().is_child());
    EXPECT_FALSE(app->tree().is_paused());
    EXPECT_EQ(app->ads().request_configuration().get("tag_for_child_directed_treatment").as_int(), 1);
}

TEST_F(LiveServicesAppTest, ARunThatDiedIsReportedAtTheNextStartWithItsLog) {
    boot();
    frames(2);
    // The id is kept now because the crash report of the second start must name this session, and
    // the first App is gone by then.
    const std::string first = app->crash().session();
    set_log_echo(false);
    log_error("a logged error of the first run");
    set_log_echo(true);
    frames(1);
    // Dying leaves the flag: copy it aside as the process would leave it.
    const auto flag = folder.user() / Crash::FOLDER / Crash::FLAG_FILE;
    const std::string flag_text = read_file(flag).value_or("");
    app.reset();
    // The order matters: read the flag while the first App lives, end that App, put the flag back,
    // then boot. Written before the reset, the flag could be lost in the orderly shutdown; written
    // after the boot, it would come too late.
    ASSERT_TRUE(write_file_atomic(flag, flag_text));
    boot();
    frames(1);
    // Two separate reports are expected, one for the crash with the first run's log inside and one
    // for the logged error itself. The loop notes each as it comes, so their order in the queue
    // does not matter.
    bool crash_seen = false, error_seen = false;
    for (const Var& r : app->crash().queue()) {
        if (r.get("kind").as_string() == "crash") {
            crash_seen = true;
            EXPECT_EQ(r.get("message").as_string(), "abnormal exit in previous session " + first);
            EXPECT_NE(r.get("log").as_string().find("a logged error of the first run"), std::string::npos);
        }
        error_seen = error_seen || r.get("message").as_string() == "a logged error of the first run";
    }
    EXPECT_TRUE(crash_seen);
    EXPECT_TRUE(error_seen);
}

// Every text of the labels and buttons under `n`, in tree order.
void texts_of(const Node& n, std::vector<std::string>& out) {
    // Texts are appended and the vector is never cleared here, so a caller that reuses one empties
    // it first.
    if (auto* l = dynamic_cast<const Label*>(&n)) out.push_back(l->text());
    if (auto* b = dynamic_cast<const Button*>(&n)) out.push_back(b->text());
    for (size_t i = 0; i < n.get_child_count(); ++i) texts_of(*n.get_child(i), out);
}

bool has_text(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

TEST_F(LiveServicesAppTest, TheInboxShowsEachMailWithItsOneButtonAndReadsWhatItShows) {
    boot();
    frames(2);
    Mailbox& box = app->mailbox();
    const int64_t now = box.now();
    // The three mails cover the cases: a has no attachment, b has an unclaimed one, and c has one
    // already claimed and is past its expiry. The casts to long long match %lld where int64_t is a
    // different type.
    ASSERT_TRUE(box.accept_list(*Var::parse(format(
        R"({"unread": 3, "mails": [
            {"id": "a", "title": "Plain note", "from": "Team", "read": false, "claimed": false, "expires": %lld},
            {"id": "b", "title": "Gift", "from": "Team", "read": false, "claimed": false, "expires": %lld,
             "attachments": [{"type": "gold", "amount": 5}]},
            {"id": "c", "title": "Old gift", "from": "Team", "read": false, "claimed": true, "expires": %lld,
             "attachments": [{"type": "gold", "amount": 5}]}]})",
        static_cast<long long>(now + 90000), static_cast<long long>(now + 1800), static_cast<long long>(now - 60)))));
    app->events().navigate.emit(Mailbox::SCREEN, Var::dict({{"back", "title"}}));
    frames(10);
    auto* screen = dynamic_cast<InboxScreen*>(app->router().current());
    ASSERT_NE(screen, nullptr);
    // Drawn means read, before any answer from a server.
    EXPECT_EQ(box.unread(), 0);
    std::vector<std::string> texts;
    texts_of(*screen->list(), texts);
    // 90000 s is 25 hours and reads as 1d. Both the 1800 s left on b and the expiry 60 s ago on c
    // read as 1h, so the shown time does not go below one hour.
    EXPECT_TRUE(has_text(texts, "expires in 1d"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "expires in 1h"), 2);
    // Only b still has something to claim. The other two get the delete button, a for having no
    // attachment and c for being claimed.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "MAIL_CLAIM"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "MAIL_DELETE"), 2);
    EXPECT_EQ(screen->status_label()->text(), "MAIL_OFFLINE");
    EXPECT_EQ(screen->back_to, "title");

    // Offline nothing can be claimed: the player is told so, in words (a
    // toast is shown as given, never as a key).
    std::vector<std::string> toasts;
    app->events().toast.connect([&](const std::string& t) { toasts.push_back(t); });
    // The button is activated directly, without a pointer event, and 30 frames give the toast time
    // to come.
    screen->claim_all_button()->activate();
    frames(30);
    EXPECT_TRUE(has_text(toasts, "Nothing to claim"));
    EXPECT_FALSE(has_text(toasts, "MAIL_NOTHING"));

    // The list is read with no frame in between, so accepting mails must rebuild the open screen
    // at once. The exact comparison also proves that no row of the old mails is left.
    ASSERT_TRUE(box.accept_list(*Var::parse(R"({"mails": []})")));
    texts.clear();
    texts_of(*screen->list(), texts);
    EXPECT_EQ(texts, std::vector<std::string>{"MAIL_EMPTY"});
}

}  // namespace
}  // namespace fw
