// The run's sky tint, night light, ambient emitters and lightning.

#include "spectacle/spectacle_ambience.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/point_light_2d.hpp"
#include "fx/fx.hpp"
#include "perf/perf.hpp"
#include "player/player.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_flash.hpp"
#include "spectacle/spectacle_tex.hpp"

namespace fw {

const std::array<const char*, 5> SpectacleAmbience::BIOMES = {"meadow", "mushroom", "shore", "frost", "candy"};
const Color SpectacleAmbience::BOSS_COL{0.85, 0.55, 0.8};
const Color SpectacleAmbience::DAWN_COL{1.0, 0.95, 0.85};
const Color SpectacleAmbience::LIGHT_COL{1.0, 0.92, 0.75};

namespace {

struct SkyRow {
    Color start, mid, end;
};
// One row per biome, in the order of BIOMES; biome_index picks the row, so both tables and
// DEFAULT_KIND must be reordered together.
const std::array<SkyRow, 5> SKY = {{
    {{1.0, 0.93, 0.86}, {0.66, 0.68, 0.95}, {0.46, 0.48, 0.86}},
    {{0.96, 0.86, 1.0}, {0.68, 0.56, 0.92}, {0.5, 0.4, 0.8}},
    {{0.92, 0.96, 1.0}, {0.62, 0.74, 0.92}, {0.44, 0.54, 0.8}},
    {{0.96, 0.98, 1.0}, {0.72, 0.8, 1.0}, {0.56, 0.62, 0.95}},
    {{1.0, 0.9, 0.96}, {0.86, 0.66, 0.92}, {0.66, 0.5, 0.86}},
}};
const std::array<const char*, 5> DEFAULT_KIND = {"fireflies", "spores", "rain", "snow", "confetti"};
constexpr double FOG_COUNT = 10.0;

size_t biome_index(std::string_view biome) {
    for (size_t i = 0; i < SpectacleAmbience::BIOMES.size(); ++i)
        if (biome == SpectacleAmbience::BIOMES[i]) return i;
    // An unknown biome takes the first entry, meadow, which matches the fallback of biome_of.
    return 0;
}

double deg(double d) {
    return d * std::numbers::pi / 180.0;
}

// The lightning's flash: (seconds to reach, alpha reached).
constexpr std::array<std::pair<double, double>, 4> BOLT_KEYS = {{{0.04, 0.35}, {0.08, 0.05}, {0.04, 0.25}, {0.4, 0.0}}};

}  // namespace

// One kind of particle as _add needs it. The recipes in rebuild fill it by position, so a field
// moved or inserted here shifts their values.
struct SpectacleAmbience::Emitter {
    const char* name;
    TextureRef texture;
    double life;
    Vec2 gravity;
    double speed_min, speed_max;
    double spread_deg;
    Color colour;
    double scale_min, scale_max;
    bool additive = false;
    bool twinkle = false;
    bool rainbow = false;
    double spin_deg = 0.0;
    bool fog = false;
    bool rain = false;
};

// Matches by prefix, so a map id such as "frost_2" gives "frost".
std::string SpectacleAmbience::biome_of(std::string_view map) {
    for (const char* b : BIOMES)
        if (!map.empty() && map.starts_with(b)) return b;
    return "meadow";
}

// The share of the whole run that has passed, from 0 to 1: stage 1 at time 0 gives 0, and the last
// stage stays at 1 once its time is over.
double SpectacleAmbience::progress(int64_t stage, double stage_time) {
    return std::clamp(((static_cast<double>(stage) - 1.0) * STAGE_SECONDS + stage_time) / (STAGES * STAGE_SECONDS), 0.0,
                      1.0);
}

Color SpectacleAmbience::sky(std::string_view biome, double p) {
    const SkyRow& r = SKY[biome_index(biome)];
    p = std::clamp(p, 0.0, 1.0);
    // The first 40 percent of the run goes from start to mid, the rest from mid to end. So 0.2 is
    // halfway through the first blend and 0.7 halfway through the second.
    if (p < 0.4) return r.start.lerp(r.mid, p / 0.4);
    return r.mid.lerp(r.end, (p - 0.4) / 0.6);
}

SpectacleAmbience::SpectacleAmbience(Spectacle& host) : Node("SpectacleAmbience"), _host(host) {
    set_process_mode(ProcessMode::PAUSABLE);
    set_process(true);
    const SpectacleServices& s = _host.services();
    _biome = biome_of(s.game.map_id);
    _kind = DEFAULT_KIND[biome_index(_biome)];
    // The biome's own record overrides the default kind. A kind that rebuild does not know ends up
    // in its fireflies branch.
    if (s.data)
        if (auto rec = s.data->biome(_biome); rec && !rec->ambient.empty()) _kind = rec->ambient;
    if (s.fx)
        if (NightTint* night = s.fx->night()) {
            // Fx's night tint stays hidden while this node lives; the destructor shows it again.
            night->shown = false;
            _night = night;
        }
    // Starts on the opening sky, so step() eases from there and not from an unrelated colour.
    _tint = sky(_biome, 0.0);

    auto light = std::make_unique<PointLight2D>("NightLight");
    light->set_texture(SpectacleTex::glow(64));
    light->set_texture_scale(3.0);
    light->set_color(LIGHT_COL);
    // Starts dark and hidden; step() raises the energy and decides when it shows.
    light->set_energy(0.0);
    light->hide();
    // Over the world's terrain and crowd, which it lights; under Fx's numbers.
    light->set_z_index(Fx::DRAW_ORDER - 1);
    _light = add_child(std::move(light));

    auto layer = std::make_unique<CanvasLayer>(LAYER, "AmbienceLayer");
    // The pointer is taken before the move, since the tree owns the layer afterwards.
    _layer = layer.get();
    add_child(std::move(layer));
    _flash = _layer->add_child(std::make_unique<SpectacleFlash>([this] { return _host.viewport(); }, "Lightning"));

    // The event's stage number is ignored: rebuild reads the stage from the game.
    s.events.stage_started.connect(this, [this](int64_t) { rebuild(); });
    s.events.boss_spawned.connect(this, [this](const std::string&, int64_t id) {
        // A spawn that failed has no enemy to darken the sky for.
        if (id > 0) _boss_target = 1.0;
    });
    s.events.boss_defeated.connect(this, [this](const std::string&) {
        _boss_target = 0.0;
        // A full dawn also puts the night light's target at 0 until it fades.
        _dawn = 1.0;
    });
    // The larger value wins, so a miniboss cannot cut short the stronger dawn of a boss.
    s.events.miniboss_defeated.connect(this, [this](const std::string&) { _dawn = std::max(_dawn, 0.5); });
    // Builds the first emitters now, without waiting for a stage_started event.
    rebuild();
}

SpectacleAmbience::~SpectacleAmbience() {
    if (NightTint* night = _night.get()) night->shown = true;
}

void SpectacleAmbience::_process(double dt) {
    step(dt);
}

bool SpectacleAmbience::light_on() const {
    return _light && _light->visible();
}

std::vector<Particles2D*> SpectacleAmbience::emitters() const {
    std::vector<Particles2D*> out;
    for (const auto& e : _emitters)
        if (Particles2D* p = e.get()) out.push_back(p);
    return out;
}

void SpectacleAmbience::rebuild() {
    const int st = static_cast<int>(std::clamp<int64_t>(_host.services().game.stage, 1, STAGES));
    // Nothing is rebuilt for the same stage, nor for stages past the last, which clamp to the same
    // number.
    if (st == _built) return;
    const bool first = _built == 0;
    for (auto& e : _emitters)
        if (Particles2D* p = e.get()) _layer->remove_child(p);
    _emitters.clear();
    _built = st;
    // Density grows with the stage: 0.8 at stage 1 and 1.0 at stage 2, so rain asks for 72 and
    // then 90 drops.
    const double k = 0.6 + 0.2 * st;

    const Emitter rain{"rain", SpectacleTex::streak(), 0.7, {-60, 500}, 180, 260, 4, {0.75, 0.85, 1.0, 0.55}, 1.0, 1.6};
    const Emitter flakes{"flakes", SpectacleTex::flake(),        6,   {-8, 18}, 10, 30,
                         40,       Color::WHITE.with_alpha(0.9), 0.8, 1.6};
    const Emitter spores{"spores", SpectacleTex::glow(6),     7,   {0, -6}, 4,    14,
                         180,      Color::from_hex("d9a6ff"), 0.6, 1.2,     true, true};
    const Emitter confetti{
        "confetti", SpectacleTex::square(), 6, {4, 16}, 6, 20, 60, Color::WHITE, 0.8, 1.4, false, false, true, 180};
    const Emitter sparkles{"sparkles", SpectacleTex::glow(6),     3,   {0, 0}, 2,    8,
                           180,        Color::from_hex("fff3a8"), 0.5, 1.0,    true, true};
    const Emitter fireflies{"fireflies", SpectacleTex::glow(8),     6,   {0, -3}, 4,    12,
                            180,         Color::from_hex("fff3a8"), 0.5, 1.1,     true, true};
    const Emitter petals{"petals", SpectacleTex::petal(),
                         7,        {12, 10},
                         6,        16,
                         40,       Color::from_hex("ffc9e6"),
                         0.8,      1.3,
                         false,    false,
                         false,    90};
    // Few, large and slow puffs. The flag makes _add send them sideways, which their zero gravity
    // would not do.
    auto fog = [](Color c) {
        Emitter e{"fog", SpectacleTex::glow(64), 14, {0, 0}, 4, 10, 30, c, 3, 5};
        e.fog = true;
        return e;
    };
    if (_kind == "rain") {
        Emitter r = rain;
        r.rain = true;
        _add(r, 90 * k);
        _add(fog({0.7, 0.8, 1.0, 0.1}), FOG_COUNT);
        // Only the first build starts the sound, so a later stage does not lay a second one over
        // it.
        if (first) _rain = SpectacleTex::play(_host.services().sounds, this, "rain", 1.0, -16.0, true);
    } else if (_kind == "snow") {
        _add(flakes, 50 * k);
        if (st >= 3) _add(fog({0.9, 0.95, 1.0, 0.08}), FOG_COUNT);
    } else if (_kind == "spores") {
        _add(spores, 30 * k);
        _add(fog({0.75, 0.6, 0.95, 0.12}), FOG_COUNT);
    } else if (_kind == "confetti") {
        _add(confetti, 30 * k);
        _add(sparkles, 16 * k);
    } else {
        // Also the fallback for an unknown kind. Petals join from stage 3 and fog from stage 4.
        _add(fireflies, 28 * k);
        if (st >= 3) _add(petals, 18 * k);
        if (st >= 4) _add(fog({0.8, 0.85, 1.0, 0.07}), FOG_COUNT);
    }
}

void SpectacleAmbience::_add(const Emitter& e, double count) {
    const Perf* perf = _host.services().perf;
    const Vec2 screen = _host.viewport();
    auto p = std::make_unique<Particles2D>(e.name);
    // The performance tier scales the count, the fraction is dropped, and at least one particle
    // remains: 28 at 0.8 gives 22.
    p->set_amount(std::max(1, static_cast<int>(count * (perf ? perf->particles : 1.0))));
    p->set_lifetime(e.life);
    p->set_texture(e.texture);
    p->set_gravity(e.gravity);
    p->set_initial_speed(e.speed_min, e.speed_max);
    p->set_spread(deg(e.spread_deg));
    p->set_color(e.colour);
    p->set_scale_range(e.scale_min, e.scale_max);
    if (e.additive) p->set_blend_mode(SpectacleTex::additive());
    if (e.rainbow) p->set_color_initial_ramp(SpectacleTex::rainbow());
    if (e.spin_deg > 0.0) p->set_spin(-deg(e.spin_deg), deg(e.spin_deg));
    p->set_color_ramp(SpectacleTex::fade(Color::WHITE, e.twinkle));
    p->set_emission_shape(Particles2D::EmissionShape::BOX);
    if (e.rain) {
        // Slanted, born along the top edge.
        p->set_direction({-0.15, 1.0});
        p->set_position({screen.x / 2.0, 0.0});
        // On a 640 x 360 screen the extents are 448 and 108, wider than half the screen, so
        // slanted drops still cover the sides.
        p->set_emission_extents({0.7 * screen.x, 0.3 * screen.y});
    } else {
        Vec2 centre = screen * 0.5;
        // Kinds that fall faster start a tenth of the screen higher: on a 360 high screen the
        // centre moves from 180 to 144.
        if (e.gravity.y > 5.0) centre.y -= 0.1 * screen.y;
        p->set_position(centre);
        p->set_emission_extents(screen * 0.6);
        // Fog drifts right, kinds with downward gravity start downwards, and the others, sparkles
        // without gravity included, start upwards.
        p->set_direction(e.fog ? Vec2{1.0, 0.0} : e.gravity.y > 0.0 ? Vec2{0.0, 1.0} : Vec2{0.0, -1.0});
    }
    // Each emitter takes one number from Fx's generator, so adding or reordering emitters changes
    // what later draws get. Without Fx no seed is set.
    if (Fx* fx = _host.services().fx) p->set_seed(fx->rng.next_u64());
    // The screen is already full when a stage starts.
    p->set_preprocess(e.life);
    Particles2D* added = _layer->add_child(std::move(p));
    // The lightning flash was added to this layer first, so each emitter moves to the front of the
    // child list to draw beneath it. The insert below keeps _emitters in the same order.
    _layer->move_child(added, 0);
    _emitters.insert(_emitters.begin(), added);
}

void SpectacleAmbience::step(double dt) {
    const SpectacleServices& s = _host.services();
    _clock += dt;
    // Moves in a straight line at 0.5 a second, so the boss sky takes two seconds to come or go,
    // and the clamp stops it at the target.
    if (_boss < _boss_target)
        _boss = std::min(_boss_target, _boss + 0.5 * dt);
    else
        _boss = std::max(_boss_target, _boss - 0.5 * dt);
    // A boss's dawn of 1.0 fades in about 6.7 seconds, a miniboss's 0.5 in half that.
    _dawn = std::max(0.0, _dawn - 0.15 * dt);

    const double p = progress(s.game.stage, s.game.stage_time);
    Color c = sky(_biome, p);
    c = c.lerp(BOSS_COL, 0.25 * _boss);
    // Blended after the boss colour, so a dawn covers what is left of the boss sky while that
    // fades.
    c = c.lerp(DAWN_COL, 0.7 * _dawn);
    const double breath = 1.0 + 0.03 * std::sin(0.3 * _clock);
    c = Color{c.r * breath, c.g * breath, c.b * breath, 1.0};
    // The exponential makes the easing independent of the frame rate: about 63 percent of the gap
    // closes in half a second, in few frames or many.
    _tint = _tint.lerp(c, 1.0 - std::exp(-2.0 * dt));
    _tint.a = 1.0;

    // No night before a fifth of the run, full night from four fifths; at 0.5 it is half, before
    // any dawn reduces it.
    const double night = std::clamp((p - 0.2) / 0.6, 0.0, 1.0) * (1.0 - _dawn);
    // Without a player the light stays where it last was.
    if (const Player* hero = s.game.player()) _light->set_position(hero->global_position());
    const double target = night * 0.6 * (1.0 + 0.05 * std::sin(3.0 * _clock));
    // A long frame reaches the target; it never overshoots.
    _light->set_energy(_light->energy() + (target - _light->energy()) * std::min(1.0, 2.0 * dt));
    const bool allowed = s.perf ? s.perf->light : true;
    // The energy keeps easing while the tier forbids the light, so it returns at the right
    // strength. Below 0.02 it is hidden as too faint to matter.
    _light->set_visible(allowed && _light->energy() > 0.02);

    // The countdown runs only in rain and from stage 3 on.
    if (_kind == "rain" && _built >= 3) {
        _bolt -= dt;
        if (_bolt <= 0.0) _bolt_strike();
    }
    _step_flash(dt);
}

void SpectacleAmbience::_bolt_strike() {
    const SpectacleServices& s = _host.services();
    // Sets the wait for the next strike first. Without Fx it is 14.5 seconds, the middle of the 9
    // to 20 range.
    _bolt = s.fx ? s.fx->rng.randf_range(9.0, 20.0) : 14.5;
    // Reduced flashing drops only the flash; the sound still plays.
    if (!_host.reduced_flash()) _flash_t = 0.0;
    SpectacleTex::play(s.sounds, this, "bell", 0.35, -18.0);
}

void SpectacleAmbience::_step_flash(double dt) {
    // A negative time means no flash is running.
    if (_flash_t >= 0.0) {
        _flash_t += dt;
        double t = _flash_t, from = 0.0;
        _flash_alpha = 0.0;
        bool done = true;
        // Walks the keys, taking each length off the time until the current one is found. At 0.08
        // seconds, 0.04 is left in the second key, halfway from 0.35 to 0.05, so the alpha is 0.2.
        for (const auto& [len, to] : BOLT_KEYS) {
            if (t < len) {
                _flash_alpha = from + (to - from) * (t / len);
                done = false;
                break;
            }
            t -= len;
            from = to;
        }
        // Past the last key, after 0.56 seconds in all, the alpha is already 0 and the flash goes
        // idle.
        if (done) _flash_t = -1.0;
    }
    _flash->set_colour(Color{0.9, 0.95, 1.0, _flash_alpha});
}

}  // namespace fw
