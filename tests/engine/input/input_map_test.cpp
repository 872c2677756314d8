/*
 * Matches events against the bindings held by an InputMap, with no device state involved. A test
 * builds a map, adds actions and binds controls to them, then asks whether an event belongs to an
 * action and whether it counts as a press or a release. The binding calls return false when they
 * refuse something, and the tests rely on that as well as on the matches that follow. The last
 * test leaves the map aside and covers the labels made from events, keys and pad buttons.
 */
#include "engine/input/input_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw {
namespace {

using E = InputEvent;

// A new map has these actions without any setup. Pad button A is sent from device 3, so the
// built-in pad bindings are not tied to the first pad.
TEST(InputMap, BuiltinActionsAnswerTheirKeysAndPadButtonsOnly) {
    InputMap map;
    // The vectors are compared element by element, so the order of the actions is fixed along with
    // their names.
    EXPECT_EQ(map.get_actions(),
              (std::vector<std::string>{"ui_accept", "ui_cancel", "ui_left", "ui_right", "ui_up", "ui_down"}));
    struct Case {
        const char* action;
        InputEvent event;
        bool pressed;
    };
    const Case cases[] = {
        {"ui_accept", E::key(Key::ENTER), true},
        {"ui_accept", E::key(Key::SPACE), true},
        {"ui_accept", E::joy_button(JoyButton::A, true, 3), true},
        {"ui_accept", E::key(Key::ESCAPE), false},
        {"ui_cancel", E::key(Key::ESCAPE), true},
        {"ui_cancel", E::joy_button(JoyButton::B), true},
        {"ui_left", E::key(Key::LEFT), true},
        {"ui_left", E::joy_button(JoyButton::DPAD_LEFT), true},
        {"ui_left", E::key(Key::RIGHT), false},
        {"ui_right", E::joy_button(JoyButton::DPAD_RIGHT), true},
        {"ui_up", E::key(Key::UP), true},
        {"ui_down", E::key(Key::DOWN), true},
        // No stick on interface actions: it would move focus on every motion event.
        {"ui_left", E::joy_axis(JoyAxis::LEFT_X, -1.0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.event_is_action_pressed(c.action, c.event), c.pressed) << c.action << " " << c.event.as_text();
}

// A KeyInput lists the key the layout gives, the key's position, pressed, echo and modifiers.
// physical_key binds the position and layout_key binds what the key types.
TEST(InputMap, KeyBindingsByPositionOrByLayout) {
    InputMap map;
    map.clear();
    ASSERT_TRUE(map.add_action("move_up"));
    ASSERT_TRUE(map.add_action("chat"));
    map.action_add_event("move_up", E::physical_key(Key::W));
    map.action_add_event("chat", E::layout_key(Key::T));

    // The key in W's place on a French keyboard types Z.
    InputEvent azerty_w = KeyInput{Key::Z, Key::W, true, false, MOD_NONE};
    // The mirror case: this key types W but sits in Z's place, so a binding on W's position must
    // not take it.
    InputEvent azerty_z = KeyInput{Key::W, Key::Z, true, false, MOD_NONE};
    EXPECT_TRUE(map.event_is_action_pressed("move_up", azerty_w));
    EXPECT_FALSE(map.event_matches("move_up", azerty_z));

    // T is typed from Y's position, and the layout binding follows the typed key.
    InputEvent t_elsewhere = KeyInput{Key::T, Key::Y, true, false, MOD_NONE};
    EXPECT_TRUE(map.event_matches("chat", t_elsewhere));
    // The position alone is not enough for a layout binding, even when it names the same key.
    EXPECT_FALSE(map.event_matches("chat", E::physical_key(Key::T)));

    // Modifiers never stop a match; releases and echoes are told apart.
    EXPECT_TRUE(map.event_is_action_pressed("move_up", E::key(Key::W, true, false, MOD_SHIFT | MOD_CTRL)));
    // An echo counts as a press only when the third argument allows it.
    EXPECT_FALSE(map.event_is_action_pressed("move_up", E::key(Key::W, true, true)));
    EXPECT_TRUE(map.event_is_action_pressed("move_up", E::key(Key::W, true, true), true));
    EXPECT_TRUE(map.event_is_action_released("move_up", E::key(Key::W, false)));
    EXPECT_FALSE(map.event_is_action_released("move_up", E::key(Key::W, true)));
}

// A binding made without a device answers every pad tried here, while one made with device 1
// refuses the same button from device 0.
TEST(InputMap, PadButtonBindingForOneDeviceOrAll) {
    InputMap map;
    map.add_action("any");
    map.add_action("second");
    map.action_add_event("any", E::joy_button(JoyButton::X));
    map.action_add_event("second", E::joy_button(JoyButton::X, true, 1));
    EXPECT_TRUE(map.event_matches("any", E::joy_button(JoyButton::X, true, 0)));
    EXPECT_TRUE(map.event_matches("any", E::joy_button(JoyButton::X, true, 1)));
    EXPECT_FALSE(map.event_matches("second", E::joy_button(JoyButton::X, true, 0)));
    EXPECT_TRUE(map.event_matches("second", E::joy_button(JoyButton::X, true, 1)));
    EXPECT_FALSE(map.event_matches("any", E::joy_button(JoyButton::Y)));
}

// Strength is rescaled from the edge of the dead zone to full lean: with 0.2, a lean of 0.6 gives
// (0.6 - 0.2) / (1 - 0.2) = 0.5. The raw strength stays 0.6.
TEST(InputMap, AxisDirectionDeadZoneAndStrength) {
    InputMap map;
    map.add_action("left", 0.2);
    map.action_add_event("left", E::joy_axis(JoyAxis::LEFT_X, -0.7));  // only the sign is kept
    struct Case {
        JoyAxis axis;
        double value;
        bool matched, pressed;
        double strength, raw;
    };
    // An event on the bound axis matches even when it does not press, including a lean the other
    // way. That is how a caller learns that the action has been let go. Only a different axis
    // gives no match.
    const Case cases[] = {
        {JoyAxis::LEFT_X, -1.0, true, true, 1.0, 1.0},
        {JoyAxis::LEFT_X, -0.6, true, true, 0.5, 0.6},
        {JoyAxis::LEFT_X, -0.2, true, false, 0.0, 0.2},  // on the edge is not beyond it
        {JoyAxis::LEFT_X, -0.1, true, false, 0.0, 0.1},
        {JoyAxis::LEFT_X, 0.0, true, false, 0.0, 0.0},  // stick let go: a release
        {JoyAxis::LEFT_X, 0.9, true, false, 0.0, 0.0},  // leaning the other way
        {JoyAxis::LEFT_Y, -0.9, false, false, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        ActionMatch m = map.event_match("left", E::joy_axis(c.axis, c.value, 0));
        EXPECT_EQ(m.matched, c.matched) << c.value;
        EXPECT_EQ(m.pressed, c.pressed) << c.value;
        EXPECT_NEAR(m.strength, c.strength, 1e-9) << c.value;
        EXPECT_NEAR(m.raw_strength, c.raw, 1e-9) << c.value;
    }
    // The new dead zone applies to the binding already in place: 0.6 pressed at 0.2 but falls
    // short of 0.7.
    ASSERT_TRUE(map.action_set_deadzone("left", 0.7));
    EXPECT_FALSE(map.event_match("left", E::joy_axis(JoyAxis::LEFT_X, -0.6)).pressed);
}

TEST(InputMap, RebindingErasesAndAddsEvents) {
    InputMap map;
    ASSERT_TRUE(map.add_action("pause", 0.2));
    // A name already in use and an empty name are both refused.
    EXPECT_FALSE(map.add_action("pause"));
    EXPECT_FALSE(map.add_action(""));
    ASSERT_TRUE(map.action_add_event("pause", E::key(Key::ESCAPE)));
    ASSERT_TRUE(map.action_add_event("pause", E::key(Key::P)));
    ASSERT_TRUE(map.action_add_event("pause", E::joy_button(JoyButton::START)));
    // The same control twice is one binding, whatever the moment it was taken from.
    EXPECT_TRUE(map.action_add_event("pause", E::key(Key::P, false, true, MOD_SHIFT)));
    // Four adds succeeded but three bindings exist, since the second P was accepted without being
    // stored again.
    EXPECT_EQ(map.action_get_events("pause").size(), 3u);

    // Erasing compares the control and not its pressed flag, so a released P removes the binding
    // made from a pressed one. The second try finds nothing left to erase.
    EXPECT_TRUE(map.action_erase_event("pause", E::key(Key::P, false)));
    EXPECT_FALSE(map.action_erase_event("pause", E::key(Key::P)));
    EXPECT_FALSE(map.event_matches("pause", E::key(Key::P)));
    EXPECT_TRUE(map.event_matches("pause", E::key(Key::ESCAPE)));
    ASSERT_TRUE(map.action_add_event("pause", E::key(Key::Q)));
    auto events = map.action_get_events("pause");
    ASSERT_EQ(events.size(), 3u);
    // Escape and Start keep their places and the new binding goes to the end, so Q is at index 2.
    EXPECT_EQ(events[2].as_text(), "Q");

    // Only controls are bindings; unknown actions refuse everything.
    EXPECT_FALSE(map.action_add_event("pause", E::mouse_motion({1, 1})));
    EXPECT_FALSE(map.action_add_event("pause", E::touch(0, {})));
    EXPECT_FALSE(map.action_add_event("pause", E::back_request()));
    EXPECT_FALSE(map.action_add_event("pause", E::key(Key::NONE)));
    EXPECT_FALSE(map.action_add_event("nope", E::key(Key::A)));

    // Clearing the events leaves an action that exists but has no bindings. Only erase_action
    // removes the name, and matching against a removed name answers false.
    map.action_erase_events("pause");
    EXPECT_TRUE(map.action_get_events("pause").empty());
    EXPECT_TRUE(map.has_action("pause"));
    EXPECT_TRUE(map.erase_action("pause"));
    EXPECT_FALSE(map.erase_action("pause"));
    EXPECT_FALSE(map.event_matches("pause", E::key(Key::ESCAPE)));
}

TEST(InputMap, EventTextAndKeyNamesForLabels) {
    struct Case {
        InputEvent event;
        const char* text;
    };
    // Shift pressed with its own modifier set reads "Shift" and not "Shift+Shift". A key value
    // beyond ASCII, 0xE9, comes out as its two UTF-8 bytes, and an axis label ends with the sign
    // of its direction.
    const Case cases[] = {
        {E::key(Key::W), "W"},
        {E::key(Key::KEY_1), "1"},
        {E::key(Key::W, true, false, MOD_SHIFT), "Shift+W"},
        {E::key(Key::SHIFT, true, false, MOD_SHIFT), "Shift"},
        {E::key(Key::SPACE), "Space"},
        {E::physical_key(Key::UP), "Up"},
        {E::key(static_cast<Key>(0xE9)), "\xC3\xA9"},  // a French keyboard's é
        {E::mouse_button(MouseButton::LEFT), "Mouse Left"},
        {E::joy_button(JoyButton::DPAD_UP), "Pad D-pad up"},
        {E::joy_button(JoyButton::RIGHT_SHOULDER), "Pad RB"},
        {E::joy_axis(JoyAxis::LEFT_X, -1.0), "Pad Left stick X-"},
        {E::back_request(), "Back request"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.event.as_text(), c.text);

    EXPECT_EQ(joy_button_name(6), "Start");
    // A button number without a name falls back to "Btn" and the number.
    EXPECT_EQ(joy_button_name(16), "Btn 16");
    EXPECT_EQ(key_name(Key::NONE), "");
    // Names must survive the way there and back, or a key stored by name would come back as
    // another one.
    for (Key k : {Key::A, Key::KEY_0, Key::ESCAPE, Key::KP_ENTER, Key::F12, Key::SHIFT, Key::PAGE_DOWN})
        EXPECT_EQ(key_from_name(key_name(k)), k) << key_name(k);
    // Lookup ignores case, and an unknown name gives Key::NONE.
    EXPECT_EQ(key_from_name("escape"), Key::ESCAPE);
    EXPECT_EQ(key_from_name("w"), Key::W);
    EXPECT_EQ(key_from_name("NoSuchKey"), Key::NONE);
}

}  // namespace
}  // namespace fw
