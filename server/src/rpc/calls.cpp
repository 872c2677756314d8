/*
 * Turns a call id into the handler that answers it, and holds the handlers for seeds, scores,
 * telemetry, configuration and rooms. find_rpc looks in the table built here, then asks the growth
 * and social lookups in turn. The handlers check the payload first, refuse bad input by throwing,
 * and then pass the work to the store, the content or the rooms of the Context. The tables and the
 * room look-up limiter are static and so shared by the whole process. find_rpc does not consult
 * known_rpc_ids, so a new call has to be entered in both places.
 */
#include "rpc/calls.hpp"

#include <cmath>
#include <map>

#include "api/api.hpp"
#include "contracts/challenge_seeds.hpp"
#include "core/api_error.hpp"
#include "engine/rng/hash.hpp"
#include "realtime/realtime.hpp"
#include "realtime/rooms.hpp"
#include "rpc/account_calls.hpp"
#include "rpc/clan_calls.hpp"
#include "rpc/growth_calls.hpp"
#include "rpc/live_calls.hpp"
#include "rpc/mail_calls.hpp"
#include "rpc/profile_calls.hpp"
#include "rpc/safety_calls.hpp"
#include "rpc/social_calls.hpp"

namespace fw::server {
namespace {

// What one call may carry and what one user may keep.
constexpr size_t EVENTS_PER_CALL = 300;
// Counted on the entry's JSON text. With 300 events to a call, one call hands the store at most
// 1,228,800 bytes of event text.
constexpr size_t EVENT_BYTES = 4096;
constexpr int64_t EVENTS_KEPT = 5000;
constexpr size_t REPORTS_PER_CALL = 10;
// A crash report carries a message, a stack and a log tail of up to 2,000,
// 4,000 and 5,000 characters (four bytes each at most) and its device record.
constexpr size_t REPORT_BYTES = 65536;
constexpr int64_t REPORTS_KEPT = 100;
// The product is 7,776,000,000, beyond a 32-bit int, so the multiplication has to start from an
// int64_t.
constexpr int64_t CRASH_KEEP_MS = int64_t{90} * 86400 * 1000;
constexpr size_t SCORE_META_BYTES = 2048;
// A run longer than this is not a run the game can have played.
constexpr double MAX_RUN_SECONDS = 6 * 3600.0;
// Room look-ups by code per second and player (a burst of twice that).
constexpr double FIND_ROOM_RATE = 2.0;

std::time_t now_s(Context& ctx) {
    return static_cast<std::time_t>(ctx.now_ms() / 1000);
}

// Time is read once, so the seed and the day text belong to the same instant even when midnight
// passes during the call. The fw:: is needed: a plain daily_seed would name this handler itself.
Json daily_seed(Context& ctx, const RpcCaller&, const Json&) {
    std::time_t t = now_s(ctx);
    return Json{{"seed", fw::daily_seed(t)}, {"day", utc_date_text(t)}};
}

Json daily_start(Context& ctx, const RpcCaller& caller, const Json&) {
    std::time_t t = now_s(ctx);
    std::string day = utc_date_text(t);
    // The store hands out a nonce for the account and day; when it gives none, the day's run
    // counts as played and the call ends in a conflict.
    auto nonce = ctx.store.daily_ticket(caller.account.id, day);
    if (!nonce) throw conflict("daily_used", "today's ranked daily run has been played");
    // The ticket names its user, day and nonce under the server's signature,
    // so the run report can check it without trusting the client.
    std::string token = ctx.signer.sign_text("daily", caller.account.id + "|" + day + "|" + *nonce);
    return Json{{"token", token}, {"day", day}, {"seed", fw::daily_seed(t)}};
}

Json weekly_config(Context& ctx, const RpcCaller&, const Json&) {
    std::time_t t = now_s(ctx);
    int64_t seed = fw::weekly_seed(t);
    const auto& muts = ctx.content.mutators();
    // The seed picks the mutator by remainder: seed 17 with five mutators gives index 2. The empty
    // list is tested first, since a remainder by zero is undefined.
    std::string mutator = muts.empty() ? "" : muts[static_cast<size_t>(seed) % muts.size()];
    return Json{{"week", iso_week_text(t)}, {"seed", seed}, {"mutator", mutator}};
}

// Takes a score for one of the boards is_client_board lets through; season boards are filled by
// season_report instead. Nothing is stored until the board, the score, the run length and the size
// of the meta text have passed.
Json submit_score(Context& ctx, const RpcCaller& caller, const Json& p) {
    std::string board = need_string(p, "board", 64);
    if (!is_client_board(board, ctx.config.dev)) throw bad_request("scores cannot be submitted to board " + board);
    int64_t score = need_int(p, "score", 0, 1'000'000'000'000LL);
    double seconds = get_number(p, "seconds", 0.0, MAX_RUN_SECONDS, 60.0);
    int64_t seed = get_int(p, "seed", INT64_MIN, INT64_MAX, 0);
    if (seconds <= 0.0) throw bad_request("\"seconds\" must be above 0");
    // A run of 10 seconds may claim up to 25,000; 25,001 is refused with 422.
    if (score > max_plausible_score(seconds))
        throw ApiError(422, "implausible_score", "the score is not plausible for a run of that length");
    Json meta = Json::object();
    // A const operator[] on a missing key is undefined in this JSON library, so contains() has to
    // come first. A null "meta" counts as none.
    if (p.contains("meta") && !p["meta"].is_null()) {
        if (!p["meta"].is_object()) throw bad_request("\"meta\" must be an object");
        meta = p["meta"];
    }
    // Set after the caller's object is copied, so the checked values replace keys of the same name
    // that it may have sent. Both count towards SCORE_META_BYTES.
    meta["seconds"] = seconds;
    meta["seed"] = seed;
    std::string meta_text = meta.dump();
    if (meta_text.size() > SCORE_META_BYTES) throw bad_request("\"meta\" is too large");
    BoardRecord r = ctx.store.submit_record(board, caller.account.id, caller.account.username, score, meta_text);
    // "best" compares the score in the record the store answered with the one just sent.
    return Json{{"board", board}, {"record", record_json(r)}, {"best", r.score == score}};
}

// Keeps each record's JSON text, bounded one by one.
std::vector<std::string> bounded_records(const Json& p, const char* key, size_t max_count, size_t max_bytes) {
    // A payload that is no object finds nothing here and is refused like a missing list. An empty
    // list passes and gives an empty result.
    auto it = p.find(key);
    if (it == p.end() || !it->is_array()) throw bad_request(std::string("\"") + key + "\" must be a list");
    if (it->size() > max_count)
        throw bad_request(std::string("\"") + key + "\" holds more than " + std::to_string(max_count) + " entries");
    std::vector<std::string> out;
    for (const Json& e : *it) {
        if (!e.is_object()) throw bad_request(std::string("every entry of \"") + key + "\" must be an object");
        // dump() writes compact JSON, so the limit applies to the text that is stored and not to
        // the spacing the client sent. One oversized entry refuses the whole call, and since the
        // callers store after this returns, nothing of the batch is kept.
        std::string text = e.dump();
        if (text.size() > max_bytes)
            throw bad_request(std::string("an entry of \"") + key + "\" is larger than " + std::to_string(max_bytes) +
                              " bytes");
        out.push_back(std::move(text));
    }
    return out;
}

Json ingest_events(Context& ctx, const RpcCaller& caller, const Json& p) {
    auto bodies = bounded_records(p, "events", EVENTS_PER_CALL, EVENT_BYTES);
    ctx.store.add_reports("analytics_events", caller.account.id, bodies, EVENTS_KEPT);
    return Json{{"stored", bodies.size()}};
}

// Stores the batch, then prunes. The prune call carries a cutoff and no account, so one player's
// report also clears out old reports of others.
Json crash_report(Context& ctx, const RpcCaller& caller, const Json& p) {
    auto bodies = bounded_records(p, "reports", REPORTS_PER_CALL, REPORT_BYTES);
    ctx.store.add_reports("crash_reports", caller.account.id, bodies, REPORTS_KEPT);
    // Crash reports are kept for 90 days.
    ctx.store.prune_crash_reports(ctx.now_ms() - CRASH_KEEP_MS);
    return Json{{"stored", bodies.size()}};
}

Json remote_config(Context& ctx, const RpcCaller&, const Json&) {
    std::string error;
    Json cfg = ctx.content.remote_config(ctx.config.data_dir, &error);
    if (!error.empty()) ctx.log.warn("remote configuration ignored", {{"error", error}});
    return cfg;
}

Json create_room(Context& ctx, const RpcCaller& caller, const Json& p) {
    if (!ctx.rooms) throw ApiError(503, "unavailable", "rooms are not served here");
    // No limit on the room size is set at this point: the full int64 range is let through to the
    // rooms.
    return ctx.rooms->create_room(caller.account.id, get_int(p, "max", INT64_MIN, INT64_MAX, 4));
}

Json find_room(Context& ctx, const RpcCaller& caller, const Json& p) {
    if (!ctx.rooms) throw ApiError(503, "unavailable", "rooms are not served here");
    // Codes are short: guessing them one call after another is slowed down.
    static RateLimiter guesses(FIND_ROOM_RATE);
    // Asked before the code is read, so a look-up with a malformed code uses up the allowance too.
    if (!guesses.allow(caller.account.id, ctx.now_ms()))
        throw ApiError(429, "rate_limited", "too many room look-ups; slow down");
    return ctx.rooms->find_room(caller.account.id, need_string(p, "code", 32));
}

const std::map<std::string, RpcHandler, std::less<>>& served() {
    // Built once, on the first look-up, and not changed afterwards, so the handler pointers
    // find_rpc gives out stay valid. std::less<> lets a string_view be looked up without building
    // a string.
    static const std::map<std::string, RpcHandler, std::less<>> calls = {
        {"daily_seed", daily_seed},
        {"daily_start", daily_start},
        {"weekly_config", weekly_config},
        {"submit_score", submit_score},
        {"ingest_events", ingest_events},
        {"crash_report", crash_report},
        {"remote_config", remote_config},
        {"mail_list", mail_list},
        {"mail_claim", mail_claim},
        {"mail_claim_all", mail_claim_all},
        {"mail_read", mail_read},
        {"mail_delete", mail_delete},
        {"create_room", create_room},
        {"find_room", find_room},
        {"invite_to_room", invite_to_room},
        {"block_list", block_list},
        {"block_add", block_add},
        {"block_remove", block_remove},
        {"report_submit", report_submit},
        {"profile_get", profile_get},
        {"account_info", account_info_call},
        {"account_set_name", account_set_name},
        {"account_unlink", account_unlink},
        {"account_change_password", account_change_password},
        {"account_reset_request", account_reset_request},
        {"account_reset_confirm", account_reset_confirm},
        {"account_delete", account_delete},
        {"support_ticket_create", support_ticket_create},
        {"support_ticket_list", support_ticket_list},
        {"clan_create", clan_create},
        {"clan_status", clan_status},
        {"clan_claim", clan_claim},
        {"clan_board", clan_board},
        {"shop_get", shop_get},
        {"shop_refresh", shop_refresh},
        {"shop_buy", shop_buy},
        {"season_active", season_active},
        {"season_report", season_report},
        {"season_board", season_board},
        {"ftue_steps", ftue_steps},
    };
    return calls;
}

}  // namespace

// The first table that knows the id wins, so an id entered in served() hides one of the same name
// in the growth or social table.
const RpcHandler* find_rpc(std::string_view id) {
    auto it = served().find(id);
    if (it != served().end()) return &it->second;
    if (const RpcHandler* growth = find_growth_rpc(id)) return growth;
    return find_social_rpc(id);
}

const std::vector<std::string_view>& known_rpc_ids() {
    // The views point at string literals, which live as long as the program. An id listed here
    // without a handler still gets nullptr from find_rpc.
    static const std::vector<std::string_view> ids = {
        "submit_score",
        "daily_start",
        "daily_seed",
        "weekly_config",
        "create_room",
        "find_room",
        "ingest_events",
        "crash_report",
        "remote_config",
        "season_report",
        "ftue_steps",
        "season_active",
        "season_board",
        "mail_list",
        "mail_claim",
        "mail_claim_all",
        "mail_read",
        "mail_delete",
        "block_list",
        "block_add",
        "block_remove",
        "report_submit",
        "shop_get",
        "shop_refresh",
        "shop_buy",
        "run_report",
        "invite_code_get",
        "invite_code_redeem",
        "invite_to_room",
        "clan_create",
        "clan_status",
        "clan_board",
        "clan_claim",
        "referral_status",
        "referral_claim",
        "push_register",
        "push_unregister",
        "account_info",
        "account_set_name",
        "account_unlink",
        "account_change_password",
        "account_reset_request",
        "account_reset_confirm",
        "account_delete",
        "support_ticket_create",
        "support_ticket_list",
        "profile_get",
    };
    return ids;
}

// Names are compared whole: "heat_1_3" passes, "heat_1" does not.
bool is_client_board(std::string_view board, bool dev) {
    if (board == "best_run" || board == "heat_1_3" || board == "heat_4_6" || board == "heat_7_10") return true;
    // The developer tools' boards: a shipped server fills "daily_all" from run
    // reports alone and knows no "stage_1".
    return dev && (board == "dev_scratch" || board == "stage_1" || board == "daily_all");
}

// Shared by submit_score and season_report, which bound the length before they call it. The limit
// grows by 500 a second from a base of 20,000, with a fraction rounded up: 60 seconds give 50,000
// and 0.5 seconds give 20,250.
int64_t max_plausible_score(double seconds) {
    // Far above what a run earns (a stage clear is 1000 and a boss 5000,
    // each minutes apart), yet a made-up score for a short run stands out.
    return 20000 + static_cast<int64_t>(std::ceil(seconds * 500.0));
}

}  // namespace fw::server
