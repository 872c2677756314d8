// The realtime socket: who may open one, presence, notifications, framing
// and limits.

#include <boost/beast/websocket.hpp>

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

namespace websocket = boost::beast::websocket;

// A socket client that waits for each step; none waits longer than a few
// seconds.
class Socket {
public:
    // Opens the socket with the token; false when the server refuses.
    bool open(int port, const std::string& token) {
        try {
            boost::beast::tcp_stream tcp(_ioc);
            tcp.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                                       static_cast<unsigned short>(port)));
            _ws = std::make_unique<websocket::stream<boost::beast::tcp_stream>>(std::move(tcp));
            _ws->set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
                if (!token.empty()) req.set(boost::beast::http::field::authorization, "Bearer " + token);
            }));
            auto ec = run_for(_ioc, boost::beast::get_lowest_layer(*_ws), 5,
                              [&](auto done) { _ws->async_handshake("127.0.0.1", "/v1/ws", done); });
            if (ec) throw boost::system::system_error(ec);
            return true;
        } catch (const std::exception&) {
            _ws.reset();
            return false;
        }
    }
    void send(const std::string& text, bool binary = false) {
        _ws->binary(binary);
        run_for(_ioc, boost::beast::get_lowest_layer(*_ws), 5,
                [&](auto done) { _ws->async_write(boost::asio::buffer(text), done); });
    }
    // The next message, or null when none came (or the socket closed).
    Json next(int seconds = 3) {
        try {
            boost::beast::flat_buffer buf;
            auto ec = run_for(_ioc, boost::beast::get_lowest_layer(*_ws), seconds,
                              [&](auto done) { _ws->async_read(buf, done); });
            if (ec) return nullptr;
            return Json::parse(boost::beast::buffers_to_string(buf.data()));
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // The next message of this op, skipping others.
    Json next_op(const std::string& op) {
        for (int i = 0; i < 10; ++i) {
            Json m = next();
            if (m.is_null() || m.value("op", "") == op) return m;
        }
        return nullptr;
    }
    void close() {
        run_for(_ioc, boost::beast::get_lowest_layer(*_ws), 5,
                [&](auto done) { _ws->async_close(websocket::close_code::normal, done); });
        _ws.reset();
    }
    bool is_open() const { return _ws && _ws->is_open(); }

private:
    boost::asio::io_context _ioc;
    std::unique_ptr<websocket::stream<boost::beast::tcp_stream>> _ws;
};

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
        {R"({"cid":"x","op":"match_join","match_id":"m1"})", false, "not_implemented"},
        {R"({"cid":"x","op":"channel_write","channel_id":"c","content":"{}"})", false, "not_implemented"},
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
    sb.close();
}

}  // namespace
}  // namespace fw::server::test
