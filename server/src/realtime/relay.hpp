#pragma once
// The relay between server nodes on one PostgreSQL database: a message for a
// user is published with NOTIFY, and every node hands it to that user's
// sockets if it holds any, so presence messages and notifications reach
// players connected to any node. Messages a node published itself are
// delivered by it directly and skipped when they come back.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "store/db.hpp"

namespace fw::server {

class Relay {
public:
    using Deliver = std::function<void(const std::string& user_id, const std::string& text)>;
    // Listens on the database at `url` (PostgreSQL only); false with the
    // reason in *error when it cannot.
    bool start(const std::string& url, Deliver deliver, std::string* error);
    // Publishes through the pool's database; messages too large for NOTIFY
    // stay on this node.
    void publish(Pool& pool, const std::string& user_id, const std::string& text);
    void stop();
    ~Relay() { stop(); }
    bool running() const { return _thread.joinable(); }

private:
    std::string _node;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace fw::server
