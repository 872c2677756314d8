/*
 * Keeps the list of named actions and decides how an event meets them. Bindings added by callers
 * pass through action_add_event, which strips them down to the control they name; queries go
 * through event_match, which tries the bindings of one action in order with match_binding. Lookups
 * scan the list by name, and names stay unique because every addition checks find first. The
 * pointers find returns point into _actions, so they must not be kept across adding or erasing an
 * action.
 */
#include "engine/input/input_map.hpp"

#include <algorithm>
#include <cmath>

namespace fw {
namespace {

struct BuiltinAction {
    const char* name;
    std::vector<InputEvent> events;
};

// Builds a new list on each call, so add_builtin_actions can move the events out of it. The pad
// buttons take the default device -1 and so answer to every pad.
std::vector<BuiltinAction> builtin_actions() {
    using E = InputEvent;
    return {
        {"ui_accept", {E::key(Key::ENTER), E::key(Key::KP_ENTER), E::key(Key::SPACE), E::joy_button(JoyButton::A)}},
        {"ui_cancel", {E::key(Key::ESCAPE), E::joy_button(JoyButton::B)}},
        {"ui_left", {E::key(Key::LEFT), E::joy_button(JoyButton::DPAD_LEFT)}},
        {"ui_right", {E::key(Key::RIGHT), E::joy_button(JoyButton::DPAD_RIGHT)}},
        {"ui_up", {E::key(Key::UP), E::joy_button(JoyButton::DPAD_UP)}},
        {"ui_down", {E::key(Key::DOWN), E::joy_button(JoyButton::DPAD_DOWN)}},
    };
}

// A negative binding device accepts any event device. The reverse does not hold: an event with
// device -1 does not meet a binding for pad 0.
bool device_matches(int binding_device, int event_device) {
    return binding_device < 0 || binding_device == event_device;
}

// A release is a match too, with zero strength; event_is_action_released depends on telling that
// apart from no match at all.
ActionMatch button_match(bool pressed) {
    return {true, pressed, pressed ? 1.0 : 0.0, pressed ? 1.0 : 0.0};
}

}  // namespace

InputMap::InputMap() {
    add_builtin_actions();
}

void InputMap::clear() {
    _actions.clear();
}

void InputMap::add_builtin_actions() {
    for (auto& b : builtin_actions()) {
        Action* a = find(b.name);
        if (!a) {
            _actions.push_back({b.name, DEFAULT_DEADZONE, {}});
            // Taken after push_back, which may move the whole vector to new storage.
            a = &_actions.back();
        }
        // An action that already existed keeps its place in the list, but its dead zone and
        // bindings are replaced.
        a->deadzone = DEFAULT_DEADZONE;
        a->events = std::move(b.events);
    }
}

InputMap::Action* InputMap::find(std::string_view name) {
    for (auto& a : _actions)
        if (a.name == name) return &a;
    return nullptr;
}

const InputMap::Action* InputMap::find(std::string_view name) const {
    for (const auto& a : _actions)
        if (a.name == name) return &a;
    return nullptr;
}

bool InputMap::add_action(std::string_view action, double deadzone) {
    if (action.empty() || find(action)) return false;
    // The dead zone is held within 0..1, so 1.5 is stored as 1.0; match_binding relies on that
    // range when it rescales.
    _actions.push_back({std::string(action), std::clamp(deadzone, 0.0, 1.0), {}});
    return true;
}

bool InputMap::erase_action(std::string_view action) {
    auto it = std::find_if(_actions.begin(), _actions.end(), [&](const Action& a) { return a.name == action; });
    if (it == _actions.end()) return false;
    // Later actions shift down by one, so the order get_actions reports is kept.
    _actions.erase(it);
    return true;
}

bool InputMap::has_action(std::string_view action) const {
    return find(action) != nullptr;
}

std::vector<std::string> InputMap::get_actions() const {
    std::vector<std::string> out;
    out.reserve(_actions.size());
    for (const auto& a : _actions) out.push_back(a.name);
    return out;
}

bool InputMap::action_set_deadzone(std::string_view action, double deadzone) {
    Action* a = find(action);
    if (!a) return false;
    a->deadzone = std::clamp(deadzone, 0.0, 1.0);
    return true;
}

double InputMap::action_get_deadzone(std::string_view action) const {
    const Action* a = find(action);
    return a ? a->deadzone : DEFAULT_DEADZONE;
}

bool InputMap::can_bind(const InputEvent& event) {
    // One code is enough: physical_key and layout_key each leave the other as NONE.
    if (auto* k = event.get<KeyInput>()) return k->keycode != Key::NONE || k->physical_keycode != Key::NONE;
    if (auto* m = event.get<MouseButtonInput>()) return m->button != MouseButton::NONE;
    if (auto* j = event.get<JoyButtonInput>()) return j->button != JoyButton::INVALID;
    if (auto* x = event.get<JoyAxisInput>()) return x->axis != JoyAxis::INVALID;
    return false;
}

bool InputMap::action_add_event(std::string_view action, const InputEvent& event) {
    Action* a = find(action);
    if (!a || !can_bind(event)) return false;
    // The raw event can be compared before it is stripped, since same_binding ignores the fields
    // reset below.
    for (const auto& e : a->events)
        if (e.same_binding(event)) return true;
    InputEvent binding = event;
    // The event may have been captured during delivery and already be marked handled; that mark
    // belongs to the moment, not to the stored binding.
    binding.set_handled(false);
    // A binding is a control, not a moment: keep only what names it.
    if (auto* k = binding.get<KeyInput>()) {
        k->pressed = true;
        k->echo = false;
        k->modifiers = MOD_NONE;
    } else if (auto* m = binding.get<MouseButtonInput>()) {
        *m = MouseButtonInput{m->button, {}, true, false, MOD_NONE};
    } else if (auto* j = binding.get<JoyButtonInput>()) {
        // The device is kept, so binding a captured press from pad 0 answers to pad 0 only.
        j->pressed = true;
    } else if (auto* x = binding.get<JoyAxisInput>()) {
        // Keeps the direction alone: a captured -0.4 is stored as -1.0, and zero becomes 1.0.
        x->value = x->value < 0.0 ? -1.0 : 1.0;
    }
    a->events.push_back(std::move(binding));
    return true;
}

bool InputMap::action_erase_event(std::string_view action, const InputEvent& event) {
    Action* a = find(action);
    if (!a) return false;
    // Uses the exact comparison of same_binding, not the looser one of match_binding: erasing with
    // device -1 leaves a binding for pad 0 in place.
    auto it =
        std::find_if(a->events.begin(), a->events.end(), [&](const InputEvent& e) { return e.same_binding(event); });
    if (it == a->events.end()) return false;
    a->events.erase(it);
    return true;
}

void InputMap::action_erase_events(std::string_view action) {
    if (Action* a = find(action)) a->events.clear();
}

bool InputMap::action_has_event(std::string_view action, const InputEvent& event) const {
    const Action* a = find(action);
    if (!a) return false;
    return std::any_of(a->events.begin(), a->events.end(), [&](const InputEvent& e) { return e.same_binding(event); });
}

std::vector<InputEvent> InputMap::action_get_events(std::string_view action) const {
    const Action* a = find(action);
    return a ? a->events : std::vector<InputEvent>{};
}

ActionMatch InputMap::match_binding(const InputEvent& binding, const InputEvent& event, double deadzone) {
    // Past this check both sides hold the same kind, so each event.get below is not null.
    if (binding.data().index() != event.data().index()) return {};
    if (auto* b = binding.get<KeyInput>()) {
        auto* e = event.get<KeyInput>();
        // A physical code on the binding settles the match alone, and the layout code is read only
        // without one. The NONE test keeps a binding with no codes from matching an event that has
        // no layout code.
        bool same = b->physical_keycode != Key::NONE ? b->physical_keycode == e->physical_keycode
                                                     : b->keycode != Key::NONE && b->keycode == e->keycode;
        return same ? button_match(e->pressed) : ActionMatch{};
    }
    if (auto* b = binding.get<MouseButtonInput>()) {
        auto* e = event.get<MouseButtonInput>();
        return b->button == e->button ? button_match(e->pressed) : ActionMatch{};
    }
    if (auto* b = binding.get<JoyButtonInput>()) {
        auto* e = event.get<JoyButtonInput>();
        return b->button == e->button && device_matches(b->device, e->device) ? button_match(e->pressed)
                                                                              : ActionMatch{};
    }
    if (auto* b = binding.get<JoyAxisInput>()) {
        auto* e = event.get<JoyAxisInput>();
        if (b->axis != e->axis || !device_matches(b->device, e->device)) return {};
        bool same_way = (b->value < 0.0) == (e->value < 0.0) || e->value == 0.0;
        // Leaning the other way still matches, but with raw 0: a binding of -1 and an event of 0.6
        // read as a release. Readings past full travel are capped, so -1.2 counts as 1.0.
        double raw = same_way ? std::min(std::abs(e->value), 1.0) : 0.0;
        ActionMatch m{true, raw > deadzone, 0.0, raw};
        // Stretches what lies beyond the dead zone over 0..1: with a dead zone of 0.2, raw 0.6
        // gives (0.6 - 0.2) / (1.0 - 0.2) = 0.5. Raw exactly 0.2 is not a press, and strength
        // stays 0.
        if (m.pressed) m.strength = deadzone < 1.0 ? std::clamp((raw - deadzone) / (1.0 - deadzone), 0.0, 1.0) : 1.0;
        return m;
    }
    return {};
}

ActionMatch InputMap::event_match(std::string_view action, const InputEvent& event) const {
    const Action* a = find(action);
    if (!a) return {};
    for (const auto& b : a->events) {
        ActionMatch m = match_binding(b, event, a->deadzone);
        // A release ends the search as well as a press does; only bindings for other controls are
        // passed over.
        if (m.matched) return m;
    }
    return {};
}

bool InputMap::event_is_action_pressed(std::string_view action, const InputEvent& event, bool allow_echo) const {
    if (event.is_echo() && !allow_echo) return false;
    return event_match(action, event).pressed;
}

bool InputMap::event_is_action_released(std::string_view action, const InputEvent& event) const {
    ActionMatch m = event_match(action, event);
    // Without the matched test, every unrelated event would look like a release.
    return m.matched && !m.pressed;
}

}  // namespace fw
