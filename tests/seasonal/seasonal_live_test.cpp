// The live events against a real game server started in the test: its list
// replaces the packaged one, a scored event run reaches its board.

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/save.hpp"
#include "meta/meta.hpp"
#include "modes/modes_fixture.hpp"
#include "online/remote_calls.hpp"
#include "seasonal/seasonal.hpp"
#include "support/live_gateway.hpp"

namespace fw::modes_test {
namespace {

class SeasonalLiveTest : public ModesFixture {
protected:
    void SetUp() override {
        write("modes/maps.json", THREE_MAPS);
        // An empty packaged list means that an event seen later can only have come from the
        // server.
        write("seasonal/events.json", R"({"events": []})");
        boot();
        ASSERT_TRUE(live.start());
        calls = std::make_unique<OnlineCalls>(live.online);
        seasonal = std::make_unique<Seasonal>(events, *save, *meta, *modes, *files, calls.get());
        seasonal->start();
    }
    // Ends the service while the calls, the gateway and the game services it refers to still
    // exist.
    void TearDown() override { seasonal.reset(); }

    test::TestFolder server_folder{"fw_season_live"};
    // Declared before `calls`, which refers to live.online; members are destroyed in reverse
    // order, so the gateway outlives it.
    test::LiveGateway live{events, server_folder.path(), "season-live-secret-0123456789abcdef"};
    std::unique_ptr<OnlineCalls> calls;
    std::unique_ptr<Seasonal> seasonal;
};

TEST_F(SeasonalLiveTest, TheServersEventIsPlayedAndItsBoardRaised) {
    EXPECT_TRUE(seasonal->active().empty());
    live.finish(seasonal->refresh());
    const Var e = seasonal->active();
    ASSERT_EQ(e.get("id").as_string(), "lantern_festival") << seasonal->events().dump();
    EXPECT_LE(std::abs(seasonal->offset()), 5) << "the server's clock is this one";

    EXPECT_TRUE(live.finish(seasonal->board(e)).empty()) << "no records yet";
    events.run_scored.emit(Var::dict(
        {{"mode_id", "event"}, {"kills", 120}, {"stage", 2}, {"score", 4321}, {"time", 300.0}, {"hero", "fox"}}));
    // The signal returns before the report has arrived, so the test pumps until the server's store
    // has a row under "season:" plus the event id. Reading the board straight away could still
    // find it empty.
    ASSERT_TRUE(live.pump_until(
        [&] { return !live.server->store().top(std::string("season:") + "lantern_festival", 1).empty(); }));
    const Var b = live.finish(seasonal->board(e));
    ASSERT_EQ(b.get("records").size(), 1u) << b.dump();
    EXPECT_EQ(b.get("records").at(0).get("score").as_int(), 4321);
    // The only record is this player's own, hence rank 1.
    EXPECT_EQ(b.get("me").get("rank").as_int(), 1);
}

}  // namespace
}  // namespace fw::modes_test
