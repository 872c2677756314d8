#pragma once
// ElevationMap: the run's height map, a pure function of the run seed, the
// stage index and the biome id, generated one chunk at a time on first use.
//
// Every co-op peer builds the same map without exchanging it, so everything
// that decides a tile is integer math over the tuple hash and the game's own
// generator (no standard-library distributions). The only reals involved are
// draws of exactly k * 2^-32 compared with fixed chances, which every
// IEEE-754 compiler evaluates alike.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/vec2.hpp"

namespace fw {

// Per-biome shape of the terrain. The chances and sizes decide the map; the
// rest is read only by the drawing layers.
struct BiomeProfile {
    std::string_view name;
    double plateau = 0.5;                      // chance that a chunk has a plateau
    double mesa = 0.35;                        // chance of a mesa on a large plateau
    double ledge = 0.5;                        // chance of a drop ledge
    std::string_view face;                     // face feature kind ("falls", "icicles", "vines")
    double face_p = 0.4;                       // chance of a face feature
    int set = 0;                               // relief art set
    std::array<double, 3> hsv{0.0, 1.0, 1.0};  // hue shift, saturation and value factors
    std::vector<std::string_view> deco;        // decoration art names
    std::string_view tuft;                     // grass colour, hex
    int w_min = 10, w_max = 17;                // plateau width range in tiles, inclusive
    int h_min = 8, h_max = 13;                 // plateau height range in tiles, inclusive
};

// The profile of a biome id; an unknown id gets "meadow".
const BiomeProfile& biome_profile(std::string_view biome_id);
const std::vector<BiomeProfile>& biome_profiles();

// A rectangle of tiles (x, y, width, height); holds x .. end_x - 1 and
// y .. end_y - 1. Width 0 means "none".
struct TileRect {
    int x = 0, y = 0, w = 0, h = 0;
    int end_x() const { return x + w; }
    int end_y() const { return y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    bool has(int tx, int ty) const { return tx >= x && tx < end_x() && ty >= y && ty < end_y(); }
    TileRect grown(int by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
    friend bool operator==(const TileRect&, const TileRect&) = default;
};

// A column range [start, end) on a bottom row; (-1, -1) for none.
struct TileSpan {
    int start = -1, end = -1;
    bool none() const { return start < 0 && end < 0; }
    bool has(int tx) const { return tx >= start && tx < end; }
    friend bool operator==(const TileSpan&, const TileSpan&) = default;
};

struct Ramp {
    TileRect rect;
    int code = 1;  // 1 ground-plateau, 3 plateau-mesa
    int low = 0;   // level at its foot: 0 or 1
    int side = 0;  // 0 bottom, 1 top, 2 right, 3 left of the rectangle it serves
    Vec2 outer;    // 18 px outside its centre along its direction
    Vec2 inner;    // 18 px inside

    // The ramp on `side` of rectangle r: side 0/1 at column `col`, side 2/3 at row `row`.
    static Ramp make(const TileRect& r, int side, int col, int row, int low);
    friend bool operator==(const Ramp&, const Ramp&) = default;
};

struct Chunk {
    TileRect plat;            // width 0 = no plateau
    TileRect bounds;          // plat grown by one tile
    TileRect mesa;            // width 0 = none
    std::vector<Ramp> ramps;  // the plateau's, then the mesa's
    TileSpan ledge;           // drop ledge on the plateau's bottom row
    TileSpan feat;            // face feature on the plateau's face
    TileSpan mfeat;           // face feature on the mesa's face

    bool has_plateau() const { return !plat.empty(); }
    friend bool operator==(const Chunk&, const Chunk&) = default;
};

class ElevationMap {
public:
    static constexpr int T = 16;       // tile size in pixels
    static constexpr int CH = 28;      // chunk size in tiles
    static constexpr int HALF = 14;    // chunk (0, 0) is centred on the origin
    static constexpr int MARGIN = 3;   // tiles kept free between a plateau and its chunk's edge
    static constexpr int FACE = 100;   // base of face codes
    static constexpr int LEDGE = 200;  // base of ledge codes

    ElevationMap(int64_t seed, int64_t stage, std::string biome);

    int64_t seed_v() const { return _seed; }
    int64_t stage() const { return _stage; }
    const std::string& biome() const { return _biome; }
    const BiomeProfile& prof() const { return *_prof; }

    // Tiles and chunks. Floors, so negative coordinates work. Defined here:
    // every enemy's moves ask them several times a tick.
    static int tile_of(double px) {
        // Clamped so that a stray huge or NaN coordinate still names some tile.
        double t = std::floor(px / T);
        if (!(t > -1e9)) t = -1e9;
        if (t > 1e9) t = 1e9;
        return static_cast<int>(t);
    }
    static int chunk_of_tile(int t) {
        const int n = t + HALF;
        return n >= 0 ? n / CH : -((-n + CH - 1) / CH);
    }
    static int64_t key(int cx, int cy) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) |
                                    static_cast<uint32_t>(cy));
    }
    static int key_x(int64_t key);
    static int key_y(int64_t key);
    static int64_t key_of_tile(int tx, int ty) { return key(chunk_of_tile(tx), chunk_of_tile(ty)); }
    int64_t ckey(Vec2 pos) const;

    // The chunk under that key, generated on first use and kept.
    const Chunk& chunk(int64_t key) const {
        const ChunkMemo::Entry& memo = _memo.slot(key);
        if (memo.chunk && memo.key == key) return *memo.chunk;
        return _chunk_slow(key);
    }
    const Chunk& chunk_at(int cx, int cy) const { return chunk(key(cx, cy)); }

    // A chunk's tiles and its grown plateau as reals in tile units, so that a
    // body's box, given by its edges in tile units, is tested without being
    // rounded to tiles (see Elevation::box_clear).
    struct Zone {
        static constexpr double NONE = std::numeric_limits<double>::infinity();
        double x0 = NONE, x1 = -NONE, y0 = NONE, y1 = -NONE;      // the chunk: [x0, x1) x [y0, y1)
        double bx0 = NONE, bx1 = -NONE, by0 = NONE, by1 = -NONE;  // the grown plateau, empty when none

        // Whole tests rather than early outs: whether a body meets a plateau
        // is hard to predict, and one branch on the answer costs less than
        // four on its parts.
        bool holds(double ax0, double ax1, double ay0, double ay1) const {
            return (ax0 >= x0) & (ax1 < x1) & (ay0 >= y0) & (ay1 < y1);
        }
        bool meets_plateau(double ax0, double ax1, double ay0, double ay1) const {
            return (ax0 < bx1) & (bx0 <= ax1) & (ay0 < by1) & (by0 <= ay1);
        }
    };
    // The zone kept in the slot of the chunk about (ax, ay) in tile units: a
    // guess, which may hold another chunk or none; ask holds() before use.
    // Takes coordinates within ZONE_REACH tiles of the origin.
    static constexpr double ZONE_REACH = 1e8;
    const Zone& zone_near(double ax, double ay) const {
        return _zones.slot(ZoneTable::index((ax + HALF) * (1.0 / CH)), ZoneTable::index((ay + HALF) * (1.0 / CH)));
    }
    // The zone of chunk (cx, cy), kept in its slot.
    const Zone& zone_of(int cx, int cy) const;
    // Replaces a chunk by a hand-made one (tools and tests).
    void put_chunk(int cx, int cy, Chunk c);
    size_t generated_chunks() const { return _chunks.size(); }

    // The tile code of a tile or of the tile under a position.
    int code(int tx, int ty) const;
    // The code of a tile of chunk `c` (the chunk that holds the tile).
    static int code_in(const Chunk& c, int tx, int ty);
    int code_at(Vec2 pos) const;
    // The ramp whose rectangle holds the tile under pos, none otherwise.
    const Ramp* ramp_at(Vec2 pos) const;

    // The chunk as the seed, stage and biome make it.
    static Chunk generate(int64_t seed, int64_t stage, std::string_view biome, const BiomeProfile& prof, int cx,
                          int cy);

private:
    // `chunk` past the memo: the map, generating the chunk when missing.
    const Chunk& _chunk_slow(int64_t key) const;

    int64_t _seed;
    int64_t _stage;
    std::string _biome;
    const BiomeProfile* _prof;
    // Node-based, so references to chunks survive later insertions.
    mutable std::unordered_map<int64_t, Chunk> _chunks;

    // The chunks found last, by the low bits of their coordinates: every
    // enemy asks for its tile codes every tick, mostly in the same few
    // chunks. A copy starts empty, as its pointers would name another map.
    struct ChunkMemo {
        static constexpr size_t SIZE = 16;
        struct Entry {
            int64_t key = 0;
            const Chunk* chunk = nullptr;
        };
        std::array<Entry, SIZE> entries{};
        ChunkMemo() = default;
        ChunkMemo(const ChunkMemo&) {}
        ChunkMemo& operator=(const ChunkMemo&) {
            entries = {};
            return *this;
        }
        Entry& slot(int64_t key) {
            const auto k = static_cast<uint64_t>(key);
            return entries[((k >> 32) & 3) * 4 + (k & 3)];
        }
    };
    mutable ChunkMemo _memo;

    // The zones of the chunks met last, by the low bits of their
    // coordinates (offset to keep the chunks near the origin positive). A
    // copy starts empty, like the memo, and so does a map given a new chunk.
    struct ZoneTable {
        static constexpr int SIDE = 8;
        static constexpr int OFFSET = 1024;
        std::array<Zone, SIDE * SIDE> zones{};
        ZoneTable() = default;
        ZoneTable(const ZoneTable&) {}
        ZoneTable& operator=(const ZoneTable&) {
            zones = {};
            return *this;
        }
        static int index(double chunk) { return static_cast<int>(chunk + OFFSET); }
        Zone& slot(int ix, int iy) { return zones[static_cast<size_t>((ix & (SIDE - 1)) * SIDE + (iy & (SIDE - 1)))]; }
    };
    mutable ZoneTable _zones;
};

}  // namespace fw
