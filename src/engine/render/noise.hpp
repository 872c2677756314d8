#pragma once
// SimplexNoise: seedable smooth 2D gradient noise of the simplex family.
//
// The same seed gives the same values on every machine and compiler: the
// permutation comes from a local splitmix64 stream (no standard distributions),
// and the evaluation uses only +, -, *, / and floor on doubles, with
// floating-point contraction switched off in its source file so that no
// platform fuses multiply-adds differently. Peers sample the terrain art from
// it, so any change to the algorithm or the constants changes the world.
//
// Fractal option: get() sums `octaves` layers; layer i samples at
// frequency * lacunarity^i with weight persistence^i, and the sum is divided
// by the sum of the weights, so the result stays in [-1, 1].

#include <array>
#include <cstdint>

namespace fw {

struct NoiseFractal {
    int octaves = 1;           // layers; values below 1 count as 1
    double frequency = 1.0;    // of the first layer, in cycles per unit of x and y
    double persistence = 0.5;  // weight factor from one layer to the next
    double lacunarity = 2.0;   // frequency factor from one layer to the next
};

class SimplexNoise {
public:
    static constexpr int MAX_OCTAVES = 16;

    explicit SimplexNoise(uint64_t seed = 0, const NoiseFractal& fractal = {});

    // Rebuilds the permutation; the fractal settings stay.
    void set_seed(uint64_t seed);
    uint64_t seed() const { return _seed; }
    // Octaves are clamped to [1, MAX_OCTAVES].
    void set_fractal(const NoiseFractal& fractal);
    const NoiseFractal& fractal() const { return _fractal; }

    // The fractal sum at (x, y), in [-1, 1].
    double get(double x, double y) const;
    // One layer at frequency 1, in [-1, 1]. Coordinates of magnitude 2^30 or
    // more (or not finite) give 0.
    double raw(double x, double y) const;

private:
    uint64_t _seed = 0;
    NoiseFractal _fractal;
    std::array<uint8_t, 512> _perm{};  // a shuffle of 0..255, twice
};

}  // namespace fw
