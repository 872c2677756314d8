// Referrals and their gifts, on both backends.

#include <fstream>

#include "rpc/growth_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

class ReferralTest : public ServerTest {
protected:
    static Json run(int64_t seconds) {
        return {{"kills", 120},   {"seeds", 30},     {"score", 9000}, {"seconds", seconds},
                {"mode", "solo"}, {"map", "meadow"}, {"hero", "fox"}, {"heat", 1},
                {"stage", 2},     {"won", false},    {"players", 1},  {"v", "1.0"}};
    }
    std::string code_of(const Json& who) { return rpc(who["token"], "invite_code_get").body["code"]; }
    Json granted(const Json& who) {
        Reply r = rpc(who["token"], "referral_claim");
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body["granted"];
    }
    void report(const Json& who, int64_t seconds) {
        Reply r = rpc(who["token"], "run_report", run(seconds));
        ASSERT_EQ(r.status, 200) << r.text;
        ASSERT_EQ(r.body["ok"], true) << r.text;
    }
};
FWS_BACKEND_TESTS(ReferralTest);

TEST_P(ReferralTest, TheThirdMinuteLongRunLeavesEachSideAGiftClaimedOnce) {
    std::ofstream(config.data_dir + "/referral_gifts.json")
        << R"({"inviter": {"gems": 25, "gold": -5}, "newcomer": {"gold": 2.5, "rubies": 3}})";
    Json a = device("device-ref-aaaa", "Ann");
    Json b = device("device-ref-bbbb", "Bo");
    ASSERT_EQ(rpc(b["token"], "invite_code_redeem", {{"code", code_of(a)}}).status, 200);
    EXPECT_EQ(rpc(b["token"], "referral_status").body["runs"], 0);
    report(b, 300);
    report(b, 59);  // too short to count
    report(b, 60);
    EXPECT_EQ(granted(a), Json::array());
    EXPECT_EQ(rpc(a["token"], "referral_status").body["finished"], 0);
    // A run of the inviter's counts for nobody.
    report(a, 300);
    EXPECT_EQ(granted(a), Json::array());
    report(b, 61);
    // The inviter's gift without its bad amount; the newcomer's bad file
    // entry falls back to the default.
    EXPECT_EQ(granted(a), Json::array({{{"reward", {{"gems", 25}}}}}));
    EXPECT_EQ(granted(a), Json::array());
    EXPECT_EQ(granted(b), Json::array({{{"reward", {{"gems", 50}, {"gold", 500}}}}}));
    EXPECT_EQ(granted(b), Json::array());
    // Further runs make nothing more.
    report(b, 300);
    EXPECT_EQ(granted(a), Json::array());
    const Json status = rpc(a["token"], "referral_status").body;
    EXPECT_EQ(status["invited"], 1);
    EXPECT_EQ(status["finished"], 1);
    EXPECT_EQ(status["unclaimed"], 0);
    EXPECT_EQ(status["max"], REFERRALS_PER_INVITER);
}

TEST_P(ReferralTest, OneReferralPerNewcomerAndTwentyPerInviter) {
    Json a = device("device-ref-cccc", "Cy");
    Json c = device("device-ref-dddd", "Dee");
    Json b = device("device-ref-eeee", "Eve");
    ASSERT_EQ(rpc(b["token"], "invite_code_redeem", {{"code", code_of(a)}}).status, 200);
    // A second inviter's code still makes friends, not a second referral;
    // nor may the inviter be referred back.
    ASSERT_EQ(rpc(b["token"], "invite_code_redeem", {{"code", code_of(c)}}).status, 200);
    rpc(a["token"], "invite_code_redeem", {{"code", code_of(b)}});  // friends already
    EXPECT_EQ(rpc(c["token"], "referral_status").body["invited"], 0);
    EXPECT_EQ(rpc(b["token"], "referral_status").body["invited"], 0);
    EXPECT_FALSE(rpc(a["token"], "referral_status").body.contains("runs"));
    EXPECT_EQ(rpc(a["token"], "referral_status").body["invited"], 1);
    for (int i = 0; i < REFERRALS_PER_INVITER; ++i) {
        Json n = device("device-ref-many-" + std::to_string(i));
        ASSERT_EQ(rpc(n["token"], "invite_code_redeem", {{"code", code_of(a)}}).status, 200);
    }
    EXPECT_EQ(rpc(a["token"], "referral_status").body["invited"], REFERRALS_PER_INVITER);
    // An account older than a week makes none.
    Json old = device("device-ref-old-1");
    EXPECT_FALSE(app->store().referral_add(old["user_id"], c["user_id"], -1, REFERRALS_PER_INVITER));
    EXPECT_TRUE(app->store().referral_add(old["user_id"], c["user_id"], REFERRAL_ACCOUNT_AGE_MS, 20));
}

// A fresh guest made on a device where the inviter signed in (the game's
// install id is the same, its device id new) is the inviter again: no
// referral. The device link may have moved on; the install is remembered.
TEST_P(ReferralTest, NoReferralFromAnInstallTheInviterSignedInFrom) {
    const auto on = [&](const std::string& device_id, const std::string& install) {
        Json body{{"server_key", TEST_KEY}, {"device_id", device_id}};
        if (!install.empty()) body["install"] = install;
        Reply r = client->post("/v1/auth/device", body);
        EXPECT_EQ(r.status, 200) << r.text;
        return r.body;
    };
    Json inviter = on("device-inv-first", "install-shared-0001");
    // Another player, and the inviter's account taken on a second install
    // (the device link an adoption makes).
    Json other = on("device-inv-other", "install-other-0002");
    ASSERT_EQ(client
                  ->post("/v1/account/link/device",
                         {{"device_id", "device-inv-linked"}, {"install", "install-linked-0003"}}, inviter["token"])
                  .status,
              200);

    Json same = on("device-new-guest", "install-shared-0001");
    ASSERT_EQ(rpc(same["token"], "invite_code_redeem", {{"code", code_of(inviter)}}).status, 200);
    EXPECT_EQ(rpc(inviter["token"], "referral_status").body["invited"], 0);
    EXPECT_FALSE(rpc(same["token"], "referral_status").body.contains("runs"));

    Json linked = on("device-new-guest2", "install-linked-0003");
    rpc(linked["token"], "invite_code_redeem", {{"code", code_of(inviter)}});
    EXPECT_EQ(rpc(inviter["token"], "referral_status").body["invited"], 0);

    // Elsewhere, or with no install id (or a malformed one) sent, the
    // referral is made.
    Json apart = on("device-new-guest3", "install-apart-0004");
    ASSERT_EQ(rpc(apart["token"], "invite_code_redeem", {{"code", code_of(inviter)}}).status, 200);
    Json none = on("device-new-guest4", "");
    ASSERT_EQ(rpc(none["token"], "invite_code_redeem", {{"code", code_of(inviter)}}).status, 200);
    Json odd = on("device-new-guest5", "bad install!");
    ASSERT_EQ(rpc(odd["token"], "invite_code_redeem", {{"code", code_of(inviter)}}).status, 200);
    EXPECT_EQ(rpc(inviter["token"], "referral_status").body["invited"], 3);
    // The install of a different account of the newcomer's stays its own.
    ASSERT_EQ(rpc(other["token"], "invite_code_redeem", {{"code", code_of(inviter)}}).status, 200);
    EXPECT_EQ(rpc(inviter["token"], "referral_status").body["invited"], 4);
}

}  // namespace
}  // namespace fw::server::test
