#pragma once
// RoomTransport: the message pipe of a co-op room, as Online uses it. The
// room service that joins rooms over the realtime socket implements it; tests
// link several gateways through one in memory.
//
// A message is an op code and a body of bytes. `send` takes a target peer
// byte: from the room's host it names the one peer the message is for (0 for
// every other member) and the implementation puts it in front of the body for
// the relay; from any other member there is no target byte and it is ignored.
// What arrives is handed to the receiver with its op and the sending peer's
// id from the roster (0 when the roster does not name the sender), on the game
// thread, between ticks; bodies arrive without a target byte.

#include <cstdint>
#include <functional>
#include <string_view>

namespace fw {

class RoomTransport {
public:
    using Receiver = std::function<void(int64_t op, int64_t from_peer, std::string_view body)>;

    virtual ~RoomTransport() = default;
    virtual void send(uint8_t target, int64_t op, std::string_view body) = 0;
    // The one receiver of every message of the room; an empty one drops them.
    virtual void set_receiver(Receiver receiver) = 0;
};

}  // namespace fw
