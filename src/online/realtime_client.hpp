#pragma once
// RealtimeClient: one realtime socket to the game server, opened with a
// session. The socket lives on a thread of its own; what arrives is handed
// over on the game thread by `pump()`, as call replies (matched by "cid")
// and as the server's own messages: notifications (a code and a JSON body)
// and friends' presence.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/data/var.hpp"
#include "engine/signal/signal.hpp"
#include "engine/task/task.hpp"
#include "online/backend_client.hpp"

namespace fw {

class RealtimeClient {
public:
    RealtimeClient(std::string host, int port, std::string scheme);
    ~RealtimeClient();
    RealtimeClient(const RealtimeClient&) = delete;
    RealtimeClient& operator=(const RealtimeClient&) = delete;

    // Opens the socket; false when the server refuses the session or cannot be reached.
    Task<bool> connect(BackendSession session);
    bool is_connected() const { return _connected; }
    // Sends {"cid", "op", ...body} and awaits the reply record (holding
    // "error" {code, message} when the server refused); none when the socket
    // is closed or closes first.
    Task<std::optional<Var>> call(std::string op, Var body = Var::dict());
    // Sends {"op", ...body} and expects no reply (room messages).
    void send(std::string op, Var body = Var::dict());
    void close();

    // Group chat channels. The channel id of the target's channel ("" when
    // refused or the socket closed).
    Task<std::string> join_channel(std::string target, int64_t type, bool persistence, bool hidden);
    Task<bool> leave_channel(std::string channel_id);
    // The channel's newest messages, newest first; none on failure.
    Task<std::optional<Var>> channel_history(std::string channel_id, int64_t limit);
    // True when the server took the message.
    Task<bool> write_channel(std::string channel_id, std::string content);
    // Delivers what arrived. Game thread only.
    void pump();

    Signal<int64_t, Var> notification;   // code, body
    Signal<std::string, bool> presence;  // user id, online
    // Co-op rooms: {"match_id", "op_code", "data_b64", "presence"?} and
    // {"ticket", "match_id", "users"}.
    Signal<const Var&> match_data;
    Signal<const Var&> matchmaker_matched;
    // A channel's new message: {"channel_id", "message_id", "sender_id",
    // "username", "content", "create_time"}.
    Signal<const Var&> channel_message;
    Signal<> closed;  // the socket closed (by either side)

    struct Io;

private:
    std::string _host;
    int _port;
    std::string _scheme;
    bool _connected = false;
    uint64_t _next_cid = 1;
    std::map<uint64_t, std::unique_ptr<Signal<std::optional<Var>>>> _calls;
    std::unique_ptr<Signal<bool>> _connecting;
    std::unique_ptr<Io> _io;
};

}  // namespace fw
