/*
 * Generates terrain chunk by chunk on demand and tells which tile code lies at a position.
 * generate works from seed, stage, biome and chunk coordinates alone, so chunks come out the same
 * in whatever order they are visited. Lookups go from position to tile, to chunk key, to the
 * stored chunk and on to code_in. The chunk store, its memo and the zones are caches filled by
 * const methods, so reading a map can also write to it.
 */
#include "core/elevation_map.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/rng/hash.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

const std::vector<BiomeProfile>& biome_profiles() {
    // Entries are positional and follow the field order of BiomeProfile. The table is static
    // because every map keeps a pointer to its profile; the first entry doubles as the fallback
    // for unknown names.
    static const std::vector<BiomeProfile> profiles = {
        {"meadow",
         0.5,
         0.35,
         0.5,
         "falls",
         0.4,
         0,
         {0.0, 1.0, 1.0},
         {"flower_a", "flower_b", "flower_c", "bush_a"},
         "7cb85a",
         10,
         17,
         8,
         13},
        {"shore",
         0.38,
         0.2,
         0.6,
         "falls",
         0.6,
         1,
         {0.0, 1.0, 1.0},
         {"rock_a", "rock_b", "bush_b"},
         "c9b56a",
         11,
         17,
         8,
         12},
        {"frost",
         0.55,
         0.5,
         0.4,
         "icicles",
         0.6,
         0,
         {0.22, 0.45, 1.3},
         {"crystal_a", "crystal_b", "rock_c"},
         "e8f4ff",
         10,
         16,
         9,
         13},
        {"mushroom",
         0.5,
         0.3,
         0.5,
         "vines",
         0.6,
         0,
         {0.42, 0.75, 0.95},
         {"mushroom_a", "mushroom_b", "mushroom_c", "mushroom_d"},
         "6fd0b0",
         9,
         16,
         8,
         13},
        {"candy",
         0.45,
         0.4,
         0.5,
         "vines",
         0.5,
         1,
         {-0.12, 0.85, 1.08},
         {"gem_a", "gem_b", "flower_d"},
         "ffb3d9",
         10,
         17,
         8,
         13},
    };
    return profiles;
}

const BiomeProfile& biome_profile(std::string_view biome_id) {
    const auto& all = biome_profiles();
    for (const BiomeProfile& p : all)
        if (p.name == biome_id) return p;
    return all.front();
}

Ramp Ramp::make(const TileRect& r, int side, int col, int row, int low) {
    Ramp ramp;
    ramp.side = side;
    ramp.low = low;
    ramp.code = 2 * low + 1;
    Vec2 dir;
    // The bottom ramp replaces two tiles of the face row inside r; on the other three sides the
    // ramp lies one tile outside r.
    switch (side) {
        case 0:
            ramp.rect = {col, r.end_y() - 1, 2, 1};
            dir = {0.0, 1.0};
            break;
        case 1:
            ramp.rect = {col, r.y - 1, 2, 1};
            dir = {0.0, -1.0};
            break;
        case 2:
            ramp.rect = {r.end_x(), row, 1, 2};
            dir = {1.0, 0.0};
            break;
        default:
            ramp.rect = {r.x - 1, row, 1, 2};
            dir = {-1.0, 0.0};
            break;
    }
    const double t = ElevationMap::T;
    const Vec2 centre{ramp.rect.x * t + ramp.rect.w * t / 2, ramp.rect.y * t + ramp.rect.h * t / 2};
    ramp.outer = centre + dir * 18.0;
    ramp.inner = centre - dir * 18.0;
    return ramp;
}

namespace {

int draw_int(Rng& rng, int lo, int hi) {
    return static_cast<int>(rng.randi_range(lo, hi));
}

void add_ramps(Rng& rng, const TileRect& r, int low, int count, std::vector<Ramp>& out) {
    int sides[4] = {0, 1, 2, 3};
    // Shuffles the sides so that each ramp gets its own; count must not exceed 4.
    for (int i = 3; i >= 1; --i) std::swap(sides[i], sides[draw_int(rng, 0, i)]);
    for (int k = 0; k < count; ++k) {
        // Both numbers are drawn though a side uses only one, so the calls per ramp do not depend
        // on the side. The ranges need r to be at least 6 wide and 4 high.
        const int col = draw_int(rng, r.x + 2, r.end_x() - 4);
        const int row = draw_int(rng, r.y + 1, r.end_y() - 3);
        out.push_back(Ramp::make(r, sides[k], col, row, low));
    }
}

bool overlaps(int a0, int a1, int b0, int b1) {
    return a0 < b1 && b0 < a1;
}

// A span of `len` columns on r's bottom row that keeps a tile away from
// `avoid` and from the bottom ramps on that row.
TileSpan segment(Rng& rng, const TileRect& r, int len, TileSpan avoid, const std::vector<Ramp>& ramps) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        const int x = draw_int(rng, r.x + 1, r.end_x() - 1 - len);
        bool bad = overlaps(x, x + len, avoid.start - 1, avoid.end + 1);
        for (const Ramp& ramp : ramps) {
            if (bad) break;
            if (ramp.side == 0 && ramp.rect.y == r.end_y() - 1)
                bad = overlaps(x, x + len, ramp.rect.x - 1, ramp.rect.end_x() + 1);
        }
        if (!bad) return {x, x + len};
    }
    return {};
}

}  // namespace

Chunk ElevationMap::generate(int64_t seed, int64_t stage, std::string_view biome, const BiomeProfile& prof, int cx,
                             int cy) {
    Chunk c;
    // The run starts at the origin, always on open ground.
    if (cx == 0 && cy == 0) return c;
    // The order of the draws below is part of the terrain: adding, removing or moving one changes
    // the chunks of existing seeds.
    Rng rng(tuple_hash({seed, stage, static_cast<int64_t>(string_hash(biome)), cx, cy}));

    if (rng.randf() >= prof.plateau) return c;
    const int w = draw_int(rng, prof.w_min, prof.w_max);
    const int h = draw_int(rng, prof.h_min, prof.h_max);
    // Keeps the plateau MARGIN tiles or more inside its chunk, so w has to fit into CH - 2 *
    // MARGIN.
    const int x0 = cx * CH - HALF + MARGIN + draw_int(rng, 0, CH - 2 * MARGIN - w);
    const int y0 = cy * CH - HALF + MARGIN + draw_int(rng, 0, CH - 2 * MARGIN - h);
    c.plat = {x0, y0, w, h};
    // The extra tile takes in the ramps on the top, left and right sides, which code_in would
    // otherwise miss.
    c.bounds = c.plat.grown(1);
    // 17 x 13 tiles give 2 + 121 / 50 = 4 ramps, 10 x 8 give 2 + -20 / 50 = 2, as integer division
    // drops the fraction.
    add_ramps(rng, c.plat, 0, std::clamp(2 + (w * h - 100) / 50, 2, 4), c.ramps);

    // The smallest plateau for a mesa, 12 x 11, leaves one size, 6 x 4, and one place: 3 tiles
    // from the left, right and top, 4 from the bottom with its face row. Smaller ones skip the
    // draw.
    if (w >= 12 && h >= 11 && rng.randf() < prof.mesa) {
        const int mw = draw_int(rng, 6, w - 6);
        const int mh = draw_int(rng, 4, h - 7);
        const int mx = x0 + 3 + draw_int(rng, 0, w - 6 - mw);
        const int my = y0 + 3 + draw_int(rng, 0, h - 7 - mh);
        c.mesa = {mx, my, mw, mh};
        add_ramps(rng, c.mesa, 1, 2, c.ramps);
        if (rng.randf() < prof.face_p) c.mfeat = segment(rng, c.mesa, 2, {}, c.ramps);
    }
    if (rng.randf() < prof.ledge) c.ledge = segment(rng, c.plat, 2, {}, c.ramps);
    if (rng.randf() < prof.face_p) {
        const int len = draw_int(rng, 2, 3);
        // The ledge has to be chosen before this, because the feature keeps clear of it.
        c.feat = segment(rng, c.plat, len, c.ledge, c.ramps);
    }
    return c;
}

ElevationMap::ElevationMap(int64_t seed, int64_t stage, std::string biome)
    : _seed(seed), _stage(stage), _biome(std::move(biome)), _prof(&biome_profile(_biome)) {}

int ElevationMap::key_x(int64_t k) {
    // x sits in the upper 32 bits and y in the lower; the casts to int32_t bring back the sign, so
    // 0xFFFFFFFF reads as -1.
    return static_cast<int32_t>(static_cast<uint64_t>(k) >> 32);
}
int ElevationMap::key_y(int64_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(k)));
}

int64_t ElevationMap::ckey(Vec2 pos) const {
    return key_of_tile(tile_of(pos.x), tile_of(pos.y));
}

const Chunk& ElevationMap::_chunk_slow(int64_t k) const {
    ChunkMemo::Entry& memo = _memo.slot(k);
    auto it = _chunks.find(k);
    if (it == _chunks.end()) it = _chunks.emplace(k, generate(_seed, _stage, _biome, *_prof, key_x(k), key_y(k))).first;
    memo.key = k;
    // The memo keeps an address into _chunks, so stored entries must stay where they are.
    memo.chunk = &it->second;
    return it->second;
}

void ElevationMap::put_chunk(int cx, int cy, Chunk c) {
    _chunks[key(cx, cy)] = std::move(c);
    // Zones hold copies of chunk bounds and would go on answering for the replaced chunk.
    _zones = ZoneTable{};
}

const ElevationMap::Zone& ElevationMap::zone_of(int cx, int cy) const {
    Zone& z = _zones.slot(cx + ZoneTable::OFFSET, cy + ZoneTable::OFFSET);
    const Chunk& c = chunk_at(cx, cy);
    // Clears what the slot held before; a chunk without a plateau sets no bounds below and would
    // otherwise inherit old ones.
    z = Zone{};
    z.x0 = cx * CH - HALF;
    z.x1 = z.x0 + CH;
    z.y0 = cy * CH - HALF;
    z.y1 = z.y0 + CH;
    if (c.has_plateau()) {
        z.bx0 = c.bounds.x;
        z.bx1 = c.bounds.end_x();
        z.by0 = c.bounds.y;
        z.by1 = c.bounds.end_y();
    }
    return z;
}

int ElevationMap::code(int tx, int ty) const {
    return code_in(chunk(key_of_tile(tx, ty)), tx, ty);
}

int ElevationMap::code_in(const Chunk& c, int tx, int ty) {
    if (!c.has_plateau() || !c.bounds.has(tx, ty)) return 0;
    // The order matters: bottom ramps overlap the face rows and the mesa lies inside the plateau,
    // so the more special area is asked first.
    for (const Ramp& r : c.ramps)
        if (r.rect.has(tx, ty)) return r.code;
    if (!c.mesa.empty() && c.mesa.has(tx, ty)) return ty == c.mesa.end_y() - 1 ? FACE + 2 : 4;
    if (c.plat.has(tx, ty)) {
        if (ty == c.plat.end_y() - 1) return c.ledge.has(tx) ? LEDGE + 1 : FACE + 1;
        return 2;
    }
    return 0;
}

int ElevationMap::code_at(Vec2 pos) const {
    return code(tile_of(pos.x), tile_of(pos.y));
}

// The pointer leads into the stored chunk and must not be kept across a put_chunk that replaces
// it.
const Ramp* ElevationMap::ramp_at(Vec2 pos) const {
    const int tx = tile_of(pos.x), ty = tile_of(pos.y);
    const Chunk& c = chunk(key_of_tile(tx, ty));
    for (const Ramp& r : c.ramps)
        if (r.rect.has(tx, ty)) return &r;
    return nullptr;
}

}  // namespace fw
