/*
 * Records request and relay figures in atomic counters and prints them as Prometheus text. A
 * latency goes into exactly one bucket slot when it is recorded; the running totals the format
 * asks for are worked out only when text() is called. Recording takes no lock, so a page read
 * during traffic may combine counters from slightly different moments.
 */
#include "core/metrics.hpp"

#include <cstdio>
#include <string_view>

namespace fw::server {

namespace {

// One histogram in the text format: the cumulative buckets, the sum and the count.
void histogram(std::string& s, const char* name, const char* help,
               const std::array<std::atomic<int64_t>, Metrics::BUCKETS.size() + 1>& buckets,
               const std::atomic<int64_t>& sum_us) {
    const std::string n = name;
    s += "# HELP " + n + " " + help + "\n# TYPE " + n + " histogram\n";
    // The slots hold separate counts, while the format wants each bucket to include the smaller
    // ones: slots of 2, 1 and 0 print as 2, 3 and 3.
    int64_t cumulative = 0;
    char buf[64];
    for (size_t i = 0; i < Metrics::BUCKETS.size(); ++i) {
        cumulative += buckets[i].load();
        std::snprintf(buf, sizeof buf, "%g", Metrics::BUCKETS[i]);
        s += n + "_bucket{le=\"" + buf + "\"} " + std::to_string(cumulative) + "\n";
    }
    // The extra last slot holds the times above the largest bound.
    cumulative += buckets[Metrics::BUCKETS.size()].load();
    s += n + "_bucket{le=\"+Inf\"} " + std::to_string(cumulative) + "\n";
    // The sum is kept in microseconds and printed in seconds: 3100 becomes 0.003100.
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(sum_us.load()) / 1e6);
    s += n + "_sum " + buf + "\n";
    // Reusing the running total keeps _count equal to the +Inf bucket even while other threads are
    // recording.
    s += n + "_count " + std::to_string(cumulative) + "\n";
}

}  // namespace

void Metrics::request_done(int status, double seconds) {
    _requests.fetch_add(1, std::memory_order_relaxed);
    // A 503 counts as a server error and a 404 as a client error; statuses below 400 appear only
    // in the total.
    if (status >= 500)
        _server_errors.fetch_add(1, std::memory_order_relaxed);
    else if (status >= 400)
        _client_errors.fetch_add(1, std::memory_order_relaxed);
    // Finds the first bound that is not below the time: 0.003 s goes to slot 2 (0.005), a time
    // equal to a bound stays in that bucket, and 2 s runs past all ten bounds to slot 10.
    size_t i = 0;
    while (i < BUCKETS.size() && seconds > BUCKETS[i]) ++i;
    _buckets[i].fetch_add(1, std::memory_order_relaxed);
    // Fractions of a microsecond are cut off to keep the sum an integer.
    _latency_us.fetch_add(static_cast<int64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::relayed(double seconds) {
    _relayed.fetch_add(1, std::memory_order_relaxed);
    size_t i = 0;
    while (i < BUCKETS.size() && seconds > BUCKETS[i]) ++i;
    _relay_buckets[i].fetch_add(1, std::memory_order_relaxed);
    _relay_us.fetch_add(static_cast<int64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::relay_dropped(const char* reason) {
    // Compares characters, not pointers, so reason must not be null. A reason that is not in
    // DROP_REASONS is counted nowhere.
    for (size_t i = 0; i < DROP_REASONS.size(); ++i)
        if (std::string_view(DROP_REASONS[i]) == reason) _dropped[i].fetch_add(1, std::memory_order_relaxed);
}

int64_t Metrics::dropped_count() const {
    int64_t n = 0;
    for (const auto& d : _dropped) n += d.load();
    return n;
}

std::string Metrics::text() const {
    std::string s;
    // line and histogram append to the same string, so the order of calls is the order of the
    // page.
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
    histogram(s, "fernwhisk_request_seconds", "Time from a whole request to its answer.", _buckets, _latency_us);
    line("# HELP fernwhisk_connections Open HTTP connections.");
    line("# TYPE fernwhisk_connections gauge");
    line("fernwhisk_connections " + std::to_string(_connections.load()));
    line("# HELP fernwhisk_sockets Open realtime sockets.");
    line("# TYPE fernwhisk_sockets gauge");
    line("fernwhisk_sockets " + std::to_string(_sockets.load()));
    line("# HELP fernwhisk_rooms Open co-op rooms on this node.");
    line("# TYPE fernwhisk_rooms gauge");
    line("fernwhisk_rooms " + std::to_string(_rooms.load()));
    line("# HELP fernwhisk_room_members Members of this node's rooms, dropped ones kept for a rejoin included.");
    line("# TYPE fernwhisk_room_members gauge");
    line("fernwhisk_room_members " + std::to_string(_members.load()));
    line("# HELP fernwhisk_relay_dropped_total Room messages dropped, by reason.");
    line("# TYPE fernwhisk_relay_dropped_total counter");
    // Each reason gets its line even at zero, so its series exists before the first drop.
    for (size_t i = 0; i < DROP_REASONS.size(); ++i)
        line(std::string("fernwhisk_relay_dropped_total{reason=\"") + DROP_REASONS[i] + "\"} " +
             std::to_string(_dropped[i].load()));
    // The number of relayed messages reaches the page only as this histogram's _count.
    histogram(s, "fernwhisk_relay_seconds", "Time from a room message's arrival to its hand-over to the recipients.",
              _relay_buckets, _relay_us);
    return s;
}

}  // namespace fw::server
