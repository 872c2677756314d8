/*
 * Translates key, mouse-button, pad and modifier codes into display text, and key names back into
 * codes. Key lookups try the name table first and then treat a code below `Key::SPECIAL` as a
 * Unicode character, with one shared test deciding which characters count as keys. The functions
 * keep no state, so they can be called in any order.
 */
#include "engine/input/keys.hpp"

#include <array>
#include <cctype>
#include <utility>

#include "engine/log/log.hpp"

namespace fw {
namespace {

// Searched from the top in both directions, so names must stay distinct even when case is ignored:
// key_from_name returns the first match. Space needs an entry although it is a character key,
// because otherwise its name would be a bare blank.
constexpr std::pair<Key, std::string_view> NAMED_KEYS[] = {
    {Key::SPACE, "Space"},
    {Key::ESCAPE, "Escape"},
    {Key::TAB, "Tab"},
    {Key::BACKSPACE, "Backspace"},
    {Key::ENTER, "Enter"},
    {Key::KP_ENTER, "Kp Enter"},
    {Key::INSERT, "Insert"},
    {Key::DELETE, "Delete"},
    {Key::PAUSE, "Pause"},
    {Key::PRINT, "Print"},
    {Key::HOME, "Home"},
    {Key::END, "End"},
    {Key::LEFT, "Left"},
    {Key::UP, "Up"},
    {Key::RIGHT, "Right"},
    {Key::DOWN, "Down"},
    {Key::PAGE_UP, "PageUp"},
    {Key::PAGE_DOWN, "PageDown"},
    {Key::SHIFT, "Shift"},
    {Key::CTRL, "Ctrl"},
    {Key::META, "Meta"},
    {Key::ALT, "Alt"},
    {Key::CAPS_LOCK, "CapsLock"},
    {Key::NUM_LOCK, "NumLock"},
    {Key::SCROLL_LOCK, "ScrollLock"},
    {Key::F1, "F1"},
    {Key::F2, "F2"},
    {Key::F3, "F3"},
    {Key::F4, "F4"},
    {Key::F5, "F5"},
    {Key::F6, "F6"},
    {Key::F7, "F7"},
    {Key::F8, "F8"},
    {Key::F9, "F9"},
    {Key::F10, "F10"},
    {Key::F11, "F11"},
    {Key::F12, "F12"},
    {Key::KP_MULTIPLY, "Kp Multiply"},
    {Key::KP_DIVIDE, "Kp Divide"},
    {Key::KP_SUBTRACT, "Kp Subtract"},
    {Key::KP_PERIOD, "Kp Period"},
    {Key::KP_ADD, "Kp Add"},
    {Key::KP_0, "Kp 0"},
    {Key::KP_1, "Kp 1"},
    {Key::KP_2, "Kp 2"},
    {Key::KP_3, "Kp 3"},
    {Key::KP_4, "Kp 4"},
    {Key::KP_5, "Kp 5"},
    {Key::KP_6, "Kp 6"},
    {Key::KP_7, "Kp 7"},
    {Key::KP_8, "Kp 8"},
    {Key::KP_9, "Kp 9"},
    {Key::MENU, "Menu"},
    {Key::BACK, "Back"},
};

// Indexed by `JoyButton` value, so the order must follow that enum: 4 is "Back", 14 is "D-pad
// right". Later values such as MISC1 (15) get the numbered form.
constexpr std::array<std::string_view, 15> PAD_BUTTON_NAMES = {
    "A",  "B",  "X",  "Y",        "Back",       "Home",       "Start",       "LS",
    "RS", "LB", "RB", "D-pad up", "D-pad down", "D-pad left", "D-pad right",
};

// Same order as `JoyAxis`, from LEFT_X = 0 to TRIGGER_RIGHT = 5.
constexpr std::array<std::string_view, 6> PAD_AXIS_NAMES = {
    "Left stick X", "Left stick Y", "Right stick X", "Right stick Y", "Left trigger", "Right trigger",
};

// The last Unicode code point. It lies below `Key::SPECIAL` (0x400000), so a character code can't
// collide with a special key.
constexpr uint32_t MAX_CODE_POINT = 0x10FFFF;

bool iequals(std::string_view a, std::string_view b) {
    // Equal lengths also make `b[i]` valid in the loop below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Encodes one code point in one to four bytes, the lead byte carrying the highest bits and each
// later byte six more. 0xE9 gives C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
std::string utf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Characters below SPECIAL that are keys: printable, not lower-case letters
// (a letter key's code is its upper-case form).
bool is_character_key(uint32_t code) {
    // Drops the control codes 0 to 31, which include `Key::NONE`, and lets the space through.
    if (code <= ' ' && code != ' ') return false;
    if (code == 0x7F || code > MAX_CODE_POINT) return false;
    // Accepting 'a' as well as 'A' would give one letter key two codes.
    if (code >= 'a' && code <= 'z') return false;
    return true;
}

}  // namespace

std::string key_name(Key key) {
    for (const auto& [k, name] : NAMED_KEYS)
        if (k == key) return std::string(name);
    uint32_t code = static_cast<uint32_t>(key);
    // The character test keeps control codes and values beyond Unicode out of utf8; those fall
    // through to the empty string.
    if (code < static_cast<uint32_t>(Key::SPECIAL) && is_character_key(code)) return utf8(code);
    return {};
}

Key key_from_name(std::string_view name) {
    if (name.empty()) return Key::NONE;
    for (const auto& [k, n] : NAMED_KEYS)
        if (iequals(n, name)) return k;
    if (name.size() == 1) {
        auto c = static_cast<unsigned char>(name[0]);
        // Upper-casing comes before the test because is_character_key refuses lower-case letters:
        // "w" becomes 87, which is `Key::W`.
        uint32_t code = static_cast<uint32_t>(std::toupper(c));
        if (is_character_key(code)) return static_cast<Key>(code);
    }
    return Key::NONE;
}

bool is_valid_key(Key key) {
    if (key == Key::NONE) return false;
    auto code = static_cast<uint32_t>(key);
    if (code < static_cast<uint32_t>(Key::SPECIAL)) return is_character_key(code);
    // BACK is the last enumerator; a key appended after it must take its place here or it counts
    // as invalid.
    return code <= static_cast<uint32_t>(Key::BACK);
}

std::string joy_button_name(int index) {
    // The range is checked while the index is still signed, so -1 ends up as "Btn -1" instead of
    // wrapping to a huge array index.
    if (index >= 0 && index < static_cast<int>(PAD_BUTTON_NAMES.size()))
        return std::string(PAD_BUTTON_NAMES[static_cast<size_t>(index)]);
    return format("Btn %d", index);
}

std::string joy_axis_name(int index) {
    if (index >= 0 && index < static_cast<int>(PAD_AXIS_NAMES.size()))
        return std::string(PAD_AXIS_NAMES[static_cast<size_t>(index)]);
    return format("Axis %d", index);
}

std::string mouse_button_name(MouseButton button) {
    switch (button) {
        case MouseButton::LEFT:
            return "Left";
        case MouseButton::RIGHT:
            return "Right";
        case MouseButton::MIDDLE:
            return "Middle";
        case MouseButton::X1:
            return "Extra 1";
        case MouseButton::X2:
            return "Extra 2";
        // NONE lands here too and reads "Mouse 0".
        default:
            return format("Mouse %d", static_cast<int>(button));
    }
}

// Each name ends in '+' so that a key or button name can follow directly. The order is fixed
// whatever bits are set: 5 (shift and alt) gives "Shift+Alt+".
std::string modifiers_prefix(uint32_t modifiers) {
    std::string out;
    if (modifiers & MOD_SHIFT) out += "Shift+";
    if (modifiers & MOD_CTRL) out += "Ctrl+";
    if (modifiers & MOD_ALT) out += "Alt+";
    if (modifiers & MOD_META) out += "Meta+";
    return out;
}

}  // namespace fw
