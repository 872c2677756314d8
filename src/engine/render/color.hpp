#pragma once
// Color: (r, g, b, a) as reals. Components may leave [0, 1]: a modulation above
// 1 brightens (the renderer handles over-bright draws), so nothing here clamps
// except the conversion to 8-bit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// One 8-bit RGBA pixel, the storage unit of images.
struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr bool operator==(const Rgba8&) const = default;
};

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;

    constexpr Color() = default;
    constexpr Color(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}

    static const Color WHITE;
    static const Color BLACK;
    static const Color TRANSPARENT;

    // r, g and b moved toward 1 by the fraction k; alpha kept.
    constexpr Color lightened(double k) const { return {r + (1.0 - r) * k, g + (1.0 - g) * k, b + (1.0 - b) * k, a}; }
    // r, g and b scaled by 1 - k; alpha kept.
    constexpr Color darkened(double k) const { return {r * (1.0 - k), g * (1.0 - k), b * (1.0 - k), a}; }
    // Linear blend of all four components: t = 0 gives this, t = 1 gives c.
    constexpr Color lerp(const Color& c, double t) const {
        return {r + (c.r - r) * t, g + (c.g - g) * t, b + (c.b - b) * t, a + (c.a - a) * t};
    }
    constexpr Color with_alpha(double alpha) const { return {r, g, b, alpha}; }
    // Every component limited to [0, 1] (NaN becomes 0).
    Color clamped() const;
    // Rec. 709 weights on the straight components.
    constexpr double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

    // Hue in [0, 1), saturation and value of r, g, b (read as clamped to [0, 1]).
    double h() const;
    double s() const;
    double v() const;
    // Hue wraps (any real, 1.0 is red again); saturation and value are clamped.
    static Color from_hsv(double h, double s, double v, double a = 1.0);

    // "rrggbb" or "rrggbbaa", with or without a leading '#', in either letter
    // case; the short forms "rgb" and "rgba" double each digit. Anything else
    // (other lengths, non-hex characters, spaces) is not a colour.
    static std::optional<Color> parse_hex(std::string_view text);
    // parse_hex, or fallback when the text is not a colour.
    static Color from_hex(std::string_view text, const Color& fallback = WHITE);
    // Lower-case "rrggbbaa" (or "rrggbb" without alpha), no '#', from the 8-bit
    // values, so from_hex(to_hex()) gives back the same 8-bit colour.
    std::string to_hex(bool include_alpha = true) const;

    // Each component clamped to [0, 1], times 255, rounded to nearest.
    Rgba8 to_rgba8() const;
    static constexpr Color from_rgba8(Rgba8 p) { return {p.r / 255.0, p.g / 255.0, p.b / 255.0, p.a / 255.0}; }

    // Modulation: component-wise product.
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color& operator*=(const Color& o) { return *this = *this * o; }
    constexpr bool operator==(const Color&) const = default;
};

inline constexpr Color Color::WHITE{1.0, 1.0, 1.0, 1.0};
inline constexpr Color Color::BLACK{0.0, 0.0, 0.0, 1.0};
inline constexpr Color Color::TRANSPARENT{0.0, 0.0, 0.0, 0.0};

// An opaque colour from 0xRRGGBB.
constexpr Color rgb_hex(uint32_t rgb, double alpha = 1.0) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// One channel of a colour as a byte: clamped to [0, 1], times 255, rounded.
uint8_t to_byte(double value);

}  // namespace fw
