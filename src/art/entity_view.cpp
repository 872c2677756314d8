/*
 * Draws containers, enemies, pickups, remote heroes and projectiles in that order, so later kinds
 * lie over earlier ones. _draw() hands the passes the grown view or the time they need, from one
 * clock reading per frame. The enemy and pickup passes draw shadows first, collect sprites by
 * texture through _queue(), call _flush() and then add bars or sparkles on top. They share the
 * batch lists, so a pass must flush before the next one queues. Between frames, _rp remembers
 * where each remote peer was, which way it faced and when it last moved.
 */
#include "art/entity_view.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>
#include <string>

#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "contracts/rarity.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/rng/hash.hpp"
#include "fx/hit_feel.hpp"

namespace fw {

namespace {

struct ChestRow {
    std::string_view id;
    Color color;
};

constexpr std::array<ChestRow, 4> CONT{{
    {"acorn_chest", {0.62, 0.4, 0.2}},
    {"crate", {0.7, 0.55, 0.35}},
    {"golden_hive", {1.0, 0.78, 0.25}},
    {"pod", {0.45, 0.75, 0.4}},
}};

constexpr Color COLD_TINT{0.6, 0.8, 1.3};
constexpr Color BURN_TINT{1.4, 0.8, 0.6};
constexpr Color POISON_TINT{0.7, 1.3, 0.7};

// The remainder of a negative number is negative in C++; adding 4 and taking it again turns -1
// into 3.
int wrap4(int64_t n) {
    return static_cast<int>(((n % 4) + 4) % 4);
}

int floor_int(double v) {
    return static_cast<int>(std::floor(v));
}

// Negative values land in range too: -0.25 gives 0.75.
double frac(double v) {
    return v - std::floor(v);
}

bool busy(const EnemyState& st) {
    return st.data.get("busy").as_real(0.0) > 0.0;
}

// The square source frame of a four-frame strip.
Rect2 strip_frame(const Texture& strip, int frame) {
    const double h = strip.height();
    return {wrap4(frame) * h, 0.0, h, h};
}

Rect2 centred(Vec2 c, double w, double h) {
    return {c.x - w / 2.0, c.y - h / 2.0, w, h};
}

}  // namespace

Color EntityView::chest_color(std::string_view id) {
    for (const ChestRow& row : CONT)
        if (row.id == id) return row.color;
    return CHEST_DEFAULT;
}

Color EntityView::status_tint(const EnemyState& st) {
    const auto& s = st.status;
    if (s.empty()) return Color::WHITE;
    // The first match wins, so an enemy that is both slowed and burning shows the cold tint alone.
    if (s.contains("freeze") || s.contains("slow") || s.contains("chill")) return COLD_TINT;
    if (s.contains("burn")) return BURN_TINT;
    if (s.contains("poison")) return POISON_TINT;
    return Color::WHITE;
}

EntityView::EntityView(EntityViewServices services) : CanvasItem("EntityView"), _s(std::move(services)) {
    // The material applies to the whole item, so the other passes are drawn with it as well as the
    // enemies.
    if (_s.hit_feel) set_material(_s.hit_feel->material());
    set_process(true);
}

void EntityView::_process(double) {
    queue_redraw();
}

double EntityView::_now_seconds(int64_t* msec) const {
    int64_t ms = 0;
    if (_s.msec_clock) {
        ms = _s.msec_clock();
    } else {
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    }
    if (msec) *msec = ms;
    return static_cast<double>(ms) / 1000.0;
}

void EntityView::_queue(const TextureRef& texture, const Quad& quad) {
    if (!texture) return;
    // A new texture id is given the place that the next push_back fills. Sprites keep their order
    // within a texture, but textures draw in the order they were first met, so overlapping sprites
    // of different textures stack by batch.
    auto [it, fresh] = _q_index.try_emplace(texture->id(), _q.size());
    if (fresh) _q.push_back({texture, {}});
    _q[it->second].quads.push_back(quad);
}

void EntityView::_flush(DrawList& list) {
    for (Batch& b : _q) {
        for (const Quad& q : b.quads) list.texture_rect(b.texture, q.dst, q.src, q.color, q.flip);
        // The quads go but the batches stay, because _q_index still points at their places.
        b.quads.clear();
    }
}

void EntityView::_draw(DrawList& list) {
    if (!r) return;
    // Most passes test an object's centre against this rectangle; the margin keeps a sprite whose
    // centre lies just outside the view.
    const Rect2 vr = r->view_rect().grown(MARGIN);
    int64_t msec = 0;
    const double now = _now_seconds(&msec);

    _draw_containers(list, vr, msec);
    _draw_enemies(list, vr);
    _draw_pickups(list, vr);
    _draw_remotes(list, now);
    _draw_projectiles(list, vr);
}

void EntityView::_draw_containers(DrawList& list, const Rect2& vr, int64_t msec) {
    // The beam's alpha swings between 0.13 and 0.37, once in about 1.57 s.
    const double pulse = 0.25 + 0.12 * std::sin(0.004 * static_cast<double>(msec));
    for (const Cont& c : r->conts()) {
        if (!vr.has_point(c.pos)) continue;
        const std::string_view id = c.def ? std::string_view(c.def->id) : std::string_view();
        const double open_time = c.def ? c.def->open_time : 0.6;
        const bool open = c.open_t >= 0.0;
        // k grows from 0 to 1 as open_t falls from the opening time to 0. With times of 0.6 and
        // 0.15, k is 0.75 and the strip shows frame 2. The lower bound of 0.05 prevents a division
        // by zero.
        const double k = open ? std::clamp(1.0 - c.open_t / std::max(open_time, 0.05), 0.0, 1.0) : 0.0;

        _s.art.draw_shadow(list, c.pos + Vec2{0.0, 9.0}, 22.0);

        const std::string_view rarity = c.def && !c.def->rarity.empty() ? std::string_view(c.def->rarity) : "common";
        if (!open && rarity != "common") {
            const Color col = rarity_color(rarity);
            list.rect(Rect2{c.pos.x - 4.0, c.pos.y - 70.0, 8.0, 66.0}, col.with_alpha(pulse));
            // 25 points close into a ring of 24 segments.
            list.arc(c.pos - Vec2{0.0, 2.0}, 15.0, 0.0, 2.0 * std::numbers::pi, 25, col.with_alpha(0.8), 1.5);
        }

        // The factor 3.99 keeps a fully open chest on frame 3 instead of reaching 4.
        RunArt::draw_strip(list, _s.art.strip("chest", chest_color(id), 16), floor_int(k * 3.99),
                           c.pos - Vec2{0.0, 2.0}, 24.0);

        if (open) {
            _s.art.draw_fx(list, "spark", c.pos - Vec2{0.0, 8.0}, k, 30.0);
        } else {
            const int64_t cost = _s.game.container_cost(id);
            TextDrawStyle style;
            style.size = PRICE_SIZE;
            style.color = _s.game.seeds >= cost ? PRICE_OK : PRICE_SHORT;
            style.align = TextAlign::CENTER;
            style.width = 40.0;
            draw_text(list, _text, _font, c.pos + Vec2{-20.0, -18.0}, std::to_string(cost), style);
        }
    }
}

void EntityView::_draw_enemies(DrawList& list, const Rect2& vr) {
    const EnemyPool& pool = r->enemies();
    _seen_enemies.clear();
    // All shadows go under all enemies.
    for (int32_t id : pool.ids()) {
        const EnemyState* st = pool.find(id);
        if (!st || !vr.has_point(st->pos)) continue;
        const std::string_view sprite = st->def ? std::string_view(st->def->sprite) : std::string_view();
        TextureRef sheet = _s.art.enemy_sheet(sprite);
        const double s = RunArt::enemy_px(sheet.get(), st->radius);
        _s.art.draw_shadow(list, st->pos + Vec2{0.0, 0.36 * s}, 0.7 * s);
        // These entries point into the pool, so no enemy may be added or removed before the loop
        // below has used them.
        _seen_enemies.push_back({st, std::move(sheet), s});
    }

    _bars.clear();
    for (const EnemyDraw& e : _seen_enemies) {
        const EnemyState& st = *e.st;
        const double s = e.s;
        Color base = status_tint(st);
        if (_s.elevation) base *= _s.elevation->tint(st.elev);
        // Status and height tints are combined first, since flash_col() takes the finished base
        // colour and returns the one to draw.
        Color color = _s.hit_feel ? _s.hit_feel->flash_col(st, base) : base;
        const bool attacking = busy(st);
        const bool moving = st.vel.length_squared() > 1.0 || attacking;

        TextureRef texture;
        Rect2 src;
        bool mirrorable = false;
        if (e.sheet) {
            texture = e.sheet;
            src = RunArt::enemy_rect(*e.sheet, moving, st.anim);
            // A flash shows as the flash alone, not tinted by the phase.
            if (st.has_flag(EnemyState::FLAG_BOSS) && st.flash <= 0.0) color *= RunArt::phase_tint(st.phase);
            mirrorable = true;
        } else {
            const std::string_view sprite = st.def ? std::string_view(st.def->sprite) : std::string_view();
            const std::string_view def_id = st.def ? std::string_view(st.def->id) : std::string_view();
            // The hue comes from the definition's id, so a kind without a sheet keeps its colour
            // from frame to frame; a hash of 725 gives hue 5 of 360.
            const uint32_t h = string_hash(def_id);
            texture = _s.sprites.tex(sprite, Color::from_hsv(static_cast<double>(h % 360) / 360.0, 0.5, 0.95));
            src = Sprites::src_rect(texture, st.vel, st.anim, attacking);
            // Strips and direction grids carry their own facing.
            mirrorable = src.size.x == static_cast<double>(texture->width());
        }
        // The threshold of -1 stops an enemy that is nearly still from flipping back and forth.
        const bool flip = st.vel.x < -1.0 && mirrorable;
        _queue(texture, {centred(st.pos, s, s), src, color, flip});

        // Bars wait until after _flush() so that no enemy body covers them. The test of max_hp
        // guards the division.
        if (st.has_flag(EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS) && st.max_hp > 0.0)
            _bars.push_back({st.pos, s, std::clamp(st.hp / st.max_hp, 0.0, 1.0)});
    }
    _flush(list);

    for (const BarEntry& b : _bars) {
        // With s at 40 the bar is 48 wide and starts 28 above the centre; at half health the fill
        // is 24 wide.
        const double w = 1.2 * b.s;
        const Rect2 back{b.pos.x - w / 2.0, b.pos.y - 0.7 * b.s, w, 3.0};
        list.rect(back, BAR_BACK);
        list.rect(Rect2{back.position, {w * b.ratio, 3.0}}, BAR_FILL);
    }
}

void EntityView::_draw_pickups(DrawList& list, const Rect2& vr) {
    _seen_picks.clear();
    for (const Pick& p : r->picks()) {
        if (!vr.has_point(p.pos)) continue;
        TextureRef strip = _s.art.pickup(p.kind, p.amount, p.color);
        if (!strip) continue;
        const double ps = strip->height();
        const double bob = 1.5 * std::sin(5.0 * p.t);
        _s.art.draw_shadow(list, p.pos + Vec2{0.0, ps / 2.0}, ps * (0.8 - 0.05 * bob));
        _queue(strip, {centred(p.pos + Vec2{0.0, bob - 1.0}, ps, ps), strip_frame(*strip, floor_int(7.0 * p.t)),
                       Color::WHITE});
        _seen_picks.push_back({&p, std::move(strip), ps, bob});
    }
    _flush(list);

    // Each pickup twinkles a third of a second in every 1.11 s, out of step
    // with its neighbours.
    const TextureRef sparkle = _s.art.sparkle();
    for (const PickDraw& d : _seen_picks) {
        const Pick& p = *d.pick;
        const double tw = frac(0.9 * p.t + 0.013 * p.pos.x);
        if (tw >= 0.3) continue;
        // The visible 0.3 of the cycle divided by 0.075 gives frames 0 to 3; a tw of 0.2 shows
        // frame 2.
        RunArt::draw_strip(list, sparkle, floor_int(tw / 0.075), p.pos + Vec2{0.35 * d.ps, d.bob - 0.45 * d.ps}, 7.0);
    }
}

void EntityView::_draw_remotes(DrawList& list, double now) {
    const std::map<int, RemotePeer>& peers = r->remotes();
    // Peers that left are forgotten: one coming back starts afresh.
    std::erase_if(_rp, [&](const auto& entry) { return !peers.contains(entry.first); });
    for (const auto& [peer_id, peer] : peers) {
        // A new peer is remembered at its present position, so its first frame has no step and it
        // faces down until it moves.
        auto it = _rp.try_emplace(peer_id, RemoteMemory{peer.pos, {0.0, 1.0}, 0.0}).first;
        RemoteMemory& m = it->second;
        const Vec2 step = peer.pos - m.pos;
        // A step counts above 0.1 pixels, the root of 0.01. m.pos follows smaller steps too, so
        // they do not add up: a drift of 0.05 a frame never turns the hero.
        if (step.length_squared() > 0.01) {
            m.facing = step.normalized();
            m.moved_at = now;
        }
        m.pos = peer.pos;

        const Color shade = Color::WHITE.with_alpha(peer.down ? 0.5 : 1.0);
        _s.art.draw_shadow(list, peer.pos + Vec2{0.0, 13.0}, 20.0);
        const Rect2 body{peer.pos - Vec2{16.0, 18.0}, {32.0, 32.0}};
        if (const TextureRef sheet = _s.art.hero_sheet_id(peer.sprite)) {
            // The hold keeps the walk going through short runs of frames in which the peer's
            // position did not change.
            const bool moving = now - m.moved_at < HERO_MOVE_HOLD;
            list.texture_rect(sheet, body, RunArt::hero_rect(*sheet, m.facing, moving, now), shade);
        } else {
            list.texture_rect(_s.sprites.tex(peer.sprite, HERO_PLACEHOLDER), body, {}, shade);
        }
    }
}

void EntityView::_draw_projectiles(DrawList& list, const Rect2& vr) {
    for (const Proj& p : r->projs()) {
        if (!vr.has_point(p.pos)) continue;
        const TextureRef t = _s.sprites.tex(p.sprite, p.color, 8);
        // At least 1, because the rotated branch divides by it. It also serves as the drawn size
        // when p.size is 0.
        const double tw = std::max(1, t->width());
        const double sz = p.size != 0.0 ? p.size : tw;
        if (p.spin != 0.0 || p.rot) {
            // The picture points along the velocity and turns further by spin times age. Its
            // height keeps the texture's proportions: 8 by 4 at size 16 is drawn 16 by 8.
            const Transform2D xf = Transform2D::make(p.pos, p.vel.angle() + p.spin * p.age, {1.0, 1.0});
            list.texture_rect(t, xf, Rect2{-sz / 2.0, -sz / 2.0, sz, sz * t->height() / tw}, {}, p.color);
        } else {
            list.texture_rect(t, centred(p.pos, sz, sz), {}, p.color);
        }
    }
}

}  // namespace fw
