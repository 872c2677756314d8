#pragma once
// TileAtlas: a texture cut into a grid of equal tiles, addressed by
// (column, row). Usually made at run time from an image assembled in code.

#include <cstdint>

#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

// A whole-number grid position: a tile of an atlas or a cell of a map.
struct TileCoords {
    int x = 0;
    int y = 0;

    constexpr bool operator==(const TileCoords&) const = default;
};

class TileAtlas {
public:
    // The empty atlas: no tiles.
    TileAtlas() = default;
    // Tiles of tile_w x tile_h pixels from the top-left corner; a partial
    // column or row at the right or bottom edge is not a tile.
    TileAtlas(TextureRef texture, int tile_w, int tile_h);
    TileAtlas(TextureRef texture, int tile_size) : TileAtlas(std::move(texture), tile_size, tile_size) {}
    // A generated texture of the image.
    static TileAtlas from_image(Image image, int tile_size);

    const TextureRef& texture() const { return _texture; }
    int tile_width() const { return _tw; }
    int tile_height() const { return _th; }
    Vec2 tile_size() const { return {static_cast<double>(_tw), static_cast<double>(_th)}; }
    int columns() const { return _cols; }
    int rows() const { return _rows; }
    bool is_empty() const { return _cols == 0 || _rows == 0; }
    bool has_tile(TileCoords c) const { return c.x >= 0 && c.y >= 0 && c.x < _cols && c.y < _rows; }
    // The tile's pixels in the texture; no area when the atlas lacks it.
    Rect2 region(TileCoords c) const;

private:
    TextureRef _texture;
    int _tw = 0;
    int _th = 0;
    int _cols = 0;
    int _rows = 0;
};

}  // namespace fw
