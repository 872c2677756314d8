/*
 * Draws the ground of the run and derives it from numbers instead of stored maps. set_stage picks
 * a base colour and bakes a speckled texture from it, and has to run once before anything appears.
 * After that _draw tiles the texture, walks the prop cells under the view and finally the thorn
 * cells, asking the static hash functions what sits in a cell. Their answers depend on cell, stage
 * and, for thorns, the run seed, so a place looks the same whenever the camera returns to it.
 */
#include "art/ground_view.hpp"

#include <algorithm>
#include <cmath>

#include "art/sprites.hpp"
#include "contracts/data.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

namespace {

constexpr int PROP_PX = 12;
constexpr int THORN_PX = 16;

// Cell hashes multiply in 64 bits and wrap; unsigned products give the same
// bits without the undefined overflow of signed ones.
uint64_t wrap_mul(int64_t a, uint64_t k) {
    return static_cast<uint64_t>(a) * k;
}

// Floors rather than truncates: in an 80-pixel grid, pixel -1 lands in cell -1, where truncation
// would merge it into cell 0.
int64_t cell_of(double v, double cell) {
    return static_cast<int64_t>(std::floor(v / cell));
}

}  // namespace

GroundProp GroundView::prop(int64_t cx, int64_t cy, int64_t stage) {
    const uint64_t mixed = wrap_mul(cx, 374761393u) ^ wrap_mul(cy, 668265263u) ^ wrap_mul(stage, 1274126177u);
    const auto h = static_cast<int64_t>(mixed & 2147483647u);
    // About one cell in six holds a prop. Different shifts of the same hash then give the variant,
    // 0 to 3, and offsets of 0 to 59 pixels. In an 80-pixel cell a sprite up to 21 pixels wide
    // therefore stays inside, so _draw needs no extra ring of prop cells.
    if (h % 6 != 0) return {};
    return {static_cast<int>((h >> 6) % 4),
            {static_cast<double>(cx) * PCELL + static_cast<double>((h >> 10) % 60),
             static_cast<double>(cy) * PCELL + static_cast<double>((h >> 16) % 60)}};
}

std::string GroundView::prop_id(int64_t stage, int variant) {
    return format("prop_%d_%d", static_cast<int>(stage), variant);
}

Color GroundView::prop_color(int64_t stage, int variant) {
    // The second modulo keeps the hue in 0 to 9 for negative stages: stage -1 with variant 0 gives
    // -3, then 7.
    const int64_t hue = ((stage * 3 + variant) % 10 + 10) % 10;
    return Color::from_hsv(static_cast<double>(hue) / 10.0, 0.5, 0.9);
}

Color GroundView::base_color(int64_t stage, const BiomeDef* b) {
    // Stages below 1 share the first colour and stages above 5 the last.
    const auto i = static_cast<size_t>(std::clamp<int64_t>(stage - 1, 0, 4));
    const Color stage_col = Color::from_hex(STAGE_COLORS[i]);
    if (!b || !b->palette.is_array() || b->palette.size() == 0) return stage_col;
    const Var& first = b->palette.at(0);
    if (!first.is_string() || first.as_string().empty()) return stage_col;
    return Color::from_hex(first.as_string(), stage_col);
}

Image GroundView::make_ground(int64_t stage, const Color& base) {
    Image img = Image::create(TEX_SIZE, TEX_SIZE, base);
    // Seeded by the stage alone, so a stage always looks the same whatever
    // the run or biome.
    Rng rng(static_cast<uint64_t>(7 + stage));
    const Color light = base.lightened(0.12);
    const Color dark = base.darkened(0.14);
    for (int i = 0; i < SPECKS; ++i) {
        // Corners run from 0 to 61, so a 2 x 2 speck ends at pixel 63 at the latest and is never
        // cut at the tile seam. The draws for x, y and shade must keep this order, or the look of
        // a stage changes.
        const int x = static_cast<int>(rng.next_u32() % 62u);
        const int y = static_cast<int>(rng.next_u32() % 62u);
        img.fill_rect({x, y, 2, 2}, rng.randf() < 0.5 ? light : dark);
    }
    return img;
}

GroundView::GroundView(const Data& data, const Game& game, Sprites* sprites)
    : CanvasItem("GroundView"), _data(data), _game(game), _sprites(sprites) {
    set_process(true);
}

void GroundView::set_stage(int64_t idx, std::string_view biome_id) {
    stage_idx = idx;
    biome = biome_id.empty() ? nullptr : _data.biome(biome_id);
    // Replaces whatever another layer put into tex; while the meadow is on, MeadowDress::update
    // puts its grass back.
    tex = Texture::from_image(make_ground(idx, base_color(idx, biome.get())));
    queue_redraw();
}

void GroundView::_process(double) {
    queue_redraw();
}

void GroundView::_draw(DrawList& list) {
    if (!tex || !r) return;
    const Rect2 vr = r->view_rect().grown(VIEW_MARGIN);
    const Vec2 lo = vr.position;
    const Vec2 hi = vr.end();

    if (!dressed) {
        // Anchored to the world's 64-pixel grid, so the ground stays put
        // under a moving camera.
        const double t = TEX_SIZE;
        // The corner lies up to one tile before the view, so the size below adds two tiles to
        // still reach the far edge. A view starting at -10 begins its tiles at -64.
        const Vec2 corner{std::floor(lo.x / t) * t, std::floor(lo.y / t) * t};
        list.texture_tiled(tex, Rect2{corner, vr.size + Vec2{2.0 * t, 2.0 * t}}, {});
    }
    if (!_sprites) return;

    if (!dressed) {
        for (int64_t cy = cell_of(lo.y, PCELL); cy <= cell_of(hi.y, PCELL); ++cy)
            for (int64_t cx = cell_of(lo.x, PCELL); cx <= cell_of(hi.x, PCELL); ++cx) {
                const GroundProp p = prop(cx, cy, stage_idx);
                if (p.none()) continue;
                const TextureRef sprite =
                    _sprites->tex(prop_id(stage_idx, p.variant), prop_color(stage_idx, p.variant), PROP_PX);
                list.texture_rect(sprite, Rect2{p.pos, sprite->size()});
            }
    }

    if (stage_idx < 2) return;  // the rule places no thorns before stage 2
    const TextureRef thorns = _sprites->tex(THORN_SPRITE, THORN_COLOR, THORN_PX);
    const Color shade = Color::WHITE.with_alpha(THORN_ALPHA);
    // One cell more before the view: a thorn reaches a little before its cell.
    for (int64_t cy = cell_of(lo.y, HCELL) - 1; cy <= cell_of(hi.y, HCELL); ++cy)
        for (int64_t cx = cell_of(lo.x, HCELL) - 1; cx <= cell_of(hi.x, HCELL); ++cx) {
            const Thorn t = hazard(cx, cy, stage_idx, _game.run_seed);
            if (t.none()) continue;
            list.texture_rect(thorns, Rect2{t.x - t.radius, t.y - t.radius, 2.0 * t.radius, 2.0 * t.radius}, {}, shade);
        }
}

}  // namespace fw
