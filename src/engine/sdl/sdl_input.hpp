#pragma once
// SdlInput: SDL2 events as the engine's input events.
//
// - Keys carry our code for both SDL's keycode (layout) and its scancode
//   (physical position). The phone's back key becomes a back request.
// - Mouse buttons, motion and wheel in the coordinates SDL reports.
// - Fingers get small per-touch indices, the lowest free one at touch-down,
//   kept until the finger lifts; positions are scaled from SDL's normalised
//   [0, 1] to the touch area.
// - Game controllers through SDL's game-controller layer (standard button
//   layout), axes normalised to [-1, 1] (triggers 0..1). Pads get small
//   device indices in the order they appear. Raw joystick events are not
//   used: SDL sends them alongside the controller events.
// - SDL's mouse events made up from touches and its touches made up from the
//   mouse are dropped, so nothing is counted twice.
// - Typed text (SDL_TEXTINPUT) becomes a text event with its UTF-8.
// - Window and application events are not input; they belong to the display.
//
// The display owns SDL's event queue and hands every event that is not its
// own to its event hook: hook `process` there. The display keeps the back
// key's press for its own back signal; whoever wires the two feeds that signal
// in as `InputEvent::back_request()` (and focus loss as `Input::release_all`),
// so the request still reaches the scene exactly once.
//
// `translate` is pure bookkeeping (no SDL calls), so tests can build SDL_Event
// structs by hand without initialising SDL.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "engine/input/input.hpp"

namespace fw {

Key key_from_sdl_keycode(SDL_Keycode keycode);
Key key_from_sdl_scancode(SDL_Scancode scancode);
uint32_t modifiers_from_sdl(uint16_t mod);
MouseButton mouse_button_from_sdl(uint8_t button);
uint32_t mouse_mask_from_sdl(uint32_t state);

class SdlInput {
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The size that normalised touch positions are scaled to: the screen in
    // the coordinates mouse events use.
    void set_touch_area(Vec2 size) { _touch_area = size; }
    Vec2 touch_area() const { return _touch_area; }

    // The event as ours; nullopt when it is not input, is one of SDL's
    // doubles, or only changes bookkeeping (a finger we never saw go down).
    std::optional<InputEvent> translate(const SDL_Event& event);

    // Opens and closes controllers as they come and go (reporting them to
    // `input`), then feeds the translated event to `input`. Returns whether an
    // event was fed.
    bool process(const SDL_Event& event, Input& input);

    // The device index of an SDL joystick instance, made on first sight.
    int device_for_instance(SDL_JoystickID instance);
    int touch_count() const { return static_cast<int>(_fingers.size()); }

private:
    std::optional<InputEvent> translate_key(const SDL_KeyboardEvent& key);
    std::optional<InputEvent> translate_finger(const SDL_TouchFingerEvent& finger, uint32_t type);

    Vec2 _touch_area{1.0, 1.0};
    Vec2 _mouse_position;
    uint32_t _modifiers = 0;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> _fingers;
    std::map<SDL_JoystickID, int> _devices;
    std::map<SDL_JoystickID, SDL_GameController*> _controllers;
};

}  // namespace fw
