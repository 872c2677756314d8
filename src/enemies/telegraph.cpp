/*
 * Places timed ground warnings, counts them down and draws their fill. Both show functions build
 * through _make, which reuses an object from the world's pool or allocates one, then set their own
 * size fields and hand ownership to the ground layer. From there step lowers the time, asks for a
 * redraw and, at zero, runs the stored effect and queues the object for its return to the pool.
 */
#include "enemies/telegraph.hpp"

#include <algorithm>
#include <memory>
#include <numbers>
#include <utility>

#include "enemies/renew_canvas.hpp"
#include "engine/render/draw_list.hpp"

namespace fw {

namespace {

constexpr Color FILL{1.0, 0.2, 0.3, 1.0};
constexpr Color EDGE{1.0, 0.3, 0.3, 0.8};
constexpr Color BAR{1.0, 0.3, 0.3, 0.5};

}  // namespace

std::unique_ptr<Telegraph> Telegraph::_make(WorldAPI& world, Shape shape, Vec2 pos, double t, InlineCallback done) {
    std::unique_ptr<Telegraph> tg = world.spare_nodes().take<Telegraph>();
    if (tg) {
        // A pooled object still holds the values of its last use, so Telegraph's own fields that
        // are not assigned further down are reset here. A field added to the class needs the same
        // care.
        renew_canvas(*tg, "warn");
        tg->radius = DEFAULT_RADIUS;
        tg->length = DEFAULT_LENGTH;
        tg->width = DEFAULT_WIDTH;
        tg->_finished = false;
    } else {
        tg = std::make_unique<Telegraph>();
    }
    tg->_pool = &world.spare_nodes();
    tg->shape = shape;
    tg->time = t;
    tg->total = t;
    tg->done = std::move(done);
    tg->set_position(pos);
    tg->set_process(true);
    return tg;
}

Telegraph* Telegraph::show_circle(WorldAPI& world, Vec2 pos, double r, double t, InlineCallback done) {
    std::unique_ptr<Telegraph> tg = _make(world, Shape::CIRCLE, pos, t, std::move(done));
    tg->radius = r;
    return static_cast<Telegraph*>(world.add_to_layer(std::move(tg), WorldAPI::LAYER_GROUND));
}

Telegraph* Telegraph::show_line(WorldAPI& world, Vec2 pos, Vec2 dir, double length, double width, double t,
                                InlineCallback done) {
    std::unique_ptr<Telegraph> tg = _make(world, Shape::LINE, pos, t, std::move(done));
    tg->length = length;
    tg->width = width;
    tg->set_rotation(dir.angle());
    return static_cast<Telegraph*>(world.add_to_layer(std::move(tg), WorldAPI::LAYER_GROUND));
}

double Telegraph::progress() const {
    // A warning of no duration is full at once (and never divides by 0).
    if (total <= 0.0) return 1.0;
    return 1.0 - std::clamp(time / total, 0.0, 1.0);
}

void Telegraph::step(double dt) {
    if (_finished) return;
    time -= dt;
    queue_redraw();
    if (time > 0.0) return;
    // Set before the effect runs, so a nested step returns at once and the effect cannot run
    // twice.
    _finished = true;
    // The effect may place further warnings in this layer: take it out first.
    InlineCallback effect = std::move(done);
    done = nullptr;
    if (effect) effect();
    if (_pool)
        queue_recycle(*_pool);
    else
        queue_free();
}

void Telegraph::_draw(DrawList& list) {
    if (_finished) return;
    const double k = progress();
    // Alpha climbs from 0.15 to 0.45 as time runs out; halfway it is 0.3.
    const Color fill = FILL.with_alpha(0.15 + 0.3 * k);
    if (shape == Shape::CIRCLE) {
        list.circle({}, radius, fill);
        if (k > 0.0) list.arc({}, radius * k, 0.0, 2.0 * std::numbers::pi, 32, EDGE, 1.5);
        return;
    }
    // Local x runs along dir through the rotation set in show_line; a width of 12 spans y from -6
    // to 6.
    list.rect(Rect2{0.0, -width / 2.0, length, width}, fill);
    if (k > 0.0) list.rect(Rect2{0.0, -width / 2.0, length * k, width}, BAR);
}

}  // namespace fw
