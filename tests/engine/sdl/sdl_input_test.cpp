/*
 * Feeds hand-built SDL events to the input layer and checks the engine events that come out. Small
 * builders fill one SDL_Event for each kind of device; translate() turns it into an engine event
 * or nothing, while process() also hands the result to an Input, which tracks held buttons,
 * touches and actions. The SdlInput object carries state from one event to the next: finger
 * indices, controller indices and the last pointer position. The order of calls within a case
 * therefore matters.
 */
#include "engine/sdl/sdl_input.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace fw {
namespace {

// SDL_Events built by hand: SDL itself is never initialised.
SDL_Event key_event(uint32_t type, SDL_Keycode sym, SDL_Scancode sc, uint8_t repeat = 0, uint16_t mod = 0) {
    SDL_Event e;
    // SDL_Event is a union, so clearing the whole of it keeps fields that are not set below from
    // holding stack garbage that the translation might read.
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.key.type = type;
    // The state follows from the type: SDL_KEYDOWN gives pressed, and another type gives released,
    // so the two can't disagree.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    return e;
}

// Positions and dx are fractions of the touch surface, as SDL reports them, not pixels. The
// default touch id 7 is just an ordinary device, distinct from SDL_MOUSE_TOUCHID, which marks
// fingers made up from mouse clicks.
SDL_Event finger_event(uint32_t type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    // Fixed whatever x is, so a drag test can tell the reported movement from a difference between
    // two positions.
    e.tfinger.dx = 0.01f;
    return e;
}

// A `which` of 0 is a real mouse; SDL_TOUCH_MOUSEID marks a click made up from a finger. Passing 2
// for `clicks` makes the press a double click.
SDL_Event mouse_button_event(uint32_t type, uint8_t button, int x, int y, Uint32 which = 0, uint8_t clicks = 1) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.button.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// `which` is SDL's joystick instance id, which can be any number, not the small device index the
// engine event reports.
SDL_Event controller_axis(SDL_JoystickID which, uint8_t axis, int16_t value) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

SDL_Event controller_button(uint32_t type, SDL_JoystickID which, uint8_t button) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.cbutton.type = type;
    e.cbutton.which = which;
    e.cbutton.button = button;
    return e;
}

TEST(InputSdl, KeysCarryLayoutAndPhysicalCodes) {
    SdlInput sdl;
    // W's position on a French keyboard types 'z'.
    auto down = sdl.translate(key_event(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_W, 0, KMOD_LSHIFT));
    ASSERT_TRUE(down && down->is<KeyInput>());
    const KeyInput& k = *down->get<KeyInput>();
    EXPECT_EQ(k.keycode, Key::Z);
    EXPECT_EQ(k.physical_keycode, Key::W);
    EXPECT_TRUE(k.pressed);
    EXPECT_FALSE(k.echo);
    // The left shift key's own bit, KMOD_LSHIFT, comes out as a modifier that doesn't tell left
    // from right.
    EXPECT_EQ(k.modifiers, uint32_t{MOD_SHIFT});

    auto repeat = sdl.translate(key_event(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_W, 1));
    ASSERT_TRUE(repeat);
    EXPECT_TRUE(repeat->is_echo());

    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        Key keycode, physical;
    };
    // Sent as key releases, so the loop also checks that a release is translated with both codes.
    // Right shift folds into the one SHIFT key. A symbol with no named key passes through by
    // value: 0xE9 stays 0xE9 as the keycode, while its scancode still gives the physical KEY_2.
    const Case cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, Key::ENTER, Key::ENTER},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, Key::ESCAPE, Key::ESCAPE},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, Key::SPACE, Key::SPACE},
        {SDLK_1, SDL_SCANCODE_1, Key::KEY_1, Key::KEY_1},
        {SDLK_0, SDL_SCANCODE_0, Key::KEY_0, Key::KEY_0},
        {SDLK_UP, SDL_SCANCODE_UP, Key::UP, Key::UP},
        {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, Key::SHIFT, Key::SHIFT},
        {SDLK_KP_7, SDL_SCANCODE_KP_7, Key::KP_7, Key::KP_7},
        {SDLK_F5, SDL_SCANCODE_F5, Key::F5, Key::F5},
        {0xE9, SDL_SCANCODE_2, static_cast<Key>(0xE9), Key::KEY_2},  // é on a French keyboard
    };
    for (const auto& c : cases) {
        auto ev = sdl.translate(key_event(SDL_KEYUP, c.sym, c.sc));
        ASSERT_TRUE(ev) << c.sym;
        EXPECT_EQ(ev->get<KeyInput>()->keycode, c.keycode) << c.sym;
        EXPECT_EQ(ev->get<KeyInput>()->physical_keycode, c.physical) << c.sym;
        EXPECT_FALSE(ev->is_pressed());
    }
}

// The first press alone makes the request. The repeat and the release give nothing, since either
// would make one push of the key go back more than once.
TEST(InputSdl, PhoneBackKeyIsOneBackRequest) {
    SdlInput sdl;
    auto down = sdl.translate(key_event(SDL_KEYDOWN, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK));
    ASSERT_TRUE(down);
    EXPECT_TRUE(down->is<BackRequestInput>());
    EXPECT_FALSE(sdl.translate(key_event(SDL_KEYDOWN, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK, 1)));
    EXPECT_FALSE(sdl.translate(key_event(SDL_KEYUP, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK)));
}

TEST(InputSdl, FingersGetLowestFreeIndexAndScreenPositions) {
    SdlInput sdl;
    // Finger fractions are scaled by this area: x 0.25 * 800 = 200 and y 0.5 * 400 = 200.
    sdl.set_touch_area({800, 400});
    auto a = sdl.translate(finger_event(SDL_FINGERDOWN, 1001, 0.25f, 0.5f));
    auto b = sdl.translate(finger_event(SDL_FINGERDOWN, 1002, 0.75f, 0.5f));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get<TouchInput>()->index, 0);
    EXPECT_EQ(b->get<TouchInput>()->index, 1);
    EXPECT_NEAR(a->get<TouchInput>()->position.x, 200.0, 1e-3);
    EXPECT_NEAR(a->get<TouchInput>()->position.y, 200.0, 1e-3);

    // The relative movement comes from the event's dx, 0.01 * 800 = 8. Working it out from the two
    // positions would give (0.8 - 0.75) * 800 = 40 instead.
    auto drag = sdl.translate(finger_event(SDL_FINGERMOTION, 1002, 0.8f, 0.5f));
    ASSERT_TRUE(drag && drag->is<TouchDragInput>());
    EXPECT_EQ(drag->get<TouchDragInput>()->index, 1);
    EXPECT_NEAR(drag->get<TouchDragInput>()->relative.x, 8.0, 1e-3);

    // The release must still carry index 0, so the index can be freed only once this event has
    // been built.
    auto up = sdl.translate(finger_event(SDL_FINGERUP, 1001, 0.25f, 0.5f));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->get<TouchInput>()->index, 0);
    EXPECT_FALSE(up->is_pressed());
    // The freed index goes to the next finger; the held one keeps its own.
    auto c = sdl.translate(finger_event(SDL_FINGERDOWN, 1003, 0.1f, 0.1f));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->get<TouchInput>()->index, 0);
    EXPECT_EQ(sdl.translate(finger_event(SDL_FINGERMOTION, 1002, 0.9f, 0.5f))->get<TouchDragInput>()->index, 1);
    // A finger never seen going down is ignored.
    EXPECT_FALSE(sdl.translate(finger_event(SDL_FINGERMOTION, 5, 0.5f, 0.5f)));
    EXPECT_FALSE(sdl.translate(finger_event(SDL_FINGERUP, 5, 0.5f, 0.5f)));
}

// Events that SDL derives from another device carry a special id in `which` or `touchId`. Letting
// them through would count one tap or click twice, once for each kind of device.
TEST(InputSdl, SynthesisedMouseAndTouchEventsAreDropped) {
    SdlInput sdl;
    Input input;
    int routed = 0;
    input.set_dispatch([&](InputEvent&) { ++routed; });
    // One tap as SDL reports it: the finger, plus a made-up left click.
    EXPECT_TRUE(sdl.process(finger_event(SDL_FINGERDOWN, 1, 0.5f, 0.5f), input));
    EXPECT_FALSE(sdl.process(mouse_button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID), input));
    SDL_Event motion;
    std::memset(&motion, 0, sizeof motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_FALSE(sdl.process(motion, input));
    // One click as SDL reports it with mouse-to-touch on: the click, plus a made-up finger.
    EXPECT_TRUE(sdl.process(mouse_button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6, 0, 2), input));
    EXPECT_FALSE(sdl.process(finger_event(SDL_FINGERDOWN, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID), input));

    // Four of the six process() calls above would be wrong to count here: what reaches dispatch is
    // the real finger and the real click.
    EXPECT_EQ(routed, 2);
    EXPECT_EQ(input.touch_indices(), std::vector<int>{0});
    EXPECT_TRUE(input.is_mouse_button_pressed(MouseButton::LEFT));
    // The dropped click was at (5, 5) and the dropped motion at (0, 0), so (5, 6) shows that
    // neither moved the pointer.
    EXPECT_EQ(input.mouse_position(), (Vec2{5, 6}));

    auto dbl = sdl.translate(mouse_button_event(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 0, 2));
    ASSERT_TRUE(dbl);
    EXPECT_EQ(dbl->get<MouseButtonInput>()->button, MouseButton::RIGHT);
    EXPECT_TRUE(dbl->get<MouseButtonInput>()->double_click);
}

// A wheel turn lands where the pointer last was (motion and buttons come in
// the renderer's logical units); the wheel event's own window-pixel fields
// would point elsewhere in a scaled window.
TEST(InputSdl, TheWheelScrollsWhereThePointerIs) {
    SdlInput sdl;
    SDL_Event motion;
    std::memset(&motion, 0, sizeof motion);
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 320;
    motion.motion.y = 200;
    // This motion has to be translated before the wheel event, because it is what leaves the
    // pointer position in the SdlInput object.
    ASSERT_TRUE(sdl.translate(motion));
    SDL_Event wheel;
    std::memset(&wheel, 0, sizeof wheel);
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
#if SDL_VERSION_ATLEAST(2, 26, 0)
    wheel.wheel.mouseX = 640;  // the same spot in the pixels of a window twice the size
    wheel.wheel.mouseY = 400;
#endif
    auto ev = sdl.translate(wheel);
    ASSERT_TRUE(ev);
    const MouseWheelInput* w = ev->get<MouseWheelInput>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->position, (Vec2{320, 200}));
    EXPECT_EQ(w->delta, (Vec2{0, -1}));
    // A flipped wheel reports its amounts with the sign reversed, so the translation negates them:
    // -1 becomes 1.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    EXPECT_EQ(sdl.translate(wheel)->get<MouseWheelInput>()->delta, (Vec2{0, 1}));
}

// Instance ids are mapped to device indices in order of first appearance: 42 becomes 0 and 57
// becomes 1. No device-added event is sent, so the first event from an id is enough to give it an
// index.
TEST(InputSdl, ControllersNormalisedWithSmallDeviceIndices) {
    SdlInput sdl;
    struct Case {
        int16_t raw;
        double value;
    };
    // Raw values are divided by 32767. The negative side reaches one step further, -32768 / 32767
    // = -1.00003, and must be held at -1.0 to pass the 1e-9 tolerance.
    for (const auto& c : {Case{32767, 1.0}, Case{-32768, -1.0}, Case{0, 0.0}, Case{16384, 16384.0 / 32767.0}}) {
        auto ev = sdl.translate(controller_axis(42, SDL_CONTROLLER_AXIS_LEFTX, c.raw));
        ASSERT_TRUE(ev);
        EXPECT_EQ(ev->get<JoyAxisInput>()->axis, JoyAxis::LEFT_X);
        EXPECT_NEAR(ev->get<JoyAxisInput>()->value, c.value, 1e-9);
        EXPECT_EQ(ev->device(), 0);
    }
    auto second = sdl.translate(controller_button(SDL_CONTROLLERBUTTONDOWN, 57, SDL_CONTROLLER_BUTTON_START));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->get<JoyButtonInput>()->button, JoyButton::START);
    EXPECT_EQ(second->device(), 1);
    EXPECT_TRUE(second->is_pressed());

    // The stick through the SDL layer drives an action.
    Input input;
    // 0.2 is the action's deadzone. Strength is rescaled over what lies beyond it: -29490 is about
    // 0.9 of full travel to the left, which gives (0.9 - 0.2) / 0.8 = 0.875.
    input.map().add_action("move_left", 0.2);
    input.map().action_add_event("move_left", InputEvent::joy_axis(JoyAxis::LEFT_X, -1.0));
    sdl.process(controller_axis(42, SDL_CONTROLLER_AXIS_LEFTX, -29490), input);
    EXPECT_TRUE(input.is_action_pressed("move_left"));
    EXPECT_NEAR(input.get_action_strength("move_left"), (29490.0 / 32767.0 - 0.2) / 0.8, 1e-9);
    // 3000 / 32767 is about 0.09, inside the deadzone, so the action is released although the
    // stick is not quite centred.
    sdl.process(controller_axis(42, SDL_CONTROLLER_AXIS_LEFTX, -3000), input);
    EXPECT_FALSE(input.is_action_pressed("move_left"));
}

TEST(InputSdl, WindowAndAppEventsAreNotInput) {
    SdlInput sdl;
    // SDL_TEXTINPUT belongs in this list because the cleared event holds an empty text; with text
    // in it, it does translate, as the last case shows. Raw joystick axes are ignored here, while
    // the controller axis events above are translated.
    for (uint32_t type : {uint32_t{SDL_WINDOWEVENT}, uint32_t{SDL_APP_WILLENTERBACKGROUND}, uint32_t{SDL_QUIT},
                          uint32_t{SDL_TEXTINPUT}, uint32_t{SDL_JOYAXISMOTION}}) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        EXPECT_FALSE(sdl.translate(e)) << type;
    }
}

TEST(LineEditSdl, TextInputEventsArriveAsText) {
    SdlInput in;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "ü!");
    auto got = in.translate(e);
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->is<TextInput>());
    EXPECT_EQ(got->get<TextInput>()->text, "ü!");
    // A zero first byte makes the C string empty, and empty text yields no event at all rather
    // than an event with nothing to insert.
    e.text.text[0] = 0;
    EXPECT_FALSE(in.translate(e));
}

}  // namespace
}  // namespace fw
