#include "engine/sdl/image_io.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/log/log.hpp"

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

}  // namespace

std::optional<Image> load_png(const std::filesystem::path& path) {
    std::optional<Image> img = image_from_surface(IMG_Load(path.string().c_str()));
    if (!img) log_warning(format("Image: cannot load %s: %s", path.string().c_str(), IMG_GetError()));
    return img;
}

std::optional<Image> load_png_bytes(std::string_view bytes) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) return std::nullopt;
    std::optional<Image> img = image_from_surface(IMG_Load_RW(rw, 1));
    if (!img) log_warning(format("Image: cannot decode %zu bytes: %s", bytes.size(), IMG_GetError()));
    return img;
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
