#pragma once
// The account calls ("account_info", "account_set_name", "account_unlink",
// "account_change_password", "account_reset_request",
// "account_reset_confirm", "account_delete") and the support calls
// ("support_ticket_create", "support_ticket_list").
//
// A password change answers a fresh "session" for the caller, since the
// change ends every session of the account, the caller's own with them.
// No mail leaves this machine: each outgoing mail is a file (0600) in the
// data folder's "outbox", which the operator reads with `admin outbox`.

#include <filesystem>

#include "rpc/calls.hpp"

namespace fw::server {

constexpr size_t NAME_MIN_CHARS = 3;
constexpr size_t NAME_MAX_CHARS = 20;
constexpr int64_t RESET_CODE_MS = int64_t{30} * 60 * 1000;
constexpr int64_t RESET_TRIES = 5;
// A new code for one address at most once a minute and five times an hour.
constexpr int64_t RESET_GAP_MS = int64_t{60} * 1000;
constexpr int64_t RESET_PER_HOUR = 5;
constexpr size_t TICKET_SUBJECT_MAX = 120;
constexpr size_t TICKET_MESSAGE_MAX = 4000;
constexpr int64_t TICKETS_PER_HOUR = 5;
constexpr int64_t TICKETS_LISTED = 50;

// Why a display name is refused ("" when it is fine): 3 to 20 code points
// of valid UTF-8 without control characters, not only spaces.
std::string name_fault(const std::string& name);

// Writes one outgoing mail into `<data_dir>/outbox/`, readable by the
// operator only; false when it could not be written.
bool write_outbox(const std::filesystem::path& data_dir, const std::string& to, const std::string& subject,
                  const std::string& body, int64_t now_ms);

Json account_info_call(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_set_name(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_unlink(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_change_password(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_reset_request(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_reset_confirm(Context& ctx, const RpcCaller& caller, const Json& p);
Json account_delete(Context& ctx, const RpcCaller& caller, const Json& p);
Json support_ticket_create(Context& ctx, const RpcCaller& caller, const Json& p);
Json support_ticket_list(Context& ctx, const RpcCaller& caller, const Json& p);

}  // namespace fw::server
