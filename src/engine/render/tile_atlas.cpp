/*
 * Cuts a texture into a grid of whole tiles and turns a tile's column and row into its pixel
 * rectangle.
 */
#include "engine/render/tile_atlas.hpp"

#include <utility>

namespace fw {

TileAtlas::TileAtlas(TextureRef texture, int tile_w, int tile_h) : _texture(std::move(texture)) {
    // Returning here leaves the counts at 0, so has_tile refuses every coordinate.
    if (!_texture || tile_w <= 0 || tile_h <= 0) return;
    _tw = tile_w;
    _th = tile_h;
    _cols = _texture->width() / tile_w;
    _rows = _texture->height() / tile_h;
}

TileAtlas TileAtlas::from_image(Image image, int tile_size) {
    return TileAtlas(Texture::from_image(std::move(image)), tile_size);
}

Rect2 TileAtlas::region(TileCoords c) const {
    if (!has_tile(c)) return {};
    return {static_cast<double>(c.x * _tw), static_cast<double>(c.y * _th), static_cast<double>(_tw),
            static_cast<double>(_th)};
}

}  // namespace fw
