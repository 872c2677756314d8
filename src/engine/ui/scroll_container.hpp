#pragma once
// ScrollContainer: shows one child (the content) through a window that
// scrolls along one axis, vertical unless made horizontal.
//
// The content gets the container's size across the axis and at least its
// minimum size along it; the scroll offset runs from 0 to (content length -
// window length) and is kept inside that range as sizes change. The
// container asks for no room along its axis (that is what scrolling is for)
// and for the content's room across it.
//
// Scrolling: the wheel (anywhere over it, children included) moves by
// `wheel_step` pixels a notch, and is left to outer controls when it cannot
// move that way. A touch drag scrolls once it has moved more than the dead
// zone along the axis; from then on the drag belongs to the container and
// the control the touch began on gets a release far outside itself, so a
// button under the finger lets go without firing. `ensure_control_visible`
// brings a descendant into view; with `follow_focus` a focused descendant is
// brought into view as the focus reaches it.
//
// Drawing and pointer hits are clipped to the window: content scrolled out
// of it neither draws nor takes the pointer.
//
// Theme items [ScrollContainer]: stylebox panel (drawn behind, its content
// margins inset the window).

#include <string>

#include "engine/signal/signal.hpp"
#include "engine/ui/container.hpp"

namespace fw {

class ScrollContainer : public Container {
public:
    static constexpr double DEFAULT_WHEEL_STEP = 40.0;

    explicit ScrollContainer(std::string name = "ScrollContainer");

    bool horizontal() const { return _horizontal; }
    void set_horizontal(bool on);
    // Pixels the content is moved by (0 at the start).
    double scroll() const { return _scroll; }
    // Clamped to 0 .. max_scroll().
    void set_scroll(double px);
    double max_scroll() const;
    double wheel_step() const { return _wheel_step; }
    void set_wheel_step(double px) { _wheel_step = px > 0 ? px : DEFAULT_WHEEL_STEP; }
    // Pixels a touch must move along the axis before it scrolls.
    double scroll_deadzone() const { return _deadzone; }
    void set_scroll_deadzone(double px) { _deadzone = px > 0 ? px : 0; }
    bool follow_focus() const { return _follow_focus; }
    void set_follow_focus(bool on);
    bool is_dragging() const { return _dragging; }

    // The content child (the first control child), or null.
    Control* content() const;
    // Scrolls the least needed to show the control (a descendant) whole, or
    // its start when it is longer than the window.
    void ensure_control_visible(Control& control);
    // Content scrolled out of the window takes no pointer: a point outside
    // the window finds nothing here, so the control drawn over that spot (a
    // screen's header) gets the press.
    Control* find_control_at(Vec2 local) override;
    // Nor does it draw.
    std::optional<Rect2> children_clip() const override { return window(); }

    Signal<double> scrolled;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"ScrollContainer"}; }
    void _sort_children() override;
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;
    void _gui_intercept(InputEvent& event, Control& target) override;
    void _enter_tree() override;

private:
    Rect2 window() const;
    bool wheel(const MouseWheelInput& w);
    void touch_down(int index, Vec2 at, Control* target);
    bool touch_move(int index, Vec2 at);
    bool touch_up(int index);
    double axis(Vec2 v) const { return _horizontal ? v.x : v.y; }

    bool _horizontal = false;
    double _scroll = 0.0;
    double _wheel_step = DEFAULT_WHEEL_STEP;
    double _deadzone = 0.0;
    bool _follow_focus = false;

    int _touch = -1;
    Vec2 _touch_start;
    double _scroll_start = 0.0;
    bool _dragging = false;
    WeakRef<Control> _touch_target;
    Connection _focus_hook;
};

}  // namespace fw
