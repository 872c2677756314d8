/*
 * Keeps push registrations and runs the referral gifts. A referral passes through three steps:
 * note_referral offers the newcomer and the inviter to the store, count_referral_run reports a run
 * that was long enough and hands over both gifts as text, and referral_claim reads claimed gifts
 * back as JSON. The limits on age, number and runs are passed to the store along with the data.
 */
#include "rpc/growth_calls.hpp"

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "core/api_error.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

const std::set<std::string, std::less<>> PLATFORMS = {"android", "ios", "linux", "windows", "macos", "web"};
const std::set<std::string, std::less<>> CATEGORIES = {"shop", "event", "clan", "daily"};

// Tokens are opaque, but always printable ASCII without spaces.
bool plain_token(const std::string& t) {
    // Accepts the bytes 0x21 to 0x7e, so spaces, control characters and the bytes of non-ASCII
    // text are refused, as is an empty token.
    if (t.empty()) return false;
    for (unsigned char c : t)
        if (c <= 0x20 || c >= 0x7f) return false;
    return true;
}

// A gift as it may be paid, or an empty object.
Json checked_gift(const Json& g) {
    Json out = Json::object();
    if (!g.is_object()) return out;
    for (const char* kind : {"gold", "gems", "bp_xp", "hero_xp"}) {
        if (!g.contains(kind) || !g[kind].is_number()) continue;
        const double v = g[kind].get<double>();
        // The range is tested before the cast, so the value fits. 50 and 50.0 pass; 0, 2.5 and
        // 1,000,001 are left out, and the last is not cut down to the limit. One bad kind does not
        // affect the others.
        if (!(v >= 1.0 && v <= static_cast<double>(REFERRAL_GIFT_MAX)) || v != std::floor(v)) continue;
        out[kind] = static_cast<int64_t>(v);
    }
    return out;
}

}  // namespace

const RpcHandler* find_growth_rpc(std::string_view id) {
    static const std::map<std::string, RpcHandler, std::less<>> calls = {
        {"push_register", push_register},
        {"push_unregister", push_unregister},
        {"referral_status", referral_status},
        {"referral_claim", referral_claim},
    };
    auto it = calls.find(id);
    return it == calls.end() ? nullptr : &it->second;
}

Json referral_gifts(const std::string& data_dir) {
    Json gifts = {{"inviter", {{"gems", 50}}}, {"newcomer", {{"gems", 50}, {"gold", 500}}}};
    // Opened anew at each call, so an edited file takes effect without a restart.
    std::ifstream in(data_dir + "/referral_gifts.json");
    if (!in) return gifts;
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // leaves both defaults standing.
    const Json file = Json::parse(in, nullptr, false);
    for (const char* side : {"inviter", "newcomer"}) {
        if (!file.is_object() || !file.contains(side)) continue;
        Json g = checked_gift(file[side]);
        // A good entry replaces the side's default as a whole: a newcomer's entry with just 100
        // gold no longer brings the 50 gems.
        if (!g.empty()) gifts[side] = std::move(g);
    }
    return gifts;
}

void note_referral(Context& ctx, const Account& newcomer, const std::string& inviter) {
    ctx.store.referral_add(newcomer.id, inviter, REFERRAL_ACCOUNT_AGE_MS, REFERRALS_PER_INVITER);
}

void count_referral_run(Context& ctx, const std::string& user_id, int64_t seconds) {
    // 59 seconds do not count, 60 do. Leaving here also spares the file read.
    if (seconds < REFERRAL_RUN_SECONDS) return;
    const Json gifts = referral_gifts(ctx.config.data_dir);
    // Both keys exist, because referral_gifts starts from a default for each side.
    ctx.store.referral_run(user_id, REFERRAL_RUNS, gifts["inviter"].dump(), gifts["newcomer"].dump());
}

Json referral_status(Context& ctx, const RpcCaller& caller, const Json&) {
    const Store::ReferralStatus s = ctx.store.referral_status(caller.account.id);
    Json out{{"invited", s.invited},
             {"finished", s.finished},
             {"max", REFERRALS_PER_INVITER},
             {"runs_needed", REFERRAL_RUNS},
             {"unclaimed", s.unclaimed}};
    // A negative count leaves the key out, so a client can tell it from 0 runs.
    if (s.runs >= 0) out["runs"] = s.runs;
    return out;
}

Json referral_claim(Context& ctx, const RpcCaller& caller, const Json&) {
    Json granted = Json::array();
    for (const std::string& reward : ctx.store.referral_claim(caller.account.id)) {
        Json r = Json::parse(reward, nullptr, false);
        if (r.is_object()) granted.push_back(Json{{"reward", std::move(r)}});
    }
    return Json{{"granted", std::move(granted)}};
}

Json push_register(Context& ctx, const RpcCaller& caller, const Json& p) {
    if (!p.is_object()) throw bad_request("the payload must be an object");
    const std::string token = need_string(p, "token", PUSH_TOKEN_MAX);
    if (!plain_token(token)) throw bad_request("token must be printable text without spaces");
    const std::string platform = need_string(p, "platform", 16);
    if (!PLATFORMS.contains(platform)) throw bad_request("unknown platform " + platform);
    if (p.contains("u13") && !p["u13"].is_boolean()) throw bad_request("u13 must be true or false");
    // The type was checked above, since value() throws on a wrong one. The removal has to come
    // before the throw, or an earlier registration of this token would stay.
    if (p.value("u13", false)) {
        // Whatever this device registered before goes too.
        ctx.store.push_unregister(caller.account.id, token);
        throw forbidden("push is never registered for a player under 13");
    }
    Json optout = Json::object();
    if (p.contains("optout")) {
        const Json& o = p["optout"];
        if (!o.is_object()) throw bad_request("optout must be an object");
        for (const auto& [key, value] : o.items()) {
            if (!CATEGORIES.contains(key)) throw bad_request("unknown push category " + key);
            if (!value.is_boolean()) throw bad_request("optout values must be true or false");
            // false means the same as an absent key: {"shop": true, "event": false} is kept as
            // {"shop":true}.
            if (value.get<bool>()) optout[key] = true;
        }
    }
    Store::PushToken row;
    row.token = token;
    row.platform = platform;
    row.optout = optout.dump();
    ctx.store.push_register(caller.account.id, row, PUSH_DEVICES_MAX);
    return Json{{"ok", true}};
}

// A payload that is no object counts as one with an empty token.
Json push_unregister(Context& ctx, const RpcCaller& caller, const Json& p) {
    // With no token every registration of the account goes: the game sends
    // none when a child's device unregisters.
    const std::string token = p.is_object() ? get_string(p, "token", PUSH_TOKEN_MAX) : std::string();
    const int64_t removed = ctx.store.push_unregister(caller.account.id, token);
    return Json{{"ok", true}, {"removed", removed}};
}

}  // namespace fw::server
