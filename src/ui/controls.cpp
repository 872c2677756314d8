/*
 * Translates the stored binding record into input map entries and turns incoming presses into
 * captures, focus moves, pause changes or spell casts. Bindings are read through binding(), which
 * repairs whatever the settings or the local fallback hold, so rebind() and apply_bindings() work
 * on complete slot lists. Each change is stored first and then pushed to the input map by
 * apply_bindings(), which ends by emitting bindings_changed. On the input side handle_input()
 * gives a waiting capture precedence over the game keys, and a captured code goes back through
 * rebind(). The pause key reaches the open modal through replaceable hooks.
 */
#include "ui/controls.hpp"

#include <utility>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_context.hpp"
#include "player/player.hpp"
#include "ui/overlay.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_modal.hpp"

namespace fw {

namespace {

constexpr std::array<std::string_view, 2> KINDS{"k", "p"};
// The position in this list is the spell index handed to the player, so spell_1 casts index 0.
constexpr std::array<std::string_view, 3> SPELLS{"spell_1", "spell_2", "spell_3"};

// Any kind other than "p" gets the key value, so callers check the kind themselves where it
// matters.
int64_t empty_code(std::string_view kind) {
    return kind == "p" ? Controls::EMPTY_PAD : Controls::EMPTY_KEY;
}

// A stored list is used only when every entry is a number; anything else
// (a text, a record, a list of texts) is a damaged file, not a binding.
bool list_of_numbers(const Var& v) {
    // An empty array passes: a stored empty list means cleared slots, not a return to the
    // defaults.
    if (!v.is_array()) return false;
    for (const Var& x : v.as_array()) {
        if (!x.is_number()) return false;
    }
    return true;
}

// Presses only: releases of keys, buttons and touches.
bool is_release(const InputEvent& e) {
    if (const auto* k = e.get<KeyInput>()) return !k->pressed;
    if (const auto* m = e.get<MouseButtonInput>()) return !m->pressed;
    if (const auto* t = e.get<TouchInput>()) return !t->pressed;
    if (const auto* j = e.get<JoyButtonInput>()) return !j->pressed;
    // Motion and stick events have no release to filter here; whether they count as a press is
    // left to the input map.
    return false;
}

}  // namespace

// The pointer leads into the static ACTIONS table, so it stays valid and needs no owner.
const Controls::ActionDef* Controls::find_action(std::string_view action) {
    for (const ActionDef& a : ACTIONS) {
        if (a.action == action) return &a;
    }
    return nullptr;
}

std::string_view Controls::label(std::string_view action) {
    const ActionDef* a = find_action(action);
    return a ? a->label : std::string_view();
}

int Controls::slot_count(std::string_view kind) {
    if (kind == "k") return KEY_SLOTS;
    if (kind == "p") return PAD_SLOTS;
    return 0;
}

bool Controls::valid_code(std::string_view kind, int64_t code) {
    if (kind == "k") {
        // The range is tested before the cast, so the conversion to Key starts from a positive
        // number that fits 32 bits. Zero and negative numbers are refused.
        return code > 0 && code <= static_cast<int64_t>(UINT32_MAX) && is_valid_key(static_cast<Key>(code));
    }
    // Unlike keys, 0 is a usable pad button here, which is why the empty pad slot is -1; MAX
    // itself is out of range.
    if (kind == "p") return code >= 0 && code < static_cast<int64_t>(JoyButton::MAX);
    return false;
}

Var Controls::default_binding(std::string_view action) {
    const ActionDef* a = find_action(action);
    Var k = Var::array();
    Var p = Var::array();
    if (a) {
        k.push_back(static_cast<int64_t>(a->key1));
        k.push_back(static_cast<int64_t>(a->key2));
        p.push_back(static_cast<int64_t>(a->pad));
    } else {
        for (int i = 0; i < KEY_SLOTS; ++i) k.push_back(EMPTY_KEY);
        for (int i = 0; i < PAD_SLOTS; ++i) p.push_back(EMPTY_PAD);
    }
    return Var::dict({{"k", k}, {"p", p}});
}

Controls::Controls(RunUiServices& services) : Node("Controls"), _services(services) {
    set_process_mode(ProcessMode::ALWAYS);
    if (_services.input_router) {
        _services.input_router->add_handler(
            InputStage::INPUT, static_cast<Node&>(*this), [this](InputEvent& e) { handle_input(e); }, INPUT_PRIORITY);
    }
    // The overlay is read at each press: the App may hand it over after this
    // service was made. A modal already on its way out counts as none left
    // to act on, so a second press cannot resume or close it twice.
    modal_hooks.open_kind = [this]() -> std::optional<std::string> {
        UiModal* m = _services.overlay ? _services.overlay->modal.get() : nullptr;
        if (!m) return std::nullopt;
        // A closing modal gives empty text rather than no value: pause_toggle() would take no
        // value as a free screen and ask for a new pause popup.
        return m->closing() ? std::string() : m->kind;
    };
    modal_hooks.close_inner_screen = [this] {
        UiModal* m = _services.overlay ? _services.overlay->modal.get() : nullptr;
        if (!m || !m->inner_screen()) return false;
        m->close_inner_screen();
        return true;
    };
    modal_hooks.resume = [this] {
        if (UiModal* m = _services.overlay ? _services.overlay->modal.get() : nullptr) m->_resume();
    };
    apply_bindings();
}

Controls::~Controls() = default;

// With a settings service _local is never consulted; without one it is null until the first
// rebind, which binding() reads as all defaults.
Var Controls::_stored() const {
    if (_services.settings) return _services.settings->get_value(SETTINGS_KEY);
    return _local;
}

InputMap* Controls::_map() const {
    return _services.input ? &_services.input->map() : nullptr;
}

// Each kind is repaired on its own. A record whose "k" list holds one valid code and whose "p" is
// a text yields that key plus an empty slot, and the default pad button.
Var Controls::binding(std::string_view action) const {
    const Var defaults = default_binding(action);
    const Var stored = _stored();
    const Var& mine = stored.is_dict() ? stored.get(action) : stored;
    Var out = Var::dict();
    for (std::string_view kind : KINDS) {
        const Var& kept = mine.is_dict() ? mine.get(kind) : Var();
        const Var& src = list_of_numbers(kept) ? kept : defaults.get(kind);
        Var list = Var::array();
        for (int i = 0; i < slot_count(kind); ++i) {
            const int64_t code = src.at(static_cast<size_t>(i)).as_int(empty_code(kind));
            list.push_back(valid_code(kind, code) ? code : empty_code(kind));
        }
        out[kind] = list;
    }
    return out;
}

void Controls::apply_bindings() {
    if (InputMap* map = _map()) {
        for (const ActionDef& a : ACTIONS) {
            if (!map->has_action(a.action)) map->add_action(a.action, STICK_DEADZONE);
            // Only key and button events are cleared, so stick events already on the action
            // survive a rebind.
            for (const InputEvent& e : map->action_get_events(a.action)) {
                if (e.is<KeyInput>() || e.is<JoyButtonInput>()) map->action_erase_event(a.action, e);
            }
            if (a.axis != JoyAxis::INVALID) map->action_add_event(a.action, InputEvent::joy_axis(a.axis, a.axis_dir));
            const Var b = binding(a.action);
            for (const Var& code : b.get("k").as_array()) {
                // Empty slots add no event; the code is cast to a key only once it is known not to
                // be the empty one.
                if (code.as_int() != EMPTY_KEY)
                    map->action_add_event(a.action, InputEvent::physical_key(static_cast<Key>(code.as_int())));
            }
            for (const Var& code : b.get("p").as_array()) {
                if (code.as_int() != EMPTY_PAD)
                    map->action_add_event(a.action, InputEvent::joy_button(static_cast<JoyButton>(code.as_int())));
            }
        }
    }
    // Emitted even without an input map, since the stored bindings may have changed all the same.
    bindings_changed.emit();
}

// Swapping keeps a displaced action usable. With the defaults, putting E in the first slot of
// spell_1 moves 1 to the first slot of skill and returns "skill". Putting E in the empty second
// slot of spell_1 instead leaves the first slot of skill empty, with Shift still bound.
std::string Controls::rebind(std::string_view action, std::string_view kind, int slot, int64_t code) {
    if (!find_action(action) || slot < 0 || slot >= slot_count(kind) || !valid_code(kind, code)) return {};
    Var all = Var::dict();
    // All actions are written out in full, defaults included, so the swap can reach actions the
    // player never changed and the stored record is complete afterwards.
    for (const ActionDef& a : ACTIONS) all[a.action] = binding(a.action);

    Var& target = all[action][kind].as_array()[static_cast<size_t>(slot)];
    const int64_t old = target.as_int();
    if (old == code) return {};

    std::string swapped;
    for (const ActionDef& a : ACTIONS) {
        Array& slots = all[a.action][kind].as_array();
        for (size_t i = 0; i < slots.size(); ++i) {
            // The target slot is skipped, but the other slot of the same action is not: giving
            // move_up's first slot the Up key puts W in its second and returns "move_up".
            if (a.action == action && static_cast<int>(i) == slot) continue;
            if (slots[i].as_int() != code) continue;
            slots[i] = old;
            swapped = a.action;
        }
    }
    target = code;

    if (_services.settings) {
        _services.settings->set_value(SETTINGS_KEY, all);
    } else {
        _local = all;
    }
    apply_bindings();
    return swapped;
}

void Controls::reset_bindings() {
    if (Settings* s = _services.settings) {
        if (s->values.is_dict()) s->values.as_dict().erase(SETTINGS_KEY);
        s->save_settings();
    }
    // A null record makes binding() fall back to the defaults, so this must come before the
    // bindings are applied.
    _local = Var();
    apply_bindings();
}

std::string Controls::code_name(std::string_view kind, int64_t code) {
    if (code == empty_code(kind)) return "-";
    if (kind == "p") return code < 0 ? "-" : joy_button_name(static_cast<int>(code));
    if (kind != "k" || code < 0 || code > static_cast<int64_t>(UINT32_MAX)) return "-";
    std::string name = key_name(static_cast<Key>(code));
    // A key without a name still shows its number, so the slot does not look empty.
    return name.empty() ? "Key " + std::to_string(code) : name;
}

// The action and slot are not checked here. rebind() refuses bad ones when the press arrives, and
// the callback then gets empty text, the same result as a rebind without a swap.
void Controls::capture(std::string_view action, std::string_view kind, int slot, CaptureCallback callback) {
    cancel_capture(true);
    _capture = Capture{std::string(action), std::string(kind), slot, std::move(callback)};
}

void Controls::cancel_capture(bool notify) {
    if (!_capture) return;
    // The capture is moved out and cleared before the callback runs, so the callback sees
    // capturing() as false and may start a new capture.
    Capture c = std::move(*_capture);
    _capture.reset();
    if (notify && c.callback) c.callback(std::nullopt);
}

bool Controls::_pressed(std::string_view action, const InputEvent& event) const {
    const InputMap* map = _map();
    return map && map->event_is_action_pressed(action, event);
}

// True when the event was swallowed by the capture.
bool Controls::_capture_input(InputEvent& event) {
    int64_t code = -1;
    bool found = false;
    if (const auto* k = event.get<KeyInput>(); k && _capture->kind == "k") {
        // The physical position is preferred, as the bindings are matched by it; the plain key
        // code serves only when the event carries no position.
        const Key key = k->physical_keycode != Key::NONE ? k->physical_keycode : k->keycode;
        code = static_cast<int64_t>(key);
        found = valid_code("k", code);
    } else if (const auto* j = event.get<JoyButtonInput>(); j && _capture->kind == "p") {
        code = static_cast<int64_t>(j->button);
        found = valid_code("p", code);
    } else if (event.is<MouseButtonInput>() || event.is<TouchInput>()) {
        // A click elsewhere gives up on the capture and still reaches the
        // interface, so the button under it works.
        cancel_capture(true);
        return false;
    }
    if (found) {
        // Cleared before rebind() because that emits bindings_changed: listeners and the callback
        // then find no capture in progress.
        Capture c = std::move(*_capture);
        _capture.reset();
        const std::string result = rebind(c.action, c.kind, c.slot, code);
        if (c.callback) c.callback(result);
    }
    // Keys that cannot be bound (no code at all) leave the capture waiting.
    event.set_handled();
    return true;
}

// The order of the checks matters. Capture comes first, so pressing the pause key while rebinding
// binds it instead of pausing; pause comes before the run check, so it also works in states such
// as a paused game, where spells do not.
void Controls::handle_input(InputEvent& event) {
    if (event.is_echo() || is_release(event)) return;
    if (_capture) {
        _capture_input(event);
        return;
    }
    const Game::State state = _services.game.state();
    // The press is not marked handled by the focus move, so the checks below still see it.
    if (event.is<JoyButtonInput>() && state != Game::State::RUN) _focus_first_button();
    if (state == Game::State::MENU || state == Game::State::ENDED) return;

    if (_pressed("pause", event)) {
        pause_toggle();
        event.set_handled();
        return;
    }
    if (state != Game::State::RUN) return;
    Player* hero = _services.game.player();
    if (!hero) return;
    for (size_t i = 0; i < SPELLS.size(); ++i) {
        if (_pressed(SPELLS[i], event)) {
            hero->cast_spell(static_cast<int>(i));
            event.set_handled();
            return;
        }
    }
    if (_pressed("ultimate", event)) {
        hero->cast_ultimate();
        event.set_handled();
    }
}

// One press goes back one level: with a screen open inside the pause modal the first press closes
// it and the next resumes the run. Modals of other kinds, and one that is closing, ignore the key.
void Controls::pause_toggle() {
    const std::optional<std::string> kind = modal_hooks.open_kind ? modal_hooks.open_kind() : std::nullopt;
    if (!kind) {
        // A co-op run has no pause: the other players keep going.
        if (_services.game.state() == Game::State::RUN && _services.game.mode != "coop") {
            _services.events.popup_requested.emit("pause", Var::dict());
        }
        return;
    }
    if (*kind != "pause") return;
    if (modal_hooks.close_inner_screen && modal_hooks.close_inner_screen()) return;
    if (modal_hooks.resume) modal_hooks.resume();
}

void Controls::_focus_first_button() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    Button* b = first_focusable_button(tree->root());
    // An existing focus is left alone, so pad navigation does not jump back to the first button at
    // each press.
    if (!b || b->context()->focus_owner()) return;
    b->grab_focus();
}

Button* first_focusable_button(Node* node) {
    if (!node) return nullptr;
    // A hidden item or layer rules out its whole subtree, whatever the children's own visible
    // flags say.
    if (auto* item = dynamic_cast<CanvasItem*>(node); item && !item->visible()) return nullptr;
    if (auto* layer = dynamic_cast<CanvasLayer*>(node); layer && !layer->visible()) return nullptr;
    // A button that fails this test is not the end of its branch; its children are still searched.
    if (auto* b = dynamic_cast<Button*>(node); b && !b->disabled() && b->focus_mode() != FocusMode::NONE) return b;
    for (size_t i = 0; i < node->get_child_count(); ++i) {
        if (Button* found = first_focusable_button(node->get_child(i))) return found;
    }
    return nullptr;
}

}  // namespace fw
