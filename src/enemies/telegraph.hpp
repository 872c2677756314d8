#pragma once
// Telegraph: a ground warning (a circle or a line) that fills up over its
// time and then carries out its effect once. It lives in the world's ground
// layer, counts down per drawn frame and so stops with the pause and slows
// with the time scale, like the rest of the run.

#include <memory>
#include <string_view>

#include "contracts/world_api.hpp"
#include "enemies/serial_name.hpp"
#include "engine/core/inline_callback.hpp"
#include "engine/core/vec2.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Telegraph : public CanvasItem {
public:
    enum class Shape { CIRCLE, LINE };

    Telegraph() : CanvasItem(serial_name("warn")) {}

    // A circle of radius r at pos lasting t seconds; `done` may be empty.
    static Telegraph* show_circle(WorldAPI& world, Vec2 pos, double r, double t, InlineCallback done = {});
    // A line from pos along dir.
    static Telegraph* show_line(WorldAPI& world, Vec2 pos, Vec2 dir, double length, double width, double t,
                                InlineCallback done = {});

    // One frame's countdown; runs the effect once when the time is up.
    void step(double dt);
    // 0 at the start, 1 when the time is up; 1 for a warning of no duration.
    double progress() const;
    bool finished() const { return _finished; }

    Shape shape = Shape::CIRCLE;
    static constexpr double DEFAULT_RADIUS = 40.0;
    static constexpr double DEFAULT_LENGTH = 200.0;
    static constexpr double DEFAULT_WIDTH = 12.0;

    double radius = DEFAULT_RADIUS;
    double length = DEFAULT_LENGTH;
    double width = DEFAULT_WIDTH;
    double time = 0.8;
    double total = 0.8;
    InlineCallback done;

protected:
    void _process(double dt) override { step(dt); }
    void _draw(DrawList& list) override;

private:
    // A warning kept by the world's pool, reset as if new, or a new one.
    static std::unique_ptr<Telegraph> _make(WorldAPI& world, Shape shape, Vec2 pos, double t, InlineCallback done);

    bool _finished = false;
    // The pool of the world that placed this warning; it goes back there when done.
    NodePool* _pool = nullptr;
};

}  // namespace fw
