/*
 * Simulates a fixed array of particle slots and draws the live ones. advance() cuts time into
 * steps of at most MAX_STEP; each step moves the live particles, works out from the cycle clock
 * which slots were born inside the step, spawns those, then recounts and may emit `finished`.
 * Per-frame processing, restart() and the first entry into a tree all go through advance().
 * Drawing reads the slots as the last step left them.
 */
#include "engine/scene/particles_2d.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw {

namespace {
constexpr int CIRCLE_SEGMENTS = 8;

double draw_in(Rng& rng, const Range& r) {
    return rng.randf_range(r.min, r.max);
}
}  // namespace

LifeCurve::LifeCurve(std::vector<std::pair<double, double>> points) : _points(std::move(points)) {
    // Stable, so two points at one offset keep their given order and form a jump: sampling exactly
    // there yields the later value.
    std::stable_sort(_points.begin(), _points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

double LifeCurve::sample(double t) const {
    if (_points.empty()) return 1.0;
    // Written as a negation so that a NaN also ends here instead of reaching the search.
    if (!(t > _points.front().first)) return _points.front().second;
    if (t >= _points.back().first) return _points.back().second;
    // The checks above guarantee a neighbour on both sides of t. With points (0, 1) and (1, 0), t
    // = 0.25 gives k = 0.25 and a result of 0.75.
    auto hi = std::upper_bound(_points.begin(), _points.end(), t, [](double v, const auto& p) { return v < p.first; });
    auto lo = hi - 1;
    double span = hi->first - lo->first;
    double k = span > 0.0 ? (t - lo->first) / span : 1.0;
    return lo->second + (hi->second - lo->second) * k;
}

Particles2D::Particles2D(std::string name) : CanvasItem(std::move(name)), _pool(8) {
    set_process(true);
}

void Particles2D::set_emitting(bool on) {
    if (on == _emitting) return;
    _emitting = on;
    if (on) {
        // A new cycle; particles still flying from the last one keep going.
        _time = 0.0;
        // Set before any birth, so switching off again with nothing alive still emits `finished`
        // on the next step.
        _had_live = true;
    }
}

void Particles2D::restart() {
    for (Particle& p : _pool) p.alive = false;
    _active = 0;
    // Must come before the preprocess run below, whose spawns already draw from the generator.
    _rng.seed(_seed);
    _time = 0.0;
    _emitting = true;
    _had_live = true;
    // Keeps a later first entry into a tree from running preprocess a second time.
    _started = true;
    if (_preprocess > 0.0) advance(_preprocess);
    queue_redraw();
}

void Particles2D::set_amount(int amount) {
    // The minimum of one slot also keeps emit_time from dividing by zero.
    _pool.assign(static_cast<size_t>(std::max(amount, 1)), Particle{});
    _active = 0;
    queue_redraw();
}

void Particles2D::set_lifetime(double seconds) {
    if (seconds > 0.0) _lifetime = seconds;
}

void Particles2D::set_explosiveness(double e) {
    _explosiveness = std::clamp(e, 0.0, 1.0);
}

void Particles2D::set_randomness(double r) {
    _randomness = std::clamp(r, 0.0, 1.0);
}

// Offset of slot i's birth within a cycle, below the lifetime because i is below the slot count.
// With 8 slots and a lifetime of 1, slot 4 is born at 0.5, or at 0.25 when explosiveness is 0.5.
double Particles2D::emit_time(size_t i) const {
    return static_cast<double>(i) / static_cast<double>(_pool.size()) * _lifetime * (1.0 - _explosiveness);
}

void Particles2D::_enter_tree() {
    if (_started) return;
    _started = true;
    if (_emitting && _preprocess > 0.0) advance(_preprocess);
}

void Particles2D::_process(double dt) {
    advance(dt);
}

void Particles2D::advance(double dt) {
    if (!(dt > 0.0)) return;
    // Remembered so that the step in which the last particle dies still asks for a redraw, which
    // clears it from the screen.
    bool was_drawing = _active > 0;
    while (dt > 0.0) {
        double h = std::min(dt, MAX_STEP);
        step(h);
        dt -= h;
    }
    if (was_drawing || _active > 0) queue_redraw();
}

void Particles2D::step(double dt) {
    // Runs before the births: spawn() already moves a newborn by its own age, and a full step on
    // top would push it too far.
    for (Particle& p : _pool) {
        if (p.alive) integrate(p, dt);
    }
    const double t0 = _time, t1 = _time + dt;
    if (_emitting) {
        const Transform2D xf = global_transform();
        for (size_t i = 0; i < _pool.size(); ++i) {
            const double e = emit_time(i);
            // The latest birth of this slot before t1; only that one matters,
            // as a rebirth replaces the slot's particle.
            double born;
            if (_one_shot) {
                born = e;
            } else {
                // With a lifetime of 1 and e = 0.5, a step from 1.49 to 1.51 gives floor(1.01) =
                // 1, so the birth is at 1.5 and the age 0.01. At t1 = 0.1 the result is -0.5: the
                // slot's first turn has not come.
                double cycles = std::floor((t1 - e) / _lifetime);
                born = e + cycles * _lifetime;
                if (born >= t1) born -= _lifetime;  // rounding
            }
            // The window includes t0 but not t1, so a birth exactly on a step boundary happens
            // once, in the later step.
            if (born < t0 || born >= t1 || born < 0.0) continue;
            spawn(_pool[i], xf, t1 - born);
        }
    }
    _time = t1;
    // One-shot births all fall before the lifetime, so none is lost by stopping here.
    if (_one_shot && _emitting && _time >= _lifetime) _emitting = false;

    _active = 0;
    for (const Particle& p : _pool) _active += p.alive ? 1 : 0;
    if (!_emitting && _active == 0 && _had_live) {
        // One signal per run: the flag stays down until a spawn, restart() or switching on raises
        // it again.
        _had_live = false;
        finished.emit();
    }
}

void Particles2D::spawn(Particle& p, const Transform2D& xf, double age) {
    // Always the same draws in the same order, so changing one setting does
    // not reshuffle the others for a given seed.
    const double u_a = _rng.randf(), u_b = _rng.randf();
    const double u_dir = _rng.randf_range(-1.0, 1.0);
    const double speed = draw_in(_rng, _speed);
    const double life_cut = _rng.randf();
    const double scale = draw_in(_rng, _scale_range);
    const double angle = draw_in(_rng, _angle);
    const double spin = draw_in(_rng, _spin);
    const double damping = draw_in(_rng, _damping);
    const double ramp_at = _rng.randf();

    Vec2 offset;
    switch (_shape) {
        case EmissionShape::POINT:
            break;
        case EmissionShape::DISC:
            // The square root evens out the density: u_b = 0.25 lands at half the radius, and the
            // disc inside that holds a quarter of the area.
            offset = Vec2::from_angle(u_a * 2.0 * std::numbers::pi) * (_radius * std::sqrt(u_b));
            break;
        case EmissionShape::BOX:
            offset = {(u_a * 2.0 - 1.0) * _extents.x, (u_b * 2.0 - 1.0) * _extents.y};
            break;
    }
    // Normalized after the transform, so the emitter's scale cannot alter the drawn speed.
    const Vec2 dir = xf.basis_xform(_direction.rotated(u_dir * _spread)).normalized();

    p.position = xf.xform(offset);
    p.velocity = dir * speed;
    p.age = 0.0;
    // A lifetime of 2 with randomness 0.5 and a draw of 0.4 lives 2 * (1 - 0.2) = 1.6 seconds.
    p.life = _lifetime * (1.0 - _randomness * life_cut);
    p.scale = scale;
    p.angle = angle;
    p.spin = spin;
    p.damping = damping;
    p.color = _initial_ramp.stops().empty() ? _color : _color * _initial_ramp.sample(ramp_at);
    p.alive = p.life > 0.0;
    _had_live = true;
    // Catches up from the exact birth time to the end of the step, so births within one step do
    // not bunch up.
    if (p.alive) integrate(p, age);
}

void Particles2D::integrate(Particle& p, double dt) {
    p.age += dt;
    // A hair past the end: the slot's next birth, computed from the cycle
    // clock, must not land one step after its death through rounding.
    if (p.age > p.life * (1.0 + 1e-9)) {
        p.alive = false;
        return;
    }
    // Velocity changes before position, so the path depends slightly on step size; MAX_STEP bounds
    // that.
    p.velocity += _gravity * dt;
    if (p.damping > 0.0) {
        double speed = p.velocity.length();
        // Damping brings a particle to rest but never reverses it: speed 2 with damping 30 over
        // 0.1 seconds gives 0, not -1.
        double slower = std::max(0.0, speed - p.damping * dt);
        p.velocity = speed > 0.0 ? p.velocity * (slower / speed) : Vec2{};
    }
    p.position += p.velocity * dt;
    p.angle += p.spin * dt;
}

Color Particles2D::particle_color(const Particle& p) const {
    if (_ramp.stops().empty()) return p.color;
    return p.color * _ramp.sample(p.age / p.life);
}

double Particles2D::particle_scale(const Particle& p) const {
    return p.scale * _scale_curve.sample(p.age / p.life);
}

void Particles2D::_draw(DrawList& list) {
    if (_active == 0) return;
    // Particles are kept in canvas coordinates: undo the emitter's own
    // transform, which the canvas applies to everything the item draws.
    list.push_transform(global_transform().affine_inverse());
    list.set_blend(_blend);
    if (_texture) {
        const Vec2 ts = _texture->size();
        const Rect2 dst{ts * -0.5, ts};
        for (const Particle& p : _pool) {
            if (!p.alive) continue;
            double s = particle_scale(p);
            Transform2D xf = Transform2D::make(p.position, p.angle, {s, s});
            list.texture_rect(_texture, xf, dst, {}, particle_color(p));
        }
    } else {
        _points.clear();
        _colors.clear();
        for (const Particle& p : _pool) {
            if (!p.alive) continue;
            const double half = particle_size() * particle_scale(p) * 0.5;
            const Color c = particle_color(p);
            const Transform2D xf = Transform2D::make(p.position, p.angle, {half, half});
            if (_draw_shape == DrawShape::SQUARE) {
                // Corners sit at plus and minus one, which is why the transform scales by half the
                // size. The two triangles share the diagonal from a to cc.
                const Vec2 a = xf.xform({-1, -1}), b = xf.xform({1, -1}), cc = xf.xform({1, 1}), d = xf.xform({-1, 1});
                _points.insert(_points.end(), {a, b, cc, a, cc, d});
                _colors.insert(_colors.end(), 6, c);
            } else {
                // A fan around the centre; the first triangle spans 0 to 45 degrees.
                for (int k = 0; k < CIRCLE_SEGMENTS; ++k) {
                    const double a0 = 2.0 * std::numbers::pi * k / CIRCLE_SEGMENTS;
                    const double a1 = 2.0 * std::numbers::pi * (k + 1) / CIRCLE_SEGMENTS;
                    _points.insert(_points.end(),
                                   {p.position, xf.xform(Vec2::from_angle(a0)), xf.xform(Vec2::from_angle(a1))});
                    _colors.insert(_colors.end(), 3, c);
                }
            }
        }
        list.triangles(_points, _colors);
    }
    list.set_blend(BlendMode::NORMAL);
    list.pop_transform();
}

}  // namespace fw
