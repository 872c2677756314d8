#pragma once
// MemoryRoom: a co-op room held in memory, for tests, tools and benchmarks
// that link several gateways in one process. It routes like the game
// server's relay: a host message goes to the peer its target byte names (0:
// every other member), without the byte; a member's message goes to the
// host, and its level-up and emote messages (4, 7) to the other members too;
// a member's snapshots, starts, ends and environment rows (2, 5, 6, 41) and
// anyone's roster (9) are dropped. Messages wait until `deliver`, as they
// would wait for the next frame.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "online/room_transport.hpp"

namespace fw {

class MemoryRoom {
public:
    class Endpoint : public RoomTransport {
    public:
        Endpoint(MemoryRoom& room, int64_t peer) : _room(room), _peer(peer) {}
        void send(uint8_t target, int64_t op, std::string_view body) override;
        void set_receiver(Receiver receiver) override { _receiver = std::move(receiver); }
        int64_t peer() const { return _peer; }

    private:
        friend class MemoryRoom;
        MemoryRoom& _room;
        int64_t _peer;
        Receiver _receiver;
    };

    // The endpoint of that peer id, made on first use.
    Endpoint& endpoint(int64_t peer);
    // Takes the endpoint out: what it sends or is sent is dropped from then on.
    void remove(int64_t peer);
    void set_host(int64_t peer) { _host = peer; }
    int64_t host() const { return _host; }

    // Puts raw bytes in front of a peer as if the relay had sent them.
    void inject(int64_t to_peer, int64_t op, int64_t from_peer, std::string body);
    // Hands every queued message to its receiver, including those sent while
    // delivering, up to max_rounds passes; returns how many were handed over.
    size_t deliver(int max_rounds = 8);

    size_t dropped() const { return _dropped; }
    size_t relayed() const { return _relayed; }
    // Messages queued for delivery and the bytes they hold.
    size_t queued() const { return _queue.size(); }

private:
    struct Message {
        int64_t to;
        int64_t op;
        int64_t from;
        std::string body;
    };
    void _route(int64_t from, uint8_t target, int64_t op, std::string_view body);

    std::map<int64_t, std::unique_ptr<Endpoint>> _members;
    std::deque<Message> _queue;
    int64_t _host = 1;
    size_t _dropped = 0;
    size_t _relayed = 0;
};

}  // namespace fw
