/*
 * Dresses the meadow biome with tiled grass, dirt and water, flowers, props, landmarks and small
 * animated effects. update() decides whether the layer is on, reseeds when seed or stage change,
 * fills the chunks under the view and evicts distant ones once there are too many. fill() works
 * out tile kinds, writes them to the two tile maps and keeps props and ambient effects in the
 * chunk's data, which draw_props() later sorts and draws through a child node. Placement comes
 * from hashes and noise of the seed, so an evicted chunk comes back the same. The ground view's
 * dressed and tex are set from here.
 */
#include "art/meadow_dress.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/elevation_view.hpp"
#include "art/ground_view.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"

namespace fw {

namespace {

constexpr Color SWAY_A = rgb_hex(0x6f8f22);
constexpr Color SWAY_B = rgb_hex(0x8fae30);

// Rounds toward minus infinity, so patches and cells line up across zero.
int floor_div(int a, int b) {
    // C++ division truncates toward zero, so a non-zero remainder with differing signs needs one
    // less: -1 / 5 gives 0 and becomes -1, while -5 / 5 is exact and stays -1.
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t hash_of(std::initializer_list<int64_t> v) {
    return static_cast<int64_t>(tuple_hash(v));
}

// The scenery layer above both tile grids.
class PropsNode : public CanvasItem {
public:
    explicit PropsNode(MeadowDress& dress) : CanvasItem("MeadowProps"), _dress(dress) {}

protected:
    // The items live in the parent's chunks, so this node only supplies the place in the drawing
    // order.
    void _draw(DrawList& list) override { _dress.draw_props(list); }

private:
    MeadowDress& _dress;
};

}  // namespace

const std::vector<MeadowDress::Sprite>& MeadowDress::sprites() {
    // A row is name, sheet index, source rectangle and shadow width in pixels. The index goes
    // straight into the art's sheets, so a new value needs a matching sheet there. A width of 0,
    // as for the fire, draws no shadow.
    static const std::vector<Sprite> rows = {
        {"pine", 0, {0, 0, 32, 32}, 22},       {"pine2", 0, {32, 0, 32, 32}, 22},
        {"root", 0, {96, 0, 32, 32}, 24},      {"round", 0, {256, 0, 32, 32}, 24},
        {"round2", 0, {288, 0, 32, 32}, 24},   {"big", 0, {64, 32, 64, 48}, 52},
        {"cluster", 0, {256, 32, 64, 48}, 52}, {"giant", 0, {48, 288, 48, 48}, 40},
        {"rock", 0, {208, 128, 32, 32}, 26},   {"rock2", 0, {256, 128, 32, 32}, 26},
        {"stump", 0, {0, 128, 32, 32}, 22},    {"stump2", 0, {32, 128, 32, 32}, 22},
        {"bush", 0, {0, 160, 16, 16}, 14},     {"bush2", 0, {16, 160, 16, 16}, 14},
        {"bush3", 0, {48, 160, 16, 16}, 14},   {"bush4", 0, {128, 160, 16, 16}, 14},
        {"sun", 0, {0, 176, 16, 16}, 8},       {"red", 0, {48, 176, 16, 16}, 8},
        {"ruin", 1, {0, 0, 64, 48}, 60},       {"shrine", 1, {64, 0, 32, 48}, 30},
        {"statue", 1, {0, 48, 64, 48}, 50},    {"tent", 2, {64, 0, 48, 48}, 46},
        {"fire", 2, {192, 48, 32, 32}, 0},     {"fence", 2, {0, 112, 48, 16}, 40},
        {"mush", 3, {0, 0, 16, 16}, 10},       {"mush2", 4, {0, 0, 16, 16}, 10},
    };
    return rows;
}

const MeadowDress::Sprite* MeadowDress::sprite(std::string_view name) {
    for (const Sprite& s : sprites())
        if (s.name == name) return &s;
    // _put() treats null as nothing to place, so a misspelt name makes a prop vanish without an
    // error.
    return nullptr;
}

MeadowDress::MeadowDress(GroundView& ground, Elevation& elevation, const Game& game, TerrainArt& art,
                         std::function<double()> now)
    : CanvasItem("MeadowDress"), _g(ground), _elev(elevation), _game(game), _art(art), _clock(std::move(now)) {
    _ground_map = add_child(std::make_unique<TileMap>("MeadowGround"));
    _deco_map = add_child(std::make_unique<TileMap>("MeadowFlowers"));
    _props = add_child(std::make_unique<PropsNode>(*this));
    // Paired by index with the fields below: dirt, water, plants, flowers. Lower frequencies give
    // broader patches, so water at 0.035 forms the widest ones.
    const double freq[4] = {0.06, 0.035, 0.05, 0.08};
    SimplexNoise* fields[4] = {&_dirt, &_water, &_plants, &_flowers};
    for (int i = 0; i < 4; ++i) fields[i]->set_fractal({1, freq[i], 0.5, 2.0});
    // Starts hidden but keeps processing, because update() is what notices a meadow and shows the
    // layer.
    hide();
    set_process(true);
}

int64_t MeadowDress::pack(IVec c) {
    // Puts x in the high 32 bits and y in the low ones. Going through uint32_t stops the sign bits
    // of a negative y from spilling into x: {1, -1} packs to 0x1FFFFFFFF. Chunk keys and landmark
    // cells both use this form.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(c.x)) << 32) | static_cast<uint32_t>(c.y));
}

IVec MeadowDress::unpack(int64_t k) {
    return {static_cast<int32_t>(static_cast<uint64_t>(k) >> 32),
            static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(k)))};
}

double MeadowDress::_now() const {
    return _clock ? _clock() : ElevationView::process_seconds();
}

int MeadowDress::_code(int tx, int ty) const {
    const ElevationMap* m = _elev.cur();
    // Without a map the code is 0, the value that landmark() and _try_prop() accept as free
    // ground.
    return m ? m->code(tx, ty) : 0;
}

int MeadowDress::_code_px(Vec2 p) const {
    const ElevationMap* m = _elev.cur();
    return m ? m->code_at(p) : 0;
}

void MeadowDress::_process(double) {
    update();
}

void MeadowDress::update() {
    const bool meadow = _g.biome && _g.biome->id == "meadow";
    // Seed and placement both depend on the elevation map. While one is expected but absent, the
    // layer stays off rather than filling chunks that would not fit the terrain.
    const bool waiting = _elev.enabled() && !_elev.cur();
    // Fetched on first need and then kept; while the result is null, the next update asks again.
    if (meadow && !waiting && !_mart) _mart = _art.meadow();
    const bool wanted = meadow && !waiting && _mart != nullptr;
    if (wanted != _on) {
        _on = wanted;
        set_visible(_on);
        _g.dressed = _on;
        if (!_on) _clear();
        if (_on) {
            _ground_map->set_atlas(TileAtlas(_mart->atlas, T));
            _deco_map->set_atlas(TileAtlas(_mart->atlas, T));
        }
    }
    if (!_on) return;
    // Checked on each active update because GroundView::set_stage rebuilds tex with its own
    // speckled image.
    if (_g.tex != _mart->grass) _g.tex = _mart->grass;

    const ElevationMap* map = _elev.cur();
    const int64_t s = map ? map->seed_v() : _game.run_seed;
    const std::string k = format("%d:%d", static_cast<int>(s), static_cast<int>(_g.stage_idx));
    if (k != _key) {
        // Must come before the assignment of _key, since _clear() empties it; the other way round
        // the key would differ on the next update and the chunks would be rebuilt each time.
        _clear();
        _key = k;
        _seed = s;
        SimplexNoise* fields[4] = {&_dirt, &_water, &_plants, &_flowers};
        // Spacing the seeds by 7919 gives the four fields different patterns, so water does not
        // simply follow dirt.
        for (int i = 0; i < 4; ++i) fields[i]->set_seed(static_cast<uint64_t>(s + 7919 * i));
    }
    if (!r) return;
    const Rect2 vr = r->view_rect().grown(VIEW_GROW);
    const int x0 = static_cast<int>(std::floor(vr.position.x / (CK * T)));
    const int y0 = static_cast<int>(std::floor(vr.position.y / (CK * T)));
    const int x1 = static_cast<int>(std::floor(vr.end().x / (CK * T)));
    const int y1 = static_cast<int>(std::floor(vr.end().y / (CK * T)));
    // Bounds are inclusive, and missing chunks are filled at once, so a jump of the camera pays
    // for a whole screen in one update.
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx)
            if (!_chunks.count(pack({cx, cy}))) fill({cx, cy});
    // Chunks within EVICT_BEYOND of the visible range survive even above the limit, so the count
    // may stay over it. Keys are collected first because erasing inside the loop would invalidate
    // its iterator.
    if (_chunks.size() > MAX_CHUNKS) {
        std::vector<int64_t> far;
        for (const auto& [key, data] : _chunks) {
            const IVec c = unpack(key);
            if (c.x < x0 - EVICT_BEYOND || c.x > x1 + EVICT_BEYOND || c.y < y0 - EVICT_BEYOND ||
                c.y > y1 + EVICT_BEYOND)
                far.push_back(key);
        }
        for (int64_t key : far) _evict(key);
    }
    _ground_map->set_cull_rect(r->view_rect());
    _deco_map->set_cull_rect(r->view_rect());
    _props->queue_redraw();
}

void MeadowDress::_clear() {
    _ground_map->clear();
    _deco_map->clear();
    _chunks.clear();
    // Landmarks depend on the seed and the terrain, so both the map and the ring of recent answers
    // have to go; a stale ring entry would be returned before the map is consulted.
    _lms.clear();
    _lm_recent_n = 0;
    _lm_next = 0;
    _key.clear();
}

void MeadowDress::_evict(int64_t k) {
    const IVec c = unpack(k);
    _chunks.erase(k);
    for (int y = 0; y < CK; ++y)
        for (int x = 0; x < CK; ++x) {
            // The tile maps hold cells by world tile, apart from the chunk data, so they are
            // erased separately or the tiles would stay behind.
            _ground_map->erase_cell(c.x * CK + x, c.y * CK + y);
            _deco_map->erase_cell(c.x * CK + x, c.y * CK + y);
        }
}

MeadowDress::Landmark MeadowDress::landmark(IVec cell) {
    const int64_t k = pack(cell);
    // A chunk asks for the same few cells hundreds of times: a small ring of
    // the latest answers spares the map lookups.
    for (size_t i = 0; i < _lm_recent_n; ++i)
        if (_lm_keys[i] == k) return {_lm_points[i], _lm_kinds[i]};
    if (auto it = _lms.find(k); it != _lms.end()) {
        _remember(k, it->second);
        return it->second;
    }
    // The low 31 bits provide all three values. For h = 100000, h % 24 is 16, (h >> 8) % 24 is 6
    // and (h >> 16) % 4 is 1: the anchor sits at offset (24, 14) in its cell, with kind 1.
    const int64_t h = hash_of({_seed, cell.x, cell.y}) & 2147483647;
    Landmark lm;
    lm.p = {cell.x * LC + 8 + static_cast<int>(h % 24), cell.y * LC + 8 + static_cast<int>((h >> 8) % 24)};
    lm.kind = static_cast<int>((h >> 16) % 4);
    // Nine sample points around the anchor must be free ground, otherwise the kind becomes -1. The
    // anchor itself stays valid, because on_path() still runs paths through it.
    for (int ox : {-6, 0, 6})
        for (int oy : {-6, 0, 4})
            if (_code(lm.p.x + ox, lm.p.y + oy) != 0) lm.kind = -1;
    // Keeps landmarks at least 8 tiles away from the world origin.
    if (int64_t(lm.p.x) * lm.p.x + int64_t(lm.p.y) * lm.p.y < 64) lm.kind = -1;
    _lms.emplace(k, lm);
    _remember(k, lm);
    return lm;
}

void MeadowDress::_remember(int64_t k, const Landmark& lm) {
    // Overwrites the oldest entry once the ring is full. landmark() gets here only after the ring
    // missed, so a key is not stored twice.
    _lm_keys[_lm_next] = k;
    _lm_points[_lm_next] = lm.p;
    _lm_kinds[_lm_next] = lm.kind;
    _lm_next = (_lm_next + 1) % _lm_keys.size();
    _lm_recent_n = std::min(_lm_recent_n + 1, _lm_keys.size());
}

int MeadowDress::wobble(int t, int e1, int e2, IVec k) {
    // Fades the meander out near both ends so that path legs meet. Between ends 0 and 20, t = 2
    // gives 0, t = 4 gives 0.5 and t = 10 gives 1. With amplitude 1.6 the rounded result lies in
    // -2 to 2.
    const double fade = std::clamp((std::min(std::abs(t - e1), std::abs(t - e2)) - 2) / 4.0, 0.0, 1.0);
    return static_cast<int>(std::round(1.6 * std::sin(0.23 * t + 1.7 * k.x + k.y) * fade));
}

bool MeadowDress::on_path(IVec a, IVec b, int tx, int ty) {
    // A remainder of 7 or more leaves this pair of cells unconnected. The test comes first, as it
    // is cheaper than looking up two landmarks.
    if (hash_of({_seed, a.x, a.y, b.x, b.y}) % 10 >= 7) return false;
    const IVec pa = landmark(a).p;
    const IVec pb = landmark(b).p;
    // The meander stays within 2 tiles, so tiles farther off need no sine.
    if (tx >= std::min(pa.x, pb.x) && tx <= std::max(pa.x, pb.x) + 1 && ty >= pa.y - 2 && ty <= pa.y + 3) {
        // The path is an L, two tiles wide: along row pa.y to column pb.x, then along that column
        // to pb.y. The wobble is zero at the corner, so the legs join there.
        const int y = pa.y + wobble(tx, pa.x, pb.x, a);
        if (ty >= y && ty <= y + 1) return true;
    }
    if (ty >= std::min(pa.y, pb.y) && ty <= std::max(pa.y, pb.y) + 1 && tx >= pb.x - 2 && tx <= pb.x + 3) {
        const int x = pb.x + wobble(ty, pa.y, pb.y, b);
        if (tx >= x && tx <= x + 1) return true;
    }
    return false;
}

int MeadowDress::kind(int tx, int ty) {
    const IVec c{floor_div(tx, LC), floor_div(ty, LC)};
    // Links run right and down from their starting cell, so those crossing this one start here or
    // in the cells left, above or diagonally above left.
    const IVec around[4] = {{c.x - 1, c.y - 1}, {c.x, c.y - 1}, {c.x - 1, c.y}, c};
    for (const IVec& a : around)
        if (on_path(a, {a.x + 1, a.y}, tx, ty) || on_path(a, {a.x, a.y + 1}, tx, ty)) return DIRT;
    const Landmark lm = landmark(c);
    const double dl = std::hypot(double(tx - lm.p.x), double(ty - lm.p.y));
    // The order of tests sets the priority: paths and clearings win over water, water over loose
    // dirt. Clearings belong to kinds 0 to 2 and have a ragged edge from noise; kind 3 keeps its
    // grass.
    if (lm.kind >= 0 && lm.kind <= 2 && dl < 3.6 + _dirt.get(3.0 * tx, 3.0 * ty)) return DIRT;
    // Water stays over 7 tiles from the cell's anchor, even one without a landmark, and about 11
    // tiles from the origin.
    if (dl > 7.0 && int64_t(tx) * tx + int64_t(ty) * ty > 120 && _water.get(tx, ty) > 0.58) return WATER;
    if (_dirt.get(tx, ty) > 0.52) return DIRT;
    return GRASS;
}

void MeadowDress::fill(IVec k) {
    constexpr int N = CK + 2;
    // One extra tile on each side lets edge masks and prop checks look across the chunk border
    // without calling kind() again. at() accepts -1 to CK, and at(0, 0) is index N + 1.
    int kinds[N * N];
    const IVec o{k.x * CK, k.y * CK};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) kinds[y * N + x] = kind(o.x - 1 + x, o.y - 1 + y);
    const auto at = [&](int x, int y) { return kinds[(y + 1) * N + (x + 1)]; };

    ChunkData data;
    static constexpr int FLOWERS[4] = {0, 1, 3, 6};
    static constexpr int SMALL[3] = {4, 5, 7};
    for (int y = 0; y < CK; ++y)
        for (int x = 0; x < CK; ++x) {
            const IVec t{o.x + x, o.y + y};
            const uint32_t h = tuple_hash({_seed, t.x, t.y}) & 16777215u;
            const int kd = at(x, y);
            const Vec2 tp{double(t.x * T), double(t.y * T)};
            if (kd == GRASS) {
                // Nine hashes in sixteen take the plain tile in column 0, the others one of
                // columns 1 to 6.
                _ground_map->set_cell(t.x, t.y, {h % 16 < 9 ? 0 : int(1 + h % 6), 2});
                if (_flowers.get(t.x, t.y) > 0.45 && h % 5 < 2) {
                    // One species per 5 x 5 patch, the patches lined up across zero.
                    const int col =
                        h % 3 == 0 ? 2 : FLOWERS[tuple_hash({_seed, floor_div(t.x, 5), floor_div(t.y, 5)}) % 4];
                    _deco_map->set_cell(t.x, t.y, {col, 3});
                } else if (h % 41 == 0) {
                    _deco_map->set_cell(t.x, t.y, {SMALL[h % 3], 3});
                } else if (h % 9 == 0) {
                    data.ambient.push_back({0, tp + Vec2{double(4 + h % 8), double(10 + (h >> 4) % 5)}});
                }
                // Trying every second tile on both axes keeps candidates two tiles apart. It does
                // not depend on the flower choice above.
                if (x % 2 == 0 && y % 2 == 0) _try_prop(t, h, kinds, x, y, data);
            } else {
                int m = 0;
                static constexpr int N4[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
                // Builds the atlas column from neighbours of the same kind: up 1, right 2, down 4,
                // left 8. A tile matched above and to the right gets column 3, a fully enclosed
                // one 15.
                for (int i = 0; i < 4; ++i)
                    if (at(x + N4[i][0], y + N4[i][1]) == kd) m |= 1 << i;
                if (kd == DIRT) {
                    if (m == 15 && h % 11 == 0)
                        _ground_map->set_cell(t.x, t.y, {int(7 + h % 2), 2});
                    else
                        _ground_map->set_cell(t.x, t.y, {m, 0});
                } else {
                    _ground_map->set_cell(t.x, t.y, {m, 1});
                    if (m == 15 && h % 3 == 0)
                        data.ambient.push_back({1, tp + Vec2{double(2 + h % 10), double(3 + (h >> 4) % 10)}});
                }
            }
        }
    // Two drifting lights per chunk. The seed moves to the end of the second tuple so that x and y
    // get different hashes.
    for (int i = 0; i < 2; ++i)
        data.ambient.push_back({2, Vec2{double(o.x * T) + double(tuple_hash({_seed, k.x, k.y, i}) % 256),
                                        double(o.y * T) + double(tuple_hash({k.x, k.y, i, _seed}) % 256)}});
    // Looking one landmark cell right and down is enough as long as a chunk is no wider than such
    // a cell.
    const IVec lc{floor_div(o.x, LC), floor_div(o.y, LC)};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const Landmark lm = landmark({lc.x + dx, lc.y + dy});
            if (lm.kind < 0) continue;
            // The chunk that contains the anchor tile stores the whole landmark, so it is placed
            // once even if its pieces reach into neighbours.
            if (lm.p.x >= o.x && lm.p.x < o.x + CK && lm.p.y >= o.y && lm.p.y < o.y + CK) _place_landmark(lm, data);
        }
    std::sort(data.items.begin(), data.items.end(), [](const Item& a, const Item& b) { return a.foot_y < b.foot_y; });
    _chunks[pack(k)] = std::move(data);
}

void MeadowDress::_try_prop(IVec t, uint32_t h, const int* kinds, int x, int y, ChunkData& out) {
    // Leaves a circle of about 11 tiles around the origin open.
    if (int64_t(t.x) * t.x + int64_t(t.y) * t.y < 120) return;
    const Landmark lm = landmark({floor_div(t.x, LC), floor_div(t.y, LC)});
    if (lm.kind >= 0 && std::hypot(double(t.x - lm.p.x), double(t.y - lm.p.y)) <= 7.0) return;
    const double d = _plants.get(t.x, t.y);
    const double roll = (h % 1000) / 1000.0;
    std::string_view name;
    // Dense plant noise gives trees, its fringe smaller growth. With d = 0.3 a roll of 0.5 places
    // a tree and 0.7 nothing; with d = 0.1 a roll of 0.15 picks from EDGE. Rolls below 0.015 place
    // something even where d is negative.
    if (d > 0.2 && roll < 0.62)
        name = TREES[(h >> 10) % 8];
    else if ((d > 0.0 && roll < 0.2) || roll < 0.015)
        name = EDGE[(h >> 10) % 12];
    else
        return;
    constexpr int N = CK + 2;
    const auto at = [&](int ax, int ay) { return kinds[(ay + 1) * N + (ax + 1)]; };
    // The foot lies near the tile's lower right corner, so the tiles to the right, below and
    // diagonal count as well as those to the left and above.
    if (at(x + 1, y) != GRASS || at(x, y + 1) != GRASS || at(x + 1, y + 1) != GRASS || at(x - 1, y) != GRASS ||
        at(x, y - 1) != GRASS)
        return;
    const Vec2 foot{double((t.x + 1) * T + int((h >> 4) % 7) - 3), double((t.y + 1) * T + int((h >> 7) % 5) - 2)};
    // Tests points beside, below and above the foot in pixels, so neither trunk nor crown overlaps
    // ground with another elevation code.
    for (const Vec2 off : {Vec2{-22.0, -6.0}, Vec2{22.0, -6.0}, Vec2{0.0, 10.0}, Vec2{0.0, -30.0}})
        if (_code_px(foot + off) != 0) return;
    _put(name, foot, 1.0, out);
}

void MeadowDress::_put(std::string_view name, Vec2 foot, double scale, ChunkData& out) {
    const Sprite* s = sprite(name);
    if (!s) return;
    // The foot is the bottom centre of the sprite: a 32 x 48 source at scale 1 starts 16 pixels
    // left of it and 48 above. The shadow scales along.
    const Vec2 size = s->src.size * scale;
    out.items.push_back(
        {foot.y, s->sheet, s->src, Rect2{foot.x - size.x / 2.0, foot.y - size.y, size.x, size.y}, s->shadow * scale});
}

void MeadowDress::_place_landmark(const Landmark& lm, ChunkData& out) {
    // Offsets below are pixels from this point; drawing order follows foot height, not the order
    // of the calls.
    const Vec2 f{double(lm.p.x * T + 8), double(lm.p.y * T + 12)};
    switch (lm.kind) {
        case 0:
            _put("shrine", f, 1.0, out);
            _put("sun", f + Vec2{-22, 10}, 1.0, out);
            _put("sun", f + Vec2{22, 10}, 1.0, out);
            _put("red", f + Vec2{-14, 22}, 1.0, out);
            _put("red", f + Vec2{16, 24}, 1.0, out);
            _put("rock2", f + Vec2{-40, -4}, 0.7, out);
            break;
        case 1:
            _put("ruin", f, 1.0, out);
            _put("statue", f + Vec2{58, 10}, 0.75, out);
            _put("bush3", f + Vec2{-38, 14}, 1.0, out);
            break;
        case 2:
            _put("tent", f + Vec2{-22, -8}, 1.0, out);
            _put("fire", f + Vec2{18, 16}, 1.0, out);
            _put("fence", f + Vec2{16, 40}, 1.0, out);
            _put("stump2", f + Vec2{-30, 34}, 0.6, out);
            // The glow sits 12 pixels above the fire's foot, inside the flames rather than under
            // them.
            out.ambient.push_back({3, f + Vec2{18, 4}});
            break;
        case 3: {
            _put("giant", f + Vec2{0, 30}, 2.0, out);
            static constexpr std::string_view RING[7] = {"mush", "sun", "mush2", "bush", "red", "mush", "bush2"};
            for (int i = 0; i < 7; ++i) {
                // Seven pieces spread evenly over an ellipse with radii 62 and 34, turned by 0.4
                // radians; the first lands near (57, 39) from f. Those with a foot above the
                // tree's are drawn behind it.
                const double a = 2.0 * std::numbers::pi * i / 7.0 + 0.4;
                _put(RING[i], f + Vec2{62.0 * std::cos(a), 26.0 + 34.0 * std::sin(a)}, 1.0, out);
            }
            break;
        }
        default:
            break;
    }
}

const std::vector<MeadowDress::Item>& MeadowDress::items(IVec chunk) const {
    // A chunk that is not filled yields this shared empty list. A reference to a filled one lasts
    // only until that chunk is dropped.
    static const std::vector<Item> none;
    auto it = _chunks.find(pack(chunk));
    return it == _chunks.end() ? none : it->second.items;
}

const std::vector<MeadowDress::Ambient>& MeadowDress::ambient(IVec chunk) const {
    static const std::vector<Ambient> none;
    auto it = _chunks.find(pack(chunk));
    return it == _chunks.end() ? none : it->second.ambient;
}

void MeadowDress::draw_props(DrawList& list) {
    if (!_on || !r || !_mart) return;
    const Rect2 vr = r->view_rect().grown(VIEW_GROW);
    // Reaches one chunk past the view because sprites extend beyond the chunk that stores them;
    // chunks not filled yet are skipped.
    const int x0 = static_cast<int>(std::floor(vr.position.x / (CK * T))) - 1;
    const int y0 = static_cast<int>(std::floor(vr.position.y / (CK * T))) - 1;
    const int x1 = static_cast<int>(std::floor(vr.end().x / (CK * T))) + 1;
    const int y1 = static_cast<int>(std::floor(vr.end().y / (CK * T))) + 1;
    _vis_items.clear();
    _vis_amb.clear();
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            auto it = _chunks.find(pack({cx, cy}));
            if (it == _chunks.end()) continue;
            // These pointers lead into _chunks and are good for this call alone, since update()
            // may evict their owners later.
            for (const Item& i : it->second.items) _vis_items.push_back(&i);
            for (const Ambient& a : it->second.ambient) _vis_amb.push_back(&a);
        }
    // Chunks are sorted on their own, but items of neighbours interleave, so the merged list needs
    // sorting again to put nearer feet in front.
    std::sort(_vis_items.begin(), _vis_items.end(), [](const Item* a, const Item* b) { return a->foot_y < b->foot_y; });
    // Shadows go out in a pass of their own, so that none darkens a sprite drawn earlier.
    for (const Item* i : _vis_items) {
        if (i->shadow <= 0.0) continue;
        const double w = i->shadow;
        const double cx = i->dst.center().x;
        const double bottom = i->dst.end().y;
        // Centres the ellipse on the foot line: a width of 50 gives a height of 18, half of it
        // above.
        list.texture_rect(_mart->shadow, Rect2{cx - w / 2.0, bottom - 0.18 * w, w, 0.36 * w});
    }
    for (const Item* i : _vis_items) list.texture_rect(_mart->sheets[static_cast<size_t>(i->sheet)], i->dst, i->src);

    const double now = _now();
    for (const Ambient* a : _vis_amb) {
        const Vec2 p = a->pos;
        switch (a->kind) {
            case 0: {
                // Taking the phase from the position keeps neighbouring tufts out of step; the
                // tips move by up to 1.5 pixels while the roots stay.
                const double s = 1.5 * std::sin(2.2 * now + 0.05 * p.x + 0.03 * p.y);
                list.line(p, p + Vec2{-1.0 + s, -5.0}, SWAY_A);
                list.line(p + Vec2{2.0, 0.0}, p + Vec2{3.0 + s, -4.0}, SWAY_B);
                break;
            }
            case 1: {
                // The negative half of the sine is cut off, so a glint is dark for half of its
                // cycle.
                const double al = std::max(0.0, std::sin(2.6 * now + 0.37 * p.x + 0.11 * p.y));
                if (al > 0.0) list.line(p, p + Vec2{4.0, 0.0}, Color::WHITE.with_alpha(0.75 * al));
                break;
            }
            case 2: {
                const Vec2 q = p + Vec2{26.0 * std::sin(0.6 * now + p.y), 18.0 * std::cos(0.45 * now + p.x)};
                const double al = 0.5 + 0.5 * std::sin(3.0 * now + p.x);
                list.circle(q, 3.5, Color{1.0, 0.95, 0.5, 0.18 * al});
                list.rect(Rect2{q.x - 1.0, q.y - 1.0, 2.0, 2.0}, Color{1.0, 0.98, 0.6, 0.85 * al});
                break;
            }
            default: {
                // Two sines of unrelated speeds make an uneven flicker between 0.7 and 1, so the
                // outer glow varies from 15.4 to 22 pixels.
                const double fl = 0.85 + 0.15 * std::sin(9.0 * now) * std::sin(5.3 * now);
                list.circle(p, 22.0 * fl, Color{1.0, 0.6, 0.2, 0.1});
                list.circle(p, 10.0 * fl, Color{1.0, 0.75, 0.3, 0.16});
                break;
            }
        }
    }
}

}  // namespace fw
