#pragma once
// TileMap: a grid of cells, each showing one tile of an atlas. Cell (x, y)
// covers [x, x + 1) x [y, y + 1) tiles in the map's own coordinates, so cells
// at negative coordinates lie left of and above the map's origin.
//
// Cells are stored in square chunks, so a sparse map spread over a large
// area costs memory only where it has cells. Drawing covers only the cells
// that meet the view: an explicit cull rect when one is set, else the
// current camera's visible rectangle, else every cell. The view is grown by
// a margin and the map redraws only once the view leaves the covered area,
// so a slowly moving camera does not rebuild the list every frame. All cells
// are textured quads of one texture, which the renderer draws as one batch.
//
// The map checks the camera on its process, which runs even while the tree
// is paused (culling is drawing, not game rules).

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/pixel_rect.hpp"
#include "engine/render/tile_atlas.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class TileMap : public CanvasItem {
public:
    static constexpr int CHUNK = 16;  // chunk side in cells
    static constexpr double DEFAULT_CULL_MARGIN = 32.0;

    explicit TileMap(std::string name = "TileMap");

    const TileAtlas& atlas() const { return _atlas; }
    // Cells keep their atlas coordinates; those the new atlas lacks draw nothing.
    void set_atlas(TileAtlas atlas);
    // One cell in map coordinates: the atlas's tile size.
    Vec2 cell_size() const { return _atlas.tile_size(); }

    // False (and nothing changes) when the atlas has no such tile.
    bool set_cell(int x, int y, TileCoords atlas_coords);
    // False when the cell was already empty.
    bool erase_cell(int x, int y);
    std::optional<TileCoords> get_cell(int x, int y) const;
    void clear();
    size_t cell_count() const { return _count; }
    // The smallest rectangle of cells holding every used cell; empty when
    // there is none.
    PixelRect used_rect() const;

    // Canvas coordinates (the space the camera's visible rectangle is in).
    void set_cull_rect(const Rect2& rect);
    // Back to following the current camera.
    void clear_cull_rect();
    double cull_margin() const { return _margin; }
    void set_cull_margin(double px);

    // The cells the last drawing covered (empty before the first).
    const PixelRect& drawn_cells() const { return _drawn; }

    // Map coordinates of a cell's top-left corner, and the cell under a point.
    Vec2 map_to_local(TileCoords cell) const;
    TileCoords local_to_map(Vec2 local) const;

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    struct Chunk {
        std::vector<TileCoords> tiles = std::vector<TileCoords>(CHUNK * CHUNK, TileCoords{-1, -1});
        int count = 0;
    };
    static int64_t chunk_key(int cx, int cy);
    const Chunk* find_chunk(int cx, int cy) const;
    // The view in canvas coordinates, if any.
    std::optional<Rect2> view_rect() const;
    // The cells a canvas rectangle meets; the whole used rect without a view.
    PixelRect cells_for(const std::optional<Rect2>& view, double margin) const;

    TileAtlas _atlas;
    std::unordered_map<int64_t, Chunk> _chunks;
    size_t _count = 0;
    mutable PixelRect _used;
    mutable bool _used_dirty = false;
    std::optional<Rect2> _cull;
    double _margin = DEFAULT_CULL_MARGIN;
    PixelRect _drawn;
    bool _drawn_all = false;  // the last drawing had no view
};

}  // namespace fw
