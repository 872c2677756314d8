/*
 * Keeps copies of enemy records grouped by grid cell, so that a lookup walks short runs of one
 * array. `rebuild` lays everything out at once through `_place`, while `insert` either chains a
 * record onto a laid-out cell or parks it as pending and marks the hash dirty. The next lookup
 * then runs `_build`, which merges runs, chains and pending items and calls `_place` again.
 * `_where` maps a pool slot to its entry's current place, so `insert` and `_place` must both keep
 * it up to date for `sync` to work.
 */
#include "core/spatial_hash.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fw {

// Compares bytes instead of using ==, since a NaN is unequal even to itself and would always look
// out of date. In return 0.0 and -0.0 count as different.
bool SpatialHash::Entry::matches_record() const {
    return rec && std::memcmp(&pos, &rec->pos, sizeof pos) == 0 &&
           std::memcmp(&radius, &rec->radius, sizeof radius) == 0 && flags == rec->flags;
}

// Minimum 1 above maximum 0 marks the bounds as empty. `_entries` keeps its old contents here, so
// the caller must clear or overwrite it before the next lookup.
void SpatialHash::_forget() {
    _count = 0;
    _min_x = _min_y = 1;
    _max_x = _max_y = 0;
    _pending.clear();
    _late.clear();
    _late_next.clear();
    _grid = false;
    _dirty = false;
}

// `_where` is left alone: `sync` compares the record pointer, so an old place finds no entry or
// one that fails the check.
void SpatialHash::clear() {
    _forget();
    _entries.clear();
    _keys.clear();
    _slots.clear();
}

void SpatialHash::rebuild(EnemyPool& pool) {
    // The layout's arrays keep their size: `_place` overwrites every entry.
    _forget();
    const std::vector<PoolHandle>& handles = pool.handles();
    const size_t n = handles.size();
    if (_bulk.size() < n) _bulk.resize(n);
    Item* items = _bulk.data();
    size_t m = 0;
    uint32_t top = 0;
    // The extremes start inverted so that the first live record sets all four; `cell_of` clamps,
    // so no cell falls outside them.
    int64_t min_x = CELL_MAX, max_x = CELL_MIN, min_y = CELL_MAX, max_y = CELL_MIN;
    for (size_t i = 0; i < n; ++i) {
        EnemyState* st = pool.get(handles[i]);
        if (!st) continue;
        const int64_t cx = cell_of(st->pos.x);
        const int64_t cy = cell_of(st->pos.y);
        Item& it = items[m++];
        it.e = {.pos = st->pos, .radius = st->radius, .flags = st->flags, .rec = st};
        it.key = key(cx, cy);
        it.slot = handles[i].slot;
        min_x = cx < min_x ? cx : min_x;
        max_x = cx > max_x ? cx : max_x;
        min_y = cy < min_y ? cy : min_y;
        max_y = cy > max_y ? cy : max_y;
        top = it.slot > top ? it.slot : top;
    }
    // The old entries must go here, because `_build` would take a non-empty `_entries` for an
    // earlier layout and merge it into the next one.
    if (m == 0) {
        _entries.clear();
        _keys.clear();
        _slots.clear();
        return;
    }
    _count = m;
    _min_x = min_x;
    _max_x = max_x;
    _min_y = min_y;
    _max_y = max_y;
    // `_place` records places only for slots that already fit in `_where`, so the table has to
    // grow before the call.
    if (top >= _where.size()) _where.resize(static_cast<size_t>(top) + 1, NONE);
    _place({items, m});
}

void SpatialHash::insert(EnemyState* st, uint32_t slot) {
    if (!st) return;
    const int64_t cx = cell_of(st->pos.x);
    const int64_t cy = cell_of(st->pos.y);
    const Item item{{.pos = st->pos, .radius = st->radius, .flags = st->flags, .rec = st}, key(cx, cy), slot};
    uint32_t where;
    // Once one insert is pending, later ones must be pending too, even inside the bounds: the
    // bounds may have widened, so `_cell_index` would no longer match the table.
    if (!_dirty && _grid && _count > 0 && _in_bounds(cx, cy)) {
        // A spawn during the tick inside the laid-out cells: it joins its
        // cell's chain, after the cell's run.
        const uint32_t j = static_cast<uint32_t>(_late.size());
        const size_t c = _cell_index(cx, cy);
        _late.push_back(item);
        _late_next.push_back(NONE);
        if (_late_tail[c] == NONE)
            _late_head[c] = j;
        else
            _late_next[_late_tail[c]] = j;
        _late_tail[c] = j;
        // The item was built with cell 0; `sync` needs the real index to widen the right bounds.
        _late[j].e.cell = static_cast<uint32_t>(c);
        _bounds[c].add(item.e);
        where = IN_LATE | j;
    } else {
        where = IN_PENDING | static_cast<uint32_t>(_pending.size());
        _pending.push_back(item);
        _dirty = true;
        // The stored bounds are the inverted empty pair while nothing is held, so the first record
        // replaces them instead of widening them.
        if (_count == 0) {
            _min_x = _max_x = cx;
            _min_y = _max_y = cy;
        } else {
            _min_x = std::min(_min_x, cx);
            _max_x = std::max(_max_x, cx);
            _min_y = std::min(_min_y, cy);
            _max_y = std::max(_max_y, cy);
        }
    }
    ++_count;
    if (slot != NO_SLOT) {
        if (slot >= _where.size()) _where.resize(static_cast<size_t>(slot) + 1, NONE);
        _where[slot] = where;
    }
}

SpatialHash::Entry* SpatialHash::_entry_of(uint32_t where) const {
    if (where == NONE) return nullptr;
    const size_t i = where & ~KIND_MASK;
    switch (where & KIND_MASK) {
        case IN_RUNS:
            return i < _entries.size() ? &_entries[i] : nullptr;
        case IN_LATE:
            return i < _late.size() ? &_late[i].e : nullptr;
        case IN_PENDING:
            return i < _pending.size() ? &_pending[i].e : nullptr;
        default:
            return nullptr;
    }
}

// Refreshes the copy in place and widens its cell's bounds. The entry stays in its cell even if
// the position now belongs to another one.
void SpatialHash::sync(const EnemyState& st, uint32_t slot) {
    if (slot >= _where.size()) return;
    const uint32_t where = _where[slot];
    Entry* e = _entry_of(where);
    if (!e || e->rec != &st) return;  // a place left from before the last clear
    e->pos = st.pos;
    e->radius = st.radius;
    e->flags = st.flags;
    // Pending entries have no cell yet: the next layout measures the cells afresh.
    if (_grid && !_dirty) _bounds[e->cell].add(*e);
}

void SpatialHash::sync_all() {
    auto copy = [](Entry& e) {
        e.pos = e.rec->pos;
        e.radius = e.rec->radius;
        e.flags = e.rec->flags;
    };
    for (Entry& e : _entries) copy(e);
    for (Item& it : _late) copy(it.e);
    for (Item& it : _pending) copy(it.e);
    // Without a table there are no bounds to widen, and when dirty the coming layout computes them
    // from the copies just refreshed.
    if (!_grid || _dirty) return;
    for (const Entry& e : _entries) _bounds[e.cell].add(e);
    for (const Item& it : _late) _bounds[it.e.cell].add(it.e);
}

void SpatialHash::_build() const {
    _dirty = false;
    if (_entries.empty() && _late.empty()) {
        _place(_pending);
    } else {
        // A layout already made: its entries cell by cell (each run, then the
        // cell's chain) come before the new ones, which keeps every cell in
        // insertion order.
        _merge.clear();
        if (_grid) {
            // The pending inserts may have widened the bounds since: a cell's
            // key comes from the bounds the table was laid out with.
            const int64_t h = _laid_max_y - _laid_min_y + 1;
            for (size_t c = 0; c + 1 < _start.size(); ++c) {
                const int64_t k =
                    key(_laid_min_x + static_cast<int64_t>(c) / h, _laid_min_y + static_cast<int64_t>(c) % h);
                for (uint32_t i = _start[c]; i < _start[c + 1]; ++i) _merge.push_back({_entries[i], k, _slots[i]});
                for (uint32_t j = _late_head[c]; j != NONE; j = _late_next[j]) _merge.push_back(_late[j]);
            }
        } else {
            for (size_t i = 0; i < _entries.size(); ++i) _merge.push_back({_entries[i], _keys[i], _slots[i]});
        }
        _merge.insert(_merge.end(), _pending.begin(), _pending.end());
        _place(_merge);
    }
    // Cleared only now, since `_place` may have been reading `_pending` itself through its span.
    _pending.clear();
    _late.clear();
    _late_next.clear();
}

void SpatialHash::_place(std::span<const Item> items) const {
    const size_t n = items.size();
    _entries.resize(n);
    _slots.resize(n);
    const int64_t w = _max_x - _min_x + 1, h = _max_y - _min_y + 1;
    // Up to 2^20 cells get a table: 1024 by 1024 still does, 1025 by 1024 is sorted by key
    // instead.
    _grid = n > 0 && w * h <= GRID_MAX_CELLS;
    if (_grid) {
        // A counting sort by cell: stable, so each cell keeps insertion order.
        const size_t cells = static_cast<size_t>(w * h);
        _start.assign(cells + 1, 0);
        // Counting one place to the right makes the running sum give first indices: cells holding
        // 2, 0 and 3 entries yield 0, 2, 2, 5.
        for (const Item& it : items) ++_start[_cell_index_of_key(it.key) + 1];
        for (size_t c = 0; c < cells; ++c) _start[c + 1] += _start[c];
        _cursor.assign(_start.begin(), _start.end() - 1);
        // The table finds a cell's run without keys: none are stored.
        _keys.clear();
        // Kept apart from the live bounds because `_build` must decode cell numbers after pending
        // inserts have moved those.
        _laid_min_x = _min_x;
        _laid_min_y = _min_y;
        _laid_max_y = _max_y;
        const size_t where_size = _where.size();
        for (const Item& it : items) {
            const size_t c = _cell_index_of_key(it.key);
            const uint32_t i = _cursor[c]++;
            _entries[i] = it.e;
            _entries[i].cell = static_cast<uint32_t>(c);
            _slots[i] = it.slot;
            if (it.slot < where_size) _where[it.slot] = IN_RUNS | i;
        }
        // Empties every chain; the former late entries are in the runs by now.
        _late_head.assign(cells, NONE);
        _late_tail.assign(cells, NONE);
        _bounds.assign(cells, Bounds{});
        for (Entry& e : _entries) _bounds[e.cell].add(e);
    } else {
        // Far apart beyond any table (rare): sorted by key, equal keys in order.
        _keys.resize(n);
        _cursor.resize(n);
        // Sorts indices rather than whole items, which are larger to move.
        for (size_t i = 0; i < n; ++i) _cursor[i] = static_cast<uint32_t>(i);
        std::stable_sort(_cursor.begin(), _cursor.end(),
                         [&items](uint32_t a, uint32_t b) { return items[a].key < items[b].key; });
        for (size_t i = 0; i < n; ++i) {
            const Item& it = items[_cursor[i]];
            _entries[i] = it.e;
            _keys[i] = it.key;
            _slots[i] = it.slot;
            if (it.slot < _where.size()) _where[it.slot] = IN_RUNS | static_cast<uint32_t>(i);
        }
    }
}

// Needs the sorted `_keys` of a layout without the table. For keys 5, 5, 9 it gives 0 for 5, 2 for
// 6 and 3 for 10, the end.
size_t SpatialHash::_lower(int64_t k) const {
    return static_cast<size_t>(std::lower_bound(_keys.begin(), _keys.end(), k) - _keys.begin());
}

void SpatialHash::scan(Vec2 pos, double radius, std::vector<EnemyState*>& out) const {
    out.clear();
    if (_count == 0) return;
    // At x = 100 with radius 34 the reach is 80, so x runs from 20 to 180 and columns 0 to 4 are
    // visited.
    const double reach = radius + SCAN_PAD;
    _visit(cell_of(pos.x - reach), cell_of(pos.x + reach), cell_of(pos.y - reach), cell_of(pos.y + reach),
           [&out](const Entry& e) { out.push_back(e.rec); });
}

}  // namespace fw
