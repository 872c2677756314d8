/*
 * Finds a texture for an id and picks the part of it to draw. A lookup tries the cache, the
 * manifest entry, then the folder patterns in order, and ends at a drawn disc, so the first source
 * that yields a texture wins. The result is stored whatever its source, and later requests for
 * that id load nothing. Frame choice is separate and uses only the texture's size and the caller's
 * arguments.
 */
#include "art/sprites.hpp"

#include <array>
#include <cmath>

#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"

namespace fw {

namespace {

// The second modulo lifts a negative remainder into 0..m-1: wrap(-1, 4) is (-1 + 4) % 4 = 3.
int wrap(int64_t n, int m) {
    return static_cast<int>(((n % m) + m) % m);
}

constexpr std::array<const char*, 5> SPRITE_PATHS{
    "assets/sprites/%s.png",    "assets/%s.png", "assets/sprites/enemies/%s.png", "assets/sprites/heroes/%s.png",
    "assets/bosses_gen/%s.png",
};

}  // namespace

Sprites::Sprites(ArtLib& art) : _art(art) {}

Color Sprites::id_color(std::string_view id) {
    const uint32_t h = string_hash(id);
    return Color::from_hsv(static_cast<double>(h % 360) / 360.0, 0.45, 0.95);
}

Image Sprites::disc(const Color& color, int size) {
    Image img = Image::create(size, size);
    const double r = size / 2.0;
    const Color rim = color.darkened(0.5);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            if (d < r - 1.0)
                img.set_pixel(x, y, color);
            else if (d < r)
                img.set_pixel(x, y, rim);
        }
    return img;
}

TextureRef Sprites::tex(std::string_view id, const Color& color, int size) {
    const std::string key(id);
    if (auto it = _cache.find(key); it != _cache.end()) return it->second;
    TextureRef t;
    const ArtEntry& e = _art.entry(id);
    if (auto f = e.find("tex"); f != e.end()) t = _art.load_entry_texture(id, f->second);
    for (const char* pattern : SPRITE_PATHS) {
        if (t) break;
        t = _art.load_texture(format(pattern, key.c_str()));
    }
    if (!t) {
        const Color c = color == Color::WHITE ? id_color(id) : color;
        t = Texture::from_image(disc(c, size < 1 ? 1 : size));
    }
    _cache.emplace(key, t);
    return t;
}

Rect2 Sprites::src_rect(const Texture* texture, Vec2 velocity, double clock, bool attacking) {
    if (!texture) return {};
    const int w = texture->width(), h = texture->height();
    // Tested before the grid, because a 256 x 64 strip would pass the grid test too.
    if (h >= 32 && w == 4 * h) {
        // At clock 0.5, floor(1.5) = 1 picks frame 1, or frame 3 in an attack.
        const int index = (attacking ? 2 : 0) + wrap(static_cast<int64_t>(std::floor(clock * 3.0)), 2);
        return {static_cast<double>(index * h), 0.0, static_cast<double>(h), static_cast<double>(h)};
    }
    if (w >= 64 && h >= 64 && w % 16 == 0) {
        int column = 0;
        // Equal speeds count as vertical, and standing still falls through to column 0.
        if (std::abs(velocity.x) > std::abs(velocity.y))
            column = velocity.x > 0 ? 3 : 2;
        else if (velocity.y < 0)
            column = 1;
        const int row = wrap(static_cast<int64_t>(std::floor(clock * 6.0)), 4);
        return {column * 16.0, row * 16.0, 16.0, 16.0};
    }
    return {0.0, 0.0, static_cast<double>(w), static_cast<double>(h)};
}

}  // namespace fw
