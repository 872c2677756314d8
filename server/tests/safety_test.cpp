// Block lists and player reports, on both backends.

#include <algorithm>

#include "rpc/safety_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Exercises blocking and reporting through the remote calls, then confirms the effect elsewhere:
// in the friends route, in the store and in the output of the admin command. Tests sign in their
// own devices and build payloads with report, which starts from a valid report and lets one field
// be spoiled or added. Block replies pass through users, which reduces them to sorted ids, so
// expected lists must be sorted too.
class SafetyTest : public ServerTest {
protected:
    std::string id(const Json& who) { return who["user_id"].get<std::string>(); }
    Json users(const Reply& r) {
        EXPECT_EQ(r.status, 200) << r.text;
        Json out = Json::array();
        for (const Json& u : r.body["users"]) out.push_back(u["user_id"]);
        // Two blocks within one millisecond may list either way round.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Puts "reports" in front, so admin({"close", x}) runs "reports close x". The expected result
    // is 0 unless the caller names another.
    std::string admin(std::vector<std::string> args, int want = 0) {
        args.insert(args.begin(), "reports");
        return admin_output(std::move(args), want);
    }
    Json report(std::string target, Json extra = Json::object()) {
        Json p = {{"target_id", std::move(target)},
                  {"target_name", "Bo"},
                  {"kind", "clan"},
                  {"reason", "hate"},
                  {"context", "clan"}};
        // Entries of extra overwrite the defaults or add to them, so {"kind", "face"} gives a
        // payload that differs from a valid one in its kind alone.
        for (auto& [k, v] : extra.items()) p[k] = v;
        return p;
    }
};
FWS_BACKEND_TESTS(SafetyTest);

TEST_P(SafetyTest, BlockListKeepsExistingOthersOnly) {
    Json a = device("device-safe-aaaa", "Ann");
    Json b = device("device-safe-bbbb", "Bo");
    Json c = device("device-safe-cccc", "Cy");
    const std::string t = a["token"];
    EXPECT_EQ(users(rpc(t, "block_list")), Json::array());
    Reply added = rpc(t, "block_add", {{"user_id", id(b)}, {"name", "whatever"}});
    EXPECT_EQ(users(added), Json::array({id(b)}));
    EXPECT_EQ(added.body["users"][0]["name"], "Bo");  // the account's name, not the caller's
    // Ids are made by the server, so their order is not known beforehand; the pair is put in the
    // order users returns.
    const Json both = id(b) < id(c) ? Json::array({id(b), id(c)}) : Json::array({id(c), id(b)});
    EXPECT_EQ(users(rpc(t, "block_add", {{"user_id", id(c)}})), both);
    // Blocking the same player twice succeeds and adds no second entry.
    EXPECT_EQ(users(rpc(t, "block_add", {{"user_id", id(b)}})), both);

    // One's own id, an unknown player and a missing id.
    for (const Json& bad : {Json{{"user_id", id(a)}}, Json{{"user_id", "no-such-player"}}, Json::object()})
        EXPECT_GE(rpc(t, "block_add", bad).status, 400) << bad.dump();

    EXPECT_EQ(users(rpc(t, "block_remove", {{"user_id", id(b)}})), Json::array({id(c)}));
    EXPECT_EQ(users(rpc(t, "block_list")), Json::array({id(c)}));
    // A block is one-sided: the blocked player's own list stays empty.
    EXPECT_EQ(users(rpc(b["token"], "block_list")), Json::array());
}

TEST_P(SafetyTest, ABlockedPlayersFriendRequestsAreRefused) {
    Json a = device("device-safe-dddd", "Dee");
    Json b = device("device-safe-eeee", "Eve");
    ASSERT_EQ(rpc(b["token"], "block_add", {{"user_id", id(a)}}).status, 200);
    EXPECT_EQ(client->post("/v1/friends/add", {{"user_ids", {id(b)}}}, a["token"]).status, 400);
    // The blocker may still ask the other way.
    EXPECT_EQ(client->post("/v1/friends/add", {{"user_ids", {id(a)}}}, b["token"]).status, 200);
}

TEST_P(SafetyTest, ReportsAreCheckedStoredAndRateLimited) {
    Json a = device("device-safe-ffff", "Fay");
    Json b = device("device-safe-gggg", "Gus");
    const std::string t = a["token"];
    Reply ok = rpc(t, "report_submit", report(id(b), {{"clan_id", "c1"}, {"clan_name", "Moss"}}));
    ASSERT_EQ(ok.status, 200) << ok.text;
    // false asks for open reports; true, used further down, includes closed ones.
    auto stored = app->store().player_reports(false, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].reporter, id(a));
    EXPECT_EQ(stored[0].target_id, id(b));
    EXPECT_EQ(stored[0].kind, "clan");
    EXPECT_EQ(stored[0].reason, "hate");
    EXPECT_EQ(stored[0].context, "clan");
    // The clan fields are kept together as JSON text in extra, apart from the fields checked
    // above.
    EXPECT_EQ(Json::parse(stored[0].extra), (Json{{"clan_id", "c1"}, {"clan_name", "Moss"}}));

    const Json bad[] = {
        report(id(b), {{"kind", "face"}}),
        report(id(b), {{"reason", "boring"}}),
        report(id(b), {{"context", "shop"}}),
        report(id(b), {{"score", 5}}),
        report(id(b), {{"emote", std::string(200, 'x')}}),
        report(id(a)),
        report("no-such-player"),
    };
    // Dividing by 100 accepts any 4xx status, so the exact code may differ between a bad field and
    // an unknown target.
    for (const Json& p : bad) EXPECT_EQ(rpc(t, "report_submit", p).status / 100, 4) << p.dump();
    EXPECT_EQ(app->store().player_reports(true, 100).size(), 1u);

    // Starts at 1 because the first report above already counts towards the limit. A limited call
    // also answers 200, so it is the number of open reports in the listing below that proves these
    // were all stored and that the refused ones used up no allowance.
    for (int64_t i = 1; i < PLAYER_REPORTS_PER_HOUR; ++i) ASSERT_EQ(rpc(t, "report_submit", report(id(b))).status, 200);
    const auto limited = rpc(t, "report_submit", report(id(b)));
    EXPECT_EQ(limited.status, 200);
    EXPECT_EQ(limited.body, (Json{{"ok", false}, {"reason", "rate_limited"}}));

    const std::string listed = admin({});
    EXPECT_EQ(listed.rfind(std::to_string(PLAYER_REPORTS_PER_HOUR) + " open reports\n", 0), 0u) << listed;
    EXPECT_NE(listed.find(stored[0].id + " "), std::string::npos);
    EXPECT_NE(listed.find("clan/hate from clan: Bo (" + id(b) + ") by " + id(a)), std::string::npos);
    EXPECT_NE(listed.find(R"({"clan_id":"c1","clan_name":"Moss"})"), std::string::npos);
    EXPECT_EQ(admin({"close", stored[0].id}), "closed " + stored[0].id + "\n");
    // Closing a report that is already closed fails with 1.
    admin({"close", stored[0].id}, 1);
    // The trailing space matches the id as a whole word in the listing.
    EXPECT_EQ(admin({}).find(stored[0].id + " "), std::string::npos);
    const std::string all = admin({"--all"});
    EXPECT_EQ(all.rfind(std::to_string(PLAYER_REPORTS_PER_HOUR) + " reports\n", 0), 0u) << all;
    EXPECT_NE(all.find(" UTC closed clan/hate"), std::string::npos) << all;
    // The closed report leaves the open list but still counts under --all, hence one fewer here.
    EXPECT_EQ(app->store().player_reports(false, 100).size(), static_cast<size_t>(PLAYER_REPORTS_PER_HOUR - 1));
}

}  // namespace
}  // namespace fw::server::test
