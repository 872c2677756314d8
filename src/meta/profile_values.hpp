#pragma once
// Readers of stored profile and catalogue values for the progression rules.
//
// A value of the wrong kind reads as absent: a profile edited by hand, or
// written by an older build, must never turn text into gold or a number into
// an unlock.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"

namespace fw::meta_values {

// A number as a whole number (truncated, saturating); anything else is the fallback.
inline int64_t whole(const Var& v, int64_t fallback = 0) {
    return v.is_number() ? v.as_int() : fallback;
}

inline double real(const Var& v, double fallback = 0.0) {
    if (!v.is_number()) return fallback;
    const double d = v.as_real();
    return std::isnan(d) ? fallback : d;
}

// Only a stored `true` counts.
inline bool flag(const Var& v) {
    return v.is_bool() && v.as_bool();
}

inline std::string text(const Var& v, std::string_view fallback = {}) {
    return v.is_string() ? v.as_string() : std::string(fallback);
}

inline int64_t add_saturating(int64_t a, int64_t b) {
    return saturating_add(a, b);
}

inline int64_t mul_saturating(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// The record under key of `owner` (a record), replaced by an empty record
// when it is missing or of another kind.
inline Var& sub_record(Var& owner, std::string_view key) {
    Var& r = owner[key];
    if (!r.is_dict()) r = Var::dict();
    return r;
}

// The list under key of `owner`, replaced by an empty list when it is
// missing or of another kind.
inline Var& sub_list(Var& owner, std::string_view key) {
    Var& r = owner[key];
    if (!r.is_array()) r = Var::array();
    return r;
}

}  // namespace fw::meta_values
