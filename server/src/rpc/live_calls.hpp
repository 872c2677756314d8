#pragma once
// The market stall's calls ("shop_get", "shop_refresh", "shop_buy"), the live
// events' ("season_active", "season_report", "season_board") and the
// first-run funnel's ("ftue_steps"). The server trusts no client here: the
// stock, prices and limits are its own, rolled from its secret.

#include <optional>
#include <string>

#include "rpc/calls.hpp"

namespace fw::server {

// A report's event may still arrive this long after the event ended.
constexpr int64_t SEASON_GRACE_S = 600;
constexpr int64_t SEASON_UPCOMING_S = 14 * 86400;
constexpr int64_t SEASON_RUN_MAX_S = 7200;
constexpr size_t FTUE_BATCH_MAX = 40;
constexpr size_t FTUE_PROPS_MAX = 1024;
constexpr int DAILY_SLOTS = 6;
constexpr int FEATURED_SLOTS = 3;

// The board an event's reports are kept on.
std::string season_board_name(const std::string& event_id);
// The player's standing on a running event's board, {"name", "rank"}: the
// first running event the player has a record on; none without one.
std::optional<Json> season_standing(Context& ctx, const std::string& user_id);
// The most kills a run of `seconds` can plausibly reach.
int64_t max_plausible_kills(int64_t seconds);
// The stall of a player at a moment (Unix seconds), as "shop_get" answers it.
Json shop_stall(Context& ctx, const std::string& user_id, int64_t now_s);

Json shop_get(Context& ctx, const RpcCaller& caller, const Json& p);
Json shop_refresh(Context& ctx, const RpcCaller& caller, const Json& p);
Json shop_buy(Context& ctx, const RpcCaller& caller, const Json& p);
Json season_active(Context& ctx, const RpcCaller& caller, const Json& p);
Json season_report(Context& ctx, const RpcCaller& caller, const Json& p);
Json season_board(Context& ctx, const RpcCaller& caller, const Json& p);
Json ftue_steps(Context& ctx, const RpcCaller& caller, const Json& p);

}  // namespace fw::server
