/*
 * Turns a stream of input events into state that game code can poll. Each event first changes the
 * raw device state, then, unless it is a key repeat, the named actions it is bound to, and last
 * goes to the dispatch function. An action keeps a list of the controls acting on it, and its
 * totals are recomputed from that list on each change. Presses and releases are stamped with the
 * running frame and tick counters, so the "just" queries are comparisons with the current count
 * and need both counters advanced by the main loop.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log/log.hpp"

namespace fw {
namespace {

// Source ids: the kind of control in the top byte, then the device, then the code.
constexpr uint64_t SOURCE_SYNTHETIC = uint64_t{0xFF} << 56;

// Bits 56 and up hold the kind, bits 40 to 55 the device, the low 40 the code: kind 3, device 1,
// code 2 gives 0x0300010000000002. Narrowing the device to 16 bits first keeps a negative one from
// sign-extending over the kind.
uint64_t make_source(size_t kind, int device, uint64_t code) {
    return (uint64_t{kind} << 56) | (uint64_t(uint16_t(device)) << 40) | (code & 0xFFFFFFFFFFull);
}

// Keeps the direction and remaps the length from deadzone..1 to 0..1, so motion starts at zero
// instead of jumping. With a dead zone of 0.2, length 0.6 becomes (0.6 - 0.2) / 0.8 = 0.5. The
// zero-length test still matters when the dead zone is negative, and a dead zone of 1 or more
// skips a division by zero or less.
Vec2 radial_deadzone(Vec2 v, double deadzone) {
    double len = v.length();
    if (len <= deadzone || len == 0.0) return {};
    double capped = std::min(len, 1.0);
    double scaled = deadzone < 1.0 ? (capped - deadzone) / (1.0 - deadzone) : 1.0;
    return v * (scaled / len);
}

}  // namespace

// Moving the count on is what ends "just pressed" and "just released": older stamps stop matching,
// so no action has to be visited.
void Input::begin_frame() {
    ++_frame;
}

void Input::end_tick() {
    ++_tick;
}

// A press and its release must give the same id, so position and strength stay out of it. The
// event's variant index serves as the kind, which keeps a key and a mouse button with equal codes
// apart.
uint64_t Input::source_id(const InputEvent& event) {
    size_t kind = event.data().index();
    if (auto* k = event.get<KeyInput>())
        return make_source(kind, 0,
                           static_cast<uint64_t>(k->physical_keycode != Key::NONE ? k->physical_keycode : k->keycode));
    if (auto* m = event.get<MouseButtonInput>()) return make_source(kind, 0, static_cast<uint64_t>(m->button));
    if (auto* j = event.get<JoyButtonInput>()) return make_source(kind, j->device, static_cast<uint64_t>(j->button));
    if (auto* a = event.get<JoyAxisInput>()) return make_source(kind, a->device, static_cast<uint64_t>(a->axis));
    return make_source(kind, 0, 0);
}

// Taken by value because the dispatch function gets a mutable reference: what it changes is this
// copy, after the state was updated. Key repeats are still dispatched.
void Input::parse_input(InputEvent event) {
    update_raw_state(event);
    // A key repeat changes nothing: the key is already down.
    if (!event.is_echo()) update_actions(event);
    if (_dispatch) _dispatch(event);
}

void Input::update_raw_state(const InputEvent& event) {
    if (auto* k = event.get<KeyInput>()) {
        if (k->pressed) {
            if (k->keycode != Key::NONE) _keys.insert(k->keycode);
            if (k->physical_keycode != Key::NONE) _physical_keys.insert(k->physical_keycode);
        } else {
            _keys.erase(k->keycode);
            _physical_keys.erase(k->physical_keycode);
        }
    } else if (auto* m = event.get<MouseButtonInput>()) {
        _mouse_position = m->position;
        if (m->pressed)
            _mouse_mask |= mouse_button_bit(m->button);
        else
            _mouse_mask &= ~mouse_button_bit(m->button);
    } else if (auto* mm = event.get<MouseMotionInput>()) {
        _mouse_position = mm->position;
    } else if (auto* w = event.get<MouseWheelInput>()) {
        _mouse_position = w->position;
    } else if (auto* t = event.get<TouchInput>()) {
        if (t->pressed)
            _touches[t->index] = t->position;
        else
            _touches.erase(t->index);
    } else if (auto* d = event.get<TouchDragInput>()) {
        // A drag for a finger that is not down is ignored, so drags arriving after release_all do
        // not bring the touch back.
        if (auto it = _touches.find(d->index); it != _touches.end()) it->second = d->position;
    } else if (auto* jb = event.get<JoyButtonInput>()) {
        int b = static_cast<int>(jb->button);
        // The buttons live in a 32-bit mask, and shifting by a negative amount or by 32 or more
        // would be undefined.
        if (b >= 0 && b < 32) {
            Pad& pad = _pads[jb->device];
            if (jb->pressed)
                pad.buttons |= 1u << b;
            else
                pad.buttons &= ~(1u << b);
        }
    } else if (auto* ja = event.get<JoyAxisInput>()) {
        int a = static_cast<int>(ja->axis);
        if (a >= 0 && a < static_cast<int>(JoyAxis::MAX)) _pads[ja->device].axes[a] = std::clamp(ja->value, -1.0, 1.0);
    }
}

void Input::update_actions(const InputEvent& event) {
    if (!InputMap::can_bind(event)) return;
    uint64_t id = source_id(event);
    for (const auto& name : _map.get_actions()) {
        ActionMatch m = _map.event_match(name, event);
        if (m.matched) {
            // The entry is created on the first matching event; until then state() gives null for
            // the action.
            set_source(_actions[name], {id, m.pressed, m.strength, m.raw_strength});
            continue;
        }
        // A control unbound while held still lets go of the action when it
        // is released, or the action would stay down for good.
        auto it = _actions.find(name);
        if (it == _actions.end()) continue;
        auto& sources = it->second.sources;
        bool held = std::any_of(sources.begin(), sources.end(), [&](const Source& s) { return s.id == id; });
        // An axis reports positions rather than a separate release, so any further event from an
        // unbound axis drops it, even one that still counts as pressed.
        if (held && (!event.is_pressed() || event.is<JoyAxisInput>())) set_source(it->second, {id, false, 0.0, 0.0});
    }
}

void Input::set_source(ActionState& st, const Source& src) {
    auto it = std::find_if(st.sources.begin(), st.sources.end(), [&](const Source& s) { return s.id == src.id; });
    if (src.pressed || src.raw > 0.0) {
        if (it == st.sources.end())
            st.sources.push_back(src);
        else
            *it = src;
    } else if (it != st.sources.end()) {
        st.sources.erase(it);
    }
    bool was = st.pressed;
    st.pressed = false;
    st.strength = 0.0;
    st.raw = 0.0;
    for (const auto& s : st.sources) {
        st.pressed = st.pressed || s.pressed;
        if (s.pressed) st.strength = std::max(st.strength, s.strength);
        st.raw = std::max(st.raw, s.raw);
    }
    // Stamps are set only when the action as a whole changes, so a second control joining a held
    // action is not a new press.
    if (st.pressed && !was) {
        st.pressed_frame = _frame;
        st.pressed_tick = _tick;
    } else if (!st.pressed && was) {
        st.released_frame = _frame;
    }
}

// Null means either an unknown action or one no control has touched yet; callers read both as
// idle. Asking never creates an entry.
const Input::ActionState* Input::state(std::string_view action) const {
    if (!_map.has_action(action)) {
        if (!_warned.contains(action)) {
            _warned.emplace(action);
            log_warning(format("Input: no action named \"%.*s\"", static_cast<int>(action.size()), action.data()));
        }
        return nullptr;
    }
    auto it = _actions.find(std::string(action));
    return it == _actions.end() ? nullptr : &it->second;
}

bool Input::is_action_pressed(std::string_view action) const {
    const ActionState* st = state(action);
    return st && st->pressed;
}

bool Input::is_action_just_pressed(std::string_view action) const {
    const ActionState* st = state(action);
    // Does not look at whether the action is still down, so a tap released within the frame
    // counts. The NEVER default keeps untouched actions from matching frame 0.
    return st && st->pressed_frame == _frame;
}

bool Input::is_action_just_released(std::string_view action) const {
    const ActionState* st = state(action);
    return st && st->released_frame == _frame;
}

bool Input::is_action_pressed_since_tick(std::string_view action) const {
    const ActionState* st = state(action);
    return st && st->pressed_tick == _tick;
}

double Input::get_action_strength(std::string_view action) const {
    const ActionState* st = state(action);
    return st ? st->strength : 0.0;
}

double Input::get_action_raw_strength(std::string_view action) const {
    const ActionState* st = state(action);
    return st ? st->raw : 0.0;
}

double Input::get_axis(std::string_view negative, std::string_view positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

Vec2 Input::get_vector(std::string_view negative_x, std::string_view positive_x, std::string_view negative_y,
                       std::string_view positive_y, double deadzone) const {
    // Raw strengths are used so that the actions' own dead zones do not cut each axis before the
    // radial one. Two keys held at 1.0 give length 1.41, which is capped to about (0.71, 0.71).
    Vec2 v{get_action_raw_strength(positive_x) - get_action_raw_strength(negative_x),
           get_action_raw_strength(positive_y) - get_action_raw_strength(negative_y)};
    if (deadzone < 0.0)
        deadzone = (_map.action_get_deadzone(negative_x) + _map.action_get_deadzone(positive_x) +
                    _map.action_get_deadzone(negative_y) + _map.action_get_deadzone(positive_y)) /
                   4.0;
    return radial_deadzone(v, deadzone);
}

void Input::action_press(std::string_view action, double strength) {
    if (!_map.has_action(action)) {
        state(action);  // warns
        return;
    }
    double s = std::clamp(strength, 0.0, 1.0);
    // All direct presses of an action share one source id, so pressing again replaces the strength
    // and a single release undoes them. Controls holding the same action are unaffected.
    set_source(_actions[std::string(action)], {SOURCE_SYNTHETIC, true, s, s});
}

void Input::action_release(std::string_view action) {
    if (!_map.has_action(action)) return;
    set_source(_actions[std::string(action)], {SOURCE_SYNTHETIC, false, 0.0, 0.0});
}

void Input::release_all() {
    for (auto& [name, st] : _actions) {
        st.sources.clear();
        // With the sources already cleared this matches nothing and just recomputes the totals,
        // which stamps the release for actions that were down. No events are dispatched here.
        set_source(st, {0, false, 0.0, 0.0});
    }
    _keys.clear();
    _physical_keys.clear();
    _mouse_mask = 0;
    _touches.clear();
    for (auto& [device, pad] : _pads) {
        pad.buttons = 0;
        std::fill(std::begin(pad.axes), std::end(pad.axes), 0.0);
    }
}

std::optional<Vec2> Input::touch_position(int index) const {
    auto it = _touches.find(index);
    if (it == _touches.end()) return std::nullopt;
    return it->second;
}

std::vector<int> Input::touch_indices() const {
    std::vector<int> out;
    for (const auto& [index, pos] : _touches) out.push_back(index);
    return out;
}

void Input::set_joy_connected(int device, bool connected, std::string name) {
    // Map references survive insertions, so this one stays good while parse_input looks up pads
    // below.
    Pad& pad = _pads[device];
    bool was = pad.connected;
    pad.connected = connected;
    if (connected) {
        pad.name = std::move(name);
    } else {
        // Whatever the pad held goes up with it.
        for (int b = 0; b < static_cast<int>(JoyButton::MAX); ++b)
            if (pad.buttons & (1u << b)) parse_input(InputEvent::joy_button(static_cast<JoyButton>(b), false, device));
        // Going through parse_input updates the actions and reaches the dispatch function too,
        // which already sees the pad as disconnected.
        for (int a = 0; a < static_cast<int>(JoyAxis::MAX); ++a)
            if (pad.axes[a] != 0.0) parse_input(InputEvent::joy_axis(static_cast<JoyAxis>(a), 0.0, device));
    }
    // Emitted after the releases, and only on a real change; reporting a connected pad again just
    // updates its name.
    if (was != connected) joy_connection_changed.emit(device, connected);
}

std::vector<int> Input::connected_joypads() const {
    std::vector<int> out;
    // Events from a device never reported as connected also create an entry, hence the test.
    for (const auto& [device, pad] : _pads)
        if (pad.connected) out.push_back(device);
    return out;
}

std::string Input::joy_name(int device) const {
    auto it = _pads.find(device);
    return it == _pads.end() ? std::string{} : it->second.name;
}

bool Input::is_joy_button_pressed(int device, JoyButton button) const {
    int b = static_cast<int>(button);
    auto it = _pads.find(device);
    return it != _pads.end() && b >= 0 && b < 32 && (it->second.buttons & (1u << b)) != 0;
}

double Input::get_joy_axis(int device, JoyAxis axis) const {
    int a = static_cast<int>(axis);
    auto it = _pads.find(device);
    if (it == _pads.end() || a < 0 || a >= static_cast<int>(JoyAxis::MAX)) return 0.0;
    return it->second.axes[a];
}

Vec2 Input::get_left_stick(int device, double deadzone) const {
    Vec2 v;
    if (device >= 0) {
        v = {get_joy_axis(device, JoyAxis::LEFT_X), get_joy_axis(device, JoyAxis::LEFT_Y)};
    } else {
        // Picks one pad's stick rather than summing them: (0.3, 0) against (0, -0.8) gives the
        // second, which a 0.2 dead zone turns into (0, -0.75). On a tie the lowest device number
        // wins.
        for (const auto& [d, pad] : _pads) {
            Vec2 s{pad.axes[static_cast<int>(JoyAxis::LEFT_X)], pad.axes[static_cast<int>(JoyAxis::LEFT_Y)]};
            if (s.length_squared() > v.length_squared()) v = s;
        }
    }
    return radial_deadzone(v, deadzone);
}

}  // namespace fw
