// The call index: the quiet set, and the same ids on the game's and the
// server's side.

#include "online/rpc_index.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "online/online.hpp"
#include "rpc/calls.hpp"

namespace fw {
namespace {

TEST(RpcIndexTest, QuietSetAndServerAgree) {
    std::set<std::string> quiet, client, server;
    for (const RpcEntry& e : RPC_INDEX) {
        EXPECT_TRUE(client.insert(std::string(e.id)).second) << "listed twice: " << e.id;
        if (Online::is_quiet_rpc(e.id)) quiet.insert(std::string(e.id));
    }
    EXPECT_EQ(quiet, (std::set<std::string>{"ingest_events", "crash_report", "remote_config", "push_register",
                                            "push_unregister", "run_report", "season_report", "ftue_steps"}));
    for (auto id : server::known_rpc_ids()) server.insert(std::string(id));
    EXPECT_EQ(client, server);
    EXPECT_FALSE(Online::is_quiet_rpc("no_such_call"));
}

}  // namespace
}  // namespace fw
