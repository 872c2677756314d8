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

    // Distinct for every cell from CELL_MIN to CELL_MAX in each axis.
    static constexpr int64_t key(int64_t cx, int64_t cy) { return (cx + 32768) * 65536 + (cy + 32768); }
    // The cell column (or row) of a coordinate, clamped to the keyed range.
    static int64_t cell_of(double v);

    void clear();
    void insert(EnemyState* st);
    // Empties `out` and fills it with every record of every cell in the range
    // of pos ± (radius + SCAN_PAD).
    void scan(Vec2 pos, double radius, std::vector<EnemyState*>& out) const;
    // The records of one cell in insertion order; null when it holds none.
    const std::vector<EnemyState*>* cell(int64_t cx, int64_t cy) const;

    size_t size() const { return _count; }

private:
    // A dense table of the buckets over the occupied bounds, so `cell` is an
    // index instead of a hash lookup; remade at the first lookup after a
    // change of the bounds or a new bucket (bucket addresses never move).
    void build_grid() const;
    static constexpr int64_t GRID_MAX_CELLS = int64_t{1} << 20;

    std::unordered_map<int64_t, std::vector<EnemyState*>> _cells;
    // Every bucket of _cells in one flat list, so that clearing and laying
    // out the grid walk contiguous memory instead of the map's nodes.
    struct Bucket {
        int64_t key;
        std::vector<EnemyState*>* list;
    };
    std::vector<Bucket> _buckets;
    size_t _count = 0;
    mutable std::vector<const std::vector<EnemyState*>*> _grid;
    mutable bool _grid_dirty = true;
    mutable bool _grid_ok = false;
    // Bounds of the occupied cells (empty when min > max).
    int64_t _min_x = 1, _max_x = 0, _min_y = 1, _max_y = 0;
};

}  // namespace fw
