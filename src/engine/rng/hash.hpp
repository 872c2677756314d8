#pragma once
// Hashes shared by every peer and by the game server. Each is fixed forever:
// terrain, scenery placement, placeholder colours and the daily and weekly
// challenge seeds (contracts/challenge_seeds) depend on the exact values, so
// a change here splits players apart. The algorithms are written out so
// another language can match them.

#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace fw {

// FNV-1a, 32 bits, over the bytes of the UTF-8 text:
//   h = 2166136261
//   for each byte b: h = h XOR b; h = (h * 16777619) mod 2^32
// Unsigned, so never negative. Colours placeholders by id.
// Known answers: "" -> 2166136261, "a" -> 3826002220 (0xE40C292C).
uint32_t string_hash(std::string_view text);

// string_hash(text) AND 2147483647: the low 31 bits, so the value fits a
// signed 32-bit number and is never negative. The daily and weekly challenge
// seeds are this hash of their seed texts.
int64_t text_seed_hash(std::string_view text);

// Hash of a tuple of whole numbers, order-sensitive:
//   mix(z): z ^= z >> 30; z *= 0xBF58476D1CE4E5B9; z ^= z >> 27;
//           z *= 0x94D049BB133111EB; z ^= z >> 31        (all mod 2^64)
//   h = 0x9E3779B97F4A7C15
//   for each value v, in order: h = mix(h XOR v)   (v as 64-bit two's complement)
//   result = h >> 32                                (the high 32 bits)
// Text members of a tuple enter as their string_hash.
uint32_t tuple_hash(std::span<const int64_t> values);
uint32_t tuple_hash(std::initializer_list<int64_t> values);

// Calendar date of a moment in UTC, "YYYY-MM-DD".
std::string utc_date_text(std::time_t t);

// ISO-8601 week of a moment in UTC. With d the whole days since 1970-01-01
// (rounded down) and wd = ((d + 3) mod 7) + 1 (Monday 1 .. Sunday 7), the
// week's Thursday is thu = d - wd + 4; `year` is the calendar year of thu,
// `week` = (thu - 1 January of that year) div 7 + 1, `key` is "%d-W%02d" of
// year and week, `index` = thu div 7 (a running week number, both divisions
// rounding down).
struct IsoWeek {
    int year = 1970;
    int week = 1;
    std::string key;
    int64_t index = 0;
};
IsoWeek iso_week(std::time_t t);
std::string iso_week_text(std::time_t t);

}  // namespace fw
