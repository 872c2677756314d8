#pragma once
// Transform2D: a 2x3 affine transform (two basis columns and an origin).
// Rect2: an axis-aligned rectangle of reals (position is the top-left corner).

#include <algorithm>
#include <cmath>

#include "engine/core/vec2.hpp"

namespace fw {

struct Transform2D {
    Vec2 x{1.0, 0.0};
    Vec2 y{0.0, 1.0};
    Vec2 origin{0.0, 0.0};

    static constexpr Transform2D identity() { return {}; }
    static constexpr Transform2D translation(Vec2 t) { return {{1.0, 0.0}, {0.0, 1.0}, t}; }
    static constexpr Transform2D scaling(Vec2 s) { return {{s.x, 0.0}, {0.0, s.y}, {}}; }
    static Transform2D rotation(double angle) {
        double c = std::cos(angle), s = std::sin(angle);
        return {{c, s}, {-s, c}, {}};
    }
    // Scale first, then rotate, then move: the local transform of a 2D node.
    static Transform2D make(Vec2 position, double angle, Vec2 scale) {
        double c = std::cos(angle), s = std::sin(angle);
        return {{c * scale.x, s * scale.x}, {-s * scale.y, c * scale.y}, position};
    }

    constexpr Vec2 xform(Vec2 p) const { return x * p.x + y * p.y + origin; }
    constexpr Vec2 basis_xform(Vec2 v) const { return x * v.x + y * v.y; }
    // (a * b).xform(p) == a.xform(b.xform(p)): b is applied first.
    constexpr Transform2D operator*(const Transform2D& o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr Transform2D& operator*=(const Transform2D& o) { return *this = *this * o; }
    constexpr double determinant() const { return x.x * y.y - x.y * y.x; }
    // The inverse; a singular transform (zero scale) gives the identity.
    constexpr Transform2D affine_inverse() const {
        double d = determinant();
        if (d == 0.0) return {};
        double inv = 1.0 / d;
        Transform2D r{{y.y * inv, -x.y * inv}, {-y.x * inv, x.x * inv}, {}};
        r.origin = -r.basis_xform(origin);
        return r;
    }
    Vec2 get_scale() const { return {x.length(), determinant() < 0.0 ? -y.length() : y.length()}; }
    double get_rotation() const { return std::atan2(x.y, x.x); }
    // True when the basis only scales (no rotation or shear): sprites then stay axis-aligned.
    constexpr bool is_axis_aligned() const { return x.y == 0.0 && y.x == 0.0; }
    constexpr bool operator==(const Transform2D&) const = default;
};

struct Rect2 {
    Vec2 position;
    Vec2 size;

    constexpr Rect2() = default;
    constexpr Rect2(Vec2 p, Vec2 s) : position(p), size(s) {}
    constexpr Rect2(double x, double y, double w, double h) : position(x, y), size(w, h) {}

    constexpr Vec2 end() const { return position + size; }
    constexpr Vec2 center() const { return position + size * 0.5; }
    constexpr bool has_area() const { return size.x > 0.0 && size.y > 0.0; }
    constexpr bool has_point(Vec2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x && p.y < position.y + size.y;
    }
    constexpr Rect2 grown(double by) const { return {position - Vec2{by, by}, size + Vec2{2 * by, 2 * by}}; }
    constexpr bool intersects(const Rect2& o) const {
        return position.x < o.end().x && o.position.x < end().x && position.y < o.end().y && o.position.y < end().y;
    }
    // The overlap; a rectangle without area when they do not meet.
    constexpr Rect2 intersection(const Rect2& o) const {
        Vec2 a{std::max(position.x, o.position.x), std::max(position.y, o.position.y)};
        Vec2 b{std::min(end().x, o.end().x), std::min(end().y, o.end().y)};
        if (b.x <= a.x || b.y <= a.y) return {};
        return {a, b - a};
    }
    constexpr bool operator==(const Rect2&) const = default;
};

}  // namespace fw
