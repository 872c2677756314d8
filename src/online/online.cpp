/*
 * Keeps the game's session with its server and runs the online calls on it: cloud save, scores,
 * friends, daily seed and event records. The calls are coroutines that pass _ensure(), which signs
 * in when no live session exists; callers arriving during a sign-in share it. Named remote calls
 * go through _rpc(), which adds the loading and retry hooks, while saves, friends and leaderboards
 * use the backend client directly. The frame hook set by start() delivers answers and advances the
 * timers. configure() belongs before the first sign-in, because an existing client is not rebuilt
 * when the settings change.
 */
#include "online/online.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "contracts/challenge_seeds.hpp"
#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/scene_tree.hpp"
#include "online/rpc_index.hpp"

namespace fw {

namespace {

// Empty fields are kept and there is at least one field, so configure() may read fields[0]
// unchecked. "a::http" gives "a", "" and "http", which leaves the port as it was.
std::vector<std::string> split_colon(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(':', start);
        out.emplace_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// For text that is all blanks the first erase removes everything; the second then gets npos + 1,
// which is 0, and has nothing left to do.
std::string trim(std::string s) {
    const char* ws = " \t\r\n\v\f";
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    return s;
}

// A reply payload as the callers see it: parsed JSON, with text that does not
// parse and a JSON null both read as an empty record.
Var reply_value(const std::string& text) {
    if (text.empty()) return Var::dict();
    auto v = Var::parse(text);
    if (!v || v->is_null()) return Var::dict();
    return *v;
}

}  // namespace

const char* Online::state_text(State s) {
    switch (s) {
        case State::CONNECTING:
            return "connecting";
        case State::ONLINE:
            return "online";
        case State::OFFLINE:
            break;
    }
    return "offline";
}

// An id that is not in the index counts as not quiet, so it gets the loading and retry hooks.
bool Online::is_quiet_rpc(std::string_view id) {
    const RpcEntry* e = find_rpc_entry(id);
    return e && e->quiet;
}

std::string Online::loading_text(std::string_view id) {
    return id.rfind("shop_", 0) == 0 ? "LOADING_SHOP" : "LOADING";
}

std::string Online::process_env(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::string(v) : std::string();
}

// The clock decides when a session has expired and which day the offline seed is for. An empty one
// falls back to the system time.
Online::Online(Events& events, Clock clock) : _events(events), _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return std::time(nullptr); };
}

Online::~Online() {
    // The frame hook captures this object and the transport holds a receiver, so both are cut
    // before the members go.
    _frame_conn.disconnect();
    if (_transport) _transport->set_receiver({});
}

// Reads FERNWHISK_SERVER as host:port:scheme. Each part stands alone: an empty or bad one keeps
// the current value, so "a:70000:http" changes host and scheme but only logs a warning for the
// port.
void Online::configure(const EnvLookup& env) {
    std::string server = env("FERNWHISK_SERVER");
    if (!server.empty()) {
        auto fields = split_colon(server);
        if (!fields[0].empty()) host = fields[0];
        if (fields.size() > 1 && !fields[1].empty()) {
            int p = 0;
            const std::string& f = fields[1];
            auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), p);
            // The whole field has to be a number: "80x" parses as 80 but stops before the end, so
            // it is rejected.
            if (ec == std::errc() && ptr == f.data() + f.size() && p > 0 && p < 65536) {
                port = p;
            } else {
                log_warning(format("Online: bad port '%s' in FERNWHISK_SERVER", f.c_str()));
            }
        }
        if (fields.size() > 2 && !fields[2].empty()) {
            if (fields[2] == "http" || fields[2] == "https") {
                scheme = fields[2];
            } else {
                log_warning(format("Online: unknown scheme '%s' in FERNWHISK_SERVER", fields[2].c_str()));
            }
        }
    }
    std::string key = env("FERNWHISK_SERVER_KEY");
    if (!key.empty()) server_key = key;
    // Any non-empty text sets these two flags, even "0".
    _no_autologin = !env("FERNWHISK_NO_AUTOLOGIN").empty();
    _autologin = !env("FERNWHISK_AUTOLOGIN").empty();
}

// FERNWHISK_NO_AUTOLOGIN wins over everything; a headless run also needs FERNWHISK_AUTOLOGIN.
bool Online::wants_autologin(bool headless) const {
    return !_no_autologin && (!headless || _autologin);
}

void Online::start(SceneTree& tree, bool headless) {
    // A second start() replaces the hook; otherwise each frame would be processed twice.
    _frame_conn.disconnect();
    SceneTree* t = &tree;
    _frame_conn = tree.process_frame.connect(this, [this, t] {
        // Answers are delivered before the timers move. Room and sign-in time go on while the tree
        // is paused; the event flush timer stops with it.
        pump();
        advance_room_time(t->process_delta_real());
        advance_sign_in_time(t->process_delta_real());
        if (!t->is_paused()) process(t->process_delta());
    });
    if (wants_autologin(headless)) {
        tree.call_deferred([this] { _startup_login().detach(); }, this);
    }
}

Task<void> Online::_startup_login() {
    // One already running was asked for by someone; its outcome stays theirs.
    if (_logging_in) co_return;
    // The flag covers the whole sign-in, so it is still set while the state and auth events are
    // being handled.
    _unasked_login = true;
    co_await login_guest();
    _unasked_login = false;
}

Task<bool> Online::login_quiet() {
    // One already running was asked for by someone; its outcome stays theirs.
    if (_logging_in) {
        // login_guest() only waits for the running sign-in here and returns its outcome; the flag
        // is left alone.
        const bool shared = co_await login_guest();
        co_return shared;
    }
    _unasked_login = true;
    const bool ok = co_await login_guest();
    _unasked_login = false;
    co_return ok;
}

void Online::_set_state(State s) {
    _state = s;
    _events.online_state_changed.emit(state_text(s));
}

void Online::pump() {
    if (_net) _net->pump();
    if (_socket) _socket->pump();
    // A socket retired while it was delivering lives until it has finished.
    _retired.clear();
}

void Online::_ensure_client() {
    // The client is made on first use, and _login() asks for it only when a host is set.
    if (_backend) return;
    if (!_net) _net = std::make_unique<NetThread>();
    _backend = std::make_unique<BackendClient>(*_net, server_key, host, port, scheme);
}

// Returns two lowercase hex digits per byte, so n = 12 gives 24 characters; a byte 0xa7 becomes
// "a7". When RAND_bytes fails, std::random_device supplies the bytes.
std::string Online::random_hex(size_t n) {
    std::vector<unsigned char> bytes(n);
    if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<unsigned char>(rd());
    }
    static const char* HEX = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

// Returns the id that _login() signs in with, from the file if one is stored there. Stored text
// shorter than 10 characters after trimming counts as damaged and is replaced by a new id.
std::string Online::_device_id() {
    // No user folder known: never a file in whatever folder we run in.
    const std::filesystem::path file = _user_dir.empty() ? std::filesystem::path() : _user_dir / DEVICE_FILE;
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            text = trim(text.substr(0, 256));
            if (text.size() >= 10) return text;
        }
    }
    std::string id = random_hex(12);
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::ostringstream t;
    // Without fixed notation, a precision of 6 would shorten the time to something like 1.7e+09
    // and lose the part that differs between devices.
    t.setf(std::ios::fixed);
    t.precision(6);
    t << now;
    id += "-" + t.str();
    if (file.empty()) return id;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out) out << id;
    if (!out)
        log_warning(
            format("Online: cannot write %s; this device id lasts for this sign-in only", file.string().c_str()));
    return id;
}

// Unlike _device_id(), this returns an empty string when the id cannot be stored, so an id that
// would change on the next run is not handed out. A new id has 33 characters, well within the 64
// read back.
std::string Online::install_id() {
    if (_user_dir.empty()) return {};
    const std::filesystem::path file = _user_dir / INSTALL_FILE;
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            text = trim(text.substr(0, 64));
            if (text.size() >= 10) return text;
        }
    }
    std::string id = "i" + random_hex(16);
    if (!write_file_atomic(file, id)) {
        log_warning(format("Online: cannot write %s", file.string().c_str()));
        return {};
    }
    return id;
}

bool Online::_session_live() const {
    return _session.has_value() && !_session->is_expired(_clock());
}

Task<bool> Online::login_guest() {
    if (_logging_in) {
        bool shared = co_await wait_signal(_login_done);
        co_return shared;
    }
    _logging_in = true;
    bool ok = co_await _login();
    // Cleared before the signal fires: a waiter that resumes and asks for another sign-in must
    // start one, not wait for a signal that has already gone.
    _logging_in = false;
    _login_done.emit(ok);
    co_return ok;
}

// Does one sign-in attempt; login_guest() makes sure that two do not overlap. Both outcomes set
// the state first and then emit auth_done.
Task<bool> Online::_login() {
    _set_state(State::CONNECTING);
    std::optional<BackendSession> session;
    // No server configured (no FERNWHISK_SERVER and no built-in address): the
    // sign-in fails at once, as against a server that cannot be reached.
    if (!host.empty()) {
        _ensure_client();
        BackendReply reply = co_await _backend->authenticate_device(_device_id(), display_name, true, install_id());
        session = BackendClient::session_of(reply);
        if (!session) log_warning(format("Online: sign-in failed: %s", reply.message.c_str()));
    }
    if (!session) {
        _session.reset();
        // The next sign-in of its own waits longer after every failure.
        _resign_wait = _resign_wait > 0.0 ? std::min(2.0 * _resign_wait, RESIGN_IN_MAX_S) : RESIGN_IN_FIRST_S;
        _resign_t = 0.0;
        _set_state(State::OFFLINE);
        _events.auth_done.emit(false, "");
        co_return false;
    }
    // Session, user id and name are in place before the events go out, so listeners can use them
    // at once. The name is the one the server returned.
    _session = std::move(session);
    _resign_wait = 0.0;
    user_id = _session->user_id;
    display_name = _session->username;
    _set_state(State::ONLINE);
    _events.auth_done.emit(true, user_id);
    // Records that were queued while signed out can go now; _flush() needs the session set above.
    _start_flush();
    co_return true;
}

void Online::_session_refused() {
    // Several calls in flight may each come back with 401; only the first finds a session, so
    // going offline is announced once. The next _ensure() signs in again.
    if (!_session) return;
    _session.reset();
    _set_state(State::OFFLINE);
}

void Online::advance_sign_in_time(double dt) {
    // Turned off with the start-up sign-in: such runs sign in only when asked.
    if (_resign_wait <= 0.0 || _no_autologin || host.empty()) return;
    if (_logging_in || _state != State::OFFLINE) return;
    // Time counts only while offline with no sign-in running, and a negative step adds nothing.
    _resign_t += std::max(dt, 0.0);
    if (_resign_t < _resign_wait) return;
    // Reset before the attempt; if that fails, _login() has doubled the wait and counting starts
    // over.
    _resign_t = 0.0;
    login_quiet().detach();
}

// True means _session is set, so callers may dereference it right away. After a further await it
// may be gone and must be checked again.
Task<bool> Online::_ensure() {
    if (_session_live()) co_return true;
    bool ok = co_await login_guest();
    co_return ok;
}

// Makes one attempt at a remote call. No value means it failed, while an empty record is a
// successful reply without content. An id missing from the index is logged but still sent.
Task<std::optional<Var>> Online::_rpc_raw(std::string id, Var payload) {
    if (!find_rpc_entry(id)) log_error(format("Online: remote call '%s' is not in the call index", id.c_str()));
    // Cleared first, so that after a failed sign-in _rpc() does not judge by the status of an
    // earlier call.
    _last_rpc_status = 0;
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return std::nullopt;
    // A payload that is not a record, such as the null of a call without arguments, goes out as an
    // empty JSON object.
    const std::string text = payload.is_dict() ? payload.dump() : std::string("{}");
    BackendReply reply = co_await _backend->rpc(*_session, id, text);
    _last_rpc_status = reply.status;
    if (reply.status == 401) _session_refused();
    if (!reply.ok) co_return std::nullopt;
    co_return reply_value(reply.text);
}

Task<std::optional<Var>> Online::_rpc(std::string id, Var payload) {
    // Quiet calls get one attempt, with no loading text and no retry question.
    if (is_quiet_rpc(id)) {
        auto quiet = co_await _rpc_raw(id, payload);
        co_return quiet;
    }
    // Repeats until a reply comes, the failure is final or the player declines. The id and payload
    // are passed on without being moved, so each round sends the same request.
    for (;;) {
        std::optional<Var> reply;
        if (_hooks.during) {
            reply = co_await _hooks.during(_rpc_raw(id, payload), loading_text(id));
        } else {
            reply = co_await _rpc_raw(id, payload);
        }
        if (reply) co_return reply;
        // A room the server refused (no such code, full, closed): Retry
        // cannot change that, and the dialog would say the server is away.
        if ((id == "find_room" || id == "create_room") && _last_rpc_status >= 400 && _last_rpc_status < 500)
            co_return std::nullopt;
        // Offline (the sign-in failed) a failed call is simply none.
        if (!is_online() || !_hooks.ask_retry) co_return std::nullopt;
        bool again = co_await _hooks.ask_retry(id);
        if (!again) co_return std::nullopt;
    }
}

Task<bool> Online::cloud_push() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return false;
    Var profile = _hooks.to_cloud ? _hooks.to_cloud() : Var::dict();
    const double ts = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // cloud_pull() reads this same shape back and requires "profile" to be a record.
    Var value = Var::dict({{"ts", ts}, {"profile", profile}});
    BackendReply reply =
        co_await _backend->write_object(*_session, "save", "profile", value.dump(), 1, 1, std::nullopt);
    // Reports a failed write as well, but a failed sign-in returns earlier without this event.
    _events.cloud_save_synced.emit(reply.ok);
    co_return reply.ok;
}

Task<bool> Online::cloud_pull() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return false;
    BackendReply reply = co_await _backend->read_object(*_session, "save", "profile");
    const Var& objects = reply.body.get("objects");
    if (!reply.ok || !objects.is_array() || objects.empty()) {
        _events.cloud_save_synced.emit(false);
        co_return false;
    }
    // The stored value is JSON text inside the JSON reply, so it needs a parse of its own.
    auto value = Var::parse(objects.at(0).get("value").as_string());
    if (!value || !value->is_dict() || !value->get("profile").is_dict()) {
        _events.cloud_save_synced.emit(false);
        co_return false;
    }
    // The local save happens only after from_cloud has accepted the profile; without that hook the
    // pull counts as failed.
    bool ok = _hooks.from_cloud ? _hooks.from_cloud(value->get("profile")) : false;
    if (ok && _hooks.save_profile) _hooks.save_profile();
    _events.cloud_save_synced.emit(ok);
    co_return ok;
}

Task<bool> Online::submit_score(std::string board, int64_t score, Var meta) {
    // A deep copy, because keys are added and erased below and the caller's record must stay as it
    // was.
    Var m = meta.is_dict() ? meta.deep_copy() : Var::dict();
    if (_hooks.profile_meta) {
        Var pm = _hooks.profile_meta();
        if (pm.is_dict())
            for (const auto& [k, v] : pm.as_dict())
                if (!m.has(k)) m[k] = v;
    }
    // Both values move from the meta record to the top of the payload. Meta {seconds 42, seed 7,
    // level 3} sends seconds 42 and seed 7 beside meta {level 3}; when absent they are 60 and 0.
    double seconds = m.get("seconds", 60.0).as_real(60.0);
    int64_t seed = m.get("seed", 0).as_int(0);
    m.as_dict().erase("seconds");
    m.as_dict().erase("seed");
    Var payload = Var::dict({{"board", board}, {"score", score}, {"seconds", seconds}, {"seed", seed}, {"meta", m}});
    auto reply = co_await _rpc("submit_score", payload);
    co_return reply.has_value();
}

Task<Var> Online::fetch_leaderboard(std::string board, int limit, bool around_self) {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return Var::array();
    static constexpr std::string_view FRIENDS = "friends:";
    BackendReply reply;
    // "friends:daily" asks for the board "daily", limited to the player and their friends. If the
    // friends cannot be fetched, the list is empty and only the player's own record is asked for.
    if (board.rfind(FRIENDS, 0) == 0) {
        Var owners = Var::array({user_id});
        Var friends = co_await fetch_friends();
        for (const Var& f : friends.as_array()) owners.push_back(f.get("user_id").as_string());
        // The session may have been dropped while the friends were awaited, so it is checked again
        // before use.
        if (!_session) co_return Var::array();
        reply = co_await _backend->list_records(*_session, board.substr(FRIENDS.size()), limit, owners, false);
    } else {
        reply = co_await _backend->list_records(*_session, board, limit, Var(), around_self);
    }
    const Var& list = reply.body.get("records");
    if (!reply.ok || !list.is_array()) co_return Var::array();
    Var records = Var::array();
    for (const Var& r : list.as_array()) {
        // Meta arrives as JSON text; when it does not parse to a record, the row stays with an
        // empty one.
        auto meta = Var::parse(r.get("meta").as_string());
        records.push_back(Var::dict({{"rank", r.get("rank").as_int()},
                                     {"user_id", r.get("owner_id").as_string()},
                                     {"name", r.get("username").as_string()},
                                     {"score", r.get("score").as_int()},
                                     {"meta", meta && meta->is_dict() ? *meta : Var::dict()}}));
    }
    // Carries the name as the caller gave it, "friends:" prefix included, and is emitted only for
    // a list that loaded.
    _events.leaderboard_loaded.emit(board, records);
    co_return records;
}

// A failure and a player without friends look alike to the caller: both give an empty array.
Task<Var> Online::fetch_friends() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return Var::array();
    BackendReply reply = co_await _backend->list_friends(*_session, 0, 100);
    const Var& list = reply.body.get("friends");
    if (!reply.ok || !list.is_array()) co_return Var::array();
    Var out = Var::array();
    for (const Var& f : list.as_array())
        out.push_back(Var::dict({{"user_id", f.get("user_id").as_string()},
                                 {"name", f.get("username").as_string()},
                                 {"online", f.get("online").as_bool()},
                                 {"state", f.get("state").as_int()}}));
    co_return out;
}

Task<std::optional<Var>> Online::daily_start() {
    auto reply = co_await _rpc("daily_start");
    co_return reply;
}

Task<Var> Online::get_daily_seed() {
    auto reply = co_await _rpc("daily_seed");
    // A reply without a whole "seed" or a "day" text counts as failed: a
    // made-up zero seed would be shared by every player.
    const bool whole = reply && reply->get("seed").is_number() &&
                       reply->get("seed").as_real() == static_cast<double>(reply->get("seed").as_int()) &&
                       reply->get("day").is_string() && !reply->get("day").as_string().empty();
    if (whole) {
        int64_t seed = reply->get("seed").as_int();
        std::string day = reply->get("day").as_string();
        _events.daily_challenge_ready.emit(seed, day);
        co_return Var::dict({{"seed", seed}, {"day", day}});
    }
    // Every device (and the server) derives the same seed from the UTC date.
    std::time_t now = _clock();
    // Seed and day come from one clock reading, so they agree even around midnight. "offline"
    // marks the record as made locally, and daily_challenge_ready is not emitted for it.
    co_return Var::dict({{"seed", daily_seed(now)}, {"day", utc_date_text(now)}, {"offline", true}});
}

Task<Var> Online::get_weekly_config() {
    auto reply = co_await _rpc("weekly_config");
    // A failed call gives an empty record, so callers need not test for a missing value.
    co_return (reply && reply->is_dict()) ? *reply : Var::dict();
}

void Online::log_events(const Var& events) {
    if (events.is_array()) {
        for (const Var& e : events.as_array()) _ev_queue.push_back(e);
    } else if (events.is_dict()) {
        _ev_queue.push_back(events);
    }
    // The oldest records go first when the queue is over its limit. _ev_front_seq is the number of
    // the front record, so it has to move with each removal.
    while (_ev_queue.size() > EVENT_QUEUE_MAX) {
        _ev_queue.pop_front();
        ++_ev_front_seq;
    }
    if (_ev_queue.size() >= EVENT_FLUSH_COUNT) _start_flush();
}

void Online::process(double dt) {
    // The timer also runs while the queue is empty, so after a quiet stretch the first new record
    // is sent on the next call instead of waiting a full interval.
    _flush_t += dt;
    if (_flush_t > EVENT_FLUSH_S && !_ev_queue.empty()) {
        _flush_t = 0.0;
        _start_flush();
    }
}

Task<void> Online::flush_events() {
    // Returns at once when a flush is running; it does not wait for that one to finish.
    if (_flushing) co_return;
    co_await _flush();
}

void Online::drop_events() {
    // Counting the dropped records as gone protects newer ones: with front 10 and a batch ending
    // at 15 in flight, dropping five sets front to 15, and the reply then removes nothing.
    _ev_front_seq += _ev_queue.size();
    _ev_queue.clear();
}

void Online::_start_flush() {
    if (_flushing) return;
    _flush().detach();
}

Task<void> Online::_flush() {
    // A flush never signs in by itself: without a session the records wait.
    if (_ev_queue.empty() || !_session) co_return;
    // Set before the first await, so that _start_flush() and flush_events() cannot send the same
    // records twice.
    _flushing = true;
    size_t n = std::min(_ev_queue.size(), EVENT_BATCH_MAX);
    // The batch is the records numbered [_ev_front_seq, end). Records queued
    // meanwhile go behind it; records dropped meanwhile (the queue overflowed)
    // leave from the front. So on success exactly what is left of the batch
    // goes, whatever happened while the reply was awaited.
    const uint64_t end = _ev_front_seq + n;
    Var batch = Var::array();
    for (size_t i = 0; i < n; ++i) batch.push_back(_ev_queue[i]);
    Var payload = Var::dict({{"events", batch}});
    auto reply = co_await _rpc(std::string("ingest_events"), payload);
    if (reply) {
        // With front 100 and 20 records sent, end is 120. If 5 were dropped from the front
        // meanwhile, front is 105 and 15 are removed here. Without a reply the records stay for a
        // later flush.
        while (!_ev_queue.empty() && _ev_front_seq < end) {
            _ev_queue.pop_front();
            ++_ev_front_seq;
        }
    }
    _flushing = false;
}

}  // namespace fw
