#pragma once
// Every remote call the game makes, in one table: the id, the path the call
// takes on the client and the payload keys its caller sends. The gateway
// reads the quiet set from it, and a call with an id missing here is a
// programmer error the gateway reports.

#include <array>
#include <string_view>

namespace fw {

enum class RpcPath {
    GATEWAY,        // loading overlay after 0.3 s, Retry/Close on failure while online
    GATEWAY_QUIET,  // no overlay, no dialog
    SOCIAL_QUIET,   // the social service's own quiet path
    ACCOUNT,        // the account service's direct path: failures as text
};

struct RpcEntry {
    std::string_view id;
    RpcPath path;
    std::string_view payload;  // the keys, space-separated ("" for none)
    bool quiet;                // in the gateway's quiet set
};

inline constexpr std::array<RpcEntry, 47> RPC_INDEX = {{
    {"submit_score", RpcPath::GATEWAY, "board score seconds seed meta", false},
    {"daily_start", RpcPath::GATEWAY, "", false},
    {"daily_seed", RpcPath::GATEWAY, "", false},
    {"weekly_config", RpcPath::GATEWAY, "", false},
    {"create_room", RpcPath::GATEWAY, "max", false},
    {"find_room", RpcPath::GATEWAY, "code", false},
    {"ingest_events", RpcPath::GATEWAY_QUIET, "events", true},
    {"crash_report", RpcPath::GATEWAY_QUIET, "reports", true},
    {"remote_config", RpcPath::GATEWAY_QUIET, "", true},
    {"season_report", RpcPath::GATEWAY_QUIET, "event_id score kills seconds hero", true},
    {"ftue_steps", RpcPath::GATEWAY_QUIET, "steps", true},
    {"season_active", RpcPath::GATEWAY, "", false},
    {"season_board", RpcPath::GATEWAY, "event_id limit", false},
    {"mail_list", RpcPath::GATEWAY, "", false},
    {"mail_claim", RpcPath::GATEWAY, "id", false},
    {"mail_claim_all", RpcPath::GATEWAY, "", false},
    {"mail_read", RpcPath::GATEWAY, "id", false},
    {"mail_delete", RpcPath::GATEWAY, "id", false},
    {"block_list", RpcPath::GATEWAY, "", false},
    {"block_add", RpcPath::GATEWAY, "user_id name", false},
    {"block_remove", RpcPath::GATEWAY, "user_id", false},
    {"report_submit", RpcPath::GATEWAY, "target_id target_name kind reason context", false},
    {"shop_get", RpcPath::GATEWAY, "", false},
    {"shop_refresh", RpcPath::GATEWAY, "", false},
    {"shop_buy", RpcPath::GATEWAY, "slot", false},
    {"run_report", RpcPath::SOCIAL_QUIET,
     "kills seeds score seconds mode map hero heat stage won rush_ms v players daily_token daily_day seed", true},
    {"invite_code_get", RpcPath::SOCIAL_QUIET, "", false},
    {"invite_code_redeem", RpcPath::SOCIAL_QUIET, "code", false},
    {"invite_to_room", RpcPath::SOCIAL_QUIET, "user_id code", false},
    {"clan_create", RpcPath::SOCIAL_QUIET, "name desc", false},
    {"clan_status", RpcPath::SOCIAL_QUIET, "", false},
    {"clan_board", RpcPath::SOCIAL_QUIET, "", false},
    {"clan_claim", RpcPath::SOCIAL_QUIET, "", false},
    {"referral_status", RpcPath::SOCIAL_QUIET, "", false},
    {"referral_claim", RpcPath::SOCIAL_QUIET, "", false},
    {"push_register", RpcPath::SOCIAL_QUIET, "token platform u13 optout", true},
    {"push_unregister", RpcPath::SOCIAL_QUIET, "", true},
    {"account_info", RpcPath::ACCOUNT, "", false},
    {"account_set_name", RpcPath::ACCOUNT, "name", false},
    {"account_unlink", RpcPath::ACCOUNT, "provider", false},
    {"account_change_password", RpcPath::ACCOUNT, "old new", false},
    {"account_reset_request", RpcPath::ACCOUNT, "email", false},
    {"account_reset_confirm", RpcPath::ACCOUNT, "email token password", false},
    {"account_delete", RpcPath::ACCOUNT, "confirm", false},
    {"support_ticket_create", RpcPath::ACCOUNT, "device os app_version engine locale name", false},
    {"support_ticket_list", RpcPath::ACCOUNT, "", false},
    {"profile_get", RpcPath::ACCOUNT, "user_id", false},
}};

// The entry of an id; nullptr for an id the game does not use.
constexpr const RpcEntry* find_rpc_entry(std::string_view id) {
    for (const RpcEntry& e : RPC_INDEX)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace fw
