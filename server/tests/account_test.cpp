// The account and support calls, `admin outbox` and `admin tickets`, on both
// backends.

#include <filesystem>
#include <fstream>
#include <regex>

#include "rpc/account_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Exercises the account, password, reset, delete and support ticket calls as a player would make
// them, then looks at what they leave behind in the store, the mail outbox directory and the admin
// command's output. Most tests sign in with a device id first and pass the token from that reply
// to later calls. Reset codes are read back out of the mail files, since the replies do not carry
// them. Calls that end sessions return a new token, and a test must go on with that one. Pacing is
// handled with real sleeps or a new guest per try.
class AccountTest : public ServerTest {
protected:
    // A device account with an e-mail and password linked to it.
    Json with_email(const std::string& device_id, const std::string& email, const std::string& password) {
        Json me = device(device_id);
        Reply r = client->post("/v1/account/link/email", {{"email", email}, {"password", password}}, me["token"]);
        EXPECT_EQ(r.status, 200) << r.text;
        return me;
    }
    Reply email_sign_in(const std::string& email, const std::string& password) {
        return client->post("/v1/auth/email", {{"server_key", TEST_KEY}, {"email", email}, {"password", password}});
    }
    std::vector<std::string> outbox() {
        std::vector<std::string> mails;
        // With an error code passed in, a missing directory gives an empty loop instead of an
        // exception, so a test can ask for the mails before one was written. Directory order is
        // unspecified, so callers use mails[0] only when there is a single mail.
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(config.data_dir) / "outbox", ec)) {
            // Masking with perms::all leaves out the set-id and sticky bits. What remains must be
            // exactly owner read and write (0600), because a mail can hold a working reset code.
            EXPECT_EQ(std::filesystem::status(e.path()).permissions() & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            std::ifstream in(e.path());
            mails.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        return mails;
    }
    static std::string code_in(const std::string& mail) {
        // The text "code is 12345678" yields "12345678". Without a match the result is an empty
        // string, which is why the tests check for a length of 8 before they use a code.
        std::smatch m;
        return std::regex_search(mail, m, std::regex("code is ([0-9]{8})")) ? m[1].str() : std::string();
    }
    // A new guest for each try: the reset calls are paced per player (one
    // every two seconds), which the per-address limits must hold without.
    std::string guest() {
        // The counter is static, so it runs on across tests and backends within one process and a
        // device id from here is not handed out twice: device-acct-guest-0, then
        // device-acct-guest-1.
        static int n = 0;
        return device("device-acct-guest-" + std::to_string(n++))["token"];
    }
};
FWS_BACKEND_TESTS(AccountTest);

TEST_P(AccountTest, InfoAndRenameWithTakenAndBadNames) {
    Json ann = device("device-acct-ann1", "Ann");
    Json info = rpc(ann["token"], "account_info").body;
    EXPECT_EQ(info["display_name"], "Ann");
    EXPECT_EQ(info["email"], "");
    EXPECT_EQ(info["google"], false);
    EXPECT_EQ(info["apple"], false);
    EXPECT_EQ(info["cloud_ts"], 0);

    Json bo = device("device-acct-bo11", "Bo");
    // Stored under the old name "Bo". The later board check expects "ANN1", so a rename must also
    // reach records that already exist.
    app->store().submit_record("best_run", bo["user_id"], "Bo", 100, "{}");
    // A taken name (in any case) gets the lowest free number.
    EXPECT_EQ(rpc(bo["token"], "account_set_name", {{"name", "ANN"}}).body["username"], "ANN1");
    Json cy = device("device-acct-cy11", "Cy");
    // The blanks around the name are trimmed. "ann" clashes with Ann and "ann1" with Bo's new name
    // ANN1, both without regard to case, so 2 is the lowest free number.
    EXPECT_EQ(rpc(cy["token"], "account_set_name", {{"name", " ann "}}).body["username"], "ann2");
    // Keeping one's own name is no clash; the boards show the new name.
    EXPECT_EQ(rpc(ann["token"], "account_set_name", {{"name", "Ann"}}).body["username"], "Ann");
    EXPECT_EQ(app->store().top("best_run", 1).at(0).username, "ANN1");
    // A long name makes room for its number.
    rpc(ann["token"], "account_set_name", {{"name", "Twentycharacternames"}});
    // The name is already 20 characters long, the most allowed, so its last letter is dropped to
    // fit the digit: 19 letters plus "1" is 20 again.
    EXPECT_EQ(rpc(bo["token"], "account_set_name", {{"name", "twentycharacternames"}}).body["username"],
              "twentycharactername1");
    // Three characters in five UTF-8 bytes. Letters outside ASCII are accepted and must come back
    // byte for byte.
    EXPECT_EQ(rpc(bo["token"], "account_set_name", {{"name", "\xc3\xa9t\xc3\xa9"}}).body["username"],
              "\xc3\xa9t\xc3\xa9");

    // In order: no name, a number, two characters, only blanks, 21 characters, a tab, another
    // control character, and U+0085, a control character that takes two bytes in UTF-8. The x
    // after \x01 and \x85 also ends the hex escape.
    const std::vector<Json> bad = {
        Json::object(),
        {{"name", 5}},
        {{"name", "ab"}},
        {{"name", "   "}},
        {{"name", "abcdefghijklmnopqrstu"}},
        {{"name", "tab\there"}},
        {{"name", "nul\x01x"}},
        {{"name", "c1\xc2\x85x"}},
    };
    for (const Json& p : bad) EXPECT_EQ(rpc(bo["token"], "account_set_name", p).status, 400) << p.dump();
    // Invalid UTF-8 never reaches the call.
    Reply raw = client->request("POST", "/v1/rpc/account_set_name", "{\"name\":\"ab\xff\xfe\"}", bo["token"]);
    // The bytes ff and fe occur in no valid UTF-8 text, so the body was written by hand and sent
    // with request() instead of being built as a Json value.
    EXPECT_EQ(raw.status, 400);
}

TEST_P(AccountTest, PasswordChangeEndsOtherSessionsAndUnlinkKeepsOneWayIn) {
    Json me = with_email("device-acct-pw11", "Pat@Example.org", "firstpass");
    const std::string first = me["token"];
    EXPECT_EQ(rpc(first, "account_info").body["email"], "pat@example.org");
    // Waiting 1.1 seconds puts the e-mail sign-in in a later whole second than the device sign-in,
    // so the two sessions differ in time even when it is counted in seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Reply other = email_sign_in("PAT@example.ORG", "firstpass");
    ASSERT_EQ(other.status, 200) << other.text;
    EXPECT_EQ(other.body["user_id"], me["user_id"]);

    // Only this try fails on the password itself (403). The next two fail on their payload, a new
    // password that is too short and a missing old one, and get 400 although they follow at once,
    // so a malformed request is not answered as paced.
    EXPECT_EQ(rpc(first, "account_change_password", {{"old", "wrongpass"}, {"new", "secondpass"}}).status, 403);
    EXPECT_EQ(rpc(first, "account_change_password", {{"old", "firstpass"}, {"new", "short"}}).status, 400);
    EXPECT_EQ(rpc(first, "account_change_password", {{"new", "secondpass"}}).status, 400);
    // The wrong password just now paces this player's next try.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    Reply changed = rpc(first, "account_change_password", {{"old", "firstpass"}, {"new", "secondpass"}});
    ASSERT_EQ(changed.status, 200) << changed.text;
    EXPECT_EQ(rpc(other.body["token"], "account_info").status, 401);
    EXPECT_EQ(rpc(first, "account_info").status, 401);
    // The change ends the caller's own session along with the other one. The reply carries the
    // replacement under "session", and the rest of the test depends on it.
    const std::string fresh = changed.body["session"]["token"];
    EXPECT_EQ(rpc(fresh, "account_info").status, 200);
    EXPECT_EQ(email_sign_in("pat@example.org", "firstpass").status, 401);
    EXPECT_EQ(email_sign_in("pat@example.org", "secondpass").status, 200);

    // A device-only account has no password to change and nothing to unlink.
    Json guest = device("device-acct-gu11");
    EXPECT_EQ(rpc(guest["token"], "account_change_password", {{"old", "whatever1"}, {"new", "secondpass"}}).code(),
              "no_password");
    // Neither provider is linked to this guest, yet the answer is last_method, since the device is
    // its single way in. "device" is not a provider this call accepts, hence the 400 below.
    EXPECT_EQ(rpc(guest["token"], "account_unlink", {{"provider", "email"}}).code(), "last_method");
    EXPECT_EQ(rpc(guest["token"], "account_unlink", {{"provider", "google"}}).code(), "last_method");
    EXPECT_EQ(rpc(guest["token"], "account_unlink", {{"provider", "device"}}).status, 400);
    // With the device still bound, the e-mail can go.
    Reply un = rpc(fresh, "account_unlink", {{"provider", "email"}});
    // Unlinking returns a new session as well, and the last check reads the account with that
    // token. An account without an e-mail reports an empty string.
    ASSERT_EQ(un.status, 200) << un.text;
    EXPECT_EQ(rpc(un.body["session"]["token"], "account_info").body["email"], "");
}

TEST_P(AccountTest, ResetCodesAreOneAnswerHashedSingleUseAndLimited) {
    Json me = with_email("device-acct-rs11", "rita@example.org", "firstpass");
    // An unknown address gets the same answer and no mail.
    Reply unknown = rpc(guest(), "account_reset_request", {{"email", "nobody@example.org"}});
    // The unknown address goes first for two reasons: its reply is the reference for the later
    // ones, and the outbox can be checked as empty before a real mail is written.
    ASSERT_EQ(unknown.status, 200);
    EXPECT_TRUE(outbox().empty());
    Reply known = rpc(guest(), "account_reset_request", {{"email", "  RITA@example.org "}});
    EXPECT_EQ(known.body, unknown.body);
    auto mails = outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("To: rita@example.org"), std::string::npos);
    const std::string code = code_in(mails[0]);
    ASSERT_EQ(code.size(), 8u);
    // Only its keyed hash is stored.
    auto stored = app->store().reset_code("rita@example.org");
    ASSERT_TRUE(stored);
    // Looks for the eight digits anywhere in the stored value, so a code kept as plain text, even
    // with something around it, would fail here.
    EXPECT_EQ(stored->code_hash.find(code), std::string::npos);
    // A second request within the minute sends nothing, with the same answer.
    EXPECT_EQ(rpc(guest(), "account_reset_request", {{"email", "rita@example.org"}}).body, unknown.body);
    EXPECT_EQ(outbox().size(), 1u);

    // One guest is kept for the next three calls, because the pacing check needs the same player
    // twice. The malformed address does not count against the first confirm, which still gets as
    // far as the code check and its 403.
    const std::string t = guest();
    EXPECT_EQ(rpc(t, "account_reset_request", {{"email", "not-an-address"}}).status, 400);
    // Picks a value that differs from the real code whatever that code is.
    const std::string wrong = code == "00000000" ? "11111111" : "00000000";
    EXPECT_EQ(
        rpc(t, "account_reset_confirm", {{"email", "rita@example.org"}, {"token", wrong}, {"password", "newpass12"}})
            .status,
        403);
    // The same player again at once is paced.
    EXPECT_EQ(
        rpc(t, "account_reset_confirm", {{"email", "rita@example.org"}, {"token", code}, {"password", "newpass12"}})
            .status,
        429);
    // The code must have survived both one wrong try and the paced one, which carried the right
    // code. The capital letter in the address and the blank before the code are tolerated.
    Reply ok = rpc(guest(), "account_reset_confirm",
                   {{"email", "Rita@example.org"}, {"token", " " + code}, {"password", "newpass12"}});
    ASSERT_EQ(ok.status, 200) << ok.text;
    EXPECT_EQ(rpc(me["token"], "account_info").status, 401);  // the old session ended
    EXPECT_EQ(email_sign_in("rita@example.org", "firstpass").status, 401);
    EXPECT_EQ(email_sign_in("rita@example.org", "newpass12").status, 200);
    // Used once, void after.
    EXPECT_EQ(rpc(guest(), "account_reset_confirm",
                  {{"email", "rita@example.org"}, {"token", code}, {"password", "thirdpass"}})
                  .status,
              403);
}

TEST_P(AccountTest, ResetCodesExpireAndDieAfterFiveWrongTries) {
    with_email("device-acct-rx11", "rex@example.org", "firstpass");
    // Starts over for each code: the old mails are deleted so that the one mail found must be the
    // new one, and clearing the sent time lifts the one-minute wait. An empty string means that
    // there was not exactly one mail.
    auto fresh_code = [&] {
        std::filesystem::remove_all(std::filesystem::path(config.data_dir) / "outbox");
        // Lets a new code go out at once.
        app->store().pool().lease()->exec("UPDATE reset_codes SET sent = ''", {});
        EXPECT_EQ(rpc(guest(), "account_reset_request", {{"email", "rex@example.org"}}).status, 200);
        auto mails = outbox();
        return mails.size() == 1 ? code_in(mails[0]) : std::string();
    };
    auto confirm = [&](const std::string& code) {
        return rpc(guest(), "account_reset_confirm",
                   {{"email", "rex@example.org"}, {"token", code}, {"password", "newpass12"}})
            .status;
    };
    const std::string code = fresh_code();
    ASSERT_EQ(code.size(), 8u);
    // Moves the expiry far into the past, so the code is out of date without the test having to
    // wait.
    app->store().pool().lease()->exec("UPDATE reset_codes SET expires = 1", {});
    EXPECT_EQ(confirm(code), 403);

    const std::string code2 = fresh_code();
    ASSERT_EQ(code2.size(), 8u);
    const std::string wrong = code2 == "12345678" ? "87654321" : "12345678";
    // Each try comes from a different guest, so the five wrong tries are counted against the code
    // and not against a player.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(confirm(wrong), 403);
    EXPECT_EQ(confirm(code2), 403);  // void after five wrong tries
    EXPECT_EQ(email_sign_in("rex@example.org", "firstpass").status, 200);
    // A newer code replaces an older one.
    const std::string code3 = fresh_code();
    const std::string code4 = fresh_code();
    // Two random codes can turn out equal. The older one would then be accepted, so the check is
    // skipped in that case. When it does run, it costs code4 one wrong try, which is below the
    // limit of five.
    if (code3 != code4) {
        EXPECT_EQ(confirm(code3), 403);
    }
    EXPECT_EQ(confirm(code4), 200);
}

TEST_P(AccountTest, DeleteRemovesEverythingTheAccountOwns) {
    Json del = device("device-acct-dl11", "Dee");
    Json pal = device("device-acct-dl22", "Pal");
    const std::string id = del["user_id"];
    Store& s = app->store();
    // The setup leaves traces on both sides: the account's own record, ticket and steps, and a
    // friendship, a block and a clan place that belong to the other player too. The checks after
    // the delete therefore also ask from the other player's side.
    s.submit_record("best_run", id, "Dee", 500, "{}");
    ASSERT_TRUE(s.add_friend(id, pal["user_id"]));
    ASSERT_TRUE(s.add_friend(pal["user_id"], id));
    ASSERT_TRUE(s.block_add(pal["user_id"], id, 10));
    auto clan = s.create_group(id, "DeesClan", "", true, 50);
    ASSERT_TRUE(clan);
    s.join_group(pal["user_id"], clan->id);
    s.mail_send(id, "Hi", "t", "", "[]", 0);
    ASSERT_EQ(rpc(del["token"], "support_ticket_create", {{"subject", "help"}}).status, 200);
    const Json steps = {{"steps", Json::array({Json{{"step", "first_launch"}, {"props", Json::object()}}})}};
    ASSERT_EQ(rpc(del["token"], "ftue_steps", steps).status, 200);
    // Shows that the step was really stored; without this, the empty funnel after the delete would
    // prove nothing.
    ASSERT_FALSE(s.funnel().empty());

    // The word must be exactly "DELETE", capitals included. A refusal changes nothing, as the same
    // token goes on to delete the account.
    EXPECT_EQ(rpc(del["token"], "account_delete", {{"confirm", "delete"}}).status, 400);
    EXPECT_EQ(rpc(del["token"], "account_delete").status, 400);
    ASSERT_EQ(rpc(del["token"], "account_delete", {{"confirm", "DELETE"}}).status, 200);

    EXPECT_EQ(rpc(del["token"], "account_info").status, 401);
    EXPECT_FALSE(s.account(id));
    EXPECT_TRUE(s.top("best_run", 10).empty());
    EXPECT_TRUE(s.friends(pal["user_id"], -1, 100).empty());
    EXPECT_TRUE(s.block_list(pal["user_id"]).empty());
    EXPECT_TRUE(s.tickets(true, 10).empty());
    EXPECT_TRUE(s.funnel().empty()) << "the first-run steps go too";
    // The clan passed to its remaining member.
    auto members = s.group_members(clan->id);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].state, SUPERADMIN);
    // The device makes a new guest account.
    Json again = device("device-acct-dl11");
    EXPECT_NE(again["user_id"], id);
}

TEST_P(AccountTest, TicketsAreCheckedListedNewestFirstAnsweredAndLimited) {
    Json me = device("device-acct-tk11");
    const std::string t = me["token"];
    // Each payload has one bad field and leaves out the rest. Leaving fields out is fine, as the
    // empty tickets further down are accepted, so the 400 must come from the field that is there.
    const std::vector<Json> bad = {
        {{"category", "spam"}},
        {{"category", 3}},
        {{"subject", std::string(121, 'x')}},
        {{"message", std::string(4001, 'x')}},
        {{"email", "no address"}},
        {{"device", std::string(200, 'x')}},
    };
    for (const Json& p : bad) EXPECT_EQ(rpc(t, "support_ticket_create", p).status, 400) << p.dump();

    Reply first = rpc(t, "support_ticket_create",
                      {{"category", "bug"}, {"subject", "Crash"}, {"message", "It fell over"}, {"device", "Desk"}});
    ASSERT_EQ(first.status, 200) << first.text;
    // Keeps the two tickets from being created at the same instant, which would leave their order
    // in the newest-first list open.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string second =
        rpc(t, "support_ticket_create", {{"category", "feedback"}, {"subject", "Nice"}}).body.value("id", "");
    Json list = rpc(t, "support_ticket_list").body["tickets"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], second);
    EXPECT_EQ(list[1]["status"], "open");
    EXPECT_EQ(list[1]["reply"], "");
    EXPECT_GT(list[1]["created"].get<int64_t>(), 1'600'000'000);
    // Another player's list holds none of them.
    EXPECT_TRUE(rpc(device("device-acct-tk22")["token"], "support_ticket_list").body["tickets"].empty());

    const std::string id = first.body["id"];
    // The blank after the id makes sure that the whole id is matched and not the beginning of a
    // longer one.
    EXPECT_NE(admin_output({"tickets"}).find(id + " "), std::string::npos);
    EXPECT_EQ(admin_output({"tickets", "reply", id, "--text=Fixed in the next update"}), "answered " + id + "\n");
    admin_output({"tickets", "reply", "nosuchid", "--text=x"}, 1);
    list = rpc(t, "support_ticket_list").body["tickets"];
    EXPECT_EQ(list[1]["reply"], "Fixed in the next update");
    EXPECT_EQ(list[1]["status"], "answered");
    EXPECT_EQ(admin_output({"tickets", "close", id}), "closed " + id + "\n");
    // A closed ticket no longer shows in the plain listing, while an answered one is closed only
    // by the separate command.
    EXPECT_EQ(admin_output({"tickets"}).find(id + " "), std::string::npos);

    // With the two tickets above these make five accepted, and the sixth is refused. The six bad
    // payloads did not count, and closing the first ticket did not free a place.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rpc(t, "support_ticket_create", Json::object()).status, 200);
    EXPECT_EQ(rpc(t, "support_ticket_create", Json::object()).status, 429);
}

TEST_P(AccountTest, AdminOutboxShowsTheMailsWritten) {
    EXPECT_EQ(admin_output({"outbox"}).substr(0, 8), "0 mails ");
    // Writes the mail directly, without an account call, so this test depends only on the outbox
    // format and the command that prints it.
    ASSERT_TRUE(write_outbox(config.data_dir, "a@example.org", "Hello", "Body text", 1000));
    const std::string text = admin_output({"outbox"});
    EXPECT_EQ(text.substr(0, 8), "1 mails ");
    EXPECT_NE(text.find("To: a@example.org\nSubject: Hello\n\nBody text"), std::string::npos);
}

}  // namespace
}  // namespace fw::server::test
