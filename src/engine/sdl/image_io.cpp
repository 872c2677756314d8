#include "engine/sdl/image_io.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/image_header.hpp"

namespace fw {

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Converts any surface to tightly packed RGBA bytes (byte order R, G, B, A in
// memory, whatever the machine's endianness).
std::optional<Image> image_from_surface(SDL_Surface* loaded) {
    if (loaded == nullptr) return std::nullopt;
    SurfacePtr owned(loaded);
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    const int w = rgba->w, h = rgba->h;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < h; ++y) {
        std::memcpy(bytes.data() + static_cast<size_t>(y) * w * 4, src + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(w) * 4);
    }
    if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
    return Image::from_rgba8(w, h, std::move(bytes));
}

// The header is read first: only a PNG of a size the game decodes reaches
// the decoder, which is told the format so it never guesses another one.
std::optional<Image> decode_png(std::string_view bytes, const std::string& what) {
    if (const std::string why = png_refusal(bytes); !why.empty()) {
        log_warning(format("Image: %s is refused: %s", what.c_str(), why.c_str()));
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return std::nullopt;
    std::optional<Image> img = image_from_surface(IMG_LoadTyped_RW(rw, 1, "PNG"));
    if (!img) log_warning(format("Image: cannot decode %s: %s", what.c_str(), IMG_GetError()));
    return img;
}

}  // namespace

std::optional<Image> load_png(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_warning(format("Image: cannot load %s: cannot open the file", path.string().c_str()));
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode_png(bytes, path.string());
}

std::optional<Image> load_png_bytes(std::string_view bytes) {
    return decode_png(bytes, format("%zu bytes", bytes.size()));
}

bool save_png(const Image& image, const std::filesystem::path& path) {
    if (image.is_empty()) {
        log_warning(format("Image: refusing to save an empty image to %s", path.string().c_str()));
        return false;
    }
    // SDL only reads the pixels here, but its API takes a non-const pointer.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.data()), image.width(),
                                                          image.height(), 32, image.width() * 4,
                                                          SDL_PIXELFORMAT_RGBA32));
    if (!surface || IMG_SavePNG(surface.get(), path.string().c_str()) != 0) {
        log_warning(format("Image: cannot save %s: %s", path.string().c_str(), SDL_GetError()));
        return false;
    }
    return true;
}

}  // namespace fw
