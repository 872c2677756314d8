#pragma once
// The clans' calls: "clan_create", "clan_status" (the week's sums and chest
// tiers), "clan_claim" (the chest) and "clan_board" (the week's top clans),
// and the rules of the clans' chat channels the realtime socket serves.

#include <string_view>

#include "rpc/calls.hpp"

namespace fw::server {

constexpr int64_t CLAN_PLACES = 30;
constexpr size_t CLAN_NAME_MIN = 3;
constexpr size_t CLAN_NAME_MAX = 20;
constexpr size_t CLAN_DESC_MAX = 120;
constexpr int64_t CLAN_BOARD_SIZE = 50;
// Chat channels: what a channel keeps, what one history call returns, and
// the time between two messages of one player.
constexpr int64_t CHANNEL_KEPT = 200;
constexpr int64_t CHANNEL_HISTORY_MAX = 30;
constexpr int64_t CHANNEL_WRITE_GAP_MS = 1500;
// The chat channel type of a group's channel.
constexpr int64_t CHANNEL_GROUP = 3;

Json clan_create(Context& ctx, const RpcCaller& caller, const Json& p);
Json clan_status(Context& ctx, const RpcCaller& caller, const Json& p);
Json clan_claim(Context& ctx, const RpcCaller& caller, const Json& p);
Json clan_board(Context& ctx, const RpcCaller& caller, const Json& p);

// The emote ids a clan channel carries.
bool is_clan_emote(std::string_view id);
// The only content a clan channel takes, {"emote": id}, as stored; none
// for anything else (other keys, another id, not an object).
std::optional<std::string> clan_message_content(const Json& content);

}  // namespace fw::server
