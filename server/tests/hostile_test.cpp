// Hostile input against the running server: every answer is a clear JSON
// error, the server keeps serving, and what was stored before is intact.

#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class HostileTest : public ServerTest {
protected:
    void configure(Config& c) override {
        c.rate = 20;  // a burst of 40 per session
        c.max_body = 64 * 1024;
    }
};
FWS_BACKEND_TESTS(HostileTest);

TEST_P(HostileTest, MalformedInputGetsClearErrorsAndLeavesDataIntact) {
    Json me = device("device-0123456789", "Keeper");
    const std::string t = me["token"];
    ASSERT_EQ(client
                  ->post("/v1/storage/write",
                         {{"objects", {{{"collection", "save"}, {"key", "profile"}, {"value", R"({"gold":42})"}}}}}, t)
                  .status,
              200);
    ASSERT_EQ(rpc(t, "submit_score", {{"board", "best_run"}, {"score", 900}}).status, 200);

    std::string deep(200, '[');
    deep += std::string(200, ']');
    std::string deep_obj = "{\"events\":" + std::string(40, '[') + std::string(40, ']') + "}";
    const std::string bodies[] = {
        "{",                                                                              // cut short
        "not json at all",                                                                //
        "[1,2,3]",                                                                        // not an object
        "{\"objects\": 5}",                                                               // wrong type
        deep,                                                                             // deep nesting
        deep_obj,                                                                         //
        "{\"objects\":[{\"collection\":\"s\xff\xfe\",\"key\":\"k\",\"value\":\"{}\"}]}",  // invalid UTF-8
        "{\"objects\":[{\"collection\":\"save\",\"key\":\"profile\",\"value\":\"{\\\"a\\\":\\\"\xc3\x28\\\"}\"}]}",
        std::string("{\"a\":1}\0{\"b\":2}", 15),  // a NUL inside
    };
    for (const std::string& b : bodies) {
        for (const char* path : {"/v1/storage/write", "/v1/rpc/ingest_events"}) {
            Reply r = client->request("POST", path, b, t);
            EXPECT_EQ(r.status, 400) << path << " " << b.substr(0, 40);
            EXPECT_TRUE(r.body.is_object() && r.body.contains("message")) << r.text;
            EXPECT_EQ(r.text.find("SQL"), std::string::npos);
        }
    }
    // Unknown routes and methods.
    EXPECT_EQ(client->post("/v1/nothing/here", Json::object(), t).status, 404);
    EXPECT_EQ(client->get("/v1/storage/read").status, 405);
    EXPECT_EQ(client->get("/../../etc/passwd").status, 404);

    // SQL metacharacters as a user name become a made-up name; as ids they
    // are refused; as board owner ids they find nothing.
    Json sneaky = device("device-robert0000", "x'); DROP TABLE accounts;--");
    EXPECT_EQ(sneaky["username"].get<std::string>().find('\''), std::string::npos);
    EXPECT_EQ(client->post("/v1/leaderboard/list", {{"board", "best_run"}, {"owner_ids", {"' OR '1'='1"}}}, t).status,
              400);

    // A body over the limit is refused before it is read whole.
    Reply big = client->request("POST", "/v1/rpc/ingest_events", std::string(70 * 1024, ' '), t);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.code(), "too_large");

    // After all that the server still serves, and nothing was lost.
    EXPECT_EQ(client->get("/healthz").status, 200);
    Reply saved = client->post("/v1/storage/read", {{"objects", {{{"collection", "save"}, {"key", "profile"}}}}}, t);
    ASSERT_EQ(saved.status, 200) << saved.text;
    ASSERT_EQ(saved.body["objects"].size(), 1u);
    EXPECT_EQ(saved.body["objects"][0]["value"], R"({"gold":42})");
    Json board = client->post("/v1/leaderboard/list", {{"board", "best_run"}}, t).body["records"];
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["score"], 900);
    EXPECT_EQ(device("device-0123456789")["username"], "Keeper");
}

TEST_P(HostileTest, AFloodFromOneSessionIsRateLimitedAndOthersStillServed) {
    const std::string flooder = device("device-flood00000")["token"];
    int limited = 0, ok = 0;
    for (int i = 0; i < 120; ++i) {
        Reply r = rpc(flooder, "daily_seed");
        if (r.status == 429) {
            ++limited;
            EXPECT_EQ(r.code(), "rate_limited");
        } else if (r.status == 200) {
            ++ok;
        }
    }
    EXPECT_GT(limited, 0);
    EXPECT_GE(ok, 40);
    EXPECT_EQ(rpc(device("device-calm000000")["token"], "daily_seed").status, 200);
}

TEST_P(HostileTest, AnswersTellNoInternals) {
    Reply r = client->request("POST", "/v1/auth/device", "{\"server_key\":1}");
    EXPECT_EQ(r.status, 400);
    Reply m = client->get("/metrics");
    EXPECT_EQ(m.status, 200);
    EXPECT_NE(m.text.find("fernwhisk_requests_total"), std::string::npos);
    EXPECT_EQ(m.text.find(TEST_SECRET), std::string::npos);
}

}  // namespace
}  // namespace fw::server::test
