#pragma once
// What an image file claims about itself, read from its first bytes before
// anything is decoded. A damaged or hostile header can claim 65535 x 65535
// pixels, and the decoder would allocate (and touch) all of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// The largest image the game decodes, per side and in all. Packaged art stays
// below 128 pixels a side; the limits only keep the decoder's memory bounded.
constexpr int64_t MAX_IMAGE_SIDE = 4096;
constexpr int64_t MAX_IMAGE_PIXELS = MAX_IMAGE_SIDE * MAX_IMAGE_SIDE;
constexpr size_t MAX_IMAGE_FILE_BYTES = 64u << 20;

struct ImageSize {
    int64_t width = 0;
    int64_t height = 0;
};

// The size in the header chunk of a PNG file; nullopt when the bytes do not
// start with the PNG signature and a complete header chunk.
std::optional<ImageSize> png_header_size(std::string_view bytes);

// Why the bytes must not be decoded (not a PNG, a size of 0, too large), or
// an empty text when they may be.
std::string png_refusal(std::string_view bytes);

}  // namespace fw
