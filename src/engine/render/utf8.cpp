/*
 * Converts between UTF-8 bytes and code points, putting U+FFFD in place of malformed input.
 * decode_utf8_into does the decoding and append_utf8 the encoding; the other functions wrap these
 * two. utf8_prefix goes through both, so malformed bytes in its input come back as U+FFFD even
 * when nothing is cut.
 */
#include "engine/render/utf8.hpp"

#include <cstdint>

namespace fw {

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    decode_utf8_into(text, out);
    return out;
}

void decode_utf8_into(std::string_view text, std::u32string& out) {
    out.clear();
    // Each pass of the loop consumes at least one byte and adds one code point, so this capacity
    // is always enough.
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        // The allowed range of the second byte is what rules out overlong
        // forms, surrogates and values past U+10FFFF in one place.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            extra = 2;
            cp = b0 & 0x0F;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            extra = 3;
            cp = b0 & 0x07;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out.push_back(REPLACEMENT_CHARACTER);  // continuation byte or C0, C1, F5..FF
            ++i;
            continue;
        }
        // Starting past the lead byte means that i advances even when the first continuation byte
        // fails, so the loop ends.
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const auto b = static_cast<uint8_t>(text[j]);
            if (b < lo || b > hi) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to
            // 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
            // Only the second byte can have a narrowed range; the later ones accept 80..BF.
            lo = 0x80;
            hi = 0xBF;
        }
        out.push_back(ok ? cp : REPLACEMENT_CHARACTER);
        i = j;  // on failure j is the offending byte, read again as a new start
    }
}

void append_utf8(std::string& out, char32_t cp) {
    // This must precede the length choice: U+FFFD then takes the three-byte branch and is written
    // as EF BF BD.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = REPLACEMENT_CHARACTER;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view cps) {
    std::string out;
    // A lower bound: the string still grows when a code point needs more than one byte.
    out.reserve(cps.size());
    for (char32_t cp : cps) append_utf8(out, cp);
    return out;
}

std::string utf8_prefix(std::string_view text, size_t max_code_points) {
    std::u32string cps = decode_utf8(text);
    if (cps.size() > max_code_points) cps.resize(max_code_points);
    return encode_utf8(cps);
}

}  // namespace fw
