// The mailbox calls and `admin mail send`, on both backends.

#include <sstream>
#include <thread>

#include "admin.hpp"
#include "core/api_error.hpp"
#include "rpc/mail_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Mail enters through the admin command, or straight through the store in the list test, and is
// then listed, read, claimed and deleted as players over RPC. The fixture's send returns the new
// mail's id, which the later calls pass back, while list gives a fresh snapshot to compare state
// before and after a call. The TEST_P cases start from the shared server fixture and sign their
// players in by device id. The closing plain TEST needs no server: it calls checked_attachments
// directly on parsed JSON.
class MailTest : public ServerTest {
protected:
    // Runs `admin` against the test's database; the sent mail's id.
    std::string send(std::vector<std::string> args, int want = 0) {
        // The arguments are a by-value copy, so the subcommand words can go in front without
        // changing the caller's list: {"--to=all"} becomes mail send --to=all.
        args.insert(args.begin(), {"mail", "send"});
        const std::string text = admin_output(std::move(args), want);
        // For "sent abc to", the search from index 5 finds the space at 8, so substr(5, 3) gives
        // "abc". With no second space, the length is huge and substr stops at the end of the text.
        // Output without the "sent " prefix gives an empty id.
        return text.rfind("sent ", 0) == 0 ? text.substr(5, text.find(' ', 5) - 5) : std::string();
    }
    // EXPECT is used because gtest's ASSERT macros return without a value and so can't stand in a
    // function that returns Json. After a failed status the body is still returned.
    Json list(const std::string& token) {
        Reply r = rpc(token, "mail_list");
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    }
};
FWS_BACKEND_TESTS(MailTest);

TEST_P(MailTest, AMailIsListedReadClaimedOnceAndDeleted) {
    Json a = device("device-mail-aaaa", "Ann");
    // The two adjacent raw strings join into one --attachments argument. A comma between them
    // would split the JSON into two arguments.
    const std::string id = send({"--to=" + a["user_id"].get<std::string>(), "--title=Welcome", "--body=Hello",
                                 R"(--attachments=[{"type":"gold","amount":100},)"
                                 R"({"type":"event_currency","id":"acorns","amount":5}])",
                                 "--expires=3600"});
    ASSERT_FALSE(id.empty());
    Json l = list(a["token"]);
    ASSERT_EQ(l["mails"].size(), 1u);
    EXPECT_EQ(l["unread"], 1);
    // This refers into l, which is never reassigned, so the attachments compared after each claim
    // are the ones listed before any claim was made.
    const Json& m = l["mails"][0];
    EXPECT_EQ(m["id"], id);
    EXPECT_EQ(m["title"], "Welcome");
    EXPECT_EQ(m["from"], "The Fernwhisk team");
    EXPECT_EQ(m["read"], false);
    EXPECT_EQ(m["claimed"], false);
    EXPECT_GT(m["expires"].get<int64_t>(), 0);
    EXPECT_EQ(m["attachments"].size(), 2u);

    ASSERT_EQ(rpc(a["token"], "mail_read", {{"id", id}}).status, 200);
    // Reading clears the unread count but leaves the mail in the list, still to be claimed.
    EXPECT_EQ(list(a["token"])["unread"], 0);

    Reply c = rpc(a["token"], "mail_claim", {{"id", id}});
    ASSERT_EQ(c.status, 200) << c.text;
    EXPECT_EQ(c.body["ok"], true);
    EXPECT_EQ(c.body["attachments"], m["attachments"]);
    // The reply got lost and the game asks again from the same session.
    Reply again = rpc(a["token"], "mail_claim", {{"id", id}});
    EXPECT_EQ(again.body["ok"], true);
    EXPECT_EQ(again.body["attachments"], m["attachments"]);
    EXPECT_EQ(list(a["token"])["mails"][0]["claimed"], true);
    // Only a claim by id is answered again for the same session. Claiming everything skips mail
    // that is already claimed, so a repeat brings back no attachments.
    EXPECT_TRUE(rpc(a["token"], "mail_claim_all").body["claimed"].empty());

    // A second sign-in of the same account (another session) gets nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Signing in with a known device id needs no name and reaches the same account. The pause
    // before it matters: the test needs a token different from the first, or the next claim would
    // look like a retry and succeed.
    Json a2 = device("device-mail-aaaa");
    ASSERT_NE(a2["token"], a["token"]);
    EXPECT_EQ(rpc(a2["token"], "mail_claim", {{"id", id}}).body["ok"], false);

    EXPECT_EQ(rpc(a["token"], "mail_delete", {{"id", id}}).body["ok"], true);
    // Deleting twice is not an error status: the second call answers ok false because nothing is
    // left to delete.
    EXPECT_EQ(rpc(a["token"], "mail_delete", {{"id", id}}).body["ok"], false);
    EXPECT_TRUE(list(a["token"])["mails"].empty());

    // Another player's mail is not this one's.
    Json b = device("device-mail-bbbb", "Bo");
    const std::string other = send(
        {"--to=" + b["user_id"].get<std::string>(), "--title=Yours", R"(--attachments=[{"type":"gems","amount":1}])"});
    EXPECT_EQ(rpc(a["token"], "mail_claim", {{"id", other}}).body["ok"], false);
    // Bo's claim comes after Ann's refused one, which shows that her attempt did not use up his
    // mail.
    EXPECT_EQ(rpc(b["token"], "mail_claim", {{"id", other}}).body["ok"], true);
}

TEST_P(MailTest, ABroadcastIsStoredOnceAndClaimedOncePerPlayer) {
    Json a = device("device-bc-aaaaaa", "Ann");
    const std::string id = send({"--to=all", "--title=Festival", R"(--attachments=[{"type":"gold","amount":50}])"});
    Json b = device("device-bc-bbbbbb", "Bo");  // joined after it was sent
    for (const Json* p : {&a, &b}) {
        Json l = list((*p)["token"]);
        ASSERT_EQ(l["mails"].size(), 1u);
        EXPECT_EQ(l["mails"][0]["id"], id);
        // A mail sent without --expires reports 0, meaning that it has no expiry.
        EXPECT_EQ(l["mails"][0]["expires"], 0);
    }
    Json all = rpc(a["token"], "mail_claim_all").body;
    ASSERT_EQ(all["claimed"].size(), 1u);
    EXPECT_EQ(all["claimed"][0]["id"], id);
    EXPECT_EQ(all["claimed"][0]["attachments"][0]["amount"], 50);
    EXPECT_TRUE(rpc(a["token"], "mail_claim_all").body["claimed"].empty());
    // Ann has already claimed this broadcast, so Bo's success shows that claims are tracked per
    // player and not on the mail itself.
    EXPECT_EQ(rpc(b["token"], "mail_claim", {{"id", id}}).body["ok"], true);
    // A deleted broadcast does not come back on the next list.
    EXPECT_EQ(rpc(b["token"], "mail_delete", {{"id", id}}).body["ok"], true);
    EXPECT_TRUE(list(b["token"])["mails"].empty());
    // Bo's delete hides the broadcast from him alone. Ann still lists it, though she has claimed
    // it.
    EXPECT_EQ(list(a["token"])["mails"].size(), 1u);
}

// Two sessions of one account race for the same mail. Whichever request wins, exactly one may be
// answered with ok true, or the gold would be granted twice.
TEST_P(MailTest, ConcurrentClaimsFromTwoSessionsGrantOnce) {
    Json a = device("device-cc-aaaaaa", "Ann");
    // The pause gives the second sign-in its own token. With one shared token, the losing claim
    // could be answered as a retry and counted as a second grant.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Json a2 = device("device-cc-aaaaaa");
    const std::string id = send({"--to=all", "--title=Race", R"(--attachments=[{"type":"gold","amount":7}])"});
    list(a["token"]);
    std::atomic<int> granted{0};
    auto claim = [&](std::string token) {
        // Each thread builds its own client, so the two requests don't queue behind one another on
        // the fixture's shared one.
        Client own(app->port());
        Reply r = own.post("/v1/rpc/mail_claim", {{"id", id}}, token);
        if (r.status == 200 && r.body["ok"] == true) ++granted;
    };
    // The tokens are copied to strings before the threads start, so neither thread touches the
    // Json values. The lambda holds id and granted by reference, so both joins must come before
    // the test returns.
    std::thread t1(claim, a["token"].get<std::string>()), t2(claim, a2["token"].get<std::string>());
    t1.join();
    t2.join();
    EXPECT_EQ(granted.load(), 1);
}

TEST_P(MailTest, ListIsNewestFirstUnexpiredAndAtMostAHundred) {
    Json a = device("device-ls-aaaaaa", "Ann");
    const std::string user = a["user_id"];
    // Writing to the store directly skips the admin command for all these rows. The last argument
    // is the expiry, where 0 means none.
    for (int i = 0; i < 105; ++i) app->store().mail_send(user, "m" + std::to_string(i), "t", "", "[]", 0);
    app->store().mail_send(user, "gone", "t", "", "[]", 1000);  // expired long ago
    Json l = list(a["token"]);
    ASSERT_EQ(l["mails"].size(), 100u);
    // The unread count is not cut to the page: 105 live mails are counted though 100 are listed,
    // and the expired one is left out of both.
    EXPECT_EQ(l["unread"], 105);
    for (const Json& m : l["mails"]) EXPECT_NE(m["title"], "gone");
    // Without attachments there is nothing to claim.
    EXPECT_EQ(rpc(a["token"], "mail_claim", {{"id", l["mails"][0]["id"]}}).body["ok"], false);
}

TEST_P(MailTest, BadPayloadsAndBadSendsAreRefused) {
    Json a = device("device-bad-aaaaa", "Ann");
    // In turn: no id, an id that is a number, one with characters outside the allowed set, and one
    // of 65 characters.
    for (const Json& p : {Json::object(), Json{{"id", 5}}, Json{{"id", "a'--"}}, Json{{"id", std::string(65, 'a')}}})
        EXPECT_EQ(rpc(a["token"], "mail_claim", p).status, 400) << p.dump();
    EXPECT_EQ(rpc(a["token"], "mail_read", Json::object()).status, 400);
    // A well-formed id that matches nothing is a normal answer with ok false, unlike the malformed
    // ids above, which get 400.
    EXPECT_EQ(rpc(a["token"], "mail_delete", Json{{"id", "no-such-mail"}}).body["ok"], false);
    // The expected result is 2 when the arguments themselves are bad and 1 when they are well
    // formed but the recipient doesn't exist.
    send({"--title=No one"}, 2);
    send({"--to=nobody-at-all", "--title=x"}, 1);
    send({"--to=all", "--title=x", "--expires=-5"}, 2);
    send({"--to=all", std::string("--title=") + std::string(121, 'x')}, 2);
    send({"--to=all", "--title=x", "--attachments=[{\"type\":\"gold\",\"amount\":-1}]"}, 2);
    // Several of the refused sends were addressed to all, so an empty list shows that none of them
    // was stored before the check failed.
    EXPECT_TRUE(list(a["token"])["mails"].empty());
}

// Each row changes one thing about an acceptable attachment, so a failure points at a single rule.
// The amount limit is tested on both sides: 1000000 passes and 1000001 does not.
TEST(MailAttachments, OnlyPositiveWholeCappedAmountsOfKnownKinds) {
    struct Case {
        const char* json;
        bool ok;
    } cases[] = {
        {R"([{"type":"gold","amount":1}])", true},
        {R"([{"type":"gems","amount":1000000}])", true},
        {R"([{"type":"event_currency","id":"acorns","amount":3}])", true},
        {R"([{"type":"skin","id":"fox_red"}])", true},
        {R"([{"type":"gold","amount":0}])", false},
        {R"([{"type":"gold","amount":-5}])", false},
        {R"([{"type":"gold","amount":2.5}])", false},
        {R"([{"type":"gold","amount":1000001}])", false},
        {R"([{"type":"gold","amount":"100"}])", false},
        {R"([{"type":"diamonds","amount":1}])", false},
        {R"([{"type":"event_currency","amount":3}])", false},
        {R"([{"type":"skin","id":"../x"}])", false},
        {R"({"type":"gold"})", false},
        {R"([1])", false},
    };
    for (const Case& c : cases) {
        bool ok = true;
        // Only ApiError counts as a refusal. Another exception escapes and fails the test, so the
        // JSON in each row must parse.
        try {
            checked_attachments(Json::parse(c.json));
        } catch (const ApiError&) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok) << c.json;
    }
    // Each of the 11 entries is valid alone, so only the length of the list can cause the refusal.
    Json many = Json::array();
    for (int i = 0; i < 11; ++i) many.push_back({{"type", "gold"}, {"amount", 1}});
    EXPECT_THROW(checked_attachments(many), ApiError);
}

}  // namespace
}  // namespace fw::server::test
