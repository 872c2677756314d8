// Co-op rooms: codes, finding and joining, rosters and peer ids, the relay's
// rules per side and op, its limits, late joiners, dropped hosts, rejoins and
// the matchmaker.

#include "realtime/rooms.hpp"

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine/data/base64.hpp"
#include "realtime/node_links.hpp"
#include "server_fixture.hpp"
#include "socket_client.hpp"

namespace fw::server::test {
namespace {

class RoomsTest : public ServerTest {
protected:
    void configure(Config& c) override {
        c.room_keep_ms = KEEP_MS;
        c.match_wait_ms = 300;
    }
    static constexpr int64_t KEEP_MS = 400;

    struct Player {
        Json account;
        Socket socket;
        std::string id() const { return account["user_id"]; }
        std::string token() const { return account["token"]; }
    };
    // A player with a socket on the node listening on `port` (0: the fixture's).
    std::unique_ptr<Player> player(const std::string& name, int port = 0) {
        auto p = std::make_unique<Player>();
        p->account = device("device-" + name + "-0123456789", name);
        EXPECT_TRUE(p->socket.open(port ? port : app->port(), p->token(), "/v1/ws", client_tls));
        return p;
    }
    // {"match_id", "code"} of a new room the player hosts.
    Json create(Player& p, int max = 4) { return rpc(p.token(), "create_room", {{"max", max}}).body; }
    // The reply to a join, error or not.
    Json join_reply(Player& p, const std::string& match_id) {
        p.socket.send(Json{{"cid", "j"}, {"op", "match_join"}, {"match_id", match_id}}.dump());
        for (int i = 0; i < 10; ++i) {
            Json m = p.socket.next();
            if (m.is_null() || m.value("cid", Json()) == "j") return m;
        }
        return nullptr;
    }
    void send(Player& p, const std::string& match_id, int op, const std::string& bytes) {
        p.socket.send(
            Json{{"op", "match_data"}, {"match_id", match_id}, {"op_code", op}, {"data_b64", base64_encode(bytes)}}
                .dump());
    }
    // The host's form: the target byte first.
    void send_host(Player& p, const std::string& match_id, int op, int target, const std::string& body) {
        send(p, match_id, op, std::string(1, static_cast<char>(target)) + body);
    }
    // The next room message (skipping rosters unless asked for), or null
    // when none comes within the wait.
    static Json next_data(Player& p, int ms = 2000, bool rosters = false) {
        for (int i = 0; i < 20; ++i) {
            Json m = p.socket.next_within(std::chrono::milliseconds(ms));
            if (m.is_null()) return nullptr;
            if (m.value("op", "") != "match_data") continue;
            if (!rosters && m["op_code"] == Rooms::OP_ROSTER) continue;
            m["body"] = *base64_decode(m["data_b64"].get<std::string>());
            return m;
        }
        return nullptr;
    }
    static Json next_roster(Player& p) {
        for (int i = 0; i < 20; ++i) {
            Json m = next_data(p, 2000, true);
            if (m.is_null()) return nullptr;
            if (m["op_code"] == Rooms::OP_ROSTER) return Json::parse(m["body"].get<std::string>());
        }
        return nullptr;
    }
    // A room of `n` players, the first its host, every roster read.
    std::vector<std::unique_ptr<Player>> room_of(int n, std::string* match_id, const std::string& prefix = "P") {
        std::vector<std::unique_ptr<Player>> ps;
        for (int i = 0; i < n; ++i) ps.push_back(player(prefix + std::to_string(i)));
        *match_id = create(*ps[0])["match_id"];
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(join_reply(*ps[i], *match_id).value("op", ""), "match");
            for (int k = 0; k <= i; ++k) EXPECT_FALSE(next_roster(*ps[k]).is_null());
        }
        return ps;
    }
    int64_t dropped() { return app->context().metrics.dropped_count(); }
    // Nothing more arrives for a moment.
    static bool quiet(Player& p, bool rosters = false) { return next_data(p, 300, rosters).is_null(); }
};
FWS_BACKEND_TESTS(RoomsTest);

TEST(RoomCodes, SixCharactersWithoutLookAlikes) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string code = Rooms::make_code();
        ASSERT_EQ(code.size(), 6u);
        for (char c : code) {
            EXPECT_NE(std::string(Rooms::CODE_ALPHABET).find(c), std::string::npos) << code;
            EXPECT_EQ(std::string("01OI").find(c), std::string::npos) << code;
        }
        seen.insert(code);
    }
    EXPECT_GT(seen.size(), 1990u);
    EXPECT_EQ(Rooms::canonical_code("  ab3xyz \n"), "AB3XYZ");
}

TEST_P(RoomsTest, RoomsAreFoundByCodeAndRefusedWhenUnknownFullOrClosed) {
    auto host = player("Host");
    auto a = player("Ann");
    auto b = player("Bo");
    Json room = create(*host, 1);  // clamped to two players
    const std::string code = room["code"];
    ASSERT_EQ(code.size(), 6u);
    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Reply found = rpc(a->token(), "find_room", {{"code", " " + lower + " "}});
    ASSERT_EQ(found.status, 200) << found.text;
    EXPECT_EQ(found.body["match_id"], room["match_id"]);
    EXPECT_EQ(rpc(a->token(), "find_room", {{"code", "ZZZZZZ"}}).code(), "room_not_found");

    ASSERT_EQ(join_reply(*host, room["match_id"])["peer"], 1);
    ASSERT_EQ(join_reply(*a, room["match_id"])["peer"], 2);
    EXPECT_EQ(rpc(b->token(), "find_room", {{"code", code}}).code(), "room_full");
    EXPECT_EQ(join_reply(*b, room["match_id"])["error"]["code"], "room_full");
    // A member is not refused its own room.
    EXPECT_EQ(rpc(a->token(), "find_room", {{"code", code}}).status, 200);

    // The host starts, then leaves: the room closes and its code is free.
    send_host(*host, room["match_id"], 5, 0, R"({"players":[1,2],"seed":7})");
    EXPECT_EQ(next_data(*a)["op_code"], 5);
    host->socket.send(Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", room["match_id"]}}.dump());
    Json end = next_data(*a);
    ASSERT_FALSE(end.is_null());
    EXPECT_EQ(end["op_code"], 6);
    EXPECT_FALSE(end.contains("presence"));
    EXPECT_EQ(Json::parse(end["body"].get<std::string>()), Json({{"reason", "disconnected"}}));
    EXPECT_EQ(rpc(b->token(), "find_room", {{"code", code}}).code(), "room_not_found");
    EXPECT_EQ(join_reply(*b, room["match_id"])["error"]["code"], "room_closed");

    // Guessing codes one call after another is slowed down.
    int limited = 0;
    for (int i = 0; i < 10; ++i) limited += rpc(b->token(), "find_room", {{"code", "QQQQQQ"}}).status == 429;
    EXPECT_GT(limited, 0);
}

TEST_P(RoomsTest, RostersNameEveryMemberWithTheLowestFreePeerIdAndTheCreatorAsHost) {
    auto host = player("Host");
    auto a = player("Ann");
    auto b = player("Bo");
    auto c = player("Cy");
    const std::string id = create(*host)["match_id"];
    // A member may arrive before the creator: the creator still hosts.
    ASSERT_EQ(join_reply(*a, id)["peer"], 1);
    ASSERT_EQ(join_reply(*host, id)["peer"], 2);
    Json roster = next_roster(*host);
    ASSERT_EQ(roster.size(), 2u);
    for (const Json& e : roster) {
        EXPECT_EQ(e["host"], e["user_id"] == host->id()) << e;
        EXPECT_EQ(e["name"], e["user_id"] == host->id() ? "Host" : "Ann") << e;
    }
    next_roster(*a);
    next_roster(*a);
    ASSERT_EQ(join_reply(*b, id)["peer"], 3);
    next_roster(*a);
    next_roster(*host);
    EXPECT_EQ(next_roster(*b).size(), 3u);
    // Ann leaves: the others hear it, and the next member takes her id.
    a->socket.send(Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", id}}.dump());
    Json after = next_roster(*b);
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(join_reply(*c, id)["peer"], 1);
    EXPECT_EQ(next_roster(*host).size(), 2u);
    EXPECT_EQ(next_roster(*host).size(), 3u);
}

TEST_P(RoomsTest, TheRelayRoutesEachSideAndOpByItsRules) {
    std::string id;
    auto ps = room_of(3, &id);
    Player& host = *ps[0];
    Player& a = *ps[1];  // peer 2
    Player& b = *ps[2];  // peer 3

    // Host to peer 2 only, the target byte cut off, the sender named by its socket.
    send_host(host, id, 2, 2, std::string("\x00\x01snap", 6));
    Json m = next_data(a);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["op_code"], 2);
    EXPECT_EQ(m["body"], std::string("\x00\x01snap", 6));
    EXPECT_EQ(m["presence"]["user_id"], host.id());
    EXPECT_TRUE(quiet(b));
    // Host to all others.
    send_host(host, id, 41, 0, R"({"o":[]})");
    EXPECT_EQ(next_data(a)["body"], R"({"o":[]})");
    EXPECT_EQ(next_data(b)["body"], R"({"o":[]})");
    EXPECT_TRUE(quiet(host));

    // A member's input reaches the host alone, whatever the body claims.
    send(a, id, 1, R"({"t":1,"user_id":"someone-else"})");
    m = next_data(host);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["presence"]["user_id"], a.id());
    EXPECT_EQ(m["body"], R"({"t":1,"user_id":"someone-else"})");
    EXPECT_TRUE(quiet(b));
    // Emotes and level-up marks reach everyone else.
    for (int op : {4, 7}) {
        send(a, id, op, R"({"emote":"wave"})");
        EXPECT_EQ(next_data(host)["op_code"], op);
        EXPECT_EQ(next_data(b)["op_code"], op);
    }

    // What is dropped, each counted.
    struct Drop {
        Player* from;
        int op;
        std::string bytes;
    };
    const Drop drops[] = {
        {&a, 2, "x"},
        {&a, 5, "{}"},
        {&a, 6, "{}"},
        {&a, 41, "{}"},
        {&a, 9, "[]"},
        {&host, 9, std::string(1, '\0') + "[]"},
        {&host, 1, std::string(1, '\x07') + "{}"},                             // no peer 7
        {&host, 1, ""},                                                        // no target byte
        {&host, 1, std::string(1, '\0') + std::string(Rooms::MAX_DATA, 'x')},  // too large
    };
    const int64_t before = dropped();
    for (const Drop& d : drops) send(*d.from, id, d.op, d.bytes);
    // Someone outside the room.
    auto outsider = player("Out");
    send(*outsider, id, 1, "{}");
    EXPECT_TRUE(quiet(host));
    EXPECT_TRUE(quiet(a));
    EXPECT_TRUE(quiet(b));
    EXPECT_EQ(dropped() - before, static_cast<int64_t>(std::size(drops)) + 1);
    // The socket of a member whose message was dropped still works.
    send(a, id, 1, "{}");
    EXPECT_EQ(next_data(host)["op_code"], 1);

    // A flood over the member's rate loses its tail, never the socket.
    const int64_t flood_before = dropped();
    for (int i = 0; i < 400; ++i) send(b, id, 1, "{}");
    int got = 0;
    while (!quiet(host)) ++got;
    EXPECT_GT(dropped(), flood_before);
    EXPECT_LT(got, 400);
    EXPECT_GE(got, 200);
    const std::string metrics = client->get("/metrics").text;
    EXPECT_NE(metrics.find("fernwhisk_relay_dropped_total{reason=\"rate\"}"), std::string::npos);
    EXPECT_NE(metrics.find("fernwhisk_rooms 1"), std::string::npos);
    EXPECT_NE(metrics.find("fernwhisk_room_members 3"), std::string::npos);
}

TEST_P(RoomsTest, RoomMessagesInAnyValidFormAreRelayedAndFaultyOnesAnswered) {
    std::string id;
    auto ps = room_of(2, &id);
    Player& host = *ps[0];
    Player& a = *ps[1];
    // The match id with its dot escaped, the op code as a real number, keys
    // in another order, a nested key the relay does not read: all the same
    // message, whichever way the server reads it.
    std::string escaped = id;
    escaped.replace(escaped.find('.'), 1, "\\u002e");
    const std::string b64 = base64_encode(std::string("\x02snap", 5));
    const std::string texts[] = {
        R"({"op":"match_data","match_id":")" + id + R"(","op_code":2,"data_b64":")" + b64 + R"("})",
        R"({"data_b64":")" + b64 + R"(","op_code":2,"match_id":")" + id + R"(","op":"match_data","cid":"q"})",
        R"({"op":"match_data","match_id":")" + escaped + R"(","op_code":2,"data_b64":")" + b64 + R"("})",
        R"({"op":"match_data","match_id":")" + id + R"(","op_code":2.0,"data_b64":")" + b64 + R"("})",
        R"({"op":"match_data","match_id":")" + id + R"(","op_code":2,"data_b64":")" + b64 + R"(","x":{"y":[1]}})",
    };
    for (const std::string& text : texts) {
        host.socket.send(text);
        Json m = next_data(a);
        ASSERT_FALSE(m.is_null()) << text;
        EXPECT_EQ(m["body"], "snap") << text;
        EXPECT_EQ(m["presence"]["user_id"], host.id()) << text;
    }
    // Faults in either form come back with the reason and the message's cid.
    const std::string faulty[] = {
        R"({"cid":"f1","op":"match_data","match_id":")" + id + R"(","op_code":2,"data_b64":"A*=="})",
        R"({"cid":"f2","op":"match_data","match_id":")" + id + R"(","op_code":256,"data_b64":")" + b64 + R"("})",
        R"({"cid":"f3","op":"match_data","match_id":")" + escaped + R"(","op_code":2,"data_b64":"QQ"})",
    };
    for (const std::string& text : faulty) {
        host.socket.send(text);
        Json reply = host.socket.next();
        ASSERT_TRUE(reply.is_object()) << text;
        EXPECT_EQ(reply["cid"], Json::parse(text)["cid"]) << text;
        EXPECT_EQ(reply["error"]["code"], "bad_request") << text;
    }
    EXPECT_TRUE(quiet(a));
}

TEST_P(RoomsTest, LateJoinersGetTheStartAndRejoinersKeepTheirPeerId) {
    std::string id;
    auto ps = room_of(2, &id);
    Player& host = *ps[0];
    Player& a = *ps[1];
    send_host(host, id, 5, 0, R"({"players":[1,2],"seed":41})");
    EXPECT_EQ(next_data(a)["op_code"], 5);

    auto late = player("Late");
    ASSERT_EQ(join_reply(*late, id)["peer"], 3);
    EXPECT_EQ(next_roster(*late).size(), 3u);
    Json start = next_data(*late);
    ASSERT_FALSE(start.is_null());
    EXPECT_EQ(start["op_code"], 5);
    EXPECT_EQ(start["presence"]["user_id"], host.id());
    EXPECT_EQ(start["body"], R"({"players":[1,2],"seed":41})");
    next_roster(host);
    next_roster(a);

    // Ann's socket drops; she comes back on a new one in time: same id, the
    // roster (to her alone) and the start again.
    a.socket.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(a.socket.open(app->port(), a.token()));
    Json back = join_reply(a, id);
    EXPECT_EQ(back["peer"], 2);
    EXPECT_EQ(next_roster(a).size(), 3u);
    EXPECT_EQ(next_data(a)["op_code"], 5);
    EXPECT_TRUE(quiet(host, true));

    // Late's socket drops for good: after the keep the others see it go.
    late->socket.close();
    Json roster = next_roster(host);
    ASSERT_FALSE(roster.is_null());
    EXPECT_EQ(roster.size(), 2u);
}

TEST_P(RoomsTest, ADroppedHostEndsAStartedRoomAndHandsOverOneNotStarted) {
    {
        std::string id;
        auto ps = room_of(3, &id);
        // Not started: the longest-present member hosts at once.
        ps[0]->socket.close();
        Json roster = next_roster(*ps[2]);
        ASSERT_FALSE(roster.is_null());
        for (const Json& e : roster) EXPECT_EQ(e["host"], e["user_id"] == ps[1]->id()) << e;
        // The new host's messages are the host's.
        send_host(*ps[1], id, 2, 3, "snap");
        EXPECT_EQ(next_data(*ps[2])["body"], "snap");
    }
    {
        std::string id;
        auto ps = room_of(2, &id, "Q");
        send_host(*ps[0], id, 5, 0, "{}");
        next_data(*ps[1]);
        const auto dropped_at = std::chrono::steady_clock::now();
        ps[0]->socket.close();
        // The partner is told after the host's keep, and the room is gone.
        Json end = next_data(*ps[1], 5000);
        ASSERT_FALSE(end.is_null());
        EXPECT_EQ(end["op_code"], 6);
        EXPECT_EQ(Json::parse(end["body"].get<std::string>())["reason"], "disconnected");
        EXPECT_GE(std::chrono::steady_clock::now() - dropped_at, std::chrono::milliseconds(KEEP_MS - 50));
        EXPECT_EQ(join_reply(*ps[1], id)["error"]["code"], "room_closed");
    }
}

TEST_P(RoomsTest, OnePlayerIsInOneRoom) {
    auto p = player("Pip");
    auto h1 = player("H1");
    auto h2 = player("H2");
    const Json r1 = create(*h1);
    const Json r2 = create(*h2);
    join_reply(*h1, r1["match_id"]);
    join_reply(*h2, r2["match_id"]);
    join_reply(*p, r1["match_id"]);
    EXPECT_EQ(next_roster(*h1).size(), 1u);
    EXPECT_EQ(next_roster(*h1).size(), 2u);
    EXPECT_TRUE(app->rooms().is_open_room_of(p->id(), r1["code"]));
    join_reply(*p, r2["match_id"]);
    // Joining the second room took Pip out of the first.
    EXPECT_EQ(next_roster(*h1).size(), 1u);
    EXPECT_FALSE(app->rooms().is_open_room_of(p->id(), r1["code"]));
    EXPECT_TRUE(app->rooms().is_open_room_of(p->id(), r2["code"]));
    EXPECT_FALSE(app->rooms().is_open_room_of(h1->id(), r2["code"]));
}

// The counts are kept as members come and go rather than recounted: each
// way in and out of a room must move them, and a closed room's members go.
TEST_P(RoomsTest, MemberAndRoomCountsFollowLeavesMovesDropsAndClosedRooms) {
    Rooms& rooms = app->rooms();
    auto wait_for = [&](size_t members, size_t open_rooms) {
        for (int i = 0; i < 100 && (rooms.member_count() != members || rooms.room_count() != open_rooms); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return std::make_pair(rooms.member_count(), rooms.room_count());
    };
    std::string a;
    auto ps = room_of(3, &a);
    EXPECT_EQ(wait_for(3, 1), std::make_pair(size_t{3}, size_t{1}));
    ps[2]->socket.send(Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", a}}.dump());
    EXPECT_EQ(wait_for(2, 1), std::make_pair(size_t{2}, size_t{1}));
    EXPECT_EQ(join_reply(*ps[2], a).value("op", ""), "match");
    EXPECT_EQ(wait_for(3, 1), std::make_pair(size_t{3}, size_t{1}));
    // A move to another room leaves the first.
    auto h = player("H");
    const std::string b = create(*h)["match_id"];
    join_reply(*h, b);
    EXPECT_EQ(join_reply(*ps[1], b).value("op", ""), "match");
    EXPECT_EQ(wait_for(4, 2), std::make_pair(size_t{4}, size_t{2}));
    // A dropped member keeps its place until its keep runs out.
    ps[1]->socket.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(KEEP_MS / 4));
    EXPECT_EQ(rooms.member_count(), 4u);
    EXPECT_EQ(wait_for(3, 2), std::make_pair(size_t{3}, size_t{2}));
    // A started room whose host drops closes with every member in it.
    send_host(*ps[0], a, 5, 0, "{}");
    EXPECT_FALSE(next_data(*ps[2]).is_null());
    ps[0]->socket.close();
    EXPECT_EQ(wait_for(1, 1), std::make_pair(size_t{1}, size_t{1}));
    EXPECT_EQ(join_reply(*ps[2], a)["error"]["code"], "room_closed");
}

TEST_P(RoomsTest, InvitesGoOnlyToFriendsAndTheSendersOwnOpenRoom) {
    auto host = player("Host");
    auto friend_ = player("Pal");
    auto other = player("Other");
    ASSERT_TRUE(app->store().make_friends(host->id(), friend_->id()));
    const Json mine = create(*host);
    const Json theirs = create(*other);
    join_reply(*host, mine["match_id"]);
    join_reply(*other, theirs["match_id"]);
    std::string lower = mine["code"];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    Reply sent = rpc(host->token(), "invite_to_room", {{"user_id", friend_->id()}, {"code", lower}});
    ASSERT_EQ(sent.status, 200) << sent.text;
    Json note = friend_->socket.next_op("notification");
    ASSERT_FALSE(note.is_null());
    EXPECT_EQ(note["code"], 102);
    EXPECT_EQ(note["body"], Json({{"code", mine["code"]}, {"from", "Host"}, {"from_id", host->id()}}));

    struct Case {
        std::string token, user, code;
        int status;
    };
    const Case refused[] = {
        {host->token(), friend_->id(), theirs["code"], 409},   // someone else's room
        {friend_->token(), other->id(), mine["code"], 409},    // a room the sender is not in
        {host->token(), "no-such-player", mine["code"], 404},  // nobody to invite
        {host->token(), host->id(), mine["code"], 400},        // oneself
        {host->token(), other->id(), mine["code"], 403},       // not a friend
    };
    for (const Case& c : refused)
        EXPECT_EQ(rpc(c.token, "invite_to_room", {{"user_id", c.user}, {"code", c.code}}).status, c.status) << c.code;
    // A request not yet accepted makes no friend.
    ASSERT_EQ(client->post("/v1/friends/add", {{"user_ids", {other->id()}}}, host->token()).status, 200);
    EXPECT_EQ(rpc(host->token(), "invite_to_room", {{"user_id", other->id()}, {"code", mine["code"]}}).status, 403);
    // A player who blocked the host takes no invites from it.
    ASSERT_EQ(rpc(friend_->token(), "block_add", {{"user_id", host->id()}}).status, 200);
    EXPECT_EQ(rpc(host->token(), "invite_to_room", {{"user_id", friend_->id()}, {"code", mine["code"]}}).status, 403);
    // Once the host has left, its code invites nobody.
    host->socket.send(Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", mine["match_id"]}}.dump());
    host->socket.next_op("match_left");
    EXPECT_EQ(rpc(host->token(), "invite_to_room", {{"user_id", friend_->id()}, {"code", mine["code"]}}).status, 409);
}

TEST_P(RoomsTest, TheMatchmakerFillsRoomsAndTicketsCanBeWithdrawn) {
    auto add = [](Player& p, int min, int max, const std::string& mode = "coop") {
        p.socket.send(Json{{"cid", "t"},
                           {"op", "matchmaker_add"},
                           {"query", "+properties.mode:" + mode},
                           {"min_count", min},
                           {"max_count", max},
                           {"string_properties", {{"mode", mode}}}}
                          .dump());
        return p.socket.next_op("matchmaker_ticket");
    };
    auto a = player("Ann");
    auto b = player("Bo");
    auto c = player("Cy");
    // Full at two: matched at once, the first ticket hosting.
    ASSERT_FALSE(add(*a, 2, 2).is_null());
    ASSERT_FALSE(add(*c, 2, 2, "other").is_null());  // another mode never joins them
    ASSERT_FALSE(add(*b, 2, 2).is_null());
    Json ma = a->socket.next_op("matchmaker_matched");
    Json mb = b->socket.next_op("matchmaker_matched");
    ASSERT_FALSE(ma.is_null());
    ASSERT_FALSE(mb.is_null());
    EXPECT_EQ(ma["match_id"], mb["match_id"]);
    EXPECT_EQ(ma["users"].size(), 2u);
    join_reply(*b, mb["match_id"]);
    join_reply(*a, ma["match_id"]);
    Json roster = next_roster(*a);
    for (const Json& e : roster) EXPECT_EQ(e["host"], e["user_id"] == a->id()) << e;
    EXPECT_TRUE(c->socket.next_op("matchmaker_matched", 1).is_null());

    // Two of up to four: matched once the wait is over.
    auto d = player("Di");
    auto e = player("Ed");
    const auto t0 = std::chrono::steady_clock::now();
    add(*d, 2, 4);
    add(*e, 2, 4);
    ASSERT_FALSE(d->socket.next_op("matchmaker_matched").is_null());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));

    // A withdrawn ticket, one whose socket closed, and one whose player
    // created a room are never matched.
    auto f = player("Fi");
    auto g = player("Gus");
    auto h = player("Hal");
    Json tf = add(*f, 2, 2);
    f->socket.send(Json{{"cid", "r"}, {"op", "matchmaker_remove"}, {"ticket", tf["ticket"]}}.dump());
    EXPECT_FALSE(f->socket.next_op("matchmaker_removed").is_null());
    add(*g, 2, 2);
    g->socket.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    add(*h, 2, 2);
    create(*h);
    auto i = player("Ivy");
    add(*i, 2, 2);
    EXPECT_TRUE(i->socket.next_op("matchmaker_matched", 1).is_null());
    EXPECT_TRUE(h->socket.next_op("matchmaker_matched", 1).is_null());
}

// A second node on the fixture's database: a room lives on the node that
// made it, and members on the other reach it through a link.
class RoomLinkTest : public RoomsTest {
protected:
    void configure(Config& c) override {
        RoomsTest::configure(c);
        c.room_keep_ms = 5'000;  // time for a rejoin through a new link
    }
    void SetUp() override {
        RoomsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (GetParam() != "postgresql") GTEST_SKIP() << "nodes share a database only on PostgreSQL";
        other = std::make_unique<ServerApp>(other_config());
        std::string error;
        ASSERT_TRUE(other->start(&error)) << error;
        other_client = std::make_unique<Client>(other->port(), client_tls);
    }
    virtual Config other_config() { return config; }
    void TearDown() override {
        other_client.reset();
        other.reset();
        RoomsTest::TearDown();
    }
    Reply rpc_other(const std::string& token, const std::string& id, const Json& payload) {
        return other_client->post("/v1/rpc/" + id, payload, token);
    }
    // Whether `done` holds within a few seconds.
    template <class F>
    static bool eventually(F done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::unique_ptr<ServerApp> other;
    std::unique_ptr<Client> other_client;
};
FWS_BACKEND_TESTS(RoomLinkTest);

TEST_P(RoomLinkTest, AMemberOnAnotherNodeIsServedByTheRoomsNodeUnderItsRules) {
    auto host = player("Host");
    auto ann = player("Ann", other->port());
    auto bo = player("Bo");
    const Json room = create(*host);
    const std::string id = room["match_id"];
    std::string lower = room["code"];
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Reply found = rpc_other(ann->token(), "find_room", {{"code", lower}});
    ASSERT_EQ(found.status, 200) << found.text;
    EXPECT_EQ(found.body["match_id"], id);

    ASSERT_EQ(join_reply(*host, id)["peer"], 1);
    next_roster(*host);
    const Json joined = join_reply(*ann, id);
    EXPECT_EQ(joined["op"], "match");
    EXPECT_EQ(joined["peer"], 2);
    EXPECT_EQ(joined["host"], false);
    EXPECT_EQ(joined["code"], room["code"]);
    const Json roster = next_roster(*ann);
    ASSERT_EQ(roster.size(), 2u);
    EXPECT_EQ(roster[0]["name"], "Host");
    EXPECT_EQ(roster[0]["host"], true);
    EXPECT_EQ(roster[1]["name"], "Ann");
    EXPECT_EQ(next_roster(*host).size(), 2u);
    ASSERT_EQ(join_reply(*bo, id)["peer"], 3);
    for (Player* p : {host.get(), ann.get(), bo.get()}) EXPECT_EQ(next_roster(*p).size(), 3u);

    // Both ways through the link, routed by the target byte.
    send_host(*host, id, 2, 2, "snap");
    Json m = next_data(*ann);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["body"], "snap");
    EXPECT_EQ(m["presence"]["user_id"], host->id());
    EXPECT_TRUE(quiet(*bo));
    send(*ann, id, 1, R"({"t":1})");
    m = next_data(*host);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["op_code"], 1);
    EXPECT_EQ(m["presence"]["user_id"], ann->id());
    EXPECT_TRUE(quiet(*bo));
    send(*ann, id, 7, R"({"emote":"wave"})");
    EXPECT_EQ(next_data(*host)["op_code"], 7);
    EXPECT_EQ(next_data(*bo)["op_code"], 7);
    send_host(*host, id, 41, 0, "{}");
    EXPECT_EQ(next_data(*ann)["op_code"], 41);
    EXPECT_EQ(next_data(*bo)["op_code"], 41);

    // The room's node drops and counts what the linked member may not send.
    const int64_t before = dropped();
    send(*ann, id, 2, "x");
    send(*ann, id, 5, "{}");
    send(*ann, id, 9, "[]");
    send(*ann, id, 1, std::string(Rooms::MAX_DATA + 1, 'x'));
    EXPECT_TRUE(quiet(*host));
    EXPECT_TRUE(quiet(*bo));
    EXPECT_EQ(dropped() - before, 4);
    // The linked member is in the room's invite check on its own node.
    EXPECT_TRUE(other->rooms().is_open_room_of(ann->id(), lower));
    EXPECT_FALSE(other->rooms().is_open_room_of(bo->id(), lower));

    // Leaving through the link: the others see the roster without her.
    ann->socket.send(Json{{"cid", "l"}, {"op", "match_leave"}, {"match_id", id}}.dump());
    EXPECT_FALSE(ann->socket.next_op("match_left").is_null());
    const Json after = next_roster(*host);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(after[0]["user_id"] != ann->id() && after[1]["user_id"] != ann->id());
    EXPECT_TRUE(eventually([&] { return other->context().links->count() == 0; }));
}

TEST_P(RoomLinkTest, ALinkedMemberGetsTheStartAndRejoinsWithItsPeerIdOnEitherNode) {
    auto host = player("Host");
    const std::string id = create(*host)["match_id"];
    ASSERT_EQ(join_reply(*host, id)["peer"], 1);
    next_roster(*host);
    send_host(*host, id, 5, 0, R"({"seed":41})");

    auto ann = player("Ann", other->port());
    ASSERT_EQ(join_reply(*ann, id)["peer"], 2);
    EXPECT_EQ(next_roster(*ann).size(), 2u);
    Json start = next_data(*ann);
    ASSERT_FALSE(start.is_null());
    EXPECT_EQ(start["op_code"], 5);
    EXPECT_EQ(start["body"], R"({"seed":41})");
    next_roster(*host);
    // Asking again on the same socket is answered again, on a fresh link.
    EXPECT_EQ(join_reply(*ann, id)["peer"], 2);
    EXPECT_EQ(next_roster(*ann).size(), 2u);
    EXPECT_EQ(next_data(*ann)["op_code"], 5);
    send_host(*host, id, 2, 2, "snap");
    EXPECT_EQ(next_data(*ann)["body"], "snap");
    EXPECT_TRUE(quiet(*host, true));

    // Her socket drops; she comes back through a new link, then straight to
    // the room's node: the same peer id, her roster and the start each time.
    for (int port : {other->port(), app->port()}) {
        ann->socket.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(ann->socket.open(port, ann->token()));
        EXPECT_EQ(join_reply(*ann, id)["peer"], 2) << port;
        EXPECT_EQ(next_roster(*ann).size(), 2u);
        EXPECT_EQ(next_data(*ann)["op_code"], 5);
        EXPECT_TRUE(quiet(*host, true));
    }
}

TEST_P(RoomLinkTest, ALostLinkClosesTheMembersSocketAndAnUnreachableNodeIsAClearError) {
    // The room lives on the other node this time; Ann is on the fixture's.
    auto host = player("Host", other->port());
    auto ann = player("Ann");
    const std::string id = rpc_other(host->token(), "create_room", {{"max", 2}}).body["match_id"];
    ASSERT_EQ(join_reply(*host, id)["peer"], 1);
    ASSERT_EQ(join_reply(*ann, id)["peer"], 2);
    ASSERT_EQ(app->context().links->count(), 1u);

    // The room's node stops: the link drops and with it Ann's socket, so that
    // her client rejoins as after any drop.
    host->socket.close();
    other_client.reset();
    other.reset();
    EXPECT_TRUE(eventually([&] { return !ann->socket.is_open(); }));
    ASSERT_TRUE(ann->socket.open(app->port(), ann->token()));
    const Json refused = join_reply(*ann, id);
    EXPECT_EQ(refused["error"]["code"], "room_elsewhere") << refused;
    EXPECT_EQ(app->context().links->count(), 0u);

    // A node no one knows, and a code held by a node that stopped beating.
    EXPECT_EQ(join_reply(*ann, "0123456789abcdef.feedface")["error"]["code"], "room_elsewhere");
    ASSERT_TRUE(app->store().claim_room_code("ZZZZ22", "0123456789abcdef.deadbeef", "deadbeef", ann->id()));
    const Reply found = rpc(ann->token(), "find_room", {{"code", "ZZZZ22"}});
    EXPECT_EQ(found.status, 503);
    EXPECT_EQ(found.code(), "room_elsewhere");
}

TEST_P(RoomLinkTest, ALinkOpensOnlyWithTheNodesSecretAndCarriesRoomMessagesOnly) {
    const Json acc = device("device-Link-0123456789", "Lin");
    const std::string user = acc["user_id"];
    const int64_t now_s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    Socket s;
    EXPECT_FALSE(s.open(app->port(), acc["token"], NodeLinks::PATH));  // a player's own session
    EXPECT_FALSE(s.open(app->port(), NodeLinks::token(TokenSigner("another-secret-0123456789abcdef0123"), user, now_s),
                        NodeLinks::PATH));
    EXPECT_FALSE(s.open(app->port(), NodeLinks::token(TokenSigner(TEST_SECRET), user, now_s - 120), NodeLinks::PATH));
    ASSERT_TRUE(s.open(app->port(), NodeLinks::token(TokenSigner(TEST_SECRET), user, now_s), NodeLinks::PATH));
    s.send(R"({"cid":"s","op":"status"})");
    EXPECT_EQ(s.next()["error"]["code"], "not_found");
    // A link is no sign of the player being online here.
    EXPECT_FALSE(app->hub().online_here(user));
}

// Certificates made once for the TLS links: a test CA, a node certificate it
// signed for 127.0.0.1, one it signed for another name, and one that signed
// itself.
struct TestCertificates {
    std::filesystem::path dir = scratch_dir("certs");
    bool made = false;
    std::string file(const std::string& name) const { return (dir / name).string(); }
    TestCertificates() {
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string cmd =
            "cd '" + dir.string() + "' && openssl req -x509" + ec +
            " -days 1 -subj /CN=fws-test-ca -addext basicConstraints=critical,CA:TRUE"
            " -addext keyUsage=critical,keyCertSign -keyout ca.key -out ca.pem"
            " && printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > node.ext"
            " && printf 'subjectAltName=DNS:elsewhere.test\\n' > named.ext"
            " && for n in node named; do openssl req" +
            ec +
            " -subj /CN=$n -keyout $n.key -out $n.csr && openssl x509 -req -in $n.csr -CA ca.pem -CAkey ca.key"
            " -CAcreateserial -days 1 -extfile $n.ext -out $n.pem || exit 1; done"
            " && openssl req -x509" +
            ec + " -days 1 -subj /CN=self -addext subjectAltName=IP:127.0.0.1 -keyout self.key -out self.pem";
        made = std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0;
    }
    ~TestCertificates() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
const TestCertificates& certificates() {
    static const TestCertificates made;
    return made;
}

// Two nodes that serve TLS with certificates of the test CA, which is the
// CA they check each other's against.
class RoomTlsLinkTest : public RoomLinkTest {
protected:
    void configure(Config& c) override {
        RoomLinkTest::configure(c);
        const TestCertificates& certs = certificates();
        if (!certs.made) return;
        c.tls_cert = certs.file("node.pem");
        c.tls_key = certs.file("node.key");
        c.node_ca = certs.file("ca.pem");
        client_tls = test_tls_trusting(certs.file("ca.pem"));
    }
    void SetUp() override {
        if (GetParam() != "postgresql") GTEST_SKIP() << "nodes share a database only on PostgreSQL";
        if (!certificates().made) GTEST_SKIP() << "the openssl command is needed to make the test certificates";
        RoomLinkTest::SetUp();
    }
    Config other_config() override {
        Config c = config;
        c.log_level = "warn";  // the refused links are read from its log
        return c;
    }
};
FWS_BACKEND_TESTS(RoomTlsLinkTest);

TEST_P(RoomTlsLinkTest, AMemberOnAnotherTlsNodeReachesTheRoomOverAVerifiedLink) {
    auto host = player("Host");
    auto ann = player("Ann", other->port());
    const Json room = create(*host);
    const std::string id = room["match_id"];
    const auto at = app->store().node_address(app->context().nodes->id(), 0);
    ASSERT_TRUE(at.has_value());
    EXPECT_TRUE(at->tls) << "a node serving TLS says so to the others";

    const Reply found = rpc_other(ann->token(), "find_room", {{"code", room["code"]}});
    ASSERT_EQ(found.status, 200) << found.text;
    EXPECT_EQ(found.body["match_id"], id);
    ASSERT_EQ(join_reply(*host, id)["peer"], 1);
    next_roster(*host);
    const Json joined = join_reply(*ann, id);
    ASSERT_EQ(joined.value("op", ""), "match") << joined;
    EXPECT_EQ(joined["peer"], 2);
    EXPECT_EQ(next_roster(*ann).size(), 2u);
    EXPECT_EQ(next_roster(*host).size(), 2u);
    EXPECT_EQ(other->context().links->count(), 1u);

    send_host(*host, id, 2, 2, "snap");
    Json m = next_data(*ann);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["body"], "snap");
    EXPECT_EQ(m["presence"]["user_id"], host->id());
    send(*ann, id, 1, R"({"t":1})");
    m = next_data(*host);
    ASSERT_FALSE(m.is_null());
    EXPECT_EQ(m["op_code"], 1);
    EXPECT_EQ(m["body"], R"({"t":1})");
    EXPECT_EQ(m["presence"]["user_id"], ann->id());
}

TEST_P(RoomTlsLinkTest, ALinkToANodeWhoseCertificateDoesNotVerifyIsRefusedAndLoggedWithoutSecrets) {
    struct Case {
        const char* cert;
        const char* why;  // in the log line
    };
    const TestCertificates& certs = certificates();
    auto ann = player("Ann", other->port());
    for (const Case& c : {Case{"self", "self-signed"}, Case{"named", "mismatch"}}) {
        // The room's node serves a certificate the test CA did not sign, or
        // one for another name than its address.
        Config bad = config;
        bad.tls_cert = certs.file(std::string(c.cert) + ".pem");
        bad.tls_key = certs.file(std::string(c.cert) + ".key");
        ServerApp node(bad);
        std::string error;
        ASSERT_TRUE(node.start(&error)) << error;
        const std::string match = "0123456789abcdef." + node.context().nodes->id();

        const int64_t from_s =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        ::testing::internal::CaptureStderr();
        Json refused = join_reply(*ann, match);
        const std::string log = ::testing::internal::GetCapturedStderr();
        const int64_t to_s =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        EXPECT_EQ(refused["error"]["code"], "room_elsewhere") << c.cert << " " << refused;
        EXPECT_EQ(other->context().links->count(), 0u) << c.cert;
        EXPECT_NE(log.find("node link failed"), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << c.cert << ": " << log;
        EXPECT_EQ(log.find(TEST_SECRET), std::string::npos);
        EXPECT_EQ(log.find(ann->token()), std::string::npos);
        for (int64_t t = from_s - 1; t <= to_s + 1; ++t)
            EXPECT_EQ(log.find(NodeLinks::token(TokenSigner(TEST_SECRET), ann->id(), t)), std::string::npos);
    }

    // A CA file that cannot be read stops the node at start, not every link later.
    Config unreadable = config;
    unreadable.node_ca = (_dir / "no-such-ca.pem").string();
    ServerApp node(unreadable);
    std::string error;
    EXPECT_FALSE(node.start(&error));
    EXPECT_NE(error.find("no-such-ca.pem"), std::string::npos) << error;
}

TEST_P(RoomsTest, ANodeRowWrittenBeforeNodesToldTheirSchemeReadsAsPlain) {
    const int64_t now = app->context().now_ms();
    app->store().pool().lease()->exec("INSERT INTO nodes (id, address, seen) VALUES ($1, $2, $3)",
                                      {std::string("0ldn0de0"), std::string("10.0.0.7:8444"), now});
    const auto at = app->store().node_address("0ldn0de0", now - 1000);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->address, "10.0.0.7:8444");
    EXPECT_FALSE(at->tls);
}

}  // namespace
}  // namespace fw::server::test
