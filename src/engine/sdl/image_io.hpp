#pragma once
// PNG files to and from fw::Image, through SDL2_image. Whatever the file's
// pixel format (palette, grey, RGB without alpha), a loaded image is RGBA8
// with straight alpha.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/image.hpp"

namespace fw {

// nullopt (with a warning naming the file) when the file is missing or is not
// a readable image.
std::optional<Image> load_png(const std::filesystem::path& path);
// The same from the bytes of a file already read (fw::Files::read).
std::optional<Image> load_png_bytes(std::string_view bytes);
// false (with a warning) when the image is empty or the file cannot be
// written. The folder must exist.
bool save_png(const Image& image, const std::filesystem::path& path);

}  // namespace fw
