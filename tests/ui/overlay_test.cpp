#include "ui/overlay.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/containers.hpp"
#include "feedback_fixture.hpp"
#include "monetize/ads.hpp"
#include "online/remote_flags.hpp"
#include "player/player.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/ui_modal.hpp"
#include "ui/ui_screen.hpp"

namespace fw {
namespace {

class PlainProgression : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override { return StatBlock::create(); }
    void record_run(const Var&) override {}
};

class FakeChooser : public Control, public ChoicesView {
public:
    FakeChooser() : Control("Chooser") {}
    void set_choices(const Var& offers) override { received.push_back(offers); }
    std::vector<Var> received;
};

class FakeChest : public Control, public LootView {
public:
    FakeChest() : Control("ChestReveal") {}
    void set_loot(const Var& l) override { loot = l; }
    Var loot;
};

// A settings screen whose back action frees it, as the real one does when
// opened with an empty back_to.
class FakeSettings : public UIScreen, public InnerScreen {
public:
    explicit FakeSettings(Events& events) : UIScreen(events, {}, "Settings") {}
    void close_inner() override { queue_free(); }
};

class OverlayTest : public test::FeedbackFixture {
protected:
    // Adverts that take `delay` real seconds, counted by the tree.
    Ads::Options advert(double delay) {
        Ads::Options o;
        o.no_plugin_delay_s = delay;
        o.tree = &tree;
        return o;
    }

    OverlayTest() {
        flags.set(RemoteFlags::ADS, true);
        services.ads = &ads;
        services.scenes = &scenes;
        services.translations = &translations;
        scenes.register_scene(Overlay::HUD_SCENE, [] { return std::make_unique<Control>("Hud"); });
        scenes.register_scene(Overlay::LEVELUP_SCENE, [] { return std::make_unique<FakeChooser>(); });
        scenes.register_scene(Overlay::CHEST_SCENE, [] { return std::make_unique<FakeChest>(); });
        scenes.register_scene(UiModal::SETTINGS_SCENE, [this] { return std::make_unique<FakeSettings>(events); });

        events.navigate.connect([this](const std::string& s, const Var& a) {
            navigated.push_back(s);
            nav_args = a;
        });
        overlay = tree.root()->add_child(std::make_unique<Overlay>(services));
        services.overlay = overlay;
        game.start_run("tester");
        player = std::make_unique<Player>(PlayerServices(events, game, rng));
        game.set_player(WeakRef<Player>(player.get()));
        events.player_died.connect([this] {
            died = true;
            // A solo run ends with its hero.
            game.end_run("death");
        });
    }

    // The hero falls with a revive offer open, as the hero's own death does it.
    void offer_revive() {
        player->dead = true;
        player->awaiting_revive = true;
        events.revive_offered.emit();
    }

    UiModal* modal() const { return overlay->modal.get(); }
    // The pause modal is up with the run held still or not; Resume closes it
    // and lets the run go.
    void resume_from_pause(bool held) {
        ASSERT_NE(modal(), nullptr);
        EXPECT_EQ(modal()->kind, "pause");
        EXPECT_EQ(paused(), held);
        press("Resume");
        EXPECT_EQ(modal(), nullptr);
        EXPECT_FALSE(paused());
        EXPECT_EQ(game.state(), Game::State::RUN);
    }
    template <class T = Button>
    T* find(std::string_view name) const {
        UiModal* m = modal();
        return m ? dynamic_cast<T*>(m->find_child(name)) : nullptr;
    }
    void press(std::string_view name) {
        Button* b = find(name);
        ASSERT_NE(b, nullptr) << name;
        b->activate();
    }
    bool paused() const { return tree.is_paused(); }
    FakeChooser* chooser() const { return dynamic_cast<FakeChooser*>(overlay->chooser.get()); }

    RemoteFlags flags;
    Ads ads{events, flags, advert(0.0)};
    ResourceLoader scenes;
    PlainProgression progression;
    Game game{events, tree, progression};
    Rng rng{7};
    RunUiServices services{events, game, kit};
    Overlay* overlay = nullptr;
    std::unique_ptr<Player> player;
    std::vector<std::string> navigated;
    Var nav_args;
    bool died = false;
};

TEST_F(OverlayTest, EachKindFillsItsBox) {
    struct Case {
        std::string kind;
        Var args;
        std::string texts;
    };
    const std::vector<Case> cases = {
        {"pause", Var::dict(), "PAUSED;Resume;Settings;Quit run;"},
        {"revive", Var::dict(), "Revive?;Watch ad to revive;No thanks;"},
        {"container",
         Var::dict({{"loot", Var::array({"magnet_acorn", Var::dict({{"id", "golden_bell"}, {"amount", 2}})})}}),
         "Treasure!;Magnet Acorn;Golden Bell;Nice!;"},
        {"notice", Var::dict({{"text", "Saved"}}), "Saved;OK;"},
        {"notice", Var::dict(), "notice;OK;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        overlay->open(c.kind, c.args);
        ASSERT_NE(modal(), nullptr);
        EXPECT_EQ(test::label_texts(modal()->box), c.texts);
        // Over the whole screen, the frame in the middle.
        modal()->set_context(&ctx);
        modal()->update_layout();
        EXPECT_EQ(modal()->size(), Vec2(640, 360));
        const Rect2 frame = modal()->panel->rect();
        EXPECT_NEAR(frame.position.x + frame.size.x / 2.0, 320.0, 0.5);
        EXPECT_NEAR(frame.position.y + frame.size.y / 2.0, 180.0, 0.5);
        EXPECT_GE(modal()->box->size().x, UiModal::BOX_MIN_WIDTH);
        EXPECT_TRUE(paused());
        EXPECT_TRUE(overlay->modal_open());
        modal()->close();
        tree.flush();
        // The pause kind resumes nothing by closing; the tree is let go all the same.
        EXPECT_EQ(modal(), nullptr);
        EXPECT_FALSE(paused());
    }
}

TEST_F(OverlayTest, APauseWaitsBehindTheReviveAndOpensAfterARevive) {
    offer_revive();
    ASSERT_NE(modal(), nullptr);
    EXPECT_EQ(modal()->kind, "revive");
    events.popup_requested.emit("pause", Var::dict());
    ASSERT_EQ(overlay->queue.size(), 1u);
    EXPECT_EQ(modal()->kind, "revive");

    std::vector<bool> paused_at_close;
    modal()->closed.connect([this, &paused_at_close] { paused_at_close.push_back(paused()); });
    press("WatchAd");  // no delay: the advert is over at once
    EXPECT_TRUE(player->ad_revived);
    ASSERT_NE(modal(), nullptr);
    EXPECT_EQ(modal()->kind, "pause");
    EXPECT_TRUE(overlay->queue.empty());
    EXPECT_EQ(paused_at_close, std::vector<bool>{true});
    EXPECT_TRUE(paused());
    EXPECT_EQ(game.state(), Game::State::PAUSED);
}

TEST_F(OverlayTest, DecliningEndsTheRunAndTheWaitingPauseIsDropped) {
    offer_revive();
    events.popup_requested.emit("pause", Var::dict());
    UiModal* revive = modal();
    int closes = 0;
    revive->closed.connect([&closes] { ++closes; });
    press("NoThanks");
    EXPECT_TRUE(died);
    EXPECT_EQ(closes, 0);  // the run's end took it away first
    EXPECT_EQ(modal(), nullptr);
    EXPECT_TRUE(overlay->queue.empty());
    EXPECT_FALSE(paused());
    EXPECT_EQ(navigated, std::vector<std::string>{"results"});

    // The dropped pause request does not come back when a later modal closes.
    overlay->open("notice");
    modal()->close();
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(paused());
}

TEST_F(OverlayTest, PressesDuringTheAdvertAreIgnoredAndItsResultThenCounts) {
    Ads slow(events, flags, advert(1.0));
    services.ads = &slow;
    offer_revive();
    press("WatchAd");
    ASSERT_TRUE(modal()->ad_pending());
    press("NoThanks");
    press("WatchAd");
    EXPECT_FALSE(died);
    EXPECT_FALSE(modal()->closing());
    frames(1.2);
    EXPECT_TRUE(player->ad_revived);
    EXPECT_FALSE(died);
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(paused());
}

TEST_F(OverlayTest, ARunThatEndsDuringTheAdvertRevivesNobody) {
    Ads slow(events, flags, advert(1.0));
    services.ads = &slow;
    offer_revive();
    press("WatchAd");
    game.end_run("death");
    frames(1.2);
    EXPECT_FALSE(player->ad_revived);
    EXPECT_FALSE(died);  // nor declines for it
    EXPECT_EQ(modal(), nullptr);
}

TEST_F(OverlayTest, AnAdvertOutlastingTheRunRevivesNobodyEvenWithTheModalStillUp) {
    // A modal nobody takes away at the run's end: the advert's result is checked
    // against the run itself.
    Ads slow(events, flags, advert(1.0));
    services.ads = &slow;
    auto* lone = tree.root()->add_child(std::make_unique<UiModal>(services, "revive"));
    WeakRef<UiModal> still(lone);
    dynamic_cast<Button*>(lone->find_child("WatchAd"))->activate();
    game.end_run("death");
    frames(1.2);
    EXPECT_FALSE(player->ad_revived);
    EXPECT_FALSE(died);
    // It closed once the advert ended: gone, or on its way out.
    EXPECT_TRUE(!still.get() || still.get()->closing());
}

TEST_F(OverlayTest, ARefusedAdvertDeclinesTheRevive) {
    flags.set(RemoteFlags::ADS, false);
    offer_revive();
    press("WatchAd");
    EXPECT_FALSE(player->ad_revived);
    EXPECT_TRUE(died);
    EXPECT_EQ(modal(), nullptr);
}

TEST_F(OverlayTest, ReviveButtonsOnlyCloseWithoutAPlayer) {
    for (const char* button : {"WatchAd", "NoThanks"}) {
        SCOPED_TRACE(button);
        game.set_player({});
        offer_revive();
        press(button);
        EXPECT_FALSE(died);
        EXPECT_EQ(modal(), nullptr);
        EXPECT_FALSE(paused());
    }
}

TEST_F(OverlayTest, LevelUpGoesToTheChooserAndNeverQueues) {
    overlay->open("notice");
    const Var offers = Var::array({"a", "b"});
    overlay->open("levelup", Var::dict({{"choices", offers}}));
    EXPECT_TRUE(overlay->queue.empty());
    EXPECT_EQ(modal()->kind, "notice");
    FakeChooser* first = chooser();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->received.size(), 1u);
    EXPECT_TRUE(first->received[0].same_object(offers));

    // Without choices of its own, the run's open offers; the same chooser hears them.
    game.choices = Var::array({"c"});
    overlay->open("levelup");
    events.levelup_choices.emit(Var::array({"d"}));
    ASSERT_EQ(chooser(), first);
    ASSERT_EQ(first->received.size(), 3u);
    EXPECT_TRUE(first->received[1].same_object(game.choices));

    // A chooser on its way out is replaced.
    first->queue_free();
    events.levelup_choices.emit(Var::array({"e"}));
    ASSERT_NE(chooser(), first);
    EXPECT_EQ(chooser()->received.size(), 1u);
}

TEST_F(OverlayTest, APopupClosingDuringALevelUpLeavesTheWorldPaused) {
    game.set_levelup_chooser(true);
    overlay->open("notice");
    game.add_xp(game.xp_next);
    ASSERT_EQ(game.state(), Game::State::LEVELUP);
    modal()->close();
    EXPECT_EQ(modal(), nullptr);
    EXPECT_TRUE(paused());  // until the pick ends the level-up
}

TEST_F(OverlayTest, ChestRevealsNeedLootAndStayUnderTheChooser) {
    events.container_opened.emit("chest", 10, Var::array());
    EXPECT_EQ(overlay->chest_reveals(), 0);
    EXPECT_FALSE(overlay->modal_open());

    events.levelup_choices.emit(Var::array({"a"}));
    const Var loot = Var::array({Var::dict({{"type", "gold"}, {"id", "gold"}, {"amount", 5}})});
    events.container_opened.emit("chest", 10, loot);
    EXPECT_EQ(overlay->chest_reveals(), 1);
    EXPECT_EQ(overlay->get_child(overlay->get_child_count() - 1), overlay->chooser.get());
    auto* chest = dynamic_cast<FakeChest*>(overlay->get_child(overlay->get_child_count() - 2));
    ASSERT_NE(chest, nullptr);
    EXPECT_TRUE(chest->loot.same_object(loot));

    overlay->chooser->queue_free();
    EXPECT_TRUE(overlay->modal_open());  // the reveal is still up
    chest->queue_free();
    EXPECT_FALSE(overlay->modal_open());
}

TEST_F(OverlayTest, ResumeClosesThePauseOnceAndLetsTheGameGo) {
    game.pause();  // the pause key: the run's announcement opens the modal
    ASSERT_NE(modal(), nullptr);
    EXPECT_EQ(modal()->kind, "pause");
    EXPECT_TRUE(overlay->queue.empty());
    int closes = 0;
    modal()->closed.connect([&closes] { ++closes; });
    press("Resume");
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(paused());
    EXPECT_EQ(game.state(), Game::State::RUN);
}

TEST_F(OverlayTest, InCoOpNoModalHoldsTheSharedWorldStill) {
    game.mode = "coop";
    events.popup_requested.emit("pause", Var::dict());  // the HUD's pause button
    EXPECT_EQ(game.state(), Game::State::RUN);
    resume_from_pause(false);

    offer_revive();
    ASSERT_NE(modal(), nullptr);
    EXPECT_EQ(modal()->kind, "revive");
    EXPECT_FALSE(paused());
    modal()->close();

    // The app sent away still pauses the run, and the menu brings it back.
    game.pause();
    resume_from_pause(true);
}

TEST_F(OverlayTest, TheRunPausingUnderAnotherModalGetsItsPauseModalAfterwards) {
    overlay->open("notice");
    game.pause();
    game.pause();  // nothing more: the run is paused already
    ASSERT_EQ(overlay->queue.size(), 1u);
    EXPECT_EQ(overlay->queue.front().kind, "pause");
    modal()->close();
    resume_from_pause(true);
}

TEST_F(OverlayTest, QuitRunEndsWithQuitAndOpensTheResultsWithTheSameRecord) {
    events.run_started.emit("tester", "solo", 1);
    ASSERT_TRUE(overlay->hud.alive());
    overlay->open("pause");
    UiModal* pause = modal();
    int closes = 0;
    pause->closed.connect([&closes] { ++closes; });
    press("Quit");
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(game.state(), Game::State::ENDED);
    EXPECT_EQ(game.last_result().get("outcome").as_string(), "quit");
    ASSERT_EQ(navigated, std::vector<std::string>{"results"});
    EXPECT_TRUE(nav_args.same_object(game.last_result()));
    EXPECT_FALSE(paused());
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(overlay->modal_open());
    tree.flush();
    EXPECT_FALSE(overlay->hud.alive());
    EXPECT_EQ(overlay->find_child("UiModal", false), nullptr);
}

TEST_F(OverlayTest, NavigationLetsTheGameGoAndLeavesTheHudOnlyForTheRun) {
    events.run_started.emit("tester", "solo", 1);
    Node* hud = overlay->hud.get();
    ASSERT_NE(hud, nullptr);
    tree.set_pause(true);
    events.navigate.emit("run", Var::dict());
    EXPECT_FALSE(paused());
    EXPECT_EQ(overlay->hud.get(), hud);

    // A new run replaces the HUD.
    events.run_started.emit("tester", "solo", 2);
    EXPECT_TRUE(hud->is_queued_for_deletion());
    tree.flush();
    ASSERT_TRUE(overlay->hud.alive());

    tree.set_pause(true);
    events.navigate.emit("shop", Var::dict());
    EXPECT_FALSE(paused());
    EXPECT_FALSE(overlay->hud.alive());
}

TEST_F(OverlayTest, EventToastsStackAndFadeEvenWhilePaused) {
    events.achievement_unlocked.emit("two_words");
    events.toast.emit("UI_CLOSE");  // shown as sent, not translated
    VBoxContainer* column = overlay->toast_box.get();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(overlay->get_child(0), column);
    EXPECT_EQ(test::label_texts(column), "Achievement: Two Words;UI_CLOSE;");

    set_reduced_motion(true);  // the timings stay
    tree.set_pause(true);
    frames(1.7);
    EXPECT_EQ(column->get_child_count(), 2u);
    frames(0.2);
    auto* first = dynamic_cast<Control*>(column->get_child(0));
    ASSERT_NE(first, nullptr);
    EXPECT_LT(first->modulate().a, 1.0);
    EXPECT_GT(first->modulate().a, 0.0);
    frames(0.4);
    EXPECT_EQ(column->get_child_count(), 0u);
}

TEST_F(OverlayTest, ALongToastWrapsInsideItsColumn) {
    events.toast.emit("Run card saved: /tmp/some/user/Pictures/fernwhisk_run_1798775695.png");
    frames(0.05);
    VBoxContainer* column = overlay->toast_box.get();
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->get_child_count(), 1u);
    auto* label = dynamic_cast<Label*>(column->get_child(0));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->size().x, 2.0 * Overlay::TOAST_HALF_WIDTH);
    EXPECT_LE(column->size().x, 2.0 * Overlay::TOAST_HALF_WIDTH);
    // Two lines or more, each with its room, so nothing of the path is cut off.
    EXPECT_GT(label->line_count(), 1);
    EXPECT_GE(label->size().y, label->line_count() * label->line_height()) << label->size().x;
}

TEST_F(OverlayTest, EventToastsKeepBelowTheShownScreensTitle) {
    // The achievement toast of a run's end is still up when the results
    // screen, whose title reaches down to y = 120, arrives.
    double title_bottom = 0.0;
    services.title_area_bottom = [&title_bottom] { return title_bottom; };
    events.achievement_unlocked.emit("first_blood");
    VBoxContainer* column = overlay->toast_box.get();
    ASSERT_NE(column, nullptr);
    EXPECT_DOUBLE_EQ(column->offset(Side::TOP), Overlay::TOAST_TOP);
    title_bottom = 120.0;
    frames(0.05);
    EXPECT_DOUBLE_EQ(column->offset(Side::TOP), 120.0 + Overlay::TOAST_GAP);
    // A title that ends above the column's usual place leaves it there.
    title_bottom = 30.0;
    frames(0.05);
    EXPECT_DOUBLE_EQ(column->offset(Side::TOP), Overlay::TOAST_TOP);
}

TEST_F(OverlayTest, SettingsOpenInsideThePauseAndGiveItBack) {
    overlay->open("pause");
    press("Settings");
    UiModal* pause = modal();
    auto* screen = dynamic_cast<FakeSettings*>(pause->inner_screen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->back_to, "");
    EXPECT_FALSE(pause->panel->visible());
    press("Settings");  // hidden under the screen: no second one
    EXPECT_EQ(pause->inner_screen(), screen);

    pause->close_inner_screen();
    EXPECT_EQ(pause->inner_screen(), nullptr);
    EXPECT_TRUE(pause->panel->visible());
    tree.flush();

    // Its own back action freeing it also shows the pause content again.
    press("Settings");
    ASSERT_NE(pause->inner_screen(), nullptr);
    pause->inner_screen()->queue_free();
    tree.flush();
    EXPECT_TRUE(pause->panel->visible());
    EXPECT_TRUE(paused());
}

TEST_F(OverlayTest, PausedWithoutPackagedScreensTheModalStillWorks) {
    ResourceLoader empty;
    services.scenes = &empty;
    events.run_started.emit("tester", "solo", 1);
    EXPECT_FALSE(overlay->hud.alive());
    events.levelup_choices.emit(Var::array({"a"}));
    EXPECT_FALSE(overlay->chooser.alive());
    events.container_opened.emit("chest", 10, Var::array({"gold"}));
    EXPECT_EQ(overlay->chest_reveals(), 0);
    overlay->open("pause");
    press("Settings");
    EXPECT_EQ(modal()->inner_screen(), nullptr);
    press("Resume");
    EXPECT_FALSE(paused());
}

TEST_F(OverlayTest, AReviveFromElsewhereClosesTheOfferAndItsButtonsGoQuiet) {
    offer_revive();
    UiModal* revive = modal();
    ASSERT_NE(revive, nullptr);
    Button* no_thanks = find("NoThanks");
    ASSERT_NE(no_thanks, nullptr);
    // A campfire (or a partner) stands the hero up while the modal is open.
    player->revive(0.5);
    EXPECT_TRUE(revive->closing());
    tree.flush();
    EXPECT_EQ(modal(), nullptr);
    EXPECT_FALSE(paused());
    // A late answer to the offer neither ends the run nor revives again.
    player->decline_revive();
    player->revive_with_ad();
    EXPECT_FALSE(died);
    EXPECT_FALSE(player->ad_revived);
    EXPECT_FALSE(player->dead);
}

}  // namespace
}  // namespace fw
