#pragma once
// Sprites: loose sprites by id for the run's drawing layers, the hit effects
// and a few menus. The manifest first (with its category fallback), then a
// fixed list of asset folders, then a generated disc coloured by the caller
// or, for the default white, by the id's string hash.
//
// The cache is keyed by id alone: the colour and size of the first request
// for an id decide its disc for the rest of the process.

#include <string>
#include <string_view>
#include <unordered_map>

#include "art/art_lib.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

class Sprites {
public:
    explicit Sprites(ArtLib& art);

    // Never null.
    TextureRef tex(std::string_view id, const Color& color = Color::WHITE, int size = 16);

    // The source rectangle of the current frame for the three layouts the
    // game ships: a four-frame strip (h >= 32, w = 4h), a 16-pixel direction
    // grid (w, h >= 64, w a multiple of 16), or the whole texture. A null
    // texture gives an empty rectangle.
    static Rect2 src_rect(const Texture* texture, Vec2 velocity, double clock, bool attacking = false);
    static Rect2 src_rect(const TextureRef& texture, Vec2 velocity, double clock, bool attacking = false) {
        return src_rect(texture.get(), velocity, clock, attacking);
    }

    // The placeholder colour of an id: hue from its string hash.
    static Color id_color(std::string_view id);
    // A size x size disc with a one-pixel rim darkened by half.
    static Image disc(const Color& color, int size);

private:
    ArtLib& _art;
    std::unordered_map<std::string, TextureRef> _cache;
};

}  // namespace fw
