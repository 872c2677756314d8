// The game's realtime socket against a real server: opening with a session,
// calls with replies, notifications and presence, and the close.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "contracts/events.hpp"
#include "online/online.hpp"
#include "server_app.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"

namespace fw {
namespace {

// Runs a real server inside the test process and lets clients reach it over the loopback. Tasks
// and signals move on only while a test pumps their owner, so each wait names the object to pump.
class RealtimeClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server::Config c = test::test_server_config(folder.path(), "realtime-test-secret-0123456789abcdef");
        app = std::make_unique<server::ServerApp>(c);
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // server.
        ASSERT_TRUE(app->start(&error)) << error;
    }

    // Returns a client that has signed in as a guest. Each name gets a folder of its own, so two
    // clients in one test do not share files. The port is the one the running server reports.
    std::unique_ptr<Online> signed_in(const std::string& name) {
        std::filesystem::create_directories(folder.path() / name);
        auto o = std::make_unique<Online>(events);
        o->host = "127.0.0.1";
        o->port = app->port();
        o->scheme = "http";
        o->display_name = name;
        o->set_user_dir(folder.path() / name);
        auto t = o->login_guest();
        // ASSERT macros need a function that returns void, so a failed sign-in is recorded here
        // and the client is still returned.
        EXPECT_TRUE(finish(t, [&] { o->pump(); }));
        return o;
    }

    // The caller passes the pump because a task may belong to the online service or to a socket,
    // and pumping the wrong one would leave it waiting until the loop runs out.
    template <class T, class Pump>
    T finish(Task<T>& t, Pump pump) {
        for (int i = 0; i < 5000 && !t.done(); ++i) {
            pump();
            if (!t.done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(t.done());
        return t.done() ? *t.result() : T{};
    }
    template <class Pred>
    // At most about 10 s: a sanitizer build on a loaded machine is slow.
    bool wait_until(RealtimeClient& s, Pred done) {
        for (int i = 0; i < 10000 && !done(); ++i) {
            s.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asks once more after the loop, so a condition met by the very last pump still counts.
        return done();
    }

    // Declared before the server, so it is destroyed after it and the folder outlives the server
    // that uses it.
    test::TestFolder folder{"fw_rt"};
    std::unique_ptr<server::ServerApp> app;
    Events events;
};

TEST_F(RealtimeClientTest, OpensWithASessionAndAnswersCalls) {
    auto ann = signed_in("Ann");
    auto sock = ann->make_socket();
    auto opened = sock->connect(*ann->_session);
    ASSERT_TRUE(finish(opened, [&] { sock->pump(); }));
    EXPECT_TRUE(sock->is_connected());
    auto ping = sock->call("ping");
    auto pong = finish(ping, [&] { sock->pump(); });
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->get("op").as_string(), "pong");
    auto later = sock->call("match_join", Var::dict({{"match_id", "m"}}));
    auto refused = finish(later, [&] { sock->pump(); });
    // A refusal by the server is still a reply: the value is present and holds the error code. An
    // empty value means that no reply came, as after the close in the next test.
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->get("error").get("code").as_string(), "room_not_found");

    // A forged session opens nothing.
    BackendSession forged = *ann->_session;
    forged.token += "x";
    auto other = ann->make_socket();
    auto no = other->connect(forged);
    EXPECT_FALSE(finish(no, [&] { other->pump(); }));
    EXPECT_FALSE(other->is_connected());
}

TEST_F(RealtimeClientTest, NotificationsAndPresenceArriveOnTheGameThread) {
    auto ann = signed_in("Ann");
    auto bo = signed_in("Bo");
    auto sock = ann->make_socket();
    auto opened = sock->connect(*ann->_session);
    ASSERT_TRUE(finish(opened, [&] { sock->pump(); }));
    std::vector<std::pair<int64_t, std::string>> notes;
    std::vector<std::pair<std::string, bool>> seen;
    // Both listeners are in place before Bo's request, so nothing that arrives during a pump is
    // missed.
    sock->notification.connect(
        [&](int64_t code, const Var& body) { notes.emplace_back(code, body.get("name").as_string()); });
    sock->presence.connect([&](const std::string& id, bool online) { seen.emplace_back(id, online); });

    auto asked = bo->_client()->add_friends(*bo->_session, Var::array({ann->user_id}), Var());
    ASSERT_TRUE(finish(asked, [&] { bo->pump(); }).ok);
    ASSERT_TRUE(wait_until(*sock, [&] { return !notes.empty(); }));
    EXPECT_EQ(notes[0], (std::pair<int64_t, std::string>{101, "Bo"}));
    // Accepting is the same call made in the other direction. It comes before Bo opens a socket,
    // so that Ann is already his friend when his presence changes.
    auto accepted = ann->_client()->add_friends(*ann->_session, Var::array({bo->user_id}), Var());
    ASSERT_TRUE(finish(accepted, [&] { ann->pump(); }).ok);

    auto bo_sock = bo->make_socket();
    auto bo_open = bo_sock->connect(*bo->_session);
    ASSERT_TRUE(finish(bo_open, [&] { bo_sock->pump(); }));
    ASSERT_TRUE(wait_until(*sock, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0], (std::pair<std::string, bool>{bo->user_id, true}));
    // The friends list is fetched with a separate call, and must agree with the presence just
    // heard on the socket.
    auto friends = ann->fetch_friends();
    Var list = finish(friends, [&] { ann->pump(); });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list.at(0).get("online").as_bool());

    bo_sock->close();
    ASSERT_TRUE(wait_until(*sock, [&] { return seen.size() == 2; }));
    EXPECT_FALSE(seen[1].second);

    // The server going away closes the socket; a call then gets none.
    int closes = 0;
    sock->closed.connect([&] { ++closes; });
    // Destroys the server while the clients live on. Ann's socket learns of it through its own
    // pump, and a later call must end with an empty value, not hang.
    app.reset();
    ASSERT_TRUE(wait_until(*sock, [&] { return closes == 1; }));
    EXPECT_FALSE(sock->is_connected());
    auto after = sock->call("ping");
    EXPECT_FALSE(finish(after, [&] { sock->pump(); }).has_value());
}

}  // namespace
}  // namespace fw
