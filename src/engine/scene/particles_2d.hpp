#pragma once
// Particles2D: a CPU particle emitter drawn as one batch.
//
// Particles live in the coordinates of the canvas the emitter draws on, so
// once emitted they keep flying where they were born when the emitter moves.
// The pool holds `amount` slots; slot i is (re)born once per cycle of
// `lifetime` seconds at i / amount * lifetime * (1 - explosiveness), so an
// explosiveness of 1 releases the whole cycle at once. A one-shot emitter runs
// one cycle and stops emitting; `finished` fires when an emitter that is no
// longer emitting loses its last live particle.
//
// Randomness comes from the emitter's own fw::Rng, reseeded with `seed` by
// every restart(), so a fixed seed gives the same particles on every machine.
// Stepping runs on the node's process (pause and time scale come from the
// tree); advance() steps by hand. Angles are radians, clockwise on screen.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/gradient.hpp"
#include "engine/render/texture.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

// A piecewise-linear function of a particle's life fraction (0 at birth, 1
// at death). Without points it is 1 everywhere; outside its points it holds
// the nearest end value.
class LifeCurve {
public:
    LifeCurve() = default;
    LifeCurve(std::vector<std::pair<double, double>> points);
    static LifeCurve between(double start, double end) { return LifeCurve({{0.0, start}, {1.0, end}}); }
    double sample(double t) const;
    bool empty() const { return _points.empty(); }

private:
    std::vector<std::pair<double, double>> _points;  // (offset, value), sorted by offset
};

// A range drawn uniformly per particle.
struct Range {
    double min = 0.0;
    double max = 0.0;
};

class Particles2D : public CanvasItem {
public:
    enum class EmissionShape { POINT, DISC, BOX };
    // What an untextured particle looks like: a square or a disc of side
    // (diameter) `particle_size` times its scale.
    enum class DrawShape { SQUARE, CIRCLE };

    // Large steps (preprocess, a long frame) are cut into steps of this size
    // so that emission times and motion stay close to a real run.
    static constexpr double MAX_STEP = 1.0 / 60.0;

    explicit Particles2D(std::string name = "Particles2D");

    // --- Emission -------------------------------------------------------------
    bool emitting() const { return _emitting; }
    // Turning on after a finished cycle starts a new one; turning off lets the
    // live particles finish.
    void set_emitting(bool on);
    bool one_shot() const { return _one_shot; }
    void set_one_shot(bool on) { _one_shot = on; }
    // Kills every particle, reseeds, rewinds the cycle and starts emitting
    // (then runs `preprocess` seconds ahead).
    void restart();

    int amount() const { return static_cast<int>(_pool.size()); }
    // At least 1. Resizing the pool kills the live particles.
    void set_amount(int amount);
    double lifetime() const { return _lifetime; }
    // Seconds; values at or below 0 are ignored.
    void set_lifetime(double seconds);
    double explosiveness() const { return _explosiveness; }
    void set_explosiveness(double e);  // clamped to [0, 1]
    // Each particle's life is shortened by up to this fraction (0..1).
    double randomness() const { return _randomness; }
    void set_randomness(double r);
    uint64_t seed() const { return _seed; }
    void set_seed(uint64_t seed) { _seed = seed; }
    // Seconds simulated at once by restart() (and on first entering a tree
    // while emitting), so a continuous effect starts full.
    double preprocess() const { return _preprocess; }
    void set_preprocess(double seconds) { _preprocess = seconds > 0.0 ? seconds : 0.0; }

    EmissionShape emission_shape() const { return _shape; }
    void set_emission_shape(EmissionShape shape) { _shape = shape; }
    // DISC: particles are born uniformly inside this radius.
    void set_emission_radius(double r) { _radius = r > 0.0 ? r : 0.0; }
    double emission_radius() const { return _radius; }
    // BOX: half-extents of the rectangle centred on the emitter.
    void set_emission_extents(Vec2 half) { _extents = half; }
    Vec2 emission_extents() const { return _extents; }

    // --- Motion ---------------------------------------------------------------
    // In the emitter's own frame: a rotated emitter rotates its particles' start.
    Vec2 direction() const { return _direction; }
    void set_direction(Vec2 d) { _direction = d.length_squared() > 0.0 ? d.normalized() : Vec2{1.0, 0.0}; }
    // Radians to either side of the direction; pi sends them all round.
    double spread() const { return _spread; }
    void set_spread(double radians) { _spread = radians; }
    // Pixels per second squared, in canvas coordinates (+y is down).
    Vec2 gravity() const { return _gravity; }
    void set_gravity(Vec2 g) { _gravity = g; }
    Range initial_speed() const { return _speed; }
    void set_initial_speed(double min, double max) { _speed = {min, max}; }
    // Speed lost per second (pixels per second squared), never below zero speed.
    Range damping() const { return _damping; }
    void set_damping(double min, double max) { _damping = {min, max}; }
    // Start angle and angular velocity (radians per second) of each particle.
    void set_angle(double min, double max) { _angle = {min, max}; }
    void set_spin(double min, double max) { _spin = {min, max}; }
    Range spin() const { return _spin; }

    // --- Look -----------------------------------------------------------------
    Range scale_range() const { return _scale_range; }
    void set_scale_range(double min, double max) { _scale_range = {min, max}; }
    // Multiplies the scale over each particle's life.
    void set_scale_curve(LifeCurve curve) { _scale_curve = std::move(curve); }
    // Every particle's colour: color x initial ramp (sampled once at a random
    // offset per particle) x colour ramp (sampled at its life fraction).
    const Color& color() const { return _color; }
    void set_color(const Color& c) { _color = c; }
    void set_color_initial_ramp(Gradient&& g) { _initial_ramp = std::move(g); }
    void set_color_ramp(Gradient&& g) { _ramp = std::move(g); }
    // Copies into the ramps' own buffers: a kept ramp set again allocates nothing.
    void set_color_initial_ramp(const Gradient& g) { _initial_ramp = g; }
    void set_color_ramp(const Gradient& g) { _ramp = g; }
    // Drawn centred on each particle at its own size times the scale; without
    // one, the draw shape below.
    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t) { _texture = std::move(t); }
    void set_draw_shape(DrawShape s) { _draw_shape = s; }
    double particle_size() const { return _size; }
    void set_particle_size(double px) { _size = px > 0.0 ? px : 0.0; }
    // ADDITIVE for glows and sparks.
    BlendMode blend_mode() const { return _blend; }
    void set_blend_mode(BlendMode mode) { _blend = mode; }

    // --- State ----------------------------------------------------------------
    int active_count() const { return _active; }
    // Steps the simulation by dt seconds of game time.
    void advance(double dt);

    struct Particle {
        Vec2 position;  // canvas coordinates
        Vec2 velocity;
        double age = 0.0;
        double life = 1.0;
        double scale = 1.0;
        double angle = 0.0;
        double spin = 0.0;
        double damping = 0.0;
        Color color = Color::WHITE;  // color x initial ramp
        bool alive = false;
    };
    // The pool, live and dead slots alike (tests and tools read it).
    const std::vector<Particle>& particles() const { return _pool; }
    // The colour a live particle is drawn with now.
    Color particle_color(const Particle& p) const;
    double particle_scale(const Particle& p) const;

    Signal<> finished;

protected:
    void _enter_tree() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    void step(double dt);
    void spawn(Particle& p, const Transform2D& xf, double age);
    void integrate(Particle& p, double dt);
    double emit_time(size_t i) const;

    std::vector<Particle> _pool;
    Rng _rng;
    uint64_t _seed = 0;
    bool _emitting = true;
    bool _one_shot = false;
    bool _started = false;   // the first entry into a tree has run preprocess
    bool _had_live = false;  // for `finished`
    double _time = 0.0;      // seconds into the current cycle
    double _lifetime = 1.0;
    double _explosiveness = 0.0;
    double _randomness = 0.0;
    double _preprocess = 0.0;
    int _active = 0;

    EmissionShape _shape = EmissionShape::POINT;
    double _radius = 0.0;
    Vec2 _extents;

    Vec2 _direction{1.0, 0.0};
    double _spread = 0.0;
    Vec2 _gravity;
    Range _speed{0.0, 0.0};
    Range _damping{0.0, 0.0};
    Range _angle{0.0, 0.0};
    Range _spin{0.0, 0.0};

    Range _scale_range{1.0, 1.0};
    LifeCurve _scale_curve;
    Color _color = Color::WHITE;
    Gradient _initial_ramp;
    Gradient _ramp;
    TextureRef _texture;
    DrawShape _draw_shape = DrawShape::SQUARE;
    double _size = 1.0;
    BlendMode _blend = BlendMode::NORMAL;
    std::vector<Vec2> _points;  // drawing scratch, kept to avoid allocating per frame
    std::vector<Color> _colors;
};

}  // namespace fw
