// Remote against a real game server started in the test: a sign-in fetches
// the configuration, a return to the foreground fetches it again only once
// its time-to-live has passed.

#include <gtest/gtest.h>

#include <fstream>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "online/remote_flags.hpp"
#include "remote/remote.hpp"
#include "support/live_gateway.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// Remote keeps a reference to members declared above it, so it is declared last here and TearDown
// resets it before the gateway, files and flags go away.
class RemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "server");
        // Written before the server starts, so the sign-in's fetch finds a configuration with coop
        // off and a 60 second time-to-live.
        serve(R"({"flags": {"coop": false}, "ttl": 60, "min_client": 0})");
        Remote::Options o;
        // The clock reads `now` on each call, so the test moves time by hand and no real waiting
        // is involved.
        o.clock = [this] { return now; };
        remote = std::make_unique<Remote>(events, live.online, flags, files, o);
        remote->start();
        ASSERT_TRUE(live.start());
        // The sign-in's own fetch.
        ASSERT_TRUE(live.pump_until([this] { return remote->fetched_at() > 0.0; }));
    }
    void TearDown() override { remote.reset(); }
    void serve(const std::string& json) { std::ofstream(folder.path() / "server" / "remote_config.json") << json; }

    double now = 5'000.0;
    test::TestFolder folder{"fw_remote_live"};
    Events events;
    test::LiveGateway live{events, folder.path(), "remote-test-secret-0123456789abcdef0123"};
    Files files{folder.root(), folder.user()};
    RemoteFlags flags;
    std::unique_ptr<Remote> remote;
};

TEST_F(RemoteServerTest, ASignInFetchesAndTheForegroundFetchesAfterTheTtl) {
    EXPECT_EQ(remote->fetched_at(), now);
    EXPECT_FALSE(flags.is_on(RemoteFlags::COOP));
    EXPECT_TRUE(files.read_user(Remote::CACHE_FILE).has_value());

    serve(R"({"flags": {"coop": true}, "ttl": 60})");
    // 5030 is 30 seconds after the fetch at 5000, inside the 60. settle() gives a wrongly sent
    // request time to land before the checks.
    now += 30;
    remote->on_foreground();
    live.settle();
    EXPECT_FALSE(flags.is_on(RemoteFlags::COOP)) << "fetched again before the ttl";
    EXPECT_EQ(remote->fetched_at(), now - 30);
    // 61 seconds have now passed since the fetch, so this foreground must ask the server, and
    // fetched_at() becomes 5061.
    now += 31;
    remote->on_foreground();
    EXPECT_TRUE(live.pump_until([this] { return remote->fetched_at() == now; }));
    EXPECT_TRUE(flags.is_on(RemoteFlags::COOP));
}

}  // namespace
}  // namespace fw
