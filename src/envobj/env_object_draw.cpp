// How an environment object draws itself: its zone disc, the kind's marks,
// then its texture. Positions are local to the object's centre.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/render/draw_list.hpp"
#include "envobj/env_object.hpp"
#include "envobj/env_objects.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * PI;
constexpr double FULL = TAU;

// Negative y is up in these drawings, so a growing angle turns clockwise: 0 points right, PI / 2
// points down.
Vec2 unit_at(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

void ring(DrawList& l, Vec2 c, double radius, const Color& col, double width = 1.5) {
    l.arc(c, radius, 0.0, FULL, 32, col, width);
}

// The tip lies half a size to the right of at and the tails half a size to the left, so the mark
// points along +x whatever the object's dir is.
void chevron(DrawList& l, Vec2 at, double size, const Color& col) {
    const std::array<Vec2, 3> pts = {at + Vec2(-size * 0.5, -size), at + Vec2(size * 0.5, 0.0),
                                     at + Vec2(-size * 0.5, size)};
    l.polyline(pts, col, 2.0);
}

void hexagon(DrawList& l, double radius, const Color& col) {
    std::array<Vec2, 6> pts;
    for (int i = 0; i < 6; ++i) pts[static_cast<size_t>(i)] = unit_at(TAU * i / 6.0 + PI / 6.0) * radius;
    l.polyline(pts, col, 2.0, true);
}

}  // namespace

void EnvObject::_draw(DrawList& list) {
    // Both helpers below read def without a check of their own, so this return guards them too.
    if (!def) return;
    if (def->zone_color) {
        const Color z = *def->zone_color;
        list.circle({}, r, z);
        // The rim is more opaque than the disc by 0.25, capped at full: a zone alpha of 0.3 gives
        // 0.55, and 0.9 gives 1.0.
        ring(list, {}, r, z.with_alpha(std::min(1.0, z.a + 0.25)));
    }
    _draw_marks(list);
    _draw_texture(list);
}

void EnvObject::_draw_marks(DrawList& l) const {
    const Color tint = def->tint_color;
    const bool armed = cd <= 0.0;
    const Color faint = tint.with_alpha(0.35);
    switch (kind()) {
        case EnvKind::SPEED_PAD:
            for (int i = 0; i < 3; ++i) {
                // The fmod wraps each chevron from the right end of a 1.6 r track back to the
                // left, and subtracting 0.8 r centres the track. With r = 50 and t = 0 the three
                // stand at -40, -10 and 20.
                const double x = std::fmod(t * 20.0 + i * r * 0.6, r * 1.6) - r * 0.8;
                chevron(l, {x, 0.0}, r * 0.3, tint.lightened(0.5 * pulse));
            }
            break;
        case EnvKind::PUSH:
            for (int i = 0; i < 5; ++i) {
                // Each arrow has its own lane and starts a fifth of a cycle after its neighbour.
                // As k goes from 0 to 1 it slides from 0.8 r behind the centre to 0.8 r ahead
                // along dir.
                const double k = std::fmod(t * 0.8 + i / 5.0, 1.0);
                const Vec2 side = Vec2(-dir.y, dir.x) * ((i - 2) * r * 0.3);
                const Vec2 at = side + dir * ((k - 0.5) * 1.6 * r);
                // The alpha is zero at both ends of the slide, which hides the jump when k wraps.
                const Color c = tint.with_alpha(std::sin(k * PI));
                l.line(at - dir * 5.0, at + dir * 5.0, c, 2.0);
                l.line(at + dir * 5.0, at + dir * 1.0 + Vec2(-dir.y, dir.x) * 3.0, c, 2.0);
                l.line(at + dir * 5.0, at + dir * 1.0 - Vec2(-dir.y, dir.x) * 3.0, c, 2.0);
            }
            break;
        case EnvKind::ICE:
            for (int i = 0; i < 3; ++i) {
                const Vec2 d = unit_at(t * 0.4 + TAU * i / 3.0) * (r * 0.6);
                l.line(d * 0.2, d, Color(1.0, 1.0, 1.0, 0.7), 1.5);
            }
            break;
        case EnvKind::SLOW:
            if (def->flag_param("extinguish") || def->id.ends_with("puddle")) {
                const double k = std::fmod(t * 0.7, 1.0);
                ring(l, {}, r * k, tint.lightened(0.4).with_alpha(1.0 - k), 1.0);
            }
            break;
        case EnvKind::TELEPORT:
            ring(l, {}, r * (0.6 + 0.1 * std::sin(3.0 * t)), tint.lightened(0.5 * pulse), 2.0);
            break;
        case EnvKind::SPRING:
            for (int i = 0; i < 4; ++i) {
                const double k = std::fmod(t * 0.6 + i * 0.25, 1.0);
                const Vec2 at((i - 1.5) * r * 0.3, r * 0.4 - k * r * 0.9);
                l.circle(at, 2.0, Color(0.8, 0.95, 1.0, (armed ? 0.9 : 0.3) * (1.0 - k)));
            }
            break;
        case EnvKind::SHRINE: {
            l.rect(Rect2(-9, 4, 18, 5), Color(0.35, 0.35, 0.38));
            l.rect(Rect2(-5, -10, 10, 15), Color(0.55, 0.55, 0.6));
            if (!armed) break;
            const std::array<Color, 3> orb = {Color(1.0, 0.9, 0.3), Color(1.0, 0.4, 0.3), Color(0.5, 0.7, 1.0)};
            for (int i = 0; i < 3; ++i) {
                // orb_pos works in world coordinates, so the object's own position is taken off
                // before drawing.
                const Vec2 at = orb_pos(i) - position();
                l.circle(at, 6.0, orb[static_cast<size_t>(i)].with_alpha(0.3));
                l.circle(at, 3.5, orb[static_cast<size_t>(i)]);
            }
            break;
        }
        case EnvKind::GEODE: {
            // Eight cracks per unit of _mine_t: 1.5 gives 12. The cap is applied before the cast,
            // so a large value cannot overflow the int or flood the draw list.
            const int cracks = static_cast<int>(std::min(64.0, _mine_t * 8.0));
            for (int i = 0; i < cracks; ++i) {
                // The angle depends only on the index and uid, so cracks already shown stay put as
                // more appear, and geodes with different uids show different patterns.
                const Vec2 d = unit_at(i * 2.4 + static_cast<double>(uid));
                l.line(d * 2.0, d * (r * 0.6), Color::WHITE, 1.0);
            }
            break;
        }
        case EnvKind::CRATE:
            l.rect(Rect2(-8, -8, 16, 16), tint);
            l.rect(Rect2(-8, -8, 16, 16), tint.darkened(0.5), false, 1.5);
            l.line({-8, -8}, {8, 8}, tint.darkened(0.5), 1.5);
            l.line({8, -8}, {-8, 8}, tint.darkened(0.5), 1.5);
            break;
        case EnvKind::ALTAR: {
            l.rect(Rect2(-10, -2, 20, 8), Color(0.18, 0.14, 0.2));
            // A wave that is out wins over the cooldown: red first, then tint when ready, faint
            // while cooling down.
            const Color orb = wave_out() ? Color(1.0, 0.2, 0.2) : (armed ? tint : faint);
            l.circle({0.0, -8.0}, 4.0, orb);
            if (_mine_t > 0.0 && !wave_out()) {
                // The floor of 0.01 keeps a zero "mine" setting from dividing by zero. The arc
                // starts at the top and runs clockwise; with the default 1.2, a _mine_t of 0.6
                // fills half of it.
                const double k = std::clamp(_mine_t / std::max(P("mine", 1.2), 0.01), 0.0, 1.0);
                l.arc({}, r, -PI / 2.0, -PI / 2.0 + TAU * k, 24, tint, 2.0);
            }
            break;
        }
        case EnvKind::MAGNET: {
            const Color c = armed ? Color(0.9, 0.2, 0.2) : Color(0.5, 0.5, 0.5);
            l.rect(Rect2(-1.5, -4, 3, 12), Color(0.4, 0.35, 0.3));
            l.arc({0.0, -6.0}, 5.0, PI, TAU, 10, c, 3.0);
            // The ring widens as pulse falls: at 0.25 it stands at 0.75 r with alpha 0.25, and at
            // zero it is gone.
            if (pulse > 0.0) ring(l, {}, r * (1.0 - pulse), c.with_alpha(pulse));
            break;
        }
        case EnvKind::CLOCK: {
            const Color dial = armed ? Color(1.0, 0.95, 0.8) : Color(0.55, 0.55, 0.55);
            l.circle({}, 9.0, dial);
            ring(l, {}, 9.0, dial.darkened(0.5));
            l.line({}, unit_at(t * 2.0) * 7.0, Color(0.2, 0.2, 0.2), 1.0);
            l.line({}, unit_at(t * 0.2) * 5.0, Color(0.2, 0.2, 0.2), 2.0);
            break;
        }
        case EnvKind::SHIELD:
            hexagon(l, 0.6 * r, armed ? tint : faint);
            break;
        case EnvKind::LANTERN: {
            l.rect(Rect2(-1, -4, 2, 12), Color(0.3, 0.25, 0.2));
            // Without a service it counts as day. At night() = 0.5 the halo has radius 6 and alpha
            // 0.4.
            const double glow = _service ? _service->night() : 0.0;
            l.circle({0.0, -7.0}, 4.0 + 4.0 * glow, tint.with_alpha(0.25 + 0.3 * glow));
            l.circle({0.0, -7.0}, 3.0, tint);
            break;
        }
        case EnvKind::CAMPFIRE: {
            const Color log(0.45, 0.28, 0.15);
            l.line({-8, 6}, {8, 2}, log, 3.0);
            l.line({-8, 2}, {8, 6}, log, 3.0);
            for (int i = 0; i < 3; ++i) {
                const double f = 0.5 + 0.5 * std::sin(t * 9.0 + i * 2.1);
                l.circle({(i - 1) * 4.0, -1.0 - 4.0 * f}, 2.0 + f, Color(1.0, 0.5 + 0.4 * f, 0.1));
            }
            break;
        }
        case EnvKind::CAGE:
            for (int i = 0; i < 8; ++i) {
                // When ready, the bars are short and spread over 28 px; otherwise they close in to
                // 14 px and reach up to y = -8, where the crossbar below meets their tops.
                const double x = armed ? (i - 3.5) * 4.0 : (i - 3.5) * 2.0;
                const double h = armed ? 6.0 : 14.0;
                l.line({x, 6.0}, {x, 6.0 - h}, Color(0.6, 0.6, 0.65), 1.5);
            }
            if (!armed) l.line({-8, -8}, {8, -8}, Color(0.6, 0.6, 0.65), 2.0);
            break;
        case EnvKind::SPIKES: {
            const int ph = phase();
            const double h = ph == ACTIVE ? 9.0 : (ph == WARNING ? 5.0 : 2.0);
            const Color c = ph == WARNING ? Color(0.85, 0.45, 0.4) : Color(0.75, 0.75, 0.8);
            for (int i = 0; i < 7; ++i) {
                const Vec2 base = unit_at(TAU * i / 7.0) * (r * 0.5);
                const std::array<Vec2, 3> tri = {base + Vec2(-3, 2), base + Vec2(3, 2), base + Vec2(0, 2 - h)};
                l.polygon(tri, c);
            }
            // On for half of each cycle, which makes eight blinks per unit of t; geyser and
            // lightning warn with the same rhythm.
            if (ph == WARNING && std::fmod(t * 8.0, 1.0) < 0.5) ring(l, {}, r, Color(1.0, 0.3, 0.2));
            break;
        }
        case EnvKind::GEYSER: {
            const int ph = phase();
            l.circle({}, r * 0.45, Color(0.15, 0.12, 0.12));
            if (ph == WARNING) {
                for (int i = 0; i < 4; ++i)
                    l.circle(unit_at(t * 4.0 + i * PI / 2.0) * (r * 0.5), 2.0, Color(1, 1, 1, 0.7));
                if (std::fmod(t * 8.0, 1.0) < 0.5) ring(l, {}, r, Color(1.0, 0.55, 0.1));
            } else if (ph == ACTIVE) {
                const double h = 2.2 * r;
                l.rect(Rect2(-r * 0.35, -h, r * 0.7, h), Color(0.85, 0.92, 1.0, 0.75));
                l.circle({0.0, -h}, r * 0.45, Color(1.0, 1.0, 1.0, 0.95));
            }
            break;
        }
        case EnvKind::LIGHTNING: {
            const bool storm = _service && _service->is_storm();
            const int ph = phase();
            l.rect(Rect2(-1.5, -14, 3, 20), Color(0.45, 0.45, 0.5));
            l.circle({0.0, -15.0}, 3.0, storm ? tint : Color(0.5, 0.5, 0.5));
            if (ph == WARNING && std::fmod(t * 8.0, 1.0) < 0.5) ring(l, {}, r, tint);
            if (ph == ACTIVE) {
                std::array<Vec2, 7> bolt;
                for (size_t i = 0; i < bolt.size(); ++i) {
                    const double k = static_cast<double>(i) / (bolt.size() - 1);
                    // Inner points alternate 7 px right and left while both ends stay on the axis,
                    // giving x = 0, 7, -7, 7, -7, 7, 0. The y values run from -175 to -15, the
                    // centre of the rod's ball.
                    const double jag = (i % 2 == 0 ? -1.0 : 1.0) * 7.0 * (i == 0 || i + 1 == bolt.size() ? 0.0 : 1.0);
                    bolt[i] = Vec2(jag, -175.0 + k * 160.0);
                }
                l.polyline(bolt, tint.with_alpha(0.45), 7.0);
                l.polyline(bolt, Color(1.0, 1.0, 0.9), 3.0);
                l.circle({0.0, -15.0}, 7.0, Color(1.0, 1.0, 0.9, 0.6));
            }
            break;
        }
        case EnvKind::ROCKFALL: {
            const int ph = phase();
            // The texture pass skips this kind, so an idle rockfall shows at most its zone disc.
            if (ph == IDLE) break;
            const double per = std::max(def->cooldown, 0.5);
            const double act = P("active", 0.3);
            // The uid shifts the clock, so rockfalls with different uids do not strike in step.
            const double pos = std::fmod(t + 0.37 * static_cast<double>(uid), per);
            // The active time sits at the end of the period, so per - pos - act is the time left
            // until impact, and k climbs from 0 to 1 over the telegraph. With a period of 4,
            // active 0.3, telegraph 1 and pos 3.2, half a unit is left and k is 0.5.
            const double k = std::clamp(1.0 - (per - pos - act) / std::max(def->telegraph, 0.01), 0.0, 1.0);
            const double impact = P("impact", 20.0);
            const Vec2 at = impact_point(cycle()) - position();
            l.circle(at, impact * k, Color(0.9, 0.15, 0.1, 0.45));
            ring(l, at, impact, Color(0.9, 0.15, 0.1, 0.9));
            if (ph == WARNING && _tex) {
                const Vec2 size = _tex->size() * def->scale;
                // The rock drops 140 px in step with the growing shadow; at k = 0.5 it is still 70
                // px up.
                const Vec2 fall = at + Vec2(0.0, -140.0 * (1.0 - k));
                l.texture_rect(_tex, Rect2(fall - size * 0.5, size));
            }
            break;
        }
        case EnvKind::QUICKSAND:
            for (int i = 0; i < 3; ++i) {
                const double a = t * 0.9 + TAU * i / 3.0;
                l.arc({}, r * (0.3 + 0.2 * i), a, a + 1.6, 10, Color(0.5, 0.36, 0.2, 0.9), 2.0);
            }
            break;
        case EnvKind::BARREL: {
            // A negative fuse means unlit. Once lit, the body turns white for half of each cycle,
            // six times per unit of t.
            const bool flash = fuse >= 0.0 && std::fmod(t * 12.0, 2.0) < 1.0;
            const Color body = flash ? Color::WHITE : tint;
            l.circle({}, 8.0, body);
            ring(l, {}, 8.0, body.darkened(0.45));
            l.line({-8, -3}, {8, -3}, body.darkened(0.45), 1.0);
            l.line({-8, 3}, {8, 3}, body.darkened(0.45), 1.0);
            l.rect(Rect2(-2, -11, 4, 3), Color(0.3, 0.85, 0.3));
            break;
        }
        case EnvKind::SPORES:
            for (int i = 0; i < 7; ++i) {
                const Vec2 at = unit_at(t * 0.5 + i * 0.9) * (r * (0.2 + 0.1 * i));
                l.circle(at, 4.0 + (i % 3), tint.with_alpha(0.35));
            }
            break;
        case EnvKind::BOUNCE:
        case EnvKind::RAGE:
        case EnvKind::TURRET:
            break;
    }
}

void EnvObject::_draw_texture(DrawList& l) const {
    // A rockfall's texture is the falling rock, which _draw_marks places itself during the
    // warning.
    if (!_tex || kind() == EnvKind::ROCKFALL) return;
    const Vec2 size = _tex->size() * def->scale;
    if (kind() == EnvKind::TELEPORT) {
        const Vec2 small = size * 0.7;
        for (int i = 0; i < 8; ++i) {
            const Vec2 at = unit_at(t * 0.5 + TAU * i / 8.0) * r;
            l.texture_rect(_tex, Rect2(at - small * 0.5, small));
        }
        return;
    }
    if (!_scatter.empty()) {
        for (size_t i = 0; i < _scatter.size(); ++i) {
            // The index shifts the phase, so scattered copies sway one pixel to each side without
            // moving in unison.
            const Vec2 at = _scatter[i] + Vec2(std::sin(t * 2.0 + static_cast<double>(i)), 0.0);
            l.texture_rect(_tex, Rect2(at - size * 0.5, size));
        }
        return;
    }
    // Width is multiplied and height divided by the same factor, so the area stays equal: pulse 1
    // gives 1.25 times the width and 0.8 times the height.
    const double squash = 1.0 + 0.25 * pulse;
    const Vec2 s(size.x * squash, size.y / squash);
    l.texture_rect(_tex, Rect2(s * -0.5, s));
}

}  // namespace fw
