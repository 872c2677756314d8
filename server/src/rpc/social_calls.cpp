#include "rpc/social_calls.hpp"

#include <atomic>
#include <cctype>
#include <map>
#include <set>

#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "core/json_input.hpp"
#include "engine/rng/hash.hpp"
#include "realtime/realtime.hpp"
#include "realtime/rooms.hpp"
#include "rpc/growth_calls.hpp"

namespace fw::server {
namespace {

constexpr double MAX_RUN_SECONDS = 6 * 3600.0;
constexpr int INVITE_NOTIFICATION = 102;
// Letters and digits that cannot be read as one another (no 0/O, 1/I/L).
constexpr std::string_view CODE_ALPHABET = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

const std::set<std::string, std::less<>>& run_modes() {
    static const std::set<std::string, std::less<>> modes = {"solo",  "story",  "tutorial",  "dream",   "coop",
                                                             "daily", "weekly", "boss_rush", "bossrush"};
    return modes;
}

bool is_rush(std::string_view mode) {
    return mode == "boss_rush" || mode == "bossrush";
}

std::string draw_code() {
    const std::string hex = random_hex(INVITE_CODE_CHARS * 2);
    std::string code;
    for (size_t i = 0; i < INVITE_CODE_CHARS; ++i) {
        const int byte = std::stoi(hex.substr(i * 2, 2), nullptr, 16);
        code += CODE_ALPHABET[static_cast<size_t>(byte) % CODE_ALPHABET.size()];
    }
    return code;
}

// The ticket's nonce when it is this player's, signed by this server and
// for today; "" otherwise.
std::string daily_nonce(Context& ctx, const RpcCaller& caller, const Json& p, const std::string& today) {
    const std::string token = get_string(p, "daily_token", 512);
    const std::string day = get_string(p, "daily_day", 16);
    if (token.empty() || day != today) return "";
    auto body = ctx.signer.verify_text("daily", token);
    if (!body) return "";
    const std::string prefix = caller.account.id + "|" + day + "|";
    if (body->rfind(prefix, 0) != 0) return "";
    return body->substr(prefix.size());
}

// The report judged; throws ApiError naming the first fault.
Store::RunReport judge(Context& ctx, const RpcCaller& caller, const Json& p, int64_t now_ms) {
    if (!p.is_object()) throw bad_request("the report must be an object");
    Store::RunReport r;
    r.user_id = caller.account.id;
    r.username = caller.account.username;
    r.seconds = get_int(p, "seconds", 0, static_cast<int64_t>(MAX_RUN_SECONDS), 0);
    if (r.seconds <= 0) throw bad_request("\"seconds\" must be above 0");
    r.score = get_int(p, "score", 0, 1'000'000'000'000LL, 0);
    r.kills = get_int(p, "kills", 0, 100'000'000, 0);
    r.seeds = get_int(p, "seeds", 0, 100'000'000, 0);
    if (r.score > max_plausible_score(static_cast<double>(r.seconds)))
        throw ApiError(422, "implausible_score", "the score is not plausible for a run of that length");
    if (r.kills > RUN_KILLS_BASE + RUN_KILLS_PER_SECOND * r.seconds)
        throw ApiError(422, "implausible_kills", "the kills are not plausible for a run of that length");
    r.mode = get_string(p, "mode", 32, "solo");
    if (!run_modes().contains(r.mode)) throw bad_request("unknown mode " + r.mode);
    r.map = get_string(p, "map", 64);
    if (!ctx.content.maps().contains(r.map) && !(is_rush(r.mode) && r.map == "rush"))
        throw bad_request("unknown map " + r.map);
    r.hero = get_string(p, "hero", 64);
    if (!ctx.content.heroes().contains(r.hero)) throw bad_request("unknown hero " + r.hero);
    r.players = get_int(p, "players", 1, RUN_PLAYERS_MAX, 1);
    r.won = get_bool(p, "won", false);
    const int64_t heat = get_int(p, "heat", 0, 100, 0);
    r.meta = Json{{"seconds", r.seconds},
                  {"hero", r.hero},
                  {"heat", heat},
                  {"map", r.map},
                  {"seed", get_int(p, "seed", INT64_MIN, INT64_MAX, 0)}}
                 .dump();

    if (r.mode == "coop" || r.players > 1) {
        r.boards.emplace_back("coop_all", r.score);
    } else if (r.mode == "daily") {
        const std::time_t t = static_cast<std::time_t>(now_ms / 1000);
        const std::string today = utc_date_text(t);
        r.daily_nonce = daily_nonce(ctx, caller, p, today);
        if (!r.daily_nonce.empty()) {
            r.daily_day = today;
            r.boards.emplace_back("daily_all", r.score);
            // The first ranked report of a new day on this node clears the
            // board of the days before.
            static std::atomic<int64_t> pruned_day{-1};
            const int64_t day_start = (now_ms / 86'400'000) * 86'400'000;
            if (pruned_day.exchange(day_start) != day_start) r.daily_since_ms = day_start;
        }
    } else if (is_rush(r.mode)) {
        if (r.won) r.boards.emplace_back("boss_rush", std::max<int64_t>(1, RUSH_SCORE_BASE - r.seconds));
    } else if (r.mode != "weekly" && ctx.content.maps().contains(r.map)) {
        r.boards.emplace_back("map_" + r.map, r.score);
    }
    return r;
}

}  // namespace

const RpcHandler* find_social_rpc(std::string_view id) {
    static const std::map<std::string, RpcHandler, std::less<>> calls = {
        {"run_report", run_report},
        {"invite_code_get", invite_code_get},
        {"invite_code_redeem", invite_code_redeem},
    };
    auto it = calls.find(id);
    return it == calls.end() ? nullptr : &it->second;
}

std::string canonical_invite_code(std::string_view typed) {
    std::string out;
    for (unsigned char ch : typed) {
        if (std::isspace(ch) || ch == '-') continue;
        out += static_cast<char>(std::toupper(ch));
    }
    return out;
}

// A refused report is answered {"ok": false, "reason"}, not with an error:
// the game drops it from its queue, where an error would keep it (and every
// report behind it) waiting for ever. Only a fault of the server itself
// fails the call.
Json run_report(Context& ctx, const RpcCaller& caller, const Json& p) {
    const int64_t now = ctx.now_ms();
    Store::RunReport r;
    try {
        r = judge(ctx, caller, p, now);
    } catch (const ApiError& e) {
        return Json{{"ok", false}, {"reason", e.what()}};
    }
    const bool daily = ctx.store.accept_run_report(r);
    // The reporter's clan week gains this run's kills and seeds.
    ctx.store.add_clan_week(r.user_id, r.kills, r.seeds);
    count_referral_run(ctx, r.user_id, r.seconds);
    Json boards = Json::array();
    for (const auto& [board, score] : r.boards)
        if (board != "daily_all" || daily) boards.push_back(board);
    Json reply{{"ok", true}, {"boards", boards}};
    if (r.mode == "daily") reply["ranked"] = daily;
    return reply;
}

Json invite_code_get(Context& ctx, const RpcCaller& caller, const Json&) {
    const std::string code = ctx.store.invite_code(caller.account.id, draw_code);
    if (code.empty()) throw ApiError(503, "unavailable", "no free code could be drawn; try again");
    return Json{{"code", code}};
}

Json invite_code_redeem(Context& ctx, const RpcCaller& caller, const Json& p) {
    // Codes are short: guessing them one call after another is slowed down.
    static RateLimiter guesses(REDEEM_RATE);
    if (!guesses.allow(caller.account.id, ctx.now_ms()))
        throw ApiError(429, "rate_limited", "too many codes tried; wait a little");
    const std::string code = canonical_invite_code(need_string(p, "code", 32));
    const std::string owner = code.size() == INVITE_CODE_CHARS ? ctx.store.invite_code_owner(code) : "";
    if (owner.empty()) throw not_found("no player has that code");
    if (owner == caller.account.id) throw bad_request("that is your own code");
    auto account = ctx.store.account(owner);
    if (!account) throw not_found("no player has that code");
    if (!ctx.store.make_friends(caller.account.id, owner)) throw forbidden("that player cannot be added");
    note_referral(ctx, caller.account, owner);
    if (ctx.realtime)
        ctx.realtime->notify(
            owner, FRIENDS_NOTIFICATION,
            Json{{"user_id", caller.account.id}, {"name", caller.account.username}, {"change", "added"}});
    return Json{{"user_id", owner}, {"name", account->username}, {"state", 0}};
}

// Invites a friend into the caller's room: the code must name an open room
// the caller is in, so nobody sends invites to rooms that are not theirs,
// and only mutual friends who have not blocked the caller are told (as
// notification 102).
Json invite_to_room(Context& ctx, const RpcCaller& caller, const Json& p) {
    if (!ctx.rooms) throw ApiError(503, "unavailable", "rooms are not served here");
    const std::string user = need_string(p, "user_id", 64);
    const std::string code = need_string(p, "code", 32);
    if (user == caller.account.id) throw bad_request("players cannot invite themselves");
    if (!ctx.rooms->is_open_room_of(caller.account.id, code))
        throw conflict("not_in_room", "the code names no open room of yours");
    if (!ctx.store.account(user)) throw not_found("no such player");
    if (ctx.store.is_blocked_by(user, caller.account.id)) throw forbidden("the player does not take your invites");
    if (!ctx.store.are_friends(caller.account.id, user)) throw forbidden("only friends can be invited");
    if (ctx.realtime)
        ctx.realtime->notify(user, INVITE_NOTIFICATION,
                             Json{{"code", Rooms::canonical_code(code)},
                                  {"from", caller.account.username},
                                  {"from_id", caller.account.id}});
    return Json{{"sent", true}};
}

}  // namespace fw::server
