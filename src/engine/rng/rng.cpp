#include "engine/rng/rng.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace fw {

namespace {
constexpr double TWO_POW_MINUS_32 = 1.0 / 4294967296.0;
constexpr uint64_t TWO_POW_32 = 1ULL << 32;
}  // namespace

void Rng::seed(uint64_t value) {
    _seed = value;
    _state = 0;
    next_u32();
    _state += value;
    next_u32();
}

void Rng::randomize() {
    uint64_t v = 0;
    try {
        std::random_device device;
        v = (static_cast<uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // Some platforms have no entropy device; the clock alone will do for
        // the uses that ask for an unseeded stream.
    }
    v ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    seed(v);
}

std::string Rng::state_text() const {
    return std::to_string(_state);
}

bool Rng::set_state_text(std::string_view text) {
    if (text.empty()) return false;
    uint64_t value = 0;
    constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        auto digit = static_cast<uint64_t>(c - '0');
        if (value > (MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    _state = value;
    return true;
}

uint32_t Rng::next_u32() {
    uint64_t old = _state;
    _state = old * MULTIPLIER + INCREMENT;
    auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    auto rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

uint64_t Rng::next_u64() {
    uint64_t high = next_u32();
    return (high << 32) | next_u32();
}

double Rng::randf() {
    return static_cast<double>(next_u32()) * TWO_POW_MINUS_32;
}

double Rng::randf_range(double a, double b) {
    return a + (b - a) * randf();
}

int64_t Rng::randi_range(int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // Unsigned arithmetic: the span of the full int64 range wraps to 0.
    uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
    uint64_t offset = 0;
    if (span == 0) {
        offset = next_u64();
    } else if (span == 1) {
        offset = 0;
    } else if (span <= TWO_POW_32) {
        // (2^32 - span) mod span, computed without leaving 64 bits.
        uint64_t threshold = (TWO_POW_32 - span) % span;
        uint64_t r = next_u32();
        while (r < threshold) r = next_u32();
        offset = r % span;
    } else {
        // (2^64 - span) mod span, which is (-span) mod span in unsigned arithmetic.
        uint64_t threshold = (0 - span) % span;
        uint64_t r = next_u64();
        while (r < threshold) r = next_u64();
        offset = r % span;
    }
    return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
}

double Rng::randfn(double mean, double deviation) {
    double u1 = 1.0 - randf();  // (0, 1], keeps the logarithm finite
    double u2 = randf();
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

int Rng::pick_weighted(std::span<const double> weights) {
    auto usable = [](double w) { return std::isfinite(w) && w > 0.0; };
    double total = 0.0;
    double largest = 0.0;
    int last = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (!usable(weights[i])) continue;
        total += weights[i];
        largest = std::max(largest, weights[i]);
        last = static_cast<int>(i);
    }
    if (last < 0) return -1;
    // Weights near the top of the double range can sum to infinity; scaling by
    // the largest keeps the proportions and a finite total.
    double scale = 1.0;
    if (!std::isfinite(total)) {
        scale = 1.0 / largest;
        total = 0.0;
        for (double w : weights)
            if (usable(w)) total += w * scale;
    }
    double r = randf() * total;
    double sum = 0.0;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (!usable(weights[i])) continue;
        sum += weights[i] * scale;
        if (r < sum) return static_cast<int>(i);
    }
    return last;
}

}  // namespace fw
