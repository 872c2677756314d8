/*
 * Keeps this node's row in the shared database fresh and answers questions about other nodes from
 * the age of theirs. A ticker calls beat(), which writes id and address and now and then removes
 * stale rows; lookups take a row as live when it was seen within ALIVE_MS. Database errors are
 * caught here, so callers get an empty answer instead of an exception.
 */
#include "realtime/nodes.hpp"

#include <chrono>

#include "auth/crypto.hpp"

namespace fw::server {

Nodes::Nodes(Context& ctx) : _ctx(ctx), _id(random_hex(8)) {
    try {
        // A SQLite database has one node: rows left by one that stopped
        // without removing them (a crash) name no one now.
        if (_ctx.store.pool().backend() == "sqlite") _ctx.store.forget_nodes_seen_before(_ctx.now_ms() + 1);
    } catch (const std::exception& e) {
        _ctx.log.warn("old node rows not removed", {{"error", e.what()}});
    }
    beat();
    _beats = std::make_unique<Ticker>(std::chrono::milliseconds(BEAT_MS), [this] { beat(); });
}

Nodes::~Nodes() {
    _beats.reset();
    try {
        // Leaving for good: this node's players are not online here any more.
        _ctx.store.presence_clear(_id);
    } catch (const std::exception&) {
        // The database is gone; the others forget this node when it stops beating.
    }
}

void Nodes::set_address(Store::NodeAddress at) {
    {
        std::lock_guard lock(_mutex);
        _address = std::move(at);
    }
    // Outside the lock, since beat() takes the same mutex; the new address is thus published
    // without waiting for the ticker.
    beat();
}

void Nodes::beat() {
    Store::NodeAddress address;
    {
        // Copied so that the mutex is not held during the database call.
        std::lock_guard lock(_mutex);
        address = _address;
    }
    try {
        _ctx.store.node_seen(_id, address);
        const int64_t now = _ctx.now_ms();
        // A quarter of FORGET_MS is 15 s, so with a beat every 2 s the clean-up comes at about
        // every eighth.
        if (now - _last_forget >= FORGET_MS / 4) {
            _last_forget = now;
            _ctx.store.forget_nodes_seen_before(now - FORGET_MS);
        }
    } catch (const std::exception& e) {
        _ctx.log.warn("node heartbeat not written", {{"error", e.what()}});
    }
}

std::optional<Store::NodeAddress> Nodes::address_of(const std::string& node) {
    if (node.empty() || node == _id) return std::nullopt;
    try {
        // ALIVE_MS spans five beats, so a few missed ones do not make a node count as gone.
        auto address = _ctx.store.node_address(node, _ctx.now_ms() - ALIVE_MS);
        if (address && address->address.empty()) return std::nullopt;  // not listening yet
        return address;
    } catch (const std::exception& e) {
        _ctx.log.warn("node address not read", {{"error", e.what()}});
        return std::nullopt;
    }
}

void Nodes::user_online(const std::string& user_id) {
    try {
        _ctx.store.presence_add(user_id, _id);
    } catch (const std::exception& e) {
        _ctx.log.warn("presence not recorded", {{"error", e.what()}});
    }
}

void Nodes::user_offline(const std::string& user_id) {
    try {
        _ctx.store.presence_remove(user_id, _id);
    } catch (const std::exception& e) {
        _ctx.log.warn("presence not removed", {{"error", e.what()}});
    }
}

std::vector<std::string> Nodes::online_elsewhere(const std::vector<std::string>& users) {
    try {
        return _ctx.store.online_elsewhere(users, _id, _ctx.now_ms() - ALIVE_MS);
    } catch (const std::exception& e) {
        _ctx.log.warn("presence on other nodes not read", {{"error", e.what()}});
        return {};
    }
}

}  // namespace fw::server
