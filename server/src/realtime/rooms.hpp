#pragma once
// Co-op rooms of this node: the matchmaker, rooms made by "create_room" and
// found by code, each room's members with their peer ids and host, and the
// relay of the members' messages. Safe from any thread; a timer thread forms
// matches that waited long enough and ends what a dropped socket left behind.
// A member connected to another node is here through that node's link
// (node_links.hpp), a socket like any other to these rules.
//
// On the socket (realtime.hpp) a room message is
//   {"op": "match_data", "match_id", "op_code", "data_b64"}   (base64 bytes)
// and arrives as the same with "presence" {"user_id", "username"} for a
// member's message (none for the server's own: op 9 rosters, op 6 ends).
//
// Relay rules: a host message starts with a target byte (a peer id, 0 for
// every other member) that is cut off; a member's message goes to the host,
// and its ops 4 and 7 to the other members too. A member's ops 2, 5, 6, 41
// and anyone's op 9 are dropped, as are messages over MAX_DATA bytes, over a
// member's rate or for a peer not in the room; each drop is counted.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/context.hpp"
#include "core/json_input.hpp"
#include "core/ticker.hpp"
#include "realtime/hub.hpp"

namespace fw::server {

class Rooms {
public:
    static constexpr int64_t OP_START = 5;
    static constexpr int64_t OP_END = 6;
    static constexpr int64_t OP_ROSTER = 9;
    static constexpr size_t MAX_DATA = 64 * 1024;
    static constexpr int64_t KEEP_MS = 25'000;       // a dropped member's place, for a rejoin
    static constexpr int64_t MATCH_WAIT_MS = 3'000;  // a match with the fewest players after this
    static constexpr double MEMBER_RATE = 120.0;     // messages per second (a bucket of twice that)
    static constexpr size_t CODE_LENGTH = 6;
    // Upper-case letters and digits without the look-alikes 0/O and 1/I.
    static constexpr const char* CODE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    struct Options {
        int64_t keep_ms = KEEP_MS;
        int64_t match_wait_ms = MATCH_WAIT_MS;
        double member_rate = MEMBER_RATE;
    };

    Rooms(Context& ctx, Options options);
    ~Rooms();
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // --- Remote calls ---------------------------------------------------------
    // {"match_id", "code"} of a new room the caller hosts; `max` clamped to 2..4.
    Json create_room(const std::string& user_id, int64_t max);
    // {"match_id"} of the open room with this code; ApiError "room_not_found",
    // "room_closed" or "room_full" otherwise.
    Json find_room(const std::string& user_id, const std::string& code);
    // Whether the code names an open room the user is in.
    bool is_open_room_of(const std::string& user_id, const std::string& code);

    // --- Socket operations ------------------------------------------------------
    // Sends the joiner {"cid", "op": "match", "match_id", "code", "peer",
    // "host"}, then the roster; ApiError when refused.
    void join(const std::shared_ptr<RealtimeSocket>& socket, const std::string& username, const std::string& match_id,
              const Json& cid);
    // The reply body of each (ApiError when refused).
    void leave(const std::string& user_id, const std::string& match_id);
    // Leaves whatever room of this node the user is in.
    void leave_all(const std::string& user_id);
    // Relays one message; false when it was dropped.
    bool data(const RealtimeSocket& socket, const std::string& match_id, int64_t op, const std::string& bytes);
    // Answers {"ticket"} on the socket itself, before any match it ends in.
    void matchmaker_add(const std::shared_ptr<RealtimeSocket>& socket, const std::string& username,
                        const std::string& query, int64_t min, int64_t max, const Json& properties, const Json& cid);
    void matchmaker_remove(const std::string& user_id, const std::string& ticket);
    void socket_closed(const RealtimeSocket& socket);

    // Matches and expiries due by now (the timer thread calls it; tests may too).
    void tick();

    size_t room_count() const;
    size_t member_count() const;

    // "ABC234" and the like; exposed for the tests of the alphabet.
    static std::string make_code();
    // The code as players type it, made canonical: trimmed and upper-cased.
    static std::string canonical_code(const std::string& typed);
    // The node a match id names: its rooms' ids end in "." and its id.
    static std::string node_of(const std::string& match_id);

private:
    struct Member {
        std::string user_id;
        std::string name;
        std::string presence;  // {"user_id", "username"} as JSON text, for its relayed messages
        int64_t peer = 0;
        std::weak_ptr<RealtimeSocket> socket;
        const RealtimeSocket* socket_ptr = nullptr;  // to find the member of a closing socket
        int64_t joined_ms = 0;
        int64_t dropped_ms = -1;  // >= 0 while its place is kept
        double tokens = 0;
        int64_t tokens_at = 0;
        bool connected() const { return dropped_ms < 0; }
    };
    struct Room {
        std::string id;
        std::string code;  // empty for a matchmaker room
        int64_t max = 4;
        std::string host;  // user id
        bool open = true;
        bool started = false;
        std::string start_body;  // the host's op 5, for members who join later
        int64_t created_ms = 0;
        int64_t empty_since = -1;
        std::vector<Member> members;  // in joining order
        Member* member(const std::string& user_id);
    };
    struct Ticket {
        std::string id;
        std::string user_id;
        std::string name;
        std::weak_ptr<RealtimeSocket> socket;
        const RealtimeSocket* socket_ptr = nullptr;
        std::string want_mode;  // "" for the query "*"
        std::string mode;       // the ticket's own "mode" property
        int64_t min = 2;
        int64_t max = 4;
        int64_t created_ms = 0;
    };

    Room& new_room(const std::string& host, int64_t max, const std::string& code);
    void remove_member(Room& room, const std::string& user_id);
    void close_room(Room& room, bool tell);
    void host_gone(Room& room);
    void send_roster(Room& room, const Member* only = nullptr);
    static std::string relay_text(const std::string& match_id, int64_t op, std::string_view bytes,
                                  const std::string* presence);
    void send_to(const Member& m, const std::string& match_id, int64_t op, const std::string& bytes,
                 const Member* from);
    void withdraw_tickets(const std::string& user_id);
    void leave_all_but(const std::string& user_id, const std::string& keep_match);
    void form_matches(int64_t now);
    bool take_token(Member& m, int64_t now);
    void drop(const char* reason);
    void erase_closed();
    size_t member_count_locked() const;
    int64_t now() const { return _ctx.now_ms(); }

    Context& _ctx;
    Options _options;
    std::string _node;
    mutable std::mutex _mutex;
    std::map<std::string, Room> _rooms;           // by match id
    std::map<std::string, std::string> _room_of;  // user id -> match id (one room per player)
    std::vector<Ticket> _tickets;                 // oldest first
    std::map<std::string, int64_t> _closed;       // recently closed match ids -> when
    std::vector<std::string> _to_erase;           // closed since the last erase_closed
    size_t _members = 0;                          // in every room, kept as they come and go
    std::unique_ptr<Ticker> _timer;               // the matchmaker's and the rooms' clock
};

}  // namespace fw::server
