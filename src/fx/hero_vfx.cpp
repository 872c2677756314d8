/*
 * Shows the hero's look in the run: particle puffs at the weapon's muzzle and on hit enemies, and
 * drawn shapes around a spell cast. Events and cast() set the current hero, whose style supplies
 * the colours, the small shape and the ring pattern. Puffs go through emit() to a ring of pooled
 * emitters, while cast() also queues timed effects in _fx_list. _process ages those, moves the
 * ones that follow a body and removes the finished ones; _draw paints what is left. Puff gaps
 * count real seconds, effects count game time.
 */
#include "fx/hero_vfx.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/ult_moment.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double DEG = PI / 180.0;

double ease_out(double x, double c) {
    return 1.0 - std::pow(1.0 - std::clamp(x, 0.0, 1.0), 1.0 / c);
}

// Even-odd test: each edge crossed by a ray from p to the right flips the result. The first
// condition rejects horizontal edges, so the division cannot be by zero. An empty outline gives
// false.
bool inside(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Outlines are about one unit in radius around the origin, with y pointing down, so a tip at y =
// -1 points up. A name without a branch, such as "shell", gets the ten-sided round shape at the
// end.
std::vector<Vec2> make_poly(std::string_view shape) {
    std::vector<Vec2> v;
    if (shape == "hex") {
        for (int i = 0; i < 6; ++i) v.push_back(Vec2::from_angle((30.0 + 60.0 * i) * DEG));
    } else if (shape == "heart") {
        // Point 0 is the notch at y = -5/16, and point 8 the lower tip at y = 17/16.
        for (int i = 0; i < 16; ++i) {
            const double t = 2.0 * PI * i / 16.0;
            const double s = std::sin(t);
            v.push_back(Vec2{16.0 * s * s * s,
                             -(13.0 * std::cos(t) - 5.0 * std::cos(2 * t) - 2.0 * std::cos(3 * t) - std::cos(4 * t))} /
                        16.0);
        }
    } else if (shape == "flame" || shape == "drop") {
        const double w = shape == "flame" ? 0.62 : 0.8;
        for (int i = 0; i < 14; ++i) {
            const double t = 2.0 * PI * i / 14.0;
            v.push_back({w * std::sin(t) * std::sin(t / 2.0), -std::cos(t) + 0.1});
        }
    } else if (shape == "spike") {
        v = {{0.0, -1.0}, {0.34, 0.8}, {0.0, 0.5}, {-0.34, 0.8}};
    } else if (shape == "star") {
        // Radii alternate between 1 and 0.36 from the top, which makes four long points.
        for (int i = 0; i < 8; ++i) v.push_back(Vec2::from_angle((-90.0 + 45.0 * i) * DEG) * (i % 2 ? 0.36 : 1.0));
    } else if (shape == "rune") {
        v = {{0.0, -1.0}, {0.62, 0.0}, {0.0, 1.0}, {-0.62, 0.0}};
    } else {
        for (int i = 0; i < 10; ++i) v.push_back(Vec2::from_angle(36.0 * i * DEG) * 0.9);
    }
    return v;
}

Image make_tex(const std::vector<Vec2>& poly) {
    constexpr int N = HeroVfx::TEX_PX;
    auto in = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= N || y >= N) return false;
        // Pixel centres map to shape units around pixel 5: x = 5 gives 0 and x = 9 gives 0.89. The
        // two constants do not follow TEX_PX, so a new size needs new ones.
        return inside(poly, {(x + 0.5 - 5.5) / 4.5, (y + 0.5 - 5.5) / 4.5});
    };
    Image img = Image::create(N, N);
    const Color edge = HeroVfx::OUTLINE.lerp(Color::WHITE, 0.25);
    const Color grey(0.86, 0.86, 0.86, 1.0);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            if (!in(x, y)) continue;
            // Pixels beyond the texture count as outside, so a shape that reaches the border is
            // still outlined there.
            const bool is_edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            if (is_edge) {
                img.set_pixel(x, y, edge);
            } else {
                // Inner pixels with the outside at their upper left become white, a highlight on
                // that side; the rest are light grey.
                img.set_pixel(x, y, in(x - 1, y - 1) ? grey : Color::WHITE);
            }
        }
    }
    return img;
}

}  // namespace

const Color HeroVfx::OUTLINE = Color::from_hex("141b1b");
const Color HeroVfx::HEAL_COL = Color::from_hex("8be37f");

// After the three colours come a shape name for make_poly and a pattern kind for pattern(). The
// order matters: style_of falls back to the entry at index 2.
const std::array<HeroStyle, 8> HeroVfx::STYLES = {{
    {"bee", Color::from_hex("f4c430"), Color::from_hex("ffe27a"), Color::from_hex("8a5a12"), "hex", "hex"},
    {"bunny", Color::from_hex("ff9fc4"), Color::from_hex("ffe3ef"), Color::from_hex("c0587e"), "heart", "hop"},
    {"fox", Color::from_hex("ff7a2e"), Color::from_hex("ffd27a"), Color::from_hex("b8243a"), "flame", "flame"},
    {"frog", Color::from_hex("4cc76a"), Color::from_hex("9ff0d8"), Color::from_hex("2a7f86"), "drop", "ripple"},
    {"hedgehog", Color::from_hex("c08a52"), Color::from_hex("b9e27a"), Color::from_hex("5e3d22"), "spike", "spike"},
    {"mouse", Color::from_hex("c9c2e0"), Color::from_hex("f4f1ff"), Color::from_hex("7fe3ff"), "star", "gear"},
    {"owl", Color::from_hex("8a7bff"), Color::from_hex("e0c8ff"), Color::from_hex("3b2f8f"), "rune", "rune"},
    {"snail", Color::from_hex("e0b07a"), Color::from_hex("c8f5b0"), Color::from_hex("8a5a3c"), "shell", "spiral"},
}};

const HeroStyle& HeroVfx::style_of(std::string_view hero) {
    for (const HeroStyle& s : STYLES) {
        if (s.id == hero) return s;
    }
    return STYLES[2];
}

bool HeroVfx::has_style(std::string_view hero) {
    return std::any_of(STYLES.begin(), STYLES.end(), [&](const HeroStyle& s) { return s.id == hero; });
}

// Each outline is built on first use and kept. Map entries do not move when others are added, so
// the returned reference stays valid.
const std::vector<Vec2>& HeroVfx::poly(std::string_view shape) {
    static std::map<std::string, std::vector<Vec2>, std::less<>> cache;
    auto it = cache.find(shape);
    if (it == cache.end()) it = cache.emplace(std::string(shape), make_poly(shape)).first;
    return it->second;
}

const TextureRef& HeroVfx::tex(std::string_view shape) {
    static std::map<std::string, TextureRef, std::less<>> cache;
    auto it = cache.find(shape);
    if (it == cache.end()) it = cache.emplace(std::string(shape), Texture::from_image(make_tex(poly(shape)))).first;
    return it->second;
}

HeroVfx::HeroVfx(Fx& fx, Events& events, Settings& settings, Game& game)
    : CanvasItem("HeroVfx"), _fx(fx), _settings(settings), _game(game) {
    set_process_mode(ProcessMode::ALWAYS);
    set_z_index(Fx::DRAW_ORDER + 7);
    // _add removes an entry before it would exceed FX_CAP, so the list stays within this
    // reservation and does not reallocate.
    _fx_list.reserve(FX_CAP + 1);
    const Gradient fade = Gradient::between(Color::WHITE, Color(1.0, 1.0, 1.0, 0.0));
    for (int i = 0; i < POOL; ++i) {
        auto p = std::make_unique<Particles2D>("HeroBurst");
        p->set_one_shot(true);
        p->set_emitting(false);
        p->set_explosiveness(0.9);
        p->set_color_ramp(fade);
        p->set_z_index(0);
        _pool[static_cast<size_t>(i)] = add_child(std::move(p));
    }
    // The moment hangs under the tree's root and works from a screen position, so the world
    // position goes through the current camera; without a camera it is passed on unchanged.
    // Outside a tree nothing opens.
    open_moment = [this](std::string_view h, Vec2 world_pos) {
        SceneTree* t = get_tree();
        if (!t) return;
        Camera2D* cam = Canvas::find_current_camera(*t->root());
        const Vec2 origin = cam ? cam->world_to_screen(world_pos) : world_pos;
        t->root()->add_child(std::make_unique<UltMoment>(_fx, this, std::string(h), origin));
    };
    events.player_spawned.connect(this, [this](Player* p) {
        if (!p) return;
        // The spawn hook runs before the body lookup, so whatever it sets up is in place when the
        // hero is read. Both callbacks may be unset.
        if (on_spawn) on_spawn(p);
        if (_body_of) {
            if (const EffectBody* body = _body_of(p)) take_body(*body);
        }
    });
    events.projectile_fired.connect(this, [this](const std::string& w, Vec2 pos) { _muzzle(w, pos); });
    events.enemy_damaged.connect(this, [this](int64_t id, const DamageInfo& info, double) { _impact(id, info); });
    set_process(true);
}

HeroVfx::~HeroVfx() = default;

// --- Lookups ------------------------------------------------------------------

const HeroStyle& HeroVfx::style(std::string_view h) const {
    // An empty id means the current hero; an unknown one gets the fallback style.
    return style_of(h.empty() ? std::string_view(_hero) : h);
}

// Keys other than "b" and "c" give the main colour a.
Color HeroVfx::col(std::string_view key, std::string_view h) const {
    const HeroStyle& s = style(h);
    if (key == "b") return s.b;
    if (key == "c") return s.c;
    return s.a;
}

bool HeroVfx::reduced() const {
    return _settings.get_value("reduced_effects", false).as_bool(false);
}

bool HeroVfx::calm() const {
    return _settings.get_value("reduced_motion", false).as_bool(false);
}

// The pointer is kept together with the lifetime of the object behind it, and only if there is
// one. A hero without a style leaves the previous hero and weapon in force.
void HeroVfx::take_body(const EffectBody& body) {
    if (body.body_object()) {
        _body = &body;
        _body_life = body.body_object()->lifetime();
    }
    const std::string h = body.body_hero();
    if (!has_style(h)) return;
    _hero = h;
    _weapon = body.body_start_weapon();
}

// --- Bursts ---------------------------------------------------------------------

Particles2D* HeroVfx::emit(Vec2 pos, double n, double speed, double life, Vec2 grav, double spread_deg, double sc,
                           const Color& c, Vec2 dir, std::string_view shape) {
    // The product is cut to a whole number: 2 particles at a factor of 0.4 give 0, so nothing is
    // sprayed and no emitter of the ring is used up. Callers must accept null.
    const int count = static_cast<int>(n * _fx.particle_factor());
    if (count < 1) return nullptr;
    // The next emitter is taken even if its last burst is still running; that burst is then cut
    // short.
    Particles2D* p = _pool[static_cast<size_t>(_next)];
    _next = (_next + 1) % POOL;
    p->set_texture(tex(shape.empty() ? style().shape : shape));
    p->set_position(pos);
    p->set_amount(count);
    p->set_lifetime(life);
    p->set_direction(dir);
    p->set_spread(spread_deg * DEG);
    p->set_gravity(grav);
    p->set_initial_speed(0.45 * speed, speed);
    p->set_spin(-PI, PI);
    p->set_angle(-30.0 * DEG, 30.0 * DEG);
    p->set_scale_range(0.7 * sc, 1.15 * sc);
    p->set_color(c);
    p->set_seed(_fx.rng.next_u32());
    // Restarts only once the values above are in place, so the burst begins with them and not with
    // those of the emitter's last use.
    p->restart();
    return p;
}

// --- Puffs ------------------------------------------------------------------------

void HeroVfx::_muzzle(const std::string& weapon_id, Vec2 pos) {
    if (_clock - _last_muzzle < MUZZLE_GAP) return;
    // Without a known weapon every shot may puff. Shots of other weapons return before the time is
    // stamped, so they do not use up the gap.
    if (!_weapon.empty() && weapon_id != _weapon) return;
    _last_muzzle = _clock;
    emit(pos, 2, 40.0, 0.3, {}, 180.0, 0.7, style().b);
}

void HeroVfx::_impact(int64_t id, const DamageInfo& info) {
    // Unlike the muzzle puff, this one needs a known weapon, and damage from other sources is
    // ignored.
    if (_weapon.empty() || info.source != _weapon) return;
    if (_clock - _last_impact < IMPACT_GAP) return;
    WorldAPI* world = _game.world();
    // The position is asked for only while the enemy lives, and a hit on a dead one does not start
    // the gap.
    if (!world || !world->is_alive(static_cast<int32_t>(id))) return;
    _last_impact = _clock;
    // A hit without a direction sprays upward, since a zero vector cannot be normalized.
    const Vec2 dir = info.dir.length_squared() > 0.0 ? info.dir.normalized() : Vec2{0.0, -1.0};
    emit(world->entity_pos(static_cast<int32_t>(id)), 2, 70.0, 0.35, {0.0, 60.0}, 35.0, 0.8, style().a, dir);
}

// --- Casts --------------------------------------------------------------------------

HeroVfx::Effect& HeroVfx::_add(Kind k, Vec2 p, double ttl, const EffectBody* follow) {
    // At the cap the oldest effect gives way, which shifts the others down. The returned reference
    // therefore holds only until the next _add.
    if (static_cast<int>(_fx_list.size()) >= FX_CAP) _fx_list.erase(_fx_list.begin());
    Effect& e = _fx_list.emplace_back();
    e.k = k;
    e.p = p;
    e.ttl = ttl;
    // The hero is stored with the effect, so a later change of hero does not recolour effects
    // already running.
    e.h = _hero;
    if (follow && follow->body_object()) {
        e.n = follow;
        e.life = follow->body_object()->lifetime();
    }
    return e;
}

void HeroVfx::cast(const EffectBody* body, const Var& spell, bool ult, std::string_view as_hero) {
    if (!body) return;
    // A hero named by the caller is taken without a style check, and style_of then covers unknown
    // ids. The body's own hero replaces the current one only if it has a style.
    if (!as_hero.empty()) {
        _hero = std::string(as_hero);
    } else if (const std::string h = body->body_hero(); has_style(h)) {
        _hero = h;
    }
    const HeroStyle& s = style();
    const Vec2 at = body->body_pos();
    Effect& glow = _add(Kind::GLOW, at, ult ? 0.5 : 0.4, body);
    glow.r = ult ? 34.0 : 24.0;
    emit(at, ult ? 10 : 6, 70.0, 0.55, {0.0, -50.0}, 180.0, 1.0, s.b);

    const Var& list = spell.get("effects");
    if (list.is_array()) {
        const double area = body->body_area();
        for (const Var& fx : list.as_array()) {
            const std::string type = fx.get("type").as_string();
            if (type == "nova") {
                const double r = fx.get("radius", Var(60.0)).as_real(60.0) * area;
                _add(Kind::RING, at, 0.5, nullptr).r = r;
                // The fastest particles cover 2.2 * r * 0.45, about 0.99 r, so the spray ends near
                // the rim of the ring: for r = 60 that is 132 px/s and 59 px.
                emit(at, 12, 2.2 * r, 0.45, {}, 180.0, 1.0, s.a);
            } else if (type == "screen") {
                Effect& e = _add(Kind::RING, at, 0.8, nullptr);
                e.r = 360.0;
                e.w = 3.0;
            } else if (type == "dash") {
                const double d = fx.get("distance", Var(80.0)).as_real(80.0);
                // The trail records for distance / 320 seconds and then takes 0.35 s more to
                // vanish: 80 px record for 0.25 s and live for 0.6 s.
                Effect& e = _add(Kind::TRAIL, at, d / 320.0 + 0.35, body);
                e.dur = d / 320.0;
                e.pts.push_back(at);
            } else if (type == "heal") {
                _add(Kind::AURA, at, 0.7, body).c = HEAL_COL;
                emit(at + Vec2{0.0, 6.0}, 8, 30.0, 0.8, {0.0, -70.0}, 70.0, 0.9, HEAL_COL.lerp(s.b, 0.4));
            } else if (type == "shield" || type == "reflect") {
                _add(Kind::SHIELD, at, ult ? 1.4 : 0.9, body);
            } else if (type == "buff" || type == "haste") {
                _add(Kind::AURA, at, 0.6, body).c = s.a;
                emit(at + Vec2{0.0, 8.0}, 8, 40.0, 0.7, {0.0, -90.0}, 40.0, 0.8, s.b);
            } else if (type == "weapon") {
                Effect& e = _add(Kind::RING, at, 0.35, nullptr);
                e.r = 30.0 * area;
                e.w = 1.5;
            }
        }
    }
    // Comes after the hero was settled above, so the moment opens with the look of this cast.
    if (ult && open_moment) open_moment(_hero, at);
}

// --- Frames ---------------------------------------------------------------------------

void HeroVfx::_process(double dt) {
    SceneTree* t = get_tree();
    const double scale = t ? t->time_scale() : 1.0;
    // Dividing by the time scale turns the step back into real seconds, so hit-stop does not
    // stretch the puff gaps. The lower bound avoids a division by zero.
    _clock += dt / std::max(scale, 0.01);
    if (_fx_list.empty()) return;
    // Runs backwards so that erasing an entry does not make the loop skip one.
    for (size_t i = _fx_list.size(); i-- > 0;) {
        Effect& e = _fx_list[i];
        e.t += dt;
        // Once the followed object is gone the effect stays at its last position, and the stale
        // pointer is not touched.
        if (e.n && !e.life.expired()) e.p = e.n->body_pos();
        // A new point needs more than 6 px of movement, so a body standing still adds none.
        if (e.k == Kind::TRAIL && e.t < e.dur && !e.pts.empty() && e.p.distance_to(e.pts.back()) > 6.0) {
            e.pts.push_back(e.p);
            if (static_cast<int>(e.t * 60.0) % 2 == 0) {
                emit(e.p, 2, 20.0, 0.45, {0.0, -20.0}, 180.0, 0.8, style(e.h).b);
            }
        }
        // Must remain the last step of the loop body, because e no longer refers to this effect
        // after the erase.
        if (e.t >= e.ttl) _fx_list.erase(_fx_list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Also reached when the last effect has just been removed, so its final picture is cleared.
    queue_redraw();
}

void HeroVfx::motif(DrawList& list, std::string_view shape, Vec2 at, double size, double rot, const Color& c,
                    double width) {
    const std::vector<Vec2>& src = poly(shape);
    // Overwrites _scratch, so a caller must have drawn its own points from that buffer before it
    // calls motif.
    _scratch.clear();
    for (const Vec2& v : src) _scratch.push_back(at + v.rotated(rot) * size);
    list.polygon(_scratch, c);
    list.polyline(_scratch, OUTLINE.with_alpha(0.8 * c.a), width, true);
}

void HeroVfx::pattern(DrawList& list, std::string_view kind, std::string_view h, Vec2 centre, double r, double rot,
                      double a, double w) {
    const HeroStyle& s = style_of(h);
    const Color ca = s.a.with_alpha(a), cb = s.b.with_alpha(a), cc = s.c.with_alpha(a);
    // The motifs grow with the ring between limits: r = 60 gives 9, while radii under about 27
    // stay at 4 and those over about 73 at 11.
    const double small = std::clamp(0.15 * r, 4.0, 11.0);
    auto circle = [&](double radius, const Color& c, double width, int seg = 40) {
        list.arc(centre, radius, 0.0, 2.0 * PI, seg + 1, c, width);
    };
    auto on = [&](double ang, double radius) { return centre + Vec2::from_angle(ang) * radius; };
    if (kind == "hex") {
        _scratch.clear();
        for (int i = 0; i < 6; ++i) _scratch.push_back(on(60.0 * i * DEG + rot, r));
        list.polyline(_scratch, ca, w + 1.0, true);
        for (int i = 0; i < 6; ++i) motif(list, "hex", on(60.0 * i * DEG + rot, r), small, rot, cb);
    } else if (kind == "hop") {
        circle(r, s.a.with_alpha(0.6 * a), w);
        for (int i = 0; i < 8; ++i) {
            // The hop comes from the radius, not from a clock: as the ring grows, each heart lifts
            // by up to 4 px in its own phase.
            const Vec2 p = on(45.0 * i * DEG + rot, r) - Vec2{0.0, std::abs(std::sin(0.08 * r + i)) * 4.0};
            motif(list, "heart", p, small, 0.0, i % 2 ? cb : ca);
        }
    } else if (kind == "flame") {
        circle(0.92 * r, s.c.with_alpha(0.7 * a), w);
        for (int i = 0; i < 10; ++i) {
            const double ang = 36.0 * i * DEG + rot;
            // The flame's tip points up at zero rotation, so the added quarter turn makes it point
            // away from the centre.
            motif(list, "flame", on(ang, r), small * (1.0 + 0.3 * std::sin(0.2 * r + 1.7 * i)), ang + PI / 2,
                  i % 2 ? ca : cb);
        }
    } else if (kind == "ripple") {
        // Three circles at r, 0.76 r and 0.52 r, each inner one fainter and thinner.
        for (int j = 0; j < 3; ++j) {
            const Color c = (j == 0 ? s.b : s.a).with_alpha(a * (1.0 - 0.3 * j));
            circle(r * (1.0 - 0.24 * j), c, w + 1.0 - 0.5 * j, 44);
        }
        for (int i = 0; i < 6; ++i) motif(list, "drop", on(60.0 * i * DEG + rot, r), 0.8 * small, 0.0, cb);
    } else if (kind == "spike") {
        for (int i = 0; i < 16; ++i) {
            const double ang = 22.5 * i * DEG + rot;
            motif(list, "spike", on(ang, 0.9 * r), 1.3 * small, ang + PI / 2, i % 2 ? ca : cb);
        }
    } else if (kind == "gear") {
        circle(r, ca, w + 1.0, 48);
        for (int i = 0; i < 12; ++i) {
            const double ang = 30.0 * i * DEG + rot;
            list.line(on(ang, r), on(ang, r + 4.0 + w), cc, 3.0);
        }
        // The stars turn against the teeth at twice their speed, on a smaller circle.
        for (int i = 0; i < 4; ++i) motif(list, "star", on(90.0 * i * DEG - 2.0 * rot, 0.7 * r), small, 0.0, cb);
    } else if (kind == "rune") {
        circle(r, ca, w, 48);
        circle(0.8 * r, s.b.with_alpha(0.7 * a), 1.0, 48);
        // The second triangle is turned by half a circle, and together they form a six-pointed
        // star.
        for (int tri = 0; tri < 2; ++tri) {
            _scratch.clear();
            for (int i = 0; i < 3; ++i) _scratch.push_back(on(120.0 * i * DEG + rot + tri * PI, 0.8 * r));
            list.polyline(_scratch, s.a.with_alpha(0.6 * a), 1.0, true);
        }
        for (int i = 0; i < 8; ++i) motif(list, "rune", on(45.0 * i * DEG - rot, 0.9 * r), 0.8 * small, 0.0, cb);
    } else if (kind == "spiral") {
        // Its own buffer: the motifs below reuse the scratch points.
        _line.clear();
        // 33 points wind 1.6 turns outward from the centre to r.
        for (int i = 0; i <= 32; ++i) {
            const double f = i / 32.0;
            _line.push_back(on(rot + 1.6 * 2.0 * PI * f, r * f));
        }
        list.polyline(_line, ca, w + 1.0);
        for (int j = 0; j < 5; ++j) {
            // Picks points 6, 12, 18, 24 and 30 of the 33, so the shells sit on the line and grow
            // outward. Fewer points above would need smaller steps here.
            motif(list, "shell", _line[static_cast<size_t>(6 * (j + 1))], small * (0.5 + 0.15 * j), 0.0, cb);
        }
    } else {
        circle(r, ca, w);
    }
}

void HeroVfx::_draw(DrawList& list) {
    const bool still = calm();
    for (const Effect& e : _fx_list) {
        // k is the share of the life used, from 0 to 1, and a is the fading rest. An effect
        // without a life counts as finished, which avoids a division by zero.
        const double k = e.ttl > 0.0 ? e.t / e.ttl : 1.0;
        const double a = 1.0 - k;
        const HeroStyle& s = style_of(e.h);
        const double rot = still ? 0.0 : 2.4 * e.t;
        switch (e.k) {
            case Kind::GLOW:
                // Four circles of shrinking radius lie over each other, so the glow is strongest
                // in the middle.
                for (int j = 0; j < 4; ++j) {
                    list.circle(e.p, e.r * (1.0 - 0.22 * j) * (0.8 + 0.2 * a), s.b.with_alpha(0.08 * a + 0.04 * j * a));
                }
                for (int i = 0; i < 6; ++i) {
                    const double ang = 60.0 * i * DEG + 1.5 * rot;
                    // The motifs are drawn inward, from the full radius to 30% of it at the end.
                    motif(list, s.shape, e.p + Vec2::from_angle(ang) * (e.r * (1.0 - 0.7 * k)), 4.0 + 2.0 * a, ang,
                          s.a.with_alpha(a));
                }
                break;
            case Kind::RING: {
                // Opens at a fifth of the radius and grows fast at first: halfway through its life
                // it has reached about 89%.
                const double rr = e.r * (0.2 + 0.8 * ease_out(k, 0.35));
                list.circle(e.p, rr, s.a.with_alpha(0.1 * a));
                pattern(list, s.ring, s.id, e.p, rr, rot, a, e.w);
                break;
            }
            case Kind::TRAIL: {
                const size_t n = e.pts.size();
                // A line needs two points; a dash that has not moved yet shows just its single
                // motif.
                if (n >= 2) {
                    _scratch_cols.clear();
                    for (size_t i = 0; i < n; ++i) {
                        // Opacity climbs from 30% at the oldest point toward full at the newest,
                        // so the trail thins out behind the body.
                        _scratch_cols.push_back(s.a.with_alpha(a * (0.3 + 0.7 * static_cast<double>(i) / n)));
                    }
                    list.polyline_colors(e.pts, _scratch_cols, 6.0 * a + 2.0);
                }
                for (size_t i = 0; i < n; i += 2) {
                    motif(list, s.shape, e.pts[i], 5.0 * a + 1.0, rot + static_cast<double>(i), s.b.with_alpha(a));
                }
                break;
            }
            case Kind::AURA: {
                list.arc(e.p + Vec2{0.0, 8.0}, 10.0 + 14.0 * k, 0.0, 2.0 * PI, 25, e.c.with_alpha(a), 2.0);
                const Color mc = e.c.lerp(s.b, 0.5).with_alpha(a);
                for (int i = 0; i < 4; ++i) {
                    const double ang = 90.0 * i * DEG + rot;
                    // The motifs swing sideways while rising 26 px over the life, staggered by 3
                    // px each.
                    motif(list, s.shape, e.p + Vec2{14.0 * std::cos(ang), 6.0 - 26.0 * k - 3.0 * i}, 3.5, 0.0, mc);
                }
                break;
            }
            case Kind::SHIELD: {
                // The radius pulses between 18 and 22 px, about once every 0.63 s, and the motifs
                // ride on it.
                const double sr = 20.0 + 2.0 * std::sin(10.0 * e.t);
                list.circle(e.p, sr, s.b.with_alpha(0.12 * a));
                list.arc(e.p, sr, 0.0, 2.0 * PI, 33, s.a.with_alpha(a), 2.0);
                for (int i = 0; i < 6; ++i) {
                    const double ang = 60.0 * i * DEG + rot;
                    motif(list, s.shape, e.p + Vec2::from_angle(ang) * sr, 4.0, ang + PI / 2, s.b.with_alpha(a));
                }
                break;
            }
        }
    }
}

}  // namespace fw
