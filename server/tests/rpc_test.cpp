// The remote calls served with real logic, with good and bad payloads.

#include <fstream>

#include "contracts/challenge_seeds.hpp"
#include "engine/rng/hash.hpp"
#include "rpc/calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Drives the remote calls through the fixture's client and checks both the replies and what they
// leave in the store. SetUp signs in one device and keeps its session token for the tests to call
// with; signing in again with the same device id yields the same account, which is how a test gets
// the matching user_id. The board rules are also checked directly through is_client_board, without
// a server.
class RpcTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // sign-in would go on with a fixture that was not brought up.
        if (IsSkipped()) return;
        token = device("device-0123456789")["token"];
    }
    std::string token;
};
FWS_BACKEND_TESTS(RpcTest);

TEST_P(RpcTest, DailySeedAgreesWithTheOfflineSeed) {
    const std::time_t before = std::time(nullptr);
    Reply r = rpc(token, "daily_seed");
    ASSERT_EQ(r.status, 200) << r.text;
    const std::time_t after = std::time(nullptr);
    const std::string day = r.body["day"];
    // A call made across midnight may name either day.
    ASSERT_TRUE(day == utc_date_text(before) || day == utc_date_text(after)) << day;
    // The expected seed is built from the day named in the reply, not from the local clock, so the
    // check holds on either side of midnight.
    EXPECT_EQ(r.body["seed"].get<int64_t>(), text_seed_hash("fernwhisk-" + day));
}

TEST_P(RpcTest, DailyStartGivesOneSignedTicketPerUserAndDay) {
    Reply first = rpc(token, "daily_start");
    ASSERT_EQ(first.status, 200) << first.text;
    const std::string ticket = first.body["token"];
    EXPECT_EQ(first.body["seed"], rpc(token, "daily_seed").body["seed"]);
    auto body = app->context().signer.verify_text("daily", ticket);
    ASSERT_TRUE(body.has_value());
    // rfind with position 0 can match at the start alone, so this says the signed text begins with
    // the account id and a bar.
    EXPECT_EQ(body->rfind(app->store().account(device("device-0123456789")["user_id"])->id + "|", 0), 0u);
    // Asking again before the run is reported hands out the same ticket.
    EXPECT_EQ(rpc(token, "daily_start").body["token"], ticket);
    // The nonce is whatever follows the last bar of the signed text, so it must not contain a bar
    // itself.
    const std::string nonce = body->substr(body->rfind('|') + 1);
    const std::string uid = device("device-0123456789")["user_id"];
    // Spending the ticket straight in the store takes the place of a reported run. The second use
    // returns false, and from then on daily_start answers "daily_used" instead of handing the
    // ticket out again.
    EXPECT_TRUE(app->store().use_daily_ticket(uid, first.body["day"], nonce));
    EXPECT_FALSE(app->store().use_daily_ticket(uid, first.body["day"], nonce));
    EXPECT_EQ(rpc(token, "daily_start").code(), "daily_used");
    // Another player's day is untouched.
    EXPECT_EQ(rpc(device("device-other00000")["token"], "daily_start").status, 200);
}

TEST_P(RpcTest, WeeklyConfigNamesAPackagedMutator) {
    Reply r = rpc(token, "weekly_config");
    ASSERT_EQ(r.status, 200) << r.text;
    const auto& muts = app->context().content.mutators();
    // Must stop the test here, since the modulo below would divide by zero on an empty list.
    ASSERT_FALSE(muts.empty());
    const int64_t seed = r.body["seed"];
    EXPECT_EQ(seed, weekly_seed(std::time(nullptr)));
    // The seed picks the mutator by remainder: with 5 mutators, a seed of 12 would give index 2.
    // Adding or removing a mutator therefore shifts the choice.
    EXPECT_EQ(r.body["mutator"], muts[static_cast<size_t>(seed) % muts.size()]);
}

TEST_P(RpcTest, SubmitScoreRefusesImplausibleScoresAndUnknownBoards) {
    struct Case {
        Json payload;
        int status;
    };
    // A well-formed score too high for its time gets 422, while a malformed payload or a board
    // closed to clients gets 400. The limit is taken from max_plausible_score, so the row one
    // above it follows when the formula changes.
    const Case cases[] = {
        {{{"board", "best_run"}, {"score", 5000}, {"seconds", 60.0}, {"seed", 7}, {"meta", {{"hero", "fox"}}}}, 200},
        {{{"board", "best_run"}, {"score", 5000}}, 200},  // 60 s by default
        {{{"board", "best_run"}, {"score", max_plausible_score(10) + 1}, {"seconds", 10}}, 422},
        {{{"board", "best_run"}, {"score", 5000}, {"seconds", 0}}, 400},
        {{{"board", "best_run"}, {"score", 5000}, {"seconds", 1e9}}, 400},
        {{{"board", "best_run"}, {"score", -1}}, 400},
        {{{"board", "best_run"}, {"score", "5000"}}, 400},
        {{{"board", "best_run"}, {"score", 1.5}}, 400},
        {{{"board", "made_up"}, {"score", 10}}, 400},
        {{{"board", "dev_scratch"}, {"score", 10}}, 400},  // developer board, not in dev mode
        {{{"board", "stage_1"}, {"score", 10}}, 400},
        {{{"board", "daily_all"}, {"score", 10}}, 400},
        {{{"board", "best_run"}, {"score", 10}, {"meta", "x"}}, 400},
        {{{"board", "best_run"}, {"score", 10}, {"meta", {{"pad", std::string(3000, 'x')}}}}, 400},
        {{{"score", 10}}, 400},
    };
    for (const Case& c : cases) EXPECT_EQ(rpc(token, "submit_score", c.payload).status, c.status) << c.payload.dump();
    Json rec = client->post("/v1/leaderboard/list", {{"board", "best_run"}}, token).body["records"];
    // Two submissions were accepted, yet the player holds a single record on the board.
    ASSERT_EQ(rec.size(), 1u);
    // The record carries meta as JSON text, hence the second parse. The seed was sent beside meta
    // and comes back inside it. The second accepted row had the same 5000 but neither hero nor
    // seed, so finding both shows that an equal score does not replace the earlier record.
    Json meta = Json::parse(rec[0]["meta"].get<std::string>());
    EXPECT_EQ(meta["hero"], "fox");
    EXPECT_EQ(meta["seed"], 7);
}

TEST(ClientBoards, TheDeveloperBoardsTakeScoresOnlyInDeveloperMode) {
    for (const char* board : {"dev_scratch", "stage_1", "daily_all"}) {
        EXPECT_FALSE(is_client_board(board, false)) << board;
        EXPECT_TRUE(is_client_board(board, true)) << board;
    }
    EXPECT_TRUE(is_client_board("best_run", false));
    // Developer mode opens the three boards above, not this one: coop_all stays closed to direct
    // submission.
    EXPECT_FALSE(is_client_board("coop_all", true));
}

TEST_P(RpcTest, ReportsAreStoredAndBounded) {
    Json events = Json::array();
    // 300 events is the largest batch accepted; the one pushed later makes 301 and is refused.
    for (int i = 0; i < 300; ++i) events.push_back({{"name", "tap"}, {"i", i}});
    Reply ok = rpc(token, "ingest_events", {{"events", events}});
    ASSERT_EQ(ok.status, 200) << ok.text;
    EXPECT_EQ(ok.body["stored"], 300);
    events.push_back({{"name", "one too many"}});
    EXPECT_EQ(rpc(token, "ingest_events", {{"events", events}}).status, 400);
    EXPECT_EQ(rpc(token, "ingest_events", {{"events", {1, 2}}}).status, 400);
    EXPECT_EQ(rpc(token, "ingest_events", {{"events", {{{"big", std::string(5000, 'x')}}}}}).status, 400);
    EXPECT_EQ(rpc(token, "ingest_events").status, 400);
    const std::string uid = device("device-0123456789")["user_id"];
    // Still 300, so the refused batch of 301 was dropped whole rather than cut to fit.
    EXPECT_EQ(app->store().count_reports("analytics_events", uid), 300);

    EXPECT_EQ(rpc(token, "crash_report", {{"reports", {{{"msg", "boom"}}}}}).status, 200);
    // Eleven reports in one call are too many, and the count below stays at 1 because none of them
    // is kept.
    EXPECT_EQ(rpc(token, "crash_report",
                  {{"reports", Json::array({Json::object(), Json::object(), Json::object(), Json::object(),
                                            Json::object(), Json::object(), Json::object(), Json::object(),
                                            Json::object(), Json::object(), Json::object()})}})
                  .status,
              400);
    EXPECT_EQ(app->store().count_reports("crash_reports", uid), 1);
}

TEST_P(RpcTest, RemoteConfigComesFromTheDataFolder) {
    EXPECT_EQ(rpc(token, "remote_config").body, Json({{"flags", Json::object()}}));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(config.data_dir + "/remote_config.json") << R"({"flags":{"coop":false},"min_version":"1.2"})";
    Reply r = rpc(token, "remote_config");
    EXPECT_EQ(r.body["flags"]["coop"], false);
    EXPECT_EQ(r.body["min_version"], "1.2");
    // A broken or off-schema file leaves the last good one in force.
    for (const char* bad :
         {"{broken", R"({"flags": [true]})", R"({"flags": {"ads": 1}})",
          R"({"flags": {}, "store_url": "http://plain.example"})", R"({"flags": {}, "min_client": -1})",
          R"({"flags": {}, "ttl": "soon"})", R"({"flags": {}, "maintenance": {"message": "no active"}})"}) {
        std::ofstream(config.data_dir + "/remote_config.json") << bad;
        // An absent flag would read as null and fail the comparison, so this shows the earlier
        // file's value is still served.
        EXPECT_EQ(rpc(token, "remote_config").body["flags"]["coop"], false) << bad;
    }
    std::ofstream(config.data_dir + "/remote_config.json")
        << R"({"flags": {"ads": true}, "ttl": 60, "min_client": 1040207, "store_url": "https://store.example/fw",)"
           R"( "maintenance": {"active": true, "message": "Back soon"}})";
    Reply good = rpc(token, "remote_config");
    // A good file replaces the former one as a whole: coop is gone, not merged with ads.
    EXPECT_EQ(good.body["flags"], Json({{"ads", true}}));
    EXPECT_EQ(good.body["maintenance"]["message"], "Back soon");
    std::filesystem::remove(config.data_dir + "/remote_config.json");
    // A missing file goes back to empty flags, unlike a broken one, which keeps the last good
    // config.
    EXPECT_EQ(rpc(token, "remote_config").body, Json({{"flags", Json::object()}}));
}

TEST_P(RpcTest, EveryKnownIdIsServedAndUnknownOnesAnswerNotFound) {
    // A known id without a handler would answer "not_implemented".
    for (std::string_view id : known_rpc_ids()) EXPECT_NE(find_rpc(id), nullptr) << id;
    EXPECT_EQ(rpc(token, "no_such_call").status, 404);
    // %2F is an encoded slash. An id of the wrong form gets 400, while a well-formed but unknown
    // one gets 404.
    EXPECT_EQ(rpc(token, "..%2Fetc").status, 400);
    // Without a session nothing is dispatched.
    EXPECT_EQ(rpc("", "daily_seed").status, 401);
}

}  // namespace
}  // namespace fw::server::test
