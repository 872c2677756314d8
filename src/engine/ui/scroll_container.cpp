/*
 * Shows the first child through a window that moves along one axis. Wheel, touch drag and focus
 * all change the offset through set_scroll, which clamps it, shifts the content at once and emits
 * scrolled; _sort_children later places the content from the same offset. Events bound for a child
 * pass through _gui_intercept and those for the container itself through _gui_input, and both
 * share the wheel and touch helpers. A touch runs down, move, up, tied together by the finger
 * index in _touch.
 */
#include "engine/ui/scroll_container.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_context.hpp"

namespace fw {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {}

void ScrollContainer::set_horizontal(bool on) {
    _horizontal = on;
    // The offset goes back to 0 on each call, even if the axis stays the same, and scrolled is not
    // emitted.
    _scroll = 0;
    update_minimum_size();
}

Control* ScrollContainer::content() const {
    auto kids = layout_children();
    return kids.empty() ? nullptr : kids.front();
}

Rect2 ScrollContainer::window() const {
    Rect2 all{{}, size()};
    if (StyleBoxRef box = get_theme_stylebox("panel")) return box->content_rect(all);
    return all;
}

double ScrollContainer::max_scroll() const {
    Control* c = content();
    if (!c) return 0.0;
    double len = axis(c->combined_minimum_size());
    return std::max(0.0, len - axis(window().size));
}

void ScrollContainer::set_scroll(double px) {
    // NaN is turned to 0 first, since clamp would let it through and it would then never equal the
    // stored offset.
    if (std::isnan(px)) px = 0;
    px = std::clamp(px, 0.0, max_scroll());
    if (px == _scroll) return;
    _scroll = px;
    queue_layout();
    if (Control* c = content()) {
        // Move the content now, so hit-testing agrees before the next layout.
        Rect2 r = c->rect();
        Vec2 origin = window().position;
        if (_horizontal)
            r.position.x = origin.x - _scroll;
        else
            r.position.y = origin.y - _scroll;
        c->set_rect(r);
    }
    scrolled.emit(_scroll);
}

void ScrollContainer::set_follow_focus(bool on) {
    _follow_focus = on;
    // Entering again drops the old focus connection and makes a new one only if following is on.
    // Outside the tree this waits for the real entry.
    if (is_inside_tree()) _enter_tree();
}

void ScrollContainer::_enter_tree() {
    Container::_enter_tree();
    _focus_hook.disconnect();
    if (!_follow_focus) return;
    _focus_hook = context()->focus_changed.connect(this, [this](Control* c) {
        if (c && is_ancestor_of(c)) ensure_control_visible(*c);
    });
}

Vec2 ScrollContainer::_get_minimum_size() const {
    Vec2 m;
    if (Control* c = content()) {
        Vec2 cm = c->combined_minimum_size();
        if (_horizontal)
            m.y = cm.y;
        else
            m.x = cm.x;
    }
    if (StyleBoxRef box = get_theme_stylebox("panel")) m += box->minimum_size();
    return m;
}

void ScrollContainer::_sort_children() {
    Rect2 win = window();
    Control* c = content();
    if (!c) return;
    Vec2 cm = c->combined_minimum_size();
    // The content or the window may have changed size since the last scroll, so the offset is
    // pulled back into range here, without emitting scrolled.
    _scroll = std::clamp(_scroll, 0.0, max_scroll());
    Rect2 r;
    if (_horizontal) {
        r = {{win.position.x - _scroll, win.position.y}, {std::max(cm.x, win.size.x), win.size.y}};
    } else {
        r = {{win.position.x, win.position.y - _scroll}, {win.size.x, std::max(cm.y, win.size.y)}};
    }
    c->set_rect(r);
    // Any further children are laid over the window, unscrolled.
    auto kids = layout_children();
    for (size_t i = 1; i < kids.size(); ++i) fit_child_in_rect(*kids[i], win);
}

void ScrollContainer::_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("panel")) box->draw(list, {{}, size()});
}

void ScrollContainer::ensure_control_visible(Control& control) {
    if (!is_ancestor_of(&control)) return;
    // Pending layout is finished first, because the spans below are read from current positions.
    update_layout();
    // The control's span in this container's pixels.
    Transform2D to_here = screen_transform().affine_inverse() * control.screen_transform();
    Vec2 a = to_here.xform({}), b = to_here.xform(control.size());
    double lo = std::min(axis(a), axis(b)), hi = std::max(axis(a), axis(b));
    Rect2 win = window();
    double w0 = axis(win.position), w1 = w0 + axis(win.size);
    // With the window at 0 to 100 and the offset at 50, a control at 120 to 150 ends 50 past the
    // window, so the target is 100. One already in full view leaves the offset as it is.
    double target = _scroll;
    if (hi - lo > w1 - w0 || lo < w0)
        target = _scroll + (lo - w0);
    else if (hi > w1)
        target = _scroll + (hi - w1);
    set_scroll(target);
}

bool ScrollContainer::wheel(const MouseWheelInput& w) {
    // A positive notch moves towards the end. A vertical wheel also drives a horizontal container
    // when there is no sideways delta.
    double notches = _horizontal ? (w.delta.x != 0 ? w.delta.x : -w.delta.y) : -w.delta.y;
    if (notches == 0) return false;
    double before = _scroll;
    set_scroll(_scroll + notches * _wheel_step);
    // At either end the clamp leaves the offset unchanged, and false leaves the event unhandled.
    return _scroll != before;
}

void ScrollContainer::touch_down(int index, Vec2 at, Control* target) {
    if (_touch >= 0) return;  // one finger scrolls
    _touch = index;
    _touch_start = at;
    _scroll_start = _scroll;
    _dragging = false;
    _touch_target = WeakRef<Control>(target);
}

bool ScrollContainer::touch_move(int index, Vec2 at) {
    if (index != _touch) return false;
    double moved = axis(at) - axis(_touch_start);
    if (!_dragging) {
        if (std::abs(moved) <= _deadzone || max_scroll() <= 0) return false;
        _dragging = true;
        // The press underneath ends without effect: a release far away.
        if (Control* t = _touch_target.get(); t && t != this) {
            InputEvent cancel = InputEvent::touch(index, {-1e9, -1e9}, false);
            static_cast<InputReceiver&>(*t)._gui_input(cancel);
        }
        // Scrolling starts from where the dead zone ended, without a jump.
        _touch_start = at;
        _scroll_start = _scroll;
        moved = 0;
    }
    // With a dead zone of 10, a press at 200 moved to 188 starts the drag without scrolling; the
    // next move to 180 adds 8 to the offset.
    set_scroll(_scroll_start - moved);
    return true;
}

// Returns whether this touch was scrolling, so that the release of a plain tap is left to the
// control below.
bool ScrollContainer::touch_up(int index) {
    if (index != _touch) return false;
    bool was = _dragging;
    _touch = -1;
    _dragging = false;
    _touch_target = {};
    return was;
}

void ScrollContainer::_gui_intercept(InputEvent& event, Control& target) {
    if (auto* w = event.get<MouseWheelInput>()) {
        if (wheel(*w)) event.set_handled();
        return;
    }
    // A press is only recorded and stays unhandled, so the target can still act on it; moves and
    // the release are taken once the drag has begun.
    if (auto* t = event.get<TouchInput>()) {
        if (t->pressed)
            touch_down(t->index, t->position, &target);
        else if (touch_up(t->index))
            event.set_handled();
        return;
    }
    if (auto* d = event.get<TouchDragInput>()) {
        if (touch_move(d->index, d->position)) event.set_handled();
    }
}

void ScrollContainer::_gui_input(InputEvent& event) {
    if (auto* w = event.get<MouseWheelInput>()) {
        if (wheel(*w)) event.set_handled();
        return;
    }
    if (auto* t = event.get<TouchInput>()) {
        if (t->pressed)
            touch_down(t->index, t->position, this);
        else
            touch_up(t->index);
        event.set_handled();
        return;
    }
    if (auto* d = event.get<TouchDragInput>()) {
        if (touch_move(d->index, d->position)) event.set_handled();
    }
}

Control* ScrollContainer::find_control_at(Vec2 local) {
    if (!has_point(local)) return nullptr;
    return Control::find_control_at(local);
}

}  // namespace fw
