#pragma once
// What the realtime socket says, apart from the transport: who may open one
// (a valid session token), what happens when one opens and closes (presence
// for the user's friends) and the answer to each message.
//
// Another node opens the same socket on "/v1/link" for one of its players
// whose room lives here (node_links.hpp): it carries that player's room
// messages only and is no sign of the player being online here.
//
// Messages are JSON text objects. From the client:
//   {"cid": "7", "op": "ping"}                       -> {"cid": "7", "op": "pong"}
//   {"cid": ..., "op": "status"}                     -> {"cid", "op": "status", "online": [friend ids]}
//   {"cid", "op": "match_join", "match_id"}          -> {"cid", "op": "match", "match_id", "code", "peer", "host"}
//   {"cid", "op": "match_leave", "match_id"}         -> {"cid", "op": "match_left"}
//   {"op": "match_data", "match_id", "op_code", "data_b64"}  (no answer; see rooms.hpp)
//   {"cid", "op": "matchmaker_add", "query", "min_count", "max_count", "string_properties"}
//                                                    -> {"cid", "op": "matchmaker_ticket", "ticket"}
//   {"cid", "op": "matchmaker_remove", "ticket"}     -> {"cid", "op": "matchmaker_removed"}
//   {"cid", "op": "channel_join", "target": group id, "type": 3} -> {"cid", "op": "channel", "channel_id"}
//   {"cid", "op": "channel_leave", "channel_id"}     -> {"cid", "op": "channel_left"}
//   {"cid", "op": "channel_history", "channel_id", "limit"}
//                                                    -> {"cid", "op": "channel_history", "messages": [newest first]}
//   {"cid", "op": "channel_write", "channel_id", "content": {"emote": id}}
//                                                    -> {"cid", "op": "channel_ack", "message_id", "create_time"}
//   (group channels only, for the group's members; a player writes once per 1.5 s)
//   match_create                                     -> {"cid", "error": {"code": "not_implemented", ...}}
// From the server, unasked:
//   {"op": "notification", "code": 101, "body": {...}}
//   {"op": "presence", "user_id": "...", "online": true}
//   {"op": "match_data", "match_id", "op_code", "data_b64", "presence"?}
//   {"op": "matchmaker_matched", "ticket", "match_id", "users"}
//   {"op": "channel_message", "channel_id", "message_id", "sender_id", "username", "content", "create_time"}

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "api/context.hpp"
#include "http/http_server.hpp"
#include "realtime/hub.hpp"
#include "realtime/relay.hpp"

namespace fw::server {

class Realtime {
public:
    // With a running relay, messages for users also go to the other nodes.
    Realtime(Context& ctx, Hub& hub, Relay* relay = nullptr) : _ctx(ctx), _hub(hub), _relay(relay) {}

    // The user id of a request allowed to open a socket; none otherwise.
    std::optional<std::string> authenticate(const HttpRequest& req);
    void opened(const std::shared_ptr<RealtimeSocket>& socket);
    void closed(const RealtimeSocket& socket);
    // The answer to one message of the socket ("" for none).
    std::string message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& text);
    // The same answer for a room's "match_data", which touches no database
    // and may be answered on the network thread; none for any other message.
    std::optional<std::string> quick_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& text);

    // Sends a notification to a user's open sockets.
    void notify(const std::string& user_id, int code, const Json& body);

private:
    // The answer to a parsed message; `cid` is set as soon as it is known.
    std::string answer(const std::shared_ptr<RealtimeSocket>& socket, const Json& msg, const std::string& text,
                       Json& cid);
    std::string failed(const Json& cid, const std::exception& e);
    void tell_friends(const std::string& user_id, bool online);
    std::string room_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& op, const Json& cid,
                             const Json& msg, const std::string& text);
    std::string linked_room_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& op,
                                    const Json& cid, const std::string& match_id, const std::string& node,
                                    const std::string& text);
    // The node a room message goes on to through a link; "" for a room of this node.
    std::string linked_node(const RealtimeSocket& socket, const std::string& match_id) const;
    // A room message's bytes to this node's room.
    void relay_here(const RealtimeSocket& socket, const std::string& match_id, int64_t op_code, std::string_view b64);
    std::string channel_message(const std::string& user_id, const std::string& op, const Json& cid, const Json& msg);
    // To the user's sockets on this node and, through the relay, on the others.
    void deliver(const std::string& user_id, const std::string& text);
    Context& _ctx;
    Hub& _hub;
    Relay* _relay;
    // When each player last wrote to a channel (Unix ms).
    std::mutex _writes_mutex;
    std::unordered_map<std::string, int64_t> _last_write;
};

}  // namespace fw::server
