#pragma once
// Trail2D: a ribbon left behind by a moving node. Put it under the node it
// follows; its points are kept in canvas coordinates, so the ribbon stays
// where the node has been rather than moving with it.
//
// Each step (the node's process, or advance()) the trail looks at its own
// global position: moved farther than `min_distance` since the last step
// appends a point; standing still drops the oldest point (when
// `shrink_when_still`), so the ribbon melts away once the target stops.
// Points beyond `max_points`, or older than `max_age` seconds (0: no limit),
// are dropped from the tail.
//
// Drawn as one strip of triangles: width tapers from `width` at the head (the
// newest point) to `width * tail_width` at the tail; the colour at each point
// is the gradient sampled at 0 for the tail and 1 for the head.

#include <deque>
#include <string>
#include <vector>

#include "engine/render/gradient.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Trail2D : public CanvasItem {
public:
    explicit Trail2D(std::string name = "Trail2D");

    int max_points() const { return _max_points; }
    // At least 2.
    void set_max_points(int n);
    double max_age() const { return _max_age; }
    void set_max_age(double seconds) { _max_age = seconds > 0.0 ? seconds : 0.0; }
    double min_distance() const { return _min_distance; }
    void set_min_distance(double px) { _min_distance = px > 0.0 ? px : 0.0; }
    bool shrink_when_still() const { return _shrink; }
    void set_shrink_when_still(bool on) { _shrink = on; }
    // While off, no points are added (the ribbon still ages and shrinks).
    bool emitting() const { return _emitting; }
    void set_emitting(bool on) { _emitting = on; }

    double width() const { return _width; }
    void set_width(double px) { _width = px > 0.0 ? px : 0.0; }
    // The tail's width as a fraction of the head's.
    double tail_width() const { return _tail; }
    void set_tail_width(double fraction) { _tail = fraction > 0.0 ? fraction : 0.0; }
    const Gradient& gradient() const { return _gradient; }
    void set_gradient(Gradient g);

    // Adds a point (canvas coordinates) at the head by hand.
    void add_point(Vec2 canvas_point);
    void clear();
    size_t point_count() const { return _points.size(); }
    // Tail first, head last.
    std::vector<Vec2> points() const;
    // Width at point i (0 = tail) of the current ribbon.
    double width_at(size_t i) const;

    void advance(double dt);

protected:
    void _process(double dt) override { advance(dt); }
    void _draw(DrawList& list) override;

private:
    struct Point {
        Vec2 pos;
        double age = 0.0;
    };
    void trim();

    std::deque<Point> _points;
    int _max_points = 18;
    double _max_age = 0.0;
    double _min_distance = 0.5;
    bool _shrink = true;
    bool _emitting = true;
    double _width = 6.0;
    double _tail = 0.0;
    Gradient _gradient = Gradient::between(Color::WHITE.with_alpha(0.0), Color::WHITE);
    bool _has_last = false;
    Vec2 _last;
    std::vector<Vec2> _verts;  // drawing scratch
    std::vector<Color> _cols;
};

}  // namespace fw
