/*
 * Keeps a local copy of the server's mail list and turns claimed mail into rewards in the profile.
 * The calls to the server are coroutines; claim, claim_all and delete_mail go on to refresh, whose
 * reply passes through accept_list, the place where the list is replaced and listeners are told.
 * Claims pay through grant, which lets checked_reward rebuild each attachment before a hook sees
 * it. mark_read differs: it changes the local state first and does not wait for the server.
 */
#include "mailbox/mailbox.hpp"

#include <cmath>
#include <ctime>
#include <string_view>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"

namespace fw {

namespace {
// Accepts 1 to 64 ASCII letters, digits, "_", "-" or ".". So "skin_01" passes, while an empty id,
// "a/b" or one with a space does not.
bool plain_id(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

Mailbox::Mailbox(Events& events, Online& online, Save& save, Hooks hooks)
    : _events(events), _online(online), _save(save), _hooks(std::move(hooks)) {}

Mailbox::~Mailbox() = default;

void Mailbox::start() {
    // A failed sign-in leaves the list as it was. Nobody awaits this refresh, so it is detached
    // and reports through the signals.
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) refresh().detach();
    });
}

int64_t Mailbox::now() const {
    return _hooks.clock ? _hooks.clock() : static_cast<int64_t>(std::time(nullptr));
}

void Mailbox::open(const std::string& back) {
    _events.navigate.emit(SCREEN, Var::dict({{"back", back}}));
}

// A result that is no dictionary or lacks "mails" changes nothing. A "mails" that is not an array
// is still taken, as an empty list. Entries that are not dictionaries are dropped here, so later
// loops can read fields from each entry.
bool Mailbox::accept_list(const Var& result) {
    if (!result.is_dict() || !result.has("mails")) return false;
    const Var& list = result.get("mails");
    _mails = Var::array();
    if (list.is_array())
        for (size_t i = 0; i < list.size(); ++i)
            if (list.at(i).is_dict()) _mails.push_back(list.at(i));
    // The count is the server's own figure, not a tally of the list; missing gives 0 and a
    // negative one is raised to 0. The list is already replaced when either signal goes out, so a
    // listener to unread_changed sees the new mails.
    const int64_t unread = std::max<int64_t>(0, result.get("unread").as_int(0));
    if (unread != _unread) {
        _unread = unread;
        unread_changed.emit(_unread);
    }
    mails_changed.emit();
    return true;
}

// When the call fails, this returns the list from before, so the return value alone does not show
// whether the refresh worked.
Task<Var> Mailbox::refresh() {
    std::optional<Var> result = co_await _online._rpc("mail_list", Var::dict());
    if (result) accept_list(*result);
    co_return _mails;
}

std::optional<Var> Mailbox::checked_reward(const Var& a) {
    if (!a.is_dict()) return std::nullopt;
    const std::string type = a.get("type").as_string();
    static constexpr std::string_view AMOUNTED[] = {"gold", "gems", "seeds", "bp_xp", "hero_xp", "event_currency"};
    static constexpr std::string_view NAMED[] = {"event_currency", "skin", "hero", "item"};
    // A kind may stand in both tables: "gold" needs an amount, "skin" an id, and "event_currency"
    // both. The result is built afresh, so other fields of the attachment are not passed on.
    bool amounted = false, named = false;
    for (auto t : AMOUNTED) amounted = amounted || t == type;
    for (auto t : NAMED) named = named || t == type;
    if (!amounted && !named) return std::nullopt;
    Var out = Var::dict({{"type", type}});
    if (amounted) {
        const Var& amount = a.get("amount");
        // Whole numbers only: 2.5 gold or "100" is not an amount. JSON
        // numbers may arrive as reals, so a real is whole when it has no
        // fraction (NaN and the infinities fail the range test).
        const double v = amount.is_number() ? amount.as_real() : 0.0;
        // The range is tested before the cast below, which keeps that cast within int64_t. A value
        // that is no number became 0.0 above and fails here too.
        if (!(v >= 1.0 && v <= static_cast<double>(AMOUNT_MAX)) || v != std::floor(v)) return std::nullopt;
        out["amount"] = static_cast<int64_t>(v);
    }
    if (named) {
        if (!plain_id(a.get("id").as_string_view())) return std::nullopt;
        out["id"] = a.get("id").as_string();
    }
    return out;
}

// Returns how many attachments were accepted; 0 can mean the mail was recorded earlier or that
// nothing in it could be paid.
int Mailbox::grant(const std::string& mail_id, const Var& attachments) {
    Var profile = _save.profile();
    if (!profile.get(CLAIMED_KEY).is_dict()) profile[CLAIMED_KEY] = Var::dict();
    // Never twice into one profile, whatever the server reports again.
    if (profile.get(CLAIMED_KEY).has(mail_id)) return 0;
    int paid = 0;
    if (attachments.is_array()) {
        for (size_t i = 0; i < attachments.size(); ++i) {
            std::optional<Var> reward = checked_reward(attachments.at(i));
            if (!reward) {
                log_warning(format("Mailbox: skipped attachment %s of mail %s", attachments.at(i).dump().c_str(),
                                   mail_id.c_str()));
                continue;
            }
            if (reward->get("type").as_string_view() == "event_currency") {
                if (_hooks.add_event_currency)
                    _hooks.add_event_currency(reward->get("id").as_string(), reward->get("amount").as_int());
            } else if (_hooks.grant) {
                _hooks.grant(*reward);
            }
            ++paid;
            if (_hooks.reward_text) _events.toast.emit("+" + _hooks.reward_text(*reward));
        }
    }
    // Recorded after the loop even when every attachment was skipped, so a later report of the
    // same id stops at the check above.
    profile[CLAIMED_KEY][mail_id] = now();
    _save.touch();
    _save.save_profile();
    return paid;
}

// The id is taken by value because the coroutine still needs it after the first co_await, when a
// caller's string may be gone.
Task<bool> Mailbox::claim(std::string id) {
    Var payload = Var::dict();
    payload["id"] = id;
    std::optional<Var> result = co_await _online._rpc("mail_claim", payload);
    if (!result || !result->is_dict()) co_return false;
    // Only a real boolean true counts; a 1 or a "true" in "ok" is a refusal. The refresh below
    // runs after a refusal as well.
    const bool ok = result->get("ok").as_bool(false) && result->get("ok").is_bool();
    if (ok) grant(id, result->get("attachments"));
    co_await refresh();
    co_return ok;
}

Task<int> Mailbox::claim_all() {
    std::optional<Var> result = co_await _online._rpc("mail_claim_all", Var::dict());
    int count = 0;
    if (result && result->is_dict() && result->get("claimed").is_array()) {
        const Var& claimed = result->get("claimed");
        for (size_t i = 0; i < claimed.size(); ++i) {
            const Var& entry = claimed.at(i);
            if (!entry.is_dict() || !entry.get("id").is_string()) continue;
            grant(entry.get("id").as_string(), entry.get("attachments"));
            // Counts mails, not attachments, including one that grant had already recorded. Three
            // entries of which one has no string id give 2.
            ++count;
        }
    }
    co_await refresh();
    co_return count;
}

void Mailbox::mark_read(const std::string& id) {
    for (size_t i = 0; i < _mails.size(); ++i) {
        Var mail = _mails.at(i);
        // A mail already marked read is passed over, which spares both the count and another
        // server call.
        if (mail.get("id").as_string_view() != id || mail.get("read").as_bool(false)) continue;
        mail["read"] = true;
        if (_unread > 0) --_unread;
        unread_changed.emit(_unread);
        Var payload = Var::dict();
        payload["id"] = id;
        _online._rpc("mail_read", payload).detach();
    }
}

Task<bool> Mailbox::delete_mail(std::string id) {
    Var payload = Var::dict();
    payload["id"] = id;
    std::optional<Var> result = co_await _online._rpc("mail_delete", payload);
    // Refreshes whether or not the deletion worked; the reply is judged afterwards.
    co_await refresh();
    co_return result && result->is_dict() && result->get("ok").is_bool() && result->get("ok").as_bool();
}

std::string Mailbox::time_left_text(int64_t left) {
    // Exactly 86400 seconds still shows "24h"; 86401 shows "1d". Division rounds down, so 172799
    // is "1d" and 7199 is "1h", and zero or less also gives "1h".
    if (left > 86400) return format("%lldd", static_cast<long long>(left / 86400));
    return format("%lldh", static_cast<long long>(std::max<int64_t>(1, left / 3600)));
}

}  // namespace fw
