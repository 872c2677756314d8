// The shapes of the code-drawn icons, on a 16 x 16 grid measured from its
// centre (y grows downward), and the drawing of one glyph image.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/image.hpp"
#include "ui/run_icons.hpp"

namespace fw {

namespace {

double dist(Vec2 p, Vec2 q) {
    return (p - q).length();
}

// Distance from p to the segment a-b (the projection clamped to its ends).
double seg(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const double len2 = std::max(ab.dot(ab), 0.001);
    const double t = std::clamp((p - a).dot(ab) / len2, 0.0, 1.0);
    return dist(p, a + ab * t);
}

// Degrees from +x towards +y, in 0 .. 360.
double angle_deg(Vec2 p) {
    double deg = std::atan2(p.y, p.x) * 180.0 / std::numbers::pi;
    if (deg < 0.0) deg += 360.0;
    return deg;
}

}  // namespace

bool RunIcons::glyph_covers(std::string_view kind, Vec2 p) {
    const double r = p.length();
    const double ax = std::abs(p.x);
    const double ay = std::abs(p.y);
    if (kind == "projectile")  // an arrow pointing up and right, fletched at the tail
        return seg(p, {-5, 5}, {4, -4}) < 1.1 || (dist(p, {4.5, -4.5}) < 2.4 && p.x - p.y > 6) ||
               seg(p, {-6, 3}, {-3, 6}) < 0.9;
    if (kind == "orbit") {
        for (double deg : {45.0, 135.0, 225.0, 315.0}) {
            const double a = deg * std::numbers::pi / 180.0;
            if (dist(p, {5.0 * std::cos(a), 5.0 * std::sin(a)}) < 2.0) return true;
        }
        return r < 1.6;
    }
    if (kind == "aura") return std::abs(r - 5.5) < 1.1 || r < 2.2;
    if (kind == "beam") return (ax < 1.8 && ay < 7) || (std::abs(p.y + 5) < 1 && ax < 4);
    if (kind == "melee") return r < 7 && dist(p, {2.5, -2.5}) > 5.8;  // a crescent
    if (kind == "summon") return r > 1.6 && (r < 4.6 || (r < 6.6 && std::fmod(angle_deg(p), 45.0) < 22.5));
    if (kind == "area") return ax * ay < 2.6 && std::max(ax, ay) < 7.2;
    if (kind == "boomerang") return seg(p, {-6, -2}, {0, 4}) < 1.7 || seg(p, {0, 4}, {6, -2}) < 1.7;
    if (kind == "chain")  // a lightning bolt
        return seg(p, {3, -7}, {-3, 0}) < 1.2 || seg(p, {-3, 0}, {3, 0}) < 1.2 || seg(p, {3, 0}, {-3, 7}) < 1.2;
    if (kind == "spell") {
        const double d = ax + ay;
        return d < 6.5 && !(d > 1.2 && d < 2.5);
    }
    return 0.8 * ax + ay < 6 && ax < 5.5;  // a gem
}

Image RunIcons::glyph_image(std::string_view kind, const Color& color) {
    constexpr int N = GLYPH_SIZE;
    Image shape = Image::create(N, N, Color::TRANSPARENT);
    const Color light = color.lightened(0.35);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const Vec2 p{x + 0.5 - N / 2.0, y + 0.5 - N / 2.0};
            if (glyph_covers(kind, p)) shape.set_pixel(x, y, p.x + p.y < -3 ? light : color);
        }
    // The outline is judged on the untouched shape, so it stays one pixel thick.
    Image out = shape;
    const Color edge = color.darkened(0.7);
    auto filled = [&](int x, int y) { return x >= 0 && y >= 0 && x < N && y < N && shape.get_rgba8(x, y).a > 0; };
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            if (filled(x, y)) continue;
            if (filled(x - 1, y) || filled(x + 1, y) || filled(x, y - 1) || filled(x, y + 1)) out.set_pixel(x, y, edge);
        }
    return out;
}

}  // namespace fw
