/*
 * Drives the settings screen inside a real node tree and checks what it draws, stores and asks
 * for. Each test opens the screen over one shared set of services, presses its buttons by node
 * name, and then reads the settings store, the button captions or the recorded events. Key capture
 * takes the longer path: a routed input event reaches the controls node, and the screen shows the
 * result after the tree is flushed. Tests that point a service at a local object put the fixture's
 * own object back before they end.
 */
#include "ui/settings_screen.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "online/online.hpp"
#include "ui/controls.hpp"
#include "ui/feedback_fixture.hpp"
#include "ui/overlay.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_modal.hpp"

namespace fw {
namespace {

// One recorded navigate event, kept in order of arrival so that tests can check both the target
// and which request came last.
struct Navigation {
    std::string screen;
    Var args;
};

// Holds the services the screen works with and records its outgoing requests (navigations, toasts,
// opened links) instead of carrying them out.
class SettingsScreenTest : public test::FeedbackFixture {
protected:
    SettingsScreenTest() {
        translations.add_table("en", Var::dict({{"UI_ON", "On"},
                                                {"UI_OFF", "Off"},
                                                {"SET_PRESS_KEY", "Press a key..."},
                                                {"SET_PRESS_BTN", "Press a button..."}}));
        // Events fed to the input object go on to the router. Tests may also call the router
        // directly, which skips this step.
        input.set_dispatch([this](InputEvent& e) { router.route(e); });
        ctx.attach(router);
        services.settings = &settings;
        services.translations = &translations;
        services.scenes = &scenes;
        services.input = &input;
        services.input_router = &router;
        services.online = &online;
        services.open_url = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        register_settings_scene(scenes, services);
        events.navigate.connect([this](const std::string& s, const Var& a) { navigations.push_back({s, a}); });
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        // Controls is built from the services, so the pointers above are filled in first. The tree
        // owns the node; the fixture and the services keep only a plain pointer to it.
        controls = tree.root()->add_child(std::make_unique<Controls>(services));
        services.controls = controls;
    }

    // Arguments and context are set before the screen joins the tree, and the layout is run at
    // once so that sizes can be read. The tree owns the screen, so the returned pointer holds only
    // until the node is destroyed.
    SettingsScreen* open(Var args = Var::dict({{"back", "title"}})) {
        auto s = std::make_unique<SettingsScreen>(services);
        s->args = std::move(args);
        s->set_context(&ctx);
        SettingsScreen* shown = tree.root()->add_child(std::move(s));
        shown->update_layout();
        return shown;
    }
    template <class T = Button>
    static T* find(Node* in, std::string_view name) {
        // A missing node and a node of another type both give null, because the cast passes null
        // through.
        return dynamic_cast<T*>(in->find_child(name));
    }
    static std::string row_texts(SettingsScreen* s, const std::string& key) {
        Node* row = s->area()->find_child("Row_" + key);
        // A missing row gives a readable text, so a failed comparison says what was wrong instead
        // of crashing on null.
        return row ? test::label_texts(row) : "(no row)";
    }
    static Button* choice(SettingsScreen* s, const std::string& key, const std::string& value) {
        Node* row = s->area()->find_child("Row_" + key);
        // Null when the row or the button is missing. The value is part of the node name, so "120"
        // looks for "Choice_120" within that row only.
        return row ? find(row, "Choice_" + value) : nullptr;
    }
    static void press_tab(SettingsScreen* s, size_t i) {
        Node* row = s->find_child("Tabs");
        // A failed ASSERT leaves only this helper and not the calling test. It also requires the
        // helper to return void.
        ASSERT_NE(row, nullptr);
        auto* b = dynamic_cast<Button*>(row->get_child(i));
        ASSERT_NE(b, nullptr);
        b->activate();
    }
    // The chosen option is told apart by its theme variation. A null button counts as not green.
    static bool green(const Button* b) { return b && b->theme_type_variation() == "GreenButton"; }

    Input input;
    InputRouter router;
    test::NoProgression progression;
    // Members are built in the order they are declared: the game needs the progression above it,
    // and the services need the game. Keep that order when adding members.
    Game game{events, tree, progression};
    Online online{events};
    ResourceLoader scenes;
    RunUiServices services{events, game, kit};
    Controls* controls = nullptr;
    std::vector<Navigation> navigations;
    std::vector<std::string> toasts;
    std::vector<std::string> opened;
};

TEST_F(SettingsScreenTest, AFreshInstallShowsTheFallbacksOfKeysNeverStored) {
    SettingsScreen* s = open();
    EXPECT_EQ(s->title_text, "Settings");
    EXPECT_FALSE(s->show_currency);
    EXPECT_EQ(s->current_tab(), 0);
    // Each label's text is followed by a semicolon, so a row reads as its caption and then its
    // value.
    EXPECT_EQ(row_texts(s, "ui"), "Interface sounds;100%;");
    EXPECT_EQ(row_texts(s, "music"), "Music;80%;");
    EXPECT_EQ(row_texts(s, "haptics"), "Haptics;On;");

    press_tab(s, 1);
    EXPECT_EQ(s->current_tab(), 1);
    EXPECT_TRUE(green(choice(s, "quality", "auto")));
    EXPECT_FALSE(green(choice(s, "quality", "low")));
    EXPECT_TRUE(green(choice(s, "fps_cap", "60")));
    // The green "auto" button comes from a fallback: drawing the tab must not write that fallback
    // into the store.
    EXPECT_TRUE(settings.get_value("quality").is_null());

    // A choice stores its value and draws the tab again, still on Display.
    choice(s, "fps_cap", "120")->activate();
    EXPECT_EQ(settings.get_value("fps_cap").to_text(), "120");
    EXPECT_EQ(s->current_tab(), 1);
    // The buttons are looked up afresh because the redraw replaces the ones found earlier.
    EXPECT_TRUE(green(choice(s, "fps_cap", "120")));
    EXPECT_FALSE(green(choice(s, "fps_cap", "60")));

    // A toggle stores the boolean and rewrites its caption.
    press_tab(s, 0);
    Button* haptics = find(s->area()->find_child("Row_haptics"), "Toggle");
    ASSERT_NE(haptics, nullptr);
    std::vector<std::string> buzzes;
    events.haptic_request.connect([&buzzes](const std::string& kind) { buzzes.push_back(kind); });
    haptics->activate();
    EXPECT_EQ(settings.get_value("haptics"), Var(false));
    // The same pointer is used across both presses, so a toggle has to change its caption in place
    // rather than rebuild the row.
    EXPECT_EQ(haptics->text(), "Off");
    // Switching haptics off must not cause a vibration; only switching them on gives the sample.
    EXPECT_TRUE(buzzes.empty());
    haptics->activate();  // on again: a sample vibration
    EXPECT_EQ(settings.get_value("haptics"), Var(true));
    EXPECT_EQ(buzzes, std::vector<std::string>{"medium"});
}

TEST_F(SettingsScreenTest, TheBatterySaverHoldsTheFrameCapWhileAHigherCapIsStored) {
    int fps = 0;
    // The callback catches the frame cap as it is applied, which lets the test compare it with the
    // cap that is stored.
    Settings capped(events, files, {nullptr, nullptr, [&fps](int f) { fps = f; }});
    // Set before the screen opens, so that it works on this store from the start.
    services.settings = &capped;
    SettingsScreen* s = open();
    press_tab(s, 1);
    Button* saver = find(s->area()->find_child("Row_battery_saver"), "Toggle");
    ASSERT_NE(saver, nullptr);
    saver->activate();
    EXPECT_EQ(fps, Settings::BATTERY_SAVER_FPS);
    choice(s, "fps_cap", "120")->activate();
    EXPECT_EQ(capped.get_value("fps_cap").to_text(), "120");
    // Picking 120 changes the stored value only: while the saver is on, the applied cap stays at
    // the saver's.
    EXPECT_EQ(fps, Settings::BATTERY_SAVER_FPS);
    // Looked up again, since choosing a frame cap has redrawn the tab. With the saver off, the
    // stored 120 takes effect.
    find(s->area()->find_child("Row_battery_saver"), "Toggle")->activate();
    EXPECT_EQ(fps, 120);
    // The local store dies at the end of this body, before the fixture's tree, so the screen is
    // removed and the service pointer restored first.
    tree.root()->remove_child(s);
    services.settings = &settings;
}

TEST_F(SettingsScreenTest, LanguagesAreTheLoadedLocalesWithEnglishFirst) {
    translations.add_table("it", Var::dict({{"UI_ON", "Acceso"}}));
    translations.add_table("de", Var::dict({{"UI_ON", "An"}}));
    translations.add_table("it", Var::dict({{"UI_OFF", "Spento"}}));  // a second table: no second entry
    SettingsScreen* s = open();
    // After English, the locales keep the order in which they were added: "it" came before "de",
    // so it stays ahead although it sorts later.
    EXPECT_EQ(s->_langs(), (std::vector<std::string>{"en", "it", "de"}));
    // Italian comes out as its code in capitals, while German has a written name.
    EXPECT_EQ(SettingsScreen::lang_name("it"), "IT");
    EXPECT_EQ(SettingsScreen::lang_name("de"), "Deutsch");

    Translations only_french;
    only_french.add_table("fr", Var::dict({{"UI_ON", "Oui"}}));
    services.translations = &only_french;
    // English is listed even though this object was given only a French table. The list is worked
    // out on each call, so the open screen sees the swapped service.
    EXPECT_EQ(s->_langs(), (std::vector<std::string>{"en", "fr"}));
    services.translations = &translations;
}

TEST_F(SettingsScreenTest, SlotsSwapTheirKeysAndAPointerPressCancelsTheWait) {
    SettingsScreen* s = open();
    press_tab(s, 2);
    // Slot names join the action, a letter for the device (k for keys, p for the pad) and an
    // index, so this is the first key slot of "spell_1".
    Button* slot = find(s, "spell_1_k0");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->text(), "1");
    ASSERT_NE(find(s, "spell_2_k0"), nullptr);
    EXPECT_EQ(find(s, "spell_2_k0")->text(), "2");
    ASSERT_NE(find(s, "pause_p0"), nullptr);
    EXPECT_GE(slot->combined_minimum_size().x, SettingsScreen::SLOT_MIN_WIDTH);

    slot->activate();
    EXPECT_EQ(slot->text(), "Press a key...");
    EXPECT_TRUE(controls->capturing());
    // Key 2 already belongs to the second spell, so capturing it for the first must exchange the
    // two bindings rather than leave one key on both.
    InputEvent two = InputEvent::physical_key(Key::KEY_2);
    router.route(two);
    // The flush lets the pending redraw happen. From here on the slots are found by name again and
    // the old pointer is not used.
    tree.flush();
    EXPECT_FALSE(controls->capturing());
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Swapped with Spell 2");
    // Drawn again: both rows show the exchange.
    EXPECT_EQ(find(s, "spell_1_k0")->text(), "2");
    EXPECT_EQ(find(s, "spell_2_k0")->text(), "1");

    // A pad slot waits for a button; a pointer press elsewhere cancels it.
    find(s, "skill_p0")->activate();
    EXPECT_EQ(find(s, "skill_p0")->text(), "Press a button...");
    InputEvent click = InputEvent::mouse_button(MouseButton::LEFT, {600, 20});
    router.route(click);
    tree.flush();
    EXPECT_FALSE(controls->capturing());
    EXPECT_NE(find(s, "skill_p0")->text(), "Press a button...");
    // Compared with the live binding rather than a fixed caption, so the test holds whatever
    // button is bound by default.
    EXPECT_EQ(find(s, "skill_p0")->text(),
              Controls::code_name("p", controls->binding("skill").get("p").at(0).as_int()));

    // Leaving while a slot waits cancels the wait without calling back.
    find(s, "ultimate_k0")->activate();
    // Counted before the removal, because the earlier swap has already left a toast in the list.
    const size_t toasts_before = toasts.size();
    tree.root()->remove_child(s);
    EXPECT_FALSE(controls->capturing());
    EXPECT_EQ(toasts.size(), toasts_before);
}

TEST_F(SettingsScreenTest, BackOpensItsTargetOrTakesTheEmbeddedScreenAway) {
    // Without a "back" argument the default applies. This differs from an empty "back", which is
    // tried further down.
    SettingsScreen* s = open(Var::dict());
    EXPECT_EQ(s->back_to, "title");  // absent: the base's default
    s->go_back();
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "title");
    tree.root()->remove_child(s);

    // Empty text is present: embedded, back only removes the screen.
    s = open(Var::dict({{"back", ""}}));
    EXPECT_TRUE(s->embedded());
    s->go_back();
    // Still the one navigation from the first half: an embedded screen asks for none.
    EXPECT_EQ(navigations.size(), 1u);
    // The screen is only queued for deletion, so it is still valid to read here, right after its
    // own back action.
    EXPECT_TRUE(s->is_queued_for_deletion());
}

TEST_F(SettingsScreenTest, AccountTabRoutesWithItsCandidatesAndOpensThePrivacyPage) {
    online.user_id = "u_0123456789abcdef";
    online.host = "play.example";
    online.port = 8444;
    online.scheme = "https";
    // Only the support layout is registered. That is why its navigation below carries a "scene"
    // argument and the account's does not.
    scenes.register_scene(SettingsScreen::SUPPORT_SCENES, [] { return std::make_unique<Control>("Support"); });
    SettingsScreen* s = open();
    press_tab(s, 3);
    ASSERT_NE(find<Label>(s, "Player"), nullptr);
    // The id is cut to its first 12 characters: "u_" and ten digits remain of the 18.
    EXPECT_EQ(find<Label>(s, "Player")->text(), "Player: u_0123456789");

    find(s, "Account")->activate();
    find(s, "Support")->activate();
    find(s, "Credits")->activate();
    ASSERT_EQ(navigations.size(), 3u);
    EXPECT_EQ(navigations[0].screen, "account");
    EXPECT_EQ(navigations[0].args, Var::dict({{"back", "settings"}}));  // its layout is not packaged
    EXPECT_EQ(navigations[1].args,
              Var::dict({{"back", "settings"}, {"scene", std::string(SettingsScreen::SUPPORT_SCENES)}}));
    EXPECT_EQ(navigations[2].screen, "credits");

    find(s, "Privacy")->activate();
    EXPECT_EQ(opened, std::vector<std::string>{"https://play.example:8444/privacy.html"});

    // A screen the router would show as its placeholder waits, disabled.
    services.screen_exists = [](const std::string& screen, const Var& args) {
        // Credits pass by name and support by its "scene" argument. Account has neither and is
        // refused.
        return screen == "credits" || args.has("scene");
    };
    // Pressing the tab again rebuilds its buttons, which is when the new check is taken into
    // account.
    press_tab(s, 3);
    EXPECT_TRUE(find(s, "Account")->disabled());
    EXPECT_FALSE(find(s, "Support")->disabled());
    EXPECT_FALSE(find(s, "Credits")->disabled());
}

TEST_F(SettingsScreenTest, CreditsFromThePauseWindowEndTheRunAsAQuitAndWinOverTheResults) {
    auto* overlay = tree.root()->add_child(std::make_unique<Overlay>(services));
    // The overlay is registered with the services before the pause window opens, so that the
    // window and the screen inside it can reach it.
    services.overlay = overlay;
    Var ended;
    events.run_ended.connect([&](const Var& r) { ended = r; });
    game.start_run("tester");
    overlay->open("pause");
    UiModal* pause = overlay->modal.get();
    ASSERT_NE(pause, nullptr);
    dynamic_cast<Button*>(pause->find_child("Settings"))->activate();
    auto* s = dynamic_cast<SettingsScreen*>(pause->inner_screen());
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->embedded());
    press_tab(s, 3);
    find(s, "Credits")->activate();
    // Closing the window and ending the run may leave queued work, so the tree is flushed before
    // the outcome is read.
    tree.flush();

    EXPECT_FALSE(game.in_run());
    EXPECT_EQ(ended.get("outcome").to_text(), "quit");
    // The pause window had stopped the tree; leaving through the credits must set it going again.
    EXPECT_FALSE(tree.is_paused());
    // The results were asked for first; the credits are the newer request.
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_EQ(navigations[0].screen, "results");
    EXPECT_EQ(navigations[1].screen, "credits");
    EXPECT_EQ(navigations[1].args, Var::dict({{"back", "settings"}}));
}

}  // namespace
}  // namespace fw
