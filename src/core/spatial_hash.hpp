#pragma once
// SpatialHash: the run world's enemies bucketed by 40-pixel cell, rebuilt once
// per tick, so that separation, shots and queries only look at nearby cells.
//
// A record lies in the cell of the position it had when inserted. `scan` only
// collects candidates (no distance test): callers filter. The scanned range is
// clamped to the cells that hold anything, so a screen-wide query (a radius of
// thousands of pixels) costs as much as walking the occupied cells, while the
// result order stays columns outer, rows inner, insertion order within a cell.
//
// The entries live in one array grouped by cell in that same order (laid out
// by `rebuild` at once, or at the first lookup after inserts), so the three cells of
// a column next to a point are one contiguous run. Each entry keeps, beside
// the record, a copy of what separation reads of it (position, body radius,
// flags): a crowd's neighbours are read from that run instead of a cache
// line of every neighbour's record. The copy must never differ from the
// record while separation runs: whoever moves, kills or re-flags a record
// during the tick calls `sync` for it (the enemy simulation does so for
// everything it does). Records inserted after the layout (spawns during the
// tick) join a short list of their cell and are visited after its run.
//
// Every laid-out cell also keeps bounds of its entries' copies (the box of
// their positions and their largest radius), widened whenever an entry moves
// and never narrowed within a tick, so that a caller can pass over a cell none
// of whose entries can be within reach (`for_each_around_near`).
//
// The arrays keep their capacity across rebuilds: a warm hash does not allocate.

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "contracts/enemy_state.hpp"
#include "engine/core/vec2.hpp"

namespace fw {

class SpatialHash {
public:
    static constexpr double CELL = 40.0;
    // Added to a scan's radius so that bodies reaching into the range are found.
    static constexpr double SCAN_PAD = 46.0;
    static constexpr int64_t CELL_MIN = -32768;
    static constexpr int64_t CELL_MAX = 32767;
    // `insert` without a pool slot: such a record is never synced.
    static constexpr uint32_t NO_SLOT = UINT32_MAX;

    // One record of a cell with its copy of the fields separation reads.
    struct Entry {
        Vec2 pos;
        double radius = 0.0;
        int flags = 0;
        // With the table, the index of the entry's cell among the bounds.
        uint32_t cell = 0;
        EnemyState* rec = nullptr;

        bool is_dying() const { return (flags & EnemyState::FLAG_DYING) != 0; }
        bool is_boss_or_miniboss() const { return (flags & (EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS)) != 0; }
        // Bit for bit the record's own fields (NaN positions included).
        bool matches_record() const;
    };

    // What a cell's entries reach: every entry's position lies in the box
    // and its radius is at most `r`. A cell holding a position or radius that
    // is not a finite number (or a negative radius) is `wild`: no bound holds.
    struct Bounds {
        static constexpr double INF = std::numeric_limits<double>::infinity();
        double x0 = INF, y0 = INF, x1 = -INF, y1 = -INF;
        double r = 0.0;
        bool wild = false;

        void add(const Entry& e) {
            if (!(std::isfinite(e.pos.x) && std::isfinite(e.pos.y) && e.radius >= 0.0 && std::isfinite(e.radius))) {
                wild = true;
                return;
            }
            x0 = e.pos.x < x0 ? e.pos.x : x0;
            x1 = e.pos.x > x1 ? e.pos.x : x1;
            y0 = e.pos.y < y0 ? e.pos.y : y0;
            y1 = e.pos.y > y1 ? e.pos.y : y1;
            r = e.radius > r ? e.radius : r;
        }
        bool holds(const Entry& e) const {
            return wild || (e.pos.x >= x0 && e.pos.x <= x1 && e.pos.y >= y0 && e.pos.y <= y1 && e.radius <= r);
        }
    };

    // Distinct for every cell from CELL_MIN to CELL_MAX in each axis, and
    // ordered like the scans: columns outer, rows inner.
    static constexpr int64_t key(int64_t cx, int64_t cy) { return (cx + 32768) * 65536 + (cy + 32768); }
    // The cell column (or row) of a coordinate, clamped to the keyed range.
    // Here, not out of line: every insert and separation asks it twice.
    static int64_t cell_of(double v) {
        const double c = std::floor(v / CELL);
        // NaN and huge coordinates land on the edge cells instead of overflowing.
        if (!(c >= static_cast<double>(CELL_MIN))) return CELL_MIN;
        if (c > static_cast<double>(CELL_MAX)) return CELL_MAX;
        return static_cast<int64_t>(c);
    }

    void clear();
    // `clear`, then `insert` of every live record of the pool under its slot,
    // in spawn order, in one pass that lays the cells out at once.
    void rebuild(EnemyPool& pool);
    // `slot` is the record's slot in its pool, by which `sync` finds its entry.
    void insert(EnemyState* st, uint32_t slot = NO_SLOT);
    // Copies a record's position, radius and flags into its entry; nothing
    // for a record the hash does not hold under that slot since its last clear.
    void sync(const EnemyState& st, uint32_t slot);
    // `sync` for every entry (after many records changed at once).
    void sync_all();
    // Empties `out` and fills it with every record of every cell in the range
    // of pos ± (radius + SCAN_PAD).
    void scan(Vec2 pos, double radius, std::vector<EnemyState*>& out) const;
    // fn(Entry&) for the entries of the cells cx-1..cx+1 by cy-1..cy+1, in
    // scan order. fn must not insert.
    template <class F>
    void for_each_around(int64_t cx, int64_t cy, F&& fn) {
        _visit(cx - 1, cx + 1, cy - 1, cy + 1, fn);
    }
    // `for_each_around` that passes over every cell for which skip(const
    // Bounds&, const T& carry) is true when its turn comes; carry = fn(Entry&,
    // Bounds&, carry) gets the bounds of the entry's cell, which it must widen
    // (`add`) after moving the entry. Returns the last carry. Without laid-out
    // bounds (cells spread too far) nothing is skipped.
    // The carry travels by value so that a caller's running state (a pushed
    // position) can stay in registers: state reached through a reference is
    // kept in memory and reloaded after every store through an entry.
    template <class T, class Skip, class F>
    T for_each_around_near(int64_t cx, int64_t cy, T carry, Skip&& skip, F&& fn) {
        return _visit_near(cx - 1, cx + 1, cy - 1, cy + 1, carry, skip, fn);
    }
    // fn(const Entry&) for one cell's entries in insertion order.
    template <class F>
    void for_each_in_cell(int64_t cx, int64_t cy, F&& fn) const {
        _visit(cx, cx, cy, cy, [&fn](const Entry& e) { fn(e); });
    }

    size_t size() const { return _count; }

private:
    static constexpr uint32_t NONE = UINT32_MAX;
    static constexpr int64_t GRID_MAX_CELLS = int64_t{1} << 20;
    // Where a slot's entry is: the kind in the top two bits, then its index.
    static constexpr uint32_t IN_RUNS = 0u << 30, IN_LATE = 1u << 30, IN_PENDING = 2u << 30;
    static constexpr uint32_t KIND_MASK = 3u << 30;

    struct Item {
        Entry e;
        int64_t key = 0;
        uint32_t slot = NO_SLOT;
    };

    // Empties the hash but for the layout's arrays.
    void _forget();
    // Lays the entries out by cell when inserts are waiting.
    void build() const {
        if (_dirty) _build();
    }
    void _build() const;
    void _place(std::span<const Item> items) const;
    Entry* _entry_of(uint32_t where) const;
    size_t _cell_index(int64_t cx, int64_t cy) const {
        return static_cast<size_t>((cx - _min_x) * (_max_y - _min_y + 1) + (cy - _min_y));
    }
    // The cell index of a key (both halves of a key are offset to be non-negative).
    size_t _cell_index_of_key(int64_t k) const {
        const uint64_t u = static_cast<uint64_t>(k);
        return _cell_index(static_cast<int64_t>(u >> 16) - 32768, static_cast<int64_t>(u & 0xffff) - 32768);
    }
    bool _in_bounds(int64_t cx, int64_t cy) const {
        return cx >= _min_x && cx <= _max_x && cy >= _min_y && cy <= _max_y;
    }

    // fn(Entry&) over the cells x0..x1 by y0..y1 in scan order.
    template <class F>
    void _visit(int64_t x0, int64_t x1, int64_t y0, int64_t y1, F&& fn) const {
        if (_count == 0) return;
        build();
        x0 = x0 < _min_x ? _min_x : x0;
        x1 = x1 > _max_x ? _max_x : x1;
        y0 = y0 < _min_y ? _min_y : y0;
        y1 = y1 > _max_y ? _max_y : y1;
        if (x0 > x1 || y0 > y1) return;
        Entry* entries = _entries.data();
        if (!_grid) {
            // Spread too far for a table: the runs are found by key.
            for (int64_t x = x0; x <= x1; ++x) {
                const size_t a = _lower(key(x, y0)), b = _lower(key(x, y1) + 1);
                for (size_t i = a; i < b; ++i) fn(entries[i]);
            }
            return;
        }
        const uint32_t* start = _start.data();
        for (int64_t x = x0; x <= x1; ++x) {
            const size_t a = _cell_index(x, y0), b = _cell_index(x, y1);
            if (_late.empty()) {
                for (uint32_t i = start[a], end = start[b + 1]; i < end; ++i) fn(entries[i]);
                continue;
            }
            for (size_t c = a; c <= b; ++c) {
                for (uint32_t i = start[c], end = start[c + 1]; i < end; ++i) fn(entries[i]);
                for (uint32_t j = _late_head[c]; j != NONE; j = _late_next[j]) fn(_late[j].e);
            }
        }
    }
    template <class T, class Skip, class F>
    T _visit_near(int64_t x0, int64_t x1, int64_t y0, int64_t y1, T carry, Skip&& skip, F&& fn) {
        if (_count == 0) return carry;
        build();
        if (!_grid) {
            Bounds any;
            any.wild = true;
            T spread = carry;
            _visit(x0, x1, y0, y1, [&](Entry& e) { spread = fn(e, any, spread); });
            return spread;
        }
        x0 = x0 < _min_x ? _min_x : x0;
        x1 = x1 > _max_x ? _max_x : x1;
        y0 = y0 < _min_y ? _min_y : y0;
        y1 = y1 > _max_y ? _max_y : y1;
        Entry* entries = _entries.data();
        const uint32_t* start = _start.data();
        Bounds* bounds = _bounds.data();
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t y = y0; y <= y1; ++y) {
                const size_t c = _cell_index(x, y);
                if (start[c] == start[c + 1] && _late_head[c] == NONE) continue;
                Bounds& b = bounds[c];
#ifndef NDEBUG
                for (uint32_t i = start[c], end = start[c + 1]; i < end; ++i)
                    assert(b.holds(entries[i]) && "an entry moved without widening its cell");
                for (uint32_t j = _late_head[c]; j != NONE; j = _late_next[j])
                    assert(b.holds(_late[j].e) && "an entry moved without widening its cell");
#endif
                if (skip(static_cast<const Bounds&>(b), static_cast<const T&>(carry))) continue;
                for (uint32_t i = start[c], end = start[c + 1]; i < end; ++i) carry = fn(entries[i], b, carry);
                for (uint32_t j = _late_head[c]; j != NONE; j = _late_next[j]) carry = fn(_late[j].e, b, carry);
            }
        }
        return carry;
    }
    // The first laid-out entry whose key is at least k (the spread-out case).
    size_t _lower(int64_t k) const;

    size_t _count = 0;
    // Bounds of the occupied cells (empty when min > max).
    int64_t _min_x = 1, _max_x = 0, _min_y = 1, _max_y = 0;
    // Inserted since the last layout, in insertion order.
    mutable std::vector<Item> _pending;
    mutable bool _dirty = false;
    // The layout: entries grouped by cell, with their slots, and without the
    // table their keys.
    mutable std::vector<Entry> _entries;
    mutable std::vector<int64_t> _keys;
    mutable std::vector<uint32_t> _slots;
    // With the table: the first entry of every cell of the bounds, and one
    // more at the end (column-major like the keys).
    mutable bool _grid = false;
    // The bounds the table was laid out with (inserts may widen `_min_x`...).
    mutable int64_t _laid_min_x = 0, _laid_min_y = 0, _laid_max_y = 0;
    mutable std::vector<uint32_t> _start;
    // With the table: the bounds of every cell of the bounds.
    mutable std::vector<Bounds> _bounds;
    // Inserted into the bounds after the layout: chained per cell.
    mutable std::vector<Item> _late;
    mutable std::vector<uint32_t> _late_next, _late_head, _late_tail;
    // By pool slot: where the slot's record was put at its last insert or
    // layout (checked against the entry's record before use).
    mutable std::vector<uint32_t> _where;
    // Scratch of a layout that merges the late and pending entries.
    mutable std::vector<Item> _merge;
    // Scratch of `rebuild`: only ever grows, so a warm rebuild writes each
    // item once instead of constructing it first.
    std::vector<Item> _bulk;
    mutable std::vector<uint32_t> _cursor;
};

}  // namespace fw
