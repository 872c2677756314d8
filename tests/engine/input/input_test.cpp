/*
 * Feeds events to an Input and reads back the state it keeps: held actions, presses and releases
 * of the current frame, strengths, and the raw state of keys, mouse, touches and pads. parse_input
 * changes that state at once, begin_frame ends the "just" answers, and end_tick ends the "since
 * tick" answer. The order of these calls therefore decides what each expectation sees. Actions get
 * their controls from the map inside the Input, which the fixture fills before each test.
 */
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/log/log.hpp"

namespace fw {
namespace {

using E = InputEvent;

// Gives each test a new Input whose move actions have both keys and a stick direction, and whose
// skill action has a key and a shoulder button.
class InputState : public ::testing::Test {
protected:
    void SetUp() override {
        // Log echo is a setting outside the fixture, so TearDown has to switch it back on for the
        // tests that follow.
        set_log_echo(false);
        InputMap& m = input.map();
        for (const char* a : {"move_left", "move_right", "move_up", "move_down"}) m.add_action(a, 0.2);
        m.add_action("skill", 0.2);
        m.action_add_event("move_up", E::physical_key(Key::W));
        m.action_add_event("move_up", E::physical_key(Key::UP));
        m.action_add_event("move_down", E::physical_key(Key::S));
        m.action_add_event("move_left", E::physical_key(Key::A));
        m.action_add_event("move_right", E::physical_key(Key::D));
        m.action_add_event("move_left", E::joy_axis(JoyAxis::LEFT_X, -1.0));
        m.action_add_event("move_right", E::joy_axis(JoyAxis::LEFT_X, 1.0));
        m.action_add_event("move_up", E::joy_axis(JoyAxis::LEFT_Y, -1.0));
        m.action_add_event("move_down", E::joy_axis(JoyAxis::LEFT_Y, 1.0));
        m.action_add_event("skill", E::physical_key(Key::E));
        m.action_add_event("skill", E::joy_button(JoyButton::LEFT_SHOULDER));
    }
    void TearDown() override { set_log_echo(true); }

    // Arguments go negative x, positive x, negative y, positive y, so moving up gives a negative
    // y.
    Vec2 move() const { return input.get_vector("move_left", "move_right", "move_up", "move_down"); }

    Input input;
};

// begin_frame starts a new frame: it drops the "just" flags but leaves held actions held.
TEST_F(InputState, JustPressedAndJustReleasedLastExactlyOneFrame) {
    input.begin_frame();
    input.parse_input(E::key(Key::E));
    EXPECT_TRUE(input.is_action_pressed("skill"));
    EXPECT_TRUE(input.is_action_just_pressed("skill"));
    input.begin_frame();
    EXPECT_TRUE(input.is_action_pressed("skill"));
    EXPECT_FALSE(input.is_action_just_pressed("skill"));
    // Key repeat while held does not press again.
    input.parse_input(E::key(Key::E, true, true));
    EXPECT_FALSE(input.is_action_just_pressed("skill"));
    input.begin_frame();
    input.parse_input(E::key(Key::E, false));
    EXPECT_FALSE(input.is_action_pressed("skill"));
    EXPECT_TRUE(input.is_action_just_released("skill"));
    input.begin_frame();
    EXPECT_FALSE(input.is_action_just_released("skill"));
    EXPECT_FALSE(input.is_action_just_pressed("skill"));
}

// Both edges are kept apart from the held state. A press and release between two begin_frame calls
// leaves the action up, yet code that polls once a frame still sees the tap.
TEST_F(InputState, TapInsideOneFrameStillCountsOnce) {
    input.begin_frame();
    input.parse_input(E::joy_button(JoyButton::LEFT_SHOULDER, true, 0));
    input.parse_input(E::joy_button(JoyButton::LEFT_SHOULDER, false, 0));
    EXPECT_FALSE(input.is_action_pressed("skill"));
    EXPECT_TRUE(input.is_action_just_pressed("skill"));
    EXPECT_TRUE(input.is_action_just_released("skill"));
    input.begin_frame();
    EXPECT_FALSE(input.is_action_just_pressed("skill"));
}

TEST_F(InputState, PressSinceTickSurvivesFramesWithoutTicks) {
    // A fast display runs frames with no fixed tick in between.
    input.begin_frame();
    input.parse_input(E::key(Key::E));
    input.parse_input(E::key(Key::E, false));
    input.begin_frame();
    input.begin_frame();
    EXPECT_FALSE(input.is_action_just_pressed("skill"));
    EXPECT_TRUE(input.is_action_pressed_since_tick("skill"));
    // Only the end of a tick clears this flag. Were it cleared by begin_frame, a tap in a frame
    // without a tick would be lost to code that runs in ticks.
    input.end_tick();
    EXPECT_FALSE(input.is_action_pressed_since_tick("skill"));
}

TEST_F(InputState, ActionHeldWhileAnyOfItsControlsIs) {
    input.parse_input(E::key(Key::W));
    input.parse_input(E::key(Key::UP));
    input.parse_input(E::key(Key::W, false));
    // UP still holds the action after W is released.
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    input.parse_input(E::joy_axis(JoyAxis::LEFT_Y, -0.6, 0));
    input.parse_input(E::key(Key::UP, false));
    EXPECT_TRUE(input.is_action_pressed("move_up"));
    // Only the stick is left holding the action, and its lean of 0.6 beyond a dead zone of 0.2
    // gives 0.4 / 0.8 = 0.5.
    EXPECT_NEAR(input.get_action_strength("move_up"), 0.5, 1e-9);
    // Centring the stick lets go; the other direction is not pressed either.
    input.parse_input(E::joy_axis(JoyAxis::LEFT_Y, 0.0, 0));
    EXPECT_FALSE(input.is_action_pressed("move_up"));
    EXPECT_FALSE(input.is_action_pressed("move_down"));
    input.parse_input(E::joy_axis(JoyAxis::LEFT_Y, 0.1, 0));
    EXPECT_FALSE(input.is_action_pressed("move_down"));
    // Inside the dead zone the strength is zero, while the raw strength still reports the lean of
    // 0.1.
    EXPECT_EQ(input.get_action_strength("move_down"), 0.0);
    EXPECT_NEAR(input.get_action_raw_strength("move_down"), 0.1, 1e-9);
}

TEST_F(InputState, GetVectorFromKeysAndStick) {
    input.parse_input(E::key(Key::D));
    EXPECT_NEAR(move().x, 1.0, 1e-9);
    input.parse_input(E::key(Key::W));
    // Right and up together would be (1, -1) with a length of about 1.41. The vector is cut to
    // length 1, so a diagonal is no faster than a straight move.
    Vec2 diag = move();
    EXPECT_NEAR(diag.length(), 1.0, 1e-9);
    EXPECT_NEAR(diag.x, -diag.y, 1e-9);
    input.parse_input(E::key(Key::A));  // left and right cancel out
    EXPECT_NEAR(move().x, 0.0, 1e-9);
    EXPECT_NEAR(move().y, -1.0, 1e-9);
    // Letting go of everything clears raw keys as well as actions, and it counts as a release in
    // this frame, so "just released" is true afterwards.
    input.release_all();
    EXPECT_EQ(move(), Vec2{});
    EXPECT_FALSE(input.is_key_pressed(Key::D));
    EXPECT_TRUE(input.is_action_just_released("move_right"));

    // Radial dead zone: a small lean on both axes is nothing, a larger one is
    // rescaled beyond the dead zone.
    input.parse_input(E::joy_axis(JoyAxis::LEFT_X, 0.1, 0));
    input.parse_input(E::joy_axis(JoyAxis::LEFT_Y, 0.1, 0));
    // The length of (0.1, 0.1) is about 0.14, which is within 0.2.
    EXPECT_EQ(move(), Vec2{});
    input.parse_input(E::joy_axis(JoyAxis::LEFT_X, 0.6, 0));
    input.parse_input(E::joy_axis(JoyAxis::LEFT_Y, 0.0, 0));
    // (0.6 - 0.2) / 0.8 = 0.5, the same result from the vector, the axis and the stick read with
    // its default dead zone.
    EXPECT_NEAR(move().x, 0.5, 1e-9);
    EXPECT_NEAR(move().y, 0.0, 1e-9);
    EXPECT_NEAR(input.get_axis("move_left", "move_right"), 0.5, 1e-9);
    EXPECT_NEAR(input.get_left_stick().x, 0.5, 1e-9);
    // With a dead zone of 0 the lean comes back unscaled. Pad 1 has sent nothing and reads as
    // centred.
    EXPECT_NEAR(input.get_left_stick(0, 0.0).x, 0.6, 1e-9);
    EXPECT_EQ(input.get_left_stick(1), Vec2{});
}

// W no longer belongs to the action when its release arrives. If the release were looked up only
// in the current bindings, move_up would stay held for good.
TEST_F(InputState, ControlUnboundWhileHeldStillReleases) {
    input.parse_input(E::key(Key::W));
    input.map().action_erase_events("move_up");
    input.map().action_add_event("move_up", E::physical_key(Key::I));
    input.parse_input(E::key(Key::W, false));
    EXPECT_FALSE(input.is_action_pressed("move_up"));
    input.parse_input(E::key(Key::I));
    EXPECT_TRUE(input.is_action_pressed("move_up"));
}

TEST_F(InputState, RawKeyMouseTouchAndPadState) {
    InputEvent azerty_w = KeyInput{Key::Z, Key::W, true, false, MOD_NONE};
    input.parse_input(azerty_w);
    // The two queries read different fields of the same event: Z is what the key types and W is
    // where it sits.
    EXPECT_TRUE(input.is_key_pressed(Key::Z));
    EXPECT_TRUE(input.is_physical_key_pressed(Key::W));
    EXPECT_FALSE(input.is_key_pressed(Key::W));

    input.parse_input(E::mouse_button(MouseButton::RIGHT, {10, 20}));
    input.parse_input(E::mouse_motion({15, 25}, {5, 5}));
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::RIGHT));
    EXPECT_FALSE(input.is_mouse_button_pressed(MouseButton::LEFT));
    // Motion moves the stored position and leaves the held button alone.
    EXPECT_EQ(input.mouse_position(), (Vec2{15, 25}));
    input.parse_input(E::mouse_button(MouseButton::RIGHT, {15, 25}, false));
    EXPECT_EQ(input.mouse_button_mask(), 0u);

    input.parse_input(E::touch(1, {100, 200}));
    input.parse_input(E::touch(0, {5, 5}));
    input.parse_input(E::touch_drag(1, {110, 190}));
    input.parse_input(E::touch_drag(3, {1, 1}));  // a finger never seen down
    // Indices come back in ascending order although finger 1 landed first, and finger 3 is absent
    // because a drag does not start a touch.
    EXPECT_EQ(input.touch_indices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(input.touch_position(1), (Vec2{110, 190}));
    input.parse_input(E::touch(1, {110, 190}, false));
    EXPECT_FALSE(input.is_touch_pressed(1));
    EXPECT_FALSE(input.touch_position(3).has_value());

    std::vector<std::pair<int, bool>> seen;
    input.joy_connection_changed.connect([&](int d, bool on) { seen.emplace_back(d, on); });
    input.set_joy_connected(0, true, "Pad");
    input.parse_input(E::joy_button(JoyButton::LEFT_SHOULDER, true, 0));
    input.parse_input(E::joy_axis(JoyAxis::TRIGGER_LEFT, 1.5, 0));
    EXPECT_TRUE(input.is_joy_button_pressed(0, JoyButton::LEFT_SHOULDER));
    // The value 1.5 is out of range and is clamped to 1.0.
    EXPECT_EQ(input.get_joy_axis(0, JoyAxis::TRIGGER_LEFT), 1.0);
    EXPECT_TRUE(input.is_action_pressed("skill"));
    EXPECT_EQ(input.connected_joypads(), std::vector<int>{0});
    // Unplugging a pad lets go of whatever it held.
    input.set_joy_connected(0, false);
    EXPECT_FALSE(input.is_action_pressed("skill"));
    EXPECT_FALSE(input.is_joy_button_pressed(0, JoyButton::LEFT_SHOULDER));
    EXPECT_TRUE(input.connected_joypads().empty());
    // The signal fires once for connecting and once for unplugging, with the device number and the
    // new state.
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}}));
}

TEST_F(InputState, DispatchSeesNewStateAndSyntheticPresses) {
    std::vector<bool> pressed_when_seen;
    // The callback asks the Input itself while an event is being delivered. It gets true for the
    // press and false for the release, so the state must be updated before dispatch.
    input.set_dispatch([&](InputEvent& e) {
        if (e.is<KeyInput>()) pressed_when_seen.push_back(input.is_action_pressed("skill"));
    });
    input.parse_input(E::key(Key::E));
    input.parse_input(E::key(Key::E, false));
    EXPECT_EQ(pressed_when_seen, (std::vector<bool>{true, false}));

    input.begin_frame();
    input.action_press("skill", 0.25);
    EXPECT_TRUE(input.is_action_just_pressed("skill"));
    // A synthetic strength is reported as given and not rescaled by the dead zone, which would
    // have turned 0.25 into 0.0625.
    EXPECT_NEAR(input.get_action_strength("skill"), 0.25, 1e-9);
    input.action_release("skill");
    EXPECT_FALSE(input.is_action_pressed("skill"));

    // Unknown actions are never pressed, and asking does not create them.
    EXPECT_FALSE(input.is_action_pressed("skil"));
    // Pressing a name the map does not know has no effect and adds no action.
    input.action_press("skil");
    EXPECT_FALSE(input.is_action_just_pressed("skil"));
    EXPECT_FALSE(input.map().has_action("skil"));
}

}  // namespace
}  // namespace fw
