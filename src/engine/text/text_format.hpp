#pragma once
// Short texts made from numbers and ids: words from an id, amounts, times,
// and numbers filled into a translated pattern. Stateless.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fw {

// "magnet_acorn" -> "Magnet Acorn", "bossRush2" -> "Boss Rush 2": words cut at
// underscores (and spaces), between a lower-case letter and a capital, and
// between a letter and a digit; each word capitalised, joined by one space.
std::string capitalized_words(std::string_view text);

// The first `n` characters (code points) of a UTF-8 text, never cutting a
// character in two; bytes that are not UTF-8 count as one character each and
// come out as U+FFFD.
std::string cut_chars(std::string_view text, size_t n);

// Whole part of n: from 1 000 000 "2.5M", from 10 000 "12.5k", below that the
// plain integer (negatives included). NaN reads as 0, and magnitudes are
// capped at FMT_NUM_MAX so infinities and absurd values stay short.
inline constexpr double FMT_NUM_MAX = 999'999'999'999.0;
std::string fmt_num(double n);

// Whole seconds as "m:ss" (minutes neither padded nor capped at 59). Negative
// and NaN durations give "0:00"; long ones are capped at FMT_TIME_MAX seconds
// (9999:59) so an infinite or runaway clock cannot overflow the text.
inline constexpr int FMT_TIME_MAX = 9999 * 60 + 59;
std::string fmt_time(double seconds);

// Fills the %d (also %i, %s) placeholders of a translated text with the
// numbers in turn and turns %% into %. A translation is content, not code: it
// never reaches printf, so a stray or missing placeholder cannot read past
// the values.
std::string fill_numbers(std::string_view pattern, std::initializer_list<int64_t> values);
// The same with texts (names, or numbers the caller has written out), for
// patterns that mix them: "%d" and "%s" alike take the next text.
std::string fill_texts(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace fw
