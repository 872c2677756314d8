// The shape rules of the generated four-frame strips. Each rule sees one
// point (u, v) of a frame in -1..1 (v grows downward) and gives its colour,
// or nothing for a transparent point.

#include <cmath>
#include <numbers>
#include <optional>

#include "art/run_art.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;

// One sample of a frame. f is the frame number, 0..3, which some rules use as an array index; d is
// the distance from the frame's centre and a the atan2 angle in radians.
struct Point {
    double u;
    double v;
    int f;
    double d;
    double a;
};

double dist(const Point& p, double x, double y) {
    return std::hypot(p.u - x, p.v - y);
}

// (u, v) rotated by t.
std::pair<double, double> rotated(double u, double v, double t) {
    return {u * std::cos(t) - v * std::sin(t), u * std::sin(t) + v * std::cos(t)};
}

// Holds below zero too: an odd negative leaves a remainder of -1, which is not 0.
bool even(double v) {
    return static_cast<int64_t>(std::floor(v)) % 2 == 0;
}

using Out = std::optional<Color>;

struct ShapeColors {
    Color c;
    Color hi;
    Color lo;
};

// The sine runs 0, 1, 0, -1 over the frames, so the radius pulses 0.5, 0.57, 0.5, 0.43. The halo
// fades from alpha 0.35 to 0, too faint to count as solid in make_strip's outline pass.
Out orb(const Point& p, const ShapeColors& k) {
    const double r = 0.5 + 0.07 * std::sin(p.f * PI / 2.0);
    if (p.d < 0.4 * r) return Color::WHITE;
    if (p.d < r) return dist(p, -0.15, -0.15) < 0.6 * r ? k.hi : k.c;
    if (p.d < r + 0.32) return k.hi.with_alpha(0.35 * (1.0 - (p.d - r) / 0.32));
    return std::nullopt;
}

Out spore(const Point& p, const ShapeColors& k) {
    const double r = 0.5 + 0.07 * std::sin(p.f * PI / 2.0);
    if (p.d < 0.4 * r) return k.hi;
    if (p.d < r) {
        // Cells are a quarter unit wide, eight across the frame. Adding f moves the dark diagonals
        // by one cell per frame.
        const int64_t cell = static_cast<int64_t>(std::floor((p.u + 1.0) * 4.0)) +
                             static_cast<int64_t>(std::floor((p.v + 1.0) * 4.0)) + p.f;
        if (p.d > 0.55 * r && cell % 3 == 0) return k.lo;
        return dist(p, -0.15, -0.15) < 0.6 * r ? k.hi : k.c;
    }
    return std::nullopt;
}

Out dart(const Point& p, const ShapeColors& k) {
    if (p.u > 0.2 && std::abs(p.v) < (0.95 - p.u) * 0.6) return p.v < 0 ? k.hi : k.c;
    // The shaft is 0.9 long, cut into four parts of 0.225, and part f is white, so the light runs
    // toward the tip: u = -0.3 gives floor(1.78) = 1, lit in frame 1.
    if (p.u > -0.7 && p.u <= 0.2 && std::abs(p.v) < 0.13)
        return static_cast<int>(std::floor((p.u + 0.7) / 0.225)) == p.f ? Color::WHITE : k.lo.lightened(0.25);
    if (p.u > -0.98 && p.u < -0.5 && std::abs(p.v) > 0.12 && std::abs(p.v) < 0.36) return k.c;
    return std::nullopt;
}

Out thorn(const Point& p, const ShapeColors& k) {
    if (std::abs(p.u) / 0.95 + std::abs(p.v) / 0.24 < 1.0) {
        if (p.v < 0) return k.hi;
        // Four columns, each half a unit wide, take the glint in turn, from left to right.
        if (static_cast<int>(std::floor((p.u + 1.0) * 2.0)) == p.f) return Color::WHITE;
        return k.c;
    }
    return std::nullopt;
}

// Turning the sample by -22.5 degrees per frame turns the leaf clockwise by as much. The vein and
// the light side are tested in the turned coordinates, so they move with it.
Out leaf(const Point& p, const ShapeColors& k) {
    const auto [qx, qy] = rotated(p.u, p.v, -p.f * PI / 8.0);
    if ((qx / 0.85) * (qx / 0.85) + (qy / 0.42) * (qy / 0.42) < 1.0) {
        if (std::abs(qy) < 0.07 && std::abs(qx) < 0.7) return k.lo;
        if (qy < -0.1) return k.hi;
        return k.c;
    }
    return std::nullopt;
}

Out petal(const Point& p, const ShapeColors& k) {
    const auto [qx, qy] = rotated(p.u, p.v, -p.f * PI / 8.0);
    if ((qx / 0.62) * (qx / 0.62) + (qy / 0.36) * (qy / 0.36) < 1.0) return (qy < -0.1 || qx > 0.3) ? k.hi : k.c;
    return std::nullopt;
}

// |cos(2.5 a)| repeats every 72 degrees, which gives five points; the sixth power narrows them.
// The radius runs from 0.32 between the points to 0.87 at a tip. Each frame adds 18 degrees, a
// quarter of 72, so frame 3 leads back into frame 0 without a jump.
Out star(const Point& p, const ShapeColors& k) {
    const double rl = 0.32 + 0.55 * std::pow(std::abs(std::cos((p.a + p.f * 2.0 * PI / 20.0) * 2.5)), 6.0);
    if (p.d < rl) {
        if (p.d < 0.22) return Color::WHITE;
        return p.v < 0 ? k.hi : k.c;
    }
    return std::nullopt;
}

// The factor s squeezes one axis while it stretches the other: in frame 1 it is 1.09, so the
// bubble is narrower and taller. The glint is tested first or the thin film would cover it.
Out bubble(const Point& p, const ShapeColors& k) {
    const double s = 1.0 + 0.09 * std::sin(p.f * PI / 2.0);
    const double dd = std::hypot(p.u * s, p.v / s);
    if (dist(p, -0.28, -0.28) < 0.15) return Color::WHITE;
    if (dd > 0.55 && dd < 0.75) return k.c.lightened(0.2);
    if (dd <= 0.55) return k.c.with_alpha(0.3);
    return std::nullopt;
}

Out cog(const Point& p, const ShapeColors& k) {
    if (p.d < 0.22) return std::nullopt;
    const double tooth = 2.0 * PI / 8.0;
    // A frame turns the cog by 11.25 degrees, a quarter of the 45-degree tooth step, so the loop
    // closes.
    double m = std::fmod(p.a + p.f * 2.0 * PI / 32.0, tooth);
    // fmod keeps the sign of the angle, and atan2 is negative in the upper half: -10 degrees
    // becomes 35.
    if (m < 0) m += tooth;
    const double radius = m < 2.0 * PI / 16.0 ? 0.82 : 0.6;
    if (p.d < radius) {
        if (p.d < 0.36) return k.lo;
        if (p.v < -0.2) return k.hi;
        return k.c;
    }
    return std::nullopt;
}

// The stem and cap have fixed browns; only the nut takes the palette. Cap and nut are halves of
// two ellipses that meet at v = -0.05. The cap's stripes are 0.2 wide and swap shades each frame.
Out acorn(const Point& p, const ShapeColors& k) {
    if (std::abs(p.u) < 0.08 && p.v > -0.85 && p.v < -0.5) return Color{0.3, 0.2, 0.1};
    const double cy = (p.v + 0.05);
    if (p.v < -0.05 && (p.u / 0.64) * (p.u / 0.64) + (cy / 0.5) * (cy / 0.5) < 1.0)
        return even(std::floor((p.u + 1.0) * 5.0) + p.f) ? Color{0.5, 0.33, 0.17} : Color{0.42, 0.27, 0.13};
    if (p.v >= -0.05 && (p.u / 0.5) * (p.u / 0.5) + (cy / 0.78) * (cy / 0.78) < 1.0) return p.u < -0.15 ? k.hi : k.c;
    return std::nullopt;
}

// Each frame turns it 45 degrees. After four the diamond's outline matches frame 0 again, but its
// light and plain halves have changed places.
Out shard(const Point& p, const ShapeColors& k) {
    const auto [qx, qy] = rotated(p.u, p.v, -p.f * PI / 4.0);
    if (std::abs(qx) / 0.85 + std::abs(qy) / 0.4 < 1.0) {
        if (std::abs(qy) < 0.07) return Color::WHITE;
        return qy < 0 ? k.hi : k.c;
    }
    return std::nullopt;
}

Out flame(const Point& p, const ShapeColors& k) {
    const double w = 0.42 + 0.06 * std::sin(p.f * PI / 2.0);
    if (dist(p, 0.3, 0.0) < w) return dist(p, 0.35, 0.0) < 0.5 * w ? Color{1.0, 1.0, 0.85} : k.hi;
    if (p.u > -0.95 && p.u <= 0.3) {
        // The tail grows from a point at u = -0.95 to the head's full radius w at u = 0.3, so the
        // two parts join. The sine below bends it differently in each frame.
        const double half = (p.u + 0.95) / 1.25 * w;
        if (std::abs(p.v + 0.05 * std::sin(6.0 * p.u + p.f)) < half) return std::abs(p.v) < 0.45 * half ? k.hi : k.c;
    }
    return std::nullopt;
}

// A disc with a second, offset disc cut out of it leaves a crescent, whose outer rim flashes white
// in frames 0 and 2.
Out fang(const Point& p, const ShapeColors& k) {
    if (p.d < 0.75 && dist(p, 0.38, -0.12) > 0.62)
        return (p.d > 0.6 && p.f % 2 == 0) ? Color::WHITE : k.c.lightened(0.3);
    return std::nullopt;
}

// The arms shrink frame by frame, so the strip plays as a burst that dies away. It ignores the
// palette, and make_strip gives it no outline.
Out sparkle(const Point& p, const ShapeColors&) {
    static constexpr double ARM[4] = {0.9, 0.6, 0.35, 0.15};
    const double s = ARM[p.f];
    if ((std::abs(p.u) < 0.13 && std::abs(p.v) < s) || (std::abs(p.v) < 0.13 && std::abs(p.u) < s))
        return Color::WHITE.with_alpha(p.d < 0.3 ? 1.0 : 0.8);
    return std::nullopt;
}

// The glint comes before the facet tests, so it lies on top of them; its place jumps with the
// frame.
Out gem(const Point& p, const ShapeColors& k) {
    static constexpr double GLINT[4][2] = {{-0.2, -0.35}, {0.15, -0.1}, {-0.1, 0.25}, {0.0, -0.55}};
    if (std::abs(p.u) / 0.58 + std::abs(p.v) / 0.85 < 1.0) {
        if (dist(p, GLINT[p.f][0], GLINT[p.f][1]) < 0.16) return Color::WHITE;
        if (p.v < -0.3) return k.hi.lightened(0.2);
        if (p.u < 0) return k.hi;
        return k.c;
    }
    return std::nullopt;
}

// Dividing u by the frame's width narrows the disc to suggest a spin: in frame 2 the half-width is
// 0.66 * 0.3 = 0.198.
Out coin(const Point& p, const ShapeColors& k) {
    static constexpr double WIDTH[4] = {1.0, 0.7, 0.3, 0.7};
    const double w = WIDTH[p.f];
    const double eu = p.u / (0.66 * w), ev = p.v / 0.66;
    const double e = eu * eu + ev * ev;
    if (e < 1.0) {
        if (p.u < -0.1 * w && p.v < -0.15 && e < 0.6) return k.hi;
        if (e < 0.45) return k.c;
        return k.c.darkened(0.18);
    }
    return std::nullopt;
}

Out heart(const Point& p, const ShapeColors& k) {
    static constexpr double BEAT[4] = {1.0, 0.92, 0.86, 0.92};
    const double s = BEAT[p.f];
    // The heart curve (x² + y² - 1)³ = x²y³ has y upward, hence the minus on v. The 0.25 moves the
    // shape down in the frame. Dividing by a smaller s enlarges x and y, which shrinks the heart.
    const double x = 1.4 * p.u / s, y = -1.4 * p.v / s + 0.25;
    const double t = x * x + y * y - 1.0;
    if (t * t * t - x * x * y * y * y < 0.0) {
        if (dist(p, -0.35, -0.3) < 0.14) return Color::WHITE;
        if (p.u < -0.2 && p.v < 0) return k.hi;
        return k.c;
    }
    return std::nullopt;
}

// A half ring below v = -0.05 and two straight legs above it share the limits 0.3 and 0.72, so
// they meet. The left tip flashes in frame 0.
Out magnet(const Point& p, const ShapeColors& k) {
    const bool inside = (p.v > -0.05 && p.d > 0.3 && p.d < 0.72) ||
                        (p.v > -0.8 && p.v <= -0.05 && std::abs(p.u) > 0.3 && std::abs(p.u) < 0.72);
    if (!inside) return std::nullopt;
    if (p.v < -0.5) return (p.f == 0 && p.u < 0) ? Color::WHITE : Color{0.85, 0.88, 0.95};
    return p.u < -0.4 ? k.hi : k.c;
}

// Sways by 0, 0.3, 0 and -0.3 radians.
Out seed(const Point& p, const ShapeColors& k) {
    const auto [qx, qy] = rotated(p.u, p.v, 0.3 * std::sin(p.f * PI / 2.0));
    if ((qx / 0.4) * (qx / 0.4) + (qy / 0.62) * (qy / 0.62) < 1.0) {
        if (std::abs(qx) < 0.09) return k.lo;
        if (qx < -0.15) return k.hi;
        return k.c;
    }
    return std::nullopt;
}

Out chest(const Point& p, const ShapeColors& k) {
    const double lift = 0.2 * p.f;
    const double u = p.u, v = p.v;
    // The spark of the open chest sits where the raised lid is, so it is
    // tested first or the lid would hide it.
    if (p.f == 3 && std::hypot(2.0 * u, v + 0.85) < 0.15) return Color{1.0, 1.0, 0.7};
    if (p.f >= 1 && std::abs(u) < 0.7 && v > -0.08 - 0.12 * p.f && v < -0.02) return Color{1.0, 0.92, 0.45};
    // The lid's top rises by the full lift and its underside by 0.9 of it. Closed, it spans -0.6
    // to -0.12; in frame 3 it spans -1.2 to -0.66, and the frame edge cuts off what lies above -1.
    if (std::abs(u) < 0.84 && v > -0.6 - lift && v < -0.12 - 0.9 * lift)
        return v < -0.45 - lift ? k.c.lightened(0.15) : k.c;
    if (std::abs(u) < 0.8 && v >= -0.02 && v < 0.72) {
        if (p.f == 0 && std::abs(u) < 0.13 && v < 0.25) return Color{1.0, 0.85, 0.3};
        if (std::abs(v - 0.28) < 0.08 || std::abs(u) > 0.66) return k.lo;
        return k.c;
    }
    return std::nullopt;
}

using Rule = Out (*)(const Point&, const ShapeColors&);

// Names must match exactly. A null result makes make_strip return its blank strip, already at full
// size.
Rule rule_of(std::string_view shape) {
    static constexpr std::pair<std::string_view, Rule> RULES[] = {
        {"orb", orb},     {"spore", spore}, {"dart", dart},     {"thorn", thorn},     {"leaf", leaf},
        {"petal", petal}, {"star", star},   {"bubble", bubble}, {"cog", cog},         {"acorn", acorn},
        {"shard", shard}, {"flame", flame}, {"fang", fang},     {"sparkle", sparkle}, {"gem", gem},
        {"coin", coin},   {"heart", heart}, {"magnet", magnet}, {"seed", seed},       {"chest", chest},
    };
    for (const auto& [name, rule] : RULES)
        if (name == shape) return rule;
    return nullptr;
}

}  // namespace

// Works in two passes: the rule colours each pixel, then empty pixels beside a solid one get the
// outline. The second pass has to wait for the first, since it looks at neighbours on all four
// sides.
Image RunArt::make_strip(std::string_view shape, const Color& c, int px) {
    if (px < 1) px = 1;
    Image img = Image::create(4 * px, px);
    const Rule rule = rule_of(shape);
    if (!rule) return img;
    const ShapeColors pal{c, c.lightened(0.45), c.darkened(0.3)};
    const double half = px / 2.0;
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
                // Samples pixel centres: with px = 16, x = 0 gives 0.5 / 8 - 1 = -0.9375 and x =
                // 15 gives 0.9375.
                const double u = (x + 0.5) / half - 1.0, v = (y + 0.5) / half - 1.0;
                const Point p{u, v, f, std::hypot(u, v), std::atan2(v, u)};
                const Out out = rule(p, pal);
                if (out && out->a > 0.0) img.set_pixel(f * px + x, y, *out);
            }
    if (shape == "sparkle") return img;
    // The outline reads the filled image, so new outline pixels never spread.
    const Image filled = img;
    const auto solid = [&](int f, int x, int y) {
        // The limits are those of the frame, not of the strip, or a shape touching its edge would
        // leave an outline in the next frame.
        if (x < 0 || y < 0 || x >= px || y >= px) return false;
        return filled.get_rgba8(f * px + x, y).a > 252;  // alpha above 0.99
    };
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
                // Faint pixels such as the orb's halo are not empty, so the outline leaves them
                // alone.
                if (filled.get_rgba8(f * px + x, y).a != 0) continue;
                if (solid(f, x - 1, y) || solid(f, x + 1, y) || solid(f, x, y - 1) || solid(f, x, y + 1))
                    img.set_pixel(f * px + x, y, OUTLINE);
            }
    return img;
}

}  // namespace fw
