/*
 * Paints short world-space accents for fights, pickups and opened containers. Event handlers turn
 * a kill, a container or an environment sound into an Effect appended by _add; _process ages the
 * list and drops what has run out; _draw derives size, width and alpha from the share of life
 * used. Status marks and pickup streaks bypass that list and are read from the run world at each
 * drawing. Star bursts are handed to the hero layer, so they appear only when one was given. The
 * reduced_motion setting stops spin and bobbing but keeps the shapes.
 */
#include "fx/combat_vfx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/rarity.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;

// Rises fast and then settles; a smaller c makes the start steeper. With c = 0.3 the exponent is
// 3.33, so halfway through (x = 0.5) the result is already 1 - 0.5^3.33, about 0.90. The clamp
// keeps the base of pow from going negative.
double ease_out(double x, double c) {
    return 1.0 - std::pow(1.0 - std::clamp(x, 0.0, 1.0), 1.0 / c);
}

bool starts_with(std::string_view s, std::string_view p) {
    // If s is shorter than p, substr returns all of s and the comparison is simply false.
    return s.substr(0, p.size()) == p;
}

}  // namespace

Color CombatVfx::status_color(std::string_view s) {
    if (s == "burn" || s == "fire") return Color::from_hex("ff8a4a");
    if (s == "freeze") return Color::from_hex("9fe8ff");
    if (s == "chill") return Color::from_hex("bfefff");
    if (s == "slow") return Color::from_hex("9fc8ff");
    if (s == "poison") return Color::from_hex("9dff7a");
    if (s == "bleed") return Color::from_hex("ff5d73");
    if (s == "stun") return Color::from_hex("fff36a");
    if (s == "sleep") return Color::from_hex("d6c9ff");
    // An unlisted status gets white here, but _draw_marks has no shape for it and paints nothing.
    return Color::WHITE;
}

Color CombatVfx::pick_color(std::string_view k) {
    if (k == "xp" || k == "gem") return Color::from_hex("7fe3ff");
    if (k == "gold") return Color::from_hex("ffd86b");
    if (k == "heal") return Color::from_hex("8be37f");
    if (k == "magnet") return Color::from_hex("ff9df5");
    return Color::from_hex("fff3a8");
}

Color CombatVfx::env_color(std::string_view e) {
    if (e == "fire") return Color::from_hex("ff8a4a");
    if (e == "ice") return Color::from_hex("9fe8ff");
    if (e == "poison") return Color::from_hex("9dff7a");
    if (e == "shock" || e == "lightning") return Color::from_hex("fff36a");
    if (e == "heal") return Color::from_hex("8be37f");
    return Color::from_hex("f2eaf1");
}

CombatVfx::CombatVfx(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data, HeroVfx* hero)
    : CanvasItem("CombatVfx"), _fx(fx), _settings(settings), _game(game), _data(data), _hero(hero) {
    set_process_mode(ProcessMode::ALWAYS);
    set_z_index(Fx::DRAW_ORDER + 6);
    // _add removes an entry before it appends to a full list, so this reservation is never
    // outgrown and the vector does not reallocate in play.
    _list.reserve(FX_CAP + 1);
    events.enemy_killed.connect(this, [this](int64_t, const std::string& def_id, Vec2 pos, const std::string&) {
        on_enemy_killed(def_id, pos);
    });
    events.level_up.connect(this, [this](int64_t) { on_level_up(); });
    events.container_opened.connect(
        this, [this](const std::string& def_id, int64_t, const Var&) { on_container_opened(def_id); });
    events.sfx_request.connect(this, [this](const std::string& name, Vec2 pos) { on_sfx(name, pos); });
    set_process(true);
}

CombatVfx::~CombatVfx() = default;

Vec2 CombatVfx::_player_pos() const {
    WorldAPI* world = _game.world();
    // Without a player or a world the result is the origin, so a container opened then puts its
    // beam there.
    return _game.player() && world ? world->player_pos() : Vec2{};
}

// Appends an effect at age 0; the caller fills in radius, colour, width and rays through the
// reference. Use the reference before the next _add or _process, since either can erase entries
// and shift the rest.
CombatVfx::Effect& CombatVfx::_add(Kind k, Vec2 p, double ttl) {
    // New entries go to the back, so the front is the oldest and is the one given up when 32 are
    // live.
    if (static_cast<int>(_list.size()) >= FX_CAP) _list.erase(_list.begin());
    Effect& e = _list.emplace_back();
    e.k = k;
    e.p = p;
    e.ttl = ttl;
    return e;
}

void CombatVfx::_stars(Vec2 pos, const Color& c, int n, double speed, double life) {
    if (_hero) _hero->emit(pos, n, speed, life, {0.0, 50.0}, 180.0, 0.7, c, {0.0, -1.0}, "star");
}

// --- Triggers ---------------------------------------------------------------------

void CombatVfx::boom(Vec2 pos, double r, const Color& c) {
    // _add makes room by dropping the oldest, but a boom over its own cap is refused, stars
    // included. Booms therefore hold at most 6 of the 32 places and cannot push out beams and
    // waves.
    const auto live = std::count_if(_list.begin(), _list.end(), [](const Effect& e) { return e.k == Kind::BOOM; });
    if (live >= BOOM_CAP) return;
    Effect& e = _add(Kind::BOOM, pos, 0.32);
    e.r = r;
    e.c = c;
    // Star speed grows with the blast: a radius of 40 gives 120.
    _stars(pos, c, 8, 3.0 * r, 0.35);
}

void CombatVfx::crit_star(Vec2 pos) {
    _add(Kind::STAR, pos - Vec2{0.0, 10.0}, 0.16).c = Fx::ACCENT;
}

void CombatVfx::on_enemy_killed(const std::string& def_id, Vec2 pos) {
    if (!_data) return;
    // Bosses are looked up first and return early, so an id found in both tables gets the large
    // wave only. Enemies of the normal tier and ids in neither table draw nothing.
    if (_data->has("bosses", def_id)) {
        Effect& e = _add(Kind::WAVE, pos, 0.7);
        e.r = 140.0;
        e.c = RARITY_COLOR_EPIC;
        e.rays = 12;
        _stars(pos, e.c, 16, 160.0, 0.7);
        return;
    }
    if (!_data->has("enemies", def_id)) return;
    auto def = _data->enemy(def_id);
    if (!def || def->tier == "normal") return;
    Effect& e = _add(Kind::WAVE, pos, 0.45);
    e.r = 56.0;
    e.c = Fx::ACCENT;
    _stars(pos, e.c, 8, 90.0, 0.7);
}

void CombatVfx::on_level_up() {
    if (!_hero) return;
    _hero->emit(_player_pos() + Vec2{0.0, 8.0}, 14, 60.0, 0.9, {0.0, -110.0}, 50.0, 0.9, Fx::ACCENT, {0.0, -1.0},
                "star");
}

void CombatVfx::on_container_opened(const std::string& def_id) {
    // The beam is shown even when the container is unknown or there is no data; it then looks
    // common.
    std::string rarity = "common";
    if (_data && _data->has("containers", def_id)) {
        if (auto def = _data->container(def_id)) rarity = def->rarity;
    }
    // Epic and legendary share the wider, longer beam (30 for 1.4 instead of 18 for 1.0); the ten
    // rays are for legendary alone.
    const bool big = rarity == "epic" || rarity == "legendary";
    Effect& e = _add(Kind::BEAM, _player_pos(), big ? 1.4 : 1.0);
    e.c = rarity_color(rarity);
    e.w = big ? 30.0 : 18.0;
    e.rays = rarity == "legendary" ? 10 : 0;
}

void CombatVfx::on_sfx(const std::string& name, Vec2 pos) {
    if (!starts_with(name, "env_")) return;
    Effect& e = _add(Kind::WAVE, pos, 0.4);
    e.r = 48.0;
    // The prefix test above guarantees at least four characters, so substr cannot throw.
    // "env_fire" passes "fire" to env_color, and a suffix it does not list gets the pale default.
    e.c = env_color(std::string_view(name).substr(4));
    e.rays = 6;
}

// --- Frames ---------------------------------------------------------------------------

void CombatVfx::_process(double dt) {
    _clock += dt;
    // Walking backwards lets an entry be erased without skipping its neighbour. The test happens
    // before the decrement, so the unsigned index also copes with an empty list.
    for (size_t i = _list.size(); i-- > 0;) {
        _list[i].t += dt;
        if (_list[i].t >= _list[i].ttl) _list.erase(_list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    queue_redraw();
}

void CombatVfx::_draw(DrawList& list) {
    const bool still = _settings.get_value("reduced_motion", false).as_bool(false);
    // The counters are reset before the world check, so with no run they read 0 instead of the
    // last run's values.
    _marked = 0;
    _streaked = 0;
    // Both helpers dereference the world without a check of their own and rely on this one. With
    // reduced_effects the streaks go, while the status marks stay.
    if (_game.world()) {
        _draw_marks(list, still);
        if (!_settings.get_value("reduced_effects", false).as_bool(false)) _draw_streaks(list);
    }
    // Turns, scales and moves the points of a named shape into _scratch, which is reused between
    // polygons to save an allocation for each.
    auto fill = [&](std::string_view shape, Vec2 at, double size, double rot, const Color& c) {
        _scratch.clear();
        for (const Vec2& v : HeroVfx::poly(shape)) _scratch.push_back(at + v.rotated(rot) * size);
        list.polygon(_scratch, c);
    };
    for (const Effect& e : _list) {
        // k runs from 0 to 1 over the effect's life and f is what remains. The guard avoids a
        // division by zero for an effect without a lifetime.
        const double k = e.ttl > 0.0 ? e.t / e.ttl : 1.0;
        const double f = 1.0 - k;
        switch (e.k) {
            case Kind::BOOM: {
                // The ring starts at 40 % of its radius and opens quickly: for r = 50 it is 20 at
                // the start, about 47 at half life and 50 at the end, while its line thins from 4
                // to 1.
                const double rr = e.r * (0.4 + 0.6 * ease_out(k, 0.3));
                list.circle(e.p, 0.7 * rr * f, Color::WHITE.with_alpha(0.6 * f));
                list.circle(e.p, rr, e.c.with_alpha(0.1 * f));
                list.arc(e.p, rr, 0.0, 2.0 * PI, 33, e.c.lerp(Color::WHITE, 0.3).with_alpha(f), 3.0 * f + 1.0);
                break;
            }
            case Kind::STAR: {
                // The star grows from 10 to 16 as it fades. The white one on top is 55 % as large
                // and turned by 45 degrees, which fills the gaps between the points.
                const double s = 10.0 * (1.0 + 0.6 * k);
                const double rot = still ? 0.0 : 0.8 * k;
                fill("star", e.p, s, rot, e.c.with_alpha(0.85 * f));
                fill("star", e.p, 0.55 * s, rot + PI / 4.0, Color::WHITE.with_alpha(f));
                break;
            }
            case Kind::WAVE: {
                const double rr = e.r * ease_out(k, 0.3);
                list.arc(e.p, rr, 0.0, 2.0 * PI, 41, e.c.with_alpha(f), 4.0 * f + 1.0);
                list.arc(e.p, 0.7 * rr, 0.0, 2.0 * PI, 41, Color::WHITE.with_alpha(0.6 * f), 2.0 * f);
                const Color rc = e.c.lerp(Color::WHITE, 0.4).with_alpha(0.7 * f);
                // With no rays the loop body never runs, so the division by e.rays below is never
                // by zero.
                for (int j = 0; j < e.rays; ++j) {
                    const Vec2 d = Vec2::from_angle(2.0 * PI * j / e.rays + (still ? 0.0 : 0.6 * k));
                    // Rays move outward with the ring and shrink to nothing. For r = 140 a ray
                    // spans 0 to 126 at the start; at the end it begins at 42 with length 0.
                    list.line(e.p + d * (0.3 * rr), e.p + d * (0.3 * rr + 0.9 * e.r * f), rc, 3.0);
                }
                break;
            }
            case Kind::BEAM: {
                const double shimmer = still ? 1.0 : 0.9 + 0.1 * std::sin(20.0 * e.t);
                // The beam widens during the first quarter of its life, where 4k reaches 1: a
                // width of 30 opens from 18 to 30 before the shimmer, which scales it by 0.8 to
                // 1.0.
                const double wd = e.w * (0.6 + 0.4 * std::sin(std::min(4.0 * k, 1.0) * PI / 2.0)) * shimmer;
                for (int j = 0; j < 4; ++j) {
                    // Four nested strips form a soft column: widths of 100, 77, 54 and 31 %, each
                    // inner one whiter and more opaque. They reach from 220 above the point to 6
                    // below it.
                    const double wj = wd * (1.0 - 0.23 * j);
                    list.rect(Rect2(e.p.x - wj / 2.0, e.p.y - 220.0, wj, 226.0),
                              e.c.lerp(Color::WHITE, 0.3 * j).with_alpha((0.14 + 0.06 * j) * f));
                }
                for (int j = 0; j < e.rays; ++j) {
                    const Vec2 d = Vec2::from_angle(2.0 * PI * j / e.rays + (still ? 0.0 : 1.2 * e.t));
                    list.line(e.p + d * 10.0, e.p + d * 60.0, e.c.with_alpha(0.5 * f), 3.0);
                }
                list.circle(e.p, 0.8 * wd, e.c.with_alpha(0.3 * f));
                break;
            }
        }
    }
}

void CombatVfx::_draw_marks(DrawList& list, bool still) {
    const WorldAPI& world = *_game.world();
    const Rect2 v = world.view_rect();
    // The view is grown by the margin on all sides, so an enemy just past the edge keeps the part
    // of its marks that reaches into the picture. A 640 x 360 view is tested as 688 x 408.
    const Rect2 view(v.position.x - VIEW_MARGIN, v.position.y - VIEW_MARGIN, v.size.x + 2 * VIEW_MARGIN,
                     v.size.y + 2 * VIEW_MARGIN);
    auto fill = [&](std::string_view shape, Vec2 at, double size, const Color& c) {
        _scratch.clear();
        for (const Vec2& p : HeroVfx::poly(shape)) _scratch.push_back(at + p * size);
        list.polygon(_scratch, c);
    };
    const EnemyPool& pool = world.enemies();
    for (int32_t id : pool.ids()) {
        // The cap counts enemies, not shapes: one with three statuses uses one place. Those off
        // screen or without a status use none.
        if (_marked >= STATUS_CAP) break;
        const EnemyState* st = pool.find(id);
        if (!st || st->status.empty() || !view.has_point(st->pos)) continue;
        ++_marked;
        const double r = std::max(st->radius, 6.0);
        // Adding the id shifts the phase, so neighbouring enemies do not bob in step. With reduced
        // motion the phase is 0 and the marks stand still.
        const double ph = still ? 0.0 : 6.0 * _clock + st->id;
        const Vec2 p = st->pos;
        for (const auto& [name, entry] : st->status) {
            const Color c = status_color(name);
            if (name == "burn" || name == "fire") {
                for (int j = 0; j < 2; ++j) {
                    // Two flames sit half a radius to either side of the enemy. The absolute sine
                    // moves them only upward, by at most 2.
                    const Vec2 at = p + Vec2{(j - 0.5) * r, -r - 2.0 - 2.0 * std::abs(std::sin(ph + j))};
                    fill("flame", at, 3.0 + std::abs(std::sin(1.3 * ph + j)), c.with_alpha(0.9));
                }
            } else if (name == "freeze") {
                list.circle(p, r + 2.0, c.with_alpha(0.35));
                fill("hex", p, r + 3.0, Color::WHITE.with_alpha(0.25));
            } else if (name == "chill" || name == "slow") {
                fill("drop", p + Vec2{std::sin(0.5 * ph) * r, 0.6 * r}, 2.5, c.with_alpha(0.85));
            } else if (name == "poison" || name == "bleed") {
                for (int j = 0; j < 2; ++j) {
                    // Each bubble climbs 12 units, fading on the way, and then starts again; it
                    // has vanished by the time it wraps. With ph = 5 the first is at 3 with alpha
                    // 0.75 and the second at 10 with about 0.17.
                    const double y = std::fmod(3.0 * ph + 7.0 * j, 12.0);
                    list.circle(p + Vec2{(j - 0.5) * r, -0.5 * r - y}, 1.5 + 0.5 * j, c.with_alpha(1.0 - y / 12.0));
                }
            } else if (name == "stun" || name == "sleep") {
                for (int j = 0; j < 3; ++j) {
                    // Three stars, 120 degrees apart, circle above the head. The vertical part is
                    // squeezed to 0.35 so that the orbit looks tilted.
                    const double th = 0.6 * ph + 2.0 * PI * j / 3.0;
                    fill("star", p + Vec2{0.0, -r - 4.0} + Vec2{r * std::cos(th), 0.35 * r * std::sin(th)}, 2.5, c);
                }
            }
        }
    }
}

void CombatVfx::_draw_streaks(DrawList& list) {
    const Vec2 player = _player_pos();
    for (const Pick& pk : _game.world()->picks()) {
        if (_streaked >= TRAIL_CAP) break;
        // Pickups that are not flagged mag are passed over before the count, so they do not use up
        // the cap.
        if (!pk.mag) continue;
        ++_streaked;
        const Vec2 to = player - pk.pos;
        // A pickup on the player has no direction: no streak.
        if (to.length_squared() < 1e-12) continue;
        const Vec2 d = to.normalized();
        // The streak lengthens with speed up to a limit: a speed of 400 gives 14, and from about
        // 629 on it stays at 22.
        const double ln = std::min(0.035 * pk.spd, 22.0);
        const Color c = pick_color(pk.kind);
        // d points to the player, so subtracting it puts the tail behind the pickup. The second
        // line is a thin, whiter core over the front half.
        list.line(pk.pos - d * ln, pk.pos, c.with_alpha(0.35), 3.0);
        list.line(pk.pos - d * (ln / 2.0), pk.pos, c.lerp(Color::WHITE, 0.5).with_alpha(0.7), 1.0);
    }
}

}  // namespace fw
