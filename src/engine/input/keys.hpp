#pragma once
// The engine's own codes for keys, mouse buttons and game-pad controls.
//
// Key codes are stable numbers: they are stored in the player's bindings, so a
// value must never change once released. A printable key is its character
// (letters in upper case, digits and punctuation as on a US keyboard, other
// layouts' characters as their Unicode code point); every other key lives above
// SPECIAL. The same enum serves both meanings of a key event: the layout code
// (what the key types) and the physical code (where the key sits, named after
// the US keyboard).
//
// Pad buttons and axes follow the standard game-pad layout, so their indices
// mean the same control on every controller.

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

enum class Key : uint32_t {
    NONE = 0,
    SPACE = ' ',
    APOSTROPHE = '\'',
    COMMA = ',',
    MINUS = '-',
    PERIOD = '.',
    SLASH = '/',
    KEY_0 = '0',
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    SEMICOLON = ';',
    EQUAL = '=',
    A = 'A',
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    BRACKET_LEFT = '[',
    BACKSLASH = '\\',
    BRACKET_RIGHT = ']',
    QUOTE_LEFT = '`',

    SPECIAL = 0x400000,
    ESCAPE,
    TAB,
    BACKSPACE,
    ENTER,
    KP_ENTER,
    INSERT,
    DELETE,
    PAUSE,
    PRINT,
    HOME,
    END,
    LEFT,
    UP,
    RIGHT,
    DOWN,
    PAGE_UP,
    PAGE_DOWN,
    SHIFT,
    CTRL,
    META,
    ALT,
    CAPS_LOCK,
    NUM_LOCK,
    SCROLL_LOCK,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    KP_MULTIPLY,
    KP_DIVIDE,
    KP_SUBTRACT,
    KP_PERIOD,
    KP_ADD,
    KP_0,
    KP_1,
    KP_2,
    KP_3,
    KP_4,
    KP_5,
    KP_6,
    KP_7,
    KP_8,
    KP_9,
    MENU,
    // The phone's back key; the SDL layer turns it into a back request.
    BACK,
};

// Modifier bits of key and mouse-button events.
enum KeyModifier : uint32_t {
    MOD_NONE = 0,
    MOD_SHIFT = 1u << 0,
    MOD_CTRL = 1u << 1,
    MOD_ALT = 1u << 2,
    MOD_META = 1u << 3,
};

enum class MouseButton : int {
    NONE = 0,
    LEFT = 1,
    RIGHT = 2,
    MIDDLE = 3,
    X1 = 4,
    X2 = 5,
};

// Bit of a button in a mouse button mask.
constexpr uint32_t mouse_button_bit(MouseButton b) {
    return b == MouseButton::NONE ? 0u : 1u << (static_cast<int>(b) - 1);
}

// Standard game-pad layout; the index is what a pad binding stores.
enum class JoyButton : int {
    INVALID = -1,
    A = 0,  // bottom face button
    B,      // right face button
    X,      // left face button
    Y,      // top face button
    BACK,
    GUIDE,
    START,
    LEFT_STICK,
    RIGHT_STICK,
    LEFT_SHOULDER,
    RIGHT_SHOULDER,
    DPAD_UP,
    DPAD_DOWN,
    DPAD_LEFT,
    DPAD_RIGHT,
    MISC1,
    PADDLE1,
    PADDLE2,
    PADDLE3,
    PADDLE4,
    TOUCHPAD,
    MAX,
};

// Sticks run from -1 to 1 (y grows downward, as on screen); triggers from 0 to 1.
enum class JoyAxis : int {
    INVALID = -1,
    LEFT_X = 0,
    LEFT_Y,
    RIGHT_X,
    RIGHT_Y,
    TRIGGER_LEFT,
    TRIGGER_RIGHT,
    MAX,
};

// Display name of a key: "W", "Space", "Up", "Kp 1", "F5"; a character key of
// another layout is its character in UTF-8. Empty for NONE and unknown codes.
std::string key_name(Key key);
// The key with that name (case-insensitive), NONE when there is none.
Key key_from_name(std::string_view name);
// Whether `key` is a code the engine can produce (NONE excluded).
bool is_valid_key(Key key);

// "A", "B", "X", "Y", "Back", "Home", "Start", "LS", "RS", "LB", "RB",
// "D-pad up", "D-pad down", "D-pad left", "D-pad right"; any other index "Btn <n>".
std::string joy_button_name(int index);
// "Left stick X", ..., "Right trigger"; any other index "Axis <n>".
std::string joy_axis_name(int index);
// "Left", "Right", "Middle", "Extra 1", "Extra 2"; any other "Mouse <n>".
std::string mouse_button_name(MouseButton button);
// "Shift+Ctrl+" style prefix for the set modifier bits (empty for none).
std::string modifiers_prefix(uint32_t modifiers);

}  // namespace fw
