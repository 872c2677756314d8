// Sign-in paths and session checks, on each storage backend.

#include "auth/tokens.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Signs in by device, e-mail and outside provider, then uses /v1/account as a probe: 200 means
// that a token still holds, 401 that it does not. The account is created on the first device
// sign-in or on an e-mail sign-in with "create" set, and is then found again by device id or
// address. Linking and unlinking change the ways in, and an unlink replaces the token, so the
// tests keep old and new tokens apart.
class AuthTest : public ServerTest {};
FWS_BACKEND_TESTS(AuthTest);

TEST_P(AuthTest, DeviceSignInCreatesTheAccountOnceAndKeepsItAcrossRestarts) {
    Json first = device("device-0123456789", "Mira");
    EXPECT_TRUE(first["created"].get<bool>());
    EXPECT_EQ(first["username"], "Mira");
    Json again = device("device-0123456789", "Other");
    EXPECT_FALSE(again["created"].get<bool>());
    EXPECT_EQ(again["user_id"], first["user_id"]);
    // The name sent with a later sign-in is ignored: "Other" does not rename an account that
    // already exists.
    EXPECT_EQ(again["username"], "Mira");

    // A second device asking for a taken name still gets an account.
    Json other = device("device-abcdefghij", "mira");
    EXPECT_NE(other["user_id"], first["user_id"]);
    EXPECT_NE(other["username"], "Mira");

    restart();
    Json after = device("device-0123456789");
    EXPECT_EQ(after["user_id"], first["user_id"]);
    EXPECT_FALSE(after["created"].get<bool>());
    // The token made before the restart is still good: the secret persisted.
    EXPECT_EQ(client->post("/v1/account", Json::object(), first["token"]).status, 200);
}

TEST_P(AuthTest, SignInRefusesBadClientKeysAndDeviceIds) {
    struct Case {
        Json body;
        int status;
        const char* code;
    };
    // Each row gets one thing wrong. The first two have a good device id but no valid key and get
    // 401; the others have the right key and a device id that is too short, contains blanks, is a
    // number or is absent, and get 400.
    const Case cases[] = {
        {{{"device_id", "device-0123456789"}}, 401, "unauthorized"},
        {{{"server_key", "00000000000000000000000000000000"}, {"device_id", "device-0123456789"}}, 401, "unauthorized"},
        {{{"server_key", TEST_KEY}, {"device_id", "short"}}, 400, "bad_request"},
        {{{"server_key", TEST_KEY}, {"device_id", "bad id with spaces"}}, 400, "bad_request"},
        {{{"server_key", TEST_KEY}, {"device_id", 12345678901}}, 400, "bad_request"},
        {{{"server_key", TEST_KEY}}, 400, "bad_request"},
    };
    for (const Case& c : cases) {
        Reply r = client->post("/v1/auth/device", c.body);
        EXPECT_EQ(r.status, c.status) << c.body.dump() << " -> " << r.text;
        EXPECT_EQ(r.code(), c.code) << c.body.dump();
    }
}

TEST_P(AuthTest, EmailRegisterSignInAndWrongPassword) {
    auto email = [&](Json extra) {
        Json b{{"server_key", TEST_KEY}, {"email", "ada@example.org"}, {"password", "correct horse"}};
        // Fields in extra replace the defaults of the same name, so a case names only what it
        // changes: {"password", "wrong horse"} keeps the key and the address.
        b.update(extra);
        return client->post("/v1/auth/email", b);
    };
    // Sent before the account exists. Its text is kept and compared with the wrong-password reply
    // below, so the two cannot be told apart.
    Reply unknown = email(Json::object());
    EXPECT_EQ(unknown.status, 401);
    Reply reg = email({{"create", true}, {"username", "Ada"}});
    ASSERT_EQ(reg.status, 200) << reg.text;
    EXPECT_EQ(reg.body["username"], "Ada");
    // Address and password are both right, but with "create" set the call does not fall back to a
    // plain sign-in.
    EXPECT_EQ(email({{"create", true}}).code(), "email_taken");
    // Addresses are matched without regard to case.
    Reply in = email({{"email", "ADA@example.org"}});
    ASSERT_EQ(in.status, 200) << in.text;
    EXPECT_EQ(in.body["user_id"], reg.body["user_id"]);
    Reply wrong = email({{"password", "wrong horse"}});
    EXPECT_EQ(wrong.status, 401);
    // An unknown address and a wrong password answer alike.
    EXPECT_EQ(wrong.text, unknown.text);
    EXPECT_EQ(email({{"password", "short"}, {"create", true}, {"email", "b@example.org"}}).status, 400);
    EXPECT_EQ(email({{"email", "not-an-address"}}).status, 400);
}

TEST_P(AuthTest, ProvidersAnswerNotAvailable) {
    for (const char* p : {"google", "apple"}) {
        Reply r = client->post(std::string("/v1/auth/") + p, {{"server_key", TEST_KEY}, {"token", "x"}});
        EXPECT_EQ(r.status, 503) << p;
        EXPECT_EQ(r.code(), "provider_not_available") << p;
    }
    Json me = device("device-0123456789");
    EXPECT_EQ(client->post("/v1/account/link/google", Json::object(), me["token"]).code(), "provider_not_available");
}

TEST_P(AuthTest, ForgedExpiredAndMissingTokensAreRefused) {
    Json me = device("device-0123456789");
    const std::string uid = me["user_id"];
    const int64_t now = std::time(nullptr);
    // The user id is real and the expiry an hour ahead, so only the signing secret is wrong. The
    // expired token below is the opposite case: the right secret, with an expiry one second in the
    // past.
    const std::string forged = TokenSigner("another-secret-0123456789abcdefghijkl").sign({uid, 1, now + 3600});
    const std::string expired = TokenSigner(TEST_SECRET).sign({uid, 1, now - 1});
    std::string tampered = me["token"];
    // Changes one character a third of the way in. The choice between A and B guarantees a real
    // change even if an A stood there.
    tampered[tampered.size() / 3] = tampered[tampered.size() / 3] == 'A' ? 'B' : 'A';
    for (const std::string& token : {std::string(), forged, expired, tampered, std::string("garbage")}) {
        Reply r = client->post("/v1/account", Json::object(), token);
        EXPECT_EQ(r.status, 401) << token;
        EXPECT_EQ(r.code(), "unauthorized");
    }
    // The untouched token still works, so the refusals before it did not end the player's session.
    EXPECT_EQ(client->post("/v1/account", Json::object(), me["token"]).status, 200);
}

TEST_P(AuthTest, LinkingAndUnlinkingEndOtherSessions) {
    Json me = device("device-0123456789");
    const std::string old_token = me["token"];
    Reply linked =
        client->post("/v1/account/link/email", {{"email", "me@example.org"}, {"password", "secret123"}}, old_token);
    ASSERT_EQ(linked.status, 200) << linked.text;
    EXPECT_EQ(linked.body["email"], "me@example.org");

    // Another account cannot take the same address or device.
    Json other = device("device-zzzzzzzzzz");
    EXPECT_EQ(
        client->post("/v1/account/link/email", {{"email", "ME@example.org"}, {"password", "secret123"}}, other["token"])
            .code(),
        "email_taken");
    EXPECT_EQ(client->post("/v1/account/link/device", {{"device_id", "device-0123456789"}}, other["token"]).code(),
              "device_taken");

    // The token from before the link is still accepted here, so adding an e-mail did not end it.
    // The unlink does end it, and the new token sits at the top level of this reply, not under
    // "session" as with the account_unlink call.
    Reply un = client->post("/v1/account/unlink/device", {{"device_id", "device-0123456789"}}, old_token);
    ASSERT_EQ(un.status, 200) << un.text;
    EXPECT_EQ(client->post("/v1/account", Json::object(), old_token).status, 401);
    const std::string fresh = un.body["token"];
    EXPECT_EQ(client->post("/v1/account", Json::object(), fresh).status, 200);
    // The e-mail is now the only way in: it cannot go.
    EXPECT_EQ(client->post("/v1/account/unlink/email", Json::object(), fresh).code(), "last_method");
    Reply by_mail = client->post("/v1/auth/email",
                                 {{"server_key", TEST_KEY}, {"email", "me@example.org"}, {"password", "secret123"}});
    // The e-mail sign-in leads to the same account, so removing the device took away a way in and
    // nothing else.
    EXPECT_EQ(by_mail.body["user_id"], me["user_id"]);
}

}  // namespace
}  // namespace fw::server::test
