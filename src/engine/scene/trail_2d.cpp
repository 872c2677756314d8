/*
 * Records where the node has been as a queue of aged canvas points, oldest in front, and draws
 * them as a tapering, gradient-coloured ribbon. advance() ages the points, then adds one or drops
 * one depending on movement, and trim() enforces the count and age limits. _draw() rebuilds the
 * triangles from whatever points remain.
 */
#include "engine/scene/trail_2d.hpp"

#include <algorithm>

namespace fw {

Trail2D::Trail2D(std::string name) : CanvasItem(std::move(name)) {
    set_process(true);
}

void Trail2D::set_max_points(int n) {
    _max_points = std::max(n, 2);
    trim();
}

void Trail2D::set_gradient(Gradient g) {
    _gradient = std::move(g);
    queue_redraw();
}

void Trail2D::add_point(Vec2 canvas_point) {
    _points.push_back({canvas_point, 0.0});
    trim();
    queue_redraw();
}

// Forgetting the last position makes the next advance() only record where the node is, without
// adding a point.
void Trail2D::clear() {
    _points.clear();
    _has_last = false;
    queue_redraw();
}

std::vector<Vec2> Trail2D::points() const {
    std::vector<Vec2> out;
    out.reserve(_points.size());
    for (const Point& p : _points) out.push_back(p.pos);
    return out;
}

double Trail2D::width_at(size_t i) const {
    if (_points.size() < 2) return _width;
    // For 5 points, width 6 and tail 0.5, point 1 has t = 0.25 and width 6 * (0.5 + 0.5 * 0.25) =
    // 3.75.
    const double t = static_cast<double>(i) / static_cast<double>(_points.size() - 1);
    return _width * (_tail + (1.0 - _tail) * t);
}

void Trail2D::trim() {
    while (_points.size() > static_cast<size_t>(_max_points)) _points.pop_front();
    while (_max_age > 0.0 && !_points.empty() && _points.front().age >= _max_age) _points.pop_front();
}

void Trail2D::advance(double dt) {
    const size_t before = _points.size();
    for (Point& p : _points) p.age += dt;
    const Vec2 here = global_position();
    const bool moved = _has_last && here.distance_squared_to(_last) > _min_distance * _min_distance;
    if (!_has_last || moved) {
        if (_has_last && _emitting) _points.push_back({here, 0.0});
        // Updated only on a counted move, so slow motion adds up: with a minimum of 0.5, steps of
        // 0.3 count on every second step.
        _last = here;
        _has_last = true;
    } else if (_shrink && !_points.empty()) {
        _points.pop_front();
    }
    trim();
    // The earlier count matters when the last point has just gone: one more redraw is needed to
    // erase the ribbon.
    if (before || !_points.empty()) queue_redraw();
}

void Trail2D::_draw(DrawList& list) {
    const size_t n = _points.size();
    if (n < 2) return;
    _verts.clear();
    _cols.clear();
    // Both edges of the ribbon at every point, offset along the normal of
    // the direction through its neighbours.
    std::vector<Vec2> left(n), right(n);
    std::vector<Color> col(n);
    for (size_t i = 0; i < n; ++i) {
        // The end points have one neighbour, so they stand in for the missing one themselves.
        const Vec2 prev = _points[i == 0 ? 0 : i - 1].pos;
        const Vec2 next = _points[i + 1 < n ? i + 1 : n - 1].pos;
        const Vec2 dir = (next - prev).normalized();
        const Vec2 normal{-dir.y, dir.x};
        const double half = width_at(i) * 0.5;
        left[i] = _points[i].pos + normal * half;
        right[i] = _points[i].pos - normal * half;
        col[i] = _gradient.sample(static_cast<double>(i) / static_cast<double>(n - 1));
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        _verts.insert(_verts.end(), {left[i], right[i], left[i + 1], right[i], right[i + 1], left[i + 1]});
        _cols.insert(_cols.end(), {col[i], col[i], col[i + 1], col[i], col[i + 1], col[i + 1]});
    }
    // Points are already in canvas coordinates, so the node's own transform is cancelled while
    // they are drawn.
    list.push_transform(global_transform().affine_inverse());
    list.triangles(_verts, _cols);
    list.pop_transform();
}

}  // namespace fw
