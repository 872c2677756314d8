#include "engine/render/blur.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace fw {

namespace {

using Px = std::array<double, 4>;

// One box pass along rows (horizontal) or columns of a premultiplied buffer.
void box_pass(std::vector<Px>& px, int w, int h, int radius, bool horizontal) {
    int len = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<Px> line(static_cast<size_t>(len));
    auto at = [&](int line_i, int k) -> Px& {
        return horizontal ? px[static_cast<size_t>(line_i) * w + k] : px[static_cast<size_t>(k) * w + line_i];
    };
    double inv = 1.0 / (2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        for (int k = 0; k < len; ++k) line[static_cast<size_t>(k)] = at(l, k);
        for (int k = 0; k < len; ++k) {
            Px sum{0, 0, 0, 0};
            for (int d = -radius; d <= radius; ++d) {
                const Px& p = line[static_cast<size_t>(std::clamp(k + d, 0, len - 1))];
                for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
            for (int c = 0; c < 4; ++c) sum[c] *= inv;
            at(l, k) = sum;
        }
    }
}

}  // namespace

Image blurred(const Image& src, int radius) {
    if (radius <= 0 || src.is_empty()) return src;
    int w = src.width(), h = src.height();
    std::vector<Px> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color c = src.get_pixel(x, y);
            px[static_cast<size_t>(y) * w + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
    }
    for (int pass = 0; pass < 2; ++pass) {
        box_pass(px, w, h, radius, true);
        box_pass(px, w, h, radius, false);
    }
    Image out = Image::create(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Px& p = px[static_cast<size_t>(y) * w + x];
            double a = p[3];
            Color c = a > 0.0 ? Color{p[0] / a, p[1] / a, p[2] / a, a} : Color::TRANSPARENT;
            out.set_pixel(x, y, c);
        }
    }
    return out;
}

}  // namespace fw
