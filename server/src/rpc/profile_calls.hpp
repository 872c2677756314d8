#pragma once
// "profile_get": another player's profile card, summarised from their cloud
// save (only the card's keys: never the save itself), with their best-run
// rank, whether they are online here and their name. A player without a
// cloud save gets a card without "stats".

#include <optional>
#include <string>

#include "rpc/calls.hpp"

namespace fw::server {

class Hub;

// Above this the stored save is not read for a card.
constexpr size_t PROFILE_SAVE_MAX = 1 << 20;

Json profile_get(Context& ctx, const RpcCaller& caller, const Json& p);
// The card of a player (none for an unknown id): one account row, one rank
// count on the board's index and one stored object, whatever the numbers of
// players and records. `hub` (may be null) tells whether they are online.
std::optional<Json> profile_card(Store& store, const Hub* hub, const std::string& user_id);
// The card's keys of a stored save's profile object ("stats", "xp",
// "favourite", "achievements", "hero", "frame", "title", "avatar"); every
// value bounded, anything of the wrong type left at its default.
Json profile_card_summary(const Json& profile);

}  // namespace fw::server
