#pragma once
// Token buckets by key (a user id or an address): `rate` per second, up to
// twice that in a burst. Shared by all worker threads.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace fw::server {

class RateLimiter {
public:
    explicit RateLimiter(double rate) : _rate(rate), _burst(rate * 2) {}
    // Takes one token; false when the key has none left.
    bool allow(const std::string& key, int64_t now_ms);

private:
    struct Bucket {
        double tokens = 0;
        int64_t at_ms = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    double _rate;
    double _burst;
    std::array<Shard, 16> _shards;
};

}  // namespace fw::server
