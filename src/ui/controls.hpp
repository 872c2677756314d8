#pragma once
// Controls: the one owner of the game's input actions and their bindings.
//
// It defines the ten actions with their default keys and pad buttons, lets
// the player rebind any slot (the action that held the new code takes the
// old one), captures the next key or button for the settings screen, keeps
// the bindings in the settings under "bindings", and answers the global game
// keys: pause, the three spells and the ultimate. A pad press on a screen
// with nothing focused puts the focus on its first button.
//
// It is a global node that runs while the tree is paused and sees every
// event first (the early "input" pass, at INPUT_PRIORITY).
//
// Slots: kind "k" holds KEY_SLOTS physical key codes (Key values, the key's
// position whatever the layout; Key::NONE is an empty slot), kind "p" holds
// PAD_SLOTS standard-layout pad button indices (-1 is empty). The four move
// actions also answer the left stick; those bindings are fixed, not slots.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/input/input_event.hpp"
#include "engine/input/keys.hpp"
#include "engine/scene/node.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Button;
class InputMap;
struct RunUiServices;

class Controls : public Node {
public:
    static constexpr const char* SETTINGS_KEY = "bindings";
    static constexpr int INPUT_PRIORITY = 1000;
    static constexpr double STICK_DEADZONE = 0.2;
    static constexpr int KEY_SLOTS = 2;
    static constexpr int PAD_SLOTS = 1;
    static constexpr int64_t EMPTY_KEY = static_cast<int64_t>(Key::NONE);
    static constexpr int64_t EMPTY_PAD = -1;

    struct ActionDef {
        std::string_view action;
        std::string_view label;
        Key key1;
        Key key2;
        JoyButton pad;
        // The fixed stick binding of the move actions (INVALID for none).
        JoyAxis axis;
        double axis_dir;
    };
    // In display order.
    static constexpr std::array<ActionDef, 10> ACTIONS{{
        {"move_up", "Move up", Key::W, Key::UP, JoyButton::DPAD_UP, JoyAxis::LEFT_Y, -1.0},
        {"move_down", "Move down", Key::S, Key::DOWN, JoyButton::DPAD_DOWN, JoyAxis::LEFT_Y, 1.0},
        {"move_left", "Move left", Key::A, Key::LEFT, JoyButton::DPAD_LEFT, JoyAxis::LEFT_X, -1.0},
        {"move_right", "Move right", Key::D, Key::RIGHT, JoyButton::DPAD_RIGHT, JoyAxis::LEFT_X, 1.0},
        {"spell_1", "Spell 1", Key::KEY_1, Key::NONE, JoyButton::X, JoyAxis::INVALID, 0.0},
        {"spell_2", "Spell 2", Key::KEY_2, Key::NONE, JoyButton::Y, JoyAxis::INVALID, 0.0},
        {"spell_3", "Spell 3", Key::KEY_3, Key::NONE, JoyButton::B, JoyAxis::INVALID, 0.0},
        {"ultimate", "Ultimate", Key::SPACE, Key::NONE, JoyButton::RIGHT_SHOULDER, JoyAxis::INVALID, 0.0},
        {"skill", "Skill", Key::E, Key::SHIFT, JoyButton::LEFT_SHOULDER, JoyAxis::INVALID, 0.0},
        {"pause", "Pause", Key::ESCAPE, Key::P, JoyButton::START, JoyAxis::INVALID, 0.0},
    }};
    // What the settings screen lists: the action names in display order, and
    // their captions in the same order.
    static constexpr std::array<std::string_view, ACTIONS.size()> ORDER = [] {
        std::array<std::string_view, ACTIONS.size()> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = ACTIONS[i].action;
        return out;
    }();
    static constexpr std::array<std::string_view, ACTIONS.size()> LABELS = [] {
        std::array<std::string_view, ACTIONS.size()> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = ACTIONS[i].label;
        return out;
    }();
    // The action's label ("Move up"), empty for an unknown action.
    static std::string_view label(std::string_view action);
    // Null for an unknown action.
    static const ActionDef* find_action(std::string_view action);
    // The defaults as a binding record {k: [..], p: [..]} (empty slots for an
    // unknown action).
    static Var default_binding(std::string_view action);
    // Slots of a kind ("k" or "p"), 0 for any other kind.
    static int slot_count(std::string_view kind);
    // Whether code may sit in a slot of that kind: a known key, or a pad
    // button of the standard layout. Empty codes are not.
    static bool valid_code(std::string_view kind, int64_t code);

    // What the pause key needs of the interface's open modal. `open_kind`
    // gives the kind of the modal on screen (none when none);
    // `close_inner_screen` closes a screen opened inside it and answers
    // whether there was one; `resume` is the modal's resume action. The
    // constructor wires them to the overlay of the services; tests replace them.
    struct ModalHooks {
        std::function<std::optional<std::string>()> open_kind;
        std::function<bool()> close_inner_screen;
        std::function<void()> resume;
    };

    // Receives the rebind's result (the action swapped with, or empty text),
    // or none when the capture was cancelled.
    using CaptureCallback = std::function<void(const std::optional<std::string>&)>;

    // Registers the early input handler and applies the stored bindings.
    // `services` must outlive this node.
    explicit Controls(RunUiServices& services);
    ~Controls() override;

    // The action's current slots as {k: [KEY_SLOTS codes], p: [PAD_SLOTS codes]}:
    // the stored list of each kind when it has the right shape, else the
    // default; cut or filled with empty codes; codes that cannot be bound read
    // as empty.
    Var binding(std::string_view action) const;
    // Every action's key and pad bindings replaced by its slots (stick
    // bindings stay; missing actions are created), then bindings_changed.
    void apply_bindings();
    // Puts code in the slot; any other slot of that kind holding code takes
    // the slot's old code. Returns the last action (in display order) that
    // gave its code up, or empty text. An unknown action or kind, a slot out
    // of range, an empty or unbindable code, or the code the slot already
    // holds changes nothing and returns empty text.
    std::string rebind(std::string_view action, std::string_view kind, int slot, int64_t code);
    // Drops the stored bindings, writes the settings file and applies the defaults.
    void reset_bindings();
    // "-" for an empty slot; a pad button's name; a key's name.
    static std::string code_name(std::string_view kind, int64_t code);

    // Cancels a capture in progress, then waits for the next key (kind "k")
    // or pad button (kind "p") and rebinds the slot to it.
    void capture(std::string_view action, std::string_view kind, int slot, CaptureCallback callback);
    void cancel_capture(bool notify = true);
    bool capturing() const { return _capture.has_value(); }

    // The pause key: opens the pause modal, closes the screen inside it, or
    // resumes the run.
    void pause_toggle();

    // The early input pass; public so tools can feed it directly.
    void handle_input(InputEvent& event);

    ModalHooks modal_hooks;
    Signal<> bindings_changed;

private:
    struct Capture {
        std::string action;
        std::string kind;
        int slot = 0;
        CaptureCallback callback;
    };

    // The stored record (null when none).
    Var _stored() const;
    InputMap* _map() const;
    bool _pressed(std::string_view action, const InputEvent& event) const;
    bool _capture_input(InputEvent& event);
    void _focus_first_button();

    RunUiServices& _services;
    std::optional<Capture> _capture;
    // The stored bindings when there is no settings service.
    Var _local;
};

// The first visible, enabled button under `node` that can take the focus,
// depth first in child order; null when there is none.
Button* first_focusable_button(Node* node);

}  // namespace fw
