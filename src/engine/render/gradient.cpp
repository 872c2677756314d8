/*
 * Samples colour ramps and fills images from them. Gradient keeps its stops sorted by offset,
 * which the binary searches in add_stop and sample depend on. The image functions turn each pixel
 * centre into an offset and pass it to sample, which holds the end colours outside the ramp.
 */
#include "engine/render/gradient.hpp"

#include <algorithm>
#include <utility>

namespace fw {

Gradient::Gradient(std::vector<GradientStop> stops) : _stops(std::move(stops)) {
    std::stable_sort(_stops.begin(), _stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
}

void Gradient::add_stop(double offset, const Color& color) {
    // Finds the place after any stops of equal offset, the same order the constructor's stable
    // sort gives.
    auto at = std::upper_bound(_stops.begin(), _stops.end(), offset,
                               [](double o, const GradientStop& s) { return o < s.offset; });
    _stops.insert(at, GradientStop{offset, color});
}

Color Gradient::sample(double offset) const {
    if (_stops.empty()) return Color::TRANSPARENT;
    if (!(offset > _stops.front().offset)) return _stops.front().color;  // NaN too
    if (offset >= _stops.back().offset) return _stops.back().color;
    // First stop strictly after the offset; the one before it is at or below.
    auto hi = std::upper_bound(_stops.begin(), _stops.end(), offset,
                               [](double o, const GradientStop& s) { return o < s.offset; });
    // The returns above leave the offset strictly between the first and last stops, so hi is
    // neither begin nor end.
    auto lo = hi - 1;
    const double span = hi->offset - lo->offset;
    // Between stops at 0.2 and 0.6, offset 0.3 gives t 0.25.
    const double t = span > 0.0 ? (offset - lo->offset) / span : 1.0;
    return lo->color.lerp(hi->color, t);
}

Image linear_gradient(int width, int height, const Gradient& stops, Vec2 from, Vec2 to) {
    Image img = Image::create(width, height);
    const Vec2 dir = to - from;
    const double len2 = dir.length_squared();
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const Vec2 uv{(x + 0.5) / width, (y + 0.5) / height};
            // Dividing by the squared length makes t 1 at to: from (0, 0) to (0.5, 0), a centre at
            // x 0.25 gives 0.125 / 0.25 = 0.5.
            const double t = len2 > 0.0 ? (uv - from).dot(dir) / len2 : 1.0;
            img.set_pixel(x, y, stops.sample(t));
        }
    }
    return img;
}

Image radial_gradient(int width, int height, const Gradient& stops, Vec2 center, double radius) {
    Image img = Image::create(width, height);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const Vec2 uv{(x + 0.5) / width, (y + 0.5) / height};
            const double d = uv.distance_to(center);
            const double t = radius > 0.0 ? d / radius : 1.0;
            img.set_pixel(x, y, stops.sample(t));
        }
    }
    return img;
}

}  // namespace fw
