/*
 * Checks how signals connect, deliver and disconnect, with most of the weight on changes made
 * while an emit is running. Handlers append to a list or bump a counter, and the expected contents
 * pin down both who was called and in what order. Connections can be removed by handler, key or
 * handle, and they also end when their owner or the signal itself is destroyed.
 */
#include "engine/signal/signal.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fw {
namespace {

// Deriving from Object lets a signal notice when the listener is freed. The second handler stores
// the negated value, so `got` tells which of the two ran.
struct Listener : Object {
    std::vector<int> got;
    void on_value(int v) { got.push_back(v); }
    void on_other(int v) { got.push_back(-v); }
};

TEST(Signal, MemberHandlerConnectsOnceByKey) {
    Signal<int> sig;
    Listener a, b;
    // The hero and critters check before connecting so a re-entered scene never doubles up.
    for (int i = 0; i < 3; ++i)
        if (!sig.is_connected(&a, &Listener::on_value)) sig.connect(&a, &Listener::on_value);

    EXPECT_TRUE(sig.is_connected(&a, &Listener::on_value));
    EXPECT_FALSE(sig.is_connected(&a, &Listener::on_other));
    EXPECT_FALSE(sig.is_connected(&b, &Listener::on_value));
    // A single 5 shows that the loop connected once; three connections would have stored it three
    // times.
    sig.emit(5);
    EXPECT_EQ(a.got, std::vector<int>{5});

    sig.connect(&b, &Listener::on_value);
    sig.connect(&a, &Listener::on_other);
    sig.disconnect(&a, &Listener::on_value);
    EXPECT_FALSE(sig.is_connected(&a, &Listener::on_value));
    EXPECT_TRUE(sig.is_connected(&a, &Listener::on_other));
    EXPECT_TRUE(sig.is_connected(&b, &Listener::on_value));
    sig.emit(2);
    EXPECT_EQ(a.got, (std::vector<int>{5, -2}));
    EXPECT_EQ(b.got, std::vector<int>{2});
}

TEST(Signal, KeyedConnectionsAndHandleDisconnect) {
    Signal<> sig;
    // The key is identified by this address and not by the value stored there, so a key made from
    // another address, as with `keyed` below, doesn't match.
    static const char tag = 0;
    int keyed = 0, plain = 0;
    const SlotKey key{0, &tag};
    sig.connect_keyed(key, nullptr, [&] { ++keyed; });
    Connection c = sig.connect([&] { ++plain; });
    EXPECT_TRUE(sig.is_connected(key));
    EXPECT_FALSE(sig.is_connected(SlotKey{0, &keyed}));

    sig.emit();
    sig.disconnect(key);
    EXPECT_FALSE(sig.is_connected(key));
    sig.disconnect(c);
    EXPECT_FALSE(c.connected());
    sig.emit();
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(sig.connection_count(), 0u);
}

TEST(Signal, HandlerDisconnectsItselfAndALaterHandler) {
    Signal<> sig;
    std::vector<char> calls;
    // Declared before the lambda that captures them by reference and filled in by the connect
    // calls below; both must be set before the first emit.
    Connection self, later;
    self = sig.connect([&] {
        calls.push_back('a');
        self.disconnect();
        later.disconnect();
    });
    sig.connect([&] { calls.push_back('b'); });
    later = sig.connect([&] { calls.push_back('c'); });

    // 'c' is cut before its turn comes and is skipped in this same delivery, while 'b', between
    // the two, still runs.
    sig.emit();
    EXPECT_EQ(calls, (std::vector<char>{'a', 'b'}));
    sig.emit();
    EXPECT_EQ(calls, (std::vector<char>{'a', 'b', 'b'}));
    EXPECT_EQ(sig.connection_count(), 1u);
}

TEST(Signal, DisconnectAllDuringDeliveryStopsTheRest) {
    Signal<int> sig;
    std::vector<int> calls;
    sig.connect([&](int v) {
        calls.push_back(v);
        sig.disconnect_all();
    });
    sig.connect([&](int v) { calls.push_back(v * 10); });
    sig.emit(1);
    sig.emit(2);
    EXPECT_EQ(calls, std::vector<int>{1});
    EXPECT_EQ(sig.connection_count(), 0u);
}

TEST(Signal, HandlersConnectedDuringDeliveryWaitForNextEmit) {
    Signal<int> sig;
    std::vector<std::string> calls;
    bool added = false;
    sig.connect([&](int v) {
        calls.push_back("a" + std::to_string(v));
        // Without this guard every emit would add two more handlers.
        if (added) return;
        added = true;
        sig.connect([&](int w) { calls.push_back("late" + std::to_string(w)); });
        sig.connect([&](int w) { calls.push_back("first" + std::to_string(w)); }, CONNECT_FIRST);
    });
    sig.connect([&](int v) { calls.push_back("b" + std::to_string(v)); });

    sig.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
    calls.clear();
    // CONNECT_FIRST puts its handler ahead of the older ones, while the plain one goes to the end.
    sig.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first2", "a2", "b2", "late2"}));
}

TEST(Signal, NestedEmitRunsToCompletionFirst) {
    Signal<int> sig;
    std::vector<std::string> calls;
    int one_shot = 0;
    sig.connect([&](int depth) {
        calls.push_back("a" + std::to_string(depth));
        // Each nested emit finishes its whole list before the outer one moves on. The innermost
        // reaches the one-shot first and uses it up, so the outer deliveries skip it when they
        // resume; the "b" entries then unwind as b2, b1, b0.
        if (depth < 2) sig.emit(depth + 1);
    });
    sig.connect([&](int) { ++one_shot; }, CONNECT_ONE_SHOT);
    sig.connect([&](int depth) { calls.push_back("b" + std::to_string(depth)); });

    sig.emit(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "a2", "b2", "b1", "b0"}));
    // The one-shot fired in the innermost delivery only.
    EXPECT_EQ(one_shot, 1);
    calls.clear();
    sig.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2"}));
    EXPECT_EQ(one_shot, 1);
}

TEST(Signal, FreedOwnerCutsTheConnection) {
    Signal<int> sig;
    auto owner = std::make_unique<Listener>();
    int lambda_calls = 0;
    // Passing an owner ties even a lambda to that object's lifetime, just like the member handler
    // connected next.
    Connection c = sig.connect(owner.get(), [&](int) { ++lambda_calls; });
    sig.connect(owner.get(), &Listener::on_value);
    sig.emit(1);
    EXPECT_EQ(lambda_calls, 1);
    EXPECT_EQ(sig.connection_count(), 2u);

    owner.reset();
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(sig.connection_count(), 0u);
    sig.emit(2);  // would touch freed memory if the member slot survived
    EXPECT_EQ(lambda_calls, 1);
}

TEST(Signal, OwnerFreedByEarlierHandlerIsSkipped) {
    Signal<> sig;
    auto owner = std::make_unique<Listener>();
    int calls = 0;
    // The owner dies after the emit has begun, so delivery has to check each connection again
    // right before calling it.
    sig.connect([&] { owner.reset(); });
    sig.connect(owner.get(), [&] { ++calls; });
    sig.emit();
    EXPECT_EQ(calls, 0);
}

TEST(Signal, ConnectionHandleOutlivesSignal) {
    Connection c;
    {
        Signal<const std::string&> sig;
        c = sig.connect([](const std::string&) {});
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();  // harmless on a dead signal
    EXPECT_FALSE(c.connected());
}

}  // namespace
}  // namespace fw
