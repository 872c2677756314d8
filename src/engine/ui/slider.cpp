/*
 * Holds a number in a range and lets the pointer or the ui_left and ui_right actions change it.
 * Mouse, touch, keys and the value setters all end in apply, which snaps the value, stores it and
 * emits only if it changed. A press starts a drag and jumps to the pointer, motion of the same
 * pointer follows, and the release goes through end_drag. _touch is -1 for a mouse drag and the
 * finger's index for a touch drag, which keeps the two apart.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_context.hpp"

namespace fw {

HSlider::HSlider(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
}

double HSlider::snapped(double v) const {
    if (std::isnan(v)) v = _min;
    v = std::clamp(v, _min, _max);
    // A value at the max skips the grid, so an uneven step still reaches it. With a range of 0 to
    // 1 and a step of 0.6, 0.95 rounds to two steps, 1.2, and is capped at 1.
    if (_step > 0.0 && v < _max) {
        double k = std::round((v - _min) / _step);
        v = std::min(_max, _min + k * _step);
        // Keep 0.6 from coming out as 0.6000000000000001 after many steps.
        v = std::round(v * 1e9) / 1e9;
        // The rounding above can land just outside a limit that has more than nine decimals.
        v = std::clamp(v, _min, _max);
    }
    return v;
}

void HSlider::apply(double v, bool emit) {
    v = snapped(v);
    // The comparison uses the snapped value, so small pointer moves within one step emit nothing.
    if (v == _value) return;
    _value = v;
    queue_redraw();
    if (emit) value_changed.emit(v);
}

void HSlider::set_min(double v) {
    _min = v;
    // The max is raised before apply runs, because clamp needs a lower bound that is not above the
    // upper one.
    if (_max < _min) _max = _min;
    apply(_value, true);
    queue_redraw();
}

void HSlider::set_max(double v) {
    _max = std::max(v, _min);
    apply(_value, true);
    queue_redraw();
}

void HSlider::set_step(double s) {
    _step = s > 0.0 ? s : 0.0;
    apply(_value, true);
}

void HSlider::set_value(double v) {
    apply(v, true);
}

void HSlider::set_value_no_signal(double v) {
    apply(v, false);
}

double HSlider::ratio() const {
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0;
}

void HSlider::set_editable(bool on) {
    _editable = on;
    if (!on && _dragging) end_drag();
    queue_redraw();
}

Vec2 HSlider::grabber_size() const {
    TextureRef g = get_theme_icon("grabber");
    return g ? g->size() : Vec2{};
}

double HSlider::value_at(double local_x) const {
    // The grabber's centre travels the width less one grabber. With a width of 220 and a grabber
    // of 20, x = 60 gives (60 - 10) / 200 = 0.25 of the range; the result is not snapped yet.
    double gw = grabber_size().x;
    double travel = size().x - gw;
    double r = travel > 0 ? (local_x - gw * 0.5) / travel : 0.0;
    return _min + std::clamp(r, 0.0, 1.0) * (_max - _min);
}

void HSlider::end_drag() {
    // The state is cleared before the signal, so a listener sees is_dragging() as false.
    _dragging = false;
    _touch = -1;
    queue_redraw();
    drag_ended.emit(_value != _drag_start_value);
}

void HSlider::_gui_input(InputEvent& event) {
    auto start = [&](double x) {
        _dragging = true;
        // Taken before the jump to the pointer, so a plain press that moves the value makes
        // drag_ended report a change.
        _drag_start_value = _value;
        queue_redraw();
        WeakRef<HSlider> self(this);
        drag_started.emit();
        if (self.alive()) set_value(value_at(x));
    };
    if (auto* mb = event.get<MouseButtonInput>()) {
        if (mb->button != MouseButton::LEFT) return;
        event.set_handled();
        if (!_editable) return;
        if (mb->pressed && !_dragging)
            start(mb->position.x);
        else if (!mb->pressed && _dragging && _touch < 0)
            end_drag();
        return;
    }
    if (auto* t = event.get<TouchInput>()) {
        event.set_handled();
        if (!_editable) return;
        if (t->pressed && !_dragging) {
            start(t->position.x);
            _touch = t->index;
        } else if (!t->pressed && _dragging && t->index == _touch) {
            end_drag();
        }
        return;
    }
    if (auto* mm = event.get<MouseMotionInput>()) {
        if (_dragging && _touch < 0) {
            set_value(value_at(mm->position.x));
            event.set_handled();
        }
        return;
    }
    if (auto* td = event.get<TouchDragInput>()) {
        if (_dragging && td->index == _touch) {
            set_value(value_at(td->position.x));
            event.set_handled();
        }
        return;
    }
    if (!_editable || !has_focus()) return;
    const InputMap& map = context()->input_map();
    double step = _step > 0.0 ? _step : (_max - _min) / 100.0;
    if (map.event_is_action_pressed("ui_left", event, true)) {
        set_value(_value - step);
        event.set_handled();
    } else if (map.event_is_action_pressed("ui_right", event, true)) {
        set_value(_value + step);
        event.set_handled();
    }
}

void HSlider::_mouse_hover_changed(bool inside) {
    _hover = inside;
    queue_redraw();
}

Vec2 HSlider::_get_minimum_size() const {
    Vec2 m = grabber_size();
    if (StyleBoxRef track = get_theme_stylebox("slider")) {
        Vec2 t = track->minimum_size();
        m = {std::max(m.x, t.x), std::max(m.y, t.y)};
    }
    return m;
}

void HSlider::_draw(DrawList& list) {
    Vec2 s = size();
    Vec2 g = grabber_size();
    StyleBoxRef track = get_theme_stylebox("slider");
    double th = std::max(4.0, track ? track->minimum_size().y : 0.0);
    Rect2 tr{{0, std::floor((s.y - th) * 0.5)}, {s.x, th}};
    if (track) track->draw(list, tr);
    double travel = std::max(0.0, s.x - g.x);
    double gx = std::round(ratio() * travel);
    bool lit = (_hover || _dragging) && _editable;
    StyleBoxRef fill = lit && has_theme_item(ThemeKind::STYLEBOX, "grabber_area_highlight")
                           ? get_theme_stylebox("grabber_area_highlight")
                           : get_theme_stylebox("grabber_area");
    // The fill ends under the grabber's centre, the point that value_at maps back to the same
    // value, give or take the pixel rounding.
    double fill_w = gx + g.x * 0.5;
    if (fill && fill_w > 0) fill->draw(list, {tr.position, {fill_w, th}});
    TextureRef icon;
    if (!_editable) icon = get_theme_icon("grabber_disabled");
    if (!icon && lit) icon = get_theme_icon("grabber_highlight");
    if (!icon) icon = get_theme_icon("grabber");
    if (icon) {
        // A highlight or disabled icon of another size is centred in the normal grabber's slot, so
        // its centre stays put.
        Vec2 is = icon->size();
        list.texture_rect(icon, {{gx + std::floor((g.x - is.x) * 0.5), std::floor((s.y - is.y) * 0.5)}, is});
    }
}

}  // namespace fw
