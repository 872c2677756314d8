// Friends and groups.

#include <barrier>
#include <functional>
#include <thread>

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class SocialTest : public ServerTest {
protected:
    // In these tests state 0 is a mutual friend, 1 a request sent and 2 a request received. The
    // default of -1 brings back pending entries too, 0 only the mutual ones.
    Json friends(const std::string& token, int state = -1) {
        Reply r = client->post("/v1/friends/list", {{"state", state}}, token);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body["friends"];
    }
};
FWS_BACKEND_TESTS(SocialTest);

TEST_P(SocialTest, FriendRequestsByNameAndIdBecomeMutual) {
    Json a = device("device-aaaaaaaaaa", "Ann");
    Json b = device("device-bbbbbbbbbb", "Bo");
    // Asked for as "bo", found as "Bo": names match whatever their case.
    ASSERT_EQ(client->post("/v1/friends/add", {{"usernames", {"bo"}}}, a["token"]).status, 200);
    Json fa = friends(a["token"]);
    ASSERT_EQ(fa.size(), 1u);
    EXPECT_EQ(fa[0]["state"], 1);
    EXPECT_EQ(fa[0]["username"], "Bo");
    EXPECT_EQ(fa[0]["online"], false);
    EXPECT_EQ(friends(b["token"])[0]["state"], 2);
    // The mutual list stays empty until the request is accepted.
    EXPECT_TRUE(friends(a["token"], 0).empty());

    // Accepting is the same call made from the other side: adding the one who asked turns both
    // entries, 1 and 2, into 0.
    ASSERT_EQ(client->post("/v1/friends/add", {{"user_ids", {a["user_id"]}}}, b["token"]).status, 200);
    EXPECT_EQ(friends(a["token"], 0).size(), 1u);
    EXPECT_EQ(friends(b["token"], 0)[0]["user_id"], a["user_id"]);

    ASSERT_EQ(client->post("/v1/friends/remove", {{"user_ids", {b["user_id"]}}}, a["token"]).status, 200);
    EXPECT_TRUE(friends(a["token"]).empty());
    EXPECT_TRUE(friends(b["token"]).empty());

    // A well-formed name that nobody has is 404. Adding oneself, a name with a quote in it and a
    // request that names no one are 400.
    EXPECT_EQ(client->post("/v1/friends/add", {{"usernames", {"nobody"}}}, a["token"]).status, 404);
    EXPECT_EQ(client->post("/v1/friends/add", {{"user_ids", {a["user_id"]}}}, a["token"]).status, 400);
    EXPECT_EQ(client->post("/v1/friends/add", {{"usernames", {"Bo'--"}}}, a["token"]).status, 400);
    EXPECT_EQ(client->post("/v1/friends/add", Json::object(), a["token"]).status, 400);
}

// Two players asking each other at the same moment end as mutual friends,
// one row each way, whichever request the database takes first.
TEST_P(SocialTest, CrossingFriendRequestsEndMutualOnce) {
    // Which request comes first is up to chance, so the race is run 30 times, with new accounts
    // each round because the friendship of the round before would still stand.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string n = std::to_string(round);
        Json a = device("device-cross-a-" + n, "CrossA" + n);
        Json b = device("device-cross-b-" + n, "CrossB" + n);
        std::barrier start(2);
        Reply replies[2];
        auto ask = [&](int i, const Json& me, const Json& other) {
            // A Client holds a single connection and is not shared between threads, so each asks
            // through its own. It connects on its first request, so both connects also fall after
            // the barrier.
            Client own(app->port());
            start.arrive_and_wait();
            // Each thread writes just its own slot, and the slots are read after the joins, so no
            // lock is needed.
            replies[i] = own.post("/v1/friends/add", {{"user_ids", {other["user_id"]}}}, me["token"]);
        };
        std::thread ta(ask, 0, std::cref(a), std::cref(b));
        std::thread tb(ask, 1, std::cref(b), std::cref(a));
        ta.join();
        tb.join();
        EXPECT_EQ(replies[0].status, 200) << replies[0].text;
        EXPECT_EQ(replies[1].status, 200) << replies[1].text;
        // One entry of state 0 on each side: two requests that missed each other would show as
        // pending, a doubled row as size 2.
        for (const auto& [me, other] : {std::pair{a, b}, std::pair{b, a}}) {
            const Json all = friends(me["token"]);
            ASSERT_EQ(all.size(), 1u) << all.dump();
            EXPECT_EQ(all[0]["user_id"], other["user_id"]);
            EXPECT_EQ(all[0]["state"], 0) << all.dump();
        }
    }
}

TEST_P(SocialTest, GroupsHaveRolesCapacityAndSearch) {
    Json boss = device("device-boss000000", "Boss");
    // Two seats: Boss takes the first and M1 the second, so M2 then finds the group full.
    Reply made = client->post("/v1/groups/create",
                              {{"name", "Fern Guard"}, {"description", "we guard"}, {"max_count", 2}}, boss["token"]);
    ASSERT_EQ(made.status, 200) << made.text;
    const std::string gid = made.body["group_id"];
    // Differs from the first name only in case and still counts as taken. Boss leads a group
    // already, yet the answers expected here are about the name.
    EXPECT_EQ(client->post("/v1/groups/create", {{"name", "fern guard"}}, boss["token"]).code(), "name_taken");
    for (const char* bad : {"ab", " Lead", "two  spaces", "semi;colon", "x'--"})
        EXPECT_EQ(client->post("/v1/groups/create", {{"name", bad}}, boss["token"]).status, 400) << bad;

    Json m1 = device("device-member1000", "M1");
    Json m2 = device("device-member2000", "M2");
    // Roles within a group: 0 is the leader, 2 a plain member.
    EXPECT_EQ(client->post("/v1/groups/join", {{"group_id", gid}}, m1["token"]).body["state"], 2);
    EXPECT_EQ(client->post("/v1/groups/join", {{"group_id", gid}}, m2["token"]).code(), "group_full");
    EXPECT_EQ(client->post("/v1/groups/join", {{"group_id", "nosuchgroup"}}, m2["token"]).status, 404);

    Json members = client->post("/v1/groups/members", {{"group_id", gid}}, m2["token"]).body["members"];
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]["username"], "Boss");
    EXPECT_EQ(members[0]["state"], 0);
    EXPECT_EQ(members[1]["state"], 2);

    // Nobody can accept a join request, so a closed group refuses joins.
    Reply closed = client->post("/v1/groups/create", {{"name", "Fern Quiet"}, {"open", false}}, m2["token"]);
    // M2 now belongs to Fern Quiet. That is why its next join of the first group should answer
    // in_clan and no longer group_full, though that group still has 2 of 2.
    ASSERT_EQ(closed.status, 200);
    Json m3 = device("device-member3000", "M3");
    EXPECT_EQ(client->post("/v1/groups/join", {{"group_id", closed.body["group_id"]}}, m3["token"]).code(),
              "group_closed");
    // One clan per player.
    EXPECT_EQ(client->post("/v1/groups/join", {{"group_id", gid}}, m2["token"]).code(), "in_clan");

    // The search ignores case and lists the closed group as well.
    Json found = client->post("/v1/groups/search", {{"name", "FERN"}}, m1["token"]).body["groups"];
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]["name"], "Fern Guard");
    EXPECT_EQ(found[0]["count"], 2);
    EXPECT_EQ(found[1]["count"], 1);
    // In SQL's LIKE an underscore stands for any one character, so F_ used as a bare pattern would
    // match both Fern groups. The empty result shows that it is taken literally.
    EXPECT_TRUE(client->post("/v1/groups/search", {{"name", "F_"}}, m1["token"]).body["groups"].empty());

    Reply got = client->post("/v1/groups/get", {{"group_id", gid}}, m3["token"]);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.body["name"], "Fern Guard");
    EXPECT_EQ(got.body["count"], 2);
    EXPECT_EQ(client->post("/v1/groups/get", {{"group_id", "nope"}}, m3["token"]).status, 404);

    Json mine = client->post("/v1/groups/mine", Json::object(), m1["token"]).body["groups"];
    ASSERT_EQ(mine.size(), 1u);

    // The leader's leaving hands the group over; the last one out ends it.
    EXPECT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, boss["token"]).status, 200);
    members = client->post("/v1/groups/members", {{"group_id", gid}}, m1["token"]).body["members"];
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["state"], 0);
    EXPECT_EQ(client->post("/v1/groups/leave", {{"group_id", gid}}, m1["token"]).status, 200);
    // The same answer as for an id that never existed: the group itself is gone, not just its
    // members.
    EXPECT_EQ(client->post("/v1/groups/members", {{"group_id", gid}}, boss["token"]).status, 404);
}

}  // namespace
}  // namespace fw::server::test
