/*
 * Builds input events and reads them back. Each factory fills one alternative of the variant
 * inside InputEvent, and the readers probe it with get, which gives null for other kinds, so the
 * first branch that fits decides the answer. A binding is built by the same factories as a live
 * event, which is why same_binding compares only the fields that name a control and leaves out
 * press state, position and modifiers.
 */
#include "engine/input/input_event.hpp"

#include "engine/log/log.hpp"

namespace fw {

InputEvent InputEvent::key(Key key, bool pressed, bool echo, uint32_t modifiers) {
    // With both codes set, a binding made here is matched by position, because
    // InputMap::match_binding looks at the physical code first.
    return KeyInput{key, key, pressed, echo, modifiers};
}

InputEvent InputEvent::physical_key(Key key, bool pressed) {
    return KeyInput{Key::NONE, key, pressed, false, MOD_NONE};
}

InputEvent InputEvent::layout_key(Key key, bool pressed) {
    // An event made here carries no physical code, so it meets layout_key(W) bindings but not
    // key(W) ones, which compare physical codes.
    return KeyInput{key, Key::NONE, pressed, false, MOD_NONE};
}

InputEvent InputEvent::mouse_button(MouseButton button, Vec2 position, bool pressed, bool double_click) {
    return MouseButtonInput{button, position, pressed, double_click, MOD_NONE};
}

InputEvent InputEvent::mouse_motion(Vec2 position, Vec2 relative, uint32_t button_mask) {
    return MouseMotionInput{position, relative, button_mask};
}

InputEvent InputEvent::mouse_wheel(Vec2 delta, Vec2 position) {
    // The struct declares position before delta, so the arguments swap places; both are Vec2, and
    // the wrong order would still compile.
    return MouseWheelInput{position, delta};
}

InputEvent InputEvent::touch(int index, Vec2 position, bool pressed) {
    return TouchInput{index, position, pressed};
}

InputEvent InputEvent::touch_drag(int index, Vec2 position, Vec2 relative) {
    return TouchDragInput{index, position, relative};
}

InputEvent InputEvent::joy_button(JoyButton button, bool pressed, int device) {
    return JoyButtonInput{device, button, pressed};
}

InputEvent InputEvent::joy_axis(JoyAxis axis, double value, int device) {
    return JoyAxisInput{device, axis, value};
}

InputEvent InputEvent::back_request() {
    return BackRequestInput{};
}

InputEvent InputEvent::text(std::string utf8) {
    return TextInput{std::move(utf8)};
}

bool InputEvent::is_pressed() const {
    if (auto* k = get<KeyInput>()) return k->pressed;
    if (auto* m = get<MouseButtonInput>()) return m->pressed;
    if (auto* t = get<TouchInput>()) return t->pressed;
    if (auto* j = get<JoyButtonInput>()) return j->pressed;
    // Motion, wheel, drag, axis and text events all end here and give false.
    return is<BackRequestInput>();
}

bool InputEvent::is_echo() const {
    auto* k = get<KeyInput>();
    return k && k->echo;
}

int InputEvent::device() const {
    // A pad event built without a device also carries -1, so -1 alone does not rule out a pad
    // event.
    if (auto* j = get<JoyButtonInput>()) return j->device;
    if (auto* a = get<JoyAxisInput>()) return a->device;
    return -1;
}

std::string InputEvent::as_text() const {
    if (auto* k = get<KeyInput>()) {
        // The layout code wins; the physical code is the fallback for events from physical_key.
        Key shown = k->keycode != Key::NONE ? k->keycode : k->physical_keycode;
        std::string name = key_name(shown);
        if (name.empty()) name = format("Key %u", static_cast<unsigned>(shown));
        // A modifier key on its own is not prefixed with itself.
        uint32_t mods = k->modifiers;
        // Shift pressed while Ctrl is held has both bits set; clearing its own bit leaves just the
        // Ctrl prefix.
        if (shown == Key::SHIFT) mods &= ~uint32_t{MOD_SHIFT};
        if (shown == Key::CTRL) mods &= ~uint32_t{MOD_CTRL};
        if (shown == Key::ALT) mods &= ~uint32_t{MOD_ALT};
        if (shown == Key::META) mods &= ~uint32_t{MOD_META};
        return modifiers_prefix(mods) + name;
    }
    if (auto* m = get<MouseButtonInput>())
        return modifiers_prefix(m->modifiers) + "Mouse " + mouse_button_name(m->button);
    if (is<MouseMotionInput>()) return "Mouse motion";
    if (is<MouseWheelInput>()) return "Mouse wheel";
    if (auto* t = get<TouchInput>()) return format("Touch %d", t->index);
    if (auto* d = get<TouchDragInput>()) return format("Touch drag %d", d->index);
    if (auto* j = get<JoyButtonInput>()) return "Pad " + joy_button_name(static_cast<int>(j->button));
    if (auto* a = get<JoyAxisInput>())
        return "Pad " + joy_axis_name(static_cast<int>(a->axis)) + (a->value < 0.0 ? "-" : "+");
    if (auto* t = get<TextInput>()) return "Text \"" + t->text + "\"";
    // BackRequestInput is the one alternative left here. A kind added to Data needs its own branch
    // above, or it would get this label.
    return "Back request";
}

bool InputEvent::same_binding(const InputEvent& other) const {
    // Equal indexes guarantee that the other.get calls below are not null, so they are
    // dereferenced unchecked.
    if (_data.index() != other._data.index()) return false;
    if (auto* k = get<KeyInput>()) {
        auto* o = other.get<KeyInput>();
        // Both codes must agree, so key(W) and physical_key(W) count as two different bindings.
        return k->keycode == o->keycode && k->physical_keycode == o->physical_keycode;
    }
    if (auto* m = get<MouseButtonInput>()) return m->button == other.get<MouseButtonInput>()->button;
    if (auto* j = get<JoyButtonInput>()) {
        auto* o = other.get<JoyButtonInput>();
        return j->button == o->button && j->device == o->device;
    }
    if (auto* a = get<JoyAxisInput>()) {
        auto* o = other.get<JoyAxisInput>();
        // Only direction counts: 0.3 and 1.0 are the same binding, 0.3 and -0.3 are not, and zero
        // counts as positive. Devices compare exactly, so -1 (every pad) differs from pad 0.
        return a->axis == o->axis && a->device == o->device && (a->value < 0.0) == (o->value < 0.0);
    }
    return false;
}

}  // namespace fw
