/*
 * Translates SDL input events into the engine's InputEvent values and keeps the little state that
 * needs. SdlInput::process() is the entry that feeds an Input: it handles controllers coming and
 * going itself and hands the rest to translate(), which returns nothing for events the game has no
 * use for. Between events it remembers the modifiers of the last key event, the last mouse
 * position, and which small index each finger and controller holds. Those indices are given out
 * lowest free first and freed on release or removal, so they stay small while SDL's own ids can be
 * arbitrary.
 */
#include "engine/sdl/sdl_input.hpp"

#include <algorithm>
#include <cstring>

namespace fw {
namespace {

// One row serves both lookups, by keycode and by scancode. Several rows may lead to the same Key,
// as left and right Shift do, so the table cannot be reversed to find a unique SDL key.
struct SpecialKey {
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    Key key;
};

// Keys whose SDL keycode is not the character they type.
constexpr SpecialKey SPECIAL_KEYS[] = {
    {SDL_SCANCODE_RETURN, SDLK_RETURN, Key::ENTER},
    {SDL_SCANCODE_RETURN2, SDLK_RETURN2, Key::ENTER},
    {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Key::ESCAPE},
    {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Key::BACKSPACE},
    {SDL_SCANCODE_TAB, SDLK_TAB, Key::TAB},
    {SDL_SCANCODE_DELETE, SDLK_DELETE, Key::DELETE},
    {SDL_SCANCODE_INSERT, SDLK_INSERT, Key::INSERT},
    {SDL_SCANCODE_PAUSE, SDLK_PAUSE, Key::PAUSE},
    {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, Key::PRINT},
    {SDL_SCANCODE_HOME, SDLK_HOME, Key::HOME},
    {SDL_SCANCODE_END, SDLK_END, Key::END},
    {SDL_SCANCODE_LEFT, SDLK_LEFT, Key::LEFT},
    {SDL_SCANCODE_UP, SDLK_UP, Key::UP},
    {SDL_SCANCODE_RIGHT, SDLK_RIGHT, Key::RIGHT},
    {SDL_SCANCODE_DOWN, SDLK_DOWN, Key::DOWN},
    {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Key::PAGE_UP},
    {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Key::PAGE_DOWN},
    {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Key::SHIFT},
    {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, Key::SHIFT},
    {SDL_SCANCODE_LCTRL, SDLK_LCTRL, Key::CTRL},
    {SDL_SCANCODE_RCTRL, SDLK_RCTRL, Key::CTRL},
    {SDL_SCANCODE_LALT, SDLK_LALT, Key::ALT},
    {SDL_SCANCODE_RALT, SDLK_RALT, Key::ALT},
    {SDL_SCANCODE_LGUI, SDLK_LGUI, Key::META},
    {SDL_SCANCODE_RGUI, SDLK_RGUI, Key::META},
    {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, Key::CAPS_LOCK},
    {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, Key::NUM_LOCK},
    {SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, Key::SCROLL_LOCK},
    {SDL_SCANCODE_F1, SDLK_F1, Key::F1},
    {SDL_SCANCODE_F2, SDLK_F2, Key::F2},
    {SDL_SCANCODE_F3, SDLK_F3, Key::F3},
    {SDL_SCANCODE_F4, SDLK_F4, Key::F4},
    {SDL_SCANCODE_F5, SDLK_F5, Key::F5},
    {SDL_SCANCODE_F6, SDLK_F6, Key::F6},
    {SDL_SCANCODE_F7, SDLK_F7, Key::F7},
    {SDL_SCANCODE_F8, SDLK_F8, Key::F8},
    {SDL_SCANCODE_F9, SDLK_F9, Key::F9},
    {SDL_SCANCODE_F10, SDLK_F10, Key::F10},
    {SDL_SCANCODE_F11, SDLK_F11, Key::F11},
    {SDL_SCANCODE_F12, SDLK_F12, Key::F12},
    {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Key::KP_ENTER},
    {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, Key::KP_MULTIPLY},
    {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, Key::KP_DIVIDE},
    {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, Key::KP_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, Key::KP_ADD},
    {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, Key::KP_PERIOD},
    {SDL_SCANCODE_KP_0, SDLK_KP_0, Key::KP_0},
    {SDL_SCANCODE_KP_1, SDLK_KP_1, Key::KP_1},
    {SDL_SCANCODE_KP_2, SDLK_KP_2, Key::KP_2},
    {SDL_SCANCODE_KP_3, SDLK_KP_3, Key::KP_3},
    {SDL_SCANCODE_KP_4, SDLK_KP_4, Key::KP_4},
    {SDL_SCANCODE_KP_5, SDLK_KP_5, Key::KP_5},
    {SDL_SCANCODE_KP_6, SDLK_KP_6, Key::KP_6},
    {SDL_SCANCODE_KP_7, SDLK_KP_7, Key::KP_7},
    {SDL_SCANCODE_KP_8, SDLK_KP_8, Key::KP_8},
    {SDL_SCANCODE_KP_9, SDLK_KP_9, Key::KP_9},
    {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, Key::MENU},
    {SDL_SCANCODE_MENU, SDLK_MENU, Key::MENU},
    {SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, Key::BACK},
};

// Scancodes of the character keys, named after what they type on a US keyboard.
constexpr std::pair<SDL_Scancode, Key> CHARACTER_SCANCODES[] = {
    {SDL_SCANCODE_SPACE, Key::SPACE},
    {SDL_SCANCODE_MINUS, Key::MINUS},
    {SDL_SCANCODE_EQUALS, Key::EQUAL},
    {SDL_SCANCODE_LEFTBRACKET, Key::BRACKET_LEFT},
    {SDL_SCANCODE_RIGHTBRACKET, Key::BRACKET_RIGHT},
    {SDL_SCANCODE_BACKSLASH, Key::BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, Key::BACKSLASH},
    {SDL_SCANCODE_SEMICOLON, Key::SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, Key::APOSTROPHE},
    {SDL_SCANCODE_GRAVE, Key::QUOTE_LEFT},
    {SDL_SCANCODE_COMMA, Key::COMMA},
    {SDL_SCANCODE_PERIOD, Key::PERIOD},
    {SDL_SCANCODE_SLASH, Key::SLASH},
};

// SDL axis values run from -32768 to 32767, so dividing by this maps full positive travel to
// exactly 1.
constexpr double AXIS_MAX = 32767.0;

// Either code is enough, so a back button is recognised even when only one of the two is filled
// in.
bool is_back(const SDL_Keysym& sym) {
    return sym.sym == SDLK_AC_BACK || sym.scancode == SDL_SCANCODE_AC_BACK;
}

}  // namespace

// Gives the key by what it types in the current layout. The table goes first, because Enter, Tab,
// Escape and others have small positive keycodes that would otherwise pass for characters below.
Key key_from_sdl_keycode(SDL_Keycode keycode) {
    for (const auto& s : SPECIAL_KEYS)
        if (s.keycode == keycode) return s.key;
    // SDL sets this mask bit on keycodes that stand for no character. Those not found in the table
    // have no Key, and their numbers must not be read as characters.
    if (keycode <= 0 || (keycode & SDLK_SCANCODE_MASK)) return Key::NONE;
    auto code = static_cast<uint32_t>(keycode);
    // SDL reports letters in lower case while Key uses the capitals: 'a' is 97, less 32 gives 65,
    // 'A'.
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    Key key = static_cast<Key>(code);
    // The cast accepts any number, so the result is checked before it leaves as a Key.
    return is_valid_key(key) ? key : Key::NONE;
}

// Gives the key by its position on the board, named as on a US keyboard, whatever layout is
// active.
Key key_from_sdl_scancode(SDL_Scancode scancode) {
    // SDL numbers the letters in a row, so the offset carries over: SDL_SCANCODE_C is 2 past A and
    // gives 'A' + 2, 'C'.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>('A' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<Key>('1' + (scancode - SDL_SCANCODE_1));
    // Zero needs its own line because SDL places it after 9, not before 1.
    if (scancode == SDL_SCANCODE_0) return Key::KEY_0;
    for (const auto& [sc, key] : CHARACTER_SCANCODES)
        if (sc == scancode) return key;
    for (const auto& s : SPECIAL_KEYS)
        if (s.scancode == scancode) return s.key;
    return Key::NONE;
}

// Each KMOD mask tested here covers the left and right key together, so either side sets the
// engine's single bit.
uint32_t modifiers_from_sdl(uint16_t mod) {
    uint32_t out = MOD_NONE;
    if (mod & KMOD_SHIFT) out |= MOD_SHIFT;
    if (mod & KMOD_CTRL) out |= MOD_CTRL;
    if (mod & KMOD_ALT) out |= MOD_ALT;
    if (mod & KMOD_GUI) out |= MOD_META;
    return out;
}

MouseButton mouse_button_from_sdl(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::LEFT;
        case SDL_BUTTON_RIGHT:
            return MouseButton::RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::MIDDLE;
        case SDL_BUTTON_X1:
            return MouseButton::X1;
        case SDL_BUTTON_X2:
            return MouseButton::X2;
        default:
            return MouseButton::NONE;
    }
}

// The bits are moved one button at a time since the two layouts need not agree. In SDL, button n
// is bit n - 1, so a state of 4 means button 3, the right one.
uint32_t mouse_mask_from_sdl(uint32_t state) {
    uint32_t out = 0;
    for (uint8_t b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; ++b)
        if (state & SDL_BUTTON(b)) out |= mouse_button_bit(mouse_button_from_sdl(b));
    return out;
}

// The handles in _controllers are owned here, and each is closed once, on removal or at the end.
SdlInput::~SdlInput() {
    for (auto& [instance, gc] : _controllers) SDL_GameControllerClose(gc);
}

// Returns the number already held by this instance, or gives it the lowest one free. With 0 and 2
// in use, a newcomer gets 1. A lookup can therefore add an entry, also when it comes from a button
// or axis event.
int SdlInput::device_for_instance(SDL_JoystickID instance) {
    if (auto it = _devices.find(instance); it != _devices.end()) return it->second;
    int device = 0;
    for (bool taken = true; taken; ++device) {
        taken = std::any_of(_devices.begin(), _devices.end(), [&](const auto& d) { return d.second == device; });
        // Leaves before the loop's increment, which would otherwise step past the free number just
        // found.
        if (!taken) break;
    }
    _devices[instance] = device;
    return device;
}

std::optional<InputEvent> SdlInput::translate_key(const SDL_KeyboardEvent& key) {
    // Stored before any return, so keys that yield no event still update it. SDL's mouse button
    // events carry no modifiers, and translate() fills them in from here.
    _modifiers = modifiers_from_sdl(key.keysym.mod);
    bool down = key.type == SDL_KEYDOWN;
    if (is_back(key.keysym)) {
        // Only the first press asks to go back; repeats and the release yield nothing, so the key
        // never shows up as an ordinary one.
        if (down && !key.repeat) return InputEvent::back_request();
        return std::nullopt;
    }
    // Both readings are kept: on a French layout, the key at the US Q position has keycode A and
    // physical keycode Q.
    KeyInput k{key_from_sdl_keycode(key.keysym.sym), key_from_sdl_scancode(key.keysym.scancode), down, key.repeat != 0,
               _modifiers};
    // One known code is enough. A letter outside the engine's keys can still be used by its
    // position.
    if (k.keycode == Key::NONE && k.physical_keycode == Key::NONE) return std::nullopt;
    return InputEvent(k);
}

std::optional<InputEvent> SdlInput::translate_finger(const SDL_TouchFingerEvent& finger, uint32_t type) {
    // SDL can mimic touches from the mouse. They are dropped, as the mouse events themselves are
    // already translated.
    if (finger.touchId == SDL_MOUSE_TOUCHID) return std::nullopt;
    // SDL gives finger positions as fractions of the window, so 0.5 across an area 640 wide
    // becomes 320.
    Vec2 pos{finger.x * _touch_area.x, finger.y * _touch_area.y};
    // Finger ids are only unique within one touch device, so the key holds both.
    auto id = std::make_pair(finger.touchId, finger.fingerId);
    auto it = _fingers.find(id);
    if (type == SDL_FINGERDOWN) {
        // A second press without a release between keeps the finger's index instead of taking
        // another.
        if (it != _fingers.end()) return InputEvent::touch(it->second, pos, true);
        int index = 0;
        for (bool taken = true; taken;) {
            // Looks for the lowest index no finger holds. With fingers 0 and 1 down, lifting 0
            // frees it for the next touch, while the other finger stays 1.
            taken = std::any_of(_fingers.begin(), _fingers.end(), [&](const auto& f) { return f.second == index; });
            if (taken) ++index;
        }
        _fingers[id] = index;
        return InputEvent::touch(index, pos, true);
    }
    // A move or release of a finger whose press was not seen has no index to report, so it is
    // ignored.
    if (it == _fingers.end()) return std::nullopt;
    int index = it->second;
    if (type == SDL_FINGERUP) {
        // The index was copied out above, because erasing makes the iterator invalid.
        _fingers.erase(it);
        return InputEvent::touch(index, pos, false);
    }
    // The movement is a fraction too, so it is scaled by the same area as the position.
    return InputEvent::touch_drag(index, pos, {finger.dx * _touch_area.x, finger.dy * _touch_area.y});
}

std::optional<InputEvent> SdlInput::translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return translate_key(event.key);

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto& b = event.button;
            // SDL also mimics the mouse from touches. Letting these through would report one tap
            // twice, as finger and as mouse.
            if (b.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            MouseButton button = mouse_button_from_sdl(b.button);
            if (button == MouseButton::NONE) return std::nullopt;
            _mouse_position = {double(b.x), double(b.y)};
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // The double click flag goes on presses only, never on releases. SDL keeps counting
            // quick clicks, so the third in a row, with clicks at 3, has it as well.
            return InputEvent(MouseButtonInput{button, _mouse_position, down, down && b.clicks >= 2, _modifiers});
        }
        case SDL_MOUSEMOTION: {
            const auto& m = event.motion;
            if (m.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            _mouse_position = {double(m.x), double(m.y)};
            return InputEvent::mouse_motion(_mouse_position, {double(m.xrel), double(m.yrel)},
                                            mouse_mask_from_sdl(m.state));
        }
        case SDL_MOUSEWHEEL: {
            const auto& w = event.wheel;
            if (w.which == SDL_TOUCH_MOUSEID) return std::nullopt;
            // Some systems reverse the scroll direction and SDL marks such events. Negating both
            // axes gives the same sign for the same movement everywhere.
            double flip = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
            // The wheel's own pointer fields are window pixels, not scaled to
            // the renderer's logical size as motion and buttons are: with a
            // scaled window they point elsewhere. The pointer is where the
            // last motion or button put it.
            return InputEvent::mouse_wheel({flip * w.preciseX, flip * w.preciseY}, _mouse_position);
        }

        case SDL_TEXTINPUT: {
            // SDL hands the composed characters in a fixed buffer, NUL-ended.
            const char* t = event.text.text;
            // The length is bounded by the buffer's size, so the scan stops there even if no NUL
            // is found.
            size_t n = strnlen(t, sizeof(event.text.text));
            if (n == 0) return std::nullopt;
            return InputEvent::text(std::string(t, n));
        }

        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return translate_finger(event.tfinger, event.type);

        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto& c = event.cbutton;
            // Checked before the cast, so buttons beyond the engine's range yield no event and
            // take no device number.
            if (c.button >= static_cast<uint8_t>(JoyButton::MAX)) return std::nullopt;
            return InputEvent::joy_button(static_cast<JoyButton>(c.button), event.type == SDL_CONTROLLERBUTTONDOWN,
                                          device_for_instance(c.which));
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto& a = event.caxis;
            if (a.axis >= static_cast<uint8_t>(JoyAxis::MAX)) return std::nullopt;
            // The negative side reaches one step further: -32768 / 32767 is slightly below -1, and
            // the clamp brings it back to -1.
            double v = std::clamp(a.value / AXIS_MAX, -1.0, 1.0);
            return InputEvent::joy_axis(static_cast<JoyAxis>(a.axis), v, device_for_instance(a.which));
        }
        default:
            return std::nullopt;
    }
}

// True means an event was passed to the Input. Controllers being added or removed return false
// even though they change the connection state.
bool SdlInput::process(const SDL_Event& event, Input& input) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is a device index here; every later event names the instance.
        SDL_GameController* gc = SDL_GameControllerOpen(event.cdevice.which);
        if (!gc) return false;
        // The instance id stays with the controller while it is plugged in, so both maps use it as
        // their key.
        SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
        if (_controllers.contains(instance)) {
            SDL_GameControllerClose(gc);  // reported twice; the first handle stays
            return false;
        }
        _controllers[instance] = gc;
        const char* name = SDL_GameControllerName(gc);
        // The number is assigned here, at connection, and later button and axis events of the same
        // instance find it again.
        input.set_joy_connected(device_for_instance(instance), true, name ? name : "");
        return false;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        SDL_JoystickID instance = event.cdevice.which;
        if (auto it = _controllers.find(instance); it != _controllers.end()) {
            SDL_GameControllerClose(it->second);
            _controllers.erase(it);
        }
        // Looked up apart from the handle, since an instance may hold a number without an open
        // controller. The disconnection is reported while the number is still known; erasing it
        // then frees it for the next device.
        if (auto it = _devices.find(instance); it != _devices.end()) {
            input.set_joy_connected(it->second, false);
            _devices.erase(it);
        }
        return false;
    }
    auto translated = translate(event);
    if (!translated) return false;
    input.parse_input(std::move(*translated));
    return true;
}

}  // namespace fw
