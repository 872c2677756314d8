/*
 * Reads the size a PNG claims from its first 24 bytes and decides from that whether the file may
 * be decoded. png_refusal() relies on png_header_size() and reports the first problem it meets.
 */
#include "engine/render/image_header.hpp"

#include "engine/log/log.hpp"

namespace fw {

namespace {

constexpr std::string_view PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// The cast through unsigned char keeps bytes above 0x7F from sign-extending. Bytes 00 00 01 00
// give 256. The caller must make sure four bytes exist from at onwards.
uint32_t big_endian_u32(std::string_view bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

}  // namespace

std::optional<ImageSize> png_header_size(std::string_view bytes) {
    // Signature, then the first chunk: length 13, type "IHDR", width, height.
    if (bytes.size() < 24 || bytes.substr(0, 8) != PNG_SIGNATURE) return std::nullopt;
    if (big_endian_u32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    return ImageSize{big_endian_u32(bytes, 16), big_endian_u32(bytes, 20)};
}

std::string png_refusal(std::string_view bytes) {
    const std::optional<ImageSize> size = png_header_size(bytes);
    if (!size) return "not a PNG image";
    if (bytes.size() > MAX_IMAGE_FILE_BYTES) return format("the file holds %zu bytes", bytes.size());
    if (size->width == 0 || size->height == 0)
        return format("its header claims %lld x %lld pixels", static_cast<long long>(size->width),
                      static_cast<long long>(size->height));
    // The sides are tested before the product: two sides near 2^32 would overflow int64_t when
    // multiplied, and the short circuit never gets that far.
    if (size->width > MAX_IMAGE_SIDE || size->height > MAX_IMAGE_SIDE || size->width * size->height > MAX_IMAGE_PIXELS)
        return format("its header claims %lld x %lld pixels, more than the %lld x %lld the game decodes",
                      static_cast<long long>(size->width), static_cast<long long>(size->height),
                      static_cast<long long>(MAX_IMAGE_SIDE), static_cast<long long>(MAX_IMAGE_SIDE));
    return {};
}

}  // namespace fw
