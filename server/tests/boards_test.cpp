// Board records: best score per owner, ranks, and the three listings.

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class BoardsTest : public ServerTest {
protected:
    void submit(const std::string& token, int64_t score, double seconds = 600) {
        Reply r = rpc(token, "submit_score", {{"board", "best_run"}, {"score", score}, {"seconds", seconds}});
        ASSERT_EQ(r.status, 200) << r.text;
    }
    Json list(const std::string& token, Json body) {
        body["board"] = "best_run";
        Reply r = client->post("/v1/leaderboard/list", body, token);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body["records"];
    }
    static std::vector<int64_t> scores(const Json& records) {
        std::vector<int64_t> out;
        for (const Json& r : records) out.push_back(r["score"]);
        return out;
    }
};
FWS_BACKEND_TESTS(BoardsTest);

TEST_P(BoardsTest, KeepsTheBestScoreAndRanksTopByOwnersAndAround) {
    std::vector<Json> users;
    for (int i = 0; i < 7; ++i) {
        users.push_back(device("device-user-" + std::to_string(i) + "xxxx", "p" + std::to_string(i)));
        submit(users.back()["token"], 1000 * (i + 1));  // p0 1000 ... p6 7000
    }
    const std::string t0 = users[0]["token"];
    // A lower score later does not replace the best one; a higher one does.
    submit(users[6]["token"], 10);
    submit(users[0]["token"], 6500);  // p0 now second

    Json top = list(t0, {{"limit", 3}});
    EXPECT_EQ(scores(top), (std::vector<int64_t>{7000, 6500, 6000}));
    EXPECT_EQ(top[0]["rank"], 1);
    EXPECT_EQ(top[1]["owner_id"], users[0]["user_id"]);
    EXPECT_EQ(top[1]["username"], "p0");
    EXPECT_EQ(Json::parse(top[0]["meta"].get<std::string>())["seconds"], 600.0);

    Json owners = list(t0, {{"owner_ids", {users[1]["user_id"], users[4]["user_id"], "nobody-has-this-id"}}});
    ASSERT_EQ(owners.size(), 2u);
    EXPECT_EQ(owners[0]["score"], 5000);
    EXPECT_EQ(owners[0]["rank"], 4);
    EXPECT_EQ(owners[1]["score"], 2000);
    EXPECT_EQ(owners[1]["rank"], 7);

    // p3 (4000) ranks 5 of 7: five records around it are ranks 3 to 7.
    Json around = list(users[3]["token"], {{"around_self", true}, {"limit", 5}});
    EXPECT_EQ(scores(around), (std::vector<int64_t>{6000, 5000, 4000, 3000, 2000}));
    EXPECT_EQ(around[0]["rank"], 3);
    // p1 is last: the window slides up and still holds three.
    Json around_last = list(users[1]["token"], {{"around_self", true}, {"limit", 3}});
    EXPECT_EQ(scores(around_last), (std::vector<int64_t>{4000, 3000, 2000}));
    EXPECT_EQ(around_last.back()["owner_id"], users[1]["user_id"]);
    // Near the top the window starts at rank 1.
    Json around_top = list(users[6]["token"], {{"around_self", true}, {"limit", 4}});
    EXPECT_EQ(around_top[0]["rank"], 1);
    EXPECT_EQ(around_top.size(), 4u);
    // No record of one's own: nothing around it.
    EXPECT_TRUE(list(device("device-newcomer00")["token"], {{"around_self", true}}).empty());

    // A tie ranks below the record that got there first, in the submit's
    // answer and in every listing.
    const std::string late = device("device-late-tie00", "late")["token"];
    Reply tie = rpc(late, "submit_score", {{"board", "best_run"}, {"score", 4000}, {"seconds", 600}});
    ASSERT_EQ(tie.status, 200) << tie.text;
    EXPECT_EQ(tie.body["record"]["rank"], 6);
    Json tied = list(t0, {{"owner_ids", {tie.body["record"]["owner_id"], users[3]["user_id"]}}});
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_EQ(tied[0]["owner_id"], users[3]["user_id"]);
    EXPECT_EQ(tied[0]["rank"], 5);
    EXPECT_EQ(tied[1]["rank"], 6);
    EXPECT_EQ(list(late, {{"around_self", true}, {"limit", 1}})[0]["rank"], 6);
}

TEST_P(BoardsTest, ListingRefusesBadArguments) {
    const std::string t = device("device-0123456789")["token"];
    const Json bad[] = {
        {{"board", "best run"}},
        {{"board", "best_run"}, {"limit", 0}},
        {{"board", "best_run"}, {"limit", 101}},
        {{"board", "best_run"}, {"owner_ids", "abc"}},
        {{"board", "best_run"}, {"owner_ids", {1, 2}}},
    };
    for (const Json& b : bad) EXPECT_EQ(client->post("/v1/leaderboard/list", b, t).status, 400) << b.dump();
}

TEST_P(BoardsTest, TheScreensShortNamesReadTheDailyAndCoopBoards) {
    const Json a = device("device-board-short", "Ann");
    const std::string t = a["token"];
    app->store().submit_record("daily_all", a["user_id"], "Ann", 700, "{}");
    app->store().submit_record("coop_all", a["user_id"], "Ann", 900, "{}");
    for (const auto& [short_name, score] : {std::pair{"daily", 700}, std::pair{"coop", 900}}) {
        Reply r = client->post("/v1/leaderboard/list", {{"board", short_name}}, t);
        ASSERT_EQ(r.status, 200) << r.text;
        ASSERT_EQ(r.body["records"].size(), 1u) << short_name;
        EXPECT_EQ(r.body["records"][0]["score"], score) << short_name;
    }
}

}  // namespace
}  // namespace fw::server::test
