/*
 * Tests the node that holds the key and pad bindings, captures new ones, and acts on the pause,
 * spell and ultimate controls. The fixture joins an Input to an InputRouter: events given to
 * parse_input end at the router, while the route helper enters there directly and tells whether
 * the event was swallowed. A rebind must show in three places at once, namely the binding record,
 * the input map and the stored settings. The run state comes from a real Game, and the pause key
 * is tried both against a modal faked through hooks and against the real overlay.
 */
#include "ui/controls.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_router.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui_context.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"
#include "ui/overlay.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_kit_rig.hpp"
#include "ui/ui_modal.hpp"
#include "ui/ui_screen.hpp"
#include "ui/ui_theme.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {
namespace {

int64_t code(Key k) {
    return static_cast<int64_t>(k);
}
int64_t code(JoyButton b) {
    return static_cast<int64_t>(b);
}

// A fake of the overlay's open modal, for the pause key.
struct FakeModal {
    std::optional<std::string> kind;
    // Set while a screen is open inside the modal; one press closes that screen and the next one
    // resumes.
    bool inner = false;
    int inner_closed = 0;
    int resumed = 0;
};

// The rig base is built before the members, so the events, tree and kit it supplies exist when
// game and services are made from them. The constructor body then fills in the services before it
// creates Controls from them. The tree owns that node; the controls member is a plain pointer to
// it.
class ControlsTest : public ::testing::Test, protected test::UiKitRig {
protected:
    ControlsTest() : UiKitRig("fw_controls_test", FW_SOURCE_ROOT) {
        // Events parsed by Input reach the router this way, so a test may enter at either end.
        input.set_dispatch([this](InputEvent& e) { router.route(e); });
        ctx.attach(router);
        services.settings = &settings;
        services.input = &input;
        services.input_router = &router;
        events.popup_requested.connect([this](const std::string& kind, const Var&) { popups.push_back(kind); });
        controls = tree.root()->add_child(std::make_unique<Controls>(services));
    }

    // The pause key against a modal the test opens and closes by hand.
    void use_fake_modal() {
        controls->modal_hooks.open_kind = [this] { return modal.kind; };
        controls->modal_hooks.close_inner_screen = [this] {
            // False tells the pause key that there was no inner screen to close, so the same press
            // goes on to resume.
            if (!modal.inner) return false;
            modal.inner = false;
            ++modal.inner_closed;
            return true;
        };
        controls->modal_hooks.resume = [this] {
            ++modal.resumed;
            modal.kind.reset();
        };
    }
    // Routes one event, without touching the action state.
    bool route(InputEvent e) {
        // The event is this function's own copy, so the flag read below was set by this routing
        // alone. True means swallowed, false that the event goes on to the interface or the game.
        router.route(e);
        return e.is_handled();
    }
    // Asks the input map rather than Controls, so a binding that was recorded but not applied to
    // the map shows up as a failure.
    bool fires(std::string_view action, InputEvent e) const { return input.map().event_is_action_pressed(action, e); }

    std::string settings_file() const {
        std::ifstream in(folder.user() / Settings::FILE_NAME);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Adds a hero with three equal spells of cooldown 4, so a test can tell the casts apart by
    // slot alone. The tree owns the hero; the reference holds as long as it stays there.
    Player& spawn_hero() {
        auto p = std::make_unique<Player>(PlayerServices(events, game, rng));
        Player* raw = tree.root()->add_child(std::move(p));
        raw->setup(from_dict<HeroDef>(Var::dict({{"id", "tester"}})), game.stats);
        raw->set_spells(
            Var::array({Var::dict({{"id", "haste"}, {"cooldown", 4}}), Var::dict({{"id", "haste"}, {"cooldown", 4}}),
                        Var::dict({{"id", "haste"}, {"cooldown", 4}})}),
            Var::dict({{"id", "ultimate_clear"}, {"charge", 3}}));
        return *raw;
    }

    Input input;
    InputRouter router;
    test::NoProgression progression;
    // Must stand after progression and before services, as members are built in the order they are
    // declared.
    Game game{events, tree, progression};
    Rng rng;
    RunUiServices services{events, game, kit};
    Controls* controls = nullptr;
    FakeModal modal;
    std::vector<std::string> popups;
};

TEST_F(ControlsTest, DefaultKeysPadButtonsAndStickDriveEveryAction) {
    struct Case {
        const char* action;
        const char* label;
        Key k1, k2;
        JoyButton pad;
    } cases[] = {
        {"move_up", "Move up", Key::W, Key::UP, JoyButton::DPAD_UP},
        {"move_down", "Move down", Key::S, Key::DOWN, JoyButton::DPAD_DOWN},
        {"move_left", "Move left", Key::A, Key::LEFT, JoyButton::DPAD_LEFT},
        {"move_right", "Move right", Key::D, Key::RIGHT, JoyButton::DPAD_RIGHT},
        {"spell_1", "Spell 1", Key::KEY_1, Key::NONE, JoyButton::X},
        {"spell_2", "Spell 2", Key::KEY_2, Key::NONE, JoyButton::Y},
        {"spell_3", "Spell 3", Key::KEY_3, Key::NONE, JoyButton::B},
        {"ultimate", "Ultimate", Key::SPACE, Key::NONE, JoyButton::RIGHT_SHOULDER},
        {"skill", "Skill", Key::E, Key::SHIFT, JoyButton::LEFT_SHOULDER},
        {"pause", "Pause", Key::ESCAPE, Key::P, JoyButton::START},
    };
    // The table is in display order and the loop uses its index on ORDER and LABELS, so the sizes
    // must agree first.
    ASSERT_EQ(std::size(cases), Controls::ORDER.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.action);
        // The settings screen's rows: display order and captions.
        EXPECT_EQ(Controls::ORDER[i], c.action);
        EXPECT_EQ(Controls::LABELS[i], c.label);
        EXPECT_EQ(Controls::label(c.action), c.label);
        // A binding record has two key slots under "k" and one pad slot under "p". An action with
        // a single default key, such as spell_1, keeps Key::NONE in its second slot.
        EXPECT_EQ(controls->binding(c.action),
                  Var::dict({{"k", Var::array({code(c.k1), code(c.k2)})}, {"p", Var::array({code(c.pad)})}}));
        EXPECT_TRUE(fires(c.action, InputEvent::physical_key(c.k1)));
        if (c.k2 != Key::NONE) {
            EXPECT_TRUE(fires(c.action, InputEvent::physical_key(c.k2)));
        }
        EXPECT_TRUE(fires(c.action, InputEvent::joy_button(c.pad)));
        // Exactly one action answers each default control.
        for (const auto& other : Controls::ACTIONS) {
            if (other.action != c.action) {
                EXPECT_FALSE(fires(other.action, InputEvent::physical_key(c.k1)));
            }
        }
    }
    // The stick, past the dead zone only, and by key position whatever the layout.
    EXPECT_DOUBLE_EQ(input.map().action_get_deadzone("move_up"), 0.2);
    // Up is the negative end of the Y axis. With a dead zone of 0.2, a push of -0.5 counts and one
    // of -0.1 does not.
    EXPECT_TRUE(fires("move_up", InputEvent::joy_axis(JoyAxis::LEFT_Y, -0.5)));
    EXPECT_FALSE(fires("move_up", InputEvent::joy_axis(JoyAxis::LEFT_Y, -0.1)));
    EXPECT_TRUE(fires("move_right", InputEvent::joy_axis(JoyAxis::LEFT_X, 0.9)));
    EXPECT_FALSE(fires("move_left", InputEvent::joy_axis(JoyAxis::LEFT_X, 0.9)));
    // This event carries a layout code without a position, and the bindings match by position.
    EXPECT_FALSE(fires("move_up", InputEvent::layout_key(Key::W)));
}

TEST_F(ControlsTest, CodeNames) {
    struct Case {
        const char* kind;
        int64_t code;
        const char* name;
    } cases[] = {
        {"k", Controls::EMPTY_KEY, "-"},
        {"p", Controls::EMPTY_PAD, "-"},
        {"k", code(Key::W), "W"},
        {"k", code(Key::SPACE), "Space"},
        {"p", code(JoyButton::A), "A"},
        {"p", code(JoyButton::START), "Start"},
        {"p", code(JoyButton::LEFT_SHOULDER), "LB"},
        {"p", code(JoyButton::DPAD_LEFT), "D-pad left"},
        {"p", 16, "Btn 16"},
    };
    // The kind picks the table, "k" for keys and "p" for pad buttons. A pad code without a name of
    // its own shows its number, so 16 gives Btn 16.
    for (const Case& c : cases) EXPECT_EQ(Controls::code_name(c.kind, c.code), c.name) << c.kind << c.code;
}

// A code taken from another action is paid for with the code the slot held before. Move_up gives W
// for D, so its keys become D and Up, and those of move_right go from D and Right to W and Right.
// This keeps one code from driving two actions.
TEST_F(ControlsTest, RebindSwapsWithTheActionThatHeldTheCode) {
    struct Case {
        const char* what;
        const char* action;
        const char* kind;
        int slot;
        int64_t code;
        // What rebind returns: the action that lost the code, or an empty string when the code was
        // free. In the free case the other action, spell_1, is there to show that it kept its
        // button.
        const char* swapped;
        const char* other;  // the action whose slot changed with it
        Var other_slots;    // that action's slots of the kind afterwards
    } cases[] = {
        {"key taken from move_right", "move_up", "k", 0, code(Key::D), "move_right", "move_right",
         Var::array({code(Key::W), code(Key::RIGHT)})},
        {"free pad button", "pause", "p", 0, code(JoyButton::A), "", "spell_1", Var::array({code(JoyButton::X)})},
        {"pad button taken from spell_1", "pause", "p", 0, code(JoyButton::X), "spell_1", "spell_1",
         Var::array({code(JoyButton::START)})},
        {"empty slot takes a key: the giver is left empty", "spell_1", "k", 1, code(Key::E), "skill", "skill",
         Var::array({Controls::EMPTY_KEY, code(Key::SHIFT)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults, or the swaps of the case before would change who
        // holds what.
        controls->reset_bindings();
        int changed = 0;
        // Connected after the reset so that only the rebind is counted. It must be cut before the
        // next round, because the lambda refers to a counter that ends with this one, and the next
        // reset could still signal it.
        Connection conn = controls->bindings_changed.connect([&] { ++changed; });
        EXPECT_EQ(controls->rebind(c.action, c.kind, c.slot, c.code), c.swapped);
        conn.disconnect();
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(controls->binding(c.action).get(c.kind).at(static_cast<size_t>(c.slot)).as_int(), c.code);
        EXPECT_EQ(controls->binding(c.other).get(c.kind), c.other_slots);
        // The whole set is stored, so every action survives a restart.
        const Var stored = settings.get_value("bindings");
        ASSERT_TRUE(stored.is_dict());
        EXPECT_EQ(stored.size(), Controls::ACTIONS.size());
        EXPECT_NE(settings_file().find("bindings"), std::string::npos);
    }

    // Both actions answer their new keys at once, and the stick stays.
    controls->reset_bindings();
    controls->rebind("move_up", "k", 0, code(Key::D));
    EXPECT_TRUE(fires("move_up", InputEvent::physical_key(Key::D)));
    EXPECT_TRUE(fires("move_right", InputEvent::physical_key(Key::W)));
    EXPECT_FALSE(fires("move_up", InputEvent::physical_key(Key::W)));
    EXPECT_FALSE(fires("move_right", InputEvent::physical_key(Key::D)));
    EXPECT_TRUE(fires("move_up", InputEvent::joy_axis(JoyAxis::LEFT_Y, -1.0)));
    EXPECT_TRUE(fires("move_up", InputEvent::physical_key(Key::UP)));
}

// A refusal returns the same empty string as a rebind to a free code, so the result can't tell
// them apart. The test therefore looks at the bindings, the announcements, the stored value and
// the input map, which must all be as before.
TEST_F(ControlsTest, RebindRefusalsChangeNothing) {
    int announced = 0;
    events.setting_changed.connect([&](const std::string&, const Var&) { ++announced; });
    struct Case {
        const char* what;
        const char* action;
        const char* kind;
        int slot;
        int64_t code;
    } cases[] = {
        {"the code the slot holds", "move_up", "k", 0, code(Key::W)},
        {"empty key", "move_up", "k", 0, Controls::EMPTY_KEY},
        {"empty pad button", "pause", "p", 0, Controls::EMPTY_PAD},
        {"unknown key code", "move_up", "k", 0, 0x7fffffff},
        {"pad button out of range", "pause", "p", 0, 99},
        {"slot out of range", "move_up", "k", 2, code(Key::Q)},
        {"negative slot", "move_up", "k", -1, code(Key::Q)},
        {"unknown kind", "move_up", "m", 0, code(Key::Q)},
        {"unknown action", "jump", "k", 0, code(Key::Q)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(controls->rebind(c.action, c.kind, c.slot, c.code), "");
        EXPECT_EQ(controls->binding("move_up"), Controls::default_binding("move_up"));
        EXPECT_EQ(controls->binding("pause"), Controls::default_binding("pause"));
    }
    EXPECT_EQ(announced, 0);
    // Still null: a refused rebind does not even write the defaults to the settings.
    EXPECT_TRUE(settings.get_value("bindings").is_null());
    EXPECT_TRUE(fires("move_up", InputEvent::physical_key(Key::W)));
}

TEST_F(ControlsTest, StoredBindingsOfTheWrongShapeFallBackToDefaults) {
    // Put straight into the stored values, as if loaded from a file, so apply_bindings must run
    // before the input map knows of them.
    settings.values["bindings"] = Var::dict({
        {"move_up", "W"},
        {"move_down", Var::dict({{"k", "S"}, {"p", Var::array({5.0})}})},
        {"move_left", Var::dict({{"k", Var::array({code(Key::J)})}})},  // short list: filled
        {"move_right", Var::dict({{"k", Var::array({"D", 1})}, {"p", Var::dict()}})},
        {"spell_1", Var::dict({{"k", Var::array({50.0, 0.0, 51.0})}, {"p", Var::array({-7})}})},
        {"spell_2", Var::dict({{"k", Var::array({0x7fffffff, code(Key::F)})}})},
    });
    controls->apply_bindings();
    EXPECT_EQ(controls->binding("move_up"), Controls::default_binding("move_up"));
    // The two kinds are judged apart: "S" is no list, so the keys fall back to the defaults, while
    // the pad list is kept. Its 5.0 shows that codes stored as floating point numbers are
    // accepted.
    EXPECT_EQ(controls->binding("move_down"), Var::dict({{"k", Controls::default_binding("move_down").get("k")},
                                                         {"p", Var::array({code(JoyButton::GUIDE)})}}));
    // The missing second slot is filled as empty, not with the default Left key. The absent pad
    // list does get its default.
    EXPECT_EQ(controls->binding("move_left").get("k"), Var::array({code(Key::J), Controls::EMPTY_KEY}));
    EXPECT_EQ(controls->binding("move_left").get("p"), Controls::default_binding("move_left").get("p"));
    // One entry that is no number, here "D", drops the whole key list, and a record in place of
    // the pad list does the same for the pad.
    EXPECT_EQ(controls->binding("move_right"), Controls::default_binding("move_right"));
    // Of 50.0, 0.0 and 51.0 the first becomes KEY_2, the second the empty slot, and the third is
    // cut off because there are two key slots. The unknown pad code -7 empties its slot rather
    // than bringing back the default.
    EXPECT_EQ(controls->binding("spell_1"), Var::dict({{"k", Var::array({code(Key::KEY_2), Controls::EMPTY_KEY})},
                                                       {"p", Var::array({Controls::EMPTY_PAD})}}));
    // An unknown code costs its own slot and leaves its neighbour alone, unlike an entry of the
    // wrong type.
    EXPECT_EQ(controls->binding("spell_2").get("k"), Var::array({Controls::EMPTY_KEY, code(Key::F)}));
    EXPECT_TRUE(fires("move_left", InputEvent::physical_key(Key::J)));
    EXPECT_FALSE(fires("move_left", InputEvent::physical_key(Key::A)));
    EXPECT_TRUE(fires("move_up", InputEvent::physical_key(Key::W)));

    settings.values["bindings"] = 12;  // not even a record
    // This holds without a call to apply_bindings, since binding() goes by the stored value at the
    // time of the call.
    for (const auto& a : Controls::ACTIONS) EXPECT_EQ(controls->binding(a.action), Controls::default_binding(a.action));
}

TEST_F(ControlsTest, ResetRestoresDefaultsAndDropsTheKeyFromTheFile) {
    controls->rebind("move_up", "k", 0, code(Key::D));
    controls->rebind("pause", "p", 0, code(JoyButton::X));
    // Without this, finding no bindings in the file after the reset would prove nothing.
    ASSERT_NE(settings_file().find("bindings"), std::string::npos);
    int announced = 0;
    events.setting_changed.connect([&](const std::string&, const Var&) { ++announced; });

    controls->reset_bindings();
    EXPECT_EQ(announced, 0);
    // The entry is removed, not overwritten with a copy of the defaults. The section header
    // checked below shows that the file was written again and not just emptied.
    EXPECT_FALSE(settings.values.has("bindings"));
    const std::string file = settings_file();
    EXPECT_NE(file.find("[settings]"), std::string::npos);
    EXPECT_EQ(file.find("bindings"), std::string::npos);
    for (const auto& a : Controls::ACTIONS) EXPECT_EQ(controls->binding(a.action), Controls::default_binding(a.action));
    EXPECT_TRUE(fires("move_up", InputEvent::physical_key(Key::W)));
    EXPECT_FALSE(fires("move_up", InputEvent::physical_key(Key::D)));
    EXPECT_TRUE(fires("spell_1", InputEvent::joy_button(JoyButton::X)));
}

TEST_F(ControlsTest, KeyCaptureTakesThePhysicalKeyAndSwallowsIt) {
    // One entry for each time the callback runs: the name of the action swapped with, an empty
    // string for a free code, or nullopt for a cancelled capture.
    std::vector<std::optional<std::string>> results;
    auto record = [&](const std::optional<std::string>& r) { results.push_back(r); };

    controls->capture("spell_1", "k", 0, record);
    EXPECT_TRUE(controls->capturing());
    EXPECT_TRUE(route(InputEvent::mouse_motion({5, 5})));      // swallowed, still waiting
    EXPECT_FALSE(route(InputEvent::key(Key::D, true, true)));  // echoes are ignored
    EXPECT_FALSE(route(InputEvent::key(Key::D, false)));       // so are releases
    KeyInput no_code;
    no_code.pressed = true;
    EXPECT_TRUE(route(InputEvent(no_code)));  // no key code at all: never bound
    EXPECT_TRUE(controls->capturing());
    EXPECT_TRUE(results.empty());

    // A layout that types Q where a US keyboard has A: the position counts.
    KeyInput key;
    key.keycode = Key::Q;
    key.physical_keycode = Key::A;
    key.pressed = true;
    EXPECT_TRUE(route(InputEvent(key)));
    EXPECT_FALSE(controls->capturing());
    ASSERT_EQ(results.size(), 1u);
    // The A position belonged to move_left, so a capture swaps as rebind does: spell_1 takes A and
    // move_left gets KEY_1.
    EXPECT_EQ(results[0], std::optional<std::string>("move_left"));
    EXPECT_EQ(controls->binding("spell_1").get("k").at(0).as_int(), code(Key::A));
    EXPECT_EQ(controls->binding("move_left").get("k").at(0).as_int(), code(Key::KEY_1));

    // Only a layout code: that one is taken.
    controls->capture("spell_2", "k", 1, record);
    EXPECT_TRUE(route(InputEvent::layout_key(Key::G)));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], std::optional<std::string>(""));
    EXPECT_EQ(controls->binding("spell_2").get("k").at(1).as_int(), code(Key::G));

    // A new capture cancels the one in progress.
    controls->capture("spell_3", "k", 0, record);
    // The first capture's callback runs with nullopt inside this call, before the new one has
    // taken any input.
    controls->capture("skill", "p", 0, record);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2], std::nullopt);
    // With false the capture ends without running its callback, so the count below stays at three.
    controls->cancel_capture(false);
    EXPECT_FALSE(controls->capturing());
    EXPECT_EQ(results.size(), 3u);
}

TEST_F(ControlsTest, PadCaptureSwallowsKeysAndAClickCancelsAndReachesTheButton) {
    auto btn = std::make_unique<Button>("Back");
    btn->set_context(&ctx);
    btn->set_position({0, 0});
    btn->set_size({100, 30});
    Button* back = tree.root()->add_child(std::move(btn));
    int clicked = 0;
    back->pressed.connect([&] { ++clicked; });

    std::vector<std::optional<std::string>> results;
    controls->capture("pause", "p", 0, [&](const std::optional<std::string>& r) { results.push_back(r); });
    // A key can't fill a pad slot, but it is still swallowed so that it does nothing else while
    // the capture waits.
    EXPECT_TRUE(route(InputEvent::key(Key::K)));
    EXPECT_TRUE(controls->capturing());
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(controls->binding("pause"), Controls::default_binding("pause"));

    EXPECT_TRUE(route(InputEvent::joy_button(JoyButton::Y)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::optional<std::string>("spell_2"));
    // Y came from spell_2, which gets the Start button that pause gave up.
    EXPECT_EQ(controls->binding("pause").get("p").at(0).as_int(), code(JoyButton::Y));
    EXPECT_EQ(controls->binding("spell_2").get("p").at(0).as_int(), code(JoyButton::START));

    controls->capture("pause", "p", 0, [&](const std::optional<std::string>& r) { results.push_back(r); });
    // Goes in through Input as a full click, press and release. The point lies inside the button's
    // 100 by 30 area, so the button must count it even though the press also ends the capture.
    input.parse_input(InputEvent::mouse_button(MouseButton::LEFT, {20, 10}, true));
    input.parse_input(InputEvent::mouse_button(MouseButton::LEFT, {20, 10}, false));
    EXPECT_FALSE(controls->capturing());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1], std::nullopt);
    EXPECT_EQ(clicked, 1);
}

TEST_F(ControlsTest, PauseKeyOpensTogglesAndClosesTheInnerScreenFirst) {
    use_fake_modal();
    // No run: nothing, and the key goes on to the interface.
    EXPECT_FALSE(route(InputEvent::key(Key::ESCAPE)));
    EXPECT_TRUE(popups.empty());

    game.start_run("tester", "coop");
    // The key is swallowed during a run even when it opens nothing.
    EXPECT_TRUE(route(InputEvent::key(Key::ESCAPE)));
    EXPECT_TRUE(popups.empty());  // a co-op run has no pause

    game.start_run("tester", "solo");
    EXPECT_TRUE(route(InputEvent::key(Key::P)));
    EXPECT_EQ(popups, std::vector<std::string>{"pause"});

    // Set by hand, since with the fake hooks the popup request above opens no modal.
    modal.kind = "levelup";  // another modal: left alone
    EXPECT_TRUE(route(InputEvent::joy_button(JoyButton::START)));
    EXPECT_EQ(popups.size(), 1u);
    EXPECT_EQ(modal.resumed, 0);

    modal.kind = "pause";
    modal.inner = true;  // the settings screen opened from the pause menu
    game.pause();
    // The first press closes the inner screen and must not resume as well. The second finds
    // nothing inside, so it resumes; neither asks for another popup.
    EXPECT_TRUE(route(InputEvent::key(Key::ESCAPE)));
    EXPECT_EQ(modal.inner_closed, 1);
    EXPECT_EQ(modal.resumed, 0);
    EXPECT_TRUE(route(InputEvent::key(Key::ESCAPE)));
    EXPECT_EQ(modal.inner_closed, 1);
    EXPECT_EQ(modal.resumed, 1);
    EXPECT_EQ(popups.size(), 1u);

    game.end_run("quit");
    EXPECT_FALSE(route(InputEvent::key(Key::ESCAPE)));
}

// A settings screen whose back action frees it.
class FakeSettings : public UIScreen, public InnerScreen {
public:
    explicit FakeSettings(Events& events) : UIScreen(events, {}, "Settings") {}
    // The screen is freed later, not within this call, so a test must flush the tree before it
    // expects it gone.
    void close_inner() override { queue_free(); }
};

TEST_F(ControlsTest, PauseKeyDrivesTheOverlaysPauseModal) {
    ResourceLoader scenes;
    scenes.register_scene(UiModal::SETTINGS_SCENE, [this] { return std::make_unique<FakeSettings>(events); });
    services.scenes = &scenes;
    services.translations = &translations;
    // The scenes and translations are set before this, as the overlay is built from the services.
    // Its own pointer can be added to them only afterwards.
    Overlay* overlay = tree.root()->add_child(std::make_unique<Overlay>(services));
    services.overlay = overlay;
    game.start_run("tester");

    EXPECT_TRUE(route(InputEvent::key(Key::ESCAPE)));
    UiModal* pause = overlay->modal.get();
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->kind, "pause");
    EXPECT_TRUE(tree.is_paused());

    // Looked up before the settings screen opens, because the fake screen is called Settings too.
    auto* settings_button = dynamic_cast<Button*>(pause->find_child("Settings"));
    ASSERT_NE(settings_button, nullptr);
    settings_button->activate();
    ASSERT_NE(pause->inner_screen(), nullptr);

    EXPECT_TRUE(route(InputEvent::key(Key::ESCAPE)));
    tree.flush();
    // The same modal object is still open: the press took away the inner screen alone.
    EXPECT_EQ(overlay->modal.get(), pause);
    EXPECT_EQ(pause->inner_screen(), nullptr);

    EXPECT_TRUE(route(InputEvent::joy_button(JoyButton::START)));
    tree.flush();
    EXPECT_EQ(overlay->modal.get(), nullptr);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_EQ(game.state(), Game::State::RUN);
    // Three presses, one request: the later two closed things instead of opening the modal again.
    EXPECT_EQ(popups, std::vector<std::string>{"pause"});
}

TEST_F(ControlsTest, SpellsAndUltimateOnlyWhileTheRunPlays) {
    game.start_run("tester");
    EXPECT_FALSE(route(InputEvent::key(Key::KEY_1)));  // no hero yet: the key goes on
    Player& hero = spawn_hero();
    ASSERT_EQ(game.player(), &hero);

    struct Case {
        InputEvent event;
        int slot;
    } spells[] = {
        {InputEvent::key(Key::KEY_1), 0},
        {InputEvent::key(Key::KEY_2), 1},
        {InputEvent::joy_button(JoyButton::B), 2},
    };
    for (const Case& c : spells) {
        SCOPED_TRACE(c.slot);
        EXPECT_TRUE(route(c.event));
        // No frame runs between casts, so earlier cooldowns stay up. After KEY_2, slots 0 and 1
        // are above zero and slot 2 is still at 0, which shows that each press casts its own slot
        // alone.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(hero.spell_cd_left[static_cast<size_t>(i)] > 0.0, i <= c.slot);
    }
    hero.ultimate_charge = hero.ultimate_cost;
    EXPECT_TRUE(route(InputEvent::key(Key::SPACE)));
    EXPECT_EQ(hero.ultimate_charge, 0.0);
    // Movement and the skill are the hero's own: they go on.
    EXPECT_FALSE(route(InputEvent::key(Key::W)));
    EXPECT_FALSE(route(InputEvent::key(Key::E)));

    // Paused, then under a level-up: the spell keys do nothing.
    hero.spell_cd_left.fill(0.0);
    hero.ultimate_charge = hero.ultimate_cost;
    game.pause();
    ASSERT_EQ(game.state(), Game::State::PAUSED);
    EXPECT_FALSE(route(InputEvent::key(Key::KEY_1)));
    game.resume();
    // Enough experience to put the game into the level-up state, which the next line makes sure
    // of.
    game.add_xp(1000);
    ASSERT_EQ(game.state(), Game::State::LEVELUP);
    EXPECT_FALSE(route(InputEvent::key(Key::KEY_1)));
    EXPECT_FALSE(route(InputEvent::joy_button(JoyButton::RIGHT_SHOULDER)));
    EXPECT_EQ(hero.spell_cd_left[0], 0.0);
    EXPECT_EQ(hero.ultimate_charge, hero.ultimate_cost);
}

TEST_F(ControlsTest, PadPressFocusesTheFirstUsableButtonOutsideThePlayingRun) {
    // Builds a screen whose first three buttons each fail for one reason: a hidden parent, being
    // disabled, or taking no focus. Play is the first that can be used.
    auto screen = std::make_unique<Control>("Screen");
    screen->set_context(&ctx);
    Control* root = tree.root()->add_child(std::move(screen));
    auto hidden_box = std::make_unique<Control>("Hidden");
    hidden_box->add_child(std::make_unique<Button>("Under hidden", "UnderHidden"));
    hidden_box->hide();
    root->add_child(std::move(hidden_box));
    auto disabled = std::make_unique<Button>("Off", "Off");
    disabled->set_disabled(true);
    root->add_child(std::move(disabled));
    auto no_focus = std::make_unique<Button>("Plain", "Plain");
    no_focus->set_focus_mode(FocusMode::NONE);
    root->add_child(std::move(no_focus));
    auto box = std::make_unique<Control>("Box");
    // Play sits one level deeper than Quit but comes first in tree order, so the search must go
    // down into a box before it moves on to the next sibling.
    box->add_child(std::make_unique<Button>("Play", "Play"));
    root->add_child(std::move(box));
    root->add_child(std::make_unique<Button>("Quit", "Quit"));
    // Gives the other four full focus mode, so that UnderHidden and Off are passed over for being
    // hidden and disabled and not for their focus mode. Plain is left out on purpose.
    for (Button* b :
         {dynamic_cast<Button*>(root->find_child("UnderHidden")), dynamic_cast<Button*>(root->find_child("Off")),
          dynamic_cast<Button*>(root->find_child("Play")), dynamic_cast<Button*>(root->find_child("Quit"))})
        b->set_focus_mode(FocusMode::ALL);

    // A key press gives no focus; nor does a pad press during the run. (A
    // button that is no interface action, so focus navigation stays out.)
    route(InputEvent::key(Key::K));
    EXPECT_EQ(ctx.focus_owner(), nullptr);
    game.start_run("tester");
    route(InputEvent::joy_button(JoyButton::Y));
    EXPECT_EQ(ctx.focus_owner(), nullptr);

    game.end_run("quit");
    route(InputEvent::joy_button(JoyButton::Y));
    ASSERT_NE(ctx.focus_owner(), nullptr);
    EXPECT_EQ(ctx.focus_owner()->name(), "Play");

    // Focus already somewhere: left where it is.
    dynamic_cast<Button*>(root->find_child("Quit"))->grab_focus();
    // The same press that chose Play above must not pull the focus back from Quit.
    route(InputEvent::joy_button(JoyButton::Y));
    EXPECT_EQ(ctx.focus_owner()->name(), "Quit");
}

}  // namespace
}  // namespace fw
