#pragma once
// The players' safety calls: the block list ("block_list", "block_add",
// "block_remove") and reports about other players ("report_submit").

#include "rpc/calls.hpp"

namespace fw::server {

constexpr int64_t BLOCKED_MAX = 500;
// Reports one player may file in an hour.
constexpr int64_t PLAYER_REPORTS_PER_HOUR = 20;

Json block_list(Context& ctx, const RpcCaller& caller, const Json& p);
Json block_add(Context& ctx, const RpcCaller& caller, const Json& p);
Json block_remove(Context& ctx, const RpcCaller& caller, const Json& p);
Json report_submit(Context& ctx, const RpcCaller& caller, const Json& p);

}  // namespace fw::server
