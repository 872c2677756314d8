// The co-op half of the gateway: the room socket, rooms made, found and
// matched, the roster, the messages of a room by op, and the rejoin loop.

#include <algorithm>

#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "engine/data/base64.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"
#include "online/remote_flags.hpp"

namespace fw {

namespace {

// Runs a player's co-op room over one realtime socket, or over an attached transport standing in
// for it. Quick match, a new room and a typed code each bring the socket up, join a match through
// `_join_match` and record it in `_entered`; `leave_room` undoes that state. Incoming socket data
// is filtered by match id, then goes to the roster or to `_on_room_message`, which attached
// transports call directly. `_match_id` names the match on the socket, while `_room_id` alone
// decides `in_room`. State can change during a wait, so the coroutines test it again after a
// `co_await`.
constexpr int64_t MAX_PEER = MAX_PEER_ID;  // peer ids travel in one byte
constexpr size_t MAX_CODE = 8;

// A body's JSON object, or an empty record.
Var object_of(std::string_view body) {
    if (body.empty()) return Var::dict();
    auto v = Var::parse(body);
    return v && v->is_dict() ? *v : Var::dict();
}

// No answer, an answer that is not a record and a record with an "error" key all count as refused,
// so callers may read fields of the reply once this is false.
bool is_refusal(const std::optional<Var>& reply) {
    return !reply || !reply->is_dict() || reply->has("error");
}

}  // namespace

// " ab3\n" becomes "AB3"; whitespace inside the code stays. For blank input the first erase
// removes everything, and in the second npos + 1 wraps to 0, which is valid on an empty string.
std::string Online::canonical_room_code(std::string code) {
    const char* ws = " \t\r\n\v\f";
    code.erase(0, code.find_first_not_of(ws));
    code.erase(code.find_last_not_of(ws) + 1);
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code;
}

bool Online::_flag_on(std::string_view name) const {
    return _flags ? _flags->is_on(name) : RemoteFlags::default_of(name);
}

// The socket is moved aside, not destroyed, because this can run inside one of its own signals.
// The move leaves `_socket` null, so the next `_ensure_socket` builds a new one.
void Online::_retire_socket() {
    if (!_socket) return;
    _socket->close();
    _retired.push_back(std::move(_socket));
}

Task<bool> Online::_ensure_socket() {
    if (_socket && _socket->is_connected()) co_return true;
    bool signed_in = co_await _ensure();
    // The session is tested as well as the result, since it is dereferenced below and can be
    // dropped apart from the sign-in.
    if (!signed_in || !_session) co_return false;
    if (!_socket) {
        _socket = make_socket();
        _socket->match_data.connect(this, [this](const Var& m) { _on_match_state(m); });
        _socket->matchmaker_matched.connect(this, [this](const Var& m) { _on_matched(m); });
        _socket->closed.connect(this, [this] { _on_socket_closed(); });
    }
    // A connect already under way is shared.
    RealtimeClient* socket = _socket.get();
    bool ok = co_await socket->connect(*_session);
    // During the wait the closed handler may have retired this socket already, and another may
    // have taken its place; only the one this call waited on is retired here.
    if (!ok && _socket.get() == socket) _retire_socket();
    co_return ok&& _socket && _socket->is_connected();
}

// --- Entering and leaving ---------------------------------------------------------

Task<bool> Online::_join_match(std::string match_id) {
    if (!_socket) co_return false;
    // Set before the call goes out, so that a roster arriving ahead of the reply passes the filter
    // in `_on_match_state`.
    _joining = match_id;
    Var body = Var::dict({{"match_id", match_id}});
    auto reply = co_await _socket->call(std::string("match_join"), body);
    // Another join may have started during the wait; its marker must stay.
    if (_joining == match_id) _joining.clear();
    co_return !is_refusal(reply) && reply->get("match_id").as_string() == match_id;
}

void Online::_entered(const std::string& match_id, const std::string& code) {
    // A new match may start once; a rejoin of the same one keeps what it took.
    if (match_id != _match_id) {
        _start_taken.clear();
        _start_sent.clear();
    }
    _match_id = match_id;
    _room_id = match_id;
    _room_code = code;
    // Emitted last, so listeners find the room's id and code in place. The host flag is whatever
    // the latest roster set, normally one received during the join.
    _events.room_joined.emit(match_id, code, _is_host);
}

// The ticket is forgotten even when no removal can be sent; a late match for it then fails the
// comparison in `_on_matched`.
void Online::_withdraw_ticket() {
    if (_ticket.empty()) return;
    if (_socket && _socket->is_connected()) _socket->send("matchmaker_remove", Var::dict({{"ticket", _ticket}}));
    _ticket.clear();
}

Task<bool> Online::quick_match(std::string mode, int64_t max_players) {
    if (!_flag_on(RemoteFlags::COOP)) co_return false;
    bool ok = co_await _ensure_socket();
    if (!ok) co_return false;
    // Done after the socket is up, because the removal is sent only over a connected one. A player
    // thus holds one search at a time.
    _withdraw_ticket();
    // The mode goes out twice, as this player's property and as the condition on others: "coop"
    // gives the query "+properties.mode:coop".
    Var body = Var::dict({{"query", "+properties.mode:" + mode},
                          {"min_count", 2},
                          {"max_count", max_players},
                          {"string_properties", Var::dict({{"mode", mode}})}});
    auto reply = co_await _socket->call(std::string("matchmaker_add"), body);
    if (is_refusal(reply) || !reply->get("ticket").is_string()) co_return false;
    _ticket = reply->get("ticket").as_string();
    co_return true;
}

void Online::_on_matched(const Var& msg) {
    const std::string ticket = msg.get("ticket").as_string();
    // The empty test matters when no search is running: a message without a ticket would otherwise
    // equal the empty `_ticket`.
    if (ticket.empty() || ticket != _ticket) return;
    _ticket.clear();
    // A player who went into a room meanwhile stays there.
    if (in_room()) return;
    _join_found(msg.get("match_id").as_string()).detach();
}

Task<void> Online::_join_found(std::string match_id) {
    bool ok = co_await _join_match(match_id);
    // The player may have entered another room while the join was under way; that room is kept.
    if (!ok || in_room()) co_return;
    // A matched room has no code to show. It is entered before `match_found` is announced, so
    // listeners already see `in_room()` as true.
    _entered(match_id, "");
    _events.match_found.emit(match_id);
}

Task<std::string> Online::create_room(int64_t max_players) {
    if (!_flag_on(RemoteFlags::COOP)) co_return std::string();
    bool ok = co_await _ensure_socket();
    if (!ok) co_return std::string();
    // Whatever the player searched for is given up for this room.
    _withdraw_ticket();
    Var body = Var::dict({{"max", max_players}});
    auto reply = co_await _rpc(std::string("create_room"), body);
    if (!reply || !reply->get("match_id").is_string() || !reply->get("code").is_string()) co_return std::string();
    const std::string match_id = reply->get("match_id").as_string();
    const std::string code = reply->get("code").as_string();
    if (match_id.empty() || code.empty()) co_return std::string();
    // The old room is given up only once the server has made the new one, yet before the join: the
    // new roster can arrive during the join, and leaving afterwards would wipe it.
    if (in_room()) leave_room();
    bool joined = co_await _join_match(match_id);
    if (!joined) co_return std::string();
    _entered(match_id, code);
    co_return code;
}

Task<bool> Online::join_room(std::string typed) {
    const std::string code = canonical_room_code(std::move(typed));
    // The length is checked before any network work, so a code of nine characters fails without a
    // sign-in or a socket.
    if (code.empty() || code.size() > MAX_CODE) co_return false;
    bool ok = co_await _ensure_socket();
    if (!ok) co_return false;
    _withdraw_ticket();
    Var body = Var::dict({{"code", code}});
    auto reply = co_await _rpc(std::string("find_room"), body);
    if (!reply || !reply->get("match_id").is_string() || reply->get("match_id").as_string().empty()) co_return false;
    const std::string match_id = reply->get("match_id").as_string();
    // Typing the code of the current room does not leave it, so `_entered` sees the same match and
    // keeps its start marks.
    if (in_room() && match_id != _match_id) leave_room();
    bool joined = co_await _join_match(match_id);
    if (!joined) co_return false;
    _entered(match_id, code);
    co_return true;
}

// Safe to call outside a room: it still withdraws a search, but `room_left` is emitted only if
// there was a room. The state is cleared before that signal, so a listener sees the player outside
// and may enter another room.
void Online::leave_room() {
    _withdraw_ticket();
    if (_socket && _socket->is_connected() && !_match_id.empty())
        _socket->send("match_leave", Var::dict({{"match_id", _match_id}}));
    const bool was_in = !_room_id.empty();
    _match_id.clear();
    _room_id.clear();
    _room_code.clear();
    _is_host = false;
    _peers.clear();
    _start_taken.clear();
    _start_sent.clear();
    _transport = nullptr;
    if (was_in) _events.room_left.emit();
}

// --- Sending ----------------------------------------------------------------------

void Online::send_to(int64_t target, int64_t op, std::string_view bytes) {
    if (_transport) {
        // Checked before the narrowing cast: 256 would turn into 0, which addresses every member,
        // and -1 into 255.
        if (target < 0 || target > MAX_PEER) return;
        _transport->send(static_cast<uint8_t>(target), op, bytes);
        return;
    }
    if (!_socket || !_socket->is_connected() || _match_id.empty()) return;
    std::string block;
    // The host's block starts with the target byte: target 2 with body "{}" makes three bytes, 2,
    // '{' and '}'. Other members send the body alone, so the layout depends on `_is_host`.
    if (_is_host) {
        if (target < 0 || target > MAX_PEER) return;
        block.reserve(bytes.size() + 1);
        block += static_cast<char>(static_cast<uint8_t>(target));
    }
    block += bytes;
    _socket->send("match_data",
                  Var::dict({{"match_id", _match_id}, {"op_code", op}, {"data_b64", base64_encode(block)}}));
}

void Online::send_input(const NetInput& input) {
    if (!in_room() || _is_host) return;
    send_to(0, NetOp::INPUT, input.to_dict().dump());
}

void Online::send_snapshot(int64_t peer, const NetSnapshot& snapshot) {
    if (!in_room() || !_is_host) return;
    // Peer ids travel in the target byte; 0 would send one client's picture
    // to every member.
    if (peer < 1 || peer > MAX_PEER) return;
    send_to(peer, NetOp::SNAPSHOT, snapshot.to_bytes());
}

void Online::send_event(int64_t code, const Var& data, int64_t target_peer) {
    if (!in_room()) return;
    if (target_peer < 0 || target_peer > MAX_PEER) return;
    // Data that is not a record is sent as "{}", so the receiver still gets a JSON object.
    send_to(_is_host ? target_peer : 0, code, data.is_dict() ? data.dump() : std::string("{}"));
}

// The room is marked as started before anything is sent, so a second call does nothing. The player
// list is in ascending peer order, as the map keeps it.
void Online::start_match(int64_t seed) {
    if (!in_room() || !_is_host || _start_sent == _room_id) return;
    _start_sent = _room_id;
    Var players = Var::array();
    for (const auto& [peer, info] : _peers) players.push_back(peer);
    Var msg = Var::dict({{"players", players}, {"seed", seed}});
    send_event(OP_START, msg, 0);
    // The host's own copy: the lobby ignores it, the run may listen.
    _start_taken = _room_id;
    _events.net_event_received.emit(OP_START, msg, _local_peer_id);
}

void Online::set_op_handler(int64_t op, OpHandler handler) {
    if (handler)
        _op_handlers[op] = std::move(handler);
    else
        _op_handlers.erase(op);
}

// --- Receiving --------------------------------------------------------------------

void Online::_on_match_state(const Var& msg) {
    const std::string match_id = msg.get("match_id").as_string();
    // Messages of a match that is neither current nor being joined are dropped, such as late ones
    // from a room just left.
    if (match_id.empty() || (match_id != _match_id && match_id != _joining)) return;
    auto body = base64_decode(msg.get("data_b64").as_string());
    if (!body) return;
    const int64_t op = msg.get("op_code").as_int(-1);
    int64_t from = 0;
    const std::string sender = msg.get("presence").get("user_id").as_string();
    if (!sender.empty())
        for (const auto& [peer, info] : _peers)
            if (info.user_id == sender) from = peer;
    if (op == OP_ROSTER) {
        // Rosters are the server's own; a member cannot send one.
        if (msg.has("presence")) return;
        auto list = Var::parse(*body);
        if (list) _on_roster(*list);
        return;
    }
    // While a join is in flight only its roster is taken; other ops wait for `_entered` to set
    // `_match_id`, and those arriving earlier are dropped.
    if (match_id != _match_id) return;
    _on_room_message(op, from, *body);
}

// A handler set for the op comes first, then the built-in snapshot and input parsing, then the
// general event. Rosters are refused here, so an attached room gets its members from `set_roster`
// alone. A body of 65536 bytes passes, one of 65537 does not.
void Online::_on_room_message(int64_t op, int64_t from_peer, std::string_view body) {
    // After a local leave the transport's receiver may still be running (it
    // may be the one that left): out of the room nothing more is heard.
    if (!in_room() || op == OP_ROSTER || body.size() > MAX_ROOM_BODY) return;
    if (op == OP_START) {
        // One start per match: a second, or the replay after a rejoin, is not
        // a new run.
        if (_start_taken == _room_id) return;
        _start_taken = _room_id;
    }
    auto handler = _op_handlers.find(op);
    if (handler != _op_handlers.end()) {
        // Copied: the handler may replace itself.
        OpHandler h = handler->second;
        h(from_peer, std::string(body));
    } else if (op == NetOp::SNAPSHOT) {
        if (auto snap = NetSnapshot::from_bytes(body)) _events.net_snapshot_received.emit(*snap);
    } else if (op == NetOp::INPUT) {
        std::optional<Var> parsed = Var::parse(body);
        if (parsed && parsed->is_dict()) _events.net_input_received.emit(from_peer, NetInput::from_dict(*parsed));
    } else {
        _events.net_event_received.emit(op, object_of(body), from_peer);
    }
    // Comes after the dispatch, so whoever handles the end of the match still finds the room and
    // its peers.
    if (op == OP_END) leave_room();
}

// --- A room over an attached transport --------------------------------------------

void Online::attach_room(RoomTransport& transport, std::string room_id) {
    // The previous transport is told to stop first, or its messages would be taken as coming from
    // the new room.
    if (_transport && _transport != &transport) _transport->set_receiver({});
    _transport = &transport;
    _room_id = std::move(room_id);
    _transport->set_receiver(
        [this](int64_t op, int64_t from, std::string_view body) { _on_room_message(op, from, body); });
}

// The new roster is stored before any signal, so listeners read the new state. With local peer 1,
// going from {1, 2} to {1, 3} announces that 2 left, then that 3 joined; the local peer is never
// announced.
void Online::set_roster(int64_t local_peer, bool hosting, std::map<int64_t, Peer> peers) {
    std::map<int64_t, Peer> old = std::move(_peers);
    _peers = std::move(peers);
    _local_peer_id = local_peer;
    _is_host = hosting;
    if (hosting)
        if (auto self = _peers.find(local_peer); self != _peers.end()) self->second.host = true;
    for (const auto& [peer, info] : old)
        if (peer != _local_peer_id && !_peers.count(peer)) _events.peer_left.emit(peer);
    for (const auto& [peer, info] : _peers)
        if (peer != _local_peer_id && !old.count(peer)) _events.peer_joined.emit(peer, info.name);
}

void Online::detach_room() {
    // Must precede `leave_room`, which sets `_transport` to null.
    if (_transport) _transport->set_receiver({});
    leave_room();
}

// Replaces the whole list and announces the difference, joins first and in roster order. With
// peers {1, 2} known, entries 1, 3, 3, 0 leave {1, 3}: the repeated 3 and the invalid 0 are
// skipped, 3 joins and 2 leaves.
void Online::_on_roster(const Var& list) {
    if (!list.is_array()) return;
    std::vector<int64_t> old;
    for (const auto& [peer, info] : _peers) old.push_back(peer);
    _peers.clear();
    std::vector<int64_t> order;
    for (const Var& e : list.as_array()) {
        const int64_t peer = e.get("peer").as_int(0);
        if (peer < 1 || peer > MAX_PEER || _peers.count(peer)) continue;
        _peers[peer] = Peer{e.get("name").as_string(), e.get("user_id").as_string(), e.get("host").as_bool()};
        order.push_back(peer);
        // The server tells players their own peer id and role only through the entry with their
        // user id. Without such an entry both keep their earlier values.
        if (!user_id.empty() && e.get("user_id").as_string() == user_id) {
            _local_peer_id = peer;
            _is_host = e.get("host").as_bool();
        }
    }
    for (int64_t peer : order)
        if (std::find(old.begin(), old.end(), peer) == old.end()) _events.peer_joined.emit(peer, _peers[peer].name);
    for (int64_t peer : old)
        if (!_peers.count(peer)) _events.peer_left.emit(peer);
}

// --- Losing the socket ------------------------------------------------------------

void Online::_on_socket_closed() {
    _retire_socket();
    // The server dropped the search with the socket.
    _ticket.clear();
    if (_match_id.empty()) return;
    if (_is_host) {
        // The run lives on this side: no one can be waited for.
        _events.net_event_received.emit(OP_END, Var::dict({{"reason", "disconnected"}}), 0);
        leave_room();
        return;
    }
    // A loop already running reconnects by itself, so a socket lost during one of its tries must
    // not start a second.
    if (!_rejoining) _rejoin(_match_id, _room_code).detach();
}

void Online::advance_room_time(double dt) {
    if (_room_wait < 0.0) return;
    _room_wait -= dt;
    if (_room_wait <= 0.0) {
        // Reset before the signal, so that a new wait set while it is being emitted is not
        // overwritten.
        _room_wait = -1.0;
        _room_wait_over.emit();
    }
}

// Wraps the tries so that the flag is cleared whichever way they end. Both strings are taken by
// value, because leaving the room clears the members they came from.
Task<void> Online::_rejoin(std::string match_id, std::string code) {
    _rejoining = true;
    co_await _rejoin_tries(std::move(match_id), std::move(code));
    _rejoining = false;
}

Task<void> Online::_rejoin_tries(std::string match_id, std::string code) {
    for (int i = 1; i <= REJOIN_TRIES; ++i) {
        // The waits grow from 1 to 6 seconds, 21 in all, besides the time the connects and joins
        // take. `advance_room_time` counts them down.
        _room_wait = static_cast<double>(i);
        co_await wait_signal(_room_wait_over);
        // The player left, or went into another room: this loop is over.
        if (_match_id != match_id) co_return;
        bool connected = co_await _ensure_socket();
        if (_match_id != match_id) co_return;
        if (!connected) continue;
        bool joined = co_await _join_match(match_id);
        if (_match_id != match_id) co_return;
        if (joined) {
            // The match is the same, so the start mark survives and an op 5 replayed by the server
            // does not begin a second run.
            _entered(match_id, code);
            co_return;
        }
    }
    if (_match_id != match_id) co_return;
    log_warning("Online: the room could not be rejoined");
    // The run is told of the end while the player still counts as in the room; `leave_room` then
    // clears it and emits `room_left`.
    _events.net_event_received.emit(OP_END, Var::dict({{"reason", "disconnected"}}), 0);
    leave_room();
}

}  // namespace fw
