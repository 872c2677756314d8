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
// Each cell keeps, beside the record, a copy of what separation reads of it
// (position, body radius, flags), so that a crowd's neighbours are read from
// a few contiguous lists instead of a cache line of every neighbour's record.
// The copy must never differ from the record while separation runs: whoever
// moves, kills or re-flags a record during the tick calls `sync` for it (the
// enemy simulation does so for everything it does).
//
// Buckets keep their capacity across rebuilds: a warm hash does not allocate.

#include <cstdint>
#include <unordered_map>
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

    // One record of a cell with its copy of the fields separation reads.
    struct Entry {
        Vec2 pos;
        double radius = 0.0;
        int flags = 0;
        EnemyState* rec = nullptr;

        bool is_dying() const { return (flags & EnemyState::FLAG_DYING) != 0; }
        bool is_boss_or_miniboss() const {
            return (flags & (EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS)) != 0;
        }
        // Bit for bit the record's own fields (NaN positions included).
        bool matches_record() const;
    };
    using Cell = std::vector<Entry>;

    // Distinct for every cell from CELL_MIN to CELL_MAX in each axis.
    static constexpr int64_t key(int64_t cx, int64_t cy) { return (cx + 32768) * 65536 + (cy + 32768); }
    // The cell column (or row) of a coordinate, clamped to the keyed range.
    static int64_t cell_of(double v);

    void clear();
    // `slot` is the record's slot in its pool, by which `sync` finds its
    // entry again; a record inserted without one is never synced.
    static constexpr uint32_t NO_SLOT = UINT32_MAX;
    void insert(EnemyState* st, uint32_t slot = NO_SLOT);
    // Copies a record's position, radius and flags into its entry; nothing
    // for a record the hash does not hold under that slot since its last clear.
    void sync(const EnemyState& st, uint32_t slot);
    // `sync` for every entry (after many records changed at once).
    void sync_all();
    // Empties `out` and fills it with every record of every cell in the range
    // of pos ± (radius + SCAN_PAD).
    void scan(Vec2 pos, double radius, std::vector<EnemyState*>& out) const;
    // The entries of one cell in insertion order; null when it holds none.
    const Cell* cell(int64_t cx, int64_t cy) const {
        const uint32_t b = find_bucket(cx, cy);
        return b == NO_BUCKET ? nullptr : &_buckets[b].list;
    }
    Cell* cell(int64_t cx, int64_t cy) {
        const uint32_t b = find_bucket(cx, cy);
        return b == NO_BUCKET ? nullptr : &_buckets[b].list;
    }

    size_t size() const { return _count; }

private:
    static constexpr uint32_t NO_BUCKET = UINT32_MAX;
    // The bucket of a cell that holds anything, else NO_BUCKET.
    uint32_t find_bucket(int64_t cx, int64_t cy) const;
    // A dense table of the buckets over the occupied bounds, so `cell` is an
    // index instead of a hash lookup; remade at the first lookup after a
    // change of the bounds or a new bucket.
    void build_grid() const;
    static constexpr int64_t GRID_MAX_CELLS = int64_t{1} << 20;

    // Every cell ever used since the buckets were last forgotten, in the order
    // first used. The map finds a cell's bucket by key.
    struct Bucket {
        int64_t key;
        Cell list;
    };
    std::vector<Bucket> _buckets;
    std::unordered_map<int64_t, uint32_t> _cells;
    // By pool slot: the bucket and index of the slot's record at its last
    // insert (checked against the entry's record before use).
    struct Where {
        uint32_t bucket = NO_BUCKET;
        uint32_t index = 0;
    };
    std::vector<Where> _where;
    size_t _count = 0;
    mutable std::vector<uint32_t> _grid;
    mutable bool _grid_dirty = true;
    mutable bool _grid_ok = false;
    // Bounds of the occupied cells (empty when min > max).
    int64_t _min_x = 1, _max_x = 0, _min_y = 1, _max_y = 0;
};

}  // namespace fw
