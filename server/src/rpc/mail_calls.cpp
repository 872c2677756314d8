/*
 * Answers a player's mailbox calls and checks the attachments a mail is to be sent with. Each call
 * acts on the caller's own account id, takes at most a mail id from the payload and leaves the
 * work to the store. Attachments come from the store as JSON text, which is parsed again for each
 * answer that carries them.
 */
#include "rpc/mail_calls.hpp"

#include <set>

#include "core/api_error.hpp"
#include "core/json_input.hpp"

namespace fw::server {
namespace {

constexpr size_t MAIL_ID_MAX = 64;

// Stored attachments were checked when sent; an unreadable one reads as none.
Json stored_attachments(const std::string& text) {
    // With exceptions off, broken text parses to a discarded value, which is no array, so one bad
    // mail shows an empty list instead of failing the whole mailbox.
    Json j = Json::parse(text, nullptr, false);
    return j.is_array() ? j : Json::array();
}

Json mail_json(const Mail& m) {
    return Json{{"id", m.id},
                {"title", m.title},
                {"from", m.sender},
                {"body", m.body},
                {"read", m.read},
                {"claimed", m.claimed},
                {"expires", m.expires / 1000},
                {"attachments", stored_attachments(m.attachments)}};
}

std::string mail_id(const Json& p) {
    std::string id = need_string(p, "id", MAIL_ID_MAX);
    // Checked here so that claim, read and delete all hand the store an id of the same plain form.
    if (!is_plain_name(id, MAIL_ID_MAX)) throw bad_request("\"id\" is not a mail id");
    return id;
}

}  // namespace

Json checked_attachments(const Json& attachments) {
    static const std::set<std::string, std::less<>> AMOUNT_TYPES = {"gold",  "gems",    "seeds",
                                                                    "bp_xp", "hero_xp", "event_currency"};
    static const std::set<std::string, std::less<>> ID_TYPES = {"event_currency", "skin", "hero", "item"};
    if (attachments.is_null()) return Json::array();
    if (!attachments.is_array()) throw bad_request("the attachments must be a list");
    if (attachments.size() > MAIL_ATTACHMENTS_MAX)
        throw bad_request("a mail holds at most " + std::to_string(MAIL_ATTACHMENTS_MAX) + " attachments");
    Json out = Json::array();
    // One bad entry refuses the whole list, so a caller never gets a partly checked one.
    for (const Json& a : attachments) {
        if (!a.is_object()) throw bad_request("every attachment must be an object");
        const std::string type = need_string(a, "type", 32);
        // A type may sit in both sets: "event_currency" needs an amount and an id, "gold" only an
        // amount, "skin" only an id.
        const bool amount = AMOUNT_TYPES.contains(type), id = ID_TYPES.contains(type);
        if (!amount && !id) throw bad_request("unknown attachment type " + type);
        // Built afresh, so keys that were not checked are dropped: {"type": "gold", "amount": 5,
        // "note": "x"} becomes {"type": "gold", "amount": 5}.
        Json clean = {{"type", type}};
        if (amount) clean["amount"] = need_int(a, "amount", 1, MAIL_AMOUNT_MAX);
        if (id) {
            const std::string name = need_string(a, "id", 64);
            if (!is_plain_name(name, 64)) throw bad_request("attachment id " + name + " is not a plain name");
            clean["id"] = name;
        }
        out.push_back(std::move(clean));
    }
    return out;
}

Json mail_list(Context& ctx, const RpcCaller& caller, const Json&) {
    auto [mails, unread] = ctx.store.mail_list(caller.account.id);
    Json list = Json::array();
    for (const Mail& m : mails) list.push_back(mail_json(m));
    return Json{{"mails", std::move(list)}, {"unread", unread}};
}

Json mail_claim(Context& ctx, const RpcCaller& caller, const Json& p) {
    auto claim = ctx.store.mail_claim(caller.account.id, mail_id(p), caller.session);
    // A claim the store turns down is an answer, not an error, and keeps the "attachments" key so
    // both replies have one shape.
    if (!claim) return Json{{"ok", false}, {"attachments", Json::array()}};
    return Json{{"ok", true}, {"attachments", stored_attachments(claim->attachments)}};
}

Json mail_claim_all(Context& ctx, const RpcCaller& caller, const Json&) {
    Json claimed = Json::array();
    for (const MailClaim& c : ctx.store.mail_claim_all(caller.account.id, caller.session))
        claimed.push_back(Json{{"id", c.id}, {"attachments", stored_attachments(c.attachments)}});
    return Json{{"claimed", std::move(claimed)}};
}

Json mail_read(Context& ctx, const RpcCaller& caller, const Json& p) {
    ctx.store.mail_read(caller.account.id, mail_id(p));
    return Json{{"ok", true}};
}

Json mail_delete(Context& ctx, const RpcCaller& caller, const Json& p) {
    return Json{{"ok", ctx.store.mail_delete(caller.account.id, mail_id(p))}};
}

}  // namespace fw::server
