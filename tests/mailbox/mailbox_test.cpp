// The mailbox against a real game server started in the test.

#include "mailbox/mailbox.hpp"

#include <gtest/gtest.h>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Runs a Mailbox against a live server and records what it pays out and which toasts it raises, in
// place of a real wallet and screen.
class MailboxTest : public ::testing::Test {
protected:
    // The server has to be up first, since the mailbox works through `live.online`; a failed start
    // stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(live.start());
        save.load_profile();
        Mailbox::Hooks hooks;
        // Ordinary rewards are kept as JSON text and event currency as "event:id:amount", so one
        // list shows both the order of payment and which hook was used.
        hooks.grant = [this](const Var& r) { granted.push_back(r.dump()); };
        hooks.add_event_currency = [this](const std::string& id, int64_t n) {
            granted.push_back("event:" + id + ":" + std::to_string(n));
        };
        hooks.reward_text = [](const Var& r) { return r.get("type").as_string(); };
        mailbox = std::make_unique<Mailbox>(events, live.online, save, hooks);
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    // Releases the mailbox while the two lists its hooks write to still exist. They are declared
    // after it, so ordinary member destruction would free them first.
    void TearDown() override { mailbox.reset(); }
    template <class T>
    T finish(Task<T> t) {
        return live.finish(std::move(t));
    }
    // Puts the mail straight into the server's store for the signed-in user and returns its id.
    // The client knows nothing of it until the next refresh or claim_all.
    std::string send(const std::string& attachments, int64_t expires_ms = 0) {
        return live.server->store().mail_send(live.online.user_id, "Gift", "Team", "", attachments, expires_ms);
    }

    test::TestFolder folder{"fw_mailbox"};
    Events events;
    test::LiveGateway live{events, folder.path(), "mailbox-test-secret-0123456789abcdef"};
    Files files{folder.root(), folder.user()};
    Save save{events, files};
    std::unique_ptr<Mailbox> mailbox;
    std::vector<std::string> granted;
    std::vector<std::string> toasts;
};

TEST_F(MailboxTest, SignInListsAndShowingReadsEveryMail) {
    for (int i = 0; i < 3; ++i) send("[]");
    std::vector<int64_t> counts;
    // Connected before the refresh, so the first count of 3 is recorded too; each mark_read then
    // adds one lower value.
    mailbox->unread_changed.connect([&](int64_t n) { counts.push_back(n); });
    finish(mailbox->refresh());
    ASSERT_EQ(mailbox->mails().size(), 3u);
    EXPECT_EQ(mailbox->unread(), 3);
    for (size_t i = 0; i < 3; ++i) mailbox->mark_read(mailbox->mails().at(i).get("id").as_string());
    // Down to 0 before the server answers.
    EXPECT_EQ(mailbox->unread(), 0);
    EXPECT_EQ(counts, (std::vector<int64_t>{3, 2, 1, 0}));
    // The three "mail_read" calls nobody waits for reach the server.
    EXPECT_TRUE(live.pump_until([this] { return live.server->store().mail_list(live.online.user_id).second == 0; }));
    // Asked only once the server has the reads; the fresh list must agree with the count the
    // client had already lowered by itself.
    finish(mailbox->refresh());
    EXPECT_EQ(mailbox->unread(), 0);
}

TEST_F(MailboxTest, AClaimIsGrantedOnceEvenWhenItsReplyWasLost) {
    const std::string id = send(R"([{"type":"gold","amount":100},{"type":"event_currency","id":"acorns","amount":5}])");
    finish(mailbox->refresh());
    // The first claim reached the server but its reply never came back.
    Var payload = Var::dict();
    payload["id"] = id;
    // Calls the server directly, past the mailbox, so the mail is claimed there while no hook runs
    // and the profile has no mark for it.
    ASSERT_TRUE(finish(live.online._rpc("mail_claim", payload)));
    EXPECT_TRUE(granted.empty());
    // Retry from the same session: the server answers the same attachments.
    EXPECT_TRUE(finish(mailbox->claim(id)));
    EXPECT_EQ(granted, (std::vector<std::string>{R"({"type":"gold","amount":100})", "event:acorns:5"}));
    EXPECT_EQ(toasts, (std::vector<std::string>{"+gold", "+event_currency"}));
    // This mark in the profile is what stops a second payment, because the server repeats its
    // answer to each retry.
    EXPECT_TRUE(save.profile().get(Mailbox::CLAIMED_KEY).has(id));
    // Asked again, the server still says yes; the profile pays nothing twice.
    EXPECT_TRUE(finish(mailbox->claim(id)));
    EXPECT_EQ(granted.size(), 2u);
    EXPECT_EQ(finish(mailbox->claim_all()), 0);
}

// Each bad attachment breaks one rule: negative, fractional, text instead of a number, unknown
// kind, above the cap, event currency without an id. They are dropped one by one, so the valid 10
// gold at the end is still paid.
TEST_F(MailboxTest, OnlyPositiveWholeCappedAmountsOfKnownKindsArePaid) {
    // Stored straight into the database, past the operator's checks.
    const std::string id = send(R"([{"type":"gold","amount":-5},{"type":"gems","amount":2.5},)"
                                R"({"type":"gold","amount":"9"},{"type":"diamonds","amount":1},)"
                                R"({"type":"gems","amount":1000001},{"type":"event_currency","amount":3},)"
                                R"({"type":"gold","amount":10}])");
    set_log_echo(false);
    EXPECT_EQ(finish(mailbox->claim_all()), 1);
    set_log_echo(true);
    EXPECT_EQ(granted, (std::vector<std::string>{R"({"type":"gold","amount":10})"}));
    // The mail counts as claimed although most of its attachments were dropped, so they are not
    // tried again.
    EXPECT_TRUE(save.profile().get(Mailbox::CLAIMED_KEY).has(id));
}

TEST_F(MailboxTest, NothingToClaimAndDeletes) {
    const std::string id = send("[]");
    EXPECT_EQ(finish(mailbox->claim_all()), 0);
    EXPECT_EQ(mailbox->mails().size(), 1u);  // refreshed all the same
    // An empty mail has nothing to pay, so a claim reports false; a delete works once and then
    // reports false, as the mail is gone.
    EXPECT_FALSE(finish(mailbox->claim(id)));
    EXPECT_TRUE(finish(mailbox->delete_mail(id)));
    EXPECT_TRUE(mailbox->mails().empty());
    EXPECT_FALSE(finish(mailbox->delete_mail(id)));
}

TEST(MailboxText, TimeLeft) {
    struct Case {
        int64_t left;
        // Days appear only above 86400 seconds, so exactly one day reads "24h". Hours round down,
        // 7300 / 3600 giving 2, and never go below 1, even for a time already past.
        const char* text;
    } cases[] = {{90000, "1d"}, {86401, "1d"}, {86400, "24h"}, {1800, "1h"}, {7300, "2h"}, {-50, "1h"}};
    for (const Case& c : cases) EXPECT_EQ(Mailbox::time_left_text(c.left), c.text) << c.left;
}

TEST(MailboxList, OnlyAnObjectWithMailsIsTaken) {
    test::TestFolder folder{"fw_mailbox_list"};
    Events events;
    Online online{events};
    Files files{folder.root(), folder.user()};
    Save save{events, files};
    Mailbox box(events, online, save, {});
    int changed = 0;
    box.mails_changed.connect([&] { ++changed; });
    // A reply that is no object, or has no "mails" key, is refused whole: no signal, and the
    // unread count of 4 is not taken.
    EXPECT_FALSE(box.accept_list(Var::array()));
    EXPECT_FALSE(box.accept_list(*Var::parse(R"({"unread": 4})")));
    EXPECT_EQ(changed, 0);
    // The key is there but holds no list: the reply is accepted as an empty mailbox, and the
    // unread count still comes from the reply.
    EXPECT_TRUE(box.accept_list(*Var::parse(R"({"mails": "nope", "unread": 2})")));
    EXPECT_TRUE(box.mails().empty());
    EXPECT_EQ(box.unread(), 2);
    EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace fw
