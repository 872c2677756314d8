#pragma once
// Push registrations ("push_register", "push_unregister"): a device token
// with its platform and the categories its player switched off, kept per
// account and device. Nothing on this server sends pushes; a player under
// 13 is never registered.
//
// Referrals ("referral_status", "referral_claim"): a redeemed invite code
// makes a referral once per account younger than a week; after the
// newcomer's third reported run of a minute or more each side has a gift
// from the data folder's "referral_gifts.json", claimed once.

#include "rpc/calls.hpp"

namespace fw::server {

constexpr size_t PUSH_TOKEN_MAX = 4096;
// Devices one account keeps registered; the oldest registration goes first.
constexpr int64_t PUSH_DEVICES_MAX = 10;

constexpr int64_t REFERRAL_ACCOUNT_AGE_MS = int64_t{7} * 24 * 3600 * 1000;
constexpr int64_t REFERRALS_PER_INVITER = 20;
constexpr int64_t REFERRAL_RUNS = 3;
constexpr int64_t REFERRAL_RUN_SECONDS = 60;
constexpr int64_t REFERRAL_GIFT_MAX = 1'000'000;  // of one kind in one gift

// The gifts of both sides {"inviter", "newcomer"}, from the data folder's
// file when it holds good ones, else the defaults; only positive whole
// amounts of known kinds, capped.
Json referral_gifts(const std::string& data_dir);
// After a code was redeemed: the newcomer's referral, when it may have one.
void note_referral(Context& ctx, const Account& newcomer, const std::string& inviter);
// After a run report was accepted.
void count_referral_run(Context& ctx, const std::string& user_id, int64_t seconds);

// The handler of a growth call; nullptr for any other id.
const RpcHandler* find_growth_rpc(std::string_view id);

Json referral_status(Context& ctx, const RpcCaller& caller, const Json& p);
Json referral_claim(Context& ctx, const RpcCaller& caller, const Json& p);
Json push_register(Context& ctx, const RpcCaller& caller, const Json& p);
Json push_unregister(Context& ctx, const RpcCaller& caller, const Json& p);

}  // namespace fw::server
