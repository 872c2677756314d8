/*
 * Computes fixed hashes of texts and number tuples, and UTC date and week labels. The calendar
 * functions first reduce a moment to a whole day number, so the time of day does not affect their
 * results.
 */
#include "engine/rng/hash.hpp"

#include <chrono>

#include "engine/log/log.hpp"

namespace fw {

namespace {
constexpr uint32_t FNV_OFFSET = 2166136261U;
constexpr uint32_t FNV_PRIME = 16777619U;
constexpr uint64_t TUPLE_START = 0x9E3779B97F4A7C15ULL;

uint64_t mix64(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ULL;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return z;
}

int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Integer division truncates toward zero, so an inexact negative quotient is one too high: -1
    // / 86400 gives 0 and becomes -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t floor_mod(int64_t a, int64_t b) {
    return a - floor_div(a, b) * b;
}

// Days since 1970-01-01 of a moment; moments before the epoch round down to
// the day they fall in.
int64_t epoch_day(std::time_t t) {
    return floor_div(static_cast<int64_t>(t), 86400);
}

std::chrono::year_month_day civil(int64_t day) {
    return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{day}}};
}
}  // namespace

uint32_t string_hash(std::string_view text) {
    uint32_t h = FNV_OFFSET;
    for (char c : text) {
        // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and
        // change the hash.
        h ^= static_cast<uint8_t>(c);
        h *= FNV_PRIME;
    }
    return h;
}

int64_t text_seed_hash(std::string_view text) {
    return static_cast<int64_t>(string_hash(text) & 2147483647U);
}

uint32_t tuple_hash(std::span<const int64_t> values) {
    uint64_t h = TUPLE_START;
    // With no values the result is the high half of TUPLE_START, 0x9E3779B9.
    for (int64_t v : values) h = mix64(h ^ static_cast<uint64_t>(v));
    return static_cast<uint32_t>(h >> 32);
}

uint32_t tuple_hash(std::initializer_list<int64_t> values) {
    return tuple_hash(std::span<const int64_t>(values.begin(), values.size()));
}

std::string utc_date_text(std::time_t t) {
    auto ymd = civil(epoch_day(t));
    return format("%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
}

IsoWeek iso_week(std::time_t t) {
    int64_t d = epoch_day(t);
    int64_t wd = floor_mod(d + 3, 7) + 1;  // Monday 1 .. Sunday 7; day 0 was a Thursday
    // The Thursday decides the year: 1 January 2021 was a Friday, its Thursday is 31 December
    // 2020, and the key is 2020-W53.
    int64_t thu = d - wd + 4;
    auto year = civil(thu).year();
    int64_t jan1 = std::chrono::sys_days{year / std::chrono::January / 1}.time_since_epoch().count();
    IsoWeek w;
    w.year = static_cast<int>(year);
    w.week = static_cast<int>((thu - jan1) / 7 + 1);
    w.key = format("%d-W%02d", w.year, w.week);
    // Day 0 was a Thursday, so thu is a multiple of 7 and neighbouring weeks differ by exactly 1,
    // also across a year's end.
    w.index = floor_div(thu, 7);
    return w;
}

std::string iso_week_text(std::time_t t) {
    return iso_week(t).key;
}

}  // namespace fw
