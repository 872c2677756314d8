/*
 * Follows the parent's world position once per frame and turns its movement into either a ribbon
 * or a particle stream. The constructor picks the mode from the item's style and builds an emitter
 * for the non-line case. After that, step() feeds whichever one is in use, and _draw() paints the
 * ribbon from the stored points.
 */
#include "cosmetics/cosmetic_trail.hpp"

#include <cmath>

#include "cosmetics/cosmetics.hpp"
#include "engine/scene/particles_2d.hpp"

namespace fw {

CosmeticTrail::CosmeticTrail(CosmeticItem item) : CanvasItem(NODE_NAME), _item(std::move(item)) {
    // World coordinates: the ribbon stays where the hero has been.
    set_top_level(true);
    // Just behind the hero it follows, above the ground drawn before it.
    set_show_behind_parent(true);
    if (!is_line()) {
        auto p = std::make_unique<Particles2D>("TrailParticles");
        p->set_texture(Cosmetics::shape_tex(_item.shape.empty() ? "dot" : _item.shape));
        p->set_amount(_item.amount > 0 ? _item.amount : 10);
        p->set_lifetime(0.7);
        p->set_direction({0.0, -1.0});
        p->set_spread(M_PI / 3.0);
        p->set_initial_speed(5.0, 20.0);
        p->set_gravity({0.0, _item.grav});
        p->set_emission_shape(Particles2D::EmissionShape::DISC);
        p->set_emission_radius(4.0);
        p->set_color_initial_ramp(Cosmetics::palette(_item.colors));
        p->set_color_ramp(Gradient::between(Color::WHITE, Color(1.0, 1.0, 1.0, 0.0)));
        p->set_emitting(false);
        _emitter = add_child(std::move(p));
    }
    set_process(true);
}

Vec2 CosmeticTrail::_host_position() const {
    // The trail is top level and does not move with its parent, so the position is read from the
    // parent. A parent that is not a CanvasItem counts as standing at the origin.
    if (auto* host = dynamic_cast<const CanvasItem*>(get_parent())) return host->global_position();
    return {};
}

void CosmeticTrail::_enter_tree() {
    // Gives the first step a real position to compare with, so a hero who spawns standing still
    // does not start a trail.
    _last = _host_position();
    _has_last = true;
}

void CosmeticTrail::_process(double) {
    step();
}

void CosmeticTrail::step() {
    const Vec2 pos = _host_position();
    // The limit is half a pixel per step, squared: a move of 0.4 gives 0.16 and counts as
    // standing, 0.6 gives 0.36 and counts as moving. _last is renewed on each step, so slow drift
    // does not add up.
    const bool moving = !_has_last || (pos - _last).length_squared() > 0.25;
    _last = pos;
    _has_last = true;
    if (_emitter) {
        // Born 4 pixels below the hero's origin.
        _emitter->set_position(pos + Vec2{0.0, 4.0});
        _emitter->set_emitting(moving);
        return;
    }
    // Standing still drops the oldest point per step, so a full ribbon of 18 points is gone after
    // 18 idle steps.
    if (moving)
        _points.push_back(pos);
    else if (!_points.empty())
        _points.pop_front();
    while (_points.size() > MAX_POINTS) _points.pop_front();
    queue_redraw();
}

void CosmeticTrail::_draw(DrawList& list) {
    if (!is_line() || _points.size() < 2) return;
    const double width = _item.width > 0.0 ? _item.width : 6.0;
    // Colours at 0, 1/n, ... along the ribbon, the first one transparent so
    // the tail fades out.
    Gradient g;
    const size_t n = _item.colors.size();
    for (size_t i = 0; i < n; ++i) {
        Color c = Color::from_hex(_item.colors[i]);
        if (i == 0) c.a = 0.0;
        g.add_stop(static_cast<double>(i) / static_cast<double>(n), c);
    }
    const size_t count = _points.size();
    // Tapered: each segment at the width of its newer end.
    for (size_t i = 1; i < count; ++i) {
        // At least two points are present here, so count - 1 is never zero. With 18 points and
        // width 6, the first segment is 6/17 wide and the last one 6.
        const double t0 = static_cast<double>(i - 1) / static_cast<double>(count - 1);
        const double t1 = static_cast<double>(i) / static_cast<double>(count - 1);
        const Vec2 pts[2] = {_points[i - 1], _points[i]};
        const Color cols[2] = {g.sample(t0), g.sample(t1)};
        const double w = width * t1;
        list.polyline_colors(pts, cols, w);
        list.circle(_points[i], w * 0.5, cols[1]);
    }
}

}  // namespace fw
