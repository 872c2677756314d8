/*
 * Turns numbers, ids and patterns into short display strings. The number and time functions clean
 * up their input while it is still a double and only then narrow it, because casting an
 * out-of-range double or a NaN to an integer is undefined. The two public fill functions share one
 * template, which walks the pattern and leaves the appending of a value to a small callback.
 */
#include "engine/text/text_format.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/log/log.hpp"
#include "engine/render/utf8.hpp"

namespace fw {

namespace {

// The cast matters in all four helpers: plain char may be signed, and the cctype functions are
// undefined for negative values such as the bytes of a non-ASCII UTF-8 character.
bool is_lower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool is_upper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool is_alpha(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string cut_chars(std::string_view text, size_t n) {
    std::u32string cps = decode_utf8(text);
    // Only shrinks; an unconditional resize would pad a shorter text with U+0000.
    if (cps.size() > n) cps.resize(n);
    return encode_utf8(cps);
}

std::string capitalized_words(std::string_view text) {
    std::string out;
    std::string word;
    auto flush = [&] {
        // Leading, trailing or doubled separators reach here with an empty word and so add no
        // extra space.
        if (word.empty()) return;
        if (!out.empty()) out += ' ';
        for (size_t i = 0; i < word.size(); ++i) {
            auto c = static_cast<unsigned char>(word[i]);
            out += static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
        }
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '_' || c == ' ') {
            flush();
            continue;
        }
        if (!word.empty()) {
            char prev = word.back();
            // "bossRush2" is cut at s|R and h|2. A digit followed by a letter is not a cut, nor is
            // a run of capitals: "HPBar" comes out as "Hpbar".
            if ((is_lower(prev) && is_upper(c)) || (is_alpha(prev) && is_digit(c))) flush();
        }
        word += c;
    }
    flush();
    return out;
}

std::string fmt_num(double n) {
    if (std::isnan(n)) n = 0.0;
    n = std::clamp(n, -FMT_NUM_MAX, FMT_NUM_MAX);
    const auto v = static_cast<int64_t>(std::trunc(n));
    // The thresholds look at the signed value, so -25000 is written out in full.
    if (v >= 1'000'000) return format("%.1fM", static_cast<double>(v) / 1'000'000.0);
    if (v >= 10'000) return format("%.1fk", static_cast<double>(v) / 1000.0);
    return format("%lld", static_cast<long long>(v));
}

std::string fmt_time(double seconds) {
    if (std::isnan(seconds) || seconds < 0.0) seconds = 0.0;
    // The cap is applied as a double, before the cast. 75.9 is truncated to 75 and gives "1:15".
    const int t = static_cast<int>(std::min(std::trunc(seconds), static_cast<double>(FMT_TIME_MAX)));
    return format("%d:%02d", t / 60, t % 60);
}

namespace {

// One pass over the pattern; inserted values are not scanned again, so a '%' inside a value stays
// literal.
template <typename Value, typename Append>
std::string fill(std::string_view pattern, std::initializer_list<Value> values, Append append) {
    std::string out;
    const Value* next = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A '%' at the very end has no conversion letter and is copied as it is.
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const char conv = pattern[i + 1];
        if (conv == '%') {
            out += '%';
            ++i;
        } else if (conv == 'd' || conv == 'i' || conv == 's') {
            // With no values left the placeholder vanishes: "%d/%d" with only 3 gives "3/".
            // Surplus values are ignored.
            if (next != values.end()) append(out, *next++);
            ++i;
        } else {
            // Only the '%' is copied; the next turn of the loop handles the character after it, so
            // "%x" survives unchanged.
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string fill_numbers(std::string_view pattern, std::initializer_list<int64_t> values) {
    return fill(pattern, values, [](std::string& out, int64_t v) { out += std::to_string(v); });
}

std::string fill_texts(std::string_view pattern, std::initializer_list<std::string_view> values) {
    return fill(pattern, values, [](std::string& out, std::string_view v) { out += v; });
}

}  // namespace fw
