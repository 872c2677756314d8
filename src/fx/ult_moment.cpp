/*
 * Draws a timed flourish whose look is worked out each frame from the hero's style and the share
 * of TTL that has passed. The layer holds the state and a child item does the drawing: _process
 * advances _age and asks the item to redraw, and the item calls back into draw_into. Only the rain
 * is rolled ahead, in _enter_tree. The HeroVfx pointer may outlive its object, so it is followed
 * only while _hv_life has not expired.
 */
#include "fx/ult_moment.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;

// Rises from 0 to 1, fastest at the start while c is below 1. With c = 0.4 the exponent is 2.5, so
// x = 0.5 already gives 1 - 0.177 = 0.823.
double ease_out(double x, double c) {
    return 1.0 - std::pow(1.0 - std::clamp(x, 0.0, 1.0), 1.0 / c);
}

}  // namespace

class UltMoment::Item : public CanvasItem {
public:
    explicit Item(UltMoment& owner) : CanvasItem("UltMomentDraw"), _owner(owner) {}

protected:
    void _draw(DrawList& list) override { _owner.draw_into(list); }

private:
    UltMoment& _owner;
};

UltMoment::UltMoment(Fx& fx, HeroVfx* hero_vfx, std::string hero, Vec2 origin)
    : CanvasLayer(LAYER, "UltMoment"), _fx(fx), _hv(hero_vfx), _hero(std::move(hero)), _origin(origin) {
    if (_hv) _hv_life = _hv->lifetime();
    set_process_mode(ProcessMode::ALWAYS);
    _item = add_child(std::make_unique<Item>(*this));
    set_process(true);
}

UltMoment::~UltMoment() = default;

Vec2 UltMoment::screen_size() const {
    SceneTree* t = get_tree();
    Camera2D* cam = t ? Canvas::find_current_camera(*t->root()) : nullptr;
    const Vec2 size = cam ? cam->viewport_size() : Vec2{};
    return size.x > 0.0 && size.y > 0.0 ? size : Vec2{640.0, 360.0};
}

void UltMoment::_enter_tree() {
    _rain.clear();
    // Without a live HeroVfx the reduced switch counts as off and the rain is rolled.
    const bool reduced = _hv && !_hv_life.expired() && _hv->reduced();
    if (reduced) return;
    const Vec2 s = screen_size();
    _rain.reserve(RAIN);
    for (int i = 0; i < RAIN; ++i) {
        Drop d;
        d.start.x = _fx.rng.randf() * s.x;
        d.start.y = _fx.rng.randf_range(-0.3, 0.5) * s.y;
        d.speed = _fx.rng.randf_range(0.6, 1.4);
        _rain.push_back(d);
    }
}

void UltMoment::_process(double dt) {
    SceneTree* t = get_tree();
    const double scale = t ? t->time_scale() : 1.0;
    // dt comes scaled by the tree, so dividing by the scale restores real time. The floor of 0.05
    // rules out a division by zero and slows the moment at smaller scales: 0.02 / 0.05 runs at 40
    // %.
    _age += dt / std::max(scale, MIN_SCALE_DIVISOR);
    if (_age >= TTL) {
        _item->hide();
        queue_free();
        return;
    }
    _item->queue_redraw();
}

double UltMoment::ring_radius(Vec2 screen) const {
    return 0.6 * screen.length() * ease_out(_age / TTL, 0.4);
}

void UltMoment::draw_into(DrawList& list) {
    const HeroStyle& s = HeroVfx::style_of(_hero);
    const bool alive_hv = _hv && !_hv_life.expired();
    const bool still = alive_hv && _hv->calm();
    const Vec2 scr = screen_size();
    const double k = std::clamp(_age / TTL, 0.0, 1.0);
    const double f = 1.0 - k;
    auto motif = [&](Vec2 at, double size, double rot, const Color& c) {
        _scratch.clear();
        for (const Vec2& v : HeroVfx::poly(s.shape)) _scratch.push_back(at + v.rotated(rot) * size);
        list.polygon(_scratch, c);
        list.polyline(_scratch, HeroVfx::OUTLINE.with_alpha(0.8 * c.a), 2.0, true);
    };

    // Calm holds a faint even tint; otherwise it fades with the square, from 0.34 to 0.085 at half
    // time.
    list.rect(Rect2(0.0, 0.0, scr.x, scr.y), s.a.with_alpha(still ? 0.1 : 0.34 * f * f));
    if (!still && k < 0.2) {
        const double q = 1.0 - k / 0.2;
        const Color c = s.b.lerp(Color::WHITE, 0.6).with_alpha(0.16 * q);
        for (int j = 0; j < 5; ++j) list.circle(_origin, (40.0 + 38.0 * j) * (1.4 - 0.4 * q), c);
    }
    for (int j = 0; j < 6; ++j) {
        const double in = 6.0 * j;
        list.rect(Rect2(in, in, scr.x - 2.0 * in, scr.y - 2.0 * in), s.c.with_alpha(0.35 * f * (1.0 - j / 6.0)), false,
                  6.0);
    }
    if (!still) {
        for (int i = 0; i < 28; ++i) {
            // The jitter comes from the index, not from a random draw, so a line keeps its
            // direction from frame to frame.
            const Vec2 d = Vec2::from_angle(2.0 * PI * i / 28.0 + 0.05 * ((7 * i) % 5));
            const double r0 = 60.0 + 600.0 * ease_out(k, 0.5) * (0.6 + 0.2 * (i % 3));
            list.line(_origin + d * r0, _origin + d * (r0 + 90.0 * f), s.b.with_alpha(0.6 * f), i % 2 ? 3.0 : 1.5);
        }
    }
    if (alive_hv) {
        const double rr = ring_radius(scr);
        for (int i = 0; i < 14; ++i) {
            const double ang = 2.0 * PI * i / 14.0 + (still ? 0.0 : 1.5 * _age);
            motif(_origin + Vec2::from_angle(ang) * rr, 16.0, ang + PI / 2.0, s.b.with_alpha(0.9 * f));
        }
        list.arc(_origin, rr, 0.0, 2.0 * PI, 65, s.a.with_alpha(0.8 * f), 4.0);
        list.arc(_origin, 0.82 * rr, 0.0, 2.0 * PI, 65, s.c.with_alpha(0.5 * f), 2.0);
    }
    for (size_t i = 0; i < _rain.size(); ++i) {
        const Drop& d = _rain[i];
        // The fall follows from k alone: a drop of speed 1 that starts 0.3 screens above the top
        // ends level with the bottom edge. The index shifts the sway so that neighbours do not
        // swing together.
        const Vec2 at{d.start.x + 14.0 * std::sin(6.0 * k + static_cast<double>(i)),
                      d.start.y + 1.3 * scr.y * k * d.speed};
        motif(at, 7.0 * d.speed, 4.0 * k * d.speed, (i % 2 ? s.b : s.a).with_alpha(f));
    }
}

}  // namespace fw
