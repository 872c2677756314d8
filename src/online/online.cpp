#include "online/online.hpp"

#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

#include "contracts/challenge_seeds.hpp"
#include "contracts/events.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {

namespace {

constexpr std::array<std::string_view, 8> QUIET_RPCS = {
    "ingest_events",   "crash_report", "remote_config", "push_register",
    "push_unregister", "run_report",   "season_report", "ftue_steps",
};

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

bool Online::is_quiet_rpc(std::string_view id) {
    for (auto q : QUIET_RPCS) {
        if (q == id) return true;
    }
    return false;
}

std::string Online::process_env(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::string(v) : std::string();
}

Online::Online(Events& events, Clock clock) : _events(events), _clock(std::move(clock)) {
    if (!_clock) _clock = [] { return std::time(nullptr); };
}

Online::~Online() {
    _frame_conn.disconnect();
}

void Online::configure(const EnvLookup& env) {
    std::string server = env("FERNWHISK_SERVER");
    if (!server.empty()) {
        auto fields = split_colon(server);
        if (!fields[0].empty()) host = fields[0];
        if (fields.size() > 1 && !fields[1].empty()) {
            int p = 0;
            const std::string& f = fields[1];
            auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), p);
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
    _no_autologin = !env("FERNWHISK_NO_AUTOLOGIN").empty();
    _autologin = !env("FERNWHISK_AUTOLOGIN").empty();
}

bool Online::wants_autologin(bool headless) const {
    return !_no_autologin && (!headless || _autologin);
}

void Online::start(SceneTree& tree, bool headless) {
    _frame_conn.disconnect();
    SceneTree* t = &tree;
    _frame_conn = tree.process_frame.connect(this, [this, t] {
        if (!t->is_paused()) process(t->process_delta());
    });
    if (wants_autologin(headless)) {
        tree.call_deferred([this] { _startup_login().detach(); }, this);
    }
}

Task<void> Online::_startup_login() {
    // One already running was asked for by someone; its outcome stays theirs.
    if (_logging_in) co_return;
    _unasked_login = true;
    co_await login_guest();
    _unasked_login = false;
}

void Online::_set_state(State s) {
    _state = s;
    _events.online_state_changed.emit(state_text(s));
}

bool Online::_session_live() const {
    return _session.has_value() && (_session->expires_at == 0 || _session->expires_at > _clock());
}

Task<bool> Online::login_guest() {
    if (_logging_in) {
        bool shared = co_await wait_signal(_login_done);
        co_return shared;
    }
    _logging_in = true;
    bool ok = co_await _login();
    _logging_in = false;
    _login_done.emit(ok);
    co_return ok;
}

Task<bool> Online::_login() {
    _set_state(State::CONNECTING);
    // This build has no game-backend client, so authentication cannot reach a
    // server and ends the way an unreachable server does.
    std::optional<Session> session;
    if (!session) {
        _session.reset();
        _set_state(State::OFFLINE);
        _events.auth_done.emit(false, "");
        co_return false;
    }
    _session = std::move(session);
    user_id = _session->user_id;
    display_name = _session->user_name;
    _set_state(State::ONLINE);
    _events.auth_done.emit(true, user_id);
    _start_flush();
    co_return true;
}

Task<bool> Online::_ensure() {
    if (_session_live()) co_return true;
    bool ok = co_await login_guest();
    co_return ok;
}

Task<std::optional<Var>> Online::_rpc_raw(std::string id, Var payload) {
    (void)id;
    (void)payload;
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return std::nullopt;
    // A session without a backend client has nobody to answer the call.
    co_return std::nullopt;
}

Task<std::optional<Var>> Online::_rpc(std::string id, Var payload) {
    std::optional<Var> reply = co_await _rpc_raw(id, payload);
    if (reply || is_quiet_rpc(id)) co_return reply;
    // Offline (the sign-in failed) a failed call is simply none. Online the
    // error overlay's Retry/Close dialog should decide, but the overlay lies
    // in the interface above the gateway and nothing hands the gateway a way
    // to ask it, so a failed call is treated as closed.
    co_return std::nullopt;
}

Task<bool> Online::cloud_push() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return false;
    // No stored-object backend to write to: the push fails.
    _events.cloud_save_synced.emit(false);
    co_return false;
}

Task<bool> Online::cloud_pull() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return false;
    _events.cloud_save_synced.emit(false);
    co_return false;
}

Task<bool> Online::submit_score(std::string board, int64_t score, Var meta) {
    Var m = meta.is_dict() ? meta.deep_copy() : Var::dict();
    double seconds = m.get("seconds", 60.0).as_real(60.0);
    int64_t seed = m.get("seed", 0).as_int(0);
    m.as_dict().erase("seconds");
    m.as_dict().erase("seed");
    Var payload = Var::dict({{"board", board}, {"score", score}, {"seconds", seconds}, {"seed", seed}, {"meta", m}});
    auto reply = co_await _rpc("submit_score", payload);
    co_return reply.has_value();
}

Task<Var> Online::fetch_leaderboard(std::string board, int limit, bool around_self) {
    (void)limit;
    (void)around_self;
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return Var::array();
    // Without a backend the listing fails: an empty list and no announcement.
    (void)board;
    co_return Var::array();
}

Task<Var> Online::fetch_friends() {
    bool signed_in = co_await _ensure();
    if (!signed_in) co_return Var::array();
    co_return Var::array();
}

Task<std::optional<Var>> Online::daily_start() {
    auto reply = co_await _rpc("daily_start");
    co_return reply;
}

Task<Var> Online::get_daily_seed() {
    auto reply = co_await _rpc("daily_seed");
    if (reply) {
        int64_t seed = reply->get("seed").as_int();
        std::string day = reply->get("day").as_string();
        _events.daily_challenge_ready.emit(seed, day);
        co_return Var::dict({{"seed", seed}, {"day", day}});
    }
    // Every device (and the server) derives the same seed from the UTC date.
    std::time_t now = _clock();
    co_return Var::dict({{"seed", daily_seed(now)}, {"day", utc_date_text(now)}, {"offline", true}});
}

Task<Var> Online::get_weekly_config() {
    auto reply = co_await _rpc("weekly_config");
    co_return (reply && reply->is_dict()) ? *reply : Var::dict();
}

void Online::log_events(const Var& events) {
    if (events.is_array()) {
        for (const Var& e : events.as_array()) _ev_queue.push_back(e);
    } else if (events.is_dict()) {
        _ev_queue.push_back(events);
    }
    while (_ev_queue.size() > EVENT_QUEUE_MAX) _ev_queue.pop_front();
    if (_ev_queue.size() >= EVENT_FLUSH_COUNT) _start_flush();
}

void Online::process(double dt) {
    _flush_t += dt;
    if (_flush_t > EVENT_FLUSH_S && !_ev_queue.empty()) {
        _flush_t = 0.0;
        _start_flush();
    }
}

void Online::_start_flush() {
    if (_flushing) return;
    _flush().detach();
}

Task<void> Online::_flush() {
    // A flush never signs in by itself: without a session the records wait.
    if (_ev_queue.empty() || !_session) co_return;
    _flushing = true;
    size_t n = std::min(_ev_queue.size(), EVENT_BATCH_MAX);
    Var batch = Var::array();
    for (size_t i = 0; i < n; ++i) batch.push_back(_ev_queue[i]);
    Var payload = Var::dict({{"events", batch}});
    auto reply = co_await _rpc(std::string("ingest_events"), payload);
    // Records queued meanwhile sit behind the batch, so exactly the batch goes.
    if (reply) _ev_queue.erase(_ev_queue.begin(), _ev_queue.begin() + static_cast<long>(std::min(n, _ev_queue.size())));
    _flushing = false;
}

void Online::send_input(const NetInput& input) {
    (void)input;
    if (!in_room() || _is_host) return;
    // The room socket belongs to the room transport; without one there is no
    // match to send to.
}

void Online::send_snapshot(int64_t peer, const NetSnapshot& snapshot) {
    (void)peer;
    (void)snapshot;
    if (!in_room() || !_is_host) return;
}

void Online::send_event(int64_t code, const Var& data, int64_t target_peer) {
    (void)code;
    (void)data;
    (void)target_peer;
    if (!in_room()) return;
}

void Online::start_match(int64_t seed) {
    if (!in_room() || !_is_host) return;
    Var players = Var::array();
    for (const auto& [peer, info] : _peers) players.push_back(peer);
    Var msg = Var::dict({{"players", players}, {"seed", seed}});
    send_event(5, msg, 0);
    _events.net_event_received.emit(5, msg, _local_peer_id);
}

}  // namespace fw
