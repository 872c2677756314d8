/*
 * Turns game events into feedback: particle bursts, floating texts, screen shake, hit-stop, slow
 * motion, night tint and weather. The constructor builds the layers and a fixed pool of emitters
 * as child nodes, and _connect then binds the events to them. Handlers mostly start a burst or set
 * a timer, and _process carries the timers forward once a frame. Texts, shake and time effects are
 * counted in real time, because the slow-down caused here would otherwise stretch its own timers.
 * Time scale and camera offset are shared with the rest of the game, so they are put back when an
 * effect ends.
 */
#include "fx/fx.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/render/gradient.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/combat_vfx.hpp"
#include "fx/hero_vfx.hpp"
#include "fx/hit_feel.hpp"
#include "fx/pixel_vfx.hpp"
#include "fx/ui_vfx.hpp"
#include "perf/perf.hpp"

namespace fw {

const std::array<Color, 4> Fx::SPARK_COLORS = {Color::from_hex("ffd6f6"), Color::from_hex("c9f3ff"),
                                               Color::from_hex("fff3a8"), Color::from_hex("d6ffc9")};
const Color Fx::ACCENT = Color::from_hex("ffd86b");
const Color Fx::OUTLINE = Color::from_hex("141b1b");
const Color Fx::SUCCESS = Color::from_hex("8be37f");
const Color Fx::WARN = Color::from_hex("ffb14a");
const Color Fx::DANGER_SHADE = Color::from_hex("7a2430");
const Color Fx::CRIT_FLICKER = Color::from_hex("ff6b5d");

namespace {

// The full night tint. Blue is dimmed less than red and green, so the world turns bluish as well
// as darker.
constexpr double NIGHT_R = 0.55, NIGHT_G = 0.55, NIGHT_B = 0.85;

// The cast cuts off the fraction, so 12.9 with the prefix "+" becomes "+12". The buffer holds any
// 64-bit number with a short prefix.
std::string int_text(double v, const char* prefix = "") {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld", prefix, static_cast<long long>(v));
    return buf;
}

}  // namespace

Fx::Fx(Events& events, Settings& settings, Game& game, const Perf* perf, const Data* data)
    : Node("Fx"), _events(events), _settings(settings), _game(game), _perf(perf) {
    rng.randomize();
    set_process_mode(ProcessMode::ALWAYS);

    // One white dot serves both the bursts and the weather; each emitter tints it with its own
    // colour.
    _dot = Texture::from_image(radial_gradient(8, Gradient::between(Color::WHITE, Color(1.0, 1.0, 1.0, 0.0))));

    // The hit feel first: the later effect layers come after it.
    _hit_feel = add_child(std::make_unique<HitFeel>(*this, events, settings, game, data));
    // The hero layer has to exist before the combat layer, which receives the pointer in its
    // constructor.
    _hero_vfx = add_child(std::make_unique<HeroVfx>(*this, events, settings, game));
    set_hero_style(_hero_vfx, _hero_vfx);
    _combat_vfx = add_child(std::make_unique<CombatVfx>(*this, events, settings, game, data, _hero_vfx));
    set_crit_stars(_combat_vfx, _combat_vfx);
    _pixel_vfx = add_child(std::make_unique<PixelVfx>(*this, events, settings, game, data));

    _text = add_child(std::make_unique<FxTextLayer>(NUM_CAP, nullptr));
    _text->set_z_index(DRAW_ORDER);
    _parts.reserve(PART_CAP);
    // All burst emitters are made here and stay idle until _burst restarts one, so a busy fight
    // creates no nodes.
    for (int i = 0; i < PART_CAP; ++i) {
        auto p = std::make_unique<Particles2D>("Burst");
        p->set_one_shot(true);
        p->set_emitting(false);
        p->set_explosiveness(1.0);
        p->set_texture(_dot);
        p->set_z_index(DRAW_ORDER);
        _parts.push_back(add_child(std::move(p)));
    }
    _night = add_child(std::make_unique<NightTint>());
    auto w = std::make_unique<Particles2D>("Weather");
    w->set_emitting(false);
    w->set_texture(_dot);
    w->set_z_index(DRAW_ORDER);
    _weather = add_child(std::move(w));

    // Bound after the children are built, because the handlers use the emitters, the night tint
    // and the weather without null checks.
    _connect();
    set_process(true);
}

Fx::~Fx() = default;

// --- Settings and limits ------------------------------------------------------

bool Fx::reduced_motion() const {
    return _settings.get_value("reduced_motion", false).as_bool(false);
}

double Fx::particle_factor() const {
    // Read again for each burst, so a changed performance level applies from the next one. Without
    // a Perf object bursts have their full size.
    return _perf ? _perf->particles : 1.0;
}

int Fx::_number_cap() const {
    const int tier = _perf ? _perf->damage_numbers : NUM_CAP;
    // The lower bound of 1 means that a tier of 0 still leaves room for one number.
    return std::clamp(tier, 1, NUM_CAP);
}

// The flag lets a caller tell a missing player from one standing at the origin. It reports the
// player only: with a player but no world it is true and the position is the origin.
Vec2 Fx::_player_pos(bool* present) const {
    const bool has = _game.player() != nullptr;
    if (present) *present = has;
    if (!has) return {};
    WorldAPI* world = _game.world();
    return world ? world->player_pos() : Vec2{};
}

// --- Layers ---------------------------------------------------------------------

void Fx::set_hero_style(HeroStyleSource* source, const Object* owner) {
    // The raw pointer is kept with a weak token of the owner's lifetime, which does not keep the
    // owner alive. Without an owner the token is empty.
    _hero_style = {source, owner ? owner->lifetime() : std::weak_ptr<const void>{}};
}

void Fx::set_crit_stars(CritStarSink* sink, const Object* owner) {
    _crit_stars = {sink, owner ? owner->lifetime() : std::weak_ptr<const void>{}};
}

void Fx::set_textures(TextureCache* textures) {
    _pixel_vfx->set_textures(textures);
}

void Fx::set_kill_sprites(KillSpriteSource* sprites, const Object* owner) {
    _hit_feel->set_sprites(sprites, owner);
    _pixel_vfx->set_sprites(sprites, owner);
}

HeroStyleSource* Fx::hero_style() const {
    return _hero_style.get();
}

Color Fx::hero_col(std::string_view key) const {
    HeroStyleSource* s = _hero_style.get();
    return s ? s->col(key) : Color::WHITE;
}

// --- Bursts -----------------------------------------------------------------------

Particles2D* Fx::emitter(int i) const {
    return i >= 0 && i < static_cast<int>(_parts.size()) ? _parts[static_cast<size_t>(i)] : nullptr;
}

Particles2D* Fx::next_emitter() {
    // Emitters are taken in turn, so the one handed out is the one used longest ago. If its burst
    // is still running, the restart cuts it short.
    Particles2D* p = _parts[static_cast<size_t>(_next_part)];
    _next_part = (_next_part + 1) % PART_CAP;
    return p;
}

Particles2D* Fx::_burst(Vec2 pos, const Color& color, int n, double speed, double life, double size) {
    Particles2D* p = next_emitter();
    // A pooled emitter still holds the settings of its last use, so they are all written again,
    // and before restart.
    p->set_position(pos);
    // The count is cut to a whole number but stays at least 1: 3 particles at a factor of 0.25
    // give 0.75, which would otherwise be none.
    p->set_amount(std::max(1, static_cast<int>(n * particle_factor())));
    p->set_lifetime(life);
    p->set_initial_speed(0.4 * speed, speed);
    p->set_direction({1.0, 0.0});
    p->set_spread(std::numbers::pi);
    p->set_gravity({0.0, 40.0});
    p->set_damping(0.0, 0.0);
    p->set_scale_range(0.6 * size, 1.2 * size);
    p->set_color(color);
    p->set_seed(rng.next_u32());
    p->restart();
    return p;
}

void Fx::hit(Vec2 pos, std::string_view kind) {
    if (kind == "crit") {
        _burst(pos, Color::from_hex("fff3a8"), 6, 60.0, 0.25, 0.8);
    } else if (kind == "summon") {
        // A small violet puff where minions come from.
        _burst(pos, Color::from_hex("c77dff"), 8, 45.0, 0.4, 1.0);
    } else if (kind == "blink") {
        // A quick cyan flash where a blinker leaves and lands.
        _burst(pos, Color::from_hex("7ff6ff"), 7, 70.0, 0.25, 0.9);
    } else {
        // Also reached by any kind not listed above.
        _burst(pos, Color::WHITE, 3, 40.0, 0.25, 0.8);
    }
}

void Fx::death_burst(Vec2 pos, const Color& color, double mult) {
    const Color spark = SPARK_COLORS[static_cast<size_t>(rng.randi_range(0, 3))];
    // The spark takes over the alpha of the base colour first, so the blend shifts the hue without
    // changing the transparency. A mult of 2 gives 20 particles with a top speed of 140.
    _burst(pos, color.lerp(spark.with_alpha(color.a), 0.6), static_cast<int>(10 * mult), 70.0 * mult, 0.55, 1.2);
}

void Fx::celebrate(const Color& color, double power) {
    const Vec2 centre = _player_pos();
    // The fraction of power is dropped for the number of bursts but still counts for speed: 1.5
    // gives one burst at 135, 4.0 gives four at 210, and anything below 1 gives none.
    const int bursts = static_cast<int>(power);
    for (int i = 0; i < bursts; ++i) {
        const Vec2 off{rng.randf_range(-12.0, 12.0), rng.randf_range(-12.0, 12.0)};
        const Color spark = SPARK_COLORS[static_cast<size_t>(rng.randi_range(0, 3))];
        _burst(centre + off, color.lerp(spark.with_alpha(color.a), 0.5), 14, 90.0 + 30.0 * power, 0.9, 1.4);
    }
}

// --- Shake and time -------------------------------------------------------------

double Fx::shake_strength() const {
    // Falls in a straight line from the full amplitude to 0. Before the first shake the duration
    // is 0, which the test keeps out of the division.
    return _shake_dur > 0.0 ? _shake_amp * _shake_left / _shake_dur : 0.0;
}

void Fx::shake(double amount, double duration) {
    double m = _settings.get_value("screenshake", 1.0).as_real(1.0);
    if (reduced_motion()) m *= 0.25;
    if (m <= 0.0) return;
    const double scaled = amount * m;
    // Shakes do not add up; a new one replaces the old unless it is weaker than what is left.
    // Halfway through a shake of 6 the strength is 3, so a 2 is ignored while a 4 takes over.
    if (scaled < shake_strength()) return;
    _shake_amp = scaled;
    // The minimum keeps the later divisions by _shake_dur away from zero.
    _shake_dur = std::max(duration, 0.01);
    _shake_left = _shake_dur;
}

void Fx::hitstop(double duration) {
    if (reduced_motion()) return;
    // Overlapping requests merge into the longer one instead of adding up: 0.05 asked with 0.08
    // left stays 0.08.
    _stop_left = std::max(_stop_left, duration);
}

void Fx::slowmo(double scale, double duration) {
    if (reduced_motion()) return;
    // The newest scale applies at once, while the longer time is kept. A request of 0.35 for 0.5
    // made with 0.8 left runs at 0.35 for 0.8.
    _slow_scale = scale;
    _slow_left = std::max(_slow_left, duration);
}

// Drops all time effects and restores the scale immediately, so the screens after a run do not
// start slowed.
void Fx::_on_run_ended() {
    _stop_left = 0.0;
    _slow_left = 0.0;
    _time_mode = TimeMode::NONE;
    if (SceneTree* t = get_tree()) t->set_time_scale_effects(1.0);
    set_weather("none");
}

void Fx::_step_time(double rd) {
    SceneTree* t = get_tree();
    // Without a tree there is no time scale to set, so the timers are left as they are.
    if (!t) return;
    // Only a frame that actually ran frozen (or slowed) counts against its
    // timer, so a fresh request is never shortened by the frame before it and
    // a hit-stop holds for at least its whole duration in real time.
    if (_time_mode == TimeMode::STOP) {
        _stop_left = std::max(0.0, _stop_left - rd);
    } else if (_time_mode == TimeMode::SLOW) {
        _slow_left = std::max(0.0, _slow_left - rd);
    }
    // A hit-stop goes before slow motion. While it holds, the mode is STOP and _slow_left is not
    // reduced, so the slow motion still has its whole remainder afterwards.
    if (_stop_left > TIME_EPSILON) {
        _time_mode = TimeMode::STOP;
        t->set_time_scale_effects(HITSTOP_SCALE);
    } else if (_slow_left > TIME_EPSILON) {
        _stop_left = 0.0;
        _time_mode = TimeMode::SLOW;
        t->set_time_scale_effects(_slow_scale);
    } else {
        // Clears remainders below TIME_EPSILON, so they cannot lengthen a later request.
        _stop_left = _slow_left = 0.0;
        _time_mode = TimeMode::NONE;
        if (t->time_scale_effects() != 1.0) t->set_time_scale_effects(1.0);
    }
}

void Fx::_step_shake(double rd) {
    if (_shake_left <= 0.0) return;
    // Looked up on each step, since the current camera can change while a shake is running.
    Camera2D* cam = get_tree() ? Canvas::find_current_camera(*get_tree()->root()) : nullptr;
    _shake_left -= rd;
    if (_shake_left <= 0.0) {
        _shake_left = 0.0;
        _shake_amp = 0.0;
        _shake_offset = {};
        // The camera is reset only if this code has moved it, and the last offset would otherwise
        // stay on it.
        if (cam && _shake_applied) cam->set_shake({});
        _shake_applied = false;
        return;
    }
    // The range shrinks with the time left: an amplitude of 6 with 0.2 of 0.8 remaining allows
    // offsets up to 1.5 on each axis.
    const double s = _shake_amp * std::clamp(_shake_left / _shake_dur, 0.0, 1.0);
    _shake_offset = {rng.randf_range(-s, s), rng.randf_range(-s, s)};
    if (cam) {
        cam->set_shake(_shake_offset);
        _shake_applied = true;
    }
}

// --- Night and weather ------------------------------------------------------------

void Fx::set_night(double t, bool at_once) {
    // Normally only the target changes and _step_night fades towards it; at_once skips the fade.
    _night->target = std::clamp(t, 0.0, 1.0);
    if (at_once) _night->color = _night_target_color();
}

Color Fx::night_color() const {
    return _night->shown ? _night->color : Color::WHITE;
}

void Fx::apply_night(Canvas& canvas) const {
    canvas.set_world_modulate(night_color());
}

Color Fx::_night_target_color() const {
    // A target of 0.5 lies halfway between white and full night: 0.775, 0.775, 0.925.
    return Color::WHITE.lerp(Color(NIGHT_R, NIGHT_G, NIGHT_B, 1.0), _night->target);
}

void Fx::_step_night(double dt) {
    // Each step closes a share of the remaining gap, 1 % for a dt of 0.02, so the fade slows as it
    // nears its target. The cap at 1 stops a very long frame from overshooting. This uses game
    // time, so the fade slows down with slow motion.
    _night->color = _night->color.lerp(_night_target_color(), std::min(0.5 * dt, 1.0));
}

void Fx::set_weather(std::string_view kind) {
    // Switched off before anything else, so "none" and a performance level without weather both
    // end with it stopped and reported as "none".
    _weather->set_emitting(false);
    _weather_kind = "none";
    if (kind == "none" || (_perf && !_perf->weather)) return;
    // Stands in for the view size when there is no camera yet; the emission box is not resized
    // later.
    Vec2 view{640.0, 360.0};
    if (SceneTree* t = get_tree()) {
        if (Camera2D* cam = Canvas::find_current_camera(*t->root())) view = cam->visible_rect().size;
    }
    Particles2D& w = *_weather;
    w.set_emission_shape(Particles2D::EmissionShape::BOX);
    w.set_emission_extents(view * 0.6);
    w.set_amount(WEATHER_AMOUNT);
    w.set_one_shot(false);
    w.set_explosiveness(0.0);
    w.set_direction({1.0, 0.0});
    w.set_spread(20.0 * std::numbers::pi / 180.0);
    w.set_damping(0.0, 0.0);
    if (kind == "rain") {
        w.set_lifetime(0.8);
        w.set_gravity({-30.0, 600.0});
        w.set_initial_speed(100.0, 200.0);
        w.set_color(Color(0.7, 0.85, 1.0, 0.6));
        w.set_scale_range(0.3, 0.5);
    } else if (kind == "petals") {
        w.set_lifetime(5.0);
        w.set_gravity({10.0, 12.0});
        w.set_initial_speed(4.0, 12.0);
        w.set_color(Color::from_hex("ffc9e6"));
        w.set_scale_range(0.5, 0.9);
    } else {
        // Every other name ends up here: slow pale dots with a slight upward pull. The name is
        // still stored below as it was given.
        w.set_lifetime(4.0);
        w.set_gravity({0.0, -3.0});
        w.set_initial_speed(2.0, 8.0);
        w.set_color(Color::from_hex("fff3a8"));
        w.set_scale_range(0.5, 1.0);
    }
    w.set_seed(rng.next_u32());
    w.restart();
    _weather_kind = std::string(kind);
}

void Fx::_step_weather() {
    SceneTree* t = get_tree();
    Camera2D* cam = t ? Canvas::find_current_camera(*t->root()) : nullptr;
    if (!cam) return;
    const Rect2 view = cam->visible_rect();
    // Keeps the emitter on the middle of the view's top edge as the camera moves: for a 640 x 360
    // view at the origin that is (320, 0).
    _weather->set_position(view.center() - Vec2{0.0, view.size.y * 0.5});
}

// --- Per frame ----------------------------------------------------------------------

void Fx::_process(double dt) {
    SceneTree* t = get_tree();
    const double scale = t ? t->time_scale() : 1.0;
    // Divides the time scale back out to get real time: a dt of 0.004 at scale 0.25 is 0.016. The
    // minimum divisor avoids a division by zero when time stands still.
    const double rd = dt / std::max(scale, MIN_SCALE_DIVISOR);
    _step_time(rd);
    _step_texts(rd);
    _step_shake(rd);
    _step_weather();
    _step_night(dt);
}

// --- Events ---------------------------------------------------------------------------

void Fx::_connect() {
    Events& e = _events;
    e.damage_number.connect(this, [this](Vec2 pos, double amount, bool crit) {
        // Critical hits are shown even with damage numbers switched off.
        if (!crit && !_settings.get_value("show_damage_numbers", true).as_bool(true)) {
            // The hit's target must not leak into the next number.
            _hit_id = -1;
            _hit_el.clear();
            return;
        }
        damage_number(pos, amount, crit);
    });
    e.enemy_damaged.connect(this, [this](int64_t id, const DamageInfo& info, double) {
        // Held for the damage number that belongs to this hit, since that event carries no target
        // or element. A hit without an element passes on its status instead.
        _hit_id = id;
        _hit_el = info.element.empty() ? info.status : info.element;
    });
    e.screen_shake.connect(this, [this](double amount, double duration) { shake(amount, duration); });
    e.hitstop.connect(this, [this](double duration) { hitstop(duration); });
    e.elite_killed.connect(this, [this](const std::string&, Vec2 pos) {
        death_burst(pos, Color::from_hex("fff3a8"), 2.0);
        shake(3.0, 0.2);
    });
    e.player_damaged.connect(this, [this](double, const std::string&) { shake(3.0, 0.15); });
    e.player_healed.connect(this, [this](double amount) {
        bool present = false;
        const Vec2 at = _player_pos(&present);
        if (!present) return;
        _spawn_text(at - Vec2{0.0, 14.0}, int_text(amount, "+"), SUCCESS, 1.15, 0.8);
    });
    e.seed_collected.connect(this, [this](int64_t amount, Vec2 pos) {
        _spawn_text(pos - Vec2{0.0, 6.0}, int_text(static_cast<double>(amount), "+"), Color::from_hex("7df3ff"), 0.8,
                    0.6);
    });
    e.pickup_collected.connect(this, [this](const std::string& kind, double amount, Vec2 pos) {
        // Other kinds of pickup show no text.
        if (kind != "gold") return;
        _spawn_text(pos - Vec2{0.0, 6.0}, int_text(amount, "+"), Color::from_hex("ffd54a"), 0.9, 0.6);
    });
    e.level_up.connect(this, [this](int64_t) {
        celebrate(Color::from_hex("fff3a8"), 2.0);
        slowmo(0.35, 0.5);
    });
    e.weapon_evolved.connect(this, [this](const std::string&, const std::string&) {
        celebrate(Color::from_hex("ff9df5"), 3.0);
        shake(5.0, 0.4);
        slowmo(0.3, 0.7);
    });
    e.container_opened.connect(this, [this](const std::string&, int64_t, const Var&) {
        celebrate(Color::from_hex("ffe08a"), 1.5);
        shake(2.0, 0.15);
    });
    e.container_failed.connect(this, [this](const std::string&, int64_t) { shake(1.5, 0.1); });
    e.boss_spawned.connect(this, [this](const std::string&, int64_t id) {
        // The director also announces failed spawns (id 0 or less): no boss came.
        if (id <= 0) return;
        shake(6.0, 0.8);
        announce("A Grumble approaches!", Color::from_hex("ff9df5"));
    });
    e.boss_defeated.connect(this, [this](const std::string&) {
        celebrate(Color::WHITE, 4.0);
        slowmo(0.25, 1.0);
        shake(6.0, 0.5);
    });
    e.miniboss_defeated.connect(this, [this](const std::string&) {
        celebrate(Color::from_hex("fff3a8"), 2.5);
        slowmo(0.4, 0.5);
    });
    // Nights deepen by stage: index 0 is full day, 2 is half, and from 4 on the clamp in set_night
    // holds it at full night.
    e.stage_started.connect(this, [this](int64_t index) { set_night(static_cast<double>(index) / 4.0); });
    e.navigate.connect(this, [this](const std::string& screen, const Var&) {
        if (screen == "run") return;
        // Outside the run the tint is removed at once. Target and colour must both be reset, or
        // _step_night would fade back to the old target.
        _night->target = 0.0;
        _night->color = Color::WHITE;
    });
    e.revived.connect(this, [this]() { celebrate(Color::from_hex("c9f3ff"), 3.0); });
    e.run_ended.connect(this, [this](const Var&) { _on_run_ended(); });
}

UiVfx* Fx::ui_vfx() const {
    return _ui_vfx.get();
}

UiVfx* Fx::set_ui_vfx(std::unique_ptr<UiVfx> vfx) {
    // The old layer is freed through its parent, the CanvasLayer made for it below, so that no
    // empty layer stays behind. The removal is queued, but ui_vfx already returns the new one when
    // this method ends.
    if (UiVfx* old = _ui_vfx.get()) old->get_parent()->queue_free();
    auto layer = std::make_unique<CanvasLayer>(UiVfx::LAYER, "UiVfxLayer");
    // The layer owns the effect and this node owns the layer; the pointer returned and the weak
    // reference own nothing.
    UiVfx* v = layer->add_child(std::move(vfx));
    add_child(std::move(layer));
    _ui_vfx = WeakRef<UiVfx>(v);
    return v;
}

}  // namespace fw
