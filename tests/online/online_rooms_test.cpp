// The gateway's co-op rooms against a real game server started in the test:
// creating and joining by code, rosters and host, messages by op and target,
// one start per match, leaving, quick match with its ticket withdrawn, the
// "coop" flag, and losing the socket (rejoin, or the local end).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "contracts/events.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"
#include "server_app.hpp"
#include "server_fixture.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"

namespace fw {
namespace {

// One message as the event bus announced it; messages taken by an op handler do not end up here.
struct Received {
    int64_t op;
    Var data;
    int64_t from;
};

// One player: a gateway with its own user folder and what its bus announced.
struct Player {
    // Declared before the gateway that refers to it, so the bus is destroyed after the gateway.
    Events events;
    std::unique_ptr<Online> online;
    std::vector<std::string> log;  // "joined:<code>:<host>", "left", "peer+<id>", "peer-<id>", "found"
    std::vector<Received> received;
};

// On SQLite, and on PostgreSQL when FWS_TEST_PG_URL names a cluster
// (scripts/with_pg.sh starts a throw-away one for the "online.postgresql" test).
class OnlineRoomsTest : public ::testing::TestWithParam<std::string> {
protected:
    // Each test starts its own server, so rooms and search tickets never carry over from one test
    // to the next.
    void SetUp() override {
        server::Config c = test::test_server_config(folder.path(), "rooms-test-secret-0123456789abcdef");
        if (GetParam() == "postgresql") {
            database = std::make_unique<server::test::TestDatabase>("postgresql", folder.path());
            // After this skip `app` is still null, which `TearDown` tolerates because resetting an
            // empty pointer does nothing.
            if (database->url.empty()) GTEST_SKIP() << "PostgreSQL tests need FWS_TEST_PG_URL";
            c.db_url = database->url;
        }
        c.io_threads = 2;
        c.workers = 2;
        // Kept short for the tests; the quick match test settles for 600 ms, twice this value.
        c.match_wait_ms = 300;
        app = std::make_unique<server::ServerApp>(c);
        std::string error;
        ASSERT_TRUE(app->start(&error)) << error;
    }

    // The reference stays valid when more players are added, because the vector holds pointers and
    // growing it moves only those. The name is also the folder name, so two players with one name
    // would share their user data.
    Player& player(const std::string& name) {
        auto p = std::make_unique<Player>();
        p->online = std::make_unique<Online>(p->events);
        const int port = app->port();
        p->online->configure([port](std::string_view n) {
            return n == "FERNWHISK_SERVER" ? "127.0.0.1:" + std::to_string(port) + ":http" : std::string();
        });
        p->online->set_user_dir(folder.path() / name);
        std::filesystem::create_directories(folder.path() / name);
        p->online->display_name = name;
        // The handlers keep this plain pointer because `p` is moved into the vector below; the
        // player itself stays at the same address.
        Player* raw = p.get();
        p->events.room_joined.connect([raw](const std::string&, const std::string& code, bool host) {
            raw->log.push_back("joined:" + code + ":" + (host ? "host" : "member"));
        });
        p->events.room_left.connect([raw] { raw->log.push_back("left"); });
        p->events.peer_joined.connect(
            [raw](int64_t peer, const std::string&) { raw->log.push_back("peer+" + std::to_string(peer)); });
        p->events.peer_left.connect([raw](int64_t peer) { raw->log.push_back("peer-" + std::to_string(peer)); });
        p->events.match_found.connect([raw](const std::string&) { raw->log.push_back("found"); });
        p->events.net_event_received.connect([raw](int64_t op, const Var& data, int64_t from) {
            raw->received.push_back({op, data, from});
        });
        players.push_back(std::move(p));
        return *players.back();
    }

    // Pumps everyone, not just the player under test, since what one gateway sends is only seen
    // once another one is pumped.
    void pump_all() {
        for (auto& p : players) p->online->pump();
    }
    // Pumps every gateway until `done` holds (at most 5 s).
    template <class F>
    bool until(F done) {
        // The condition is tested before the clock, so one that already holds returns true without
        // any pumping.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pump_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A moment of pumping, for what should not arrive.
    void settle(int ms = 200) {
        // Proving that something does not arrive needs a fixed wait; `until` would return as soon
        // as its condition held.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pump_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Pumps all players while waiting for one task. On a timeout it records a failure and returns
    // an empty value, such as false or "", so the test goes on without reading a missing result.
    template <class T>
    T finish(Task<T>&& t) {
        until([&] { return t.done(); });
        EXPECT_TRUE(t.done());
        return t.done() ? *t.result() : T{};
    }
    static size_t count_op(const Player& p, int64_t op) {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& r : p.received) n += r.op == op;
        return n;
    }
    // Searches from the newest message back. The pointer leads into the vector, so read it before
    // pumping again, as a new message may move the elements.
    static const Received* last_op(const Player& p, int64_t op) {
        for (auto it = p.received.rbegin(); it != p.received.rend(); ++it)
            if (it->op == op) return &*it;
        return nullptr;
    }
    // A host and `n - 1` members who joined by the code, all rosters in.
    std::string room_of(std::initializer_list<Player*> ps) {
        // The first player in the list creates the room and the others join in order, so the list
        // must not be empty.
        auto it = ps.begin();
        const std::string code = finish((*it)->online->create_room(4));
        EXPECT_EQ(code.size(), 6u);
        for (++it; it != ps.end(); ++it) EXPECT_TRUE(finish((*it)->online->join_room(code)));
        // A roster includes the player itself, so with three players each gateway has to list
        // three peers. Waiting for all of them lets the tests read peer ids and hosts right away.
        const size_t n = ps.size();
        EXPECT_TRUE(until([&] {
            for (Player* p : ps)
                if (p->online->peers().size() != n) return false;
            return true;
        }));
        return code;
    }

    // Gateways go first, while the server is still there to close their sockets, and the server
    // goes before the database it uses.
    void TearDown() override {
        players.clear();
        app.reset();
        database.reset();
    }

    test::TestFolder folder{"fw_online_rooms"};
    std::unique_ptr<server::test::TestDatabase> database;
    std::unique_ptr<server::ServerApp> app;
    std::vector<std::unique_ptr<Player>> players;
};
// Uses the backend as the end of the test name, so a filter can pick "sqlite" or "postgresql".
INSTANTIATE_TEST_SUITE_P(Backends, OnlineRoomsTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST_P(OnlineRoomsTest, TwoPlayersMeetByACodeTypedInLowerCase) {
    Player& host = player("Wren");
    Player& guest = player("Ash");
    const std::string code = finish(host.online->create_room(4));
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(host.online->room_code(), code);
    std::string lower = code;
    // The cast matters because `tolower` is undefined for negative values, which a plain `char`
    // may have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Spaces around the code and lower case letters must both be accepted, as a player may type
    // them.
    EXPECT_TRUE(finish(guest.online->join_room("  " + lower + " ")));
    EXPECT_EQ(guest.online->room_code(), code);
    ASSERT_TRUE(until([&] { return host.online->peers().size() == 2 && guest.online->peers().size() == 2; }));
    EXPECT_TRUE(host.online->is_host());
    EXPECT_FALSE(guest.online->is_host());
    EXPECT_NE(host.online->local_peer_id(), guest.online->local_peer_id());
    EXPECT_EQ(host.online->room_id(), guest.online->room_id());
    // The map is keyed by peer id, so this also shows that the host's roster uses the id the guest
    // has for itself.
    EXPECT_EQ(host.online->peers().at(guest.online->local_peer_id()).name, "Ash");
    // The room is entered before its first roster, which alone makes the
    // host: then the host hears of itself, then of the guest.
    EXPECT_EQ(host.log, (std::vector<std::string>{"joined:" + code + ":member", "peer+1", "peer+2"}));
    // Only the first entry is checked, which leaves open the order in which the guest hears of the
    // peers.
    EXPECT_EQ(guest.log.front(), "joined:" + code + ":member");

    // Not a room's code: refused, nothing entered.
    Player& lost = player("Lost");
    EXPECT_FALSE(finish(lost.online->join_room("QQQQQQ")));
    EXPECT_FALSE(lost.online->in_room());
    // A refused join must be silent on the bus too, with neither "joined" nor "left".
    EXPECT_TRUE(lost.log.empty());
}

TEST_P(OnlineRoomsTest, MessagesTravelByTargetAndOp) {
    Player& host = player("Host");
    Player& a = player("Ann");
    Player& b = player("Bo");
    room_of({&host, &a, &b});
    const int64_t hp = host.online->local_peer_id();
    const int64_t ap = a.online->local_peer_id();
    // Each entry pairs the sender's peer id with the untouched body, so routing and content are
    // compared together.
    std::vector<std::pair<int64_t, std::string>> snaps_a, snaps_b, inputs;
    // An op with a handler delivers its raw body there; ops without one, such as 41 and 7 below,
    // are looked for on the event bus.
    a.online->set_op_handler(2, [&](int64_t from, const std::string& body) { snaps_a.push_back({from, body}); });
    b.online->set_op_handler(2, [&](int64_t from, const std::string& body) { snaps_b.push_back({from, body}); });
    host.online->set_op_handler(1, [&](int64_t from, const std::string& body) { inputs.push_back({from, body}); });

    // A snapshot for Ann alone, bytes as they were.
    const std::string bytes("\x1f\x8b\x00\xff", 4);
    // The four bytes include a zero and are not valid text, so any parsing or cutting at the zero
    // would show in the comparison.
    host.online->send_to(ap, 2, bytes);
    ASSERT_TRUE(until([&] { return !snaps_a.empty(); }));
    EXPECT_EQ(snaps_a[0], std::make_pair(hp, bytes));
    // An event for everyone else.
    host.online->send_event(41, Var::dict({{"o", Var::array()}}));
    ASSERT_TRUE(until([&] { return count_op(a, 41) == 1 && count_op(b, 41) == 1; }));
    EXPECT_EQ(last_op(b, 41)->from, hp);
    // Checked after Bo has received the later event, so a stray copy of the snapshot has had time
    // to show up.
    EXPECT_TRUE(snaps_b.empty());

    // A member's input reaches the host; its emote everyone; a body that is
    // not an object is announced as an empty record.
    a.online->send_to(0, 1, R"({"t":3})");
    // Both messages use target 0, and the op makes the difference: 1 is awaited at the host, 7 at
    // the host and at Bo.
    a.online->send_to(0, 7, "[1,2]");
    ASSERT_TRUE(until([&] { return !inputs.empty() && count_op(host, 7) == 1 && count_op(b, 7) == 1; }));
    EXPECT_EQ(inputs[0], std::make_pair(ap, std::string(R"({"t":3})")));
    EXPECT_EQ(last_op(b, 7)->from, ap);
    EXPECT_TRUE(last_op(b, 7)->data.is_dict());
    EXPECT_TRUE(last_op(b, 7)->data.empty());
    settle();
    // The sender does not get its own emote back.
    EXPECT_EQ(count_op(a, 7), 0u);
    // Without a handler an input announces nothing.
    host.online->set_op_handler(1, nullptr);
    a.online->send_to(0, 1, R"({"t":4})");
    settle();
    // Still the one input from before, so the removed handler was not called again.
    EXPECT_EQ(inputs.size(), 1u);
    // The input does not fall through to the event bus either, unlike other ops without a handler.
    EXPECT_EQ(count_op(host, 1), 0u);
}

TEST_P(OnlineRoomsTest, OneStartPerMatchAlsoForLateJoiners) {
    Player& host = player("Host");
    Player& a = player("Ann");
    const std::string code = room_of({&host, &a});
    EXPECT_FALSE(a.online->is_host());
    // If this were accepted, Ann's start would carry the seed 5 instead of the 41 checked below.
    a.online->start_match(5);  // not the host: nothing
    host.online->start_match(41);
    host.online->start_match(43);  // a second Start does nothing
    ASSERT_TRUE(until([&] { return count_op(a, 5) == 1; }));
    // The seed 41 shows that the host's first call won over both Ann's 5 and the later 43.
    EXPECT_EQ(last_op(a, 5)->data.get("seed").as_int(), 41);
    EXPECT_EQ(count_op(host, 5), 1u);  // its own local copy, once

    Player& late = player("Late");
    EXPECT_TRUE(finish(late.online->join_room(code)));
    // The host does nothing more after Late joins, so the start has to come with the join itself,
    // and with the original seed.
    ASSERT_TRUE(until([&] { return count_op(late, 5) == 1; }));
    EXPECT_EQ(last_op(late, 5)->data.get("seed").as_int(), 41);
    // Gives a duplicate time to arrive before the counts are checked once more.
    settle();
    EXPECT_EQ(count_op(a, 5), 1u);
    EXPECT_EQ(count_op(late, 5), 1u);
}

TEST_P(OnlineRoomsTest, LeavingClearsTheRoomAndTheOthersSeeThePeerGo) {
    Player& host = player("Host");
    Player& a = player("Ann");
    room_of({&host, &a});
    const int64_t ap = a.online->local_peer_id();
    a.online->leave_room();
    // No pumping happens between leaving and these checks: the local state is cleared at once,
    // without waiting for the server.
    EXPECT_FALSE(a.online->in_room());
    EXPECT_TRUE(a.online->peers().empty());
    EXPECT_FALSE(a.online->is_host());
    EXPECT_EQ(a.log.back(), "left");
    // The host learns of it over the network, so this side does need pumping.
    ASSERT_TRUE(until([&] { return host.online->peers().size() == 1; }));
    EXPECT_EQ(host.log.back(), "peer-" + std::to_string(ap));
    const size_t before = a.log.size();
    // Leaving while in no room adds nothing to the log, so there is no second "left".
    a.online->leave_room();
    EXPECT_EQ(a.log.size(), before);
}

TEST_P(OnlineRoomsTest, AMemberWhoseSocketDropsIsBackAfterASecondAndAHostEndsAtOnce) {
    Player& host = player("Host");
    Player& a = player("Ann");
    const std::string code = room_of({&host, &a});
    const int64_t ap = a.online->local_peer_id();
    // Closes the socket underneath the gateway, which looks like a lost connection and not like
    // leaving.
    a.online->_room_socket()->close();
    // The gateway notices the loss while being pumped and drops the socket, but it still counts as
    // being in the room.
    ASSERT_TRUE(until([&] { return a.online->_room_socket() == nullptr; }));
    EXPECT_TRUE(a.online->in_room());
    // The rejoin wait runs on time passed in by the test: 0.5 s is too early, and another 0.6 s
    // makes 1.1 s, past the 1 s wait.
    a.online->advance_room_time(0.5);
    settle(50);
    // Taken before the wait is over, so the rejoin must raise this count from 1 to 2.
    const size_t joins = std::count(a.log.begin(), a.log.end(), "joined:" + code + ":member");
    EXPECT_EQ(std::count(a.log.begin(), a.log.end(), "joined:" + code + ":member"), 1);  // the wait is 1 s
    a.online->advance_room_time(0.6);
    ASSERT_TRUE(until([&] {
        return static_cast<size_t>(std::count(a.log.begin(), a.log.end(), "joined:" + code + ":member")) == joins + 1;
    }));
    // The member gets its old peer id back, so the others can go on addressing it as before.
    EXPECT_EQ(a.online->local_peer_id(), ap);
    EXPECT_EQ(a.online->room_code(), code);
    // A drop that is repaired must not announce the end of the match, which is op 6 here.
    EXPECT_EQ(count_op(a, 6), 0u);

    // The host's socket: the end at once, with "disconnected".
    host.online->_room_socket()->close();
    // No room time is advanced for the host, so its end cannot depend on a rejoin wait.
    ASSERT_TRUE(until([&] { return !host.online->in_room(); }));
    ASSERT_NE(last_op(host, 6), nullptr);
    EXPECT_EQ(last_op(host, 6)->data.get("reason").as_string(), "disconnected");
    // The sender is 0 because the gateway made this message itself; no peer sent it.
    EXPECT_EQ(last_op(host, 6)->from, 0);
    EXPECT_EQ(host.log.back(), "left");
}

TEST_P(OnlineRoomsTest, AMemberWhoCannotRejoinEndsAfterSixTries) {
    Player& host = player("Host");
    Player& a = player("Ann");
    room_of({&host, &a});
    // With the server down, every attempt to rejoin has to fail.
    app->shutdown();
    ASSERT_TRUE(until([&] { return a.online->_room_socket() == nullptr; }));
    double waited = 0;
    // Each round adds 1 s of room time but only about 30 ms of real time, enough for an attempt to
    // fail, so even 25 rounds take about 0.75 s.
    for (int second = 0; second < 25 && a.online->in_room(); ++second) {
        a.online->advance_room_time(1.0);
        waited += 1.0;
        settle(30);
    }
    EXPECT_FALSE(a.online->in_room());
    // Together with the limit of 25 rounds this brackets the moment of giving up: not before 21 s
    // of room time, and by 25 s at the latest.
    EXPECT_GE(waited, 21.0);
    ASSERT_NE(last_op(a, 6), nullptr);
    EXPECT_EQ(last_op(a, 6)->data.get("reason").as_string(), "disconnected");
}

TEST_P(OnlineRoomsTest, QuickMatchFindsARoomAndCreatingOneWithdrawsTheSearch) {
    Player& a = player("Ann");
    Player& b = player("Bo");
    // The task finishes once the search is accepted, not once a room is found, so Ann is still
    // searching afterwards.
    EXPECT_TRUE(finish(a.online->quick_match("coop", 2)));
    EXPECT_TRUE(a.online->searching());
    EXPECT_TRUE(finish(b.online->quick_match("coop", 2)));
    ASSERT_TRUE(until([&] { return a.online->peers().size() == 2 && b.online->peers().size() == 2; }));
    EXPECT_EQ(a.online->room_id(), b.online->room_id());
    // A matched room has no code to pass on, unlike one made with `create_room`.
    EXPECT_TRUE(a.online->room_code().empty());
    EXPECT_TRUE(a.online->is_host());  // the first ticket hosts
    // Entering the matched room ends the search, and the find is announced once.
    EXPECT_EQ(std::count(a.log.begin(), a.log.end(), "found"), 1);
    EXPECT_FALSE(a.online->searching());

    // Cy searches, then makes a room: Di's search never pulls Cy away.
    Player& c = player("Cy");
    Player& d = player("Di");
    EXPECT_TRUE(finish(c.online->quick_match("coop", 2)));
    // Creating a room during a search has to withdraw the ticket; otherwise Di's equal search
    // below could be paired with it.
    const std::string code = finish(c.online->create_room(4));
    EXPECT_FALSE(code.empty());
    EXPECT_FALSE(c.online->searching());
    EXPECT_TRUE(finish(d.online->quick_match("coop", 2)));
    // Long enough for a wrong pairing to appear, as the server's match wait is set to 300 ms.
    settle(600);
    EXPECT_EQ(c.online->room_code(), code);
    EXPECT_FALSE(d.online->in_room());
    // Nobody else is left to match with, so Di simply goes on searching.
    EXPECT_TRUE(d.online->searching());
}

TEST_P(OnlineRoomsTest, TheCoopFlagStopsSearchesAndNewRoomsButNotJoins) {
    RemoteFlags off;
    off.set(RemoteFlags::COOP, false);
    Player& host = player("Host");
    Player& a = player("Ann");
    // The host has no flags set, so its room exists before Ann tries to enter it with co-op
    // switched off.
    const std::string code = finish(host.online->create_room(4));
    a.online->set_flags(&off);
    EXPECT_FALSE(finish(a.online->quick_match("coop", 4)));
    // An empty code is how `create_room` reports that no room was made.
    EXPECT_EQ(finish(a.online->create_room(4)), "");
    // Joining by code still works with the flag off, so a friend's existing room stays reachable.
    EXPECT_TRUE(finish(a.online->join_room(code)));
    EXPECT_TRUE(a.online->in_room());
}

}  // namespace
}  // namespace fw
