#pragma once
// HSlider: a value between min and max in steps, set by dragging the grabber
// along a track (pressing anywhere on the track jumps there) or, while
// focused, by ui_left / ui_right one step at a time (held keys repeat).
//
// The value is always inside [min, max] and on the step grid counted from
// min (the max itself is always reachable); a step of 0 means no grid, and
// keys then move by a hundredth of the range. value_changed fires only when
// the value really changes.
//
// Theme items [HSlider]: styleboxes slider (the track, drawn centred at the
// height of its minimum size, at least 4 px), grabber_area (the filled part
// up to the grabber), grabber_area_highlight (the same while hovered or
// dragged); icons grabber, grabber_highlight, grabber_disabled (centred on
// the track, moving from one end to the other).

#include <string>

#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class HSlider : public Control {
public:
    explicit HSlider(std::string name = "HSlider");

    double min_value() const { return _min; }
    double max_value() const { return _max; }
    double step() const { return _step; }
    double value() const { return _value; }
    // A max below min is raised to min; the value is re-snapped.
    void set_min(double v);
    void set_max(double v);
    void set_step(double s);
    // Snapped and clamped; NaN counts as min.
    void set_value(double v);
    void set_value_no_signal(double v);
    // (value - min) / (max - min), 0 for an empty range.
    double ratio() const;
    // A slider that is not editable shows its value but ignores the player.
    bool editable() const { return _editable; }
    void set_editable(bool on);

    bool is_dragging() const { return _dragging; }
    // The value under a point of the control (grabber centre there).
    double value_at(double local_x) const;

    Signal<double> value_changed;
    // Around a drag by the pointer.
    Signal<> drag_started;
    Signal<bool> drag_ended;  // whether the value changed during the drag

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"HSlider"}; }
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;
    void _mouse_hover_changed(bool inside) override;

private:
    double snapped(double v) const;
    void apply(double v, bool emit);
    Vec2 grabber_size() const;
    void end_drag();

    double _min = 0.0;
    double _max = 1.0;
    double _step = 0.05;
    double _value = 0.0;
    bool _editable = true;
    bool _dragging = false;
    int _touch = -1;
    bool _hover = false;
    double _drag_start_value = 0.0;
};

}  // namespace fw
