#include "core/metrics.hpp"

#include <cstdio>

namespace fw::server {

void Metrics::request_done(int status, double seconds) {
    _requests.fetch_add(1, std::memory_order_relaxed);
    if (status >= 500)
        _server_errors.fetch_add(1, std::memory_order_relaxed);
    else if (status >= 400)
        _client_errors.fetch_add(1, std::memory_order_relaxed);
    size_t i = 0;
    while (i < BUCKETS.size() && seconds > BUCKETS[i]) ++i;
    _buckets[i].fetch_add(1, std::memory_order_relaxed);
    _latency_us.fetch_add(static_cast<int64_t>(seconds * 1e6), std::memory_order_relaxed);
}

std::string Metrics::text() const {
    std::string s;
    auto line = [&](const std::string& l) { s += l + "\n"; };
    line("# HELP fernwhisk_requests_total HTTP requests answered.");
    line("# TYPE fernwhisk_requests_total counter");
    line("fernwhisk_requests_total " + std::to_string(_requests.load()));
    line("# HELP fernwhisk_errors_total Requests answered with an error, by class.");
    line("# TYPE fernwhisk_errors_total counter");
    line("fernwhisk_errors_total{class=\"client\"} " + std::to_string(_client_errors.load()));
    line("fernwhisk_errors_total{class=\"server\"} " + std::to_string(_server_errors.load()));
    line("# HELP fernwhisk_rpc_calls_total Remote calls received.");
    line("# TYPE fernwhisk_rpc_calls_total counter");
    line("fernwhisk_rpc_calls_total " + std::to_string(_rpcs.load()));
    line("# HELP fernwhisk_request_seconds Time from a whole request to its answer.");
    line("# TYPE fernwhisk_request_seconds histogram");
    int64_t cumulative = 0;
    char buf[64];
    for (size_t i = 0; i < BUCKETS.size(); ++i) {
        cumulative += _buckets[i].load();
        std::snprintf(buf, sizeof buf, "%g", BUCKETS[i]);
        line(std::string("fernwhisk_request_seconds_bucket{le=\"") + buf + "\"} " + std::to_string(cumulative));
    }
    cumulative += _buckets[BUCKETS.size()].load();
    line("fernwhisk_request_seconds_bucket{le=\"+Inf\"} " + std::to_string(cumulative));
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(_latency_us.load()) / 1e6);
    line(std::string("fernwhisk_request_seconds_sum ") + buf);
    line("fernwhisk_request_seconds_count " + std::to_string(cumulative));
    line("# HELP fernwhisk_connections Open HTTP connections.");
    line("# TYPE fernwhisk_connections gauge");
    line("fernwhisk_connections " + std::to_string(_connections.load()));
    line("# HELP fernwhisk_sockets Open realtime sockets.");
    line("# TYPE fernwhisk_sockets gauge");
    line("fernwhisk_sockets " + std::to_string(_sockets.load()));
    return s;
}

}  // namespace fw::server
