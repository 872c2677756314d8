/*
 * Keeps a player's block list and files reports about other players. The acting player is always
 * the caller's account, never a payload field. The block calls answer with the whole list, and a
 * report is checked key by key before the store is asked to keep it.
 */
#include "rpc/safety_calls.hpp"

#include <set>

#include "core/api_error.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

constexpr size_t ID_MAX = 64;
constexpr size_t TEXT_MAX = 64;

// Reads the list from the store anew, so after an add or a removal the answer shows what is
// stored, not what was asked for.
Json users_json(Context& ctx, const std::string& user_id) {
    Json users = Json::array();
    for (const Friend& f : ctx.store.block_list(user_id))
        users.push_back(Json{{"user_id", f.user_id}, {"name", f.username}});
    return Json{{"users", std::move(users)}};
}

bool one_of(const std::set<std::string, std::less<>>& set, const std::string& v) {
    return set.contains(v);
}

}  // namespace

Json block_list(Context& ctx, const RpcCaller& caller, const Json&) {
    return users_json(ctx, caller.account.id);
}

Json block_add(Context& ctx, const RpcCaller& caller, const Json& p) {
    const std::string other = need_string(p, "user_id", ID_MAX);
    if (other == caller.account.id) throw bad_request("players cannot block themselves");
    if (!ctx.store.account(other)) throw not_found("no such player");
    // The limit goes to the store with the request, and false is taken to mean the list is full.
    if (!ctx.store.block_add(caller.account.id, other, BLOCKED_MAX))
        throw conflict("block_list_full", "at most " + std::to_string(BLOCKED_MAX) + " players can be blocked");
    return users_json(ctx, caller.account.id);
}

Json block_remove(Context& ctx, const RpcCaller& caller, const Json& p) {
    // Unlike block_add, this does not ask for an existing account, so an id without one still
    // reaches the store for removal.
    ctx.store.block_remove(caller.account.id, need_string(p, "user_id", ID_MAX));
    return users_json(ctx, caller.account.id);
}

Json report_submit(Context& ctx, const RpcCaller& caller, const Json& p) {
    static const std::set<std::string, std::less<>> KINDS = {"name", "clan", "emote"};
    static const std::set<std::string, std::less<>> REASONS = {"offensive", "hate",          "sexual", "harassment",
                                                               "spam",      "impersonation", "other"};
    static const std::set<std::string, std::less<>> CONTEXTS = {"profile",     "friends", "clan",
                                                                "leaderboard", "lobby",   "coop"};
    static const std::set<std::string, std::less<>> BASE = {"target_id", "target_name", "kind", "reason", "context"};
    static const std::set<std::string, std::less<>> EXTRA = {"clan_id", "clan_name", "emote"};
    if (!p.is_object()) throw bad_request("the payload must be an object");
    PlayerReport rep;
    // The reporter comes from the session; a "reporter" key in the payload is refused below as
    // unknown.
    rep.reporter = caller.account.id;
    rep.target_id = need_string(p, "target_id", ID_MAX);
    rep.target_name = get_string(p, "target_name", TEXT_MAX);
    rep.kind = need_string(p, "kind", TEXT_MAX);
    rep.reason = need_string(p, "reason", TEXT_MAX);
    rep.context = need_string(p, "context", TEXT_MAX);
    if (!one_of(KINDS, rep.kind)) throw bad_request("unknown report kind " + rep.kind);
    if (!one_of(REASONS, rep.reason)) throw bad_request("unknown report reason " + rep.reason);
    if (!one_of(CONTEXTS, rep.context)) throw bad_request("unknown report context " + rep.context);
    if (rep.target_id == caller.account.id) throw bad_request("players cannot report themselves");
    // The account is looked up after the kind, reason and context checks, so a report failing
    // those costs no store read.
    if (!ctx.store.account(rep.target_id)) throw not_found("no such player");
    Json extra = Json::object();
    // Every key must be in BASE or EXTRA. EXTRA is not tied to the kind: a "name" report may carry
    // "emote". A new optional field must be added to EXTRA, or reports that send it are refused.
    for (const auto& [key, value] : p.items()) {
        if (one_of(BASE, key)) continue;
        if (!one_of(EXTRA, key)) throw bad_request("unknown report key " + key);
        extra[key] = get_string(p, key.c_str(), TEXT_MAX);
    }
    // With no extra keys this stores "{}", so the text is a JSON object either way.
    rep.extra = extra.dump();
    const std::string id = ctx.store.add_player_report(rep, PLAYER_REPORTS_PER_HOUR);
    // A refusal is an answer, not an error: the game shows it as refused and
    // does not offer to send the same report again at once.
    if (id.empty()) return Json{{"ok", false}, {"reason", "rate_limited"}};
    return Json{{"ok", true}, {"id", id}};
}

}  // namespace fw::server
