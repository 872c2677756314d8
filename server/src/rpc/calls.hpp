#pragma once
// The remote calls the server answers, by id. Every id the game uses is
// listed here once: the ones served with their handlers, the rest answer
// "not implemented" until the feature that serves them is built.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "api/context.hpp"
#include "store/store.hpp"

namespace fw::server {

struct RpcCaller {
    const Account& account;
    // Names the sign-in the call came with (a digest of its token), so a
    // call repeated after a lost reply can be told from another device's.
    std::string session = {};
};

using RpcHandler = std::function<Json(Context&, const RpcCaller&, const Json& payload)>;

// The handler of a served id; nullptr for any other.
const RpcHandler* find_rpc(std::string_view id);
// Every id the game sends (served or not yet).
const std::vector<std::string_view>& known_rpc_ids();

// Boards the game submits scores to itself; the others are filled by the
// server from run reports. In developer mode "dev_scratch", "stage_1" and
// "daily_all" join them.
bool is_client_board(std::string_view board, bool dev);
// The highest score a run of `seconds` can plausibly reach.
int64_t max_plausible_score(double seconds);

}  // namespace fw::server
