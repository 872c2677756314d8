#include "core/spatial_hash.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fw {

int64_t SpatialHash::cell_of(double v) {
    double c = std::floor(v / CELL);
    // NaN and huge coordinates land on the edge cells instead of overflowing.
    if (!(c >= static_cast<double>(CELL_MIN))) return CELL_MIN;
    if (c > static_cast<double>(CELL_MAX)) return CELL_MAX;
    return static_cast<int64_t>(c);
}

bool SpatialHash::Entry::matches_record() const {
    return rec && std::memcmp(&pos, &rec->pos, sizeof pos) == 0 &&
           std::memcmp(&radius, &rec->radius, sizeof radius) == 0 && flags == rec->flags;
}

void SpatialHash::clear() {
    // Too many remembered empty cells (the enemies wandered far): forget them.
    if (_buckets.size() > 64 && _buckets.size() > 8 * std::max<size_t>(_count, 1)) {
        _cells.clear();
        _buckets.clear();
    } else {
        for (Bucket& b : _buckets) b.list.clear();
    }
    _count = 0;
    _min_x = _min_y = 1;
    _max_x = _max_y = 0;
    _grid_dirty = true;
}

void SpatialHash::insert(EnemyState* st, uint32_t slot) {
    if (!st) return;
    const int64_t cx = cell_of(st->pos.x);
    const int64_t cy = cell_of(st->pos.y);
    const int64_t k = key(cx, cy);
    auto [it, made] = _cells.try_emplace(k, static_cast<uint32_t>(_buckets.size()));
    if (made) _buckets.push_back({k, {}});
    Cell& list = _buckets[it->second].list;
    if (slot != NO_SLOT) {
        if (slot >= _where.size()) _where.resize(static_cast<size_t>(slot) + 1);
        _where[slot] = {it->second, static_cast<uint32_t>(list.size())};
    }
    list.push_back({st->pos, st->radius, st->flags, st});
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

void SpatialHash::sync(const EnemyState& st, uint32_t slot) {
    if (slot >= _where.size()) return;
    const Where w = _where[slot];
    if (w.bucket >= _buckets.size()) return;
    Cell& list = _buckets[w.bucket].list;
    if (w.index >= list.size()) return;
    Entry& e = list[w.index];
    if (e.rec != &st) return;  // a place left from before the last clear
    e.pos = st.pos;
    e.radius = st.radius;
    e.flags = st.flags;
}

void SpatialHash::sync_all() {
    for (Bucket& b : _buckets)
        for (Entry& e : b.list) {
            e.pos = e.rec->pos;
            e.radius = e.rec->radius;
            e.flags = e.rec->flags;
        }
}

void SpatialHash::build_grid() const {
    _grid_dirty = false;
    _grid_ok = false;
    if (_count == 0) return;
    const int64_t w = _max_x - _min_x + 1, h = _max_y - _min_y + 1;
    if (w * h > GRID_MAX_CELLS) return;  // spread too far: the map answers
    _grid.assign(static_cast<size_t>(w * h), NO_BUCKET);
    for (size_t i = 0; i < _buckets.size(); ++i) {
        const Bucket& b = _buckets[i];
        const int64_t cx = b.key / 65536 - 32768, cy = b.key % 65536 - 32768;
        if (cx < _min_x || cx > _max_x || cy < _min_y || cy > _max_y) continue;
        _grid[static_cast<size_t>((cx - _min_x) * h + (cy - _min_y))] = static_cast<uint32_t>(i);
    }
    _grid_ok = true;
}

uint32_t SpatialHash::find_bucket(int64_t cx, int64_t cy) const {
    if (_grid_dirty) build_grid();
    uint32_t b = NO_BUCKET;
    if (_grid_ok) {
        if (cx < _min_x || cx > _max_x || cy < _min_y || cy > _max_y) return NO_BUCKET;
        const int64_t h = _max_y - _min_y + 1;
        b = _grid[static_cast<size_t>((cx - _min_x) * h + (cy - _min_y))];
    } else if (auto it = _cells.find(key(cx, cy)); it != _cells.end()) {
        b = it->second;
    }
    return b != NO_BUCKET && !_buckets[b].list.empty() ? b : NO_BUCKET;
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
            const uint32_t* column = _grid.data() + (cx - _min_x) * h;
            for (int64_t cy = y0; cy <= y1; ++cy)
                if (const uint32_t b = column[cy - _min_y]; b != NO_BUCKET)
                    for (const Entry& e : _buckets[b].list) out.push_back(e.rec);
        }
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy)
            if (const Cell* list = cell(cx, cy))
                for (const Entry& e : *list) out.push_back(e.rec);
}

}  // namespace fw
