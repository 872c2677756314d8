// Run reports, friend codes and co-op invites to friends, on both backends.

#include "rpc/social_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class RunReportTest : public ServerTest {
protected:
    static Json report(Json over = Json::object()) {
        Json p = {{"kills", 120},   {"seeds", 30},     {"score", 9000}, {"seconds", 300},
                  {"mode", "solo"}, {"map", "meadow"}, {"hero", "fox"}, {"heat", 1},
                  {"stage", 2},     {"won", false},    {"players", 1},  {"v", "1.0"}};
        for (auto& [k, v] : over.items()) p[k] = v;
        return p;
    }
    // The scores of a board, best first, as user id -> score pairs.
    std::vector<std::pair<std::string, int64_t>> board(const std::string& name) {
        std::vector<std::pair<std::string, int64_t>> out;
        for (const BoardRecord& r : app->store().top(name, 100)) out.emplace_back(r.owner, r.score);
        return out;
    }
    Json friends(const std::string& token) {
        Reply r = client->post("/v1/friends/list", {{"state", -1}}, token);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body["friends"];
    }
};
FWS_BACKEND_TESTS(RunReportTest);

TEST_P(RunReportTest, AReportFeedsTheBoardsOfItsModeAndIsStored) {
    Json a = device("device-run-aaaa", "Ann");
    const std::string t = a["token"], me = a["user_id"];
    struct Case {
        Json over;
        const char* board;
        int64_t score;
    };
    const Case cases[] = {
        {{{"mode", "story"}, {"score", 9000}}, "map_meadow", 9000},
        {{{"mode", "solo"}, {"map", "shore"}, {"score", 700}}, "map_shore", 700},
        {{{"mode", "coop"}, {"players", 2}, {"score", 4000}}, "coop_all", 4000},
        // A rush ranks by time: 3600 less the whole seconds, at least 1.
        {{{"mode", "boss_rush"}, {"map", "rush"}, {"won", true}, {"seconds", 754}}, "boss_rush", 3600 - 754},
    };
    for (const Case& c : cases) {
        Reply r = rpc(t, "run_report", report(c.over));
        ASSERT_EQ(r.status, 200) << r.text;
        EXPECT_EQ(r.body["ok"], true) << r.text;
        EXPECT_EQ(board(c.board), (std::vector<std::pair<std::string, int64_t>>{{me, c.score}})) << c.board;
    }
    // A slower win keeps the faster one; a lost rush and a weekly run feed no board.
    rpc(t, "run_report", report({{"mode", "bossrush"}, {"map", "rush"}, {"won", true}, {"seconds", 4000}}));
    EXPECT_EQ(board("boss_rush")[0].second, 3600 - 754);
    Reply lost = rpc(t, "run_report", report({{"mode", "boss_rush"}, {"map", "rush"}, {"seconds", 100}}));
    EXPECT_EQ(lost.body["boards"], Json::array());
    Reply weekly = rpc(t, "run_report", report({{"mode", "weekly"}}));
    EXPECT_EQ(weekly.body["ok"], true);
    EXPECT_EQ(weekly.body["boards"], Json::array());
    // Every accepted report is kept, with its kills and seeds.
    Store::RunTotals totals = app->store().run_totals(me, 0);
    EXPECT_EQ(totals.count, 7);
    EXPECT_EQ(totals.kills, 7 * 120);
    EXPECT_EQ(totals.seeds, 7 * 30);
}

TEST_P(RunReportTest, ARefusedReportIsAReplyNotAnError) {
    Json a = device("device-run-bbbb", "Bo");
    const std::string t = a["token"];
    const Json refused[] = {
        report({{"score", 99'999'999}, {"seconds", 30}}),  // score not plausible for the time
        report({{"kills", 100'000}, {"seconds", 60}}),     // nor the kills
        report({{"seconds", 0}}),
        report({{"mode", "speedrun"}}),
        report({{"map", "moon"}}),
        report({{"map", "rush"}}),  // the rush arena outside a rush
        report({{"hero", "dragon"}}),
        report({{"players", 5}}),
        report({{"players", 0}}),
        report({{"score", "lots"}}),
    };
    for (const Json& p : refused) {
        Reply r = rpc(t, "run_report", p);
        EXPECT_EQ(r.status, 200) << p.dump();
        EXPECT_EQ(r.body["ok"], false) << p.dump();
        EXPECT_TRUE(r.body["reason"].is_string() && !r.body["reason"].get<std::string>().empty()) << r.text;
    }
    EXPECT_EQ(app->store().run_totals(a["user_id"], 0).count, 0);
    EXPECT_TRUE(board("map_meadow").empty());
}

TEST_P(RunReportTest, TheDailyBoardTakesEachTicketOnce) {
    Json a = device("device-run-cccc", "Cy");
    Json b = device("device-run-dddd", "Di");
    const std::string t = a["token"], me = a["user_id"];
    Reply ticket = rpc(t, "daily_start");
    ASSERT_EQ(ticket.status, 200) << ticket.text;
    Json daily = {{"mode", "daily"}, {"daily_token", ticket.body["token"]}, {"daily_day", ticket.body["day"]}};

    // Another player cannot spend it, nor can a ticket of another day or a forged one.
    Json stolen = report(daily);
    EXPECT_EQ(rpc(b["token"], "run_report", stolen).body["ranked"], false);
    Json other_day = report(daily);
    other_day["daily_day"] = "2001-01-01";
    EXPECT_FALSE(rpc(t, "run_report", other_day).body.value("ranked", false));
    Json forged = report(daily);
    forged["daily_token"] = std::string(ticket.body["token"]) + "x";
    EXPECT_EQ(rpc(t, "run_report", forged).body["ranked"], false);
    EXPECT_TRUE(board("daily_all").empty());

    Json first = report(daily);
    first["score"] = 5000;
    Reply ranked = rpc(t, "run_report", first);
    EXPECT_EQ(ranked.body["ok"], true) << ranked.text;
    EXPECT_EQ(ranked.body["ranked"], true);
    EXPECT_EQ(board("daily_all"), (std::vector<std::pair<std::string, int64_t>>{{me, 5000}}));
    // The same ticket again: the run is kept, the board is not fed.
    Json again = report(daily);
    again["score"] = 8000;
    Reply second = rpc(t, "run_report", again);
    EXPECT_EQ(second.body["ok"], true);
    EXPECT_EQ(second.body["ranked"], false);
    EXPECT_EQ(board("daily_all"), (std::vector<std::pair<std::string, int64_t>>{{me, 5000}}));
    // Without a ticket a daily run is not ranked either.
    EXPECT_EQ(rpc(t, "run_report", report({{"mode", "daily"}, {"score", 9000}})).body["boards"], Json::array());
    EXPECT_EQ(rpc(t, "daily_start").status, 409);
}

TEST_P(RunReportTest, AFriendCodeMakesMutualFriendsOfItsOwnerAtOnce) {
    Json a = device("device-code-aaaa", "Ann");
    Json b = device("device-code-bbbb", "Bo");
    Json c = device("device-code-cccc", "Cy");
    Reply code = rpc(a["token"], "invite_code_get");
    ASSERT_EQ(code.status, 200) << code.text;
    const std::string mine = code.body["code"];
    EXPECT_EQ(mine.size(), INVITE_CODE_CHARS);
    EXPECT_EQ(rpc(a["token"], "invite_code_get").body["code"], mine);  // stable
    EXPECT_NE(rpc(b["token"], "invite_code_get").body["code"], mine);

    EXPECT_EQ(rpc(a["token"], "invite_code_redeem", {{"code", mine}}).status, 400);  // one's own
    // Typed in lower case with a space, the code still works.
    std::string typed = mine.substr(0, 3) + " " + mine.substr(3);
    for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Reply redeemed = rpc(b["token"], "invite_code_redeem", {{"code", typed}});
    ASSERT_EQ(redeemed.status, 200) << redeemed.text;
    EXPECT_EQ(redeemed.body["user_id"], a["user_id"]);
    EXPECT_EQ(redeemed.body["name"], "Ann");
    ASSERT_EQ(friends(a["token"]).size(), 1u);
    EXPECT_EQ(friends(a["token"])[0]["state"], 0);
    EXPECT_EQ(friends(b["token"])[0]["state"], 0);

    // A player the owner blocked cannot use the code.
    ASSERT_EQ(rpc(a["token"], "block_add", {{"user_id", c["user_id"]}}).status, 200);
    EXPECT_EQ(rpc(c["token"], "invite_code_redeem", {{"code", mine}}).status, 403);
    EXPECT_TRUE(friends(c["token"]).empty());
}

TEST_P(RunReportTest, GuessingCodesIsSlowedDown) {
    Json g = device("device-code-gggg", "Guesser");
    int unknown = 0, limited = 0;
    for (const char* guess : {"AAAAAA", "BBBBBB", "CCCCCC", "DDDDDD", "EEEEEE", "FFFFFF"}) {
        const int status = rpc(g["token"], "invite_code_redeem", {{"code", guess}}).status;
        unknown += status == 404;
        limited += status == 429;
    }
    EXPECT_GE(unknown, 1);
    EXPECT_GE(limited, 3);
    EXPECT_EQ(unknown + limited, 6);
}

}  // namespace
}  // namespace fw::server::test
