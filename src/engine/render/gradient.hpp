#pragma once
// Colour gradients: a ramp of colour stops sampled by offset, and images made
// from a ramp (linear and radial gradient textures).
//
// Images sample the ramp at pixel centres. Positions (from, to, center) and the
// radius are fractions of the image size, so (0, 0) is the top-left corner and
// (1, 1) the bottom-right one.

#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

namespace fw {

struct GradientStop {
    double offset = 0.0;
    Color color;
};

class Gradient {
public:
    Gradient() = default;
    // Stops in any order; they are kept sorted by offset (equal offsets keep
    // their given order, which makes a hard edge).
    explicit Gradient(std::vector<GradientStop> stops);
    // The two-stop ramp from a at 0 to b at 1.
    static Gradient between(const Color& a, const Color& b) { return Gradient({{0.0, a}, {1.0, b}}); }

    void add_stop(double offset, const Color& color);
    const std::vector<GradientStop>& stops() const { return _stops; }

    // Before the first stop its colour, after the last stop its colour,
    // between two stops their linear blend (all four components); transparent
    // black when there are no stops.
    Color sample(double offset) const;

private:
    std::vector<GradientStop> _stops;
};

// Each pixel takes the ramp at the projection of its centre onto the line from
// `from` to `to` (0 at from, 1 at to), so lines across that direction share a
// colour; offsets before 0 and past 1 take the end stops. from == to gives
// the last stop everywhere.
Image linear_gradient(int width, int height, const Gradient& stops, Vec2 from = {0.0, 0.0}, Vec2 to = {1.0, 0.0});

// Each pixel takes the ramp at the distance of its centre from `center`
// divided by `radius`, measured in fractions of the image (so on a non-square
// image the circle becomes an ellipse that fits the same way).
Image radial_gradient(int width, int height, const Gradient& stops, Vec2 center = {0.5, 0.5}, double radius = 0.5);
inline Image radial_gradient(int size, const Gradient& stops, Vec2 center = {0.5, 0.5}, double radius = 0.5) {
    return radial_gradient(size, size, stops, center, radius);
}

}  // namespace fw
