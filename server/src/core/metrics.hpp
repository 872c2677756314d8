/*
 * Holds the server's live figures in atomics, so threads can update them at the same time without
 * a lock. Callers report events through small methods, and text() renders the page from the same
 * fields. Event counters only grow, the connection and socket gauges move both ways, and the room
 * and member gauges are overwritten with each new value.
 */
#pragma once
// Counters for the /metrics page (Prometheus text format).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace fw::server {

class Metrics {
public:
    // Upper bounds in seconds. They must stay in ascending order, because the slot search stops at
    // the first bound that is large enough.
    static constexpr std::array<double, 10> BUCKETS = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0};
    void request_done(int status, double seconds);
    // Relaxed order is enough, as no other data is published through these counters.
    void rpc_call() { _rpcs.fetch_add(1, std::memory_order_relaxed); }
    // Each opened call needs one matching closed call, or the gauge drifts.
    void connection_opened() { _connections.fetch_add(1, std::memory_order_relaxed); }
    void connection_closed() { _connections.fetch_sub(1, std::memory_order_relaxed); }
    void socket_opened() { _sockets.fetch_add(1, std::memory_order_relaxed); }
    void socket_closed() { _sockets.fetch_sub(1, std::memory_order_relaxed); }
    // Co-op rooms: gauges of rooms and members, relayed messages with the
    // time each took to hand on, and dropped ones by reason.
    void set_rooms(int64_t n) { _rooms.store(n, std::memory_order_relaxed); }
    void set_members(int64_t n) { _members.store(n, std::memory_order_relaxed); }
    void relayed(double seconds);
    void relay_dropped(const char* reason);
    int64_t relayed_count() const { return _relayed.load(); }
    int64_t dropped_count() const;
    int64_t requests() const { return _requests.load(); }
    std::string text() const;

private:
    std::atomic<int64_t> _requests{0};
    std::atomic<int64_t> _client_errors{0};
    std::atomic<int64_t> _server_errors{0};
    std::atomic<int64_t> _rpcs{0};
    std::atomic<int64_t> _connections{0};
    std::atomic<int64_t> _sockets{0};
    // One slot more than there are bounds, for times above the last.
    std::array<std::atomic<int64_t>, BUCKETS.size() + 1> _buckets{};
    std::atomic<int64_t> _latency_us{0};
    std::atomic<int64_t> _rooms{0};
    std::atomic<int64_t> _members{0};
    std::atomic<int64_t> _relayed{0};
    std::array<std::atomic<int64_t>, BUCKETS.size() + 1> _relay_buckets{};
    std::atomic<int64_t> _relay_us{0};
    // A reason's position here is its index in _dropped, whose size follows this list.
    static constexpr std::array<const char*, 7> DROP_REASONS = {"no_room", "not_member", "op",     "size",
                                                                "rate",    "no_target",  "no_peer"};
    std::array<std::atomic<int64_t>, DROP_REASONS.size()> _dropped{};
};

}  // namespace fw::server
