/*
 * Reads the player's velocity each frame and turns it into a scale, an offset and a lean for the
 * body, plus short lists of dust puffs and ghosts. `_process` advances that state,
 * `body_transform` hands the current pose to the player's drawing, and `_draw` paints the puffs
 * and ghosts. `attach` hangs the node under a player and registers it as the transform source.
 * With a parent that is not a Player, `_process` and `_draw` do nothing.
 */
#include "player/move_juice.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/run_art.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"

namespace fw {

const Color MoveJuice::DUST = Color::from_hex("e8dcc4");

namespace {

const Rect2 BODY_RECT{-16.0, -18.0, 32.0, 32.0};

// rotation x scale, about the feet: the feet point stays where it is.
Transform2D about_feet(Vec2 base, Vec2 scale, double rot) {
    // Scaling and turning move the feet point, so the origin is shifted back by as much. At scale
    // (1.16, 0.86) and no turn, the feet land at y 11.18 instead of 13, so the origin moves down
    // 1.82.
    const Vec2 scaled{MoveJuice::FEET.x * scale.x, MoveJuice::FEET.y * scale.y};
    return Transform2D::make(base + MoveJuice::FEET - scaled.rotated(rot), rot, scale);
}

}  // namespace

MoveJuice::MoveJuice(Fx* fx) : CanvasItem("MoveJuice"), _fx(fx) {
    _own_rng.seed(1);
    _ghosts.reserve(16);
    _puffs.reserve(DUST_CAP);
    set_process(true);
}

MoveJuice* MoveJuice::attach(Player& player, Fx* fx) {
    if (auto* existing = dynamic_cast<MoveJuice*>(player.find_child("MoveJuice", false))) return existing;
    MoveJuice* juice = player.add_child(std::make_unique<MoveJuice>(fx));
    // The juice goes in twice: as the transform source, and as the object whose lifetime tells the
    // player whether that source still exists.
    player.set_move_juice(juice, juice);
    return juice;
}

void MoveJuice::_enter_tree() {
    _player = dynamic_cast<Player*>(get_parent());
    // Positions here are world positions. Without this the dust and ghosts would be carried along
    // with the player instead of staying where they were left.
    set_top_level(true);
    set_show_behind_parent(true);
}

bool MoveJuice::_calm() const {
    const HeroVfx* hv = _fx ? _fx->hero_vfx() : nullptr;
    return hv && hv->calm();
}

bool MoveJuice::_reduced() const {
    const HeroVfx* hv = _fx ? _fx->hero_vfx() : nullptr;
    return hv && hv->reduced();
}

double MoveJuice::_rand(double a, double b) {
    return (_fx ? _fx->rng : _own_rng).randf_range(a, b);
}

Transform2D MoveJuice::body_transform(Vec2 base_offset) const {
    return about_feet(base_offset + _off, _sc, _rot);
}

void MoveJuice::_kick(Vec2 target, double k) {
    // `k` softens the kick: a target of 0.84 becomes 0.944 when calm (k = 0.35). Clearing the
    // spring's velocity starts each kick from rest, so quick kicks don't add up.
    _sc = Vec2{1.0, 1.0} + (target - Vec2{1.0, 1.0}) * k;
    _sv = {};
}

void MoveJuice::_emit_puffs(int n, double speed, Vec2 away) {
    if (_reduced()) n = std::min(n, 1);
    const Vec2 base = _player->position() + FEET;
    for (int i = 0; i < n; ++i) {
        if (static_cast<int>(_puffs.size()) >= DUST_CAP) _puffs.erase(_puffs.begin());
        Puff p;
        const Vec2 dir = (away + Vec2{_rand(-0.8, 0.8), _rand(-0.5, 0.1)}).normalized();
        p.pos = base + Vec2{_rand(-4.0, 4.0), 0.0};
        p.vel = dir * speed * _rand(0.5, 1.0);
        p.life = _rand(0.25, 0.4);
        p.radius = _rand(1.5, 3.0);
        _puffs.push_back(p);
    }
}

void MoveJuice::_process(double dt) {
    if (!_player) return;
    Player& pl = *_player;
    const Vec2 v = pl.velocity;
    const double spd = v.length();
    const double top = std::max(pl.speed(), 1.0);
    const bool moving = spd > 0.3 * top && !pl.dead;
    const bool calm = _calm();
    const double k = calm ? 0.35 : 1.0;
    const Vec2 dir = spd > 0.0 ? v / spd : Vec2{};

    // Kicks: the first rule that matches.
    if (moving && !_moving) {
        _kick({0.84, 1.16}, k);
        _emit_puffs(4, 40.0, -dir);
    } else if (!moving && _moving && pl.move_vector().length_squared() > 0.0) {
        // Speed fell below the threshold while the player still steers, as in a reversal that
        // passes through zero. The dust uses `_last_dir`, the heading before the slowdown, because
        // `dir` may be zero by now.
        _kick({0.82, 1.16}, k);
        _emit_puffs(5, 50.0, _last_dir);
    } else if (!moving && _moving) {
        _kick({1.16, 0.86}, k);
        _emit_puffs(3, 30.0, _last_dir);
    } else if (moving && _last_dir.length_squared() > 0.0 && dir.dot(_last_dir) < -0.2) {
        _kick({0.8, 1.14}, k);
        _emit_puffs(5, 50.0, _last_dir);
    }
    _moving = moving;
    if (moving) _last_dir = dir;

    // The spring and the dust drag, in short slices.
    for (double left = dt; left > 1e-12; left -= MAX_SLICE) {
        const double h = std::min(left, MAX_SLICE);
        // The velocity is updated before the scale, which keeps the stiff spring steady at this
        // slice length. A frame of 0.05 s runs three slices; the 1e-12 limit in the loop drops any
        // rounding remainder.
        _sv += ((Vec2{1.0, 1.0} - _sc) * STIFFNESS - _sv * DAMPING) * h;
        _sc += _sv * h;
        for (Puff& p : _puffs) p.vel *= std::max(0.0, 1.0 - 4.0 * h);
    }

    // Hop, with a puff at each footfall.
    if (moving && !calm) {
        // The hop touches the ground whenever the phase passes a multiple of pi: going from 3.1 to
        // 3.2 lifts the floor from 0 to 1 and throws one puff. At speed 80 the phase gains 11 a
        // second, about 3.5 footfalls.
        const double before = std::floor(_phase / std::numbers::pi);
        _phase += dt * (7.0 + 0.05 * spd);
        _off.y = -2.0 * std::abs(std::sin(_phase));
        if (std::floor(_phase / std::numbers::pi) != before && !_reduced()) _emit_puffs(1, 14.0, -_last_dir);
    } else {
        _off.y += (0.0 - _off.y) * std::min(1.0, 14.0 * dt);
    }

    // Lean into horizontal movement.
    const double target = calm ? 0.0 : std::clamp(v.x / top, -1.0, 1.0) * 0.12;
    _rot += (target - _rot) * (1.0 - std::exp(-14.0 * dt));

    // Ghosts while dashing, or hasted and moving.
    for (Ghost& g : _ghosts) g.age += dt;
    std::erase_if(_ghosts, [](const Ghost& g) { return g.age >= GHOST_TTL; });
    _ghost_t -= dt;
    const bool dashing = pl.dash_left > 0.0;
    if ((dashing || (pl.speed_boost_left > 0.0 && moving)) && _ghost_t <= 0.0 && !_reduced()) {
        // While no ghosts are made the timer runs on below zero, so a new dash leaves its first
        // ghost at once. With a lifetime of 0.22 s, this spacing keeps at most eight dash ghosts
        // alive.
        _ghost_t = dashing ? 0.03 : 0.08;
        _ghosts.push_back({pl.position() + pl.recoil, 0.0, pl.facing, _sc, _rot});
    }

    for (Puff& p : _puffs) {
        p.age += dt;
        p.pos += (p.vel + Vec2{0.0, -8.0}) * dt;
    }
    // Spent puffs go before drawing, so `_draw` gets an age below the life and its fade stays
    // above zero.
    std::erase_if(_puffs, [](const Puff& p) { return p.age >= p.life; });
    queue_redraw();
}

void MoveJuice::_draw(DrawList& list) {
    if (!_player) return;
    const TextureRef& tex = _player->body_texture();
    if (!_ghosts.empty() && tex) {
        RunArt* art = _player->services().art;
        const TextureRef sheet = art ? art->hero_sheet(tex) : nullptr;
        const Color hero_b = _fx ? _fx->hero_col("b") : Color::WHITE;
        const Color tint = hero_b.lerp(Color::WHITE, 0.35);
        for (const Ghost& g : _ghosts) {
            const double fade = 1.0 - g.age / GHOST_TTL;
            list.push_transform(about_feet(g.pos, g.scale, g.lean));
            if (sheet) {
                list.texture_rect(sheet, BODY_RECT, RunArt::hero_rect(*sheet, g.facing, true, 0.0),
                                  tint.with_alpha(0.6 * fade));
            } else {
                list.texture_rect(tex, BODY_RECT, {}, tint.with_alpha(0.6 * fade));
            }
            list.pop_transform();
        }
    }
    for (const Puff& p : _puffs) {
        const double g = 1.0 - p.age / p.life;
        const double rr = p.radius * (1.0 + p.age / p.life);
        list.circle(p.pos, rr + 1.0, HeroVfx::OUTLINE.with_alpha(0.25 * g));
        list.circle(p.pos, rr, DUST.with_alpha(0.8 * g));
    }
}

}  // namespace fw
