/*
 * Turns combat and progress events into short-lived records (animations, gibs, scorch marks,
 * embers) and two decaying strengths, the flash and the surge. The event handlers and `_late` add
 * records under caps that follow the particle factor; `_process` ages them, drops the expired ones
 * and asks each surface to redraw. Drawing reads that shared state and changes none of the
 * records: the layer itself paints gibs and plain animations, while three `Surface` items call
 * back for glow, ground and screen. The ground surface belongs to the run's world, so it is
 * checked every frame and made again when the world changes.
 */
#include "fx/pixel_vfx.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/enemy_state.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "fx/hit_feel.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;
const Color DANGER = Color::from_hex("ff7b7b");
const Color DEBRIS = Color::from_hex("3b2a3f");

// Matches whole names exactly, so a type such as "waves" would not count as a surge.
bool is_surge(std::string_view type) {
    for (std::string_view s : {"wave", "swarm", "surge", "horde", "rush", "ring"}) {
        if (s == type) return true;
    }
    return false;
}

}  // namespace

// Rows stand in the order of the `Sheet` enum, because a key is used directly as the index here.
// The number is how many equal frames lie side by side in the image; `draw_sheet` divides the
// width by it.
const std::array<PixelVfx::SheetInfo, PixelVfx::SHEET_COUNT> PixelVfx::SHEETS = {{
    {"pop", "vfx_pop", 8},
    {"fire", "vfx_fireball", 10},
    {"shock", "vfx_shock", 6},
    {"scorch", "vfx_scorch", 4},
    {"gib", "vfx_gibs", 8},
    {"bolt", "vfx_bolt", 6},
    {"ember", "vfx_ember", 4},
    {"pillar", "vfx_pillar", 8},
    {"rune", "vfx_rune", 8},
    {"star", "vfx_hit_star", 6},
}};

const Color PixelVfx::WARM{1.0, 0.95, 0.85, 1.0};

// One drawing surface of the layer: it hands its drawing back to the layer
// while the layer lives.
class PixelVfx::Surface : public CanvasItem {
public:
    enum class Role { GLOW, GROUND, SCREEN };
    Surface(PixelVfx& owner, Role role) : CanvasItem("PixelVfxSurface"), _owner(owner), _role(role) {
        // The ground surface sits in the world's tree, not under the owner, so the two can be
        // destroyed in either order. The weak handle lets `_draw` notice that the owner is gone
        // before it touches `_owner`.
        _life = owner.lifetime();
    }

protected:
    void _draw(DrawList& list) override {
        if (_life.expired()) return;
        switch (_role) {
            case Role::GLOW:
                list.set_blend(BlendMode::ADDITIVE);
                _owner.draw_glow(list);
                break;
            case Role::GROUND:
                _owner.draw_ground(list);
                break;
            case Role::SCREEN: {
                SceneTree* t = get_tree();
                Camera2D* cam = t ? Canvas::find_current_camera(*t->root()) : nullptr;
                Vec2 size = cam ? cam->viewport_size() : Vec2{};
                // Without a current camera, or with an empty viewport, the overlay still needs a
                // size to cover.
                if (size.x <= 0.0 || size.y <= 0.0) size = {640.0, 360.0};
                _owner.draw_screen(list, size);
                break;
            }
        }
    }

private:
    PixelVfx& _owner;
    Role _role;
    std::weak_ptr<const void> _life;
};

PixelVfx::PixelVfx(Fx& fx, Events& events, Settings& settings, Game& game, const Data* data)
    : CanvasItem("PixelVfx"), _fx(fx), _settings(settings), _game(game), _data(data) {
    set_process_mode(ProcessMode::ALWAYS);
    set_z_index(Fx::DRAW_ORDER + 7);
    _overkilled.reserve(OVERKILL_MARKS);
    // These match the caps at a particle factor of 1: 24 + 56 = 80 animations, 40 + 120 = 160
    // gibs, 16 + 32 = 48 scorches and 16 + 40 = 56 embers. Up to that factor the lists do not
    // reallocate during play.
    _anims.reserve(80);
    _gibs.reserve(160);
    _scorches.reserve(48);
    _embers.reserve(56);
    _glow = add_child(std::make_unique<Surface>(*this, Surface::Role::GLOW));
    auto layer = std::make_unique<CanvasLayer>(SCREEN_LAYER, "PixelVfxScreen");
    _screen = add_child(std::move(layer));
    _screen_item = _screen->add_child(std::make_unique<Surface>(*this, Surface::Role::SCREEN));

    events.enemy_damaged.connect(this, [this](int64_t id, const DamageInfo&, double) { on_enemy_damaged(id); });
    events.enemy_killed.connect(this, [this](int64_t id, const std::string& def_id, Vec2 pos, const std::string&) {
        on_enemy_killed(id, def_id, pos);
    });
    events.level_up.connect(this, [this](int64_t) { on_level_up(); });
    events.stage_timeline_event.connect(this, [this](const Var& ev) { on_timeline_event(ev); });
    set_process(true);
}

PixelVfx::~PixelVfx() = default;

void PixelVfx::set_sprites(KillSpriteSource* sprites, const Object* owner) {
    // The raw pointer is kept only together with an owner whose lifetime can be watched. Without
    // one both are cleared, and an empty weak pointer counts as expired in `on_enemy_killed`.
    _sprites = owner ? sprites : nullptr;
    _sprites_life = owner ? owner->lifetime() : std::weak_ptr<const void>{};
}

// --- Settings and caps --------------------------------------------------------------

double PixelVfx::_q() const {
    return _fx.particle_factor();
}
bool PixelVfx::_reduced() const {
    return _settings.get_value("reduced_effects", false).as_bool(false);
}
bool PixelVfx::_calm() const {
    return _settings.get_value("reduced_motion", false).as_bool(false);
}
int PixelVfx::anim_cap() const {
    // The fixed part keeps effects visible on low tiers: a factor of 0.5 gives 24 + 28 = 52, and a
    // factor of 0 still leaves 24.
    return static_cast<int>(24 + 56 * _q());
}
int PixelVfx::gib_cap() const {
    return static_cast<int>(40 + 120 * _q());
}
int PixelVfx::scorch_cap() const {
    return static_cast<int>(16 + 32 * _q());
}
double PixelVfx::_rand(double a, double b) {
    return _fx.rng.randf_range(a, b);
}

// Yields a zero vector when there is no player, which is also a valid position, so callers have to
// test `present` before using the result.
Vec2 PixelVfx::_player_pos(bool* present) const {
    // The spawned hero body first; the run's own player otherwise.
    if (const EffectBody* body = _fx.hero_vfx() ? _fx.hero_vfx()->body() : nullptr) {
        if (present) *present = true;
        return body->body_pos();
    }
    WorldAPI* world = _game.world();
    const bool has = _game.player() && world;
    if (present) *present = has;
    return has ? world->player_pos() : Vec2{};
}

// --- Sheets -------------------------------------------------------------------------

TextureRef PixelVfx::tex(Sheet key) {
    if (key >= SHEET_COUNT) return nullptr;
    if (!_tex_tried[key] && _textures) {
        // Set before the load, so a missing file costs one attempt and not one per drawn frame.
        // Calls made before `set_textures` leave the flag alone and can succeed later.
        _tex_tried[key] = true;
        _tex[key] = _textures->get("assets/fx/" + std::string(SHEETS[key].file) + ".png");
    }
    return _tex[key];
}

// Draws a frame centred on `pos`. A `frame` of 0 or more picks a fixed picture; otherwise the
// progress `k` from 0 to 1 picks it. With 8 frames, k = 0.5 shows frame 4, and k = 1 would give 8,
// which the clamp brings back to 7.
void PixelVfx::draw_sheet(DrawList& list, Sheet key, Vec2 pos, double k, double size, double rot, const Color& col,
                          Vec2 sq, int frame) {
    const TextureRef t = tex(key);
    if (!t || t->width() <= 0 || t->height() <= 0) return;
    const int n = SHEETS[key].frames;
    const double fw = static_cast<double>(t->width()) / n;
    const int f = frame >= 0 ? std::min(frame, n - 1) : std::clamp(static_cast<int>(k * n), 0, n - 1);
    const double h = t->height();
    // The longer side of the frame becomes `size` and the proportions stay: a 32 by 48 frame at
    // size 96 is scaled by 2 to 64 by 96. `sq` then squashes each axis on top of that.
    const double s = size / std::max(fw, h);
    const Transform2D xf = Transform2D::make(pos, rot, {sq.x * s, sq.y * s});
    list.texture_rect(t, xf, Rect2(-fw / 2.0, -h / 2.0, fw, h), Rect2(f * fw, 0.0, fw, h), col);
}

bool PixelVfx::play(Sheet key, Vec2 pos, double ttl, double size, const Color& col, bool glow) {
    return play(key, pos, ttl, size, col, glow, Extra{});
}

// At the cap a plain request is refused, while a vip one pushes out the front entry, the one added
// longest ago, even if that is vip too. The list therefore has to stay in order of arrival.
bool PixelVfx::play(Sheet key, Vec2 pos, double ttl, double size, const Color& col, bool glow, const Extra& extra) {
    if (static_cast<int>(_anims.size()) >= anim_cap()) {
        if (!extra.vip || _anims.empty()) return false;
        _anims.erase(_anims.begin());
    }
    Anim& a = _anims.emplace_back();
    a.k = key;
    a.p = pos;
    // A delay is stored as a negative age. The draw methods skip ages below 0, and `ttl` is
    // measured from 0, so a delayed animation still plays in full.
    a.t = -extra.delay;
    a.ttl = ttl;
    a.s = size;
    a.c = col;
    a.glow = glow;
    a.sq = extra.sq;
    a.off = extra.off;
    a.vip = extra.vip;
    // A body is followed only if it has an object whose lifetime can be watched; otherwise the
    // animation stays at `pos`.
    if (extra.n && extra.n->body_object()) {
        a.n = extra.n;
        a.life = extra.n->body_object()->lifetime();
    }
    return true;
}

// Overlapping flashes do not add up: the stronger strength stays, but the colour is taken from the
// latest call. Either accessibility setting suppresses the flash.
void PixelVfx::flash(const Color& c, double a) {
    if (_calm() || _reduced()) return;
    _flash = std::max(_flash, a);
    _flash_col = c;
}

// --- Pieces ---------------------------------------------------------------------------

void PixelVfx::_spawn_gibs(Vec2 pos, int n, const Color& c, double speed) {
    // Crowded late runs throw up to 60 percent more pieces. Five requested at factor 1 and
    // intensity 0.5 give 5 * 1.3 = 6.5, cut to 6.
    const int count = static_cast<int>(n * _q() * (1.0 + 0.6 * intensity));
    const int cap = gib_cap();
    for (int i = 0; i < count; ++i) {
        if (static_cast<int>(_gibs.size()) >= cap) _gibs.erase(_gibs.begin());
        Gib g;
        // With y growing downwards, these angles all point into the upper half, so pieces burst up
        // before gravity pulls them back.
        g.v = Vec2::from_angle(_rand(-0.95 * PI, -0.05 * PI)) * speed * _rand(0.5, 1.1);
        g.p = pos + Vec2{_rand(-4.0, 4.0), _rand(-4.0, 2.0)};
        // Each piece has its own floor, 2 to 12 below the kill. The start lies at most 2 below it,
        // so no piece begins under its floor.
        g.y0 = pos.y + _rand(2.0, 12.0);
        g.ttl = _rand(0.7, 1.2);
        g.f = static_cast<int>(_fx.rng.randi_range(0, 7));
        g.c = c.lerp(Color::WHITE, _rand(0.0, 0.2));
        g.r = _rand(0.0, 2.0 * PI);
        g.w = _rand(-12.0, 12.0);
        g.s = _rand(6.0, 10.0);
        _gibs.push_back(g);
    }
}

void PixelVfx::_scorch(Vec2 pos, double size) {
    if (_reduced()) return;
    if (static_cast<int>(_scorches.size()) >= scorch_cap()) _scorches.erase(_scorches.begin());
    _scorches.push_back({pos + Vec2{0.0, 4.0}, 0.0, static_cast<int>(_fx.rng.randi_range(0, 3)), size});
}

// Plays one large blast, then `stages` smaller ones spread evenly over `span` seconds. With 5
// stages over 0.4 s they start at 0.08, 0.16, 0.24, 0.32 and 0.4. Fireballs and shockwaves are vip
// and get in even when the list is full; the pops beside them may be dropped.
void PixelVfx::_staged(Vec2 pos, const Color& c, double px, int stages, double span) {
    Extra vip;
    vip.vip = true;
    play(FIRE, pos, 0.6, 1.7 * px, Color::WHITE, false, vip);
    play(SHOCK, pos, 0.45, 4.0 * px, c.lerp(Color::WHITE, 0.6).with_alpha(0.9), true, vip);
    Extra late = vip;
    late.delay = span / 2.0;
    play(SHOCK, pos, 0.6, 6.0 * px, Color::WHITE.with_alpha(0.6), true, late);
    for (int i = 0; i < stages; ++i) {
        const Vec2 o = Vec2::from_angle(_rand(0.0, 2.0 * PI)) * px * _rand(0.4, 1.3);
        Extra e = vip;
        e.delay = span * (i + 1) / stages;
        play(FIRE, pos + o, 0.5, px * _rand(0.8, 1.3), Color::WHITE, false, e);
        Extra pop;
        pop.delay = e.delay;
        play(POP, pos + o, 0.4, 1.4 * px, c.lerp(Color::WHITE, 0.4), false, pop);
    }
    if (!_reduced()) {
        _spawn_gibs(pos, 10 + 2 * stages, c, 240.0);
        _spawn_gibs(pos, 6, DEBRIS, 200.0);
        _scorch(pos, 2.0 * px);
    }
}

// --- Events -----------------------------------------------------------------------------

void PixelVfx::on_enemy_damaged(int64_t id) {
    // none
    WorldAPI* world = _game.world();
    if (!world) return;
    const EnemyState* st = world->enemies().find(static_cast<int32_t>(id));
    // The excess damage must reach half of the full health. With `max_hp` 100, a hit that leaves
    // -50 is marked and one that leaves -49 is not. `on_enemy_killed` uses the mark up, so the
    // damage has to be reported before the kill.
    if (!st || st->hp > 0.0 || -st->hp < OVERKILL * st->max_hp) return;
    // Marks whose kills never came (a despawn) must not pile up.
    if (_overkilled.size() >= OVERKILL_MARKS) _overkilled.clear();
    if (!overkill_marked(id)) _overkilled.push_back(id);
}

void PixelVfx::on_enemy_killed(int64_t id, const std::string& def_id, Vec2 pos) {
    const bool boss = _data && _data->has("bosses", def_id);
    // Bosses and enemies are looked up in separate tables. An id without an enemy entry has no
    // definition here, so its size falls back to 20 and its colour to the tint.
    std::shared_ptr<const EnemyDef> d = _data && _data->has("enemies", def_id) ? _data->enemy(def_id) : nullptr;
    const bool elite = !boss && d && d->tier != "normal";
    // Reads and removes the mark in one step. It comes before the tier branches so that early
    // returns cannot leave a mark behind.
    const bool over = std::erase(_overkilled, id) > 0;

    // The hue comes from the id's hash, so a kind keeps the same colour from kill to kill: a
    // remainder of 90 gives hue 0.25.
    const Color tint = Color::from_hsv((string_hash(def_id) % 360) / 360.0, 0.5, 0.95);
    Color c = tint;
    KillSpriteSource* sprites = _sprites_life.expired() ? nullptr : _sprites;
    HitFeel* feel = _fx.hit_feel();
    if (feel && d) c = feel->_colour(def_id, sprites ? sprites->tex(*d, tint) : nullptr, tint);
    const double px = d && sprites ? sprites->enemy_px(*d) : 20.0;

    if (boss) {
        _staged(pos, c, std::max(px, 56.0), 9, 1.1);
        flash(WARM, 0.6);
        _fx.shake(7.0, 0.5);
        return;
    }
    if (elite) {
        _staged(pos, c, std::max(px, 36.0), 5, 0.4);
        flash(WARM, 0.32);
        return;
    }
    ++_kills;
    // From the ninth normal kill of a frame on, nothing is shown unless it was an overkill. Bosses
    // and elites have returned above and do not use up this allowance.
    if (_kills > KILLS_PER_FRAME && !over) return;
    play(POP, pos, 0.42, 1.9 * px, c.lerp(Color::WHITE, 0.35), true);
    if (_reduced()) return;
    const double crowd = feel ? feel->crowd : 0.0;
    // In dense crowds the shock ring is left out and fewer gibs fly, because many kills then
    // overlap; an overkill keeps its ring.
    if (crowd < 0.6 || over) play(SHOCK, pos, 0.3, 2.4 * px, c.lerp(Color::WHITE, 0.6).with_alpha(0.55), true);
    _spawn_gibs(pos, crowd < 0.5 ? 5 : 2, c, 150.0);
    _scorch(pos, 1.1 * px);
    if (!over) return;
    Extra vip;
    vip.vip = true;
    play(FIRE, pos, 0.5, 2.2 * px, Color::WHITE, false, vip);
    for (int i = 0; i < 3; ++i) {
        // Three bursts stand a third of a turn apart, each shifted by up to 1 radian, and go off
        // after 0.07, 0.14 and 0.21 s. They are not vip, unlike the central fireball.
        const Vec2 o = Vec2::from_angle(2.0 * PI * i / 3.0 + _rand(0.0, 1.0)) * px * _rand(0.7, 1.1);
        Extra e;
        e.delay = 0.07 * (i + 1);
        play(FIRE, pos + o, 0.42, 1.4 * px, Color::WHITE, false, e);
        play(POP, pos + o, 0.36, 1.3 * px, c.lerp(Color::WHITE, 0.4), false, e);
    }
    _fx.shake(1.5, 0.1);
}

void PixelVfx::on_level_up() {
    bool present = false;
    const Vec2 at = _player_pos(&present);
    if (!present) return;
    const EffectBody* body = _fx.hero_vfx() ? _fx.hero_vfx()->body() : nullptr;
    auto crown = [&](Sheet k, double ttl, double size, const Color& c, bool glow, Vec2 off, Vec2 sq) {
        Extra e;
        e.vip = true;
        // Null when the position came from the run's player instead of a hero body; the crown then
        // stays where the level-up happened.
        e.n = body;
        e.off = off;
        e.sq = sq;
        play(k, at, ttl, size, c, glow, e);
    };
    crown(PILLAR, 1.1, 150.0, Fx::ACCENT.lerp(Color::WHITE, 0.5).with_alpha(0.85), true, {0.0, -65.0}, {1.0, 1.0});
    // A vertical squash of 0.5 makes the circle look as if it lay flat around the feet.
    crown(RUNE, 1.1, 64.0, Fx::ACCENT.with_alpha(0.9), true, {0.0, 8.0}, {1.0, 0.5});
    crown(STAR, 0.5, 72.0, Color::WHITE, false, {0.0, -10.0}, {1.0, 1.0});
    crown(SHOCK, 0.5, 110.0, Fx::ACCENT.with_alpha(0.8), true, {0.0, 6.0}, {1.0, 0.55});
    flash(Fx::ACCENT.lerp(Color::WHITE, 0.6), 0.18);
}

void PixelVfx::on_timeline_event(const Var& ev) {
    // A new surge restarts the time and does not add to what is left.
    if (is_surge(ev.get("type").as_string())) _surge = SURGE_TIME;
}

// --- Frames -------------------------------------------------------------------------------

void PixelVfx::_ensure_ground() {
    WorldAPI* world = _game.world();
    if (!world) return;
    // The address alone is not enough, since a new world may be allocated where an old one was
    // freed. The lifetime tells the two apart.
    const bool same_world = _ground_world == world && !_ground_world_life.expired();
    if (_ground.alive() && same_world) return;
    Node* g = world->add_to_layer(std::make_unique<Surface>(*this, Surface::Role::GROUND), WorldAPI::LAYER_GROUND);
    _ground = WeakRef<Node>(g);
    _ground_world = world;
    _ground_world_life = world->lifetime();
}

void PixelVfx::_process(double dt) {
    _clock += dt;
    // Gives the next batch of kills its full allowance again.
    _kills = 0;
    // A strength of 0.6 is gone after 0.24 s.
    _flash = std::max(0.0, _flash - 2.5 * dt);
    _surge = std::max(0.0, _surge - dt);

    WorldAPI* world = _game.world();
    const int n = world ? world->enemy_count() : 0;
    // Crowd and run time add up: 110 enemies after 300 s give 0.5 + 0.25 = 0.75. Outside a run it
    // is 0, which also ends the late effects.
    intensity = world ? std::clamp(n / 220.0 + _game.run_time / 1200.0, 0.0, 1.0) : 0.0;
    // Holding the time at 0.5 or more keeps the vignette at no less than half strength for as long
    // as the crowd lasts.
    if (n > 160) _surge = std::max(_surge, 0.5);
    _ensure_ground();

    // Runs backwards so that erasing an entry does not shift one still to be visited. Erasing in
    // place keeps the order of arrival that `play` relies on.
    for (size_t i = _anims.size(); i-- > 0;) {
        Anim& a = _anims[i];
        a.t += dt;
        // Once the body is gone the animation finishes at the last position it was given.
        if (a.n && !a.life.expired()) a.p = a.n->body_pos();
        if (a.t >= a.ttl) _anims.erase(_anims.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (Gib& g : _gibs) {
        g.t += dt;
        // After its second bounce a piece lies still, but its age has already advanced, so it
        // still fades and expires.
        if (g.b >= 2) continue;
        g.v.y += 600.0 * dt;
        g.p += g.v * dt;
        g.r += g.w * dt;
        // Only a falling piece bounces. It keeps 35 percent of its vertical speed, so landing at
        // 200 sends it up at 70, with sideways speed and spin halved.
        if (g.p.y > g.y0 && g.v.y > 0.0) {
            g.p.y = g.y0;
            g.v = {0.5 * g.v.x, -0.35 * g.v.y};
            g.w *= 0.5;
            ++g.b;
        }
    }
    std::erase_if(_gibs, [](const Gib& g) { return g.t >= g.ttl; });
    for (Scorch& s : _scorches) s.t += dt;
    std::erase_if(_scorches, [](const Scorch& s) { return s.t >= SCORCH_TTL; });
    _late(dt);

    queue_redraw();
    _glow->queue_redraw();
    _screen_item->queue_redraw();
    // The world owns this node, so the weak reference may be empty, for instance outside a run.
    if (auto* g = dynamic_cast<CanvasItem*>(_ground.get())) g->queue_redraw();
}

void PixelVfx::_late(double dt) {
    bool present = false;
    const Vec2 player = _player_pos(&present);
    // Either a high intensity or the third stage is enough. Falling out of this state clears the
    // embers at once, while `bolt_timer` keeps its remaining time.
    const bool late = intensity > 0.55 || _game.stage >= 3;
    if (!late || _reduced() || !present) {
        _embers.clear();
        return;
    }
    Rect2 view = _game.world()->view_rect();
    SceneTree* t = get_tree();
    if (Camera2D* cam = t ? Canvas::find_current_camera(*t->root()) : nullptr) view = cam->visible_rect();
    const double left = view.position.x, top = view.position.y;
    const double bottom = top + view.size.y, right = left + view.size.x;

    // Intensity 0.75 at factor 1 asks for 16 + 30 = 46. The loop only tops the list up: if the
    // number drops, the extra embers stay until the list is cleared.
    const auto wanted = static_cast<size_t>((16.0 + 40.0 * intensity) * _q());
    while (_embers.size() < wanted) {
        Ember e;
        e.p = {_rand(left, right), bottom + _rand(0.0, 40.0)};
        e.v = {_rand(-10.0, 10.0), -_rand(18.0, 40.0)};
        e.ph = _rand(0.0, 2.0 * PI);
        e.f = static_cast<int>(_fx.rng.randi_range(0, 3));
        _embers.push_back(e);
    }
    for (Ember& e : _embers) {
        // The sine adds a sideways speed of up to 12, and each ember's own phase keeps them from
        // swaying in step.
        e.p += (e.v + Vec2{12.0 * std::sin(1.3 * _clock + e.ph), 0.0}) * dt;
        const bool above = e.p.y < top - 10.0;
        const bool out = e.p.x < left - 60.0 || e.p.x > right + 60.0 || e.p.y > bottom + 60.0;
        // Embers that leave the view are put back below its lower edge, so the number holds steady
        // without new entries, also when the camera moves on.
        if (above || out) e.p = {_rand(left, right), bottom + _rand(0.0, 20.0)};
    }

    bolt_timer -= dt;
    if (bolt_timer > 0.0) return;
    // Strikes come faster as intensity rises: 2.5 to 5 s apart at 0.5, but 5 to 10 s at 0, which
    // stage 3 allows.
    bolt_timer = _rand(2.5, 5.0) / (0.5 + intensity);
    const Vec2 at = player + Vec2{_rand(-0.4, 0.4) * view.size.x, _rand(-0.3, 0.35) * view.size.y};
    Extra vip;
    vip.vip = true;
    // Sheets are drawn centred, so lifting a bolt of height 150 by 75 puts its lower end on the
    // struck spot, where the ring and scorch appear.
    play(BOLT, at - Vec2{0.0, 75.0}, 0.4, 150.0, Color::WHITE, false, vip);
    Extra flat;
    flat.sq = {1.0, 0.5};
    play(SHOCK, at, 0.3, 48.0, Fx::ACCENT.with_alpha(0.8), true, flat);
    _scorch(at, 22.0);
    flash(Color(0.85, 0.9, 1.0, 1.0), 0.12);
}

// --- Drawing --------------------------------------------------------------------------------

void PixelVfx::_draw(DrawList& list) {
    for (const Gib& g : _gibs) {
        // Opaque until the last 0.3 s, then fading to nothing. The picture stays fixed, since
        // progress is passed as 0 along with an explicit frame.
        draw_sheet(list, GIB, g.p, 0.0, g.s, g.r, g.c.with_alpha(std::clamp((g.ttl - g.t) / 0.3, 0.0, 1.0)), {1.0, 1.0},
                   g.f);
    }
    for (const Anim& a : _anims) {
        if (a.glow || a.t < 0.0) continue;
        draw_sheet(list, a.k, a.p + a.off, a.t / a.ttl, a.s, 0.0, a.c, a.sq);
    }
}

void PixelVfx::draw_glow(DrawList& list) {
    for (const Anim& a : _anims) {
        if (!a.glow || a.t < 0.0) continue;
        draw_sheet(list, a.k, a.p + a.off, a.t / a.ttl, a.s, 0.0, a.c, a.sq);
    }
    for (const Ember& e : _embers) {
        // The alpha swings between 0.2 and 1, shifted by each ember's phase so that they twinkle
        // separately.
        draw_sheet(list, EMBER, e.p, 0.0, 9.0, 0.0, Color::WHITE.with_alpha(0.6 + 0.4 * std::sin(6.0 * _clock + e.ph)),
                   {1.0, 1.0}, e.f);
    }
}

void PixelVfx::draw_ground(DrawList& list) {
    for (const Scorch& s : _scorches) {
        // Holds at 0.8 until 2 s remain, then fades: at age 6 of 7 it is 0.8 * 0.5 = 0.4.
        const double a = 0.8 * std::clamp((SCORCH_TTL - s.t) / 2.0, 0.0, 1.0);
        draw_sheet(list, SCORCH, s.p, 0.0, s.s, 0.0, Color::WHITE.with_alpha(a), {1.0, 1.0}, s.f);
    }
}

double PixelVfx::vignette_alpha() const {
    if (_surge <= 0.0 || _reduced()) return 0.0;
    // Full strength until the last second of a surge, then fading with it. The pulse runs between
    // 0.18 and 0.42; reduced motion holds it at 0.3.
    return std::min(_surge, 1.0) * (_calm() ? 0.3 : 0.3 + 0.12 * std::sin(5.0 * _clock));
}

void PixelVfx::draw_screen(DrawList& list, Vec2 screen) {
    if (_flash > 0.0) list.rect(Rect2(0.0, 0.0, screen.x, screen.y), _flash_col.with_alpha(0.5 * _flash));
    const double a = vignette_alpha();
    if (a <= 0.0) return;
    // Six nested frames approximate a gradient. At 640 by 360 the edge is 79.2 deep and each band
    // 13.2, with the alpha falling from `a` outside to a sixth of it inside.
    const double e = 0.22 * std::min(screen.x, screen.y);
    const double band = e / 6.0;
    for (int j = 0; j < 6; ++j) {
        const Color c = DANGER.with_alpha(a * (1.0 - j / 6.0));
        const double in = j * band;
        list.rect(Rect2(in, in, screen.x - 2.0 * in, band), c);
        list.rect(Rect2(in, screen.y - in - band, screen.x - 2.0 * in, band), c);
        // The side strips start below the top strip and end above the bottom one. Overlapping
        // corners would blend twice and stand out darker.
        list.rect(Rect2(in, in + band, band, screen.y - 2.0 * in - 2.0 * band), c);
        list.rect(Rect2(screen.x - in - band, in + band, band, screen.y - 2.0 * in - 2.0 * band), c);
    }
}

}  // namespace fw
