#pragma once
// Online: the gateway through which the game talks to the game server.
//
// It talks to the game server through its BackendClient, whose requests run
// on a network thread; answers are handed back once a frame (`pump`), so the
// game thread never waits on the network. When the server cannot be reached
// every sign-in fails (state "offline", auth_done(false, "")), remote calls
// give none, listings are empty and the daily seed falls back to the seed
// every device computes from the UTC date. The co-op room members describe a
// player in no room (not the host, peer id 1, no peers) until it enters one;
// room messages travel over the realtime socket, or through a RoomTransport
// attached in its place (tests link gateways through an in-memory one).
//
// Operations that wait on the server are coroutines (fw::Task) and are bound
// to the gateway, so none resumes after it is gone.

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "online/backend_client.hpp"
#include "online/net_thread.hpp"
#include "online/realtime_client.hpp"
#include "online/room_transport.hpp"

namespace fw {

class Events;
class RemoteFlags;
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
    // The loading overlay's text key while a call waits.
    static std::string loading_text(std::string_view id);

    struct Peer {
        std::string name;
        std::string user_id;
        // The room's host, as the server's roster marks it.
        bool host = false;
    };

    // UTC Unix seconds, for the daily seed's date.
    using Clock = std::function<std::time_t()>;
    // Value of an environment variable, "" when unset.
    using EnvLookup = std::function<std::string(std::string_view)>;
    static std::string process_env(std::string_view name);

    // What the gateway needs of the profile store, the cosmetics and the
    // interface, which lie beside or above it; each may be left empty.
    struct Hooks {
        // A deep copy of the profile with its "updated" time stamped.
        std::function<Var()> to_cloud;
        // Adopts (or merges) a profile from the cloud; then the profile is written.
        std::function<bool(const Var&)> from_cloud;
        std::function<bool()> save_profile;
        // The player's "frame", "title", "avatar" and "hero" for score metadata.
        std::function<Var()> profile_meta;
        // Runs a call inside the loading overlay (shown after 0.3 s) with the
        // text key of `loading_text`.
        std::function<Task<std::optional<Var>>(Task<std::optional<Var>>, std::string text)> during;
        // The server-error dialog for a failed call; true for Retry.
        std::function<Task<bool>(std::string code)> ask_retry;
    };

    static constexpr const char* DEVICE_FILE = "online_device.txt";
    // This install of the game, kept across sign-outs and adoptions (the
    // device file is not): the server knows by it which accounts signed in
    // here, so a referral cannot come from a device its inviter used.
    static constexpr const char* INSTALL_FILE = "install.id";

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
    void set_hooks(Hooks hooks) { _hooks = std::move(hooks); }
    // The folder of "online_device.txt" (the user data folder).
    void set_user_dir(std::filesystem::path dir) { _user_dir = std::move(dir); }
    // Hands the answers that have arrived to their waiting calls. Called every
    // frame by start()'s hook, paused or not; tests call it themselves.
    void pump();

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
    // Makes the backend client once, from server_key, host, port and scheme.
    void _ensure_client();
    BackendClient* _client() { return _backend.get(); }
    // The current sign-in; the account service may set it.
    std::optional<BackendSession> _session;
    // The server refused the session (it ended or expired there, status 401):
    // it is dropped and the gateway reads offline until a sign-in works.
    void _session_refused();
    // The stored device id, or a new one written to the device file.
    std::string _device_id();
    // The install id, made on first need; empty without a user folder.
    std::string install_id();
    // n random bytes (the system's secure source) as 2n lowercase hex digits.
    static std::string random_hex(size_t n);
    // A new realtime socket to the configured server, not yet connected;
    // its owner calls its pump() every frame.
    std::unique_ptr<RealtimeClient> make_socket() const { return std::make_unique<RealtimeClient>(host, port, scheme); }

    // --- Sign-in and calls --------------------------------------------------
    // Single-flight device sign-in; true when signed in. A call made while a
    // sign-in runs waits for that one and shares its outcome.
    Task<bool> login_guest();
    // The same sign-in for a background call nobody asked for: its failure
    // reads as the start-up one's (a toast, not the retry dialog).
    Task<bool> login_quiet();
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
    // Sends the queued records now under the current session (one batch;
    // nothing while a flush is already on its way).
    Task<void> flush_events();
    // Forgets the queued records unsent.
    void drop_events();

    // --- Co-op rooms ---------------------------------------------------------
    // The room state comes from the server: `is_host`, `local_peer_id` and
    // `peers` only from its rosters (op 9).
    static constexpr int64_t OP_ROSTER = 9;
    static constexpr int64_t OP_START = 5;
    static constexpr int64_t OP_END = 6;
    static constexpr int REJOIN_TRIES = 6;  // after waits of 1, 2, ... 6 s

    bool is_host() const { return _is_host; }
    int64_t local_peer_id() const { return _local_peer_id; }
    const std::map<int64_t, Peer>& peers() const { return _peers; }
    const std::string& room_id() const { return _room_id; }
    // The code players see; empty for a room the matchmaker found.
    const std::string& room_code() const { return _room_code; }
    bool in_room() const { return !_room_id.empty(); }
    // A quick-match search is waiting for its match.
    bool searching() const { return !_ticket.empty(); }
    // Whether remote flags ("coop") allow starting a search or a room; none: all on.
    void set_flags(const RemoteFlags* flags) { _flags = flags; }

    // True when the search has started (not when a room was found).
    Task<bool> quick_match(std::string mode = "coop", int64_t max_players = 4);
    // The new room's code, or "" when it could not be made and joined.
    Task<std::string> create_room(int64_t max_players = 4);
    // Joins the room of the code (trimmed, upper-cased); also while "coop" is off.
    Task<bool> join_room(std::string code);
    // A code as typed, as the server knows it: trimmed and upper-cased.
    static std::string canonical_room_code(std::string code);
    void leave_room();
    // The realtime room socket, connected (signing in first when needed).
    Task<bool> _ensure_socket();
    RealtimeClient* _room_socket() { return _socket.get(); }

    // The transport the run's co-op messages travel by. The host addresses
    // one peer (0: every other member) by the target byte in front of the
    // body; any other member's message goes to the host (and the server
    // passes its ops 4 and 7 on to the others), so `target` is ignored there.
    void send_to(int64_t target, int64_t op, std::string_view bytes);
    // A handler takes every received message of its op (the sender's peer id,
    // 0 when unknown, and the body's bytes) in place of the gateway's own
    // announcement; an empty handler gives the op back to the gateway.
    using OpHandler = std::function<void(int64_t from_peer, const std::string& body)>;
    void set_op_handler(int64_t op, OpHandler handler);

    // Each sends only inside a room (and from the side the message belongs
    // to); outside one they do nothing.
    void send_input(const NetInput& input);
    void send_snapshot(int64_t peer, const NetSnapshot& snapshot);
    void send_event(int64_t code, const Var& data, int64_t target_peer = 0);
    // Host only, once per room entry: tells every peer the match seed.
    void start_match(int64_t seed);

    // While a sign-in has failed, the gateway signs in again by itself (the
    // quiet way) after this wait, doubled after every failure up to the cap,
    // so a server that comes back is found without a restart of the game and
    // one that stays away is not flooded.
    static constexpr double RESIGN_IN_FIRST_S = 5.0;
    static constexpr double RESIGN_IN_MAX_S = 120.0;
    // Real seconds since the last failed sign-in (start()'s hook calls it with
    // every frame's, paused or not; tests call it themselves). Does nothing
    // while signed in, or with background sign-ins turned off.
    void advance_sign_in_time(double dt);
    // The wait before the next sign-in of its own; 0 when none is due.
    double resign_in_wait() const { return _resign_wait; }

    // The rejoin loop's clock: real seconds of every frame, paused or not
    // (start()'s hook calls it; tests call it themselves).
    void advance_room_time(double dt);

    // A room whose messages travel through `transport` instead of the socket,
    // with the roster set by the caller (tests link gateways through an
    // in-memory pipe). The transport must outlive the room or be detached
    // first. Each roster given announces peer_left for the peers gone and
    // peer_joined for the new ones.
    void attach_room(RoomTransport& transport, std::string room_id);
    void set_roster(int64_t local_peer, bool hosting, std::map<int64_t, Peer> peers);
    // Leaves the room locally: no more sends, nothing more received.
    void detach_room();
    // Bodies above this size are not parsed (the relay caps them lower).
    static constexpr size_t MAX_ROOM_BODY = size_t{64} << 10;

private:
    Task<bool> _login();
    Task<void> _startup_login();
    bool _session_live() const;
    void _start_flush();
    Task<void> _flush();

    Events& _events;
    Clock _clock;
    State _state = State::OFFLINE;
    Hooks _hooks;
    std::filesystem::path _user_dir;
    std::unique_ptr<NetThread> _net;
    std::unique_ptr<BackendClient> _backend;
    bool _logging_in = false;
    Signal<bool> _login_done;

    std::deque<Var> _ev_queue;
    uint64_t _ev_front_seq = 0;  // sequence number of _ev_queue.front()
    double _flush_t = 0.0;
    bool _flushing = false;

    bool _no_autologin = false;
    bool _autologin = false;
    bool _unasked_login = false;
    double _resign_wait = 0.0;  // 0: signed in, or never tried
    double _resign_t = 0.0;

    void _entered(const std::string& match_id, const std::string& code);
    Task<bool> _join_match(std::string match_id);
    void _withdraw_ticket();
    void _on_match_state(const Var& msg);
    void _on_roster(const Var& list);
    void _on_matched(const Var& msg);
    void _on_socket_closed();
    Task<void> _rejoin(std::string match_id, std::string code);
    Task<void> _rejoin_tries(std::string match_id, std::string code);
    Task<void> _join_found(std::string match_id);
    void _retire_socket();
    bool _flag_on(std::string_view name) const;

    bool _is_host = false;
    int64_t _local_peer_id = 1;
    std::map<int64_t, Peer> _peers;
    std::string _room_id;
    std::string _room_code;
    std::string _match_id;
    std::string _joining;  // the match a join in flight is for: its roster may come first
    std::string _ticket;
    std::string _start_taken;  // the match whose op 5 has been taken
    std::string _start_sent;   // the match this host has started
    std::unique_ptr<RealtimeClient> _socket;
    std::vector<std::unique_ptr<RealtimeClient>> _retired;  // freed after the pump that retired them
    std::map<int64_t, OpHandler> _op_handlers;
    const RemoteFlags* _flags = nullptr;
    int _last_rpc_status = 0;  // of the last remote call's answer (0: none came)
    bool _rejoining = false;
    double _room_wait = -1.0;
    Signal<> _room_wait_over;
    RoomTransport* _transport = nullptr;  // in place of the socket while attached
    // Every received room message, from the socket or an attached transport.
    void _on_room_message(int64_t op, int64_t from_peer, std::string_view body);

    Connection _frame_conn;
};

}  // namespace fw
