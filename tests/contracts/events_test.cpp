/*
 * Checks the event hub from a listener's side: emit runs the connected handlers in a set order
 * before it returns and keeps nothing for handlers that connect later. A test builds its own
 * Events, connects lambdas that write to local variables, emits, and reads those variables back. A
 * Var argument reaches the handlers as one shared record, so an early handler can add results for
 * the later ones, which is why connection order matters. The last tests reach the same events by
 * string name and cover how a handler is detached, by its Connection or by the death of its owner.
 */
#include "contracts/events.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fw {
namespace {

TEST(Events, EmitWithNothingConnectedQueuesNothing) {
    Events ev;
    Var result = Var::dict({{"outcome", "death"}});
    ev.run_ended.emit(result);
    ev.enemy_killed.emit(7, "slime", Vec2{1, 2}, "pea_shooter");
    ev.save_loaded.emit();

    // A handler connected afterwards must not receive the earlier events.
    int calls = 0;
    ev.run_ended.connect([&](const Var&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(result.size(), 1u);
    // A second emit shows that the connection works, so the zero above means the first event was
    // dropped and not that the handler is dead.
    ev.run_ended.emit(result);
    EXPECT_EQ(calls, 1);
}

TEST(Events, DeliversSynchronouslyInConnectionOrder) {
    Events ev;
    std::vector<std::string> seen;
    ev.navigate.connect([&](const std::string& screen, const Var&) { seen.push_back("a:" + screen); });
    ev.navigate.connect([&](const std::string& screen, const Var&) { seen.push_back("b:" + screen); });
    ev.navigate.connect([&](const std::string& screen, const Var&) { seen.push_back("c:" + screen); });

    ev.navigate.emit("results", Var::dict());
    // Every handler has run by the time emit returns.
    EXPECT_EQ(seen, (std::vector<std::string>{"a:results", "b:results", "c:results"}));
}

TEST(Events, RunEndedRecordIsSharedBetweenHandlers) {
    Events ev;
    Var result = Var::dict({{"outcome", "win"}, {"kills", 12}});
    Var seen_by_later;
    bool later_saw_score = false;

    ev.run_ended.connect([](const Var& r) {
        Var rec = r;  // copying a Var shares the record
        // r is const, so the writes go through the local handle rec. They land in the record that
        // result and the next handler also hold.
        rec["score"] = 4200;
        rec["won"] = true;
    });
    ev.run_ended.connect([&](const Var& r) {
        later_saw_score = r.get("score").as_int() == 4200 && r.get("won").as_bool();
        seen_by_later = r;
    });
    ev.run_ended.emit(result);

    EXPECT_TRUE(later_saw_score);
    // Identity is compared here, not contents: an equal copy of the record would not pass.
    EXPECT_TRUE(seen_by_later.same_object(result));
    EXPECT_EQ(result.get("score").as_int(), 4200);
}

TEST(Events, ConnectFirstRunsAheadOfEarlierListeners) {
    Events ev;
    std::vector<std::string> order;
    Var result = Var::dict();
    ev.run_ended.connect([&](const Var& r) { order.push_back(r.has("score") ? "overlay+score" : "overlay"); });
    ev.run_ended.connect([&](const Var&) { order.push_back("audio"); }, CONNECT_FIRST);
    ev.run_ended.connect([&](const Var& r) { order.push_back(r.has("score") ? "codex+score" : "codex"); });
    // Connected last, yet its score is already there when overlay runs, although overlay was
    // connected first. As an ordinary connection it would run after both readers, and they would
    // record plain "overlay" and "codex".
    ev.run_ended.connect(
        [&](const Var& r) {
            Var rec = r;
            rec["score"] = 1;
            order.push_back("modes");
        },
        CONNECT_FIRST);

    ev.run_ended.emit(result);
    // First-slots in their own connection order, then the ordinary ones.
    EXPECT_EQ(order, (std::vector<std::string>{"audio", "modes", "overlay+score", "codex+score"}));
}

TEST(Events, ConnectByNameIgnoresArguments) {
    Events ev;
    int calls = 0;
    // The handler takes no arguments, so the same kind of callable can listen to events of
    // different signatures. The returned Connection is what detaches it further down.
    Connection c = ev.connect_by_name("enemy_killed", [&] { ++calls; });
    ASSERT_TRUE(c.connected());

    ev.enemy_killed.emit(3, "beetle", Vec2{10, 20}, "thorn_whip");
    ev.enemy_killed.emit(4, "beetle", Vec2{}, "skill");
    EXPECT_EQ(calls, 2);

    // Events without arguments and with records work the same way.
    int other = 0;
    // The returned Connections are dropped at once and the handlers still run, so letting go of a
    // Connection does not disconnect it.
    ev.connect_by_name("room_left", [&] { ++other; });
    ev.connect_by_name("run_ended", [&] { ++other; });
    ev.room_left.emit();
    ev.run_ended.emit(Var::dict());
    EXPECT_EQ(other, 2);

    c.disconnect();
    ev.enemy_killed.emit(5, "beetle", Vec2{}, "skill");
    EXPECT_EQ(calls, 2);
}

TEST(Events, ConnectByNameFailuresAndOwner) {
    Events ev;
    int calls = 0;
    Connection missing = ev.connect_by_name("no_such_event", [&] { ++calls; });
    EXPECT_FALSE(missing.connected());
    // An empty handler is refused even though the event exists, and no dead entry stays behind in
    // its list.
    EXPECT_FALSE(ev.connect_by_name("toast", {}).connected());
    EXPECT_EQ(ev.toast.connection_count(), 0u);

    auto owner = std::make_unique<Object>();
    // The third argument ties the connection to the lifetime of an object. Destroying the owner
    // disconnects the handler without a call to disconnect(), so it cannot run on behalf of an
    // object that is gone.
    Connection owned = ev.connect_by_name(
        "toast", [&] { ++calls; }, owner.get());
    ev.toast.emit("hi");
    EXPECT_EQ(calls, 1);
    owner.reset();
    EXPECT_FALSE(owned.connected());
    ev.toast.emit("again");
    EXPECT_EQ(calls, 1);
}

TEST(Events, LookupByName) {
    Events ev;
    struct Case {
        const char* name;
        int args;
    };
    const Case cases[] = {
        {"run_started", 3},        {"run_ended", 1},       {"room_left", 0},         {"enemy_killed", 4},
        {"enemy_damaged", 3},      {"setting_changed", 2}, {"container_spawned", 4}, {"hitstop", 1},
        {"net_event_received", 3}, {"player_spawned", 1},  {"haptic_request", 1},    {"boss_hp_changed", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(ev.has_event(c.name));
        EXPECT_EQ(ev.arg_count(c.name), c.args);
    }
    // Names match exactly, including case, and a prefix such as "run_end" is not enough. Unknown
    // names give -1 because 0 is a real count, as for room_left.
    for (const char* bad : {"", "RUN_ENDED", "run_end", "emit", "has_event"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ev.has_event(bad));
        EXPECT_EQ(ev.arg_count(bad), -1);
    }

    const auto list = ev.list_events();
    ASSERT_FALSE(list.empty());
    // The two ends of the list are pinned, so an event put before run_started or after
    // haptic_request has to be reflected here.
    EXPECT_EQ(list.front(), (std::pair<std::string, int>{"run_started", 3}));
    EXPECT_EQ(list.back(), (std::pair<std::string, int>{"haptic_request", 1}));
    std::set<std::string> names;
    for (const auto& [name, args] : list) {
        EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
        EXPECT_EQ(ev.arg_count(name), args) << name;
    }
    for (const auto& c : cases) EXPECT_TRUE(names.count(c.name)) << c.name;
}

}  // namespace
}  // namespace fw
