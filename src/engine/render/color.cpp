/*
 * Converts colours between real components, 8-bit pixels, hue/saturation/value and hex text. The
 * conversions out of real components go through one clamp, so over-bright or NaN values cannot
 * reach a byte or a hue. Hex output is built from the same rounded bytes as the pixel conversion,
 * and hex parsing divides by 255, so a byte survives the round trip.
 */
#include "engine/render/color.hpp"

#include <algorithm>
#include <cmath>

namespace fw {

namespace {

double clamp01(double x) {
    if (!(x > 0.0)) return 0.0;  // also catches NaN
    return x < 1.0 ? x : 1.0;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint8_t to_byte(double value) {
    // Rounds halves up: 0.5 gives 127.5, hence 128.
    return static_cast<uint8_t>(std::lround(clamp01(value) * 255.0));
}

Color Color::clamped() const {
    return {clamp01(r), clamp01(g), clamp01(b), clamp01(a)};
}

double Color::v() const {
    return std::max({clamp01(r), clamp01(g), clamp01(b)});
}

double Color::s() const {
    double hi = v();
    // Black has no saturation; returning here avoids dividing by zero.
    if (hi <= 0.0) return 0.0;
    double lo = std::min({clamp01(r), clamp01(g), clamp01(b)});
    return (hi - lo) / hi;
}

double Color::h() const {
    double cr = clamp01(r), cg = clamp01(g), cb = clamp01(b);
    double hi = std::max({cr, cg, cb});
    double lo = std::min({cr, cg, cb});
    double delta = hi - lo;
    if (delta <= 0.0) return 0.0;
    double hue;
    if (hi == cr) {
        hue = (cg - cb) / delta;  // -1 .. 1
        // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5, then 5.5, and a hue of
        // about 0.917.
        if (hue < 0.0) hue += 6.0;
    } else if (hi == cg) {
        hue = 2.0 + (cb - cr) / delta;
    } else {
        hue = 4.0 + (cr - cg) / delta;
    }
    hue /= 6.0;
    // A tiny negative hue plus 6 can round to exactly 6, which would break the [0, 1) range.
    return hue >= 1.0 ? 0.0 : hue;
}

Color Color::from_hsv(double h, double s, double v, double a) {
    s = clamp01(s);
    v = clamp01(v);
    // Subtracting the floor wraps negatives too: -0.25 becomes 0.75, which is sector 4 with f =
    // 0.5, so full saturation and value give (0.5, 0, 1).
    double hue = std::isfinite(h) ? h - std::floor(h) : 0.0;
    double sector = hue * 6.0;
    int i = static_cast<int>(sector);
    if (i > 5) i = 5;  // rounding can push hue * 6 to exactly 6
    double f = sector - i;
    double p = v * (1.0 - s);
    double q = v * (1.0 - s * f);
    double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

std::optional<Color> Color::parse_hex(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    const size_t n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    int digits[8] = {};
    for (size_t i = 0; i < n; ++i) {
        digits[i] = hex_digit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // Alpha starts at 255, so the forms without alpha digits come out opaque.
    int channel[4] = {0, 0, 0, 255};
    if (n <= 4) {
        // Times 17 doubles a digit: 8 becomes 136, the same as "88".
        for (size_t i = 0; i < n; ++i) channel[i] = digits[i] * 17;
    } else {
        for (size_t i = 0; i < n / 2; ++i) channel[i] = digits[2 * i] * 16 + digits[2 * i + 1];
    }
    return Color(channel[0] / 255.0, channel[1] / 255.0, channel[2] / 255.0, channel[3] / 255.0);
}

Color Color::from_hex(std::string_view text, const Color& fallback) {
    return parse_hex(text).value_or(fallback);
}

std::string Color::to_hex(bool include_alpha) const {
    static constexpr char DIGITS[] = "0123456789abcdef";
    Rgba8 p = to_rgba8();
    const uint8_t bytes[4] = {p.r, p.g, p.b, p.a};
    std::string out;
    const int count = include_alpha ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        out += DIGITS[bytes[i] >> 4];
        out += DIGITS[bytes[i] & 15];
    }
    return out;
}

Rgba8 Color::to_rgba8() const {
    return {to_byte(r), to_byte(g), to_byte(b), to_byte(a)};
}

}  // namespace fw
