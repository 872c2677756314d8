#pragma once
// 2D vector of reals: world positions, directions and sizes.

#include <cmath>

namespace fw {

struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    constexpr Vec2() = default;
    constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(double k) const { return {x * k, y * k}; }
    constexpr Vec2 operator/(double k) const { return {x / k, y / k}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(double k) {
        x *= k;
        y *= k;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;

    constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
    constexpr double length_squared() const { return x * x + y * y; }
    double length() const { return std::sqrt(length_squared()); }
    constexpr double distance_squared_to(Vec2 o) const { return (o - *this).length_squared(); }
    double distance_to(Vec2 o) const { return (o - *this).length(); }
    // Angle in radians from +x toward +y (clockwise on screen, y grows downward).
    double angle() const { return std::atan2(y, x); }
    Vec2 normalized() const {
        double l = length();
        return l > 0.0 ? Vec2{x / l, y / l} : Vec2{};
    }
    Vec2 rotated(double a) const { return rotated(std::cos(a), std::sin(a)); }
    // Turned by the angle whose cosine and sine are given (worked out once
    // for many vectors).
    constexpr Vec2 rotated(double cos_a, double sin_a) const { return {x * cos_a - y * sin_a, x * sin_a + y * cos_a}; }
    static Vec2 from_angle(double a) { return {std::cos(a), std::sin(a)}; }
};

constexpr Vec2 operator*(double k, Vec2 v) {
    return v * k;
}

}  // namespace fw
