// Co-op: a host's objects reach a client through the sync message, and a
// client takes rows only from the room's host and only when well formed.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "envobj/env_fixture.hpp"

namespace fw {
namespace {

using test::EnvMachine;
using test::EnvTest;

constexpr int64_t HOST_PEER = 1;
// A row names its record only by id, so host and client must both hold these. The barrel's blast
// of 60 and damage of 10 are what the explosion test below counts on.
constexpr const char* RECORDS[] = {
    R"({"id":"lantern","effect":"lantern","radius":12})",
    R"({"id":"barrel","effect":"barrel","radius":10,"params":{"blast":60,"pdmg":10}})",
    R"({"id":"portal","effect":"teleport","radius":16,"cooldown":1})",
};

// Two complete machines stand for the two ends of a room. Nothing joins them: a test takes the
// host's sync_message and hands it to the client's receive, and so decides what arrives, when, and
// from which peer.
class SyncTest : public EnvTest {
protected:
    SyncTest() : host(folder, "coop", true), client(folder, "coop", false) {
        for (EnvMachine* m : {&host, &client}) m->defs({RECORDS[0], RECORDS[1], RECORDS[2]});
        host.ticks(1);
        client.ticks(1);
        // This message comes from peer 1 before any rows do, and the tests then expect rows from
        // that peer, and no other, to be taken.
        client.service->receive(5, Var::dict({{"seed", 3}}), HOST_PEER);
    }
    void send(const Var& msg, int64_t from = HOST_PEER) { client.service->receive(EnvObjects::NET_OP, msg, from); }
    // The eight values stand in the order they have in the message. The parameters are Var rather
    // than numbers so that the tests can also build rows with wrong types.
    static Var row(Var uid, Var id, Var x = 0.0, Var y = 0.0, Var t = 0.0, Var hp = 1.0, Var link = 0, Var gone = 0) {
        return Var::array({uid, id, x, y, t, hp, link, gone});
    }
    static Var message(std::initializer_list<Var> rows) {
        Var list = Var::array();
        for (const Var& r : rows) list.push_back(r);
        return Var::dict({{"o", list}});
    }

    EnvMachine host;
    EnvMachine client;
};

TEST_F(SyncTest, HostRowsBecomeClientObjects) {
    host.service->spawn("lantern", {40, 60});
    EnvObject* portal = host.service->spawn("portal", {-300, 0});
    // Lets the objects' clocks move off zero, so that comparing t below shows it was really sent.
    host.ticks(30);
    send(host.service->sync_message());
    // Two spawns make three objects, since the portal brings its twin along.
    ASSERT_EQ(client.service->objects().size(), 3u);
    for (const auto& [uid, ref] : host.service->objects()) {
        const EnvObject* mine = client.service->object(uid);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->def->id, ref.get()->def->id);
        EXPECT_EQ(mine->position(), ref.get()->position());
        EXPECT_EQ(mine->link, ref.get()->link);
        EXPECT_NEAR(mine->t, ref.get()->t, 0.01);
    }
    EXPECT_EQ(client.service->object(portal->link)->link, portal->uid);
    // The client's next uid follows the highest it has received.
    client.defs({RECORDS[0]});
    EXPECT_EQ(client.service->spawn("lantern", {0, 0})->uid, 4);
}

TEST_F(SyncTest, SmallClockDriftIsKeptLargeIsCorrected) {
    struct Case {
        double drift;
        bool corrected;
    };
    int64_t uid = 0;
    // The limit lies between 0.2 and 0.3 seconds: a clock at 5.2 is left alone and one at 5.3 goes
    // back to the host's 5.0. Hit points are taken over in both cases.
    for (const Case c : {Case{0.2, false}, Case{0.3, true}}) {
        SCOPED_TRACE(c.drift);
        // A fresh uid for each case makes the client build a new object, which takes its clock
        // straight from the row.
        ++uid;
        send(message({row(uid, "lantern", 0.0, 0.0, 5.0)}));
        EnvObject* o = client.service->object(uid);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->t, 5.0);
        o->t = 5.0 + c.drift;
        send(message({row(uid, "lantern", 0.0, 0.0, 5.0, 3.0, 0, 0)}));
        EXPECT_EQ(o->t, c.corrected ? 5.0 : 5.0 + c.drift);
        EXPECT_EQ(o->hp, 3.0);
    }
}

TEST_F(SyncTest, UnknownRecordsSkippedAndMissingUidsDropped) {
    send(message({row(1, "lantern"), row(2, "no_such_thing"), row(3, "lantern", 90.0)}));
    EXPECT_EQ(client.service->objects().size(), 2u);
    EXPECT_EQ(client.service->object(2), nullptr);
    // A message holds the whole table, so a uid that is left out counts as removed. The object is
    // only marked at once; the next tick erases it, which is why the pointer can still be read on
    // the next line.
    send(message({row(3, "lantern", 90.0)}));
    EXPECT_TRUE(client.service->object(1)->gone);
    client.ticks(1);
    EXPECT_EQ(client.service->object(1), nullptr);
    EXPECT_NE(client.service->object(3), nullptr);
}

TEST_F(SyncTest, BarrelGoneOnTheHostExplodesOnTheClient) {
    EnvObject* barrel = host.service->spawn("barrel", {100, 0});
    host.ticks(1);
    send(host.service->sync_message());
    ASSERT_NE(client.service->object(barrel->uid), nullptr);
    // The hero is 30 px from the barrel, well inside the blast of 60, so the client's own
    // explosion must hurt it for the record's 10.
    client.hero->set_position({130, 0});
    client.listen_sounds();
    // The host doesn't tick between this and the next message, so the barrel is still in its table
    // and goes out marked gone instead of just missing.
    barrel->boom();
    send(host.service->sync_message());
    ASSERT_EQ(client.world->player_hits.size(), 1u);
    EXPECT_EQ(client.world->player_hits[0].source, "env:barrel");
    EXPECT_EQ(client.world->player_hits[0].amount, 10.0);
    EXPECT_EQ(client.sounds("env_boom"), 1);
    // No enemy is hurt on a client, and a second row changes nothing.
    EXPECT_TRUE(client.world->hits.empty());
    send(host.service->sync_message());
    EXPECT_EQ(client.world->player_hits.size(), 1u);
}

TEST_F(SyncTest, MalformedRowsAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each entry breaks one rule. A uid is a whole number from 1 to 2147483647 and a link one from
    // 0 to the same limit; 2147483648 is one too many for both. Position and clock must be finite,
    // gone is 0 or 1, and numbers sent as text are refused.
    const Var bad[] = {
        Var::array({1, "lantern", 0.0, 0.0, 0.0, 1.0, 0}),  // seven values
        row(0, "lantern"),
        row(-4, "lantern"),
        row(2147483648.0, "lantern"),
        row(1.5, "lantern"),
        row("1", "lantern"),
        row(1, 7),
        row(1, "lantern", nan),
        row(1, "lantern", 0.0, inf),
        row(1, "lantern", 0.0, 0.0, nan),
        row(1, "lantern", 0.0, 0.0, 0.0, 1.0, -1),
        row(1, "lantern", 0.0, 0.0, 0.0, 1.0, 2147483648.0),
        row(1, "lantern", 0.0, 0.0, 0.0, 1.0, 0, 2),
        row(1, "lantern", 0.0, 0.0, 0.0, "full"),
        Var("lantern"),
    };
    for (const Var& r : bad) {
        SCOPED_TRACE(r.to_text());
        send(message({r}));
        // The table must be empty after each entry, so a row that slipped through is caught under
        // its own trace.
        EXPECT_TRUE(client.service->objects().empty());
    }
    // The largest uid is fine, and the next one is no overflow.
    send(message({row(2147483647.0, "lantern")}));
    EXPECT_NE(client.service->object(2147483647), nullptr);
}

TEST_F(SyncTest, OnlyTheHostIsHeard) {
    send(message({row(1, "lantern")}), 2);
    send(message({row(1, "lantern")}), 0);
    EXPECT_TRUE(client.service->objects().empty());
    Var many = Var::array();
    // These rows are well formed, but 513 are too many: the whole message is refused, not cut down
    // to a limit.
    for (int i = 1; i <= 513; ++i) many.push_back(row(i, "lantern", i * 100.0));
    send(Var::dict({{"o", many}}));
    EXPECT_TRUE(client.service->objects().empty());
    // The host itself ignores rows, from anyone.
    host.service->receive(5, Var::dict(), 3);
    host.service->receive(EnvObjects::NET_OP, message({row(1, "lantern")}), 3);
    EXPECT_TRUE(host.service->objects().empty());
    // The very row refused from peers 2 and 0 is taken from the host, which shows that it was the
    // sender that mattered.
    send(message({row(1, "lantern")}));
    EXPECT_EQ(client.service->objects().size(), 1u);
}

TEST_F(SyncTest, ClientsNeitherPlaceNorPairNorLight) {
    client.service->auto_spawn = true;
    client.service->set_budget(Var::dict({{"*", 50}}));
    client.ticks(120);
    EXPECT_TRUE(client.service->objects().empty());
    send(message({row(5, "portal"), row(6, "barrel", 0.0, 0.0)}));
    // On a host a portal gets its twin when it is spawned. A client leaves the link at the row's 0
    // and waits for the host to send the other end.
    EXPECT_EQ(client.service->object(5)->link, 0);
    client.ticks(120);
    // The barrel lies right beside the hero, which would light it on the host. A negative fuse
    // means unlit.
    EXPECT_LT(client.service->object(6)->fuse, 0.0);
}

TEST_F(SyncTest, TheHostSendsAtOnceAfterAChangeAndEveryTwoSeconds) {
    // Only the co-op host sends; its first tick sent the empty table.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, EnvObjects::NET_OP);
    EXPECT_TRUE(client.sent.empty());
    EnvMachine solo(folder);
    solo.ticks(300);
    EXPECT_TRUE(solo.sent.empty());

    host.sent.clear();
    // The first send was on the first tick, so the next are due about 120 and 240 ticks later. The
    // five extra ticks leave room for rounding and are far too few for a third.
    host.ticks(60 * 4 + 5);
    EXPECT_EQ(host.sent.size(), 2u);

    EnvObject* barrel = host.service->spawn("barrel", {10, 0});
    // Copied now because the barrel is compared by uid after it has gone off and is about to be
    // removed.
    const int64_t uid = barrel->uid;
    host.ticks(1);  // the hero beside it lights the fuse
    EXPECT_GT(barrel->fuse, 0.0);
    // Stops on the very tick of the explosion, so that the last message sent is the one from that
    // tick. The bound of 120 keeps a fuse that never burns down from hanging the test.
    for (int i = 0; i < 120 && !barrel->gone; ++i) host.ticks(1);
    ASSERT_TRUE(barrel->gone);
    // The tick it went off, its row goes out marked gone...
    ASSERT_FALSE(host.sent.empty());
    const Var& rows = host.sent.back().second.get("o");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(0).at(0).as_int(), uid);
    EXPECT_EQ(rows.at(0).at(7).as_int(), 1);
    // ...and the next tick, after its removal, the table without it.
    const size_t before = host.sent.size();
    host.ticks(1);
    // Just one more message, though two seconds haven't passed: the removal counts as a change of
    // its own.
    ASSERT_EQ(host.sent.size(), before + 1);
    EXPECT_TRUE(host.sent.back().second.get("o").empty());
}

}  // namespace
}  // namespace fw
