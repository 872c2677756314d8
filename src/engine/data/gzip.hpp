#pragma once
// gzip streams (RFC 1952) through zlib, for messages that cross the network.
// Decompression stops at a cap on its output, so a small hostile stream that
// inflates to gigabytes is refused instead of filling memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

inline constexpr size_t GZIP_MAX_OUTPUT = size_t{1} << 20;  // 1 MiB

// Level 1 to 9 (zlib's); 1 is the fastest and suits per-tick messages.
std::string gzip_compress(std::string_view data, int level = 1);
// None when the bytes are not one complete gzip stream or inflate to more
// than max_output bytes.
std::optional<std::string> gzip_decompress(std::string_view data, size_t max_output = GZIP_MAX_OUTPUT);

}  // namespace fw
