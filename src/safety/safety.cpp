/*
 * Turns server answers into the block list that is_blocked and filter read, and sends reports.
 * refresh, block and unblock each make one remote call and hand the answer to accept_list, which
 * replaces the list, writes the cache and then signals; a lost or malformed answer leaves the list
 * as it was. start reads the cache before it listens for a sign-in, so the saved list is in place
 * until an answer replaces it. Roster events feed a separate list of co-op peers, which has no
 * part in blocking.
 */
#include "safety/safety.hpp"

#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "online/remote_calls.hpp"

namespace fw {

namespace {
// Anything that is not a string, and an empty string, becomes the fallback; the length cap applies
// to given names and not to the fallback.
std::string bounded_name(const Var& v, std::string_view fallback) {
    std::string name = v.is_string() ? v.as_string() : std::string();
    if (name.empty()) return std::string(fallback);
    if (name.size() > Safety::NAME_CHARS_MAX) name.resize(Safety::NAME_CHARS_MAX);
    return name;
}
}  // namespace

Safety::Safety(Events& events, RemoteCalls& calls, const Files& files, Hooks hooks)
    : _events(events), _calls(calls), _files(files), _hooks(std::move(hooks)) {}

Safety::~Safety() = default;

void Safety::start() {
    load_cache();
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        // The handler does not wait for the task. If the call fails, the list read from the cache
        // stays in use.
        if (ok) refresh().detach();
    });
    // Every run starts a new list, co-op or not, so a solo run's results
    // never offer the players of an earlier room.
    _events.run_started.connect(this, [this](const std::string&, const std::string&, int64_t) { collect_peers(true); });
    // Adding without clearing keeps players who have already left the room on the list.
    _events.peer_joined.connect(this, [this](int64_t, const std::string&) { collect_peers(false); });
}

std::string Safety::own_id() const {
    return _hooks.own_id ? _hooks.own_id() : std::string();
}

bool Safety::is_blocked(std::string_view user_id) const {
    return !user_id.empty() && _blocked.has(user_id);
}

const char* Safety::kind_label(std::string_view kind) {
    for (const Choice& k : KINDS)
        if (kind == k.id) return k.label;
    return "";
}

void Safety::collect_peers(bool clear) {
    // Clearing comes before the roster check, so a new run empties the list even without a roster
    // hook.
    if (clear) _coop_peers = Var::dict();
    if (!_hooks.roster) return;
    const std::string me = own_id();
    for (const Member& m : _hooks.roster()) {
        if (m.user_id.empty() || m.user_id == me) continue;
        _coop_peers[m.user_id] = bounded_name(Var(m.name), "Player");
    }
}

void Safety::load_cache() {
    const auto text = _files.read_user(CACHE_FILE);
    if (!text) return;
    if (text->size() > CACHE_MAX_BYTES) {
        log_warning(format("Safety: %s is larger than %zu bytes, ignored", CACHE_FILE, CACHE_MAX_BYTES));
        return;
    }
    std::optional<Var> parsed = Var::parse(*text);
    if (!parsed || !parsed->is_dict()) {
        log_warning(format("Safety: %s is not an object, ignored", CACHE_FILE));
        return;
    }
    Var list = Var::dict();
    for (const auto& [id, name] : parsed->as_dict()) {
        // Past 500 entries the rest are skipped, so an edited file cannot grow the list beyond the
        // cap that accept_list keeps.
        if (id.empty() || list.size() >= BLOCKED_MAX) continue;
        list[id] = bounded_name(name, "?");
    }
    _blocked = list;
}

void Safety::save_cache() const {
    if (!_files.write_user(CACHE_FILE, _blocked.dump())) log_warning(format("Safety: could not write %s", CACHE_FILE));
}

// The answer is the full list and not a change to it: a player missing from it is no longer
// blocked here. With 501 valid and different ids the first 500 are kept; a repeated id takes one
// place and its last name wins.
bool Safety::accept_list(const Var& result) {
    if (!result.is_dict() || !result.get("users").is_array()) return false;
    const Var& users = result.get("users");
    Var list = Var::dict();
    for (size_t i = 0; i < users.size() && list.size() < BLOCKED_MAX; ++i) {
        const Var& u = users.at(i);
        const std::string id = u.get("user_id").as_string();
        if (id.empty()) continue;
        list[id] = bounded_name(u.get("name"), "?");
    }
    _blocked = list;
    // The new list is in place before the signal, so a listener that calls is_blocked gets the new
    // answer.
    save_cache();
    _events.social_updated.emit("blocked", Var::dict({{"count", static_cast<int64_t>(_blocked.size())}}));
    return true;
}

Task<bool> Safety::refresh() {
    std::optional<Var> result = co_await _calls._rpc("block_list", Var::dict());
    // A missing answer ends the test at result, so accept_list is not given an empty optional.
    co_return result&& accept_list(*result);
}

Task<bool> Safety::block(std::string user_id, std::string name) {
    if (user_id.empty() || user_id == own_id()) co_return false;
    // Built before the await: braced lists inside a co_await trip GCC 12.
    Var payload = Var::dict();
    payload["user_id"] = user_id;
    payload["name"] = std::move(name);
    std::optional<Var> result = co_await _calls._rpc("block_add", payload);
    co_return result&& accept_list(*result);
}

Task<bool> Safety::unblock(std::string user_id) {
    Var payload = Var::dict();
    payload["user_id"] = std::move(user_id);
    std::optional<Var> result = co_await _calls._rpc("block_remove", payload);
    co_return result&& accept_list(*result);
}

Task<Safety::ReportOutcome> Safety::submit_report(std::string user_id, std::string name, std::string kind,
                                                  std::string reason, std::string context, Var extra) {
    Var payload = Var::dict();
    payload["target_id"] = std::move(user_id);
    payload["target_name"] = std::move(name);
    payload["kind"] = std::move(kind);
    payload["reason"] = std::move(reason);
    payload["context"] = std::move(context);
    // The named fields win over extra: an extra "kind" is dropped, an extra "clan_id" is added.
    if (extra.is_dict())
        for (const auto& [key, value] : extra.as_dict())
            if (!payload.has(key)) payload[key] = value;
    std::optional<Var> result = co_await _calls._rpc("report_submit", payload);
    if (!result) co_return ReportOutcome::FAILED;
    // A refusal comes as an answer, so that it is not retried as a lost call.
    if (result->is_dict() && result->get("ok").is_bool() && !result->get("ok").as_bool())
        co_return ReportOutcome::REFUSED;
    // An answer without a boolean "ok", such as an empty object, counts as filed too.
    co_return ReportOutcome::FILED;
}

Task<bool> Safety::report(std::string user_id, std::string name, std::string kind, std::string reason,
                          std::string context, Var extra) {
    const ReportOutcome outcome = co_await submit_report(std::move(user_id), std::move(name), std::move(kind),
                                                         std::move(reason), std::move(context), std::move(extra));
    co_return outcome != ReportOutcome::FAILED;
}

Var Safety::filter(const Var& rows, std::string_view key) const {
    Var out = Var::array();
    if (!rows.is_array()) return out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Var& row = rows.at(i);
        // The type checks come first: a row that is not a record, or whose key is not a string, is
        // kept without a lookup.
        if (row.is_dict() && row.get(key).is_string() && is_blocked(row.get(key).as_string_view())) continue;
        out.push_back(row);
    }
    return out;
}

}  // namespace fw
