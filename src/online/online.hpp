#pragma once
// Online: the gateway through which the game talks to the game server.
//
// This build carries no game-backend client, so the gateway behaves as it does
// when the server is not configured or cannot be reached: every sign-in fails
// (state "offline", auth_done(false, "")), remote calls give none, listings are
// empty, the daily seed falls back to the seed every device computes from the
// UTC date, and the co-op room members describe a player in no room (not the
// host, peer id 1, no peers). Callers already have to handle all of these
// answers, because a real server can fail the same way at any time.
//
// Operations that wait on the server are coroutines (fw::Task) and are bound
// to the gateway, so none resumes after it is gone.

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"

namespace fw {

class Events;
class SceneTree;
struct NetInput;
struct NetSnapshot;

class Online : public Object {
public:
    enum class State { OFFLINE = 0, CONNECTING = 1, ONLINE = 2 };
    // "offline", "connecting", "online": the texts announced on the bus.
    static const char* state_text(State s);

    static constexpr int DEFAULT_PORT = 8444;
    static constexpr const char* DEFAULT_SCHEME = "https";
    static constexpr const char* DEFAULT_SERVER_KEY = "e7a04d2f6b18c3e9a5f0d7b2c46e1a83";
    // The analytics queue keeps at most this many records (the newest)...
    static constexpr size_t EVENT_QUEUE_MAX = 500;
    // ...flushes at once when it holds this many...
    static constexpr size_t EVENT_FLUSH_COUNT = 50;
    // ...sends at most this many per flush...
    static constexpr size_t EVENT_BATCH_MAX = 300;
    // ...and otherwise flushes after this many seconds of unpaused frames.
    static constexpr double EVENT_FLUSH_S = 30.0;

    // Background calls: no loading panel, no error dialog, no retry.
    static bool is_quiet_rpc(std::string_view id);

    struct Peer {
        std::string name;
        std::string user_id;
    };

    // UTC Unix seconds, for the daily seed's date.
    using Clock = std::function<std::time_t()>;
    // Value of an environment variable, "" when unset.
    using EnvLookup = std::function<std::string(std::string_view)>;
    static std::string process_env(std::string_view name);

    explicit Online(Events& events, Clock clock = nullptr);
    ~Online() override;
    Online(const Online&) = delete;
    Online& operator=(const Online&) = delete;

    // --- Start-up -----------------------------------------------------------
    // Reads FERNWHISK_SERVER ("host[:port[:scheme]]"), FERNWHISK_SERVER_KEY,
    // FERNWHISK_NO_AUTOLOGIN and FERNWHISK_AUTOLOGIN.
    void configure(const EnvLookup& env = &Online::process_env);
    // Whether start() schedules a sign-in: not with FERNWHISK_NO_AUTOLOGIN, and
    // on a display-less run only with FERNWHISK_AUTOLOGIN.
    bool wants_autologin(bool headless) const;
    // Hooks the analytics timer to the tree's frames (still while paused) and
    // schedules the start-up sign-in for the end of the current frame.
    void start(SceneTree& tree, bool headless);
    // True while the sign-in in flight is the start-up one, which nobody
    // asked for (so its auth_done(false) is read while this still holds).
    // Sign-ins that a service or the player starts are asked for.
    bool signing_in_unasked() const { return _unasked_login; }

    // --- Members other online services use directly -------------------------
    std::string user_id;
    std::string display_name;
    std::string host;
    int port = DEFAULT_PORT;
    std::string scheme = DEFAULT_SCHEME;
    std::string server_key = DEFAULT_SERVER_KEY;
    Var linked = Var::dict();  // provider name -> linked flag

    State state() const { return _state; }
    bool is_online() const { return _state == State::ONLINE; }
    bool has_session() const { return _session.has_value(); }
    // Sets the state and announces it, also when it is unchanged.
    void _set_state(State s);

    // --- Sign-in and calls --------------------------------------------------
    // Single-flight device sign-in; true when signed in. A call made while a
    // sign-in runs waits for that one and shares its outcome.
    Task<bool> login_guest();
    // A live session, signing in again when there is none or it has expired.
    Task<bool> _ensure();

    // The decoded reply (an empty record for a reply that is not JSON), or
    // none on failure.
    Task<std::optional<Var>> _rpc(std::string id, Var payload = Var::dict());
    Task<std::optional<Var>> _rpc_raw(std::string id, Var payload = Var::dict());

    Task<bool> cloud_push();
    Task<bool> cloud_pull();
    Task<bool> submit_score(std::string board, int64_t score, Var meta = Var::dict());
    // List of {"rank", "user_id", "name", "score", "meta"}; empty on failure.
    Task<Var> fetch_leaderboard(std::string board, int limit = 20, bool around_self = false);
    // List of {"user_id", "name", "online", "state"}; empty on failure.
    Task<Var> fetch_friends();
    Task<std::optional<Var>> daily_start();
    // {"seed", "day"} from the server, or {"seed", "day", "offline": true}
    // computed from today's UTC date.
    Task<Var> get_daily_seed();
    // The week's configuration; an empty record on failure.
    Task<Var> get_weekly_config();

    // --- Analytics ----------------------------------------------------------
    // Queues a list of event records (or a single record).
    void log_events(const Var& events);
    // The records not yet sent, oldest first.
    const std::deque<Var>& queued_events() const { return _ev_queue; }
    // One frame of the running game: advances the flush timer.
    void process(double dt);

    // --- Co-op room transport ------------------------------------------------
    bool is_host() const { return _is_host; }
    int64_t local_peer_id() const { return _local_peer_id; }
    const std::map<int64_t, Peer>& peers() const { return _peers; }
    const std::string& room_id() const { return _room_id; }
    bool in_room() const { return !_room_id.empty(); }

    // Each sends only inside a room (and from the side the message belongs
    // to); outside one they do nothing.
    void send_input(const NetInput& input);
    void send_snapshot(int64_t peer, const NetSnapshot& snapshot);
    void send_event(int64_t code, const Var& data, int64_t target_peer = 0);
    // Host only: tells every peer the match seed.
    void start_match(int64_t seed);

private:
    struct Session {
        std::string user_id;
        std::string user_name;
        std::time_t expires_at = 0;
    };

    Task<bool> _login();
    Task<void> _startup_login();
    bool _session_live() const;
    void _start_flush();
    Task<void> _flush();

    Events& _events;
    Clock _clock;
    State _state = State::OFFLINE;
    std::optional<Session> _session;
    bool _logging_in = false;
    Signal<bool> _login_done;

    std::deque<Var> _ev_queue;
    double _flush_t = 0.0;
    bool _flushing = false;

    bool _no_autologin = false;
    bool _autologin = false;
    bool _unasked_login = false;

    bool _is_host = false;
    int64_t _local_peer_id = 1;
    std::map<int64_t, Peer> _peers;
    std::string _room_id;

    Connection _frame_conn;
};

}  // namespace fw
