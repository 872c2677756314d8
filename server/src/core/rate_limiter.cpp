#include "core/rate_limiter.hpp"

#include <algorithm>
#include <functional>

namespace fw::server {

bool RateLimiter::allow(const std::string& key, int64_t now_ms) {
    Shard& shard = _shards[std::hash<std::string>{}(key) % _shards.size()];
    std::lock_guard lock(shard.mutex);
    // A full bucket is the same as no bucket: forget those now and then so the
    // map does not grow with every address ever seen.
    if (shard.buckets.size() > 100000) {
        for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
            double t = it->second.tokens + (now_ms - it->second.at_ms) * _rate / 1000.0;
            it = t >= _burst ? shard.buckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{_burst, now_ms});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(_burst, b.tokens + std::max<int64_t>(0, now_ms - b.at_ms) * _rate / 1000.0);
        b.at_ms = now_ms;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace fw::server
