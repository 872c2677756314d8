// Clans: names, places and hand-over, the week's goals and chest, the
// board, and the clans' chat channels.

#include <atomic>
#include <thread>

#include "socket_client.hpp"

namespace fw::server::test {
namespace {

// Builds clans through the public calls, changes the store directly where no call can set up the
// case, and reads the outcome back through the public calls again. Membership decides nearly
// everything here: who leads next, whose kills count for which clan, who may claim and who may use
// the chat. The helpers create a clan, join one and list its members, and a derived class adds
// sockets and a clock that the test moves by hand.
class ClansTest : public ServerTest {
protected:
    // A clan made by a new player: {player, group_id}.
    std::pair<Json, std::string> clan(const std::string& device_id, const std::string& name) {
        // The leader's own name is cut from the clan's: "Moss Keepers" is led by "Moss Kee".
        Json p = device(device_id, name.substr(0, 8));
        Reply r = rpc(p["token"], "clan_create", {{"name", name}, {"desc", "we dig"}});
        EXPECT_EQ(r.status, 200) << r.text;
        // If the create failed, the id is an empty string, so the calls that follow fail as well
        // instead of throwing here.
        return {p, r.body.value("group_id", "")};
    }
    Reply join(const Json& p, const std::string& gid) {
        return client->post("/v1/groups/join", {{"group_id", gid}}, p["token"]);
    }
    // The tests rely on the order of this list: the leader, state 0, comes first.
    Json members(const Json& p, const std::string& gid) {
        return client->post("/v1/groups/members", {{"group_id", gid}}, p["token"]).body["members"];
    }
};
FWS_BACKEND_TESTS(ClansTest);

TEST_P(ClansTest, NamesAreThreeToTwentyAndUniqueIgnoringCase) {
    auto [lead, gid] = clan("device-lead000000", "Moss Keepers");
    Reply made = rpc(lead["token"], "clan_status");
    ASSERT_EQ(made.status, 200) << made.text;
    EXPECT_EQ(made.body["name"], "Moss Keepers");
    EXPECT_EQ(made.body["role"], 0);
    Json found = client->post("/v1/groups/search", {{"name", "moss"}}, lead["token"]).body["groups"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["max_count"], 30);
    EXPECT_EQ(found[0]["open"], true);

    Json other = device("device-other00000", "Other");
    EXPECT_EQ(rpc(other["token"], "clan_create", {{"name", "MOSS keepers"}}).code(), "name_taken");
    struct Case {
        Json payload;
        int status;
    };
    // Only the last row succeeds, and it must stay last, because it puts the player into a clan.
    // It sits exactly on both limits, 20 characters of name and 120 of description, while earlier
    // rows go one over with 21 and 121.
    const Case cases[] = {
        {{{"name", "ab"}}, 400},
        {{{"name", std::string(21, 'a')}}, 400},
        {{{"name", " Lead"}}, 400},
        {{{"name", "semi;colon"}}, 400},
        {{{"name", 12345}}, 400},
        {{{"name", "Fine Name"}, {"desc", std::string(121, 'x')}}, 400},
        {{{"name", "Fine Name"}, {"desc", "tab\there"}}, 400},
        {{{"name", std::string(20, 'a')}, {"desc", std::string(120, 'x')}}, 200},
    };
    for (const Case& c : cases) EXPECT_EQ(rpc(other["token"], "clan_create", c.payload).status, c.status) << c.payload;
    // One clan per player.
    EXPECT_EQ(rpc(other["token"], "clan_create", {{"name", "Second"}}).code(), "in_clan");
    EXPECT_EQ(join(other, gid).code(), "in_clan");
}

TEST_P(ClansTest, FullClansRefuseAndLeadersHandOver) {
    auto [lead, gid] = clan("device-lead000000", "Full House");
    // Fill the clan up to its 30 places straight through the store.
    std::vector<Json> players;
    // The leader holds one place, so i runs from 1 to 29 to reach 30.
    for (int i = 1; i < 30; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "device-fill%06d", i);
        players.push_back(device(id, "Fill" + std::to_string(i)));
        ASSERT_EQ(join(players.back(), gid).status, 200) << i;
    }
    Json late = device("device-late000000", "Late");
    EXPECT_EQ(join(late, gid).code(), "group_full");
    // Joins within one millisecond tie; the first filler is made plainly the
    // longest-standing, so the hand-over below has one right answer.
    app->store().pool().transaction([&](Conn& c) {
        c.exec("UPDATE group_members SET updated = updated - 60000 WHERE user_id = $1",
               {players[0]["user_id"].get<std::string>()});
        return true;
    });

    // The leader goes: the longest-standing member leads (no elders here).
    ASSERT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, lead["token"]).status, 200);
    Json ms = members(players[0], gid);
    // The 30 places less the leader who left. State 0 on the first filler shows that the role was
    // handed over and did not lapse.
    ASSERT_EQ(ms.size(), 29u);
    EXPECT_EQ(ms[0]["user_id"], players[0]["user_id"]);
    EXPECT_EQ(ms[0]["state"], 0);
    // A place came free.
    EXPECT_EQ(join(late, gid).status, 200);
    // Everybody leaves: the clan goes with the last one.
    players.push_back(late);
    // The 29 fillers and the late joiner make 30 again. The current leader is first in the list
    // and leaves first, so leadership has to pass on while the clan empties.
    for (const Json& p : players)
        ASSERT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, p["token"]).status, 200);
    EXPECT_EQ(client->post("/v1/groups/members", {{"group_id", gid}}, late["token"]).status, 404);
    EXPECT_EQ(rpc(late["token"], "clan_status").status, 404);
}

TEST_P(ClansTest, AnElderLeadsBeforeOlderMembers) {
    auto [lead, gid] = clan("device-lead000000", "Elder Row");
    Json m1 = device("device-member1000", "M1");
    Json m2 = device("device-member2000", "M2");
    ASSERT_EQ(join(m1, gid).status, 200);
    ASSERT_EQ(join(m2, gid).status, 200);
    // No call makes elders yet; the store's table does.
    app->store().pool().transaction([&](Conn& c) {
        // State 1 marks an elder. M2 joined after M1, so by standing alone M1 would lead; only the
        // elder rank can put M2 first.
        c.exec("UPDATE group_members SET state = 1 WHERE user_id = $1", {m2["user_id"].get<std::string>()});
    });
    ASSERT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, lead["token"]).status, 200);
    Json ms = members(m1, gid);
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0]["user_id"], m2["user_id"]);
    EXPECT_EQ(ms[0]["state"], 0);
}

TEST_P(ClansTest, GoalsChestAndBoardFollowTheWeek) {
    auto [lead, gid] = clan("device-lead000000", "Seed Hoard");
    auto [rival, rid] = clan("device-rival00000", "Rival Clan");
    Json status = rpc(lead["token"], "clan_status").body;
    EXPECT_EQ(status["kills"], 0);
    EXPECT_GT(status["resets_in"].get<int64_t>(), 0);
    EXPECT_LE(status["resets_in"].get<int64_t>(), 7 * 86400);
    ASSERT_GE(status["tiers"].size(), 3u);
    EXPECT_EQ(status["tiers"].back()["reward"]["cosmetic"], "frame_clan_bloom");
    // Claiming with nothing reached is not an error: the list of grants is just empty. The board
    // is empty too although two clans exist, because neither has scored this week.
    EXPECT_TRUE(rpc(lead["token"], "clan_claim").body["granted"].empty());
    EXPECT_TRUE(rpc(lead["token"], "clan_board").body["clans"].empty());

    // Runs of the members feed the week; a player without a clan feeds nothing.
    const Json t1 = status["tiers"][0];
    // The goals are taken from the status reply instead of being written out here, so the test
    // still holds when the tier numbers change.
    const Json t2 = status["tiers"][1];
    // Adds exactly the first tier's kills and seeds, so meeting a goal is enough to reach it.
    app->store().add_clan_week(lead["user_id"], t1["kills"].get<int64_t>(), t1["seeds"].get<int64_t>());
    app->store().add_clan_week(rival["user_id"], 3, 1);
    app->store().add_clan_week(device("device-loner00000", "Loner")["user_id"], 999999, 999999);
    status = rpc(lead["token"], "clan_status").body;
    EXPECT_EQ(status["kills"], t1["kills"]);
    EXPECT_EQ(status["tiers"][0]["reached"], true);
    EXPECT_EQ(status["tiers"][1]["reached"], false);
    EXPECT_EQ(status["tiers"][0]["claimed"], false);

    Json board = rpc(rival["token"], "clan_board").body["clans"];
    // Only the two clans are listed. The loner's 999999 kills belong to no clan and must not show
    // up as a third entry or at the top.
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0]["name"], "Seed Hoard");
    EXPECT_EQ(board[0]["group_id"], gid);
    EXPECT_EQ(board[0]["rank"], 1);
    EXPECT_EQ(board[1]["kills"], 3);

    // Two claims at the same moment grant the tier once.
    std::atomic<int> granted = 0;
    std::vector<std::thread> claims;
    for (int i = 0; i < 2; ++i)
        claims.emplace_back([&] {
            // Each thread brings its own client, so the two requests can really overlap on the
            // server instead of taking turns on one connection.
            Client own(app->port());
            Reply r = own.post("/v1/rpc/clan_claim", Json::object(), lead["token"]);
            if (r.status == 200) granted += static_cast<int>(r.body["granted"].size());
        });
    for (auto& t : claims) t.join();
    // Adds up the grants from both replies. A claim that came second counts as zero whether it was
    // refused or answered with an empty list.
    EXPECT_EQ(granted, 1);
    status = rpc(lead["token"], "clan_status").body;
    EXPECT_EQ(status["tiers"][0]["claimed"], true);
    EXPECT_TRUE(rpc(lead["token"], "clan_claim").body["granted"].empty());

    // A new member claims for themselves; the second tier comes once reached.
    Json m = device("device-member1000", "M1");
    ASSERT_EQ(join(m, gid).status, 200);
    app->store().add_clan_week(m["user_id"], t2["kills"].get<int64_t>(), t2["seeds"].get<int64_t>());
    Json got = rpc(m["token"], "clan_claim").body["granted"];
    // Both tiers are granted, although the leader has already claimed the first: claims are kept
    // per player. The clan's total is now the first goal plus the second, which covers tier two.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1]["tier"], t2["tier"]);
    EXPECT_EQ(got[1]["reward"], t2["reward"]);
    // Leaving and joining another clan does not open the chest again this week.
    ASSERT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, m["token"]).status, 200);
    ASSERT_EQ(join(m, rid).status, 200);
    // Brings the rival clan to the second goal as well, so its tiers are reached. The claim then
    // comes back empty only because this player has already claimed them this week.
    app->store().add_clan_week(m["user_id"], t2["kills"].get<int64_t>(), t2["seeds"].get<int64_t>());
    EXPECT_TRUE(rpc(m["token"], "clan_claim").body["granted"].empty());
}

TEST_P(ClansTest, AcceptedRunReportsFeedTheReportersClanWeek) {
    auto [lead, gid] = clan("device-lead000000", "Report Clan");
    const Json run = {{"kills", 120},    {"seeds", 30},   {"score", 9000}, {"seconds", 300}, {"mode", "solo"},
                      {"map", "meadow"}, {"hero", "fox"}, {"won", false},  {"players", 1}};
    ASSERT_EQ(rpc(lead["token"], "run_report", run).body["ok"], true);
    // The same report sent twice counts twice: 2 x 120 kills is 240 and 2 x 30 seeds is 60. The
    // report refused below shows up as ok false in the body and adds nothing to either sum.
    ASSERT_EQ(rpc(lead["token"], "run_report", run).body["ok"], true);
    Json refused = run;
    refused["kills"] = 99999999;
    EXPECT_EQ(rpc(lead["token"], "run_report", refused).body["ok"], false);
    Json status = rpc(lead["token"], "clan_status").body;
    EXPECT_EQ(status["kills"], 240);
    EXPECT_EQ(status["seeds"], 60);
    EXPECT_EQ(rpc(lead["token"], "clan_board").body["clans"][0]["kills"], 240);
}

TEST(ClanWeek, StartsOnMondayAtMidnightUtc) {
    // 2026-12-28 was a Monday.
    const int64_t monday = 1798416000;
    EXPECT_EQ(Store::week_start(monday), monday);
    // 100000 seconds is a little over a day, so this is the Tuesday. One second before midnight
    // still belongs to the week before, and the next Monday at midnight already starts its own.
    EXPECT_EQ(Store::week_start(monday + 100000), monday);
    EXPECT_EQ(Store::week_start(monday - 1), monday - 7 * 86400);
    EXPECT_EQ(Store::week_start(monday + 7 * 86400), monday + 7 * 86400);
}

// Adds chat to the clan tests. Once use_clock() has run, time on the server stands still until the
// test adds to clock_ms, so the gap between messages can be checked without sleeping.
class ClanChannelTest : public ClansTest {
protected:
    // The test's clock, started at the wall clock's time so sessions hold.
    std::atomic<int64_t> clock_ms{0};
    void use_clock() {
        // The real time has to be read before the function is replaced; the other way round the
        // clock would start at 0. The value is atomic because the server may read it from another
        // thread while the test moves it.
        clock_ms = app->context().now_ms();
        app->context().now_ms = [this] { return clock_ms.load(); };
    }
    // The reply to `msg`; messages the server sends unasked are skipped.
    Json call(Socket& s, const Json& msg) {
        s.send(msg.dump());
        // Gives up after ten messages without a "cid" and returns null, as it does when next()
        // gives null. Skipped messages are lost, so a test that waits for a broadcast must read it
        // with next_op and not after a call() on the same socket.
        for (int i = 0; i < 10; ++i) {
            Json m = s.next();
            if (m.is_null() || m.contains("cid")) return m;
        }
        return nullptr;
    }
};
FWS_BACKEND_TESTS(ClanChannelTest);

TEST_P(ClanChannelTest, MembersOnlyEmotesOnlyOnePerGap) {
    auto [lead, gid] = clan("device-lead000000", "Chat Clan");
    Json m = device("device-member1000", "Mem");
    ASSERT_EQ(join(m, gid).status, 200);
    Json outsider = device("device-outsider00", "Out");
    use_clock();

    Socket sl, sm, so;
    ASSERT_TRUE(sl.open(app->port(), lead["token"]));
    ASSERT_TRUE(sm.open(app->port(), m["token"]));
    ASSERT_TRUE(so.open(app->port(), outsider["token"]));
    Json joined = call(sl, {{"cid", "1"}, {"op", "channel_join"}, {"target", gid}, {"type", 3}});
    ASSERT_EQ(joined["op"], "channel") << joined;
    const std::string channel = joined["channel_id"];
    EXPECT_EQ(call(so, {{"cid", "1"}, {"op", "channel_join"}, {"target", gid}, {"type", 3}})["error"]["code"],
              "forbidden");
    // The outsider has the correct channel id here, so knowing the id is not enough to read the
    // history.
    EXPECT_EQ(call(so, {{"cid", "1"}, {"op", "channel_history"}, {"channel_id", channel}})["error"]["code"],
              "forbidden");
    EXPECT_EQ(call(sl, {{"cid", "1"}, {"op", "channel_join"}, {"target", gid}, {"type", 2}})["error"]["code"],
              "bad_request");

    // Only {"emote": one of the ids} goes in.
    const Json bad[] = {
        Json::object(),          Json{{"emote", "dance"}}, Json{{"emote", "wave"}, {"text", "hello"}},
        Json{{"text", "hello"}}, Json("plain words"),      Json(R"({"emote":"wave","x":1})"),
        Json::array({"wave"}),
    };
    // The content may be an object or JSON text, and both forms are checked. The clock does not
    // move during these refusals and the good message below is still accepted, so a refused one
    // does not start the gap.
    for (const Json& content : bad)
        EXPECT_EQ(call(sl, {{"cid", "2"},
                            {"op", "channel_write"},
                            {"channel_id", channel},
                            {"content", content}})["error"]["code"],
                  "bad_request")
            << content;
    EXPECT_EQ(call(so, {{"cid", "2"},
                        {"op", "channel_write"},
                        {"channel_id", channel},
                        {"content", {{"emote", "wave"}}}})["error"]["code"],
              "forbidden");

    Json ack =
        call(sl, {{"cid", "3"}, {"op", "channel_write"}, {"channel_id", channel}, {"content", R"({"emote":"wave"})"}});
    ASSERT_EQ(ack["op"], "channel_ack") << ack;
    // The other members hear it; the outsider does not.
    Json heard = sm.next_op("channel_message");
    // This socket never sent channel_join: being a member of the clan is enough to hear the
    // message.
    ASSERT_TRUE(heard.is_object());
    EXPECT_EQ(heard["username"], lead["username"]);
    EXPECT_EQ(heard["sender_id"], lead["user_id"]);
    EXPECT_EQ(Json::parse(heard["content"].get<std::string>()), Json({{"emote", "wave"}}));
    // This waits 200 ms of real time; the test's clock has no effect on it.
    EXPECT_TRUE(so.next_within(std::chrono::milliseconds(200)).is_null());

    // One message per 1.5 s per player.
    clock_ms += 1400;
    EXPECT_EQ(call(sl, {{"cid", "4"},
                        {"op", "channel_write"},
                        {"channel_id", channel},
                        {"content", {{"emote", "gg"}}}})["error"]["code"],
              "rate_limited");
    // 1400 ms was too early, and 1400 + 200 = 1600 ms is past the gap of 1500. The refused try did
    // not start the gap again, or only 200 ms would have counted.
    clock_ms += 200;
    EXPECT_EQ(
        call(sl,
             {{"cid", "5"}, {"op", "channel_write"}, {"channel_id", channel}, {"content", {{"emote", "gg"}}}})["op"],
        "channel_ack");
    Json hist = call(sm, {{"cid", "6"}, {"op", "channel_history"}, {"channel_id", channel}});
    // Only the two accepted messages were kept. The second was sent as an object and still comes
    // back as JSON text.
    ASSERT_EQ(hist["messages"].size(), 2u);
    EXPECT_EQ(hist["messages"][0]["content"], R"({"emote":"gg"})");  // newest first

    // A member who left reads nothing more.
    ASSERT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, m["token"]).status, 200);
    // The socket was opened while the player was a member and is still open, so membership is
    // checked on the request itself.
    EXPECT_EQ(call(sm, {{"cid", "7"}, {"op", "channel_history"}, {"channel_id", channel}})["error"]["code"],
              "forbidden");
}

TEST_P(ClanChannelTest, KeepsTheNewest200AndHandsOut30) {
    auto [lead, gid] = clan("device-lead000000", "Busy Clan");
    // Built by hand to match the id the server uses for a clan's channel. Writing through the
    // store also avoids the gap between messages, which would hold up 205 of them.
    const std::string channel = "group:" + gid;
    for (int i = 0; i < 205; ++i)
        app->store().add_channel_message(channel, lead["user_id"], "Lead", "{\"emote\":\"wave\"}", 200);
    // The last argument above is the number to keep, so the five oldest of the 205 are gone.
    // Asking for 1000 shows that the store holds no more than 200.
    EXPECT_EQ(app->store().channel_history(channel, 1000).size(), 200u);
    Socket s;
    ASSERT_TRUE(s.open(app->port(), lead["token"]));
    // 30 is the most a player may ask for. 31 is refused with an error and not quietly cut down to
    // 30.
    Json hist = call(s, {{"cid", "1"}, {"op", "channel_history"}, {"channel_id", channel}, {"limit", 30}});
    EXPECT_EQ(hist["messages"].size(), 30u);
    EXPECT_EQ(
        call(s, {{"cid", "2"}, {"op", "channel_history"}, {"channel_id", channel}, {"limit", 31}})["error"]["code"],
        "bad_request");
}

}  // namespace
}  // namespace fw::server::test
