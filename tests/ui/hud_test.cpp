/*
 * Runs the HUD against a real game, hero, event hub and input router, and checks what it shows and
 * what it does with input. Input goes through route() so that the tests see both the effect and
 * whether the event was consumed. State reaches the HUD in two ways: events set labels and bars at
 * once, while cooldowns, visibility and the modal are picked up in the next frame. So a test that
 * changes a field of the game or hero runs a frame before it looks. The layout and drawing tests
 * at either end need no fixture.
 */
#include "ui/hud.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contracts/defs.hpp"
#include "core/game.hpp"
#include "engine/input/input_router.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/ui/widgets.hpp"
#include "feedback_fixture.hpp"
#include "player/player.hpp"
#include "ui/overlay.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw {
namespace {

// The cooldowns serve as divisors later: a button's ratio is the share of the cooldown already
// served.
const Var SPELL_A = Var::dict({{"id", "spark"}, {"type", "projectile"}, {"cooldown", 4.0}});
const Var SPELL_B = Var::dict({{"id", "frost"}, {"type", "area"}, {"cooldown", 6.0}});

// A run with a local hero and a HUD on a 640 x 360 screen with no safe area.
class HudTest : public test::FeedbackFixture {
protected:
    // The run is started here because the ability keys do nothing outside a running one. The
    // context joins the router so that interface controls get the same events as the HUD.
    HudTest() {
        ctx.attach(router);
        services.settings = &settings;
        services.translations = &translations;
        services.input_router = &router;
        services.icons = &icons;
        game.start_run("tester");
        rng.seed(3);
        // Haptics are the tests' sign that a press really called its ability; a swallowed press
        // leaves this list empty.
        events.haptic_request.connect(&probe, [this](const std::string& kind) { haptics.push_back(kind); });
        events.popup_requested.connect(&probe, [this](const std::string& kind, const Var&) { popups.push_back(kind); });
    }
    // The tree belongs to the base fixture and outlives the members of this class. The HUD and the
    // hero refer to the game, router and services, so they leave the tree while those still exist.
    ~HudTest() override {
        if (hud) tree.root()->remove_child(hud);
        if (player) tree.root()->remove_child(player);
    }

    // With the defaults the hero has the dash skill but no spells and no ultimate. The tree owns
    // the hero; the returned reference stays good until the destructor takes it out.
    Player& spawn(Var spells = Var::array(), Var ult = Var::dict()) {
        PlayerServices ps(events, game, rng);
        auto p = std::make_unique<Player>(ps);
        player = tree.root()->add_child(std::move(p));
        player->setup(from_dict<HeroDef>(Var::dict({{"id", "tester"}, {"skill", Var::dict({{"id", "dash"}})}})),
                      game.stats);
        player->set_spells(spells, ult);
        return *player;
    }
    UiHud& make_hud() {
        auto h = std::make_unique<UiHud>(services);
        // The context and the modal query are in place before the HUD enters the tree. The query
        // reads `modal` each time it is asked, so a test flips the flag and runs a frame.
        h->set_context(&ctx);
        h->modal_query = [this] { return modal; };
        hud = tree.root()->add_child(std::move(h));
        frame();
        return *hud;
    }
    // Routed as the platform would hand it over; true when someone consumed it.
    bool route(InputEvent e) {
        // The router marks the event itself as handled, so the mark is read from the same object
        // afterwards.
        router.route(e);
        return e.is_handled();
    }
    bool key(Key k) { return route(InputEvent::key(k)); }
    bool stick_shown() const { return hud->stick_base->visible() && hud->stick_knob->visible(); }
    Vec2 base_centre() const { return hud->stick_base->position() + hud->stick_base->size() / 2.0; }
    Vec2 knob_centre() const { return hud->stick_knob->position() + hud->stick_knob->size() / 2.0; }
    bool shown(std::string_view k) const { return hud->btns.at(std::string(k))->visible(); }

    // The order matters, since members are built from top to bottom: the game takes the
    // progression, and the icons and services take the game.
    test::NoProgression progression;
    Game game{events, tree, progression};
    Rng rng;
    InputRouter router;
    RunIcons icons{textures, nullptr, nullptr, &settings, &translations, &game};
    RunUiServices services{events, game, kit};
    Object probe;
    std::vector<std::string> haptics;
    std::vector<std::string> popups;
    bool modal = false;
    Player* player = nullptr;
    UiHud* hud = nullptr;
};

// Index 0 is the ultimate at the anchor and 1 to 4 lie on the arc around it. Since y grows
// downwards, index 1 at 170 degrees gives x = 594 + 104 * cos(170) = 491.58 and y = 314 + 104 *
// sin(170) = 332.06, a little below the anchor.
TEST(HudLayout, AbilityButtonsSitOnAnArcAboveTheUltimate) {
    const Vec2 screen{640, 360};
    const SafeMargins none;
    struct Case {
        int index;
        Vec2 right;  // right-handed centre
    };
    // 104 px from the anchor (594, 314) at 170, 206.67, 243.34 and 280.01 degrees.
    const Case cases[] = {
        {0, {594.0, 314.0}}, {1, {491.58, 332.06}}, {2, {501.06, 267.32}}, {3, {547.34, 221.06}}, {4, {612.08, 211.58}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Vec2 r = UiHud::button_centre(c.index, screen, none, false);
        EXPECT_NEAR(r.x, c.right.x, 0.05);
        EXPECT_NEAR(r.y, c.right.y, 0.05);
        // Left-handed: mirrored about the anchor at (46, 314).
        const Vec2 l = UiHud::button_centre(c.index, screen, none, true);
        // Mirroring keeps the distance from the anchor and turns its direction. For index 1 both
        // sides are 102.42.
        EXPECT_NEAR(l.x - 46.0, 594.0 - c.right.x, 0.05);
        EXPECT_NEAR(l.y, c.right.y, 0.05);
    }
    // Safe margins move the anchor inwards.
    const Vec2 inset = UiHud::button_centre(0, screen, SafeMargins{10, 0, 30, 20}, false);
    // The right margin of 30 and the bottom margin of 20 come off (594, 314). The left margin of
    // 10 has no effect on a right-handed layout.
    EXPECT_NEAR(inset.x, 564.0, 1e-9);
    EXPECT_NEAR(inset.y, 294.0, 1e-9);
}

TEST_F(HudTest, ButtonsFollowTheHeroSpellsAndUltimate) {
    spawn(Var::array({SPELL_A, SPELL_B}));
    make_hud();
    frame();
    EXPECT_TRUE(shown("skill"));
    EXPECT_TRUE(shown("s0"));
    EXPECT_TRUE(shown("s1"));
    EXPECT_FALSE(shown("s2"));
    EXPECT_FALSE(shown("ult"));
    // A hidden button still gets its place, so the others do not move when it is missing.
    EXPECT_NEAR(hud->btns.at("ult")->centre().x, 594.0, 1e-9);
    // A spell's button carries the bare id, while the skill's adds "dash" to the id, so the skill
    // "dash" becomes "dashdash". The ultimate adds "ult" in the same way.
    EXPECT_EQ(hud->btns.at("s0")->src, "spark");
    EXPECT_EQ(hud->btns.at("skill")->src, "dashdash");

    // Keys 3 and 4 find no button and are left for others.
    EXPECT_FALSE(key(Key::KEY_3));
    EXPECT_FALSE(key(Key::KEY_4));
    EXPECT_TRUE(haptics.empty());

    // Key 1 casts the first spell, which then cools down.
    EXPECT_TRUE(key(Key::KEY_1));
    EXPECT_DOUBLE_EQ(player->spell_cd_left[0], 4.0);
    EXPECT_EQ(haptics, std::vector<std::string>{"light"});
    player->spell_cd_left[0] = 1.0;
    frame();
    // One second of four is left: 1 - 1/4 = 0.75.
    EXPECT_NEAR(hud->btns.at("s0")->ratio, 0.75, 1e-9);
    EXPECT_FALSE(key(Key::KEY_1));  // cooling down: not pressed, not consumed
    EXPECT_EQ(haptics.size(), 1u);

    // Outside a running run the keys do nothing.
    game.pause();
    EXPECT_FALSE(key(Key::KEY_2));
    // The second spell was ready, so an unchanged cooldown shows that the paused game alone held
    // it back.
    EXPECT_DOUBLE_EQ(player->spell_cd_left[1], 0.0);
}

TEST_F(HudTest, TheUltimateCastsOnlyAtFullCharge) {
    spawn(Var::array(), Var::dict({{"id", "storm"}, {"charge", 50}}));
    make_hud();
    frame();
    ASSERT_TRUE(shown("ult"));
    EXPECT_EQ(hud->btns.at("ult")->src, "stormult");

    player->ultimate_charge = 30.0;
    frame();
    // 30 of the 50 charge needed.
    EXPECT_NEAR(hud->btns.at("ult")->ratio, 0.6, 1e-9);
    EXPECT_FALSE(key(Key::R));
    EXPECT_DOUBLE_EQ(player->ultimate_charge, 30.0);

    player->ultimate_charge = 80.0;  // over the cost: the ratio stops at 1
    frame();
    EXPECT_DOUBLE_EQ(hud->btns.at("ult")->ratio, 1.0);
    EXPECT_TRUE(key(Key::R));
    // Casting empties the whole charge; the 30 above the cost are not kept.
    EXPECT_DOUBLE_EQ(player->ultimate_charge, 0.0);
    frame();
    EXPECT_FALSE(key(Key::R));  // spent: the second press is not ready
    EXPECT_EQ(haptics.size(), 1u);
}

TEST_F(HudTest, ARoundButtonSwallowsEveryPressButCallsOnlyWhenReady) {
    spawn();
    make_hud();
    RoundBtn* skill = hud->btns.at("skill");
    const Vec2 at = skill->centre();
    player->skill_cd_left = 5.0;
    frame();
    // The frame above brought the cooldown into the ratio, and a press is judged by that ratio
    // against READY.
    ASSERT_LT(skill->ratio, RoundBtn::READY);
    // Consumed although nothing is cast, so a press on a cooling button does not fall through to
    // whatever lies behind it.
    EXPECT_TRUE(route(InputEvent::touch(1, at)));
    // The finger is lifted so that the touch further down counts as a new press.
    route(InputEvent::touch(1, at, false));
    EXPECT_TRUE(haptics.empty());

    player->skill_cd_left = 0.0;
    frame();
    EXPECT_TRUE(route(InputEvent::touch(1, at)));
    route(InputEvent::touch(1, at, false));
    EXPECT_EQ(haptics, std::vector<std::string>{"light"});
    // The running cooldown shows that the hero really used the skill, not just that the button
    // buzzed.
    EXPECT_GT(player->skill_cd_left, 0.0);
    // The touch landed on the right half: the stick never saw it.
    EXPECT_EQ(hud->stick_idx, -1);
}

TEST_F(HudTest, WithoutAHeroPressesDoNothing) {
    make_hud();
    frame();
    // The button still swallows the touch when there is nobody to act for.
    EXPECT_TRUE(route(InputEvent::touch(1, hud->btns.at("skill")->centre())));
    EXPECT_TRUE(haptics.empty());
    route(InputEvent::touch(0, {100, 300}));
    EXPECT_EQ(hud->stick_idx, 0);  // the stick still tracks; it just has nobody to steer
}

TEST_F(HudTest, AFreeStickAppearsUnderTheFingerAndHidesOnRelease) {
    spawn();
    make_hud();
    EXPECT_FALSE(stick_shown());

    EXPECT_FALSE(route(InputEvent::touch(0, {100, 40})));   // the top band
    EXPECT_FALSE(route(InputEvent::touch(0, {400, 300})));  // the right half
    EXPECT_EQ(hud->stick_idx, -1);
    EXPECT_FALSE(stick_shown());

    EXPECT_FALSE(route(InputEvent::touch(2, {100, 300})));  // never consumed
    EXPECT_EQ(hud->stick_idx, 2);
    EXPECT_TRUE(stick_shown());
    // The free stick takes the touch point as its centre, so drags are measured from (100, 300).
    EXPECT_EQ(base_centre(), (Vec2{100, 300}));
    route(InputEvent::touch(3, {150, 300}));  // a second finger does not take over
    EXPECT_EQ(hud->stick_idx, 2);

    route(InputEvent::touch_drag(2, {130, 260}));  // (30, -40) of a 60-px radius
    // The vector is the offset divided by the radius: 30/60 and -40/60.
    EXPECT_NEAR(hud->stick_vec.x, 0.5, 1e-9);
    EXPECT_NEAR(hud->stick_vec.y, -2.0 / 3.0, 1e-9);
    EXPECT_NEAR(player->move_vector().x, 0.5, 1e-9);
    route(InputEvent::touch_drag(2, {400, 300}));  // far out: limited to length 1
    EXPECT_NEAR(hud->stick_vec.length(), 1.0, 1e-9);
    // The finger is 300 px away, but the knob stops at the radius: 100 + 60.
    EXPECT_NEAR(knob_centre().x, 160.0, 1e-9);

    // The stick follows its finger by index, so a release ends it even out on the right half,
    // where a new touch would not have started it.
    route(InputEvent::touch(2, {400, 300}, false));
    EXPECT_EQ(hud->stick_idx, -1);
    EXPECT_EQ(hud->stick_vec, Vec2{});
    // The hero must be told of the zero vector as well, or it would go on walking after the
    // release.
    EXPECT_EQ(player->move_vector(), Vec2{});
    EXPECT_FALSE(stick_shown());
}

TEST_F(HudTest, AFixedStickStaysAtItsRestPlace) {
    settings.set_value("joystick_fixed", true);
    spawn();
    make_hud();
    // Rest: radius 60 + 24 in from the bottom-left corner.
    EXPECT_TRUE(stick_shown());
    // 84 from the left edge, and 360 - 84 = 276 from the top.
    EXPECT_EQ(base_centre(), (Vec2{84, 276}));
    route(InputEvent::touch(0, {150, 250}));
    // A touch does not move a fixed stick. The offset from the rest place counts at once, so the
    // press steers without a drag.
    EXPECT_EQ(hud->stick_origin, (Vec2{84, 276}));
    // 66 px right and 26 px up of the rest place, beyond the radius: limited to length 1.
    EXPECT_NEAR(hud->stick_vec.length(), 1.0, 1e-9);
    // Limiting shortens the vector but keeps its direction, so the ratio of the sides is
    // unchanged.
    EXPECT_NEAR(hud->stick_vec.y / hud->stick_vec.x, -26.0 / 66.0, 1e-9);
    route(InputEvent::touch(0, {150, 250}, false));
    // Releasing a fixed stick brings the knob back to the middle and leaves both parts on screen.
    EXPECT_TRUE(stick_shown());
    EXPECT_EQ(knob_centre(), (Vec2{84, 276}));
}

TEST_F(HudTest, LeftHandedMirrorsTheStickAndTheButtons) {
    settings.set_value("left_handed", true);
    settings.set_value("joystick_fixed", true);
    settings.set_value("joystick_size", 0.5);  // radius 48
    spawn();
    make_hud();
    EXPECT_DOUBLE_EQ(hud->radius, 48.0);
    // Half size gives 48 + 24 = 72 from the edges, now measured from the right: (568, 288).
    EXPECT_EQ(base_centre(), (Vec2{640 - 72, 288}));
    EXPECT_NEAR(hud->btns.at("ult")->centre().x, 46.0, 1e-9);
    EXPECT_GT(hud->btns.at("skill")->centre().x, 46.0);  // the arc opens to the right

    // The halves change sides too: the left one no longer starts the stick, and the right one
    // does.
    route(InputEvent::touch(0, {100, 300}));
    EXPECT_EQ(hud->stick_idx, -1);
    route(InputEvent::touch(0, {500, 300}));
    EXPECT_EQ(hud->stick_idx, 0);
}

TEST_F(HudTest, TheMouseDrivesTheStickOnlyWithoutATouchscreen) {
    spawn();
    make_hud();
    route(InputEvent::mouse_button(MouseButton::LEFT, {100, 300}));
    // The mouse has no finger number, so it holds the stick under an index of its own.
    EXPECT_EQ(hud->stick_idx, UiHud::MOUSE_INDEX);
    route(InputEvent::mouse_motion({100, 330}));
    // 30 px down on the 60 px radius.
    EXPECT_NEAR(hud->stick_vec.y, 0.5, 1e-9);
    route(InputEvent::mouse_button(MouseButton::LEFT, {100, 330}, false));
    EXPECT_EQ(hud->stick_idx, -1);

    // The HUD asks for the touchscreen when the event arrives, so the change works on a HUD
    // already built.
    services.has_touchscreen = [] { return true; };
    route(InputEvent::mouse_button(MouseButton::LEFT, {100, 300}));
    EXPECT_EQ(hud->stick_idx, -1);
}

TEST_F(HudTest, AModalDropsTheStickStopsTheHeroAndHidesTheButtons) {
    spawn(Var::array({SPELL_A}));
    make_hud();
    route(InputEvent::touch(0, {100, 300}));
    route(InputEvent::touch_drag(0, {160, 300}));
    // A drag over the full radius, so the hero is walking at full speed when the modal opens.
    ASSERT_NEAR(player->move_vector().x, 1.0, 1e-9);

    modal = true;
    // The modal is noticed in the frame's update, which drops the stick and sends the hero a zero
    // vector.
    frame();
    EXPECT_FALSE(hud->touch_on());
    EXPECT_EQ(hud->stick_idx, -1);
    EXPECT_EQ(player->move_vector(), Vec2{});
    EXPECT_FALSE(stick_shown());
    for (std::string_view k : UiHud::BUTTON_KEYS) EXPECT_FALSE(shown(k)) << k;
    route(InputEvent::touch(1, {100, 300}));  // ignored under the modal
    EXPECT_EQ(hud->stick_idx, -1);

    modal = false;
    frame();
    EXPECT_TRUE(hud->touch_on());
    EXPECT_TRUE(shown("skill"));
    EXPECT_TRUE(shown("s0"));
    // The finger that held the stick before does not steer again.
    route(InputEvent::touch_drag(0, {160, 300}));
    // The stick lost its finger when the modal opened; a drag alone cannot claim it, that takes a
    // new touch.
    EXPECT_EQ(hud->stick_idx, -1);
    EXPECT_EQ(player->move_vector(), Vec2{});
}

TEST_F(HudTest, CountersTimerAndEventsReachTheirLabels) {
    // Set before the HUD exists, so the first texts must come from the game's state and not from
    // an event.
    game.seeds = 12;
    game.gold = 34500;
    make_hud();
    EXPECT_EQ(hud->seeds_label->text(), "12");
    EXPECT_EQ(hud->gold_label->text(), "34.5k");
    EXPECT_EQ(hud->left_column->name(), "hud_left");

    game.kills = 15000;
    game.run_time = 754.9;
    frame();
    EXPECT_EQ(hud->kills_label->text(), "15.0k");
    // 754.9 s is 12 minutes and 34.9 seconds; the fraction is cut off, not rounded up.
    EXPECT_EQ(hud->timer->text(), "12:34");

    // The labels take the value the event carries: the game itself still holds 12 seeds and 34500
    // gold.
    events.seeds_changed.emit(7);
    events.gold_changed.emit(250);
    EXPECT_EQ(hud->seeds_label->text(), "7");
    EXPECT_EQ(hud->gold_label->text(), "250");

    // Only the message from peer 2 counts. Peer 3's has no "choosing" entry, and peer 4's has
    // another event number.
    events.net_event_received.emit(UiHud::NET_LEVELUP_CHOICES, Var::dict({{"choosing", true}}), 2);
    events.net_event_received.emit(UiHud::NET_LEVELUP_CHOICES, Var::dict({{"other", 1}}), 3);
    events.net_event_received.emit(1, Var::dict({{"choosing", true}}), 4);
    EXPECT_EQ(hud->overhead->choosing, (std::map<int, bool>{{2, true}}));

    hud->pause_button->activate();
    EXPECT_EQ(popups, std::vector<std::string>{"pause"});
}

TEST_F(HudTest, TheBuildRowShowsTheBuildOfEveryBatchOfEventsByTheFramesEnd) {
    make_hud();
    // Reads the row's ids in display order: weapons first, then trinkets, then critters.
    const auto ids = [this] {
        std::vector<std::string> out;
        for (const OwnedItem& it : hud->build_row->items) out.push_back(it.id);
        return out;
    };
    // Several build events in one frame, before the HUD's update.
    game.weapons = Var::dict({{"acorn", 1}});
    events.weapon_added.emit("acorn", 1);
    game.trinkets = Var::dict({{"ring", 1}});
    events.trinket_added.emit("ring", 1);
    events.stats_changed.emit();
    frame();
    EXPECT_EQ(ids(), (std::vector<std::string>{"acorn", "ring"}));

    // A later batch is not lost to the first one's answer.
    game.weapons["quill"] = 1;
    events.levelup_picked.emit(Var::dict());
    frame();
    // The new weapon lands after "acorn" and before the trinket, so the row is rebuilt from the
    // game and not appended to.
    EXPECT_EQ(ids(), (std::vector<std::string>{"acorn", "quill", "ring"}));

    // Events at the end of a frame, after the HUD's update: shown before
    // that frame is drawn.
    tree.call_deferred([this] {
        game.weapons["acorn"] = 2;
        game.critters = Var::array({"bee"});
        events.weapon_leveled.emit("acorn", 2);
        events.critter_added.emit("bee");
    });
    frame();
    EXPECT_EQ(ids(), (std::vector<std::string>{"acorn", "quill", "ring", "bee"}));
    // The level-up of a weapon already in the row must show as well, not just new items.
    EXPECT_EQ(hud->build_row->items.at(0).level, 2);
}

TEST_F(HudTest, ShownHealthNeverGoesBelowZero) {
    make_hud();
    // A killing blow can take the hero below zero; the revive prompt then sits over this bar.
    const struct {
        // Health is rounded up, so 0.2 reads as 1 and a living hero is not shown with 0, while
        // -0.4 and -2 both read as 0.
        double hp, max;
        const char* shown;
    } cases[] = {{-2.0, 124.0, "0/124"}, {-0.4, 124.0, "0/124"}, {0.2, 124.0, "1/124"}, {72.0, 90.0, "72/90"}};
    for (const auto& c : cases) {
        events.player_hp_changed.emit(c.hp, c.max);
        EXPECT_EQ(hud->hp_bar->value_text(), c.shown) << c.hp;
        // The length of the bar is held at zero along with its text.
        EXPECT_GE(hud->hp_bar->shown, 0.0);
    }
}

TEST_F(HudTest, TheBossBarShowsFromSpawnToDefeat) {
    make_hud();
    EXPECT_FALSE(hud->boss_bar->visible());
    events.boss_spawned.emit("mole_king", 9);
    EXPECT_TRUE(hud->boss_bar->visible());
    events.boss_defeated.emit("mole_king");
    EXPECT_FALSE(hud->boss_bar->visible());
    // A health event alone brings the bar up, with no spawn event before it, and sets the phase
    // and the value in the same step.
    events.boss_hp_changed.emit(9, 30.0, 120.0, 1);
    EXPECT_TRUE(hud->boss_bar->visible());
    EXPECT_EQ(hud->boss_bar->phase, 1);
    EXPECT_DOUBLE_EQ(hud->boss_bar->bar->value, 30.0);
}

TEST_F(HudTest, LevelUpBurstPopsAndFades) {
    make_hud();
    events.level_up.emit(3);
    EXPECT_EQ(hud->burst->text(), "LEVEL UP!  Lv 3");
    EXPECT_DOUBLE_EQ(hud->burst->modulate().a, 1.0);
    // The pop starts at 0.6 of the size and has reached full size after 0.3 s, before any fading
    // has begun.
    EXPECT_DOUBLE_EQ(hud->burst->scale().x, 0.6);
    EXPECT_EQ(hud->xp_bar->level, 3);
    frames(0.3);
    EXPECT_NEAR(hud->burst->scale().x, 1.0, 1e-6);
    EXPECT_DOUBLE_EQ(hud->burst->modulate().a, 1.0);
    frames(1.1);
    // After 1.4 s in all, the text has faded out completely.
    EXPECT_NEAR(hud->burst->modulate().a, 0.0, 1e-6);

    // Another level-up restarts it; under reduced motion it shows without the pop.
    set_reduced_motion(true);
    events.level_up.emit(4);
    // The new level-up must undo the fade left by the last one, or the text would stay invisible.
    EXPECT_DOUBLE_EQ(hud->burst->modulate().a, 1.0);
    EXPECT_DOUBLE_EQ(hud->burst->scale().x, 1.0);

    // The level's pattern is content: conversions that would read past the
    // one number given are plain text.
    translations.add_table("en", Var::dict({{"UI_LV", "Lv %s%s%n%s"}}));
    events.level_up.emit(5);
    // The first %s takes the 5, the other two add nothing, and %n stays as written.
    EXPECT_EQ(hud->burst->text(), "LEVEL UP!  Lv 5%n");
}

TEST_F(HudTest, TheHudReplacesTheFallbackSpellControls) {
    spawn();
    // The HUD finds the fallback by this name among the hero's direct children and removes it, so
    // the spells do not get two sets of controls.
    player->add_child(std::make_unique<Node>("HeroSpellHud"));
    make_hud();
    frame();
    EXPECT_EQ(player->find_child("HeroSpellHud", false), nullptr);
}

TEST_F(HudTest, ThePackagedScreenBuildsAFreshHudEachTime) {
    ResourceLoader scenes;
    // Registering ties the scene path to a builder that uses these services; loading the path
    // twice must give two separate HUDs, not one shared node.
    ASSERT_TRUE(register_hud_scene(scenes, services));
    std::unique_ptr<Node> a = scenes.load(HUD_SCENE);
    std::unique_ptr<Node> b = scenes.load(HUD_SCENE);
    ASSERT_NE(dynamic_cast<UiHud*>(a.get()), nullptr);
    ASSERT_NE(dynamic_cast<UiHud*>(b.get()), nullptr);
    EXPECT_NE(a.get(), b.get());
}

// The real host: it builds the HUD from the packaged screen, and its pause
// modal takes the touch controls away.
TEST_F(HudTest, TheOverlaysModalTakesTheTouchControls) {
    ResourceLoader scenes;
    register_hud_scene(scenes, services);
    // The overlay loads its HUD by scene path, so the loader must be in the services before a run
    // starts.
    services.scenes = &scenes;
    spawn();
    Overlay* overlay = tree.root()->add_child(std::make_unique<Overlay>(services));
    services.overlay = overlay;
    // The start of a run is what makes the overlay build its HUD.
    events.run_started.emit("tester", "solo", 1);
    frame();
    auto* h = dynamic_cast<UiHud*>(overlay->hud.get());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->touch_on());

    // Here the answer about the modal comes from the overlay itself; the fixture's `modal` flag
    // plays no part.
    overlay->open("pause");
    frame();
    EXPECT_TRUE(overlay->modal_open());
    EXPECT_FALSE(h->touch_on());
    EXPECT_FALSE(h->btns.at("skill")->visible());
    // Removed by hand while the local loader still exists. The fixture's destructor knows only
    // `hud` and `player`, and this HUD belongs to the overlay.
    tree.root()->remove_child(overlay);
}

TEST(RoundBtnDraw, ReadinessShowsInTheArcAndTheInnerDisc) {
    RoundBtn b;
    // The button draws without a tree; the empty callback is enough, since nothing presses it.
    b.setup("s1", UiTheme::GEM, 24.0, {});
    b.ratio = 0.5;
    b.update_draw_list();
    const auto& cmds = b.draw_list().commands();
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].op, DrawOp::CIRCLE);
    EXPECT_DOUBLE_EQ(cmds[0].color.a, 0.45);
    EXPECT_EQ(cmds[1].op, DrawOp::POLYLINE);
    // Below READY the arc is darkened and the disc faint; at 1 the arc takes the full colour and
    // the disc grows stronger.
    EXPECT_EQ(cmds[1].color, UiTheme::GEM.darkened(0.4));
    EXPECT_EQ(b.draw_list().points(cmds[1]).size(), 49u);  // 48 segments over the half turn
    EXPECT_EQ(cmds[2].op, DrawOp::CIRCLE);
    EXPECT_DOUBLE_EQ(cmds[2].color.a, 0.2);

    b.ratio = 1.0;
    // Setting the ratio directly does not ask for a redraw, so the list is marked stale before it
    // is built again.
    b.queue_redraw();
    b.update_draw_list();
    const auto& ready = b.draw_list().commands();
    EXPECT_EQ(ready[1].color, UiTheme::GEM);
    EXPECT_DOUBLE_EQ(ready[2].color.a, 0.55);
    // Spell slots count from 0 but the caption names the key to press, so "s1" shows 2. An unknown
    // key gives a question mark.
    EXPECT_EQ(RoundBtn::caption("s1"), "2");
    EXPECT_EQ(RoundBtn::caption("zzz"), "?");
}

}  // namespace
}  // namespace fw
