// The gateway's side of a co-op room: what it puts on the transport, how the
// in-memory room routes it like the relay, and what arrives on the bus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "contracts/net.hpp"
#include "online/memory_room.hpp"
#include "online/online.hpp"

namespace {

namespace NetOp = fw::NetOp;
using fw::Var;

// What one gateway's bus heard.
struct Heard {
    // Each pair holds the sender's peer id and the input.
    std::vector<std::pair<int64_t, fw::NetInput>> inputs;
    std::vector<int64_t> snapshot_ticks;
    std::vector<std::pair<int64_t, int64_t>> events;  // (op, from)
    std::vector<int64_t> joined, left;
    int rooms_left = 0;
};

// Joins three gateways through one in-memory room. Array index i stands for peer i + 1, so
// heard[1] is what peer 2 heard. A sent message waits in the room until deliver() passes it to the
// receiving gateway, which announces it on its own bus, where the handlers record it.
class RoomTransportTest : public ::testing::Test {
protected:
    RoomTransportTest() {
        std::map<int64_t, fw::Online::Peer> roster = {{1, {"A", "ua"}}, {2, {"B", "ub"}}, {3, {"C", "uc"}}};
        // The room and the gateways are told separately who hosts: the room here, each gateway by
        // the second argument of set_roster(). The two must agree, because both sides filter
        // messages by role.
        room.set_host(1);
        for (int i = 0; i < 3; ++i) {
            fw::Events& ev = events[i];
            Heard& h = heard[i];
            // The handlers are connected before the roster is set below, so the joins from that
            // first roster are recorded too.
            ev.net_input_received.connect(&anchor,
                                          [&h](int64_t p, const fw::NetInput& in) { h.inputs.emplace_back(p, in); });
            ev.net_snapshot_received.connect(&anchor,
                                             [&h](const fw::NetSnapshot& s) { h.snapshot_ticks.push_back(s.tick); });
            ev.net_event_received.connect(
                &anchor, [&h](int64_t op, const Var&, int64_t from) { h.events.emplace_back(op, from); });
            ev.peer_joined.connect(&anchor, [&h](int64_t p, const std::string&) { h.joined.push_back(p); });
            ev.peer_left.connect(&anchor, [&h](int64_t p) { h.left.push_back(p); });
            ev.room_left.connect(&anchor, [&h] { ++h.rooms_left; });
            gw[i] = std::make_unique<fw::Online>(ev);
            gw[i]->attach_room(room.endpoint(i + 1), "room");
            gw[i]->set_roster(i + 1, i == 0, roster);
        }
    }
    ~RoomTransportTest() override {
        // The gateways go first, while the room and the buses they were given still exist.
        for (auto& g : gw) g.reset();
    }

    fw::Object anchor;
    fw::MemoryRoom room;
    fw::Events events[3];
    Heard heard[3];
    std::unique_ptr<fw::Online> gw[3];
};

TEST_F(RoomTransportTest, RosterChangesAnnounceJoinsAndLeaves) {
    // Peer 2 hears of the others but not of itself.
    EXPECT_EQ(heard[1].joined, (std::vector<int64_t>{1, 3}));
    // The new roster is compared with the old one: 3 is missing and has left, 4 is new and has
    // joined, and 1 is in both, so nothing is announced for it.
    gw[1]->set_roster(2, false, {{1, {"A", "ua"}}, {2, {"B", "ub"}}, {4, {"D", "ud"}}});
    EXPECT_EQ(heard[1].left, (std::vector<int64_t>{3}));
    EXPECT_EQ(heard[1].joined, (std::vector<int64_t>{1, 3, 4}));
}

TEST_F(RoomTransportTest, EachSideSendsOnlyItsOwnMessagesAndTheRoomRoutesThem) {
    fw::NetInput in;
    in.tick = 8;
    in.pos = {12.0, -4.0};
    gw[1]->send_input(in);  // a client: to the host
    gw[0]->send_input(in);  // a host sends no input
    fw::NetSnapshot snap;
    snap.tick = 99;
    gw[0]->send_snapshot(3, snap);                                               // to peer 3 only
    gw[0]->send_snapshot(0, snap);                                               // no snapshot for "everyone"
    gw[1]->send_snapshot(1, snap);                                               // a client sends none
    gw[0]->send_event(NetOp::CHAT, Var::dict({{"emote", "wave"}}));              // the host's: to every other member
    gw[2]->send_event(NetOp::LEVELUP_CHOICES, Var::dict({{"choosing", true}}));  // a member's 4: to all
    gw[2]->send_event(41, Var::dict());                                          // a member's 41: dropped
    gw[2]->send_event(NetOp::END, Var::dict({{"outcome", "win"}}));              // a member's end: dropped
    room.deliver();

    // Two inputs were sent, but the host's own was held back by its gateway, so the single entry
    // comes from peer 2.
    ASSERT_EQ(heard[0].inputs.size(), 1u);
    EXPECT_EQ(heard[0].inputs[0].first, 2);
    EXPECT_EQ(heard[0].inputs[0].second.tick, 8);
    EXPECT_DOUBLE_EQ(heard[0].inputs[0].second.pos.x, 12.0);
    EXPECT_TRUE(heard[1].inputs.empty());
    EXPECT_EQ(heard[2].snapshot_ticks, (std::vector<int64_t>{99}));  // the target byte was taken off
    EXPECT_TRUE(heard[1].snapshot_ticks.empty());
    // The entries stand in sending order and carry the sender's id, so the member's message shows
    // 3 although the room passed it on.
    EXPECT_EQ(heard[1].events,
              (std::vector<std::pair<int64_t, int64_t>>{{NetOp::CHAT, 1}, {NetOp::LEVELUP_CHOICES, 3}}));
    EXPECT_EQ(heard[0].events, (std::vector<std::pair<int64_t, int64_t>>{{NetOp::LEVELUP_CHOICES, 3}}));
    // These are the member's 41 and its END. The input and the two snapshots that the gateways
    // held back never reached the room, so they are not counted.
    EXPECT_EQ(room.dropped(), 2u);
    EXPECT_TRUE(gw[0]->in_room() && gw[1]->in_room() && gw[2]->in_room());
}

TEST_F(RoomTransportTest, AnEndIsAnnouncedAndLeavesTheRoom) {
    // The last argument names the target, so peer 2 alone gets the end and peer 3 stays in the
    // room.
    gw[0]->send_event(NetOp::END, Var::dict({{"outcome", "win"}}), 2);
    room.deliver();
    EXPECT_EQ(heard[1].events, (std::vector<std::pair<int64_t, int64_t>>{{NetOp::END, 1}}));
    EXPECT_FALSE(gw[1]->in_room());
    EXPECT_EQ(heard[1].rooms_left, 1);
    EXPECT_TRUE(gw[2]->in_room());
    // Out of the room nothing is sent or heard.
    gw[1]->send_input(fw::NetInput());
    // inject() takes the receiver, the op, the sender and the raw body, and skips the sending
    // gateway. This tests that peer 2's own side ignores messages once it has left.
    room.inject(2, NetOp::CHAT, 1, "{}");
    room.deliver();
    EXPECT_TRUE(heard[0].inputs.empty());
    EXPECT_EQ(heard[1].events.size(), 1u);
}

TEST_F(RoomTransportTest, BodiesThatDoNotParseAreDroppedOrReadAsEmpty) {
    // An input body must be a whole JSON object. The array here and the cut-off text below are
    // both dropped, so of three injected inputs one is heard.
    room.inject(1, NetOp::INPUT, 2, "[1]");
    room.inject(1, NetOp::INPUT, 2, "{\"t\": 5");
    room.inject(1, NetOp::INPUT, 0, "{\"t\": 5}");  // off the roster: announced from peer 0
    room.inject(2, NetOp::SNAPSHOT, 1, "not gzip");
    // Unlike an input, an event with an unreadable body is still announced.
    room.inject(2, NetOp::CHAT, 1, "nonsense");
    room.inject(2, NetOp::ROSTER, 0, "{}");
    // One byte over the limit is the smallest body that is too long. It is dropped, so one of the
    // two CHAT messages is heard.
    room.inject(2, NetOp::CHAT, 1, std::string(fw::Online::MAX_ROOM_BODY + 1, ' '));
    room.deliver();
    ASSERT_EQ(heard[0].inputs.size(), 1u);
    EXPECT_EQ(heard[0].inputs[0].first, 0);
    EXPECT_TRUE(heard[1].snapshot_ticks.empty());
    EXPECT_EQ(heard[1].events, (std::vector<std::pair<int64_t, int64_t>>{{NetOp::CHAT, 1}}));
}

}  // namespace
