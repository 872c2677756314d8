#pragma once
// UTF-8 to code points and back, for text drawing.
//
// Decoding never fails: every byte that cannot start or continue a well-formed
// sequence becomes one U+FFFD, following the "maximal subpart" practice of the
// Unicode standard (a truncated but otherwise valid sequence is one U+FFFD, and
// decoding resumes at the byte that broke it). Overlong forms, surrogates and
// values above U+10FFFF are rejected.

#include <string>
#include <string_view>

namespace fw {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

std::u32string decode_utf8(std::string_view text);
// The same into `out` (emptied first), keeping its capacity.
void decode_utf8_into(std::string_view text, std::u32string& out);
// Appends the UTF-8 form of cp; a surrogate or a value above U+10FFFF is
// written as U+FFFD.
void append_utf8(std::string& out, char32_t cp);
std::string encode_utf8(std::u32string_view cps);
// The first `max_code_points` code points of text, never cut inside one
// (names from other players are cut to a width this way).
std::string utf8_prefix(std::string_view text, size_t max_code_points);

}  // namespace fw
