#include "engine/render/noise.hpp"

#include <algorithm>
#include <cmath>

// Keep a * b + c as two roundings everywhere, so that values do not depend on
// whether the target has fused multiply-add.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace fw {

namespace {

// splitmix64: tiny, well mixed, and fully specified, which is all a
// permutation shuffle needs.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : _state(seed) {}
    uint64_t next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    uint64_t _state;
};

// Skew and unskew factors of the 2D simplex grid: (sqrt(3) - 1) / 2 and
// (3 - sqrt(3)) / 6, written out so no library square root is involved.
constexpr double F2 = 0.36602540378443864676;
constexpr double G2 = 0.21132486540518711775;

// Twelve gradient directions (edges of a cube projected to the plane); the
// permutation picks one per lattice corner.
constexpr double GRAD[12][2] = {
    {1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0, 1}, {0, -1},
};

// Brings the largest value of the sum of corner contributions to about 1.
constexpr double SCALE = 70.0;

// Beyond this the lattice index would overflow and a double has no fraction
// left worth sampling anyway.
constexpr double COORD_LIMIT = 1073741824.0;  // 2^30

int floor_int(double v) {
    return static_cast<int>(std::floor(v));
}

}  // namespace

SimplexNoise::SimplexNoise(uint64_t seed, const NoiseFractal& fractal) {
    set_seed(seed);
    set_fractal(fractal);
}

void SimplexNoise::set_seed(uint64_t seed) {
    _seed = seed;
    std::array<uint8_t, 256> p{};
    for (int i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
    SplitMix64 gen(seed);
    // Fisher-Yates; the tiny modulo bias does not matter for a shuffle of 256.
    for (int i = 255; i > 0; --i) {
        const int j = static_cast<int>(gen.next() % static_cast<uint64_t>(i + 1));
        std::swap(p[i], p[j]);
    }
    for (int i = 0; i < 512; ++i) _perm[i] = p[i & 255];
}

void SimplexNoise::set_fractal(const NoiseFractal& fractal) {
    _fractal = fractal;
    _fractal.octaves = std::clamp(fractal.octaves, 1, MAX_OCTAVES);
}

double SimplexNoise::raw(double x, double y) const {
    if (!(std::fabs(x) < COORD_LIMIT) || !(std::fabs(y) < COORD_LIMIT)) return 0.0;  // NaN too
    // Which skewed cell holds the point.
    const double s = (x + y) * F2;
    const int i = floor_int(x + s);
    const int j = floor_int(y + s);
    const double t = static_cast<double>(i + j) * G2;
    const double x0 = x - (i - t);
    const double y0 = y - (j - t);
    // Lower or upper triangle of the cell.
    const int i1 = x0 > y0 ? 1 : 0;
    const int j1 = x0 > y0 ? 0 : 1;
    const double x1 = x0 - i1 + G2;
    const double y1 = y0 - j1 + G2;
    const double x2 = x0 - 1.0 + 2.0 * G2;
    const double y2 = y0 - 1.0 + 2.0 * G2;

    const int ii = i & 255;
    const int jj = j & 255;
    const int g0 = _perm[ii + _perm[jj]] % 12;
    const int g1 = _perm[ii + i1 + _perm[jj + j1]] % 12;
    const int g2 = _perm[ii + 1 + _perm[jj + 1]] % 12;

    auto corner = [](int g, double dx, double dy) {
        double f = 0.5 - dx * dx - dy * dy;
        if (f <= 0.0) return 0.0;
        f *= f;
        return f * f * (GRAD[g][0] * dx + GRAD[g][1] * dy);
    };
    const double n = corner(g0, x0, y0) + corner(g1, x1, y1) + corner(g2, x2, y2);
    return std::clamp(SCALE * n, -1.0, 1.0);
}

double SimplexNoise::get(double x, double y) const {
    double sum = 0.0;
    double weight = 1.0;
    double total = 0.0;
    double freq = _fractal.frequency;
    for (int o = 0; o < _fractal.octaves; ++o) {
        sum += raw(x * freq, y * freq) * weight;
        total += weight;
        weight *= _fractal.persistence;
        freq *= _fractal.lacunarity;
    }
    return total > 0.0 ? std::clamp(sum / total, -1.0, 1.0) : 0.0;
}

}  // namespace fw
