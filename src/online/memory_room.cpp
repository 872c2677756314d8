/*
 * Turns each accepted message into one queue entry per recipient and hands entries out only in
 * deliver(). Sending goes through _route(), which applies the relay's rules; deliver() looks up
 * each recipient again, so removing a peer also drops what was waiting for it.
 */
#include "online/memory_room.hpp"

#include "contracts/net.hpp"

namespace fw {

void MemoryRoom::Endpoint::send(uint8_t target, int64_t op, std::string_view body) {
    if (_peer == _room._host) {
        // The host's framing: the target byte goes first, for the relay.
        std::string framed(1, static_cast<char>(target));
        framed.append(body);
        _room._route(_peer, target, op, framed);
        return;
    }
    // A member's target is ignored, since routing depends only on its op.
    _room._route(_peer, 0, op, body);
}

MemoryRoom::Endpoint& MemoryRoom::endpoint(int64_t peer) {
    auto& slot = _members[peer];
    if (!slot) slot = std::make_unique<Endpoint>(*this, peer);
    return *slot;
}

// Destroys the endpoint, so references obtained from endpoint() end here.
void MemoryRoom::remove(int64_t peer) {
    _members.erase(peer);
}

// Skips _route(), so neither membership nor op rules apply.
void MemoryRoom::inject(int64_t to_peer, int64_t op, int64_t from_peer, std::string body) {
    _queue.push_back({to_peer, op, from_peer, std::move(body)});
}

void MemoryRoom::_route(int64_t from, uint8_t target, int64_t op, std::string_view body) {
    if (!_members.count(from) || op == NetOp::ROSTER) {
        ++_dropped;
        return;
    }
    if (from == _host) {
        if (body.empty()) {
            ++_dropped;
            return;
        }
        const std::string inner(body.substr(1));
        if (target == 0) {
            for (const auto& [peer, ep] : _members)
                if (peer != from) _queue.push_back({peer, op, from, inner});
        } else if (_members.count(target)) {
            _queue.push_back({target, op, from, inner});
        } else {
            ++_dropped;
            return;
        }
        // Counts messages, not recipients: a broadcast to three peers adds one.
        ++_relayed;
        return;
    }
    if (op == NetOp::SNAPSHOT || op == NetOp::START || op == NetOp::END || op == 41) {
        ++_dropped;
        return;
    }
    if (_members.count(_host)) _queue.push_back({_host, op, from, std::string(body)});
    if (op == NetOp::LEVELUP_CHOICES || op == NetOp::CHAT)
        for (const auto& [peer, ep] : _members)
            if (peer != from && peer != _host) _queue.push_back({peer, op, from, std::string(body)});
    ++_relayed;
}

size_t MemoryRoom::deliver(int max_rounds) {
    size_t handed = 0;
    for (int round = 0; round < max_rounds && !_queue.empty(); ++round) {
        std::deque<Message> batch;
        // Swapping first puts replies sent by receivers into the next round. The round limit stops
        // two peers that keep answering each other; what remains stays queued for the next call.
        batch.swap(_queue);
        for (Message& m : batch) {
            auto it = _members.find(m.to);
            if (it == _members.end() || !it->second->_receiver) {
                ++_dropped;
                continue;
            }
            // A copy: the receiver may replace itself while it runs.
            RoomTransport::Receiver receiver = it->second->_receiver;
            receiver(m.op, m.from, m.body);
            ++handed;
        }
    }
    return handed;
}

}  // namespace fw
