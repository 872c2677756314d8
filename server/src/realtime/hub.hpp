#pragma once
// The realtime sockets open on this node, by user: presence ("is this user
// connected?") and delivery of server messages to every socket of a user.
// Safe from any thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fw::server {

// One open socket, as the hub sees it.
class RealtimeSocket {
public:
    virtual ~RealtimeSocket() = default;
    // Queues a text message; a socket that cannot keep up is closed.
    virtual void send(std::string text) = 0;
    virtual const std::string& user_id() const = 0;
};

class Hub {
public:
    // True when this is the user's first open socket.
    bool add(const std::shared_ptr<RealtimeSocket>& socket);
    // True when that was the user's last one.
    bool remove(const RealtimeSocket* socket);
    bool online(const std::string& user_id) const;
    // Sends to every open socket of the user; false when there is none.
    bool send(const std::string& user_id, const std::string& text);
    size_t sockets() const;

private:
    mutable std::mutex _mutex;
    std::multimap<std::string, std::weak_ptr<RealtimeSocket>> _by_user;
};

}  // namespace fw::server
