/*
 * Draws the raised terrain each frame in layers whose order matters: a dim wash, the shadows of
 * the visible plateaus, each plateau with its mesa on top, and the dust puffs last. _draw() picks
 * the biome's relief art, collects visible chunks in _seen and passes them to _draw_block(), which
 * lays down the top first, then rim, stairs, ledge and face feature. The block steps read _cur, so
 * _draw() must set it before them. Motion follows one clock reading per frame, and varied details
 * come from position hashes, which keeps them steady between frames.
 */
#include "art/elevation_view.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "art/ground_view.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"

namespace fw {

namespace {

constexpr Color SHADOW_TINT{0.02, 0.0, 0.08};
constexpr Color TOP_WASH{1.0, 0.97, 0.82};
constexpr Color FALL_WATER{0.45, 0.75, 1.0, 0.85};
constexpr Color FALL_STREAK{0.85, 0.95, 1.0, 0.8};
constexpr Color FOAM{1.0, 1.0, 1.0, 0.75};
constexpr Color ICICLE{0.85, 0.95, 1.0, 0.9};
constexpr Color VINE{0.35, 0.7, 0.35};
constexpr Color VINE_CANDY{1.0, 0.55, 0.8};
constexpr Color PUFF{0.95, 0.92, 0.85};

// Alpha falls from 0.5 at the first row or column to 0 at the last. Dividing by 15 rather than 16
// lets the far edge reach zero.
Image gradient(bool down) {
    Image img = Image::create(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double k = (down ? y : x) / 15.0;
            img.set_pixel(x, y, SHADOW_TINT.with_alpha(0.5 * (1.0 - k)));
        }
    return img;
}

Rect2 px_rect(const TileRect& rc) {
    return {static_cast<double>(rc.x * ElevationView::T), static_cast<double>(rc.y * ElevationView::T),
            static_cast<double>(rc.w * ElevationView::T), static_cast<double>(rc.h * ElevationView::T)};
}

// True strictly inside the one-tile border: a block of 5 by 4 tiles has 3 by 2 inner tiles, one
// that is two tiles wide has none.
bool inner(const TileRect& rc, int tx, int ty) {
    return tx > rc.x && tx < rc.end_x() - 1 && ty > rc.y && ty < rc.end_y() - 1;
}

}  // namespace

ElevationView::ElevationView(Elevation& elevation, TerrainArt& art, std::function<double()> now)
    : CanvasItem("ElevationView"), _elev(elevation), _art(art), _clock(std::move(now)) {
    _shadow_down = Texture::from_image(gradient(true));
    _shadow_right = Texture::from_image(gradient(false));
    set_process(true);
}

double ElevationView::process_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ElevationView::_now() const {
    return _clock ? _clock() : process_seconds();
}

ElevationView::ChunkRange ElevationView::chunk_range(const Rect2& view) {
    const Vec2 a = view.position;
    const Vec2 b = view.end();
    // Both corners go through the map's own tile and key functions, so the range follows the map's
    // chunk borders. The end corner's chunk is included.
    const int64_t ka = ElevationMap::key_of_tile(ElevationMap::tile_of(a.x), ElevationMap::tile_of(a.y));
    const int64_t kb = ElevationMap::key_of_tile(ElevationMap::tile_of(b.x), ElevationMap::tile_of(b.y));
    return {ElevationMap::key_x(ka), ElevationMap::key_y(ka), ElevationMap::key_x(kb), ElevationMap::key_y(kb)};
}

TileCoords ElevationView::rim_tile(const TileRect& rc, int tx, int ty, const std::vector<Ramp>& ramps, int lvl) {
    if (!rc.has(tx, ty) || inner(rc, tx, ty)) return {-1, -1};
    // Columns 1 to 3 mean left, middle and right, rows 0 to 2 top, middle and bottom. With x 4 and
    // width 5, tile 4 gives column 1, tile 8 column 3 and those between column 2.
    const int col = tx == rc.x ? 1 : (tx == rc.end_x() - 1 ? 3 : 2);
    const int row = ty == rc.y ? 0 : (ty == rc.end_y() - 1 ? 2 : 1);
    if (col == 2 && row == 1) return {-1, -1};
    for (const Ramp& ramp : ramps) {
        // Only ramps that climb to this level count. Side 1 lies above the block, side 2 to its
        // right and side 3 to its left; a side 0 ramp leaves the rim tile in place.
        if (ramp.low != lvl - 1) continue;
        const TileRect& q = ramp.rect;
        // The tile of the block next to the ramp opens where the stairs meet it.
        const bool open = (ramp.side == 1 && ty == q.end_y() && tx >= q.x && tx < q.end_x()) ||
                          (ramp.side == 2 && tx == q.x - 1 && ty >= q.y && ty < q.end_y()) ||
                          (ramp.side == 3 && tx == q.end_x() && ty >= q.y && ty < q.end_y());
        if (open) return {-1, -1};
    }
    return {col, row};
}

void ElevationView::_process(double) {
    queue_redraw();
}

void ElevationView::_draw(DrawList& list) {
    const ElevationMap* map = _elev.cur();
    if (!map || !r) return;
    // _cur keeps the address of what relief() returned until the biome changes, so the terrain art
    // must keep that object in place across frames.
    if (!_cur || _biome != map->biome()) {
        _biome = map->biome();
        _cur = &_art.relief(_biome, map->prof());
    }
    const Rect2 vr = r->view_rect().grown(VIEW_GROW);
    list.rect(vr, DIM);

    const ChunkRange cr = chunk_range(vr);
    _seen.clear();
    for (int cy = cr.y0; cy <= cr.y1; ++cy)
        for (int cx = cr.x0; cx <= cr.x1; ++cx) {
            const Chunk& c = map->chunk_at(cx, cy);
            if (c.has_plateau()) _seen.push_back(&c);
        }
    // Shadows get a pass of their own, so that none falls over a neighbouring plateau already
    // drawn.
    for (const Chunk* c : _seen) {
        const Rect2 p = px_rect(c->plat);
        _draw_shadow(list, p.position, p.size);
    }
    const double now = _now();
    const bool dressed = ground && ground->dressed;
    for (const Chunk* c : _seen) {
        _draw_block(list, *c, c->plat, 1, now, dressed);
        if (!c->mesa.empty()) {
            const Rect2 m = px_rect(c->mesa);
            // Drawn after the plateau block, because this shadow falls on that block's top.
            _draw_shadow(list, m.position, m.size);
            _draw_block(list, *c, c->mesa, 2, now, dressed);
        }
    }
    _draw_puffs(list, now);
}

// Casts the shadow to the lower right. For a 64 by 48 block at the origin, the lower strip covers
// x 4 to 68 and y 48 to 62, the right strip x 64 to 70 and y 10 to 52.
void ElevationView::_draw_shadow(DrawList& list, Vec2 p, Vec2 s) {
    list.texture_rect(_shadow_down, Rect2{p.x + 4.0, p.y + s.y, s.x, 14.0});
    list.texture_rect(_shadow_right, Rect2{p.x + s.x, p.y + 10.0, 6.0, s.y - 6.0});
}

void ElevationView::_draw_block(DrawList& list, const Chunk& c, const TileRect& rc, int lvl, double now, bool dressed) {
    const Rect2 px = px_rect(rc);
    const Rect2 top{px.position, px.size - Vec2{0.0, 8.0}};
    if (ground && ground->tex) {
        // lvl indexes the tint table, so it must stay within 0 to 2. Dressed ground pulls the tint
        // 60 percent of the way to white: a level 2 red of 1.24 becomes about 1.1.
        Color tint = TOP_TINT[static_cast<size_t>(lvl)];
        if (dressed) tint = tint.lerp(Color::WHITE, 0.6);
        list.texture_tiled(ground->tex, top, top.position, tint);
    }
    list.rect(top, TOP_WASH.with_alpha(0.07 * lvl));

    _draw_decoration(list, rc, lvl);

    for (int ty = rc.y; ty < rc.end_y(); ++ty)
        for (int tx = rc.x; tx < rc.end_x(); ++tx) {
            if (inner(rc, tx, ty)) continue;
            const TileCoords t = rim_tile(rc, tx, ty, c.ramps, lvl);
            if (t.x < 0) continue;
            list.texture_rect(_cur->atlas, Rect2{double(tx * T), double(ty * T), double(T), double(T)},
                              Rect2{double(t.x * T), double(t.y * T), double(T), double(T)});
        }
    // The plateau draws the ramps with low 0 and the mesa those with low 1, so a ramp belongs to
    // the block it leads up to.
    for (const Ramp& ramp : c.ramps)
        if (ramp.low == lvl - 1) _draw_stairs(list, ramp);
    if (lvl == 1) _draw_ledge(list, c, rc);
    _draw_feature(list, lvl == 1 ? c.feat : c.mfeat, rc, now);
}

void ElevationView::_draw_decoration(DrawList& list, const TileRect& rc, int lvl) {
    const ElevationMap* map = _elev.cur();
    const BiomeProfile& prof = map->prof();
    const Color tuft = Color::from_hex(prof.tuft, Color{0.49, 0.72, 0.35});
    const Color tuft_dark = tuft.darkened(0.15);
    for (int ty = rc.y + 1; ty < rc.end_y() - 1; ++ty)
        for (int tx = rc.x + 1; tx < rc.end_x() - 1; ++tx) {
            if (map->code(tx, ty) != 2 * lvl) continue;
            // The mask keeps the value non-negative, and so the remainders. About one tile in 23
            // gets a decoration, and one in five of the others a tuft. For example, 1000 leaves 11
            // by 23 and 0 by 5, so a tuft stands 62 % 12 + 2 = 4 pixels across and 3 % 10 + 4 = 7
            // down.
            const int64_t hsh = tuple_hash({tx, ty, map->seed_v()}) & 65535;
            const Vec2 corner{double(tx * T), double(ty * T)};
            if (hsh % 23 == 0) {
                // A biome without decoration names simply shows none.
                if (prof.deco.empty()) continue;
                const std::string_view name = prof.deco[static_cast<size_t>((hsh >> 5) % int64_t(prof.deco.size()))];
                if (const TextureRef t = _deco(name)) list.texture_rect(t, Rect2{corner, Vec2{double(T), double(T)}});
            } else if (hsh % 5 == 0) {
                const Vec2 q = corner + Vec2{double((hsh >> 4) % 12 + 2), double((hsh >> 8) % 10 + 4)};
                list.line(q, q + Vec2{-1.0, -3.0}, tuft);
                list.line(q + Vec2{2.0, 0.0}, q + Vec2{3.0, -3.0}, tuft_dark);
            }
        }
}

void ElevationView::_draw_stairs(DrawList& list, const Ramp& ramp) {
    const Rect2 p = px_rect(ramp.rect);
    if (ramp.side != 0) list.rect(Rect2{p.position.x + 3.0, p.end().y, p.size.x, 4.0}, Color{0.0, 0.0, 0.0, 0.22});
    static constexpr double ANGLE[4] = {0.0, std::numbers::pi, -std::numbers::pi / 2.0, std::numbers::pi / 2.0};
    // The picture turns about the ramp's centre, so its 32 by 16 pixels cover two by one tiles for
    // sides 0 and 1, and one by two for sides 2 and 3. The mask keeps the table index within 0 to
    // 3.
    const Transform2D xf = Transform2D::translation(p.center()) * Transform2D::rotation(ANGLE[ramp.side & 3]);
    list.texture_rect(_cur->stair, xf, Rect2{-16.0, -8.0, 32.0, 16.0}, {});
    if (ramp.side <= 1) {
        list.rect(Rect2{p.position.x, p.position.y, 2.0, p.size.y}, _cur->c_dark);
        list.rect(Rect2{p.end().x - 2.0, p.position.y, 2.0, p.size.y}, _cur->c_dark);
    } else {
        list.rect(Rect2{p.position.x, p.position.y, p.size.x, 2.0}, _cur->c_dark);
        list.rect(Rect2{p.position.x, p.end().y - 2.0, p.size.x, 2.0}, _cur->c_dark);
    }
}

void ElevationView::_draw_ledge(DrawList& list, const Chunk& c, const TileRect& rc) {
    if (c.ledge.none() || c.ledge.end <= c.ledge.start) return;
    // The marks sit in the block's bottom tile row. The span has an exclusive end: start 5 and end
    // 8 give three tiles, at x 80, 96 and 112.
    const double y = double((rc.end_y() - 1) * T);
    const Color base = _cur->c_face.darkened(0.15);
    const Color mark = _cur->c_lip.lightened(0.35);
    for (int tx = c.ledge.start; tx < c.ledge.end; ++tx) {
        const double x = double(tx * T);
        list.rect(Rect2{x, y + 6.0, 16.0, 10.0}, base);
        const Vec2 pts[3] = {{x + 4.0, y + 8.0}, {x + 8.0, y + 12.0}, {x + 12.0, y + 8.0}};
        list.polyline(pts, mark, 1.0);
    }
}

void ElevationView::_draw_feature(DrawList& list, const TileSpan& span, const TileRect& rc, double now) {
    if (span.none() || span.end <= span.start) return;
    const double x0 = double(span.start * T);
    const double w = double((span.end - span.start) * T);
    const double y = double((rc.end_y() - 1) * T);
    const std::string_view face = _elev.cur()->prof().face;
    if (face == "falls") {
        list.rect(Rect2{x0 + 3.0, y - 2.0, w - 6.0, 20.0}, FALL_WATER);
        for (int i = 0; i < 4; ++i) {
            const double x = x0 + 5.0 + i * (w - 10.0) / 3.0;
            // A streak falls 28 pixels a second and wraps after 20, about every 0.7 s; the offset
            // by i keeps the four at different heights.
            const double sy = std::fmod(28.0 * now + 5.0 * i, 20.0);
            list.line({x, y - 2.0 + sy}, {x, y + 2.0 + sy}, FALL_STREAK);
        }
        for (int i = 0; i < 3; ++i)
            list.circle({x0 + w * (0.25 + 0.25 * i), y + 18.0 + std::sin(6.0 * now + i)}, 2.5, FOAM);
    } else if (face == "icicles") {
        // One icicle per full 5 pixels: a span 32 wide gives six, from 2 to 27. Lengths of 4 to 9
        // come from a position hash, so they do not flicker.
        const int n = static_cast<int>(std::floor(w / 5.0));
        for (int i = 0; i < n; ++i) {
            const int64_t hx = static_cast<int64_t>(x0) + 2 + 5 * i;
            const double len = 4.0 + double(tuple_hash({hx, span.start}) % 6u);
            const Vec2 pts[3] = {{double(hx), y + 7.0}, {double(hx) + 3.0, y + 7.0}, {double(hx) + 1.5, y + 7.0 + len}};
            list.polygon(pts, ICICLE);
        }
    } else {
        const Color col = _elev.cur()->biome() == "candy" ? VINE_CANDY : VINE;
        const Color bud = col.lightened(0.2);
        const int n = static_cast<int>(std::floor(w / 6.0));
        for (int i = 0; i < n; ++i) {
            const int64_t vx = static_cast<int64_t>(x0) + 3 + 6 * i;
            const double len = 8.0 + double(tuple_hash({vx, span.end}) % 8u);
            // The tip swings up to 0.8 pixels while the root stays fixed, and i shifts the phase
            // so that neighbours do not move as one.
            const double sway = 0.8 * std::sin(1.5 * now + i);
            list.line({double(vx), y + 4.0}, {double(vx) + sway, y + 4.0 + len}, col);
            list.circle({double(vx) + sway + 1.0, y + 4.0 + 0.6 * len}, 1.5, bud);
        }
    }
}

void ElevationView::_draw_puffs(DrawList& list, double now) {
    std::vector<Elevation::Puff>& puffs = _elev.puffs();
    // Live puffs move to the front of the list as they are drawn, and the tail is then cut off,
    // which keeps their order.
    size_t kept = 0;
    for (size_t i = 0; i < puffs.size(); ++i) {
        const Elevation::Puff p = puffs[i];
        // Both times must come from the same clock. At 0.1 s k is 0.25: the puff has risen 1.5
        // pixels, grown by a quarter and faded from 0.55 to about 0.41.
        const double k = (now - p.born) / PUFF_LIFE;
        if (k >= 1.0) continue;
        list.circle(p.pos - Vec2{0.0, 6.0 * k}, p.size * (1.0 + k), PUFF.with_alpha(0.55 * (1.0 - k)));
        puffs[kept++] = p;
    }
    puffs.resize(kept);
}

TextureRef ElevationView::_deco(std::string_view name) {
    const std::string key(name);
    if (auto it = _decos.find(key); it != _decos.end()) return it->second;
    TextureRef t = _art.texture("assets/props/" + key + ".png");
    // A null result is stored as well, so a name without a picture is asked for once.
    _decos.emplace(key, t);
    return t;
}

}  // namespace fw
