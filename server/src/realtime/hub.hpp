#pragma once
// The realtime sockets open on this node, by user: presence ("is this user
// connected?", here or, through `set_elsewhere`, on another node) and
// delivery of server messages to every socket of a user here. Safe from any
// thread.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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
    // A link from another node carrying one player's room messages, not a
    // player's own socket.
    virtual bool node_link() const { return false; }
    // Closes the socket; its end is reported as for any other.
    virtual void disconnect() {}
};

class Hub {
public:
    // True when this is the user's first open socket.
    bool add(const std::shared_ptr<RealtimeSocket>& socket);
    // True when that was the user's last one.
    bool remove(const RealtimeSocket* socket);
    // Who of some users is connected to another node.
    using Elsewhere = std::function<std::vector<std::string>(const std::vector<std::string>&)>;
    void set_elsewhere(Elsewhere elsewhere);
    // Connected here or on another node.
    bool online(const std::string& user_id) const;
    std::set<std::string> online_among(const std::vector<std::string>& users) const;
    bool online_here(const std::string& user_id) const;
    // Sends to every open socket of the user; false when there is none.
    bool send(const std::string& user_id, const std::string& text);
    size_t sockets() const;

private:
    mutable std::mutex _mutex;
    std::multimap<std::string, std::weak_ptr<RealtimeSocket>> _by_user;
    Elsewhere _elsewhere;
};

}  // namespace fw::server
