#pragma once
// What the realtime socket says, apart from the transport: who may open one
// (a valid session token), what happens when one opens and closes (presence
// for the user's friends) and the answer to each message.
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
//   match_create, channel_join, channel_leave, channel_history, channel_write
//                                                    -> {"cid", "error": {"code": "not_implemented", ...}}
//                                                       until the features that serve them are built
// From the server, unasked:
//   {"op": "notification", "code": 101, "body": {...}}
//   {"op": "presence", "user_id": "...", "online": true}
//   {"op": "match_data", "match_id", "op_code", "data_b64", "presence"?}
//   {"op": "matchmaker_matched", "ticket", "match_id", "users"}

#include <optional>
#include <string>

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

    // Sends a notification to a user's open sockets.
    void notify(const std::string& user_id, int code, const Json& body);

private:
    void tell_friends(const std::string& user_id, bool online);
    std::string room_message(const std::shared_ptr<RealtimeSocket>& socket, const std::string& op, const Json& cid,
                             const Json& msg);
    // To the user's sockets on this node and, through the relay, on the others.
    void deliver(const std::string& user_id, const std::string& text);
    Context& _ctx;
    Hub& _hub;
    Relay* _relay;
};

}  // namespace fw::server
