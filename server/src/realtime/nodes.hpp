#pragma once
// This node among the server nodes on one database: its id (the suffix of
// its rooms' match ids), the address the others reach it at, a heartbeat
// that tells them it is alive, and which players have a realtime socket open
// on some other live node. A node that stops beating is taken for gone: its
// players are offline and its rooms unreachable.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/context.hpp"
#include "core/ticker.hpp"
#include "store/store.hpp"

namespace fw::server {

class Nodes {
public:
    static constexpr int64_t BEAT_MS = 2'000;
    // A node not seen for this long is taken for gone.
    static constexpr int64_t ALIVE_MS = 10'000;
    // A gone node's rows are removed after this.
    static constexpr int64_t FORGET_MS = 60'000;

    // Records this node at once (the heartbeat goes on in a thread of its own).
    explicit Nodes(Context& ctx);
    ~Nodes();
    Nodes(const Nodes&) = delete;
    Nodes& operator=(const Nodes&) = delete;

    const std::string& id() const { return _id; }
    // Once the node listens: where the others reach it ("" until then).
    void set_address(Store::NodeAddress at);
    // The address of a live node; none for a gone or unknown one (or this one).
    std::optional<Store::NodeAddress> address_of(const std::string& node);

    // A user's first socket on this node opened, or its last one closed.
    void user_online(const std::string& user_id);
    void user_offline(const std::string& user_id);
    // Those of `users` connected to another live node.
    std::vector<std::string> online_elsewhere(const std::vector<std::string>& users);

    // One heartbeat now (the thread calls it; tests may too).
    void beat();

private:
    Context& _ctx;
    std::string _id;
    int64_t _last_forget = 0;
    std::mutex _mutex;
    Store::NodeAddress _address;  // under _mutex
    std::unique_ptr<Ticker> _beats;
};

}  // namespace fw::server
