#include "core/spatial_hash.hpp"

#include <algorithm>
#include <cmath>

namespace fw {

int64_t SpatialHash::cell_of(double v) {
    double c = std::floor(v / CELL);
    // NaN and huge coordinates land on the edge cells instead of overflowing.
    if (!(c >= static_cast<double>(CELL_MIN))) return CELL_MIN;
    if (c > static_cast<double>(CELL_MAX)) return CELL_MAX;
    return static_cast<int64_t>(c);
}

void SpatialHash::clear() {
    // Too many remembered empty cells (the enemies wandered far): forget them.
    if (_cells.size() > 64 && _cells.size() > 8 * std::max<size_t>(_count, 1)) {
        _cells.clear();
        _buckets.clear();
    } else {
        for (const Bucket& b : _buckets) b.list->clear();
    }
    _count = 0;
    _min_x = _min_y = 1;
    _max_x = _max_y = 0;
    _grid_dirty = true;
}

void SpatialHash::insert(EnemyState* st) {
    if (!st) return;
    const int64_t cx = cell_of(st->pos.x);
    const int64_t cy = cell_of(st->pos.y);
    auto [it, made] = _cells.try_emplace(key(cx, cy));
    if (made) _buckets.push_back({it->first, &it->second});
    it->second.push_back(st);
    if (made || _count == 0 || cx < _min_x || cx > _max_x || cy < _min_y || cy > _max_y) _grid_dirty = true;
    if (_count == 0) {
        _min_x = _max_x = cx;
        _min_y = _max_y = cy;
    } else {
        _min_x = std::min(_min_x, cx);
        _max_x = std::max(_max_x, cx);
        _min_y = std::min(_min_y, cy);
        _max_y = std::max(_max_y, cy);
    }
    ++_count;
}

void SpatialHash::build_grid() const {
    _grid_dirty = false;
    _grid_ok = false;
    if (_count == 0) return;
    const int64_t w = _max_x - _min_x + 1, h = _max_y - _min_y + 1;
    if (w * h > GRID_MAX_CELLS) return;  // spread too far: the map answers
    _grid.assign(static_cast<size_t>(w * h), nullptr);
    for (const Bucket& b : _buckets) {
        const int64_t cx = b.key / 65536 - 32768, cy = b.key % 65536 - 32768;
        if (cx < _min_x || cx > _max_x || cy < _min_y || cy > _max_y) continue;
        _grid[static_cast<size_t>((cx - _min_x) * h + (cy - _min_y))] = b.list;
    }
    _grid_ok = true;
}

const std::vector<EnemyState*>* SpatialHash::cell(int64_t cx, int64_t cy) const {
    if (_grid_dirty) build_grid();
    if (_grid_ok) {
        if (cx < _min_x || cx > _max_x || cy < _min_y || cy > _max_y) return nullptr;
        const int64_t h = _max_y - _min_y + 1;
        const auto* list = _grid[static_cast<size_t>((cx - _min_x) * h + (cy - _min_y))];
        return list && !list->empty() ? list : nullptr;
    }
    auto it = _cells.find(key(cx, cy));
    return it == _cells.end() || it->second.empty() ? nullptr : &it->second;
}

void SpatialHash::scan(Vec2 pos, double radius, std::vector<EnemyState*>& out) const {
    out.clear();
    if (_count == 0) return;
    const double reach = radius + SCAN_PAD;
    const int64_t x0 = std::max(cell_of(pos.x - reach), _min_x);
    const int64_t x1 = std::min(cell_of(pos.x + reach), _max_x);
    const int64_t y0 = std::max(cell_of(pos.y - reach), _min_y);
    const int64_t y1 = std::min(cell_of(pos.y + reach), _max_y);
    if (_grid_dirty) build_grid();
    if (_grid_ok) {
        // The dense table column by column, without a lookup per cell.
        const int64_t h = _max_y - _min_y + 1;
        for (int64_t cx = x0; cx <= x1; ++cx) {
            const auto* column = _grid.data() + (cx - _min_x) * h;
            for (int64_t cy = y0; cy <= y1; ++cy)
                if (const auto* list = column[cy - _min_y]) out.insert(out.end(), list->begin(), list->end());
        }
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
            if (const auto* list = cell(cx, cy)) out.insert(out.end(), list->begin(), list->end());
}

}  // namespace fw
