/*
 * Decides which control receives each input event and keeps the shared state that decision depends
 * on: focus, hover, mouse capture and one capture per touch index. Pointer events enter through
 * route, are hit-tested by control_at over the sorted roots, and travel through deliver, which
 * first offers them to the target's ancestors by way of intercept. Events without a position go to
 * the focus owner instead. Handlers run in the middle of these steps and may move the focus or
 * free controls, so controls are held as weak references and looked up again after calls out.
 */
#include "engine/ui/ui_context.hpp"

#include <algorithm>

#include "engine/scene/canvas_item.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/focus_navigation.hpp"

namespace fw {

namespace {

// Where a node sits in its tree: child indices from the top.
std::vector<int> tree_path(const Node* n) {
    // Collected from the node upwards and then reversed. The top node adds no index, so the third
    // child of the top node's first child gives {0, 2}. Compared as vectors, a parent sorts before
    // its descendants because its path is a prefix of theirs.
    std::vector<int> path;
    for (; n && n->get_parent(); n = n->get_parent()) path.push_back(n->get_index());
    std::reverse(path.begin(), path.end());
    return path;
}

int layer_of(const Node* n) {
    // Starts at the parent and stops at the nearest canvas layer, so an inner layer wins over an
    // outer one. Nodes under no layer count as layer 0.
    for (const Node* p = n->get_parent(); p; p = p->get_parent()) {
        if (auto* layer = dynamic_cast<const CanvasLayer*>(p)) return layer->layer();
    }
    return 0;
}

std::optional<Vec2> pointer_position(const InputEvent& e) {
    if (auto* m = e.get<MouseButtonInput>()) return m->position;
    if (auto* m = e.get<MouseMotionInput>()) return m->position;
    if (auto* m = e.get<MouseWheelInput>()) return m->position;
    if (auto* t = e.get<TouchInput>()) return t->position;
    if (auto* t = e.get<TouchDragInput>()) return t->position;
    return std::nullopt;
}

// The event with its positions in the pixels of a control whose screen
// transform is xf.
InputEvent localized(const InputEvent& e, const Transform2D& xf) {
    Transform2D inv = xf.affine_inverse();
    InputEvent out = e;
    if (auto* m = out.get<MouseButtonInput>()) m->position = inv.xform(m->position);
    if (auto* m = out.get<MouseMotionInput>()) {
        m->position = inv.xform(m->position);
        // A movement has no origin, so only the basis applies to it. For a control at (100, 0)
        // scaled by 2, position (120, 0) becomes (10, 0) and a movement of (4, 0) becomes (2, 0).
        m->relative = inv.basis_xform(m->relative);
    }
    if (auto* m = out.get<MouseWheelInput>()) m->position = inv.xform(m->position);
    if (auto* t = out.get<TouchInput>()) t->position = inv.xform(t->position);
    if (auto* t = out.get<TouchDragInput>()) {
        t->position = inv.xform(t->position);
        t->relative = inv.basis_xform(t->relative);
    }
    return out;
}

}  // namespace

UiContext::UiContext(Translations* translations, Vec2 viewport_size)
    : _translations(translations),
      _viewport(viewport_size),
      _text_cache(std::make_shared<TextCache>()),
      _default_theme(std::make_shared<Theme>()),
      _fallback_font(std::make_shared<Font>()) {
    unhandled_focus_input = [this](InputEvent& e, Control* focused) {
        handle_unhandled_focus_input(*this, e, focused);
    };
}

UiContext::~UiContext() = default;

void UiContext::set_viewport_size(Vec2 size) {
    if (size == _viewport) return;
    _viewport = size;
    for (Control* r : roots()) r->queue_layout();
}

void UiContext::set_default_theme(ThemeRef theme) {
    _default_theme = theme ? std::move(theme) : std::make_shared<Theme>();
    for (Control* r : roots()) r->notify_theme_changed();
}

void UiContext::attach(InputRouter& router, int priority) {
    router.add_handler(
        InputStage::GUI, *this, [this](InputEvent& e) { route(e); }, priority);
}

void UiContext::add_root(Control* c) {
    if (std::none_of(_roots.begin(), _roots.end(), [c](const WeakRef<Control>& r) { return r.get() == c; }))
        _roots.emplace_back(c);
}

void UiContext::remove_root(Control* c) {
    // Entries whose control has died are dropped in the same pass.
    std::erase_if(_roots, [c](const WeakRef<Control>& r) { return !r.alive() || r.get() == c; });
}

std::vector<Control*> UiContext::roots() const {
    // The sort key is the layer, then the tree path. Roots at layer 0 path {2}, layer 0 path {0,
    // 5} and layer 128 path {1} come out as {0, 5}, {2}, {1}. The order is worked out on each
    // call, so it follows nodes that were moved in the tree.
    std::vector<std::pair<std::pair<int, std::vector<int>>, Control*>> keyed;
    for (const auto& r : _roots) {
        if (Control* c = r.get()) keyed.push_back({{layer_of(c), tree_path(c)}, c});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Control*> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(k.second);
    return out;
}

Control* UiContext::control_at(Vec2 screen_point) const {
    auto list = roots();
    // Walks the draw order backwards, so what is drawn last is hit first. A root that finds
    // nothing at the point lets the search go on to the roots below it.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Control* root = *it;
        if (!root->is_inside_tree() || !root->is_visible_in_tree() || !root->can_process()) continue;
        Vec2 local = root->screen_transform().affine_inverse().xform(screen_point);
        if (Control* hit = root->find_control_at(local)) return hit;
    }
    return nullptr;
}

void UiContext::set_focus(Control* control) {
    Control* old = _focus.get();
    if (old == control) return;
    // Stored before any notification runs, so handlers that ask for the focus owner already see
    // the new one, and a nested set_focus call starts from the right state.
    _focus = WeakRef<Control>(control);
    if (old) {
        old->queue_redraw();
        old->_focus_changed(false);
        old->focus_exited.emit();
    }
    // A focus_exited handler may have moved the focus on already.
    if (control && _focus.get() == control) {
        control->queue_redraw();
        control->_focus_changed(true);
        control->focus_entered.emit();
    }
    // Reports the owner at this moment, which may differ from the argument if a handler moved the
    // focus again.
    focus_changed.emit(_focus.get());
}

void UiContext::forget(Control* c) {
    // Focus is released through set_focus and so sends its signals, whereas hover and captures
    // below are cleared without any.
    if (_focus.get() == c) set_focus(nullptr);
    if (_hovered.get() == c) {
        c->_hovered = false;
        _hovered = {};
    }
    if (_capture.get() == c) {
        _capture = {};
        // The button mask describes the capture, so the two are cleared together; a leftover bit
        // would refer to a control that no longer holds the pointer.
        _capture_buttons = 0;
    }
    std::erase_if(_touch_capture, [c](const auto& t) { return t.second.get() == c; });
}

void UiContext::update_hover(Control* now) {
    Control* old = _hovered.get();
    if (old == now) return;
    _hovered = WeakRef<Control>(now);
    if (old) {
        old->_hovered = false;
        old->_mouse_hover_changed(false);
        old->mouse_exited.emit();
    }
    // The exit handlers above may have changed the hover through a nested call. The entered state
    // is set only if this control is still the current one.
    if (now && _hovered.get() == now) {
        now->_hovered = true;
        now->_mouse_hover_changed(true);
        now->mouse_entered.emit();
    }
}

Control* UiContext::intercept(Control* target, InputEvent& event) {
    if (!target) return nullptr;
    WeakRef<Control> t(target);
    // The ancestors are recorded before any handler runs, nearest parent first, so a handler that
    // changes the tree does not alter who is asked.
    std::vector<WeakRef<Control>> chain;
    for (Control* p = target->parent_control(); p; p = p->parent_control()) chain.emplace_back(p);
    for (auto& ref : chain) {
        Control* c = ref.get();
        if (!c || !t.alive()) return nullptr;
        // A hidden ancestor is passed over, but those above it are still asked.
        if (!c->is_visible_in_tree()) continue;
        InputEvent local = localized(event, c->screen_transform());
        c->_gui_intercept(local, *t.get());
        if (local.is_handled()) {
            event.set_handled();
            return ref.get();
        }
    }
    return nullptr;
}

Control* UiContext::deliver(Control* target, InputEvent& event, bool bubble_by_filter) {
    if (bubble_by_filter) {
        if (Control* taker = intercept(target, event)) return taker;
    }
    WeakRef<Control> ref(target);
    while (Control* c = ref.get()) {
        // Each control gets its own copy in its own pixels, converted from the screen event rather
        // than from the previous copy. The handled mark is therefore carried back to the original
        // by hand.
        InputEvent local = localized(event, c->screen_transform());
        c->_gui_input(local);
        // The virtual handler comes first; the signal fires only if that left the event unhandled
        // and the control still exists.
        if (!local.is_handled() && ref.alive()) ref->gui_input.emit(local);
        if (local.is_handled()) {
            event.set_handled();
            return ref.get();
        }
        c = ref.get();
        if (!c) return nullptr;  // freed by its own handler
        // Filters end the climb only for pointer events. Key and pad events pass bubble_by_filter
        // as false and rise through STOP controls too.
        if (bubble_by_filter && c->mouse_filter() == MouseFilter::STOP) {
            event.set_handled();
            return c;
        }
        ref = WeakRef<Control>(c->parent_control());
    }
    return nullptr;
}

bool UiContext::route(InputEvent& event) {
    if (event.is_handled()) return true;
    std::optional<Vec2> pos = pointer_position(event);
    if (!pos) {
        // Keys and pad: the focus owner and its parents.
        Control* f = _focus.get();
        if (f && f->is_visible_in_tree() && f->can_process()) deliver(f, event, false);
        if (!event.is_handled() && unhandled_focus_input) unhandled_focus_input(event, _focus.get());
        return event.is_handled();
    }

    if (event.is<MouseMotionInput>() || event.is<MouseButtonInput>() || event.is<MouseWheelInput>())
        update_hover(control_at(*pos));

    // A press goes to the control under the pointer; whichever control takes
    // it keeps the pointer (motion, other buttons, releases) until the last
    // of its buttons is released.
    auto press = [&](WeakRef<Control>& slot) {
        Control* taker = deliver(control_at(*pos), event, true);
        // Filled with whatever deliver returned, so a press that nobody took leaves the slot empty
        // and later events are hit-tested.
        slot = WeakRef<Control>(taker);
        if (taker && taker->focus_mode() != FocusMode::NONE) taker->grab_focus();
    };

    if (auto* mb = event.get<MouseButtonInput>()) {
        uint32_t bit = mouse_button_bit(mb->button);
        if (mb->pressed) {
            Control* cap = _capture.get();
            // Press left, then right: the mask holds both bits and the capture stays. Releasing
            // left leaves the right bit, so the capture still holds; releasing right empties the
            // mask and ends it.
            if (cap && _capture_buttons != 0 && (_capture_buttons & bit) == 0) {
                // Another button while one is held: the capture keeps it.
                _capture_buttons |= bit;
                deliver(cap, event, true);
            } else {
                // The first button, or one that is already held (its release
                // went missing): a new press, hit-tested afresh.
                press(_capture);
                // The mask restarts with this button alone, forgetting bits left from before.
                _capture_buttons = _capture.get() ? bit : 0;
            }
        } else {
            // Read before the capture is cleared, so the last release still reaches the control
            // that took the press, even with the pointer elsewhere.
            Control* cap = _capture.get();
            _capture_buttons &= ~bit;
            if (_capture_buttons == 0) _capture = {};
            deliver(cap ? cap : control_at(*pos), event, true);
        }
        return event.is_handled();
    }
    if (event.is<MouseMotionInput>()) {
        Control* cap = _capture.get();
        deliver(cap ? cap : control_at(*pos), event, true);
        return event.is_handled();
    }
    if (event.is<MouseWheelInput>()) {
        deliver(control_at(*pos), event, true);
        return event.is_handled();
    }

    int index = 0;
    if (auto* t = event.get<TouchInput>()) index = t->index;
    if (auto* t = event.get<TouchDragInput>()) index = t->index;
    auto slot =
        std::find_if(_touch_capture.begin(), _touch_capture.end(), [index](const auto& p) { return p.first == index; });
    if (auto* t = event.get<TouchInput>(); t && t->pressed) {
        if (slot == _touch_capture.end()) {
            _touch_capture.emplace_back(index, WeakRef<Control>());
            slot = _touch_capture.end() - 1;
        }
        // Handlers run inside press, and a nested touch may grow the vector and invalidate
        // references into it, so the result is gathered in a local first.
        WeakRef<Control> taken;
        press(taken);
        // press may have run handlers that added touches; find the slot again.
        for (auto& p : _touch_capture) {
            if (p.first == index) p.second = taken;
        }
        return event.is_handled();
    }
    Control* cap = slot != _touch_capture.end() ? slot->second.get() : nullptr;
    // A release ends the capture and a drag keeps it. The entry is erased before delivery, while
    // the iterator is still valid; cap already holds the receiver. A captured control that has
    // died gives null and falls back to the hit test.
    if (event.is<TouchInput>() && slot != _touch_capture.end()) _touch_capture.erase(slot);
    deliver(cap ? cap : control_at(*pos), event, true);
    return event.is_handled();
}

}  // namespace fw
