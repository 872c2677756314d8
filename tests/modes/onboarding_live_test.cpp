// The first-run funnel's steps against a real game server started in the
// test: they leave "pending" once the server has them, in batches of 40.

#include <gtest/gtest.h>

#include "core/save.hpp"
#include "modes/modes_fixture.hpp"
#include "modes/onboarding.hpp"
#include "online/remote_calls.hpp"
#include "support/live_gateway.hpp"

namespace fw::modes_test {
namespace {

// Connects the fixture's services to a game server running inside the test. The members are
// declared in order of dependence: live uses the server folder, calls uses live.online, and funnel
// holds a plain pointer to calls, so destruction in reverse order keeps each one valid.
class OnboardingLiveTest : public ModesFixture {
protected:
    void SetUp() override {
        write("modes/maps.json", R"([{"id": "meadow", "name_key": "MAP_MEADOW", "order": 1, "boss": "king"}])");
        boot();
        // A fatal failure here keeps the test body from running without a server.
        ASSERT_TRUE(live.start());
        calls = std::make_unique<OnlineCalls>(live.online);
        Onboarding::Services s{events, *save, *game, *data, *modes, calls.get(), {}, {}};
        s.clock = [this] { return now; };
        funnel = std::make_unique<Onboarding>(std::move(s));
        funnel->start();
    }
    // The funnel goes first, while the services it refers to still exist.
    void TearDown() override { funnel.reset(); }
    size_t pending() { return funnel->record().get("pending").size(); }
    std::vector<server::Store::FunnelCount> counts() { return live.server->store().funnel(); }

    test::TestFolder server_folder{"fw_funnel_live"};
    test::LiveGateway live{events, server_folder.path(), "funnel-live-secret-0123456789abcdef"};
    std::unique_ptr<OnlineCalls> calls;
    std::unique_ptr<Onboarding> funnel;
};

TEST_F(OnboardingLiveTest, StepsReachTheServerAndLeavePendingInBatches) {
    funnel->launched();
    ASSERT_TRUE(live.pump_until([&] { return pending() == 0; }));
    auto c = counts();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].step, "first_launch");
    EXPECT_EQ(c[0].players, 1);

    // 45 waiting records (a long offline spell): 40 go, then the other 5.
    Var& list = funnel->record()["pending"];
    // The step name changes at entry 40, so the second step can reach the server only with the
    // second batch.
    for (int i = 0; i < 45; ++i)
        list.push_back(Var::dict(
            {{"step", i < 40 ? "tutorial_move" : "first_run_start"}, {"t", now + i}, {"props", Var::dict()}}));
    live.finish(funnel->flush());
    EXPECT_EQ(pending(), 5u);
    live.finish(funnel->flush());
    EXPECT_EQ(pending(), 0u);
    c = counts();
    // first_launch plus the two steps queued above. Forty records of tutorial_move still count as
    // one player.
    ASSERT_EQ(c.size(), 3u);
    for (const auto& s : c) EXPECT_EQ(s.players, 1) << s.step << ": kept once";
}

}  // namespace
}  // namespace fw::modes_test
