/*
 * Drives the safety dialog as a player would: a button is found by node name, activated, and a
 * frame is run before the next page is read. The dialog works on a real Safety whose calls are
 * scripted, so a test sees both the text shown and the block list or payload behind it. Answers
 * must be queued before the press that needs them. The block list lives in Safety, not in the
 * dialog, so it carries over from one dialog to the next.
 */
#include "safety/ui/safety_ui.hpp"

#include "engine/ui/containers.hpp"
#include "safety/safety.hpp"
#include "support/node_walk.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

// Builds a block list answer. Every entry needs a name here, as null is not handled.
Var users(std::initializer_list<std::pair<const char*, const char*>> list) {
    Var arr = Var::array();
    for (const auto& [id, name] : list) arr.push_back(Var::dict({{"user_id", id}, {"name", name}}));
    return Var::dict({{"users", arr}});
}

class SafetyUiTest : public RunScreenFixture {
protected:
    // boot() runs first, because it prepares the fixture that the dialogs are built on. Safety is
    // not started, so the tests fill the list through answers or accept_list().
    SafetyUiTest() {
        boot();
        Safety::Hooks hooks;
        hooks.own_id = [] { return std::string("me"); };
        safety = std::make_unique<Safety>(events, calls, files, hooks);
    }
    // Dialogs in the tree refer to `safety`, which is destroyed before the base fixture. They have
    // to go first.
    ~SafetyUiTest() override { clear_tree(); }

    // Opens the menu for the fixed target u2, "Bo", from the clan context. The frame lets the
    // dialog build and settle before a test looks for its buttons. The tree owns the dialog, so
    // the pointer is good until it closes.
    SafetyDialog* open(Var extra = Var::dict()) {
        SafetyDialog* d = SafetyUI::open(env(), "u2", "Bo", "clan", std::move(extra), tree.root());
        d->set_context(&ctx);
        frame();
        return d;
    }
    SafetyUiEnv env() { return {*safety, *services}; }
    std::vector<std::string> button_names(SafetyDialog& d) {
        std::vector<std::string> out;
        for (Button* b : buttons_in(*d.rows())) out.push_back(b->name());
        return out;
    }
    // Looks among the dialog's rows, so the backdrop cannot be pressed this way. A missing button
    // ends this helper but not the test that called it. After a press that closes the dialog, `d`
    // must not be used again.
    void press(SafetyDialog& d, std::string_view name) {
        Button* b = named<Button>(*d.rows(), name);
        ASSERT_NE(b, nullptr) << name;
        b->activate();
        frame();
    }

    ScriptedCalls calls;
    std::unique_ptr<Safety> safety;
};

TEST_F(SafetyUiTest, ButtonIsDisabledForNobodyAndForOneself) {
    // An empty id and the player's own id leave nobody to report, so the button is there but
    // disabled.
    for (const auto& [id, disabled] :
         std::vector<std::pair<std::string, bool>>{{"", true}, {"me", true}, {"u2", false}}) {
        auto b = SafetyUI::button(env(), id, "X", "friends");
        EXPECT_EQ(b->text(), SafetyUI::LABEL);
        EXPECT_EQ(b->tooltip_text(), "SAFE_REPORT");
        EXPECT_EQ(b->disabled(), disabled) << id;
    }
    auto b = SafetyUI::button(env(), "u2", "Bo", "leaderboard");
    // The tree takes ownership, and the raw pointer is kept for the press.
    Button* raw = tree.root()->add_child(std::move(b));
    raw->activate();
    frame();
    auto* d = named<SafetyDialog>(*tree.root(), "SafetyDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->target(), Var::dict({{"user_id", "u2"}, {"name", "Bo"}, {"context", "leaderboard"}}));
}

TEST_F(SafetyUiTest, MenuOffersTheClanReportOnlyWithAClan) {
    SafetyDialog* plain = open();
    EXPECT_EQ(plain->page(), SafetyDialog::Page::MENU);
    EXPECT_EQ(plain->heading(), "Bo");
    EXPECT_EQ(button_names(*plain), (std::vector<std::string>{"ReportName", "ReportEmote", "Block", "Cancel"}));
    plain->close();
    // The extra keys never replace the target's own.
    SafetyDialog* member = open(Var::dict({{"clan_name", "Moss"}, {"name", "Other"}}));
    EXPECT_EQ(member->target().get("name").as_string(), "Bo");
    EXPECT_EQ(button_names(*member),
              (std::vector<std::string>{"ReportName", "ReportClan", "ReportEmote", "Block", "Cancel"}));
}

TEST_F(SafetyUiTest, ClanReportAsksAboutTheClanAndFilesItsKeys) {
    SafetyDialog* d = open(Var::dict({{"clan_id", "c1"}, {"clan_name", "Moss"}}));
    press(*d, "ReportClan");
    EXPECT_EQ(d->page(), SafetyDialog::Page::REASONS);
    EXPECT_EQ(d->heading(), "Report clan name");
    EXPECT_TRUE(shows_text(*d, "Why are you reporting Moss?"));
    // One button for each reason, plus one that is not a reason.
    EXPECT_EQ(buttons_in(*d->rows()).size(), std::size(Safety::REASONS) + 1);
    calls.answer("report_submit", Var::dict({{"ok", true}, {"id", "r1"}}));
    press(*d, "Reason_hate");
    ASSERT_EQ(calls.calls.size(), 1u);
    // The report is still aimed at the player, and the clan travels in the extra keys given when
    // the dialog was opened.
    EXPECT_EQ(calls.calls[0].payload, Var::dict({{"target_id", "u2"},
                                                 {"target_name", "Bo"},
                                                 {"kind", "clan"},
                                                 {"reason", "hate"},
                                                 {"context", "clan"},
                                                 {"clan_id", "c1"},
                                                 {"clan_name", "Moss"}}));
    EXPECT_EQ(d->page(), SafetyDialog::Page::RESULT);
    EXPECT_EQ(d->message(), "Thanks - our team will review it.");
    press(*d, "Ok");
    // Searched from the root, since `d` may no longer exist after the press.
    EXPECT_EQ(named<SafetyDialog>(*tree.root(), "SafetyDialog"), nullptr);
}

TEST_F(SafetyUiTest, ReportResultTellsFiledRefusedAndFailedApart) {
    struct Case {
        // Empty stands for a call that fails, as opposed to one answered with a refusal.
        std::optional<Var> answer;
        const char* message;
    };
    // The first answer has no "ok" and still counts as filed; an "ok" of false is what makes a
    // refusal.
    const Case cases[] = {
        {Var::dict({{"id", "r1"}}), "Thanks - our team will review it."},
        {Var::dict({{"ok", false}, {"reason", "rate_limited"}}), "Too many reports for now - please try again later."},
        {std::nullopt, "Could not send report (offline?)"},
    };
    for (const Case& c : cases) {
        if (c.answer)
            calls.answer("report_submit", *c.answer);
        else
            calls.fail("report_submit");
        SafetyDialog* d = open();
        press(*d, "ReportName");
        EXPECT_TRUE(shows_text(*d, "Why are you reporting Bo?"));
        press(*d, "Reason_spam");
        EXPECT_EQ(d->message(), c.message);
        d->close();
        // Runs the close through, so the next round starts without the old dialog.
        frame();
    }
}

TEST_F(SafetyUiTest, BlockAndUnblockSayWhatHappened) {
    SafetyDialog* d = open();
    calls.fail("block_add");
    press(*d, "Block");
    EXPECT_EQ(d->message(), "Could not update block list (offline?)");
    // The failed call must not block the player locally either.
    EXPECT_FALSE(safety->is_blocked("u2"));
    d->close();

    d = open();
    calls.answer("block_add", users({{"u2", "Bo"}}));
    press(*d, "Block");
    EXPECT_EQ(d->message(), "Blocked Bo. You will not see them in clans, chat or invites.");
    EXPECT_TRUE(safety->is_blocked("u2"));
    d->close();

    d = open();
    // The menu is built from the current list, so after the block above it offers the way back.
    EXPECT_NE(named<Button>(*d->rows(), "Unblock"), nullptr);
    // An empty list is a valid answer and clears the last entry.
    calls.answer("block_remove", users({}));
    press(*d, "Unblock");
    EXPECT_EQ(d->message(), "Unblocked Bo");
    EXPECT_FALSE(safety->is_blocked("u2"));
}

TEST_F(SafetyUiTest, BlockedPageListsAndUnblocksInPlace) {
    SafetyDialog* empty = SafetyUI::open_blocked(env(), tree.root());
    frame();
    EXPECT_EQ(empty->heading(), "Blocked players");
    EXPECT_TRUE(shows_text(*empty, "Nobody blocked"));
    empty->close();

    // Fills the list directly, without a call, so the one answer queued below belongs to the
    // unblock.
    ASSERT_TRUE(safety->accept_list(users({{"u2", "Bo"}, {"u3", "Cy"}})));
    SafetyDialog* d = SafetyUI::open_blocked(env(), tree.root());
    frame();
    EXPECT_TRUE(shows_text(*d, "Bo"));
    EXPECT_TRUE(shows_text(*d, "Cy"));
    calls.answer("block_remove", users({{"u3", "Cy"}}));
    Node* row = d->rows()->find_child("Row_u2");
    ASSERT_NE(row, nullptr);
    // Searched inside the row of u2, so the press cannot reach a button of u3.
    named<Button>(*row, "Unblock")->activate();
    frame();
    // Unlike an unblock from the menu, this one shows no result page: the list is rebuilt where it
    // is.
    EXPECT_EQ(d->page(), SafetyDialog::Page::BLOCKED);
    EXPECT_FALSE(shows_text(*d, "Bo"));
    EXPECT_TRUE(shows_text(*d, "Cy"));
    press(*d, "Close");
    EXPECT_EQ(named<SafetyDialog>(*tree.root(), "SafetyDialog"), nullptr);
}

TEST_F(SafetyUiTest, BackdropPressCloses) {
    SafetyDialog* d = open();
    // The backdrop is looked up from the dialog itself, because press() searches its rows.
    named<Button>(*d, "Backdrop")->activate();
    frame();
    EXPECT_EQ(named<SafetyDialog>(*tree.root(), "SafetyDialog"), nullptr);
}

}  // namespace
}  // namespace fw::test
