#pragma once
// Counters for the /metrics page (Prometheus text format).

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace fw::server {

class Metrics {
public:
    static constexpr std::array<double, 10> BUCKETS = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0};
    void request_done(int status, double seconds);
    void rpc_call() { _rpcs.fetch_add(1, std::memory_order_relaxed); }
    void connection_opened() { _connections.fetch_add(1, std::memory_order_relaxed); }
    void connection_closed() { _connections.fetch_sub(1, std::memory_order_relaxed); }
    void socket_opened() { _sockets.fetch_add(1, std::memory_order_relaxed); }
    void socket_closed() { _sockets.fetch_sub(1, std::memory_order_relaxed); }
    int64_t requests() const { return _requests.load(); }
    std::string text() const;

private:
    std::atomic<int64_t> _requests{0};
    std::atomic<int64_t> _client_errors{0};
    std::atomic<int64_t> _server_errors{0};
    std::atomic<int64_t> _rpcs{0};
    std::atomic<int64_t> _connections{0};
    std::atomic<int64_t> _sockets{0};
    std::array<std::atomic<int64_t>, BUCKETS.size() + 1> _buckets{};
    std::atomic<int64_t> _latency_us{0};
};

}  // namespace fw::server
