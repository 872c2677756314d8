// The safety service against a real game server started in the test.

#include <gtest/gtest.h>

#include "contracts/events.hpp"
#include "online/online.hpp"
#include "online/remote_calls.hpp"
#include "safety/safety.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

class SafetyLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(live.start());
        other = live.server->store().device_sign_in("device-safety-other", "Bramble", true)->account.id;
        make();
    }
    void TearDown() override { safety.reset(); }
    void make() {
        Safety::Hooks hooks;
        hooks.own_id = [this] { return live.online.user_id; };
        safety = std::make_unique<Safety>(events, calls, Files(folder.root(), folder.user()), hooks);
        safety->start();
    }

    test::TestFolder folder{"fw_safety_live"};
    Events events;
    test::LiveGateway live{events, folder.path(), "safety-test-secret-0123456789abcdef"};
    OnlineCalls calls{live.online};
    std::string other;
    std::unique_ptr<Safety> safety;
};

TEST_F(SafetyLiveTest, BlockingGoesThroughTheServerAndSurvivesARestart) {
    EXPECT_FALSE(live.finish(safety->block("no-such-player", "Ghost")));
    EXPECT_TRUE(safety->blocked().empty());
    ASSERT_TRUE(live.finish(safety->block(other, "typed name")));
    // The name is the server's, not the one the caller sent.
    EXPECT_EQ(safety->blocked(), Var::dict({{other, "Bramble"}}));

    // A new start reads the cache before any call.
    make();
    EXPECT_TRUE(safety->is_blocked(other));
    Var rows = Var::array({Var::dict({{"user_id", other}}), Var::dict({{"user_id", live.online.user_id}})});
    EXPECT_EQ(safety->filter(rows).size(), 1u);

    ASSERT_TRUE(live.finish(safety->unblock(other)));
    EXPECT_FALSE(safety->is_blocked(other));
    ASSERT_TRUE(live.finish(safety->refresh()));
    EXPECT_TRUE(safety->blocked().empty());
}

TEST_F(SafetyLiveTest, AReportIsFiledWithItsExtrasAndARefusalIsNotFiled) {
    Var extra = Var::dict({{"clan_id", "c7"}, {"clan_name", "Moss"}});
    ASSERT_TRUE(live.finish(safety->report(other, "Bramble", "clan", "offensive", "clan", extra)));
    auto stored = live.server->store().player_reports(false, 10);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].target_id, other);
    EXPECT_EQ(stored[0].kind, "clan");
    EXPECT_EQ(stored[0].context, "clan");
    EXPECT_EQ(Var::parse(stored[0].extra), std::optional<Var>(extra));

    EXPECT_FALSE(live.finish(safety->report(other, "Bramble", "shoes", "spam", "profile")));
    EXPECT_EQ(live.server->store().player_reports(true, 10).size(), 1u);
}

TEST_F(SafetyLiveTest, AReportOverTheRateLimitIsRefusedNotLost) {
    using Outcome = Safety::ReportOutcome;
    Outcome last = Outcome::FILED;
    int filed = 0;
    // The server keeps some reports an hour per player; the one past that is
    // answered as refused, which is neither filed nor a failed call.
    for (int i = 0; i < 40 && last == Outcome::FILED; ++i) {
        last = live.finish(safety->submit_report(other, "Bramble", "name", "spam", "profile"));
        filed += last == Outcome::FILED;
    }
    EXPECT_EQ(last, Outcome::REFUSED);
    EXPECT_GT(filed, 0);
    EXPECT_EQ(live.server->store().player_reports(false, 100).size(), static_cast<size_t>(filed));
}

}  // namespace
}  // namespace fw
