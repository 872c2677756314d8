#pragma once
// The social calls: finished runs reported to the boards ("run_report"),
// friend codes ("invite_code_get", "invite_code_redeem") and co-op invites
// to friends ("invite_to_room").

#include "rpc/calls.hpp"

namespace fw::server {

// Players in one run.
constexpr int64_t RUN_PLAYERS_MAX = 4;
// Kills a run can plausibly have: a start and so many a second.
constexpr int64_t RUN_KILLS_BASE = 200;
constexpr int64_t RUN_KILLS_PER_SECOND = 40;
// The boss-rush board ranks fast wins: this many points less one a second.
constexpr int64_t RUSH_SCORE_BASE = 3600;
constexpr size_t INVITE_CODE_CHARS = 6;
// Code redemptions per second and player (a burst of twice that): a real
// player types a few codes, a guesser many.
constexpr double REDEEM_RATE = 1.0;
// The notification code of a friends change.
constexpr int FRIENDS_NOTIFICATION = 101;

// The handler of a social call; nullptr for any other id.
const RpcHandler* find_social_rpc(std::string_view id);

Json run_report(Context& ctx, const RpcCaller& caller, const Json& p);
Json invite_code_get(Context& ctx, const RpcCaller& caller, const Json& p);
Json invite_code_redeem(Context& ctx, const RpcCaller& caller, const Json& p);
Json invite_to_room(Context& ctx, const RpcCaller& caller, const Json& p);

// A code as typed, as the server keeps it: without spaces and dashes, upper case.
std::string canonical_invite_code(std::string_view typed);

}  // namespace fw::server
