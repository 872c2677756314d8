/*
 * Turns mouse, touch, key and shortcut input into button presses, and draws the button in its
 * current state. _gui_input() brackets a press with hold() and release(); depending on the action
 * mode one of them calls activate(), which flips a toggle through set_state() and emits pressed.
 * set_state() also lifts the other pressed buttons of the group, which refers to its members only
 * weakly. Signal handlers may destroy the button, so the press path checks a weak reference before
 * going on after an emit. The check box variants add only an indicator image and their defaults.
 */
#include "engine/ui/button.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/text_cache.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

// --- ButtonGroup ---------------------------------------------------------------------

Button* ButtonGroup::pressed_button() const {
    for (auto& b : _buttons) {
        if (Button* p = b.get(); p && p->is_pressed()) return p;
    }
    return nullptr;
}

// A snapshot of raw pointers: membership may change while a caller loops over it, but a pointer is
// good only as long as its button lives.
std::vector<Button*> ButtonGroup::buttons() const {
    std::vector<Button*> out;
    for (auto& b : _buttons) {
        if (Button* p = b.get()) out.push_back(p);
    }
    return out;
}

void ButtonGroup::add(Button* b) {
    // Entries of destroyed buttons are swept here, so the list does not grow as buttons come and
    // go.
    std::erase_if(_buttons, [](const WeakRef<Button>& r) { return !r.alive(); });
    _buttons.emplace_back(b);
}

void ButtonGroup::remove(Button* b) {
    // Either test drops the entry, so the call from ~Button works even if the button's own
    // reference already reads as dead.
    std::erase_if(_buttons, [b](const WeakRef<Button>& r) { return !r.alive() || r.get() == b; });
}

// --- Button ----------------------------------------------------------------------------

Button::Button(std::string text, std::string name) : Control(std::move(name)), _text(std::move(text)) {
    set_focus_mode(FocusMode::ALL);
}

Button::~Button() {
    if (_group) _group->remove(this);
}

void Button::set_text(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
    update_minimum_size();
}

void Button::set_icon(TextureRef icon) {
    _icon = std::move(icon);
    queue_redraw();
    update_minimum_size();
}

void Button::set_alignment(HAlign a) {
    _align = a;
    queue_redraw();
}

void Button::set_text_overrun_behavior(OverrunBehavior b) {
    _overrun = b;
    queue_redraw();
    // The minimum size depends on this mode: _get_minimum_size() leaves the text's width out once
    // trimming is allowed.
    update_minimum_size();
}

void Button::set_flat(bool on) {
    _flat = on;
    queue_redraw();
}

void Button::set_disabled(bool on) {
    if (on == _disabled) return;
    _disabled = on;
    // Ends a press in progress without activating; button_up still goes out. _disabled is already
    // set, so a handler that calls activate() gets nothing.
    if (on && _holding) release(false);
    queue_redraw();
}

void Button::set_toggle_mode(bool on) {
    _toggle_mode = on;
    // A plain button cannot stay pressed, so the state is dropped along with the mode.
    if (!on && _pressed) set_state(false, true);
    queue_redraw();
}

void Button::set_button_group(ButtonGroupRef group) {
    if (_group) _group->remove(this);
    _group = std::move(group);
    if (!_group) return;
    _toggle_mode = true;
    _group->add(this);
    // A button that joins while pressed wins: the members already down are lifted and emit
    // toggled.
    if (_pressed) {
        for (Button* other : _group->buttons()) {
            if (other != this && other->is_pressed()) other->set_state(false, true);
        }
    }
}

// The one place where _pressed changes. Without toggle mode the state is forced to off, and an
// unchanged state returns early without a signal. allow_unpress() is not consulted here, so
// set_pressed(false) can leave a group with nothing pressed.
void Button::set_state(bool on, bool emit) {
    if (!_toggle_mode) on = false;
    if (on == _pressed) return;
    _pressed = on;
    queue_redraw();
    update_minimum_size();  // an indicator may change size
    // The others are lifted with on = false, which skips this block, so the calls do not bounce
    // back. Their toggled(false) goes out before this button's toggled(true).
    if (on && _group) {
        for (Button* other : _group->buttons()) {
            if (other != this && other->is_pressed()) other->set_state(false, emit);
        }
    }
    if (emit) toggled.emit(on);
}

void Button::set_pressed(bool on) {
    set_state(on, true);
}

void Button::set_pressed_no_signal(bool on) {
    set_state(on, false);
}

void Button::activate() {
    if (_disabled) return;
    WeakRef<Button> self(this);
    if (_toggle_mode) {
        // Activating the pressed button of a group that does not allow unpressing leaves it down,
        // yet pressed is still emitted below.
        bool keep_down = _pressed && _group && !_group->allow_unpress();
        if (!keep_down) set_state(!_pressed, true);
    }
    // A toggled handler may have destroyed the button; no member may be read after that.
    if (!self.alive()) return;
    ButtonGroupRef group = _group;  // a handler may leave the group
    pressed.emit();
    if (group && self.alive()) group->pressed.emit(this);
}

// Needs no focus and goes straight to activate(), so button_down and button_up are not emitted and
// the action mode plays no part. Echoes are refused, so a key kept down fires once.
bool Button::try_shortcut(const InputEvent& event) {
    if (!_shortcut || _disabled || !is_inside_tree() || !is_visible_in_tree() || !can_process()) return false;
    if (!event.is_pressed() || event.is_echo() || !_shortcut->same_binding(event)) return false;
    activate();
    return true;
}

// All state is set before button_down is emitted, so a handler sees the button as held. by_pointer
// records which kind of input may end the hold. _pointer_inside is set for keys too, since
// draw_mode() needs it to show the button down.
void Button::hold(bool by_pointer) {
    _holding = true;
    _held_by_pointer = by_pointer;
    _pointer_inside = true;
    queue_redraw();
    WeakRef<Button> self(this);
    button_down.emit();
    if (self.alive() && _action_mode == ActionMode::ON_PRESS) activate();
}

// Passing false cancels: button_up is emitted but nothing is activated. The hold is cleared before
// the signal, so a nested call from a handler returns at once. In ON_PRESS mode hold() has already
// activated.
void Button::release(bool activate_now) {
    if (!_holding) return;
    _holding = false;
    _held_by_pointer = false;
    _touch_index = -1;
    queue_redraw();
    WeakRef<Button> self(this);
    button_up.emit();
    if (activate_now && self.alive() && _action_mode == ActionMode::ON_RELEASE) activate();
}

void Button::_gui_input(InputEvent& event) {
    const InputMap& map = context()->input_map();
    if (auto* mb = event.get<MouseButtonInput>()) {
        // Other mouse buttons are left unhandled.
        if (mb->button != MouseButton::LEFT) return;
        event.set_handled();  // a disabled button still keeps the click from what lies below
        if (_disabled) return;
        if (mb->pressed) {
            // The first input to take the button keeps it; a click during a key or touch hold
            // starts nothing new.
            if (!_holding) hold(true);
        } else if (_holding && _held_by_pointer && _touch_index < 0) {
            // Letting go outside the button cancels the press.
            release(has_point(mb->position));
        }
        return;
    }
    if (auto* t = event.get<TouchInput>()) {
        event.set_handled();
        if (_disabled) return;
        if (t->pressed) {
            if (!_holding) {
                // Set before hold(), whose button_down handler may end the press and reset the
                // index to -1; set afterwards, a stale finger would remain. Other fingers are
                // ignored until this one lifts.
                _touch_index = t->index;
                hold(true);
            }
        } else if (_holding && _held_by_pointer && t->index == _touch_index) {
            release(has_point(t->position));
        }
        return;
    }
    if (auto* mm = event.get<MouseMotionInput>()) {
        if (_holding && _held_by_pointer) {
            // Dragging out and back only changes the look; whether the press counts is decided by
            // the position at release.
            bool inside = has_point(mm->position);
            if (inside != _pointer_inside) {
                _pointer_inside = inside;
                queue_redraw();
            }
        }
        return;
    }
    if (auto* td = event.get<TouchDragInput>()) {
        if (_holding && _held_by_pointer && td->index == _touch_index) {
            _pointer_inside = has_point(td->position);
            queue_redraw();
        }
        return;
    }
    // From here on the event is not a pointer event, and only an enabled button with focus reacts
    // to it.
    if (_disabled || !has_focus()) return;
    if (map.event_is_action_pressed("ui_accept", event)) {
        if (!_holding) hold(false);
        // A key release ends only a hold that a key began; the pointer's hold waits for the
        // pointer.
        event.set_handled();
    } else if (map.event_is_action_released("ui_accept", event) && _holding && !_held_by_pointer) {
        event.set_handled();
        release(true);
    } else if (event.is_echo() && map.event_matches("ui_accept", event)) {
        event.set_handled();  // key repeat must not activate twice
    }
}

void Button::_focus_changed(bool focused) {
    // Without focus _gui_input() would ignore the key's release and the button would stay held, so
    // the press is cancelled here. A pointer hold goes on.
    if (!focused && _holding && !_held_by_pointer) release(false);
}

void Button::_mouse_hover_changed(bool inside) {
    _hover = inside;
    queue_redraw();
}

void Button::_exit_tree() {
    // Cancels the press while still leaving the tree, and clears the hover so that a button added
    // again does not start out highlighted.
    if (_holding) release(false);
    _hover = false;
    Control::_exit_tree();
}

// Disabled outranks everything. A held button looks down only while the pointer is over it, but a
// toggle that is on looks down regardless.
Button::DrawMode Button::draw_mode() const {
    if (_disabled) return DrawMode::DISABLED;
    bool down = (_holding && _pointer_inside) || (_toggle_mode && _pressed);
    if (down) return _hover ? DrawMode::HOVER_PRESSED : DrawMode::PRESSED;
    return _hover ? DrawMode::HOVER : DrawMode::NORMAL;
}

StyleBoxRef Button::stylebox_now() const {
    switch (draw_mode()) {
        case DrawMode::NORMAL:
            return get_theme_stylebox("normal");
        case DrawMode::HOVER:
            return get_theme_stylebox("hover");
        case DrawMode::PRESSED:
            return get_theme_stylebox("pressed");
        case DrawMode::HOVER_PRESSED:
            // The combined frame is optional in a theme; without it the pressed one serves.
            if (has_theme_item(ThemeKind::STYLEBOX, "hover_pressed")) return get_theme_stylebox("hover_pressed");
            return get_theme_stylebox("pressed");
        case DrawMode::DISABLED:
            return get_theme_stylebox("disabled");
    }
    return nullptr;
}

// Tries the colour of the current state, then "font_color", then white. Focus changes the colour
// only in the NORMAL state; hover and press take precedence.
Color Button::font_color_now() const {
    auto pick = [this](const char* name) -> std::optional<Color> {
        if (has_theme_item(ThemeKind::COLOR, name)) return get_theme_color(name);
        return std::nullopt;
    };
    std::optional<Color> c;
    switch (draw_mode()) {
        case DrawMode::NORMAL:
            if (has_focus()) c = pick("font_focus_color");
            break;
        case DrawMode::HOVER:
            c = pick("font_hover_color");
            break;
        case DrawMode::PRESSED:
            c = pick("font_pressed_color");
            break;
        case DrawMode::HOVER_PRESSED:
            c = pick("font_hover_pressed_color");
            if (!c) c = pick("font_pressed_color");
            break;
        case DrawMode::DISABLED:
            c = pick("font_disabled_color");
            break;
    }
    if (!c) c = pick("font_color");
    return c ? *c : Color::WHITE;
}

std::string Button::shown_text() const {
    return atr(_text);
}

// Adds up the widths of indicator, icon and text with one separation between neighbours, and takes
// the greatest height. With a 16 wide icon, a 40 wide text and a separation of 4 the width is 60.
Vec2 Button::content_size(const std::string& text) const {
    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    int sep = get_theme_constant("h_separation");
    Vec2 s;
    auto add = [&](Vec2 part) {
        // An empty part adds no gap either.
        if (part.x <= 0 && part.y <= 0) return;
        if (s.x > 0) s.x += sep;
        s.x += part.x;
        s.y = std::max(s.y, part.y);
    };
    if (TextureRef ind = _indicator(); ind && !_indicator_at_end()) add(ind->size());
    if (_icon) add(_icon->size());
    if (!text.empty()) {
        TextMetrics m = font->measure(text, fs);
        add({static_cast<double>(m.width), static_cast<double>(m.height)});
    }
    if (TextureRef ind = _indicator(); ind && _indicator_at_end()) add(ind->size());
    return s;
}

Vec2 Button::_get_minimum_size() const {
    std::string text = shown_text();
    // When the text may be trimmed its width does not count, so the button can shrink below it.
    Vec2 c = content_size(_overrun == OverrunBehavior::NO_TRIMMING ? text : std::string());
    if (_overrun != OverrunBehavior::NO_TRIMMING && !text.empty()) {
        FontRef font = get_theme_font("font");
        // One line's height is still reserved; the sample has a capital and a descender, so the
        // height does not hang on the actual letters.
        TextMetrics m = font->measure("Ag", get_theme_font_size("font_size"));
        c.y = std::max(c.y, static_cast<double>(m.height));
    }
    // The largest frame of any state, so the button keeps its size as it changes.
    Vec2 frame;
    for (const char* n : {"normal", "hover", "pressed", "disabled", "focus"}) {
        if (StyleBoxRef b = get_theme_stylebox(n)) {
            Vec2 m = b->minimum_size();
            frame = {std::max(frame.x, m.x), std::max(frame.y, m.y)};
        }
    }
    return c + frame;
}

void Button::_draw(DrawList& list) {
    Rect2 all{{}, size()};
    StyleBoxRef box = stylebox_now();
    if (box && !_flat) box->draw(list, all);
    // A flat button skips only the drawing of its frame; the margins still apply, so its content
    // does not shift.
    Rect2 area = box ? box->content_rect(all) : all;

    FontRef font = get_theme_font("font");
    int fs = get_theme_font_size("font_size");
    int sep = get_theme_constant("h_separation");
    TextureRef ind = _indicator();

    // Room for the text once icon and indicator have theirs.
    double fixed = 0;
    int parts = 0;
    for (const TextureRef& t : {ind, _icon}) {
        if (t) {
            fixed += t->size().x;
            ++parts;
        }
    }
    std::string text = shown_text();
    if (!text.empty() && _overrun != OverrunBehavior::NO_TRIMMING) {
        // Each part beside the text also costs one separation: an area of 100 with two 16 wide
        // images and a separation of 4 leaves 100 - 32 - 8 = 60.
        double room = area.size.x - fixed - parts * sep;
        text = trim_text(*font, fs, text, std::max(0.0, room), _overrun == OverrunBehavior::TRIM_ELLIPSIS);
    }
    // Measured after trimming, so the alignment works with the text as shown.
    Vec2 content = content_size(text);

    // A toggle's indicator hugs its edge; the rest follows the alignment.
    double x0 = area.position.x;
    double x1 = area.position.x + area.size.x;
    // Rounds the offset down to a whole number, so an odd leftover does not put content on a half
    // pixel.
    auto centre_y = [&](double h) { return area.position.y + std::floor((area.size.y - h) * 0.5); };
    Color tint = Color::WHITE;
    if (_disabled) {
        tint = has_theme_item(ThemeKind::COLOR, "icon_disabled_color") ? get_theme_color("icon_disabled_color")
                                                                       : Color(1, 1, 1, 0.5);
    }
    double rest = content.x;
    if (ind) {
        Vec2 is = ind->size();
        // Takes off the indicator, and its gap only if something stands beside it: 16 + 4 + 64 =
        // 84 leaves 64. The span x0 to x1 then shrinks on the indicator's side.
        rest -= is.x + (content.x > is.x ? sep : 0);
        if (_indicator_at_end()) {
            list.texture_rect(ind, {{x1 - is.x, centre_y(is.y)}, is});
            x1 -= is.x + sep;
        } else {
            list.texture_rect(ind, {{x0, centre_y(is.y)}, is});
            x0 += is.x + sep;
        }
    }
    double x = x0;
    // Centred in what the indicator leaves: with x0 = 20, x1 = 100 and a rest of 40, x is 40. LEFT
    // keeps x0.
    if (_align == HAlign::CENTER) x = x0 + std::floor((x1 - x0 - rest) * 0.5);
    if (_align == HAlign::RIGHT) x = x1 - rest;
    if (_icon) {
        Vec2 is = _icon->size();
        // Only the icon is tinted; the indicator has disabled images of its own in toggle_icon().
        list.texture_rect(_icon, {{x, centre_y(is.y)}, is}, {}, tint);
        x += is.x + sep;
    }
    if (!text.empty()) {
        TextDrawStyle st;
        st.size = fs;
        st.color = font_color_now();
        st.outline_size = get_theme_constant("outline_size");
        st.outline_color = get_theme_color("font_outline_color");
        TextMetrics m = font->measure(text, fs);
        // The text is placed by its baseline, hence the ascent added to the centred top.
        draw_text(list, context()->text_cache(), *font, {x, centre_y(m.height) + m.ascent}, text, st);
    }
    if (has_focus()) {
        // Drawn last, over the content and around the whole button, even a flat one.
        if (StyleBoxRef f = get_theme_stylebox("focus")) f->draw(list, all);
    }
}

// --- CheckBox and CheckButton ------------------------------------------------------------

namespace {

// Picks the most specific image the theme offers. The radio look is tried before the disabled one,
// so a disabled radio button keeps its radio image; when an image is missing the search falls
// through to the plain pair.
TextureRef toggle_icon(const Button& b, bool radio) {
    auto get = [&b](const char* n) { return b.get_theme_icon(n); };
    bool on = b.is_pressed();
    if (radio) {
        if (TextureRef t = get(on ? "radio_checked" : "radio_unchecked")) return t;
    }
    if (b.disabled()) {
        if (TextureRef t = get(on ? "checked_disabled" : "unchecked_disabled")) return t;
    }
    return get(on ? "checked" : "unchecked");
}

}  // namespace

CheckBox::CheckBox(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
    // Needed for the box to hold a state at all: set_state() forces a button without toggle mode
    // to off.
    set_toggle_mode(true);
    set_alignment(HAlign::LEFT);
}

TextureRef CheckBox::_indicator() const {
    // Being in a group is what turns the box into a radio button.
    return toggle_icon(*this, button_group() != nullptr);
}

CheckButton::CheckButton(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
    set_toggle_mode(true);
    set_alignment(HAlign::LEFT);
}

TextureRef CheckButton::_indicator() const {
    // Keeps the check images even when the button is in a group.
    return toggle_icon(*this, false);
}

}  // namespace fw
