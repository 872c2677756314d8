/*
 * Stores a grid of atlas tiles in sparse square chunks and draws the part the view can see. Edits
 * change the chunks, keep a tile count and a cached bounding box, and queue a redraw. Each frame
 * `_process` compares the cells in view with the range recorded by the last `_draw` and queues
 * another when that range no longer covers them. `_draw` records a range widened by the margin, so
 * small view movements reuse what was drawn.
 */
#include "engine/scene/tile_map.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {

namespace {
// Rounds toward minus infinity for positive b, where plain division rounds toward zero. With b =
// 16, -1 and -16 both give -1 and -17 gives -2, so cells left of or above the origin get chunks of
// their own.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Whole cells, kept far from int overflow for absurd views.
int to_cell(double v) {
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. The limits also let the difference of two results, at most 2e9, fit a 32-bit int.
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}
}  // namespace

TileMap::TileMap(std::string name) : CanvasItem(std::move(name)) {
    set_process(true);
    // The view can move while the tree is paused, so the check in `_process` has to keep running
    // then.
    set_process_mode(ProcessMode::ALWAYS);
}

// Packs cx into the high 32 bits and cy into the low ones. Going through uint32_t stops a negative
// cy from sign-extending over cx: (1, -1) would otherwise get the same key as (-1, -1).
int64_t TileMap::chunk_key(int cx, int cy) {
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy));
}

const TileMap::Chunk* TileMap::find_chunk(int cx, int cy) const {
    auto it = _chunks.find(chunk_key(cx, cy));
    return it == _chunks.end() ? nullptr : &it->second;
}

void TileMap::set_atlas(TileAtlas atlas) {
    _atlas = std::move(atlas);
    queue_redraw();
}

bool TileMap::set_cell(int x, int y, TileCoords atlas_coords) {
    // Tested before the chunk lookup below, which inserts a missing chunk; a refused tile thus
    // leaves no empty chunk behind.
    if (!_atlas.has_tile(atlas_coords)) return false;
    const int cx = floor_div(x, CHUNK), cy = floor_div(y, CHUNK);
    Chunk& chunk = _chunks[chunk_key(cx, cy)];
    // Row-major index of the cell within its chunk. For x = -1, cx is -1 and the column is CHUNK -
    // 1, so the index stays in range for negative cells too.
    TileCoords& slot = chunk.tiles[static_cast<size_t>((y - cy * CHUNK) * CHUNK + (x - cx * CHUNK))];
    // A negative x marks an empty slot. Replacing a tile changes neither the counts nor the
    // bounds.
    if (slot.x < 0) {
        ++chunk.count;
        ++_count;
        if (!_used_dirty) {
            // The first tile sets the box outright; merging it with the empty one at the origin
            // would turn a lone cell (5, 7) into {0, 0, 6, 8}.
            if (_count == 1) {
                _used = {x, y, 1, 1};
            } else {
                const int l = std::min(_used.x, x), t = std::min(_used.y, y);
                const int r = std::max(_used.right(), x + 1), b = std::max(_used.bottom(), y + 1);
                _used = {l, t, r - l, b - t};
            }
        }
    }
    slot = atlas_coords;
    queue_redraw();
    return true;
}

bool TileMap::erase_cell(int x, int y) {
    const int cx = floor_div(x, CHUNK), cy = floor_div(y, CHUNK);
    auto it = _chunks.find(chunk_key(cx, cy));
    if (it == _chunks.end()) return false;
    TileCoords& slot = it->second.tiles[static_cast<size_t>((y - cy * CHUNK) * CHUNK + (x - cx * CHUNK))];
    if (slot.x < 0) return false;
    slot = {-1, -1};
    --_count;
    // Dropping emptied chunks keeps the chunk count meaningful for the choice in `_draw`. The
    // erase also invalidates `slot`, so it comes after the last use of it.
    if (--it->second.count == 0) _chunks.erase(it);
    // Removing an edge tile may shrink the box, which only a rescan can tell; `used_rect` does it
    // when next asked.
    _used_dirty = true;
    queue_redraw();
    return true;
}

std::optional<TileCoords> TileMap::get_cell(int x, int y) const {
    const int cx = floor_div(x, CHUNK), cy = floor_div(y, CHUNK);
    const Chunk* chunk = find_chunk(cx, cy);
    if (!chunk) return std::nullopt;
    const TileCoords& slot = chunk->tiles[static_cast<size_t>((y - cy * CHUNK) * CHUNK + (x - cx * CHUNK))];
    if (slot.x < 0) return std::nullopt;
    return slot;
}

void TileMap::clear() {
    _chunks.clear();
    _count = 0;
    _used = {};
    _used_dirty = false;
    queue_redraw();
}

PixelRect TileMap::used_rect() const {
    if (!_used_dirty) return _count ? _used : PixelRect{};
    _used_dirty = false;
    _used = {};
    bool any = false;
    int l = 0, t = 0, r = 0, b = 0;
    for (const auto& [key, chunk] : _chunks) {
        // Undoes `chunk_key`; the int32_t casts bring back the sign of each half.
        const int cx = static_cast<int>(static_cast<int32_t>(static_cast<uint64_t>(key) >> 32));
        const int cy = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(key)));
        for (int i = 0; i < CHUNK * CHUNK; ++i) {
            if (chunk.tiles[static_cast<size_t>(i)].x < 0) continue;
            const int x = cx * CHUNK + i % CHUNK, y = cy * CHUNK + i / CHUNK;
            if (!any) {
                l = x, t = y, r = x + 1, b = y + 1;
                any = true;
            } else {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
            }
        }
    }
    if (any) _used = {l, t, r - l, b - t};
    return _used;
}

void TileMap::set_cull_rect(const Rect2& rect) {
    _cull = rect;
    queue_redraw();
}

void TileMap::clear_cull_rect() {
    _cull.reset();
    queue_redraw();
}

void TileMap::set_cull_margin(double px) {
    // Queues no redraw: the new margin takes effect at the next `_draw`.
    _margin = px > 0.0 ? px : 0.0;
}

Vec2 TileMap::map_to_local(TileCoords cell) const {
    const Vec2 cs = cell_size();
    return {cell.x * cs.x, cell.y * cs.y};
}

TileCoords TileMap::local_to_map(Vec2 local) const {
    const Vec2 cs = cell_size();
    if (cs.x <= 0.0 || cs.y <= 0.0) return {};
    return {to_cell(std::floor(local.x / cs.x)), to_cell(std::floor(local.y / cs.y))};
}

// An explicit cull rectangle wins over the current camera. With neither, nullopt means the whole
// map is drawn.
std::optional<Rect2> TileMap::view_rect() const {
    if (_cull) return _cull;
    if (SceneTree* tree = get_tree()) {
        if (Camera2D* cam = Canvas::find_current_camera(*tree->root())) return cam->visible_rect();
    }
    return std::nullopt;
}

PixelRect TileMap::cells_for(const std::optional<Rect2>& view, double margin) const {
    if (!view) return used_rect();
    const Vec2 cs = cell_size();
    if (cs.x <= 0.0 || cs.y <= 0.0) return {};
    const Rect2 r = view->grown(margin);
    // The view's corners in map coordinates; their bounding box covers the
    // view even when the map is rotated.
    const Transform2D inv = global_transform().affine_inverse();
    const Vec2 corners[4] = {inv.xform(r.position), inv.xform({r.end().x, r.position.y}), inv.xform(r.end()),
                             inv.xform({r.position.x, r.end().y})};
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& c : corners) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    // Floor and ceil take in partly covered cells, with x1 and y1 exclusive. Unrotated with
    // 16-pixel cells, a view from x = 10 to 50 gives columns 0 to 3.
    const int x0 = to_cell(std::floor(lo.x / cs.x)), y0 = to_cell(std::floor(lo.y / cs.y));
    const int x1 = to_cell(std::ceil(hi.x / cs.x)), y1 = to_cell(std::ceil(hi.y / cs.y));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void TileMap::_process(double /*dt*/) {
    if (redraw_pending()) return;
    const std::optional<Rect2> view = view_rect();
    if (!view) {
        if (!_drawn_all) queue_redraw();
        return;
    }
    // Measured without the margin, while `_drawn` includes it; the difference is how far the view
    // may move before a redraw.
    const PixelRect needed = cells_for(view, 0.0);
    if (_drawn_all || !contains(_drawn, needed)) queue_redraw();
}

void TileMap::_draw(DrawList& list) {
    const std::optional<Rect2> view = view_rect();
    // Recorded before the early returns, so `_process` has the current range to compare with even
    // when nothing is drawn.
    _drawn = cells_for(view, _margin);
    _drawn_all = !view;
    if (_count == 0 || _atlas.is_empty()) return;
    const PixelRect range = _drawn.intersected(used_rect());
    if (range.is_empty()) return;

    const int cx0 = floor_div(range.x, CHUNK), cx1 = floor_div(range.right() - 1, CHUNK);
    const int cy0 = floor_div(range.y, CHUNK), cy1 = floor_div(range.bottom() - 1, CHUNK);
    std::vector<std::pair<int, int>> chunks;  // (cy, cx), drawn row by row
    const int64_t span = static_cast<int64_t>(cx1 - cx0 + 1) * (cy1 - cy0 + 1);
    // Takes the cheaper walk: a view spanning 6 chunks of a 40-chunk map needs 6 lookups, while
    // one spanning 400 over 10 stored chunks scans those 10.
    if (span <= static_cast<int64_t>(_chunks.size())) {
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                if (find_chunk(cx, cy)) chunks.emplace_back(cy, cx);
            }
        }
    } else {
        // A sparse map over a wide view: fewer chunks than the view spans.
        for (const auto& [key, chunk] : _chunks) {
            const int cx = static_cast<int>(static_cast<int32_t>(static_cast<uint64_t>(key) >> 32));
            const int cy = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(key)));
            if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1) chunks.emplace_back(cy, cx);
        }
        // Restores the row-by-row order that the other branch produces by its loops.
        std::sort(chunks.begin(), chunks.end());
    }

    const TextureRef& tex = _atlas.texture();
    const Vec2 cs = cell_size();
    for (auto [cy, cx] : chunks) {
        // Both branches above list only stored chunks, so the lookup cannot return null.
        const Chunk& chunk = *find_chunk(cx, cy);
        const PixelRect cells = range.intersected({cx * CHUNK, cy * CHUNK, CHUNK, CHUNK});
        for (int y = cells.y; y < cells.bottom(); ++y) {
            for (int x = cells.x; x < cells.right(); ++x) {
                const TileCoords t = chunk.tiles[static_cast<size_t>((y - cy * CHUNK) * CHUNK + (x - cx * CHUNK))];
                const Rect2 src = _atlas.region(t);
                if (!src.has_area()) continue;
                list.texture_rect(tex, {x * cs.x, y * cs.y, cs.x, cs.y}, src);
            }
        }
    }
}

}  // namespace fw
