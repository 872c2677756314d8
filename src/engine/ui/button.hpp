#pragma once
// Buttons: Button (text and icon), its toggle form with exclusive groups,
// and the two toggles drawn with an indicator, CheckBox and CheckButton.
//
// Pointer: a press of the left button (or a touch) inside the button holds
// it down (button_down); the release activates it only when it happens
// inside (button_up either way). Keys and pad: ui_accept pressed while the
// button has the focus holds it down, its release activates it. A shortcut
// activates it from anywhere while it is visible (focus_navigation.cpp
// routes unhandled keys to shortcuts). A disabled button does nothing but
// still takes the pointer, so clicks do not fall through it and its tooltip
// still shows.
//
// Activation: a toggle button flips its state first (toggled), then every
// activation emits pressed. In a group, pressing the button that is down
// keeps it down unless the group allows unpressing.
//
// Drawing: the frame of the state (normal, hover, pressed, hover_pressed,
// disabled; hover_pressed falls back to pressed), then the focus frame on
// top while focused; content sits in the state frame's content rectangle, so
// a pressed frame with a deeper top margin moves the label down. Flat
// buttons draw no state frame (the focus frame still shows).
//
// Theme items [Button]: styleboxes normal, hover, pressed, hover_pressed,
// disabled, focus; colours font_color, font_hover_color, font_pressed_color,
// font_hover_pressed_color, font_focus_color, font_disabled_color (each falls
// back to font_color, then white), font_outline_color, icon_disabled_color;
// constants outline_size, h_separation (icon to text); font, font_size.
// [CheckBox] / [CheckButton] add icons checked, unchecked, checked_disabled,
// unchecked_disabled (and radio_checked, radio_unchecked for a CheckBox in a
// group); the indicator sits before the text on a CheckBox and after it on a
// CheckButton.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace fw {

class Button;

// Buttons of one group: at most one is down. Shared by its buttons.
class ButtonGroup {
public:
    // Whether pressing the button that is down lets it go up.
    bool allow_unpress() const { return _allow_unpress; }
    void set_allow_unpress(bool on) { _allow_unpress = on; }
    // The button that is down, or null.
    Button* pressed_button() const;
    // Living members, in the order they joined.
    std::vector<Button*> buttons() const;

    // The member that was pressed (activated) by the player.
    Signal<Button*> pressed;

private:
    friend class Button;
    void add(Button* b);
    void remove(Button* b);
    std::vector<WeakRef<Button>> _buttons;
    bool _allow_unpress = false;
};

using ButtonGroupRef = std::shared_ptr<ButtonGroup>;

class Button : public Control {
public:
    enum class DrawMode : uint8_t { NORMAL, HOVER, PRESSED, HOVER_PRESSED, DISABLED };
    enum class ActionMode : uint8_t { ON_PRESS, ON_RELEASE };

    explicit Button(std::string text = {}, std::string name = "Button");
    ~Button() override;

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    const TextureRef& icon() const { return _icon; }
    void set_icon(TextureRef icon);
    // How the content (icon and text) sits in the content rectangle.
    HAlign alignment() const { return _align; }
    void set_alignment(HAlign a);
    OverrunBehavior text_overrun_behavior() const { return _overrun; }
    void set_text_overrun_behavior(OverrunBehavior b);
    bool flat() const { return _flat; }
    void set_flat(bool on);

    bool disabled() const { return _disabled; }
    // Disabling lets go of a press in progress without activating.
    void set_disabled(bool on);
    ActionMode action_mode() const { return _action_mode; }
    void set_action_mode(ActionMode m) { _action_mode = m; }

    // --- Toggle -------------------------------------------------------------------
    bool toggle_mode() const { return _toggle_mode; }
    void set_toggle_mode(bool on);
    // The toggle state ("down").
    bool is_pressed() const { return _pressed; }
    // Sets the state as a press would, with toggled and the group, but
    // without pressed. Only toggle buttons keep a state.
    void set_pressed(bool on);
    void set_pressed_no_signal(bool on);
    const ButtonGroupRef& button_group() const { return _group; }
    // Joining a group makes the button a toggle; a second button that is
    // down in the group lets the first go up.
    void set_button_group(ButtonGroupRef group);

    // --- Shortcut -----------------------------------------------------------------
    // A key or pad binding that activates the button (nullopt: none).
    const std::optional<InputEvent>& shortcut() const { return _shortcut; }
    void set_shortcut(std::optional<InputEvent> binding) { _shortcut = std::move(binding); }
    // Whether the event presses the shortcut; activates and returns true when
    // the button is enabled and visible in a tree.
    bool try_shortcut(const InputEvent& event);

    // --- State --------------------------------------------------------------------
    // Held down by the pointer or ui_accept right now.
    bool is_holding() const { return _holding; }
    bool is_hovered() const { return _hover; }
    DrawMode draw_mode() const;
    // What the player sees as the state's text colour and frame.
    Color font_color_now() const;
    StyleBoxRef stylebox_now() const;
    // Activates as a completed press would (for shortcuts and tests).
    void activate();

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"Button"}; }
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;
    void _focus_changed(bool focused) override;
    void _mouse_hover_changed(bool inside) override;
    void _exit_tree() override;

    // A toggle's indicator (CheckBox, CheckButton): null for a plain button.
    virtual TextureRef _indicator() const { return nullptr; }
    // Whether the indicator goes after the text.
    virtual bool _indicator_at_end() const { return false; }

private:
    void hold(bool by_pointer);
    void release(bool activate_now);
    void set_state(bool on, bool emit);
    std::string shown_text() const;
    Vec2 content_size(const std::string& text) const;

    std::string _text;
    TextureRef _icon;
    HAlign _align = HAlign::CENTER;
    OverrunBehavior _overrun = OverrunBehavior::NO_TRIMMING;
    bool _flat = false;
    bool _disabled = false;
    ActionMode _action_mode = ActionMode::ON_RELEASE;
    bool _toggle_mode = false;
    bool _pressed = false;
    ButtonGroupRef _group;
    std::optional<InputEvent> _shortcut;

    bool _holding = false;
    bool _held_by_pointer = false;
    bool _pointer_inside = false;  // while held by the pointer
    bool _hover = false;
    int _touch_index = -1;
};

// A toggle with a tick box before its text.
class CheckBox : public Button {
public:
    explicit CheckBox(std::string text = {}, std::string name = "CheckBox");

protected:
    std::vector<std::string> _theme_types() const override { return {"CheckBox", "Button"}; }
    TextureRef _indicator() const override;
};

// A toggle with a switch after its text.
class CheckButton : public Button {
public:
    explicit CheckButton(std::string text = {}, std::string name = "CheckButton");

protected:
    std::vector<std::string> _theme_types() const override { return {"CheckButton", "Button"}; }
    TextureRef _indicator() const override;
    bool _indicator_at_end() const override { return true; }
};

}  // namespace fw
