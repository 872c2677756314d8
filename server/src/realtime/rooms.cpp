#include "realtime/rooms.hpp"

#include <algorithm>
#include <chrono>
#include <random>

#include "auth/crypto.hpp"
#include "core/api_error.hpp"
#include "engine/data/base64.hpp"
#include "realtime/node_links.hpp"
#include "realtime/nodes.hpp"

namespace fw::server {
namespace {

constexpr int64_t MIN_PLAYERS = 2;
constexpr int64_t MAX_PLAYERS = 4;
constexpr int64_t CLOSED_REMEMBERED_MS = 10 * 60 * 1000;
constexpr const char* MODE_QUERY = "+properties.mode:";

Json roster_entry(const std::string& user_id, const std::string& name, int64_t peer, bool host) {
    return Json{{"peer", peer}, {"name", name}, {"user_id", user_id}, {"host", host}};
}

}  // namespace

Rooms::Member* Rooms::Room::member(const std::string& user_id) {
    for (auto& m : members)
        if (m.user_id == user_id) return &m;
    return nullptr;
}

Rooms::Rooms(Context& ctx, Options options)
    : _ctx(ctx), _options(options), _node(ctx.nodes ? ctx.nodes->id() : random_hex(8)) {
    // A SQLite database has one node: codes left by one that stopped without
    // freeing them (a crash) name no room now.
    if (_ctx.store.pool().backend() == "sqlite") _ctx.store.release_node_codes("");
    _timer = std::make_unique<Ticker>(std::chrono::milliseconds(50), [this] {
        try {
            tick();
        } catch (const std::exception& e) {
            _ctx.log.warn("room timer failed", {{"error", e.what()}});
        }
    });
}

Rooms::~Rooms() {
    _timer.reset();
    try {
        _ctx.store.release_node_codes(_node);
    } catch (const std::exception&) {
        // The database is gone with the node; its codes go with the rows' node.
    }
}

std::string Rooms::make_code() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const std::string alphabet = CODE_ALPHABET;
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string code;
    for (size_t i = 0; i < CODE_LENGTH; ++i) code += alphabet[pick(rng)];
    return code;
}

std::string Rooms::node_of(const std::string& match_id) {
    const size_t dot = match_id.rfind('.');
    return dot == std::string::npos ? std::string() : match_id.substr(dot + 1);
}

std::string Rooms::canonical_code(const std::string& typed) {
    const char* ws = " \t\r\n";
    std::string s = typed;
    s.erase(0, s.find_first_not_of(ws));
    s.erase(s.find_last_not_of(ws) + 1);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

Rooms::Room& Rooms::new_room(const std::string& host, int64_t max, const std::string& code) {
    std::string id = random_hex(16) + "." + _node;
    Room& r = _rooms[id];
    r.id = id;
    r.code = code;
    r.max = max;
    r.host = host;
    r.created_ms = now();
    r.empty_since = r.created_ms;
    return r;
}

// --- Remote calls ---------------------------------------------------------------

Json Rooms::create_room(const std::string& user_id, int64_t max) {
    max = std::clamp<int64_t>(max, MIN_PLAYERS, MAX_PLAYERS);
    std::lock_guard lock(_mutex);
    // The creator is leaving whatever it waited for: its search ends here.
    withdraw_tickets(user_id);
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string code = make_code();
        Room& r = new_room(user_id, max, code);
        if (_ctx.store.claim_room_code(code, r.id, _node, user_id)) {
            Json out{{"match_id", r.id}, {"code", code}};
            _ctx.metrics.set_rooms(static_cast<int64_t>(_rooms.size()));
            return out;
        }
        _rooms.erase(r.id);
    }
    throw ApiError(503, "unavailable", "no free room code; try again");
}

Json Rooms::find_room(const std::string& user_id, const std::string& typed) {
    (void)user_id;
    const std::string code = canonical_code(typed);
    if (code.empty() || code.size() > 8) throw not_found("no open room has that code");
    auto row = _ctx.store.room_code(code);
    if (!row) throw ApiError(404, "room_not_found", "no open room has that code");
    std::lock_guard lock(_mutex);
    auto it = _rooms.find(row->match_id);
    if (it == _rooms.end()) {
        if (row->node == _node || _closed.count(row->match_id)) throw conflict("room_closed", "that room has closed");
        // The room lives on another node, which a join reaches through a
        // link; that node refuses a full or closed room then.
        if (_ctx.nodes && _ctx.links && _ctx.nodes->address_of(row->node)) return Json{{"match_id", row->match_id}};
        throw ApiError(503, "room_elsewhere", "the server node of that room cannot be reached; try again later");
    }
    Room& r = it->second;
    if (!r.open) throw conflict("room_closed", "that room has closed");
    if (static_cast<int64_t>(r.members.size()) >= r.max && !r.member(user_id))
        throw conflict("room_full", "that room is full");
    return Json{{"match_id", r.id}};
}

bool Rooms::is_open_room_of(const std::string& user_id, const std::string& typed) {
    const std::string code = canonical_code(typed);
    if (code.empty()) return false;
    {
        std::lock_guard lock(_mutex);
        auto mine = _room_of.find(user_id);
        if (mine != _room_of.end()) {
            auto it = _rooms.find(mine->second);
            return it != _rooms.end() && it->second.open && it->second.code == code;
        }
    }
    // In a room of another node through this node's link: the code's row
    // names that room while it is open.
    auto linked = _ctx.links ? _ctx.links->match_of(user_id) : std::nullopt;
    if (!linked || code.size() > 8) return false;
    auto row = _ctx.store.room_code(code);
    return row && row->match_id == *linked;
}

// --- Membership -----------------------------------------------------------------

void Rooms::join(const std::shared_ptr<RealtimeSocket>& socket, const std::string& username,
                 const std::string& match_id, const Json& cid) {
    const std::string& user = socket->user_id();
    std::lock_guard lock(_mutex);
    auto it = _rooms.find(match_id);
    if (it == _rooms.end() || !it->second.open) {
        if (it != _rooms.end() || _closed.count(match_id)) throw conflict("room_closed", "that room has closed");
        throw ApiError(404, "room_not_found", "no such room");
    }
    Room& r = it->second;
    withdraw_tickets(user);
    Member* m = r.member(user);
    const bool rejoin = m != nullptr;
    if (!m) {
        if (static_cast<int64_t>(r.members.size()) >= r.max) throw conflict("room_full", "that room is full");
        leave_all_but(user, match_id);
        int64_t peer = 1;
        while (std::any_of(r.members.begin(), r.members.end(), [peer](const Member& o) { return o.peer == peer; }))
            ++peer;
        Member fresh;
        fresh.user_id = user;
        fresh.peer = peer;
        fresh.joined_ms = now();
        fresh.tokens = _options.member_rate * 2;
        fresh.tokens_at = fresh.joined_ms;
        r.members.push_back(std::move(fresh));
        ++_members;
        m = &r.members.back();
        _room_of[user] = match_id;
    }
    m->name = username;
    m->presence = Json{{"user_id", user}, {"username", username}}.dump();
    m->socket = socket;
    m->socket_ptr = socket.get();
    m->dropped_ms = -1;
    r.empty_since = -1;
    // A room whose host left before anyone came is handed to the first to
    // come; otherwise its creator hosts, whenever it arrives.
    if (r.host.empty()) r.host = user;
    // The answer first, so the joiner knows its room before its roster.
    socket->send(Json{{"cid", cid},
                      {"op", "match"},
                      {"match_id", r.id},
                      {"code", r.code},
                      {"peer", m->peer},
                      {"host", r.host == user}}
                     .dump());
    // Everyone hears of a new member; a rejoiner alone needs the roster again.
    send_roster(r, rejoin ? m : nullptr);
    if (r.started && r.host != user) {
        const Member* host = r.member(r.host);
        send_to(*m, r.id, OP_START, r.start_body, host);
    }
    _ctx.metrics.set_members(static_cast<int64_t>(member_count_locked()));
}

void Rooms::leave(const std::string& user_id, const std::string& match_id) {
    std::lock_guard lock(_mutex);
    auto it = _rooms.find(match_id);
    if (it == _rooms.end() || !it->second.member(user_id)) return;
    remove_member(it->second, user_id);
    erase_closed();
}

void Rooms::leave_all(const std::string& user_id) {
    std::lock_guard lock(_mutex);
    leave_all_but(user_id, "");
    erase_closed();
}

void Rooms::leave_all_but(const std::string& user_id, const std::string& keep_match) {
    auto mine = _room_of.find(user_id);
    if (mine == _room_of.end() || mine->second == keep_match) return;
    auto it = _rooms.find(mine->second);
    if (it != _rooms.end() && it->second.member(user_id)) remove_member(it->second, user_id);
    _room_of.erase(user_id);
}

void Rooms::remove_member(Room& room, const std::string& user_id) {
    const size_t before = room.members.size();
    room.members.erase(
        std::remove_if(room.members.begin(), room.members.end(), [&](const Member& m) { return m.user_id == user_id; }),
        room.members.end());
    _members -= before - room.members.size();
    auto mine = _room_of.find(user_id);
    if (mine != _room_of.end() && mine->second == room.id) _room_of.erase(mine);
    if (room.members.empty()) room.empty_since = now();
    if (user_id == room.host)
        host_gone(room);
    else
        send_roster(room);
    _ctx.metrics.set_members(static_cast<int64_t>(member_count_locked()));
}

void Rooms::host_gone(Room& room) {
    if (room.started || room.members.empty()) {
        // A started run has no one to simulate it: end it for everyone.
        if (room.started) return close_room(room, true);
        room.host.clear();
        return;
    }
    // Before the start the longest-present member takes over, preferring one
    // whose socket is still open.
    const Member* next = nullptr;
    for (const Member& m : room.members) {
        if (m.user_id == room.host) continue;
        if (!next || (m.connected() && !next->connected()) ||
            (m.connected() == next->connected() && m.joined_ms < next->joined_ms))
            next = &m;
    }
    room.host = next ? next->user_id : std::string();
    send_roster(room);
}

void Rooms::close_room(Room& room, bool tell) {
    if (!room.open) return;
    room.open = false;
    // The code is freed before anyone hears of the end, so that a member told
    // finds it free, not a closed room.
    try {
        if (!room.code.empty()) _ctx.store.release_room_code(room.id);
    } catch (const std::exception& e) {
        _ctx.log.warn("room code not freed", {{"error", e.what()}});
    }
    if (tell) {
        const std::string body = Json{{"reason", "disconnected"}}.dump();
        for (const Member& m : room.members)
            if (m.user_id != room.host) send_to(m, room.id, OP_END, body, nullptr);
    }
    for (const Member& m : room.members) {
        auto mine = _room_of.find(m.user_id);
        if (mine != _room_of.end() && mine->second == room.id) _room_of.erase(mine);
    }
    _members -= room.members.size();
    room.members.clear();
    _closed[room.id] = now();
    _to_erase.push_back(room.id);
}

void Rooms::erase_closed() {
    // Only the rooms that closed: a walk over every room at each leave made
    // a busy node's lobby churn slow down with its number of rooms.
    for (const std::string& id : _to_erase) _rooms.erase(id);
    _to_erase.clear();
    _ctx.metrics.set_rooms(static_cast<int64_t>(_rooms.size()));
    _ctx.metrics.set_members(static_cast<int64_t>(member_count_locked()));
}

void Rooms::send_roster(Room& room, const Member* only) {
    Json list = Json::array();
    for (const Member& m : room.members)
        list.push_back(roster_entry(m.user_id, m.name, m.peer, m.user_id == room.host));
    const std::string body = list.dump();
    for (const Member& m : room.members)
        if (!only || &m == only) send_to(m, room.id, OP_ROSTER, body, nullptr);
}

std::string Rooms::relay_text(const std::string& match_id, int64_t op, std::string_view bytes,
                              const std::string* presence) {
    // Built by hand rather than through a JSON tree: this runs for every
    // relayed message, and a tree of a 4 KB snapshot costs more than the
    // relay itself. The keys come in the order a JSON dump gives them.
    std::string out;
    out.reserve(bytes.size() / 3 * 4 + 160 + (presence ? presence->size() : 0));
    out += "{\"data_b64\":\"";
    out += base64_encode(bytes);
    out += "\",\"match_id\":";
    out += Json(match_id).dump();
    out += ",\"op\":\"match_data\",\"op_code\":";
    out += std::to_string(op);
    if (presence) {
        out += ",\"presence\":";
        out += *presence;
    }
    out += '}';
    return out;
}

void Rooms::send_to(const Member& m, const std::string& match_id, int64_t op, const std::string& bytes,
                    const Member* from) {
    auto socket = m.socket.lock();
    if (!socket || !m.connected()) return;
    // The sender as its socket says, never as its message claims.
    socket->send(relay_text(match_id, op, bytes, from ? &from->presence : nullptr));
}

void Rooms::socket_closed(const RealtimeSocket& socket) {
    std::lock_guard lock(_mutex);
    _tickets.erase(
        std::remove_if(_tickets.begin(), _tickets.end(), [&](const Ticket& t) { return t.socket_ptr == &socket; }),
        _tickets.end());
    // A player is in one room at most: its room is found by its user.
    auto mine = _room_of.find(socket.user_id());
    if (mine == _room_of.end()) return;
    auto it = _rooms.find(mine->second);
    if (it == _rooms.end()) return;
    Room& room = it->second;
    for (Member& m : room.members) {
        if (m.socket_ptr != &socket || !m.connected()) continue;
        m.dropped_ms = now();
        m.socket.reset();
        m.socket_ptr = nullptr;
        // Its place is kept for a rejoin; a room that has not started
        // needs a host now, not in 25 s.
        if (m.user_id == room.host && !room.started) {
            const std::string old = room.host;
            host_gone(room);
            if (room.host.empty()) room.host = old;
        }
        break;
    }
}

// --- The relay ------------------------------------------------------------------

void Rooms::drop(const char* reason) {
    _ctx.metrics.relay_dropped(reason);
}

bool Rooms::take_token(Member& m, int64_t t) {
    const double burst = _options.member_rate * 2;
    m.tokens = std::min(burst, m.tokens + static_cast<double>(t - m.tokens_at) * _options.member_rate / 1000.0);
    m.tokens_at = t;
    if (m.tokens < 1.0) return false;
    m.tokens -= 1.0;
    return true;
}

bool Rooms::data(const RealtimeSocket& socket, const std::string& match_id, int64_t op, const std::string& bytes) {
    const auto started = std::chrono::steady_clock::now();
    // Under the lock only the rules and the receivers; the text is built
    // once, after it, for every receiver alike, so rooms do not queue behind
    // each other's encoding.
    std::vector<std::shared_ptr<RealtimeSocket>> to;
    std::string presence;
    std::string_view body(bytes);
    {
        std::lock_guard lock(_mutex);
        auto it = _rooms.find(match_id);
        if (it == _rooms.end() || !it->second.open) return drop("no_room"), false;
        Room& r = it->second;
        Member* from = r.member(socket.user_id());
        if (!from || !from->connected() || from->socket_ptr != &socket) return drop("not_member"), false;
        if (op == OP_ROSTER) return drop("op"), false;
        if (bytes.size() > MAX_DATA) return drop("size"), false;
        if (!take_token(*from, now())) return drop("rate"), false;
        auto add = [&to](const Member& m) {
            if (!m.connected()) return;
            if (auto s = m.socket.lock()) to.push_back(std::move(s));
        };
        if (from->user_id == r.host) {
            if (bytes.empty()) return drop("no_target"), false;
            const int64_t target = static_cast<uint8_t>(bytes[0]);
            body.remove_prefix(1);
            if (target == 0) {
                for (const Member& m : r.members)
                    if (&m != from) add(m);
            } else {
                auto peer = std::find_if(r.members.begin(), r.members.end(), [&](const Member& m) {
                    return m.peer == target && &m != from && m.connected();
                });
                if (peer == r.members.end()) return drop("no_peer"), false;
                add(*peer);
            }
            if (op == OP_START) {
                r.started = true;
                r.start_body = std::string(body);
            }
        } else {
            // Snapshots, starts, ends and the world's objects are the host's to send.
            if (op == 2 || op == OP_START || op == OP_END || op == 41) return drop("op"), false;
            const Member* host = r.member(r.host);
            if (!host || !host->connected()) return drop("no_peer"), false;
            add(*host);
            // Level-up marks and emotes are for everyone to see.
            if (op == 4 || op == 7)
                for (const Member& m : r.members)
                    if (&m != from && &m != host) add(m);
        }
        presence = from->presence;
    }
    if (!to.empty()) {
        std::string text = relay_text(match_id, op, body, &presence);
        for (size_t i = 0; i + 1 < to.size(); ++i) to[i]->send(text);
        to.back()->send(std::move(text));
    }
    _ctx.metrics.relayed(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    return true;
}

// --- The matchmaker -------------------------------------------------------------

void Rooms::matchmaker_add(const std::shared_ptr<RealtimeSocket>& socket, const std::string& username,
                           const std::string& query, int64_t min, int64_t max, const Json& properties,
                           const Json& cid) {
    Ticket t;
    if (query != "*") {
        if (query.rfind(MODE_QUERY, 0) != 0 || !is_plain_name(query.substr(std::string(MODE_QUERY).size()), 32))
            throw bad_request("the query must be \"*\" or \"+properties.mode:\" and a mode");
        t.want_mode = query.substr(std::string(MODE_QUERY).size());
    }
    if (properties.is_object() && properties.contains("mode")) {
        t.mode = get_string(properties, "mode", 32);
    }
    t.max = std::clamp<int64_t>(max, MIN_PLAYERS, MAX_PLAYERS);
    t.min = std::clamp<int64_t>(min, MIN_PLAYERS, t.max);
    t.id = random_hex(12);
    t.user_id = socket->user_id();
    t.name = username;
    t.socket = socket;
    t.socket_ptr = socket.get();
    t.created_ms = now();
    std::lock_guard lock(_mutex);
    // One search per player: a new ticket replaces the old one.
    withdraw_tickets(t.user_id);
    // The reply goes out under the lock that forming matches takes too, so a
    // client always knows its ticket before the match it ends in: the timer
    // runs on another thread and could otherwise send the match first.
    _tickets.push_back(t);
    socket->send(Json{{"cid", cid}, {"op", "matchmaker_ticket"}, {"ticket", t.id}}.dump());
}

void Rooms::matchmaker_remove(const std::string& user_id, const std::string& ticket) {
    std::lock_guard lock(_mutex);
    _tickets.erase(std::remove_if(_tickets.begin(), _tickets.end(),
                                  [&](const Ticket& t) { return t.id == ticket && t.user_id == user_id; }),
                   _tickets.end());
}

void Rooms::withdraw_tickets(const std::string& user_id) {
    _tickets.erase(
        std::remove_if(_tickets.begin(), _tickets.end(), [&](const Ticket& t) { return t.user_id == user_id; }),
        _tickets.end());
}

void Rooms::form_matches(int64_t t) {
    _tickets.erase(std::remove_if(_tickets.begin(), _tickets.end(), [](const Ticket& k) { return k.socket.expired(); }),
                   _tickets.end());
    auto accepts = [](const Ticket& a, const Ticket& b) { return a.want_mode.empty() || a.want_mode == b.mode; };
    std::vector<bool> used(_tickets.size(), false);
    for (size_t i = 0; i < _tickets.size(); ++i) {
        if (used[i]) continue;
        std::vector<size_t> group{i};
        int64_t gmax = _tickets[i].max;
        int64_t gmin = _tickets[i].min;
        for (size_t j = i + 1; j < _tickets.size() && static_cast<int64_t>(group.size()) < gmax; ++j) {
            if (used[j]) continue;
            const Ticket& c = _tickets[j];
            bool fits = static_cast<int64_t>(group.size()) < c.max;
            for (size_t g : group) fits = fits && accepts(_tickets[g], c) && accepts(c, _tickets[g]);
            if (!fits) continue;
            group.push_back(j);
            gmax = std::min(gmax, c.max);
            gmin = std::max(gmin, c.min);
        }
        const auto n = static_cast<int64_t>(group.size());
        const bool ready = n >= gmax || (t - _tickets[i].created_ms >= _options.match_wait_ms && n >= gmin);
        if (!ready) continue;
        // The oldest ticket hosts.
        Room& r = new_room(_tickets[i].user_id, gmax, "");
        Json users = Json::array();
        for (size_t g : group) users.push_back(Json{{"user_id", _tickets[g].user_id}, {"username", _tickets[g].name}});
        for (size_t g : group) {
            used[g] = true;
            if (auto s = _tickets[g].socket.lock())
                s->send(
                    Json{{"op", "matchmaker_matched"}, {"ticket", _tickets[g].id}, {"match_id", r.id}, {"users", users}}
                        .dump());
        }
    }
    size_t k = 0;
    _tickets.erase(std::remove_if(_tickets.begin(), _tickets.end(), [&](const Ticket&) { return used[k++]; }),
                   _tickets.end());
    _ctx.metrics.set_rooms(static_cast<int64_t>(_rooms.size()));
}

// --- Time -----------------------------------------------------------------------

void Rooms::tick() {
    std::lock_guard lock(_mutex);
    const int64_t t = now();
    for (auto& [id, room] : _rooms) {
        std::vector<std::string> expired;
        for (const Member& m : room.members)
            if (!m.connected() && t - m.dropped_ms >= _options.keep_ms) expired.push_back(m.user_id);
        for (const auto& user : expired)
            if (room.open) remove_member(room, user);
        if (room.open && room.members.empty() && room.empty_since >= 0 && t - room.empty_since >= _options.keep_ms)
            close_room(room, false);
    }
    form_matches(t);
    erase_closed();
    for (auto it = _closed.begin(); it != _closed.end();) {
        if (t - it->second > CLOSED_REMEMBERED_MS)
            it = _closed.erase(it);
        else
            ++it;
    }
}

size_t Rooms::member_count_locked() const {
    return _members;
}

size_t Rooms::room_count() const {
    std::lock_guard lock(_mutex);
    return _rooms.size();
}

size_t Rooms::member_count() const {
    std::lock_guard lock(_mutex);
    return member_count_locked();
}

}  // namespace fw::server
