#pragma once
// Input: the state of keys, buttons, touches, pads and actions, fed one event
// at a time.
//
// Frames. The main loop calls `begin_frame()` at the start of every iteration,
// before it feeds that frame's events (the SDL layer polls right after).
// "Just pressed" and "just released" then hold from the event until the next
// `begin_frame()`: for exactly one frame, ticks and frame work alike. A tap
// that goes down and up between two frames still counts as just pressed (and
// just released) once, though `is_action_pressed` never saw it.
//
// Ticks. Fixed ticks do not run every frame (none at all on a fast display),
// so a tick that asks "just pressed?" could miss a press. Tick code asks
// `is_action_pressed_since_tick` instead, and the run calls `end_tick()` after
// every fixed tick (SceneTree::physics_frame).
//
// Several controls may hold one action (W and Up, a key and the stick): the
// action is pressed while any of them is, and its strength is the strongest.
//
// Every event given to `parse_input` updates the state first and is then
// handed to the dispatch function (the scene's InputRouter), so receivers
// already see the new state. Made-up events from tools and tests take the
// same path as the platform's.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/input_map.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Input {
public:
    static constexpr double DEFAULT_STICK_DEADZONE = 0.2;

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    InputMap& map() { return _map; }
    const InputMap& map() const { return _map; }

    // --- Driving ------------------------------------------------------------
    void begin_frame();
    void end_tick();
    uint64_t frame() const { return _frame; }
    // Updates the state, then dispatches the event.
    void parse_input(InputEvent event);
    void set_dispatch(std::function<void(InputEvent&)> fn) { _dispatch = std::move(fn); }
    // Lets go of everything held, as if each key, button, touch and action were
    // released now (the window lost focus: its releases will never come).
    void release_all();

    // --- Actions ------------------------------------------------------------
    // An action the map does not know is never pressed (one warning per name).
    bool is_action_pressed(std::string_view action) const;
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    // Pressed since the last end_tick(), even if already released again.
    bool is_action_pressed_since_tick(std::string_view action) const;
    double get_action_strength(std::string_view action) const;
    double get_action_raw_strength(std::string_view action) const;
    // strength(positive) - strength(negative).
    double get_axis(std::string_view negative, std::string_view positive) const;
    // Four actions as one vector of length at most 1, with a radial dead zone
    // (by default the mean of the four actions' dead zones): the raw
    // strengths combined, zero within the dead zone, rescaled beyond it.
    Vec2 get_vector(std::string_view negative_x, std::string_view positive_x, std::string_view negative_y,
                    std::string_view positive_y, double deadzone = -1.0) const;
    // Presses or releases an action directly, with no control behind it
    // (touch buttons, tools). It stays pressed until action_release.
    void action_press(std::string_view action, double strength = 1.0);
    void action_release(std::string_view action);

    // --- Keys, mouse, touches -------------------------------------------------
    bool is_key_pressed(Key keycode) const { return _keys.contains(keycode); }
    bool is_physical_key_pressed(Key physical) const { return _physical_keys.contains(physical); }
    bool is_mouse_button_pressed(MouseButton button) const { return (_mouse_mask & mouse_button_bit(button)) != 0; }
    uint32_t mouse_button_mask() const { return _mouse_mask; }
    Vec2 mouse_position() const { return _mouse_position; }
    bool is_touch_pressed(int index) const { return _touches.contains(index); }
    std::optional<Vec2> touch_position(int index) const;
    // The indices of the fingers down, ascending.
    std::vector<int> touch_indices() const;

    // --- Pads ---------------------------------------------------------------
    // The platform layer reports pads coming and going.
    void set_joy_connected(int device, bool connected, std::string name = {});
    std::vector<int> connected_joypads() const;
    std::string joy_name(int device) const;
    bool is_joy_button_pressed(int device, JoyButton button) const;
    double get_joy_axis(int device, JoyAxis axis) const;
    // The left stick with a radial dead zone, rescaled beyond it, length <= 1.
    // device -1: whichever pad's stick leans furthest.
    Vec2 get_left_stick(int device = -1, double deadzone = DEFAULT_STICK_DEADZONE) const;

    Signal<int, bool> joy_connection_changed;  // device, connected

private:
    static constexpr uint64_t NEVER = UINT64_MAX;

    struct Source {
        uint64_t id = 0;
        bool pressed = false;
        double strength = 0.0;
        double raw = 0.0;
    };
    struct ActionState {
        std::vector<Source> sources;
        bool pressed = false;
        double strength = 0.0;
        double raw = 0.0;
        uint64_t pressed_frame = NEVER;
        uint64_t released_frame = NEVER;
        uint64_t pressed_tick = NEVER;
    };
    struct Pad {
        std::string name;
        bool connected = false;
        uint32_t buttons = 0;
        double axes[static_cast<int>(JoyAxis::MAX)] = {};
    };

    void update_raw_state(const InputEvent& event);
    void update_actions(const InputEvent& event);
    void set_source(ActionState& st, const Source& src);
    const ActionState* state(std::string_view action) const;
    static uint64_t source_id(const InputEvent& event);

    InputMap _map;
    std::function<void(InputEvent&)> _dispatch;
    uint64_t _frame = 0;
    uint64_t _tick = 0;
    std::unordered_map<std::string, ActionState> _actions;
    std::set<Key> _keys;
    std::set<Key> _physical_keys;
    uint32_t _mouse_mask = 0;
    Vec2 _mouse_position;
    std::map<int, Vec2> _touches;
    std::map<int, Pad> _pads;
    mutable std::set<std::string, std::less<>> _warned;
};

}  // namespace fw
