#pragma once
// The mailbox calls ("mail_list", "mail_claim", "mail_claim_all",
// "mail_read", "mail_delete") and the attachment rules the operator's
// `admin mail send` is held to.

#include "rpc/calls.hpp"

namespace fw::server {

// What one attachment may grant: a positive whole amount up to this...
constexpr int64_t MAIL_AMOUNT_MAX = 1'000'000;
// ...and at most this many attachments to a mail.
constexpr size_t MAIL_ATTACHMENTS_MAX = 10;

// The attachments as the game will read them, or bad_request naming the
// first fault: a known type, a positive whole amount within the cap, an id
// (a plain name) for the kinds that need one.
Json checked_attachments(const Json& attachments);

Json mail_list(Context& ctx, const RpcCaller& caller, const Json& p);
Json mail_claim(Context& ctx, const RpcCaller& caller, const Json& p);
Json mail_claim_all(Context& ctx, const RpcCaller& caller, const Json& p);
Json mail_read(Context& ctx, const RpcCaller& caller, const Json& p);
Json mail_delete(Context& ctx, const RpcCaller& caller, const Json& p);

}  // namespace fw::server
