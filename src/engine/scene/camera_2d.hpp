#pragma once
// Camera2D: decides which part of the world canvas the screen shows.
//
// The camera looks at its global position plus `offset` plus `shake`; zoom above 1
// magnifies (2 shows half as much world). The viewport size (logical pixels)
// is set by the canvas each frame, or by hand in tools and tests. The shake is
// kept apart from the offset because it is drawn from random numbers of the
// effects: what the game decides from the view (`steady_rect`) must never
// carry it, not even in the rounding of a sum it was taken out of again.
// Screen = (world - centre) * zoom + viewport / 2.
//
// One camera per tree is current: make_current() takes the role from the
// others. A camera outside a tree can still be made current for its own maths.

#include <string>

#include "engine/render/transform2d.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Camera2D : public CanvasItem {
public:
    static constexpr const char* GROUP = "_cameras";

    explicit Camera2D(std::string name = "Camera2D");

    Vec2 offset() const { return _offset; }
    void set_offset(Vec2 o) { _offset = o; }
    Vec2 shake() const { return _shake; }
    void set_shake(Vec2 s) { _shake = s; }
    Vec2 zoom() const { return _zoom; }
    // Components at or below 0 are ignored (the old value stays).
    void set_zoom(Vec2 z);
    Vec2 viewport_size() const { return _viewport; }
    void set_viewport_size(Vec2 size) { _viewport = size; }

    void make_current();
    bool is_current() const { return _current; }
    void clear_current() { _current = false; }

    // The world point at the middle of the screen.
    Vec2 screen_center() const { return global_position() + _offset + _shake; }
    // The world rectangle the screen shows.
    Rect2 visible_rect() const;
    // The same without the shake.
    Rect2 steady_rect() const;
    // World to screen pixels (the world canvas's transform).
    Transform2D canvas_transform() const;
    Vec2 world_to_screen(Vec2 world) const { return canvas_transform().xform(world); }
    Vec2 screen_to_world(Vec2 screen) const { return canvas_transform().affine_inverse().xform(screen); }

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    Vec2 _offset;
    Vec2 _shake;
    Vec2 _zoom{1.0, 1.0};
    Vec2 _viewport{640.0, 360.0};
    bool _current = false;
};

}  // namespace fw
