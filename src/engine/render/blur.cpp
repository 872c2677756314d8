#include "engine/render/blur.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fw {

namespace {

// One box pass over `count` lines of `len` premultiplied RGBA values, the
// k-th value of line l at (l * line_step + k * step) * 4; the line's ends
// repeat past its edges. A running sum slides along the line, so a pass
// costs the same at any radius.
void box_pass(std::vector<double>& px, std::vector<double>& line, int len, int count, size_t line_step, size_t step,
              int radius) {
    const double inv = 1.0 / (2 * radius + 1);
    const int last = len - 1;
    for (int l = 0; l < count; ++l) {
        double* base = px.data() + static_cast<size_t>(l) * line_step * 4;
        for (int k = 0; k < len; ++k) {
            const double* p = base + static_cast<size_t>(k) * step * 4;
            std::copy(p, p + 4, line.data() + static_cast<size_t>(k) * 4);
        }
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (int d = -radius; d <= radius; ++d) {
            const double* p = line.data() + static_cast<size_t>(std::clamp(d, 0, last)) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
        for (int k = 0; k < len; ++k) {
            double* out = base + static_cast<size_t>(k) * step * 4;
            for (int c = 0; c < 4; ++c) out[c] = sum[c] * inv;
            const double* enter = line.data() + static_cast<size_t>(std::min(k + radius + 1, last)) * 4;
            const double* leave = line.data() + static_cast<size_t>(std::max(k - radius, 0)) * 4;
            for (int c = 0; c < 4; ++c) sum[c] += enter[c] - leave[c];
        }
    }
}

}  // namespace

Image blurred(const Image& src, int radius) {
    if (radius <= 0 || src.is_empty()) return src;
    const int w = src.width(), h = src.height();
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<double> px(n * 4);
    const uint8_t* in = src.data();
    for (size_t i = 0; i < n; ++i) {
        const double a = in[i * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c) px[i * 4 + c] = in[i * 4 + c] / 255.0 * a;
        px[i * 4 + 3] = a;
    }
    std::vector<double> line(static_cast<size_t>(std::max(w, h)) * 4);
    for (int pass = 0; pass < 2; ++pass) {
        box_pass(px, line, w, h, static_cast<size_t>(w), 1, radius);  // rows
        box_pass(px, line, h, w, 1, static_cast<size_t>(w), radius);  // columns
    }
    Image out = Image::create(w, h);
    uint8_t* o = out.data();
    for (size_t i = 0; i < n; ++i) {
        const double a = px[i * 4 + 3];
        if (a <= 0.0) {
            std::fill(o + i * 4, o + i * 4 + 4, uint8_t{0});
            continue;
        }
        for (int c = 0; c < 3; ++c) o[i * 4 + c] = to_byte(px[i * 4 + c] / a);
        o[i * 4 + 3] = to_byte(a);
    }
    return out;
}

}  // namespace fw
