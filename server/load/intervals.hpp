#pragma once
// Latencies of the room streams per stretch of a long run: a whole run's p99
// says the tail is there, not when it came. Readers add to shared buckets
// (0.1 ms wide up to 200 ms, then one for the rest) without a lock; a
// reporter takes the difference since its last look.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fw::load {

class LatencyBuckets {
public:
    static constexpr int BUCKETS = 2000;  // 0.1 ms each
    void add(float ms) {
        const int b = ms <= 0 ? 0 : ms >= BUCKETS / 10.0f ? BUCKETS : static_cast<int>(ms * 10.0f);
        _count[static_cast<size_t>(b)].fetch_add(1, std::memory_order_relaxed);
        float seen = _max.load(std::memory_order_relaxed);
        while (ms > seen && !_max.compare_exchange_weak(seen, ms, std::memory_order_relaxed)) {
        }
    }

    // What came since the last call: "n= p50= p99= max=" (ms; a p99 in the
    // last bucket reads ">200").
    std::string since_last() {
        std::array<int64_t, BUCKETS + 1> d{};
        int64_t n = 0;
        for (size_t i = 0; i < d.size(); ++i) {
            const int64_t now = _count[i].load(std::memory_order_relaxed);
            d[i] = now - _seen[i];
            _seen[i] = now;
            n += d[i];
        }
        const float top = _max.exchange(0.0f, std::memory_order_relaxed);
        char out[160];
        std::snprintf(out, sizeof out, "n=%lld p50_ms=%s p99_ms=%s max_ms=%.2f", static_cast<long long>(n),
                      quantile(d, n, 0.5).c_str(), quantile(d, n, 0.99).c_str(), static_cast<double>(top));
        return out;
    }

private:
    static std::string quantile(const std::array<int64_t, BUCKETS + 1>& d, int64_t n, double q) {
        if (n == 0) return "-";
        const auto want = static_cast<int64_t>(q * static_cast<double>(n));
        int64_t below = 0;
        for (size_t i = 0; i < d.size(); ++i) {
            below += d[i];
            if (below > want) {
                if (i == BUCKETS) return ">200";
                char out[32];
                // The bucket's upper edge: never reads better than it was.
                std::snprintf(out, sizeof out, "%.1f", static_cast<double>(i + 1) / 10.0);
                return out;
            }
        }
        return ">200";
    }

    std::array<std::atomic<int64_t>, BUCKETS + 1> _count{};
    std::array<int64_t, BUCKETS + 1> _seen{};  // the reporter's own
    std::atomic<float> _max{0.0f};
};

}  // namespace fw::load
