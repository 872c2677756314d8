// The realtime socket: who may open one, presence, notifications, framing
// and limits.

#include "server_fixture.hpp"
#include "socket_client.hpp"

namespace fw::server::test {
namespace {

class RealtimeTest : public ServerTest {
protected:
    void configure(Config& c) override { c.rate = 20; }
};
FWS_BACKEND_TESTS(RealtimeTest);

TEST_P(RealtimeTest, OnlyAValidSessionOpensASocket) {
    Json me = device("device-0123456789");
    std::string tampered = me["token"];
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    for (const std::string& token : {std::string(), tampered, std::string("nonsense")}) {
        Socket s;
        EXPECT_FALSE(s.open(app->port(), token)) << token;
    }
    Socket s;
    ASSERT_TRUE(s.open(app->port(), me["token"]));
    s.send(R"({"cid":"1","op":"ping"})");
    EXPECT_EQ(s.next(), Json({{"cid", "1"}, {"op", "pong"}}));
    EXPECT_TRUE(app->hub().online(me["user_id"]));

    // Ending the account's sessions (an unlink) keeps new sockets out.
    ASSERT_EQ(
        client->post("/v1/account/link/email", {{"email", "a@example.org"}, {"password", "password1"}}, me["token"])
            .status,
        200);
    ASSERT_EQ(client->post("/v1/account/unlink/email", Json::object(), me["token"]).status, 200);
    Socket late;
    EXPECT_FALSE(late.open(app->port(), me["token"]));
}

TEST_P(RealtimeTest, FriendsSeePresenceAndGetNotifications) {
    Json a = device("device-aaaaaaaaaa", "Ann");
    Json b = device("device-bbbbbbbbbb", "Bo");
    Socket sa;
    ASSERT_TRUE(sa.open(app->port(), a["token"]));

    // A friend request reaches the other player's socket as notification 101.
    ASSERT_EQ(client->post("/v1/friends/add", {{"user_ids", {a["user_id"]}}}, b["token"]).status, 200);
    Json note = sa.next_op("notification");
    ASSERT_TRUE(note.is_object());
    EXPECT_EQ(note["code"], 101);
    EXPECT_EQ(note["body"]["user_id"], b["user_id"]);
    EXPECT_EQ(note["body"]["name"], "Bo");
    ASSERT_EQ(client->post("/v1/friends/add", {{"user_ids", {b["user_id"]}}}, a["token"]).status, 200);

    // Bo comes online: Ann hears of it and the friend list says so.
    Socket sb;
    ASSERT_TRUE(sb.open(app->port(), b["token"]));
    Json on = sa.next_op("presence");
    ASSERT_TRUE(on.is_object());
    EXPECT_EQ(on["user_id"], b["user_id"]);
    EXPECT_EQ(on["online"], true);
    Json list = client->post("/v1/friends/list", {{"state", 0}}, a["token"]).body["friends"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["online"], true);
    sa.send(R"({"cid":"s","op":"status"})");
    EXPECT_EQ(sa.next_op("status")["online"], Json::array({b["user_id"]}));

    sb.close();
    Json off = sa.next_op("presence");
    ASSERT_TRUE(off.is_object());
    EXPECT_EQ(off["online"], false);
    EXPECT_EQ(client->post("/v1/friends/list", {{"state", 0}}, a["token"]).body["friends"][0]["online"], false);
}

TEST_P(RealtimeTest, BadMessagesGetErrorsAndLimitsHold) {
    Json me = device("device-0123456789");
    Socket s;
    ASSERT_TRUE(s.open(app->port(), me["token"]));
    struct Case {
        std::string text;
        bool binary;
        const char* code;
    };
    const Case cases[] = {
        {"not json", false, "bad_request"},
        {"[1,2]", false, "bad_request"},
        {R"({"cid":"x"})", false, "bad_request"},
        {R"({"cid":5,"op":"ping"})", false, "bad_request"},
        {R"({"cid":"x","op":"match_join","match_id":"m1"})", false, "room_not_found"},
        {R"({"cid":"x","op":"channel_write","channel_id":"c","content":"{}"})", false, "not_found"},
        {R"({"cid":"x","op":"match_create"})", false, "not_implemented"},
        {R"({"cid":"x","op":"drop_tables"})", false, "not_found"},
        {std::string(100, '[') + std::string(100, ']'), false, "bad_request"},
        {"\x01\x02\x03", true, "bad_request"},
    };
    for (const Case& c : cases) {
        s.send(c.text, c.binary);
        Json r = s.next();
        ASSERT_TRUE(r.is_object()) << c.text;
        EXPECT_EQ(r["error"]["code"], c.code) << c.text;
    }
    // A flood is answered with rate_limited, and the socket stays usable.
    for (int i = 0; i < 60; ++i) s.send(R"({"op":"ping"})");
    int limited = 0;
    for (int i = 0; i < 60; ++i) {
        Json r = s.next();
        if (r.is_object() && r.contains("error") && r["error"]["code"] == "rate_limited") ++limited;
    }
    EXPECT_GT(limited, 0);
    // A message over the size limit ends the socket.
    s.send(std::string(100 * 1024, ' '));
    EXPECT_TRUE(s.next().is_null());
    EXPECT_EQ(client->get("/healthz").status, 200);
}

}  // namespace
}  // namespace fw::server::test

namespace fw::server::test {
namespace {

TEST_P(RealtimeTest, NotificationsAndPresenceReachPlayersOnAnotherNode) {
    if (GetParam() != "postgresql") GTEST_SKIP() << "nodes share a database only on PostgreSQL";
    // A second node on the same database.
    ServerApp other(config);
    std::string error;
    ASSERT_TRUE(other.start(&error)) << error;
    Client other_client(other.port());

    Json a = device("device-aaaaaaaaaa", "Ann");
    Socket sa;
    ASSERT_TRUE(sa.open(app->port(), a["token"]));
    // Bo signs in and acts on the other node.
    Reply b = other_client.post("/v1/auth/device",
                                {{"server_key", TEST_KEY}, {"device_id", "device-bbbbbbbbbb"}, {"username", "Bo"}});
    ASSERT_EQ(b.status, 200);
    ASSERT_EQ(other_client.post("/v1/friends/add", {{"user_ids", {a["user_id"]}}}, b.body["token"]).status, 200);
    Json note = sa.next_op("notification");
    ASSERT_TRUE(note.is_object());
    EXPECT_EQ(note["body"]["name"], "Bo");
    ASSERT_EQ(client->post("/v1/friends/add", {{"user_ids", {b.body["user_id"]}}}, a["token"]).status, 200);

    Socket sb;
    ASSERT_TRUE(sb.open(other.port(), b.body["token"]));
    Json on = sa.next_op("presence");
    ASSERT_TRUE(on.is_object());
    EXPECT_EQ(on["user_id"], b.body["user_id"]);
    EXPECT_EQ(on["online"], true);
    // Asked on Ann's node, Bo is online: in the socket's status, the friends
    // list and his card.
    sa.send(R"({"cid":"s","op":"status"})");
    EXPECT_EQ(sa.next_op("status")["online"], Json::array({b.body["user_id"]}));
    auto friend_online = [&] {
        Reply list = client->post("/v1/friends/list", Json::object(), a["token"]);
        return list.body["friends"].size() == 1 && list.body["friends"][0]["online"] == true;
    };
    EXPECT_TRUE(friend_online());
    EXPECT_EQ(rpc(a["token"], "profile_get", {{"user_id", b.body["user_id"]}}).body["online"], true);

    // A second socket of his, on Ann's node, neither announces him again
    // nor, closing, takes him offline; his last one closing does.
    Socket sb2;
    ASSERT_TRUE(sb2.open(app->port(), b.body["token"]));
    sb2.close();
    EXPECT_TRUE(sa.next_op("presence", 1).is_null());
    EXPECT_TRUE(friend_online());
    sb.close();
    Json off = sa.next_op("presence");
    ASSERT_TRUE(off.is_object());
    EXPECT_EQ(off["online"], false);
    EXPECT_FALSE(friend_online());
}

}  // namespace
}  // namespace fw::server::test
