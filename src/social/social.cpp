/*
 * Turns finished runs into queued reports and handles invites, friends and room emotes on top of
 * the shared gateway. start() loads the saved queue and connects the signal handlers; from then on
 * a finished run is copied, turned into a report, written to disk and sent by flush(). Most remote
 * operations go through _rpc(), which signs in through _ok() and separates a failed call (no
 * value) from an empty answer (an empty record); the queue depends on that difference. State such
 * as _pending may change at any co_await, so the code after one checks again or works on copies.
 */
#include "social/social.hpp"

#include <algorithm>

#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "engine/log/log.hpp"
#include "online/backend_client.hpp"
#include "online/online.hpp"
#include "online/realtime_client.hpp"
#include "safety/safety.hpp"

namespace fw {

namespace {

// The pending file sits in a folder the player can edit.
constexpr size_t PENDING_MAX_BYTES = 1024 * 1024;

// Non-numbers give the fallback, reals lose their fraction (12.9 becomes 12). The conversion goes
// through saturating_trunc because a plain cast of an out-of-range double is undefined in C++.
int64_t whole(const Var& v, int64_t fallback = 0) {
    if (v.is_int()) return v.as_int();
    if (v.is_real()) return saturating_trunc(v.as_real());
    return fallback;
}

double real_of(const Var& v) {
    return v.is_number() ? v.as_real() : 0.0;
}

std::string text(const Var& v, std::string_view fallback = {}) {
    return v.is_string() ? v.as_string() : std::string(fallback);
}

// Both spellings count as the boss rush, so a report with either one carries rush_ms.
bool is_rush(std::string_view mode) {
    return mode == "boss_rush" || mode == "bossrush";
}

}  // namespace

Social::Social(Events& events, Online& online, Safety& safety, Meta& meta, const Files& files, Hooks hooks)
    : _events(events), _online(online), _safety(safety), _meta(meta), _files(files), _hooks(std::move(hooks)) {}

// Defined here, where RealtimeClient is a complete type; the header only forward-declares it, and
// the unique_ptr members cannot destroy an incomplete type.
Social::~Social() = default;

bool Social::is_emote(std::string_view id) {
    for (const char* e : EMOTES)
        if (id == e) return true;
    return false;
}

// --- Start and the frame ----------------------------------------------------------

void Social::start() {
    // The saved queue is loaded before run_ended is connected, because load_pending() replaces
    // _pending as a whole and would discard a report queued earlier.
    load_pending();
    _events.run_ended.connect(this, [this](const Var& result) { on_run_ended(result); });
    _events.auth_done.connect(this, [this](bool ok, const std::string&) {
        if (ok) after_sign_in().detach();
    });
    _events.net_event_received.connect(this, [this](int64_t op, const Var& data, int64_t from_peer) {
        if (op == NetOp::CHAT) on_room_chat(data, from_peer);
    });
    // Live clan emotes reach clan_log through this listener: on_channel_message() emits the signal
    // and does not write the log itself.
    _events.clan_emote_received.connect(this, [this](const std::string&, const std::string& name,
                                                     const std::string& emote) { log_clan_emote(name, emote); });
}

Task<void> Social::after_sign_in() {
    // The flush runs on by itself; the clan and its socket follow in order.
    flush().detach();
    // The order matters: _connect_socket() ends by joining the clan's chat, which needs the clan
    // id that refresh_clan() has just stored.
    co_await refresh_clan();
    co_await _connect_socket();
}

void Social::process(double dt) {
    // Runs before the pump, so a socket retired during one frame's pump is freed in the next
    // frame, not while its own callbacks are still on the stack. It can also wake the reconnect
    // loop, which may change _socket, hence the null test afterwards.
    tick_socket(dt);
    if (_socket) _socket->pump();
}

// --- The quiet call path ----------------------------------------------------------

Task<bool> Social::_ok() {
    // Nobody asked for this sign-in: a failure must not bring up the retry
    // dialog over whatever the player is doing.
    if (!_online.has_session() || !_online.is_online()) co_await _online.login_quiet();
    // The outcome of the quiet sign-in is read from the gateway's state, so callers may
    // dereference _session after a true result.
    co_return _online._client() != nullptr&& _online.has_session();
}

// The parameters are taken by value because a coroutine outlives the call expression that starts
// it; a reference to a temporary would dangle after the first suspension.
Task<std::optional<Var>> Social::_rpc(std::string id, Var payload) {
    const bool ok = co_await _ok();
    if (!ok) co_return std::nullopt;
    // An expired session is not renewed here: the call fails, and the next
    // sign-in sends it again.
    BackendSession session = *_online._session;
    std::string body = payload.is_dict() ? payload.dump() : std::string("{}");
    BackendReply reply = co_await _online._client()->rpc(session, id, body);
    // No value means the call failed. The two fallbacks below return an empty record instead, so a
    // successful call with an empty, unparsable or null body still counts as answered and flush()
    // drops the report it belongs to.
    if (!reply.ok) co_return std::nullopt;
    if (reply.text.empty()) co_return Var::dict();
    std::optional<Var> parsed = Var::parse(reply.text);
    if (!parsed || parsed->is_null()) co_return Var::dict();
    co_return parsed;
}

// --- Run reports --------------------------------------------------------------------

Var Social::build_report(const Var& result) const {
    // "time_s" wins over "time"; with neither a number the run counts as 0 seconds.
    double seconds = 0.0;
    if (result.get("time_s").is_number()) {
        seconds = real_of(result.get("time_s"));
    } else if (result.get("time").is_number()) {
        seconds = real_of(result.get("time"));
    }
    std::string mode = text(result.get("mode"), "solo");
    if (mode.empty()) mode = "solo";
    // The short form is rewritten before is_rush() sees it, since that test does not know "rush".
    if (mode == "rush") mode = "boss_rush";
    bool won = false;
    // The presence of "win" decides, not its value: {"win": false, "won": true} is reported as
    // lost.
    if (result.has("win")) {
        won = result.get("win").as_bool();
    } else if (result.has("won")) {
        won = result.get("won").as_bool();
    }
    Var r = Var::dict();
    r["kills"] = whole(result.get("kills"));
    r["seeds"] = whole(result.get("seeds"));
    r["score"] = whole(result.get("score"));
    r["seconds"] = saturating_trunc(seconds);
    r["mode"] = mode;
    r["map"] = text(result.get("map"));
    r["hero"] = text(result.get("hero"));
    r["heat"] = whole(result.get("heat"));
    r["stage"] = whole(result.get("stage"), 1);
    r["won"] = won;
    // Milliseconds come from the untruncated time: 83.5 seconds gives seconds = 83 but rush_ms =
    // 83500.
    if (is_rush(mode)) r["rush_ms"] = saturating_trunc(seconds * 1000.0);
    r["v"] = _hooks.version ? _hooks.version() : std::string();
    r["players"] = std::max<int64_t>(1, _hooks.players ? _hooks.players() : 1);
    if (mode == "daily" && _hooks.daily_ticket) {
        const Var ticket = _hooks.daily_ticket();
        // Without a token the three daily fields are left out, and the run is still reported with
        // mode "daily".
        if (ticket.is_dict() && !text(ticket.get("daily_token")).empty()) {
            r["daily_token"] = text(ticket.get("daily_token"));
            r["daily_day"] = text(ticket.get("daily_day"));
            r["seed"] = whole(ticket.get("seed"));
        }
    }
    return r;
}

void Social::on_run_ended(const Var& result) {
    // A deep copy, so that adding the weapons below does not alter the record that the other
    // listeners of the signal receive.
    last_result = result.is_dict() ? result.deep_copy() : Var::dict();
    last_result["weapons"] = _hooks.run_weapons ? _hooks.run_weapons() : Var::array();
    _pending.push_back(build_report(last_result));
    // Saved before the sending starts, so a report whose call fails or is cut short is still on
    // disk at the next start.
    save_pending();
    flush().detach();
}

Task<void> Social::flush() {
    // One flush at a time: the running one carries on through whatever is
    // queued meanwhile, so no report goes twice.
    if (_flushing) co_return;
    _flushing = true;
    const uint64_t generation = _queue_generation;
    while (!_pending.empty()) {
        // A copy, because the queue can grow or be replaced while the call is awaited.
        Var report = _pending.at(0);
        std::optional<Var> reply = co_await _rpc("run_report", report);
        // A failed call keeps the report first; the server answers a report
        // it refuses with a reply, which lets the queue move on. A queue
        // dropped meanwhile (another account) is not this answer's.
        if (!reply || generation != _queue_generation) break;
        // New reports are appended at the back and a second flush returns at once, so with the
        // generation unchanged the first entry is still the report just answered.
        Array& queue = _pending.as_array();
        if (!queue.empty()) queue.erase(queue.begin());
        save_pending();
        _events.social_updated.emit("run_report", *reply);
    }
    _flushing = false;
}

Task<void> Social::settle_for_switch() {
    if (_online.is_online() && _online.has_session()) co_await flush();
    // Whatever did not go out as the old account never goes as the new one.
    ++_queue_generation;
    // The raised generation makes a flush still waiting for its answer stop without touching this
    // new queue. Saving the empty list keeps the old reports from coming back at the next start.
    _pending = Var::array();
    save_pending();
}

void Social::load_pending() {
    const auto body = _files.read_user(PENDING_PATH);
    // A file that cannot be read leaves the queue empty without a warning.
    if (!body) return;
    if (body->size() > PENDING_MAX_BYTES) {
        log_warning(format("Social: %s is larger than %zu bytes, ignored", PENDING_PATH, PENDING_MAX_BYTES));
        return;
    }
    std::optional<Var> parsed = Var::parse(*body);
    if (!parsed || !parsed->is_array()) {
        log_warning(format("Social: %s is not a list, ignored", PENDING_PATH));
        return;
    }
    Var queue = Var::array();
    for (const Var& r : parsed->as_array())
        if (r.is_dict()) queue.push_back(r);
    _pending = queue;
}

void Social::save_pending() const {
    const Array& queue = _pending.as_array();
    // The file gets the newest PENDING_WRITTEN reports: with 25 queued, first is 5 and entries 5
    // to 24 are written. The queue in memory keeps all 25.
    const size_t first = queue.size() > PENDING_WRITTEN ? queue.size() - PENDING_WRITTEN : 0;
    Var newest = Var::array();
    for (size_t i = first; i < queue.size(); ++i) newest.push_back(queue[i]);
    // The queue still works in memory when the file cannot be written.
    if (!_files.write_user(PENDING_PATH, newest.dump()))
        log_warning(format("Social: could not write %s", PENDING_PATH));
}

// --- Codes, friends and invites ---------------------------------------------------------

Task<std::string> Social::invite_code() {
    std::optional<Var> reply = co_await _rpc("invite_code_get", Var::dict());
    if (!reply || !reply->is_dict()) co_return std::string();
    co_return text(reply->get("code"));
}

Task<Var> Social::redeem_code(std::string code) {
    Var payload = Var::dict();
    payload["code"] = std::move(code);
    std::optional<Var> reply = co_await _rpc("invite_code_redeem", payload);
    // A reply without a user_id counts as a failed redemption, so the friends update is emitted
    // for a real match alone.
    if (!reply || !reply->is_dict() || text(reply->get("user_id")).empty()) co_return Var::dict();
    _events.social_updated.emit("friends", *reply);
    co_return *reply;
}

Task<Var> Social::friends() {
    const bool ok = co_await _ok();
    if (!ok) co_return Var::array();
    // Every state, so that requests received (2) and sent (1) show beside
    // the mutual friends (0).
    BackendSession session = *_online._session;
    BackendReply reply = co_await _online._client()->list_friends(session, -1, 100);
    const Var& list = reply.body.get("friends");
    if (!reply.ok || !list.is_array()) co_return Var::array();
    Var out = Var::array();
    for (const Var& f : list.as_array()) {
        Var row = Var::dict();
        row["user_id"] = text(f.get("user_id"));
        row["name"] = text(f.get("username"));
        row["online"] = f.get("online").as_bool();
        row["state"] = whole(f.get("state"));
        out.push_back(row);
    }
    co_return _safety.filter(out);
}

Task<bool> Social::add_friend(std::string username) {
    const bool ok = co_await _ok();
    if (!ok || username.empty()) co_return false;
    BackendSession session = *_online._session;
    Var names = Var::array();
    names.push_back(std::move(username));
    BackendReply reply = co_await _online._client()->add_friends(session, Var(), names);
    co_return reply.ok;
}

Task<bool> Social::invite_friend(std::string user_id) {
    std::string code = _online.room_code();
    // Opens a room when the player is in none. It stays open even if the invitation itself then
    // fails.
    if (code.empty()) code = co_await _online.create_room();
    if (code.empty()) co_return false;
    Var payload = Var::dict();
    payload["user_id"] = std::move(user_id);
    payload["code"] = code;
    std::optional<Var> reply = co_await _rpc("invite_to_room", payload);
    co_return reply.has_value();
}

// --- Notifications and room emotes -------------------------------------------------------

void Social::on_notification(int64_t code, const Var& content) {
    if (!content.is_dict()) return;
    if (code == 102) {
        const std::string room = text(content.get("code"));
        const std::string from = text(content.get("from"));
        const std::string from_id = text(content.get("from_id"));
        if (room.empty() || _safety.is_blocked(from_id)) return;
        // One entry per room and sender, the newest last: an invite sent
        // again moves to the end instead of piling up.
        Array& list = invites.as_array();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Var& e) {
                                      return text(e.get("code")) == room && text(e.get("from_id")) == from_id &&
                                             text(e.get("from")) == from;
                                  }),
                   list.end());
        Var entry = Var::dict();
        entry["code"] = room;
        entry["from"] = from;
        entry["from_id"] = from_id;
        list.push_back(entry);
        // Drops from the front, where the oldest invites are: a 21st entry pushes out the first
        // one.
        if (list.size() > INVITES_MAX) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(INVITES_MAX));
        _events.coop_invite_received.emit(room, from);
    } else if (code == 101) {
        _events.social_updated.emit("friends", content);
    }
}

void Social::on_room_chat(const Var& data, int64_t from_peer) {
    const std::string emote = text(data.get("emote"));
    // The id comes from another player, so anything outside EMOTES is dropped before a listener
    // sees it.
    if (!is_emote(emote)) return;
    std::string name = "Player";
    const auto& peers = _online.peers();
    if (auto it = peers.find(from_peer); it != peers.end()) {
        if (_safety.is_blocked(it->second.user_id)) return;
        if (!it->second.name.empty()) name = it->second.name;
    }
    _events.room_emote_received.emit(from_peer, name, emote);
}

Task<bool> Social::send_emote(std::string emote) {
    if (!is_emote(emote)) co_return false;
    if (!_online.room_id().empty()) {
        Var body = Var::dict();
        body["emote"] = emote;
        _online.send_event(NetOp::CHAT, body, 0);
        // Emitted locally under the player's own peer id, so the sender's emote shows without
        // waiting for the network. The true result says that it was handed over, not that it
        // arrived.
        _events.room_emote_received.emit(_online.local_peer_id(), _online.display_name, emote);
        co_return true;
    }
    // Outside a room the same emote goes to the clan chat instead.
    const bool sent = co_await send_clan_emote(emote);
    co_return sent;
}

}  // namespace fw
