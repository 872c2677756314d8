#pragma once
// Rng: the game's random generator, with every mapping written here so that the
// same seed gives the same draws on every platform and standard library (the
// standard distributions are implementation-defined, so none are used).
//
// Core: PCG32, variant XSH-RR. State s is 64 bits; the increment is fixed
// (INCREMENT, odd), so the state alone is the whole generator and can be saved
// as one decimal number.
//   step:    s = s * MULTIPLIER + INCREMENT   (mod 2^64)
//   output:  x = ((old_s >> 18) ^ old_s) >> 27   (low 32 bits), r = old_s >> 59,
//            next_u32 = rotate_right_32(x, r)   -- computed from the state before the step
//   seed(v): s = 0; step; s += v; step
//
// Mappings (each documented on its function): randf uses one 32-bit draw,
// randi_range rejects to stay unbiased, pick_weighted uses one randf.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fw {

class Rng {
public:
    static constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
    static constexpr uint64_t INCREMENT = 1442695040888963407ULL;

    // Seeded with 0; call seed() or randomize() for a real stream.
    Rng() { seed(0); }
    explicit Rng(uint64_t seed_value) { seed(seed_value); }

    // Restarts the stream; the same value gives the same stream everywhere.
    void seed(uint64_t value);
    // Seeds from the OS entropy source mixed with the clock, for uses that must
    // not repeat between launches (cosmetic drops, interface flourishes).
    void randomize();
    // The value last given to seed() (or chosen by randomize()).
    uint64_t seed_value() const { return _seed; }

    // The full generator state: restoring it continues the exact same draws.
    uint64_t state() const { return _state; }
    void set_state(uint64_t state) { _state = state; }
    // The state as decimal digits, for files whose numbers are reals.
    std::string state_text() const;
    // Accepts only plain decimal digits (no sign, space or other characters)
    // whose value fits in 64 bits; anything else returns false and leaves the
    // state unchanged.
    bool set_state_text(std::string_view text);

    // One 32-bit draw; every other draw is built from these.
    uint32_t next_u32();
    // Two draws, the first as the high half.
    uint64_t next_u64();

    // Real in [0, 1): one 32-bit draw times 2^-32. Exact in a double, so the
    // result is never 1.
    double randf();
    // a + (b - a) * randf(): from a toward b, b itself excluded up to rounding.
    // Works with a > b as well.
    double randf_range(double a, double b);
    // Whole number in [lo, hi], both ends included, without modulo bias.
    // lo > hi is read as [hi, lo]. With span n = hi - lo + 1: for n <= 2^32,
    // 32-bit draws r are rejected while r < (2^32 - n) mod n, then lo + r mod n;
    // for larger n the same with next_u64 and 2^64; the full 64-bit range takes
    // one next_u64 unchanged. lo == hi takes no draw.
    int64_t randi_range(int64_t lo, int64_t hi);
    // Normal draw by Box–Muller on two randf draws:
    // mean + deviation * sqrt(-2 ln(1 - u1)) * cos(2 pi u2).
    // Uses the C maths library, so the last bits may differ between platforms:
    // keep it out of anything peers must agree on.
    double randfn(double mean = 0.0, double deviation = 1.0);
    // Index chosen with probability weight / total. Weights that are not
    // finite and above zero count as zero and are never chosen. Returns -1,
    // taking no draw, when there is no positive weight; otherwise one randf:
    // r = randf() * total, the first positive entry whose running sum exceeds r
    // (the last positive entry if rounding leaves none).
    int pick_weighted(std::span<const double> weights);

    // Fisher–Yates: for i from size - 1 down to 1, swap item i with item
    // randi_range(0, i).
    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i) {
            auto j = static_cast<size_t>(randi_range(0, static_cast<int64_t>(i - 1)));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

private:
    uint64_t _state = 0;
    uint64_t _seed = 0;
};

}  // namespace fw
