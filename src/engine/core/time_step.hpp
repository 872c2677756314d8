#pragma once
// Waits measured in fixed steps. Sixty steps of 1/60 s do not add up to
// exactly one second in floating point, so a countdown compared with zero
// (or a sum compared with its period) ends one step late about half of the
// time: a wait of N ticks would end on tick N + 1. Every wait of the fixed
// tick compares with this slack instead, which is far below one step and far
// above the rounding.

namespace fw {

inline constexpr double TIME_SLACK = 1e-9;

// Whether a countdown has run out.
constexpr bool time_up(double left) {
    return left <= TIME_SLACK;
}

// Whether a sum of steps has reached `period`.
constexpr bool time_reached(double sum, double period) {
    return sum >= period - TIME_SLACK;
}

// A countdown one step on, never below 0: what is left of it within the slack
// is dropped, so "left > 0" reads as "still waiting".
constexpr double count_down(double left, double dt) {
    const double t = left - dt;
    return t <= TIME_SLACK ? 0.0 : t;
}

}  // namespace fw
