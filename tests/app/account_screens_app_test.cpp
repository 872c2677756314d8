// The account, avatar and support screens in the whole game, headless and
// offline.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "account/account_api.hpp"
#include "account/account_screen.hpp"
#include "account/account_screens.hpp"
#include "account/avatar_picker.hpp"
#include "account/support_screen.hpp"
#include "app/app.hpp"
#include "contracts/events.hpp"
#include "cosmetics/cosmetics.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "online/online.hpp"
#include "server_app.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

// Collects label and button texts depth first, a parent before its children. Text typed into a
// LineEdit is not collected.
void all_texts(const Node& n, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<const Label*>(&n)) out.push_back(l->text());
    if (auto* b = dynamic_cast<const Button*>(&n)) out.push_back(b->text());
    for (size_t i = 0; i < n.get_child_count(); ++i) all_texts(*n.get_child(i), out);
}

// Stays suspended until the signal fires, then returns an empty string, which run_job answers with
// its own success toast. The signal is held by reference and must outlive the task.
Task<std::string> wait_then_ok(Signal<>& release) {
    co_await wait_signal(release);
    co_return std::string();
}

class AccountScreensAppTest : public ::testing::Test {
protected:
    // The toast listener is connected after two frames, so toasts from the start-up itself stay
    // out of the list.
    void SetUp() override {
        app = test::headless_app(folder.user());
        frames(2);
        app->events().toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    // Steps the main loop by hand at a fixed 1/60 s, so a test decides how much game time passes.
    // Log echo is off only while the frames run.
    void frames(int n) {
        set_log_echo(false);
        for (int i = 0; i < n; ++i) app->loop().iteration(1.0 / 60.0);
        set_log_echo(true);
    }
    // Goes through the navigate event as the game does, then gives the router ten frames to
    // switch. The result is null if a screen of another type is current, so callers check it
    // first.
    template <class T>
    T* open(const char* screen, Var args) {
        app->events().navigate.emit(screen, args);
        frames(10);
        return dynamic_cast<T*>(app->router().current());
    }
    AccountScreen* account() {
        return open<AccountScreen>(AccountScreen::SCREEN,
                                   Var::dict({{"scene", AccountScreen::SCENE_PATH}, {"back", "settings"}}));
    }
    std::vector<std::string> texts(const Node& n) {
        std::vector<std::string> out;
        all_texts(n, out);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& t) {
        return std::find(v.begin(), v.end(), t) != v.end();
    }
    Button* button(Node& n, const std::string& name) { return dynamic_cast<Button*>(n.find_child(name)); }

    // Declared before the app, so the folder is destroyed after it and outlives whatever the app
    // still does with its files.
    test::TestFolder folder{"fw_account_app"};
    std::unique_ptr<App> app;
    std::vector<std::string> toasts;
};

TEST_F(AccountScreensAppTest, OfflineTheMainViewSaysSoAndDeleteNeedsTheExactWord) {
    AccountScreen* screen = account();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->back_to, "settings");
    frames(5);
    auto t = texts(*screen->column());
    EXPECT_TRUE(has(t, "Status: Offline   ID: "));
    EXPECT_TRUE(has(t, "You are offline. Connect to manage your account."));
    EXPECT_TRUE(has(t, "Last backup: never"));

    screen->show_view("delete");
    frames(2);
    auto* field = dynamic_cast<LineEdit*>(screen->column()->find_child("Field"));
    ASSERT_NE(field, nullptr);
    // Wrong case, extra words and an empty field are each refused with the same toast, and the
    // view stays where it is. The field pointer is reused in each round, which relies on a refusal
    // not rebuilding the view.
    for (const char* typed : {"delete", "DELETE please", ""}) {
        toasts.clear();
        field->set_text(typed);
        button(*screen->column(), "Delete forever")->activate();
        frames(2);
        EXPECT_EQ(toasts, std::vector<std::string>{"Type DELETE to confirm"}) << typed;
        EXPECT_EQ(screen->view(), "delete");
    }
    // Surrounding spaces pass the check; offline the deletion itself fails.
    toasts.clear();
    field->set_text("  DELETE ");
    button(*screen->column(), "Delete forever")->activate();
    frames(2);
    // A different toast than before shows that the word was accepted and that the connection
    // stopped the deletion.
    EXPECT_EQ(toasts, std::vector<std::string>{"You are offline"});
    EXPECT_EQ(screen->view(), "delete");
}

TEST_F(AccountScreensAppTest, OneJobAtATimeAndTheSignOutWarningWithoutSignIn) {
    AccountScreen* screen = account();
    ASSERT_NE(screen, nullptr);
    Signal<> release;
    // The lambda is no coroutine itself. It passes the signal on as an argument, so the suspended
    // task refers to the signal and not to the lambda's captures, which may be gone by then.
    auto waiting = [&release]() -> Task<std::string> { return wait_then_ok(release); };
    EXPECT_TRUE(screen->run_job(waiting, "First"));
    // A second job is refused while the first waits, and it is not queued either: after the
    // release only "First" is toasted.
    EXPECT_FALSE(screen->run_job(waiting, "Second"));
    EXPECT_TRUE(screen->busy());
    release.emit();
    frames(2);
    EXPECT_EQ(toasts, std::vector<std::string>{"First"});
    EXPECT_FALSE(screen->busy());
    EXPECT_EQ(screen->view(), "main");

    screen->show_view("signout");
    frames(2);
    EXPECT_TRUE(has(texts(*screen->column()),
                    "This account has no email, Google or Apple login. If you sign out you will NOT be able to get "
                    "this progress back."));
    // Hands over account details directly, as no server answers here. An e-mail alone is enough to
    // turn the warning into the backup text, and the open view refreshes without another show_view
    // call.
    screen->take_info(Var::dict({{"email", "a@example.org"}}));
    frames(2);
    EXPECT_TRUE(has(texts(*screen->column()),
                    "Your progress is backed up to the cloud, then this device starts a fresh guest profile."));
    screen->show_view("reset");
    frames(2);
    EXPECT_TRUE(has(texts(*screen->column()), "Send code"));
}

TEST_F(AccountScreensAppTest, AFailedFetchKeepsTheSameAccountsEmailButNotAnothers) {
    AccountScreen* screen = account();
    ASSERT_NE(screen, nullptr);
    const std::string add = "Add an email and password to keep your progress and sign in on other devices.";
    // Set by hand because no sign-in happens offline. The kept details belong to this id, which
    // the last part of the test changes.
    app->online().user_id = "fern-1";
    screen->take_info(Var::dict({{"email", "a@example.org"}, {"display_name", "Fern"}}));
    frames(2);
    ASSERT_TRUE(has(texts(*screen->column()), "Email: a@example.org"));

    // A password reset ends the session, so the refetch after it fails.
    screen->take_info(Var::dict({{"error", "The session has ended; sign in again"}}));
    frames(2);
    auto t = texts(*screen->column());
    EXPECT_TRUE(has(t, "Email: a@example.org"));
    EXPECT_FALSE(has(t, add));
    // The error takes the place of "You are offline" in the usual sentence, so the player sees the
    // actual reason.
    EXPECT_TRUE(has(t, "The session has ended; sign in again. Connect to manage your account."));
    EXPECT_EQ(screen->info().get("display_name").as_string(), "Fern");

    // A fresh answer replaces what was kept: the e-mail was unlinked.
    screen->take_info(Var::dict({{"display_name", "Fern"}}));
    frames(2);
    EXPECT_TRUE(has(texts(*screen->column()), add));

    // Another account's failed fetch shows nothing of the one before.
    screen->take_info(Var::dict({{"email", "a@example.org"}}));
    // The id changes between the good answer and the failed one, so the e-mail kept for fern-1
    // must not appear for moss-2.
    app->online().user_id = "moss-2";
    screen->take_info(Var::dict({{"error", "You are offline"}}));
    frames(2);
    t = texts(*screen->column());
    EXPECT_FALSE(has(t, "Email: a@example.org"));
    EXPECT_TRUE(has(t, add));
}

TEST_F(AccountScreensAppTest, ThePickerDimsWhatIsNotOwnedAndEquipsWhatIs) {
    auto* picker = open<AvatarPicker>(AvatarPicker::SCREEN, Var::dict({{"back", "profile"}}));
    ASSERT_NE(picker, nullptr);
    Cosmetics& cos = app->cosmetics();
    // The loop has to end on "avatar": the equip step below presses a button in the grid as the
    // last round left it.
    for (const char* kind : {"frame", "avatar"}) {
        picker->show_kind(kind);
        frames(2);
        const auto ids = cos.list(kind);
        size_t owned = 0;
        for (const auto& id : ids) owned += cos.owns(id) ? 1 : 0;
        // With 3 of 8 frames owned, for example, the label reads "3 / 8 frames owned".
        EXPECT_EQ(picker->count_label()->text(),
                  std::to_string(owned) + " / " + std::to_string(ids.size()) + " " + kind + "s owned");
        ASSERT_EQ(picker->grid()->get_child_count(), ids.size());
        size_t dimmed = 0;
        for (size_t i = 0; i < picker->grid()->get_child_count(); ++i) {
            auto* cell = dynamic_cast<CanvasItem*>(picker->grid()->get_child(i));
            // An alpha below 1 is what marks a cell as not owned.
            const bool dim = cell->modulate().a < 1.0;
            dimmed += dim ? 1 : 0;
            // Owned items come first.
            EXPECT_EQ(dim, i >= owned) << kind << " " << i;
        }
        EXPECT_EQ(dimmed, ids.size() - owned);
    }
    // Equipping an owned avatar marks it equipped.
    const auto ids = cos.list("avatar");
    // Looks for an owned avatar that is not worn at the moment. A profile without one has nothing
    // to equip, so the step is skipped.
    auto mine = std::find_if(ids.begin(), ids.end(),
                             [&](const std::string& id) { return cos.owns(id) && cos.equipped("avatar") != id; });
    if (mine != ids.end()) {
        // Finds the first button of that name. The lookup after the press starts from the grid
        // again, since equipping may have renamed or replaced the button.
        Button* equip = button(*picker->grid(), "Equip");
        ASSERT_NE(equip, nullptr);
        equip->activate();
        frames(2);
        EXPECT_NE(button(*picker->grid(), "Equipped"), nullptr);
    }
    std::vector<std::string> went;
    app->events().navigate.connect([&](const std::string& screen, const Var& args) {
        went.push_back(screen + ":" + args.get("back").as_string());
    });
    picker->go_back();
    // The picker was opened with "profile" as its way back; the profile in turn is given "title",
    // so going back twice does not lead into the picker again.
    EXPECT_EQ(went, std::vector<std::string>{"profile:title"});
}

TEST_F(AccountScreensAppTest, SupportTabsFaqFormAndTickets) {
    // The tab argument opens the form directly, without a show_tab call.
    auto* support =
        open<SupportScreen>(SupportScreen::SCREEN, Var::dict({{"scene", SupportScreen::SCENE_PATH}, {"tab", 1}}));
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->tab(), 1);
    frames(2);
    ASSERT_NE(support->subject_field(), nullptr);
    EXPECT_EQ(support->subject_field()->max_length(), 120);
    EXPECT_EQ(support->subject_field()->placeholder_text(), "Subject (up to 120 characters)");
    // Offline the ticket cannot go: the toast says why.
    support->send();
    frames(3);
    EXPECT_EQ(toasts, std::vector<std::string>{"You are offline"});
    // A failed send must clear the sending state again, or the form would stay blocked.
    EXPECT_FALSE(support->sending());

    support->show_tab(0);
    frames(2);
    size_t questions = 0;
    // Searching backwards from position 0 can only match at the start, so this counts the children
    // whose names begin with "Question".
    for (size_t i = 0; i < support->area()->get_child_count(); ++i)
        questions += support->area()->get_child(i)->name().rfind("Question", 0) == 0 ? 1 : 0;
    EXPECT_GE(questions, 5u);
    support->show_tab(2);
    frames(3);
    EXPECT_TRUE(has(texts(*support->area()), "No tickets yet."));

    // The time is in seconds since 1970, so 86400 is one day later, 1970-01-02. A ticket without a
    // status shows as OPEN, and a given status is put in capitals.
    EXPECT_EQ(SupportScreen::ticket_head(Var::dict({{"id", "ab12"}, {"created", 86400}})), "#ab12  1970-01-02  [OPEN]");
    EXPECT_EQ(SupportScreen::ticket_head(Var::dict({{"id", "x"}, {"created", 0}, {"status", "answered"}})),
              "#x  1970-01-01  [ANSWERED]");
}

// The same screens against a real game server started in the test.
class AccountScreensLiveTest : public ::testing::Test {
protected:
    // The server has to start first, because its port goes into the address that the app is given.
    void SetUp() override {
        server::Config config = test::test_server_config(folder.path(), "account-screens-secret-0123456789abcdef");
        config.io_threads = 2;
        config.workers = 2;
        server = std::make_unique<server::ServerApp>(config);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        const std::string address = "127.0.0.1:" + std::to_string(server->port()) + ":http";
        ::setenv("FERNWHISK_SERVER", address.c_str(), 1);
        ::setenv("FERNWHISK_AUTOLOGIN", "1", 1);
        // The two variables are set only around this call, so the app sees them while later tests
        // in the same process do not inherit them.
        app = test::headless_app(folder.user());
        ::unsetenv("FERNWHISK_SERVER");
        ::unsetenv("FERNWHISK_AUTOLOGIN");
        app->events().toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    void TearDown() override {
        // The client goes first, while its server is still there to talk to.
        app.reset();
        server.reset();
    }
    // Runs frames until the condition holds or ten real seconds have passed. The short sleep
    // leaves time for the server's threads, and the final check still counts a condition met in
    // the last frame.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        set_log_echo(false);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            app->loop().iteration(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        set_log_echo(true);
        return done();
    }
    bool toasted(const std::string& t) const { return std::find(toasts.begin(), toasts.end(), t) != toasts.end(); }
    // The screen's field with this placeholder.
    static LineEdit* field(Node& n, const std::string& placeholder) {
        // Returns the first match depth first, or null. Callers search again after each step, as a
        // rebuilt view has new fields.
        if (auto* f = dynamic_cast<LineEdit*>(&n); f && f->placeholder_text() == placeholder) return f;
        for (size_t i = 0; i < n.get_child_count(); ++i)
            if (LineEdit* f = field(*n.get_child(i), placeholder)) return f;
        return nullptr;
    }
    // ASSERT_NE leaves only this function, so with a missing button the calling test is marked
    // failed but carries on.
    static void press(Node& n, const std::string& name) {
        auto* b = dynamic_cast<Button*>(n.find_child(name));
        ASSERT_NE(b, nullptr) << name;
        b->activate();
    }

    test::TestFolder folder{"fw_account_live"};
    std::unique_ptr<server::ServerApp> server;
    std::unique_ptr<App> app;
    std::vector<std::string> toasts;
};

TEST_F(AccountScreensLiveTest, RegisterSendACodeAndSignOutThroughTheScreen) {
    ASSERT_TRUE(frames_until([&] { return app->online().is_online(); }));
    // Kept to compare with the account that follows the sign-out.
    const std::string guest = app->online().user_id;
    app->events().navigate.emit(AccountScreen::SCREEN, Var::dict({{"scene", AccountScreen::SCENE_PATH}}));
    AccountScreen* screen = nullptr;
    // The current screen is fetched anew each round, and the display name shows that the account
    // details have arrived.
    ASSERT_TRUE(frames_until([&] {
        screen = dynamic_cast<AccountScreen*>(app->router().current());
        return screen && screen->info().has("display_name");
    }));
    field(*screen->column(), "Email")->set_text("fern@example.org");
    field(*screen->column(), "Password (8+)")->set_text("password1");
    press(*screen->column(), "Register");
    ASSERT_TRUE(frames_until([&] { return toasted("Email login added"); }));
    // The toast and the refreshed details arrive separately, so each gets its own wait.
    ASSERT_TRUE(frames_until([&] { return screen->info().get("email").as_string() == "fern@example.org"; }));
    // With an e-mail the main view offers the password change instead.
    EXPECT_TRUE(frames_until([&] { return field(*screen->column(), "Current password") != nullptr; }));

    press(*screen->column(), "Forgot password?");
    ASSERT_TRUE(frames_until([&] { return screen->column()->find_child("Send code") != nullptr; }));
    EXPECT_EQ(screen->view(), "reset");
    // The known address is carried into the reset form, and it must still be there after the code
    // was requested.
    EXPECT_EQ(field(*screen->column(), "Email")->text(), "fern@example.org");
    press(*screen->column(), "Send code");
    ASSERT_TRUE(frames_until([&] { return toasted("If that email has an account, check your inbox"); }));
    EXPECT_EQ(screen->view(), "reset");
    ASSERT_NE(field(*screen->column(), "Email"), nullptr);
    EXPECT_EQ(field(*screen->column(), "Email")->text(), "fern@example.org");
    // The toast is worded to fit both cases, so the file in the outbox is what shows that the
    // server sent something.
    EXPECT_FALSE(std::filesystem::is_empty(folder.path() / "server" / "outbox"));

    screen->show_view("signout");
    ASSERT_TRUE(frames_until([&] { return screen->column()->find_child("Sign out") != nullptr; }));
    press(*screen->column(), "Sign out");
    // Being online alone could still mean the old session, so the toast must have come as well.
    ASSERT_TRUE(frames_until([&] { return toasted("Signed out") && app->online().is_online(); }));
    // A new id shows that the device now has a fresh guest and not the registered account.
    EXPECT_NE(app->online().user_id, guest);
    EXPECT_FALSE(app->online().user_id.empty());
}

TEST(AccountFaq, OnlyAListOfQuestionsAndAnswersCounts) {
    test::TestFolder dir{"fw_faq"};
    const auto file = dir.path() / "faq.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // read_faq opens the file.
    auto write = [&](const char* text) { std::ofstream(file) << text; };
    write(R"({"q": "not a list", "a": "x"})");
    EXPECT_TRUE(read_faq(file).empty());
    // The entry without an answer and the bare number are dropped while the rest is kept, so Q2
    // moves from index 3 to index 1.
    write("[{\"q\": \"Q1\", \"a\": \"A1\"}, {\"q\": \"no answer\"}, 5, {\"q\": \"Q2\", \"a\": \"A2\"}]");
    Var faq = read_faq(file);
    ASSERT_EQ(faq.size(), 2u);
    EXPECT_EQ(faq.at(1).get("q").as_string(), "Q2");
    // Broken JSON and a missing file both give an empty list instead of an error.
    write("[oops");
    EXPECT_TRUE(read_faq(file).empty());
    EXPECT_TRUE(read_faq(dir.path() / "missing.json").empty());
    // The packaged one answers the questions players ask most.
    EXPECT_GE(read_faq(std::filesystem::path(FW_SOURCE_ROOT) / "data" / "account" / "faq.json").size(), 5u);
}

}  // namespace
}  // namespace fw
