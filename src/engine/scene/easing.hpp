#pragma once
// Easing curves: pure functions from linear progress t in [0, 1] to eased
// progress. Every curve maps 0 to 0 and 1 to 1; BACK and ELASTIC overshoot in
// between. Tweens use them, and so can any animation that runs on its own clock.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw {

enum class Trans { LINEAR, SINE, QUAD, CUBIC, QUART, QUINT, EXPO, CIRC, BACK, ELASTIC, BOUNCE };
enum class Ease { IN, OUT, IN_OUT, OUT_IN };

namespace easing {

constexpr double BACK_OVERSHOOT = 1.70158;
constexpr double ELASTIC_PERIOD = 0.3;

inline double bounce_out(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// The "in" form of each curve: slow start, fast end.
inline double curve_in(Trans trans, double t) {
    switch (trans) {
        case Trans::LINEAR:
            return t;
        case Trans::SINE:
            return 1.0 - std::cos(t * std::numbers::pi / 2.0);
        case Trans::QUAD:
            return t * t;
        case Trans::CUBIC:
            return t * t * t;
        case Trans::QUART:
            return t * t * t * t;
        case Trans::QUINT:
            return t * t * t * t * t;
        case Trans::EXPO:
            return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (t - 1.0));
        case Trans::CIRC:
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case Trans::BACK: {
            constexpr double s = BACK_OVERSHOOT;
            return t * t * ((s + 1.0) * t - s);
        }
        case Trans::ELASTIC: {
            if (t <= 0.0 || t >= 1.0) return t;
            constexpr double p = ELASTIC_PERIOD, s = p / 4.0;
            return -std::pow(2.0, 10.0 * (t - 1.0)) * std::sin((t - 1.0 - s) * 2.0 * std::numbers::pi / p);
        }
        case Trans::BOUNCE:
            return 1.0 - bounce_out(1.0 - t);
    }
    return t;
}

inline double curve_out(Trans trans, double t) {
    return 1.0 - curve_in(trans, 1.0 - t);
}

// Eased progress for linear progress `t` (clamped to [0, 1]).
inline double ease(Trans trans, Ease ease_kind, double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) return t;
    switch (ease_kind) {
        case Ease::IN:
            return curve_in(trans, t);
        case Ease::OUT:
            return curve_out(trans, t);
        case Ease::IN_OUT:
            return t < 0.5 ? curve_in(trans, t * 2.0) * 0.5 : 0.5 + curve_out(trans, t * 2.0 - 1.0) * 0.5;
        case Ease::OUT_IN:
            return t < 0.5 ? curve_out(trans, t * 2.0) * 0.5 : 0.5 + curve_in(trans, t * 2.0 - 1.0) * 0.5;
    }
    return t;
}

// from + (to - from) * w, for any type with +, - and * double.
template <class T>
T interpolate(const T& from, const T& to, double w) {
    return from + (to - from) * w;
}

}  // namespace easing
}  // namespace fw
