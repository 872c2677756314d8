// Drawing of a combat weapon's shots, orbiters, minions and short effects.
// Everything is read from the weapon's state; nothing here changes it.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/run_art.hpp"
#include "weapons/combat_weapon.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;

// Rounds down, so all times within one step share a frame: at ten frames a second, ages 0.30 to
// 0.39 give frame 3.
int frame_of(double t) {
    return static_cast<int>(std::floor(t));
}

// A plain stand-in when no art service is there: a filled disc.
void plain(DrawList& list, Vec2 at, double size, const Color& c) {
    list.circle(at, size * 0.35, c);
}

}  // namespace

void CombatWeapon::draw_into(DrawList& list) {
    // Until setup hands over a record there are no stats or parameters to size the shapes with, so
    // nothing is drawn.
    if (!_def) return;
    RunArt* art = _services.art;
    const double area = stat("area");
    const double radius = param("radius") * area;
    // Drawn size of a shot, with a floor of 9 to keep small ones visible: a scaled radius of 3
    // gives 7.8 and so 9, a radius of 5 gives 13.
    const double ps = std::max(radius * 2.6, 9.0);
    const Vec2 here = _here();

    auto strip_at = [&](int frame, Vec2 at, double size, double rot, const Color& mod) {
        if (art && _strip)
            RunArt::draw_strip(list, _strip, frame, at, size, rot, mod);
        else
            plain(list, at, size, _color * mod);
    };
    // A loaded texture is drawn at its own pixel size, centred on `at`; `frame` and `size` count
    // only when the strip stands in.
    auto sprite_at = [&](int frame, Vec2 at, double size, double rot) {
        if (_texture) {
            const double tw = _texture->width(), th = _texture->height();
            list.texture_rect(_texture, Transform2D::make(at, rot, {1.0, 1.0}), Rect2{-tw / 2.0, -th / 2.0, tw, th},
                              Rect2{});
        } else {
            strip_at(frame, at, size, rot, Color::WHITE);
        }
    };

    for (size_t i = 0; i < _pos.size(); ++i) {
        const Vec2 p = _pos[i];
        const double age = _age[i];
        const int frame = frame_of(age * 10.0);
        const int mode = _mode[i];
        if (mode == M_ZONE) {
            list.circle(p, 3.0 * radius, _color.with_alpha(0.25));
            strip_at(frame, p, ps, 0.0, Color{1, 1, 1, 0.8});
        } else if (mode == M_BLAST && _kind == Kind::LOB) {
            // The sine lifts the sprite from the ground and brings it back: with an `arc_h` of 40
            // it stands 40 up at half its life and 0 at both ends. The shadow stays at the true
            // position. A life of 0 counts as landed, which avoids the division.
            const double k = _life[i] > 0.0 ? age / _life[i] : 1.0;
            if (art) art->draw_shadow(list, p, 0.8 * ps);
            strip_at(frame, p - Vec2{0.0, std::sin(k * PI) * param("arc_h")}, ps, age * 6.0, Color::WHITE);
        } else if (mode == M_BLAST) {
            const double k = _life[i] > 0.0 ? std::clamp(age / _life[i], 0.0, 1.0) : 1.0;
            const double blast = param("blast") * area;
            // The outline closes as the fuse runs down: a quarter of the life shows a quarter
            // circle, and the full circle marks the end.
            list.arc(p, blast, 0.0, k * 2.0 * PI, 24, _color.with_alpha(0.6), 1.0);
            if (art) art->draw_fx(list, _style.blast, p, k, 1.4 * blast, 0.0, Color{1, 1, 1, 0.85});
        } else {
            const double rot = mode == M_SHOT ? _vel[i].angle() : age * 12.0;
            if (!_texture && mode == M_SHOT && _style.trail.value_or(false)) {
                // Ghosts are placed from the current velocity, so no past positions are stored.
                // The farthest goes first and nearer ones cover it: j = 3 lies 0.042 s back at
                // 0.55 size and 0.11 alpha, j = 1 at 0.85 size and 0.37 alpha.
                for (int j = 3; j >= 1; --j) {
                    const Vec2 back = p - _vel[i] * (0.014 * j);
                    strip_at(frame - j, back, ps * (1.0 - 0.15 * j), rot, Color{1, 1, 1, 0.5 - 0.13 * j});
                }
            }
            sprite_at(frame, p, ps, rot);
        }
    }

    if (_kind == Kind::ORBIT) {
        const int n = count();
        for (int i = 0; i < n; ++i) {
            const double a = _angle + 2.0 * PI * i / n;
            sprite_at(frame_of(_angle * 4.0) + i, orbiter_pos(i, n), ps, a + PI / 2.0);
        }
    }
    for (size_t i = 0; i < _minions.size(); ++i) {
        if (art) art->draw_shadow(list, _minions[i], 0.8 * ps);
        sprite_at(frame_of(_angle * 4.0), _minions[i], 1.3 * ps, 0.0);
    }

    for (const Effect& e : _effects) {
        // An effect without a life counts as finished: k is 1 and alpha 0.
        const double k = e.life > 0.0 ? std::clamp(e.age / e.life, 0.0, 1.0) : 1.0;
        const double alpha = 1.0 - k;
        switch (e.type) {
            case Effect::RING: {
                // A following ring is centred on the weapon's position now, not where it began.
                const Vec2 c = e.follow ? here : e.pos;
                list.arc(c, e.radius * (0.5 + 0.5 * k), 0.0, 2.0 * PI, 32, _color.with_alpha(alpha), 2.0);
                if (!e.follow && art) art->draw_fx(list, _style.blast, c, k, 2.0 * e.radius);
                break;
            }
            case Effect::LINE:
                // The line thins towards 1 as it fades: a width of 5 is 3 at half its life.
                list.line(e.pos, e.to, _color.with_alpha(alpha), e.width + (1.0 - e.width) * k);
                break;
            case Effect::ARC:
                list.arc(e.pos, e.radius, e.angle - e.arc / 2.0, e.angle + e.arc / 2.0, 16, _color.with_alpha(alpha),
                         3.0);
                if (art)
                    art->draw_fx(list, _style.melee, e.pos + Vec2::from_angle(e.angle) * (0.6 * e.radius), k,
                                 1.5 * e.radius, e.angle);
                break;
            case Effect::IMPACT:
                if (art) art->draw_fx(list, _style.impact, e.pos, k, 18.0, e.angle, _color.lightened(0.5));
                break;
        }
    }
}

}  // namespace fw
