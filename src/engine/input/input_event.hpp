#pragma once
// InputEvent: one thing the player did, as a value.
//
// The same type serves three uses: events the platform layer translates (SDL),
// made-up events that tools and tests feed to `Input::parse_input`, and the
// bindings stored in the action map (a binding is an event whose fields name
// the control: the key, the button, the axis and its direction).
//
// Positions are in the coordinates the platform layer hands out (the game's
// logical screen pixels). Pad events carry a device index; in a binding,
// device -1 stands for every pad.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/vec2.hpp"
#include "engine/input/keys.hpp"

namespace fw {

struct KeyInput {
    Key keycode = Key::NONE;           // what the key types in the current layout
    Key physical_keycode = Key::NONE;  // where the key sits, whatever the layout
    bool pressed = false;
    bool echo = false;  // key repeat while held
    uint32_t modifiers = MOD_NONE;
};

struct MouseButtonInput {
    MouseButton button = MouseButton::NONE;
    Vec2 position;
    bool pressed = false;
    bool double_click = false;
    uint32_t modifiers = MOD_NONE;
};

struct MouseMotionInput {
    Vec2 position;
    Vec2 relative;
    uint32_t button_mask = 0;  // mouse_button_bit of the buttons held
};

struct MouseWheelInput {
    Vec2 position;  // of the pointer
    Vec2 delta;     // y > 0 scrolls away from the player (up), x > 0 to the right
};

struct TouchInput {
    int index = 0;  // small per-touch number, reused once the finger lifts
    Vec2 position;
    bool pressed = false;
};

struct TouchDragInput {
    int index = 0;
    Vec2 position;
    Vec2 relative;
};

struct JoyButtonInput {
    int device = -1;
    JoyButton button = JoyButton::INVALID;
    bool pressed = false;
};

struct JoyAxisInput {
    int device = -1;
    JoyAxis axis = JoyAxis::INVALID;
    double value = 0.0;  // in a binding only the sign counts: the direction
};

// The system's back button or gesture.
struct BackRequestInput {};

// Characters typed, as the platform composed them (layout, dead keys and
// input methods applied): UTF-8, one or more code points. Key events still
// come alongside for the keys themselves; text fields insert only these.
struct TextInput {
    std::string text;
};

class InputEvent {
public:
    using Data = std::variant<KeyInput, MouseButtonInput, MouseMotionInput, MouseWheelInput, TouchInput, TouchDragInput,
                              JoyButtonInput, JoyAxisInput, BackRequestInput, TextInput>;

    template <class T>
    requires std::is_constructible_v<Data, T> InputEvent(T data) : _data(std::move(data)) {}

    // --- Made-up events and bindings ----------------------------------------
    // A key of a US keyboard: layout and physical code are both `key`.
    static InputEvent key(Key key, bool pressed = true, bool echo = false, uint32_t modifiers = MOD_NONE);
    // Only the physical code (a binding by key position).
    static InputEvent physical_key(Key key, bool pressed = true);
    // Only the layout code (a binding by what the key types).
    static InputEvent layout_key(Key key, bool pressed = true);
    static InputEvent mouse_button(MouseButton button, Vec2 position = {}, bool pressed = true,
                                   bool double_click = false);
    static InputEvent mouse_motion(Vec2 position, Vec2 relative = {}, uint32_t button_mask = 0);
    static InputEvent mouse_wheel(Vec2 delta, Vec2 position = {});
    static InputEvent touch(int index, Vec2 position, bool pressed = true);
    static InputEvent touch_drag(int index, Vec2 position, Vec2 relative = {});
    static InputEvent joy_button(JoyButton button, bool pressed = true, int device = -1);
    static InputEvent joy_axis(JoyAxis axis, double value, int device = -1);
    static InputEvent back_request();
    static InputEvent text(std::string utf8);

    // --- Reading --------------------------------------------------------------
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(_data);
    }
    // Null when the event is of another kind.
    template <class T>
    const T* get() const {
        return std::get_if<T>(&_data);
    }
    template <class T>
    T* get() {
        return std::get_if<T>(&_data);
    }
    const Data& data() const { return _data; }

    // Keys, buttons and touches: whether this is a press. A back request counts
    // as pressed; motion, wheel and axis events never do.
    bool is_pressed() const;
    bool is_echo() const;
    // The pad's device index, -1 for other events.
    int device() const;

    // Text for labels and logs: "W", "Shift+W", "Mouse Left", "Pad A",
    // "Pad Left stick X-", "Touch 0", "Back request", "Text \"ab\"".
    std::string as_text() const;

    // Whether two bindings name the same control: the same key code (layout
    // and physical), mouse button, pad button and device, or pad axis, device
    // and direction. Motion, wheel, touch and back events are never bindings.
    bool same_binding(const InputEvent& other) const;

    // --- Delivery -----------------------------------------------------------
    // A receiver that consumed the event marks it; delivery stops there.
    void set_handled(bool on = true) { _handled = on; }
    bool is_handled() const { return _handled; }

private:
    Data _data;
    bool _handled = false;
};

}  // namespace fw
