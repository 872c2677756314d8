/*
 * Turns bytes into padded base64 text and back. Both directions go through a 24-bit number that
 * stands for three bytes on one side and four 6-bit digits on the other. The encoder takes its
 * digits from the alphabet string, and the decoder uses a reverse table built from that same
 * string at compile time, so the two cannot drift apart.
 */
#include "engine/data/base64.hpp"

#include <array>
#include <cstdint>

namespace fw {
namespace {

constexpr const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a byte to its digit value, with -1 for bytes outside the alphabet; 0 could not mark those,
// since it is the value of 'A'.
constexpr std::array<int8_t, 256> decode_table() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<uint8_t>(ALPHABET[i])] = static_cast<int8_t>(i);
    return t;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for an input of fewer than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v =
            (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], ALPHABET[v & 63]};
    }
    // One byte left over needs two digits: "M" is 77, which splits into 19 and 16 and gives
    // "TQ==".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8);
        out += {ALPHABET[v >> 18], ALPHABET[(v >> 12) & 63], ALPHABET[(v >> 6) & 63], '='};
    }
    return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
    static constexpr auto TABLE = decode_table();
    if (text.size() % 4 != 0) return std::nullopt;
    // Whole groups of four straight into place (snapshots of kilobytes go
    // through here many times a second); the last group, which may carry
    // padding, and any fault go the careful way below.
    std::string out(text.size() / 4 * 3, '\0');
    size_t i = 0, o = 0;
    for (; i + 4 < text.size(); i += 4, o += 3) {
        const int8_t a = TABLE[static_cast<uint8_t>(text[i])], b = TABLE[static_cast<uint8_t>(text[i + 1])],
                     c = TABLE[static_cast<uint8_t>(text[i + 2])], d = TABLE[static_cast<uint8_t>(text[i + 3])];
        // Valid digits are 0 to 63, so the OR turns negative exactly when one of the four is -1.
        if ((a | b | c | d) < 0) return std::nullopt;
        const uint32_t v = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | uint32_t(d);
        out[o] = static_cast<char>(v >> 16);
        out[o + 1] = static_cast<char>((v >> 8) & 255);
        out[o + 2] = static_cast<char>(v & 255);
    }
    out.resize(o);
    for (; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=' && last && k >= 2) {
                // Padding only at the very end, and nothing after it but padding.
                if (k == 2 && text[i + 3] != '=') return std::nullopt;
                ++pad;
                // Shifting for a missing digit too keeps the first byte at bits 16 to 23.
                v <<= 6;
                continue;
            }
            const int8_t d = TABLE[static_cast<uint8_t>(c)];
            if (d < 0 || pad > 0) return std::nullopt;
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out += static_cast<char>(v >> 16);
        // Two pads leave one byte and one pad leaves two, so "TQ==" gives back just "M".
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return out;
}

}  // namespace fw
