#pragma once
// InputMap: named actions, each answering a list of bound events.
//
// An event matches an action when one of its bindings names the same control:
// - a key binding with a physical code matches by key position; one with only
//   a layout code matches by what the key types (modifiers are ignored, so
//   Shift itself can be bound and Shift+W still moves up);
// - a mouse-button binding by button;
// - a pad-button binding by button, on its device or on every pad (device -1);
// - a pad-axis binding by axis and device; the event is a press of the action
//   when it leans the binding's way beyond the action's dead zone, otherwise a
//   release, so letting go of the stick releases the action.
//
// The map starts with the built-in interface actions (ui_accept, ui_cancel,
// ui_left, ui_right, ui_up, ui_down) bound to keys and pad buttons only: a
// stick would fire a focus move on every motion event.

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_event.hpp"

namespace fw {

// How an event meets an action.
struct ActionMatch {
    bool matched = false;
    bool pressed = false;
    // 0..1, rescaled past the dead zone for axes (1 for keys and buttons).
    double strength = 0.0;
    // 0..1 before the dead zone, for radial dead zones over several actions.
    double raw_strength = 0.0;
};

class InputMap {
public:
    static constexpr double DEFAULT_DEADZONE = 0.2;

    InputMap();  // with the built-in actions
    // Drops every action, the built-in ones too.
    void clear();
    // Puts back the built-in actions with their default bindings (existing
    // ones are reset to them; other actions are kept).
    void add_builtin_actions();

    // false when the name is empty or taken.
    bool add_action(std::string_view action, double deadzone = DEFAULT_DEADZONE);
    // false when there is no such action.
    bool erase_action(std::string_view action);
    bool has_action(std::string_view action) const;
    // In the order they were added.
    std::vector<std::string> get_actions() const;

    bool action_set_deadzone(std::string_view action, double deadzone);
    // DEFAULT_DEADZONE for an unknown action.
    double action_get_deadzone(std::string_view action) const;

    // Adds a binding (true); one the action already has (same_binding) is not
    // added twice but still answers true. false when there is no such action or the event cannot be a
    // binding (motion, wheel, touch, back request).
    bool action_add_event(std::string_view action, const InputEvent& event);
    // Removes the binding that names the same control; false when absent.
    bool action_erase_event(std::string_view action, const InputEvent& event);
    void action_erase_events(std::string_view action);
    bool action_has_event(std::string_view action, const InputEvent& event) const;
    // Copies of the bindings, in the order they were added.
    std::vector<InputEvent> action_get_events(std::string_view action) const;

    // The first binding of `action` that names the event's control decides.
    ActionMatch event_match(std::string_view action, const InputEvent& event) const;
    bool event_matches(std::string_view action, const InputEvent& event) const {
        return event_match(action, event).matched;
    }
    // A press of the action (echoes excluded unless allowed).
    bool event_is_action_pressed(std::string_view action, const InputEvent& event, bool allow_echo = false) const;
    bool event_is_action_released(std::string_view action, const InputEvent& event) const;

    // Whether a binding can hold this kind of event.
    static bool can_bind(const InputEvent& event);

private:
    struct Action {
        std::string name;
        double deadzone = DEFAULT_DEADZONE;
        std::vector<InputEvent> events;
    };
    Action* find(std::string_view name);
    const Action* find(std::string_view name) const;
    static ActionMatch match_binding(const InputEvent& binding, const InputEvent& event, double deadzone);

    std::vector<Action> _actions;
};

}  // namespace fw
