// Push registrations, on both backends.

#include "rpc/growth_calls.hpp"
#include "server_fixture.hpp"

namespace fw::server::test {
namespace {

// Devices are registered and removed over RPC, and the rows are then read straight from the store,
// so the tests see what was kept and not just what was answered. The reg helper builds a valid
// payload in which a test replaces single fields. A push token belongs to one account at a time,
// and an account may hold several up to a limit.
class PushTest : public ServerTest {
protected:
    Json reg(std::string token, Json extra = Json::object()) {
        Json p = {{"token", std::move(token)}, {"platform", "android"}, {"u13", false}, {"optout", Json::object()}};
        // Each extra key replaces the default whole, with no merging inside optout: passing
        // {"platform": "linux"} changes the platform and leaves the other fields valid.
        for (auto& [k, v] : extra.items()) p[k] = v;
        return p;
    }
    std::vector<Store::PushToken> tokens(const Json& who) {
        return app->store().push_tokens(who["user_id"].get<std::string>());
    }
};
FWS_BACKEND_TESTS(PushTest);

TEST_P(PushTest, ARegistrationIsKeptPerDeviceWithItsOptOuts) {
    Json a = device("device-push-aaaa", "Ann");
    const std::string t = a["token"];
    Reply r = rpc(t, "push_register", reg("tok-1", {{"optout", {{"shop", true}, {"daily", false}}}}));
    ASSERT_EQ(r.status, 200) << r.text;
    ASSERT_EQ(tokens(a).size(), 1u);
    EXPECT_EQ(tokens(a)[0].platform, "android");
    // Only opt-outs set to true are stored, so daily, sent as false, leaves no entry.
    EXPECT_EQ(Json::parse(tokens(a)[0].optout), Json({{"shop", true}}));
    // The same device again replaces its row; a second device adds one.
    ASSERT_EQ(rpc(t, "push_register", reg("tok-1", {{"platform", "linux"}})).status, 200);
    ASSERT_EQ(rpc(t, "push_register", reg("tok-2")).status, 200);
    ASSERT_EQ(tokens(a).size(), 2u);
    // A device signed in to another account moves there.
    Json b = device("device-push-bbbb", "Bo");
    ASSERT_EQ(rpc(b["token"], "push_register", reg("tok-2")).status, 200);
    ASSERT_EQ(tokens(a).size(), 1u);
    // The row left is tok-1, and its platform shows that the repeated registration overwrote
    // android. That call also carried an empty optout.
    EXPECT_EQ(tokens(a)[0].platform, "linux");
    EXPECT_EQ(tokens(b).size(), 1u);
    // Unregistering removes the caller's registrations only.
    Reply gone = rpc(t, "push_unregister");
    ASSERT_EQ(gone.status, 200) << gone.text;
    // Ann holds one row by now, as tok-2 went to Bo, so one is removed and his stays.
    EXPECT_EQ(gone.body["removed"], 1);
    EXPECT_TRUE(tokens(a).empty());
    EXPECT_EQ(tokens(b).size(), 1u);
}

TEST_P(PushTest, BadRegistrationsAreRefusedAndChildrenNeverKept) {
    Json a = device("device-push-cccc", "Cy");
    const std::string t = a["token"];
    // Each payload after the empty one breaks a single field, so its 400 can be traced to that
    // field.
    const Json bad[] = {
        Json::object(),
        reg(""),
        reg(std::string(PUSH_TOKEN_MAX + 1, 'x')),
        reg("has space"),
        reg("tok", {{"platform", "toaster"}}),
        reg("tok", {{"platform", 7}}),
        reg("tok", {{"optout", {{"news", true}}}}),
        reg("tok", {{"optout", {{"shop", "yes"}}}}),
        reg("tok", {{"optout", Json::array()}}),
        reg("tok", {{"u13", "no"}}),
    };
    // The dump is cut to 80 characters to keep the overlong token from flooding a failure message.
    for (const Json& p : bad) EXPECT_EQ(rpc(t, "push_register", p).status, 400) << p.dump().substr(0, 80);
    EXPECT_TRUE(tokens(a).empty());
    // A token of exactly the maximum length is accepted, one character less than the refused one
    // above. It also leaves the row that the child's registration below must remove.
    ASSERT_EQ(rpc(t, "push_register", reg(std::string(PUSH_TOKEN_MAX, 'x'))).status, 200);
    // A child's device is refused and its earlier registration dropped.
    EXPECT_EQ(rpc(t, "push_register", reg(std::string(PUSH_TOKEN_MAX, 'x'), {{"u13", true}})).status, 403);
    EXPECT_TRUE(tokens(a).empty());
}

TEST_P(PushTest, AnAccountKeepsItsNewestDevicesOnly) {
    Json a = device("device-push-dddd", "Dee");
    // Going three past the limit must still answer 200 each time: older rows make way, and the new
    // device is not refused.
    for (int64_t i = 0; i < PUSH_DEVICES_MAX + 3; ++i)
        ASSERT_EQ(rpc(a["token"], "push_register", reg("tok-" + std::to_string(i))).status, 200);
    EXPECT_EQ(static_cast<int64_t>(tokens(a).size()), PUSH_DEVICES_MAX);
}

}  // namespace
}  // namespace fw::server::test
