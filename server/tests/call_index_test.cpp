// The game's call index and the server's list of calls name the same ids,
// and the game's quiet set is the one its background calls need.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "online/rpc_index.hpp"
#include "rpc/calls.hpp"

namespace fw::server::test {
namespace {

TEST(CallIndexTest, GameAndServerNameTheSameCalls) {
    std::set<std::string> quiet, client, server;
    for (const RpcEntry& e : RPC_INDEX) {
        EXPECT_TRUE(client.insert(std::string(e.id)).second) << "listed twice: " << e.id;
        if (e.quiet) quiet.insert(std::string(e.id));
    }
    EXPECT_EQ(quiet, (std::set<std::string>{"ingest_events", "crash_report", "remote_config", "push_register",
                                            "push_unregister", "run_report", "season_report", "ftue_steps"}));
    for (auto id : known_rpc_ids()) server.insert(std::string(id));
    EXPECT_EQ(client, server);
    EXPECT_EQ(find_rpc_entry("no_such_call"), nullptr);
}

}  // namespace
}  // namespace fw::server::test
