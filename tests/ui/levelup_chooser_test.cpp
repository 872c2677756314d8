/*
 * Tests the level-up chooser against a real Game: cards, keys, pad, lock, rerolls, adverts,
 * banishes, skips and closing. A test sets the charges, then open() starts a run and adds XP; Game
 * emits levelup_choices, and the fixture's handler builds or reuses a chooser and hands it the
 * list. Input goes through the router to the chooser, which acts on Game, and the test reads both.
 * Time is manual: the lock, the flip-in and the closing advance only when frame() moves the clock
 * and the tree. Charges must be set before open(), because a run takes them when it starts.
 */
#include "ui/levelup_chooser.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/data.hpp"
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
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "monetize/ads.hpp"
#include "online/remote_flags.hpp"
#include "support/test_folder.hpp"
#include "ui/controls.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"
#include "ui/run_widgets.hpp"
#include "ui/ui_kit.hpp"
#include "ui/ui_kit_rig.hpp"

namespace fw {
namespace {

// Supplies the stats a run starts with. Each call builds a new block from the public fields, so a
// changed field counts from the next start_run on and does not touch a block handed out earlier.
class Charges : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override {
        auto b = StatBlock::create();
        b->set_base(Stat::REROLLS, rerolls);
        b->set_base(Stat::BANISHES, banishes);
        b->set_base(Stat::SKIPS, skips);
        b->set_base(Stat::LUCK, luck);
        b->set_base(Stat::GOLD_GAIN, gold_gain);
        return b;
    }
    void record_run(const Var&) override {}
    double rerolls = 2.0;
    double banishes = 1.0;
    double skips = 1.0;
    double luck = 1.0;
    double gold_gain = 1.0;
};

// A run over six plain weapons, the run interface services and a stand-in
// for the overlay host: the first offer list of a level-up makes a chooser
// (unless one is open) and every list goes to it.
class LevelUpChooserTest : public ::testing::Test, protected test::UiKitRig {
protected:
    // Wires what the chooser reads through services before any run starts. ads, settings and
    // has_touchscreen are not set here; the tests that need them fill them in.
    LevelUpChooserTest() : UiKitRig("fw_levelup_chooser") {
        for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
            data.defs["weapons"].put(from_dict<WeaponDef>(Var::dict({{"id", id}, {"max_level", 8}})));
        }
        translations.add_table("en", Var::dict({{"LVL_MORE", "%d more waiting"}}));
        translations.set_locale("en");
        ctx.attach(router);
        // Binds an action to the physical D key, so a test can check that the focus follows the
        // action and not just the arrow keys.
        input.map().add_action("move_right");
        input.map().action_add_event("move_right", InputEvent::physical_key(Key::D));
        services.translations = &translations;
        services.data = &data;
        services.icons = &icons;
        services.input = &input;
        services.input_router = &router;
        // Reads now_ms at each call, so the lock runs on the test clock and not on real time.
        services.msec_clock = [this] { return now_ms; };
        events.levelup_choices.connect([this](const Var& offers) {
            // An open chooser is reused, so a pointer from open() stays good across rerolls,
            // banishes and queued level-ups. One that is closed or gone is replaced, and the weak
            // reference tells the tests when the tree has dropped it.
            if (!chooser.alive() || !chooser->is_open()) {
                auto c = std::make_unique<LevelUpChooser>(services);
                c->set_context(&ctx);
                chooser = WeakRef<LevelUpChooser>(tree.root()->add_child(std::move(c)));
            }
            chooser->set_choices(offers);
            // Places the cards at once: click() aims at their rectangles, and a test may click
            // before another frame has run.
            chooser->update_layout();
        });
        events.sfx_request.connect([this](const std::string& name, Vec2) { sounds.push_back(name); });
        // With reduced motion the cards skip the flip-in, so tests need not wait for it.
        // CardsFlipInUnlessMotionIsReduced switches this back off.
        settings.set_value("reduced_motion", true);
        // What registering the packaged screen does.
        game.set_levelup_chooser(true);
    }
    // Empties the tree while the members still exist. The tree belongs to the base class and
    // outlives them, so nodes left in it would be destroyed after the services, game and router
    // they work with.
    ~LevelUpChooserTest() override {
        Node* root = tree.root();
        while (root->get_child_count() > 0) root->remove_child(root->get_child(0));
    }

    // Gives the services an advert provider with a fixed clock and seed, so runs repeat exactly.
    // delay_s is how long an advert takes: with 0 the reward arrives within the press, with 1.0
    // the test has to run frames first. Each reported event name lands in ad_log, which is how a
    // test sees that an advert was really asked for.
    void make_ads(std::string platform, double delay_s = 0.0) {
        Ads::Options o;
        o.platform = std::move(platform);
        o.tree = &tree;
        o.no_plugin_delay_s = delay_s;
        o.clock = [] { return 1000.0; };
        o.seed = 3;
        ads = std::make_unique<Ads>(events, flags, o);
        ads->set_targeting({{}, [this](std::string_view name, const Var&) { ad_log.emplace_back(name); }});
        services.ads = ads.get();
    }
    // A run at its first level-up, shown once the lock has passed.
    LevelUpChooser* open(int64_t xp = 14) {
        // The default 14 XP opens one level-up; 203 queues several. The frame in pass_lock() also
        // runs the tree, so a caller that wants to see the locked state has to start the run
        // itself.
        game.start_run("fox", "solo", 5);
        game.add_xp(xp);
        pass_lock();
        return chooser.get();
    }
    // Moves both clocks together: now_ms for the lock, the tree for animations and closing. now_ms
    // goes first, so nodes processed in this frame already see the new time. Adding 0.5 before the
    // cast rounds to the nearest millisecond, so a product such as 309.9999 still counts as 310.
    void frame(double seconds = 0.05) {
        now_ms += static_cast<int64_t>(seconds * 1000.0 + 0.5);
        tree.frame(seconds, seconds);
    }
    // One frame of 310 ms. The lock is still on after 250 ms and off after 310 ms, as the first
    // test checks.
    void pass_lock() { frame(0.31); }
    // Returns whether someone consumed the event, which is not the same as whether it did
    // anything: R on a locked list is handled, yet spends no charge. Tests therefore check Game's
    // state as well.
    bool press(InputEvent e) {
        router.route(e);
        return e.is_handled();
    }
    bool key(Key k) { return press(InputEvent::key(k)); }
    bool pad(JoyButton b) { return press(InputEvent::joy_button(b)); }
    // A left click (press and release) on the card's middle.
    void click(const LevelUpCard& card) {
        // Needs a layout pass after the last list, which the levelup_choices handler provides. A
        // list given straight to set_choices() has had none until a frame or an update_layout()
        // call.
        const Vec2 at = card.global_rect().center();
        press(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        press(InputEvent::mouse_button(MouseButton::LEFT, at, false));
    }
    // Ids in card order, so ids()[1] belongs to the second card and the number key 2.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const Var& v : chooser->choices().as_array()) out.push_back(v.get("id").as_string());
        return out;
    }
    // Builds an offer by hand, for lists the seeded run would not reliably give. A plain offer
    // raises a weapon to level 2; an evolution sits at level 8, the max_level of the fixture's
    // weapons, and names its result, as "big_b" for "b".
    static Var offer(const std::string& id, bool evolve = false) {
        return Var::dict({{"type", "weapon"},
                          {"id", id},
                          {"level", evolve ? 8 : 2},
                          {"evolve", evolve},
                          {"is_new", false},
                          {"to", evolve ? "big_" + id : ""}});
    }

    InputRouter router;
    Input input;
    RemoteFlags flags;
    Data data{files};
    Charges charges;
    // Members are built in this order and destroyed in reverse. charges and data must stand above
    // game, and game above icons and services, because each is handed to the later ones by
    // reference or pointer.
    Game game{events, tree, charges, nullptr, &data};
    RunIcons icons{textures, nullptr, &data, &settings, &translations, &game};
    // Stays null unless make_ads() runs. Standing below flags, it is destroyed before the flags it
    // was given.
    std::unique_ptr<Ads> ads;
    RunUiServices services{events, game, kit};
    WeakRef<LevelUpChooser> chooser;
    int64_t now_ms = 5000;
    std::vector<std::string> sounds;
    std::vector<std::string> ad_log;
};

TEST_F(LevelUpChooserTest, ATapWithinTheLockDoesNothingAndTheSameTapAfterwardsPicks) {
    // Starts the run by hand, since open() would already have let the lock pass.
    game.start_run("fox", "solo", 5);
    game.add_xp(14);
    ASSERT_TRUE(chooser.alive());
    ASSERT_EQ(chooser->cards().size(), 3u);
    const std::string first = chooser->choices().at(0).get("id").as_string();

    frame(0.25);
    EXPECT_TRUE(chooser->_locked());
    click(*chooser->cards()[0]);
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
    EXPECT_TRUE(game.weapons.as_dict().empty());

    // 250 + 60 = 310 ms since the list appeared, now past the lock.
    frame(0.06);
    EXPECT_FALSE(chooser->_locked());
    click(*chooser->cards()[0]);
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_TRUE(game.has_weapon(first));
    EXPECT_EQ(sounds.back(), "ui_confirm");
}

// Luck sets the number of offers here: 1.0 gives three cards, 2.0 gives four. With three cards the
// key 4 is left unhandled and the level-up stays open; with four it picks the last card and the
// run goes on.
TEST_F(LevelUpChooserTest, NumberKeysPickTheirCardOnlyWhenItExists) {
    struct Case {
        double luck;
        size_t offers;
        bool fourth_picks;
    };
    for (const Case& c : {Case{1.0, 3, false}, Case{2.0, 4, true}}) {
        charges.luck = c.luck;
        LevelUpChooser* ch = open();
        ASSERT_EQ(ch->cards().size(), c.offers) << c.luck;
        const std::string last = ids().back();
        EXPECT_EQ(key(Key::KEY_4), c.fourth_picks) << c.luck;
        EXPECT_EQ(game.state() == Game::State::RUN, c.fourth_picks) << c.luck;
        if (c.fourth_picks) {
            EXPECT_TRUE(game.has_weapon(last));
        }
        frame();
    }
}

TEST_F(LevelUpChooserTest, KeysAndPadMoveTheFocusAndRunTheActions) {
    LevelUpChooser* ch = open();
    struct Step {
        InputEvent event;
        bool handled;
        int focus;
    };
    const Step steps[] = {
        {InputEvent::key(Key::LEFT), true, 2},        // wraps from the first to the last
        {InputEvent::key(Key::RIGHT), true, 0},       // and back
        {InputEvent::physical_key(Key::D), true, 1},  // the move action too
        {InputEvent::joy_button(JoyButton::DPAD_RIGHT), true, 2},
        {InputEvent::joy_button(JoyButton::DPAD_LEFT), true, 1},
        {InputEvent::key(Key::RIGHT, true, true), false, 1},  // a repeat is left alone
        {InputEvent::key(Key::ESCAPE), false, 1},             // not in banish mode: the pause key's
        {InputEvent::key(Key::Q), false, 1},
    };
    // The focus starts at 0 and goes 2, 0, 1, 2, 1 through the five handled moves, then stays at 1
    // for the three events left alone. The inner loop checks that exactly the card at that index
    // shows the focus.
    for (const Step& s : steps) {
        EXPECT_EQ(press(s.event), s.handled) << s.event.as_text();
        EXPECT_EQ(ch->focus_i(), s.focus) << s.event.as_text();
        for (const LevelUpCard* card : ch->cards()) EXPECT_EQ(card->focused(), card->idx() == s.focus);
    }

    EXPECT_TRUE(pad(JoyButton::Y));
    EXPECT_TRUE(ch->banish_mode());
    EXPECT_TRUE(pad(JoyButton::B));
    EXPECT_FALSE(ch->banish_mode());
    EXPECT_TRUE(pad(JoyButton::B));  // consumed even with nothing to leave
    EXPECT_TRUE(key(Key::B));
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_FALSE(ch->banish_mode());

    // The focused card is what accept picks.
    const std::string focused = ids()[1];
    EXPECT_TRUE(pad(JoyButton::A));
    EXPECT_TRUE(game.has_weapon(focused));
}

TEST_F(LevelUpChooserTest, FocusMovesWithoutCardsAreIgnored) {
    LevelUpChooser* ch = open();
    ch->set_choices(Var::array());
    EXPECT_FALSE(pad(JoyButton::DPAD_RIGHT));
    EXPECT_FALSE(key(Key::LEFT));
    EXPECT_EQ(ch->focus_i(), 0);
    // The empty list has locked the chooser again. Waiting it out makes sure the accept button
    // does nothing for want of cards and not because of the lock.
    pass_lock();
    EXPECT_TRUE(pad(JoyButton::A));  // nothing to pick: nothing happens
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
}

TEST_F(LevelUpChooserTest, TitleAndNoteFollowThePendingLevelUps) {
    // Levels 2 to 7 cost 203; the queue holds three of the six level-ups.
    LevelUpChooser* ch = open(203);
    ASSERT_EQ(game.level, 7);
    ASSERT_EQ(game.pending_levelups, 3);
    // The title counts up to the level being served, not the level reached: 7 - 3 pending + 1 = 5,
    // then 6, then 7. The note counts those behind the current one, so 3 pending reads "2 more
    // waiting" and the last one leaves it empty.
    const std::pair<std::string, std::string> expected[] = {
        {"LEVEL UP!  Lv 5", "2 more waiting"}, {"LEVEL UP!  Lv 6", "1 more waiting"}, {"LEVEL UP!  Lv 7", ""}};
    for (const auto& [title, note] : expected) {
        ASSERT_TRUE(chooser.alive());
        ASSERT_EQ(chooser.get(), ch);  // the same chooser serves the whole queue
        EXPECT_EQ(ch->title_label()->text(), title);
        EXPECT_EQ(ch->pending_label()->text(), note);
        // Each pick brings the next queued list, which is locked anew; without this wait the
        // following key 1 would be swallowed.
        pass_lock();
        EXPECT_TRUE(key(Key::KEY_1));
    }
    EXPECT_EQ(game.state(), Game::State::RUN);
    EXPECT_TRUE(chooser.alive());  // closes on the next frame
    frame();
    EXPECT_FALSE(chooser.alive());
}

TEST_F(LevelUpChooserTest, TextsOfTheButtonsAndTheHint) {
    LevelUpChooser* ch = open();
    // The numbers in brackets are the charges left, here the defaults 2, 1 and 1. The "1-3" in the
    // hint follows the three cards on show.
    EXPECT_EQ(ch->reroll_button()->text(), "Reroll (2)");
    EXPECT_EQ(ch->banish_button()->text(), "Banish (1)");
    EXPECT_EQ(ch->skip_button()->text(), "Skip +10 gold (1)");
    EXPECT_EQ(ch->hint_label()->text(), "1-3 pick   R reroll   B banish   S skip");
    ch->toggle_banish();
    EXPECT_EQ(ch->banish_button()->text(), "Cancel");
    EXPECT_EQ(ch->hint_label()->text(), "Choose a card to banish it for this run");
    ch->toggle_banish();
    services.has_touchscreen = [] { return true; };
    // Changing has_touchscreen notifies nobody. Focusing a card refreshes the texts, and on a
    // touchscreen the key hint is dropped.
    ch->_focus(1);
    EXPECT_EQ(ch->hint_label()->text(), "");
}

TEST_F(LevelUpChooserTest, EscapeLeavesBanishModeBeforeThePauseKeySeesIt) {
    // The global keys listen in the same early pass; the chooser must come first.
    services.settings = &settings;
    // Added before the chooser exists, so Controls is the earlier listener in the tree and the
    // chooser cannot win just by being first there.
    tree.root()->add_child(std::make_unique<Controls>(services));
    LevelUpChooser* ch = open();
    ASSERT_TRUE(key(Key::B));
    ASSERT_TRUE(ch->banish_mode());
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_FALSE(ch->banish_mode());
    EXPECT_TRUE(key(Key::KEY_1));  // a pick again, not a banish
    EXPECT_EQ(game.banishes_left, 1);
    EXPECT_EQ(game.weapons.as_dict().size(), 1u);
}

TEST_F(LevelUpChooserTest, WithoutBanishesTheButtonIsDisabledAndBDoesNothing) {
    charges.banishes = 0.0;
    LevelUpChooser* ch = open();
    EXPECT_TRUE(ch->banish_button()->disabled());
    // Tries both ways in, the key and the direct call, because the disabled button stops neither
    // of them by itself.
    key(Key::B);
    ch->toggle_banish();
    EXPECT_FALSE(ch->banish_mode());
    EXPECT_TRUE(ch->banish_button()->disabled());
    EXPECT_EQ(ch->hint_label()->text(), "1-3 pick   R reroll   B banish   S skip");
}

TEST_F(LevelUpChooserTest, BanishModeTintsEveryCardButSparesTheEvolution) {
    LevelUpChooser* ch = open();
    Var list = Var::array();
    list.push_back(offer("a"));
    list.push_back(offer("b", true));
    list.push_back(offer("c"));
    ch->set_choices(list);
    // set_choices() locked the new list, and the keys below have to reach it.
    pass_lock();
    ASSERT_TRUE(ch->cards()[1]->gold());
    // Both backgrounds are taken before banish mode starts, as the loop below compares against
    // them to see that each card changed its tint.
    const Color plain = ch->cards()[0]->background();
    const Color gold = ch->cards()[1]->background();

    EXPECT_TRUE(key(Key::B));
    ASSERT_TRUE(ch->banish_mode());
    const Color cross{1.0, 0.3, 0.35, 0.5};
    for (LevelUpCard* card : ch->cards()) {
        EXPECT_TRUE(card->banish());
        EXPECT_NE(card->background(), card->gold() ? gold : plain);
        // Rebuilds the card's draw commands by hand, because no frame is run after the switch to
        // banish mode. A cross shows up as a polyline in exactly this colour: cards 0 and 2 must
        // have one, the evolution must not.
        card->update_draw_list();
        bool crossed = false;
        for (const DrawCommand& cmd : card->draw_list().commands()) {
            if (cmd.op == DrawOp::POLYLINE && cmd.color == cross) crossed = true;
        }
        EXPECT_EQ(crossed, !card->gold()) << card->idx();
    }

    // The evolution cannot be banished; another card can, once.
    EXPECT_TRUE(key(Key::KEY_2));
    EXPECT_EQ(game.banishes_left, 1);
    EXPECT_TRUE(ch->banish_mode());
    EXPECT_TRUE(key(Key::KEY_1));
    EXPECT_EQ(game.banishes_left, 0);
    EXPECT_EQ(game.banished.size(), 1u);
    EXPECT_EQ(game.banished.at(0).as_string(), "a");
    EXPECT_EQ(sounds.back(), "ui_click");
    // A new list of the same size, out of banish mode, still in the level-up.
    EXPECT_FALSE(ch->banish_mode());
    EXPECT_EQ(ch->cards().size(), 3u);
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
}

TEST_F(LevelUpChooserTest, RerollSpendsACharge) {
    LevelUpChooser* ch = open();
    EXPECT_TRUE(key(Key::R));
    EXPECT_EQ(game.rerolls_left, 1);
    EXPECT_EQ(ch->cards().size(), 3u);
    EXPECT_EQ(ch->reroll_button()->text(), "Reroll (1)");
    EXPECT_TRUE(ch->_locked());  // the new list locks again
    // Handled but without effect: the list from the first reroll is still locked, so the count
    // stays at 1 and does not drop to 0.
    EXPECT_TRUE(key(Key::R));
    EXPECT_EQ(game.rerolls_left, 1);
}

// Runs the same press on two platforms. On "Linux" the advert pays out within the press, and the
// granted reroll is spent at once: one new list, and the count is back at 0. On "Web" no reward
// comes, so the list stays as it was and nothing is logged.
TEST_F(LevelUpChooserTest, RerollWithoutChargesAsksForAnAdvert) {
    for (const char* platform : {"Linux", "Web"}) {
        const bool watched = std::string(platform) != "Web";
        charges.rerolls = 0.0;
        make_ads(platform);
        ad_log.clear();
        LevelUpChooser* ch = open();
        EXPECT_EQ(ch->reroll_button()->text(), "Reroll (Ad)");
        const Var before = ch->choices();
        int lists = 0;
        // Connected after open(), so the run's first list is not counted and lists holds only what
        // the press causes.
        events.levelup_choices.connect(ch, [&lists](const Var&) { ++lists; });

        EXPECT_TRUE(pad(JoyButton::X));
        EXPECT_EQ(game.rerolls_left, 0) << platform;
        EXPECT_EQ(lists, watched ? 1 : 0) << platform;
        EXPECT_EQ(ch->cards().size(), 3u);
        if (!watched) {
            EXPECT_EQ(ch->choices(), before);
        }
        EXPECT_EQ(!ad_log.empty(), watched) << platform;
        EXPECT_EQ(game.state(), Game::State::LEVELUP);
        // Ends the run and lets the chooser close, so the next round starts with a new one.
        game.end_run("quit");
        frame();
    }
}

// With no charge left, the advert reroll is offered only while adverts can
// play; a charge shows the button whatever the flag says.
TEST_F(LevelUpChooserTest, TheAdvertRerollGoesWhileTheFlagHasAdvertsOff) {
    // Three runs cover the cases: no charge with the flag off hides the button, one charge with
    // the flag still off shows "Reroll (1)", and no charge with the flag on shows "Reroll (Ad)".
    charges.rerolls = 0.0;
    make_ads("Linux");
    flags.set(RemoteFlags::ADS, false);
    LevelUpChooser* ch = open();
    EXPECT_FALSE(ch->reroll_button()->visible());
    game.end_run("quit");
    frame();

    charges.rerolls = 1.0;
    ch = open();
    EXPECT_TRUE(ch->reroll_button()->visible());
    EXPECT_EQ(ch->reroll_button()->text(), "Reroll (1)");
    game.end_run("quit");
    frame();

    charges.rerolls = 0.0;
    flags.set(RemoteFlags::ADS, true);
    ch = open();
    EXPECT_TRUE(ch->reroll_button()->visible());
    EXPECT_EQ(ch->reroll_button()->text(), "Reroll (Ad)");
}

TEST_F(LevelUpChooserTest, PressesWhileTheAdvertPlaysAreIgnored) {
    charges.rerolls = 0.0;
    make_ads("Linux", 1.0);
    LevelUpChooser* ch = open();
    const Var before = ch->choices();
    int lists = 0;
    events.levelup_choices.connect(ch, [&lists](const Var&) { ++lists; });
    EXPECT_TRUE(key(Key::R));
    ASSERT_TRUE(ch->ad_pending());
    // Half of the advert's one second, and also past the 310 ms that clear the lock. The presses
    // below are therefore dropped because the advert is pending, not because the cards are locked.
    frame(0.5);
    key(Key::KEY_1);
    key(Key::S);
    key(Key::B);
    key(Key::R);
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
    EXPECT_EQ(game.skips_left, 1);
    EXPECT_FALSE(ch->banish_mode());
    EXPECT_EQ(ch->choices(), before);
    EXPECT_EQ(lists, 0);

    // About 0.5 s of the advert is left. The cap of 12 frames, 1.2 s, makes a stuck advert fail
    // the test instead of hanging it.
    for (int i = 0; i < 12 && ch->ad_pending(); ++i) frame(0.1);
    EXPECT_FALSE(ch->ad_pending());
    EXPECT_EQ(game.rerolls_left, 0);  // granted by the advert, spent by the one reroll
    EXPECT_EQ(lists, 1);
}

TEST_F(LevelUpChooserTest, AnAdvertThatEndsAfterTheChooserClosedChangesNothing) {
    charges.rerolls = 0.0;
    make_ads("Linux", 1.0);
    LevelUpChooser* ch = open();
    ch->reroll();
    ASSERT_TRUE(ch->ad_pending());
    game.end_run("death");
    // 1.5 s in all, past the advert's one second. The chooser goes in the first frame, so the
    // advert ends with nobody left to take the reroll and the count stays at 0.
    for (int i = 0; i < 15; ++i) frame(0.1);
    EXPECT_FALSE(chooser.alive());
    EXPECT_EQ(game.rerolls_left, 0);
}

TEST_F(LevelUpChooserTest, SkipPaysTheShownRewardTimesGoldGain) {
    charges.gold_gain = 1.5;
    LevelUpChooser* ch = open();
    // The reward shown is 10 gold per stage, so stage 3 gives 30. Gold gain is applied only on
    // payment and never in the text: 30 * 1.5 = 45.
    game.stage = 3;
    ch->_focus(0);  // refreshes the texts for the new stage
    EXPECT_EQ(ch->skip_reward(), 30);
    EXPECT_EQ(ch->skip_button()->text(), "Skip +30 gold (1)");
    const int64_t gold = game.gold;
    EXPECT_TRUE(key(Key::S));
    EXPECT_EQ(game.gold - gold, 45);
    EXPECT_EQ(game.skips_left, 0);
    EXPECT_EQ(game.state(), Game::State::RUN);
}

TEST_F(LevelUpChooserTest, ARefusedSkipPaysNothing) {
    LevelUpChooser* ch = open();
    // The run ended this frame: the chooser is still up, Game no longer in a level-up.
    game.end_run("death");
    // Read after end_run(), so the comparison covers the skip alone.
    const int64_t gold = game.gold;
    ch->skip();
    EXPECT_EQ(game.skips_left, 1);
    EXPECT_EQ(game.gold, gold);

    // Out of skips the button is disabled and the key does nothing.
    charges.skips = 0.0;
    ch = open();
    EXPECT_TRUE(ch->skip_button()->disabled());
    key(Key::S);
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
}

TEST_F(LevelUpChooserTest, FocusStaysOnTheThirdCardAcrossRerollsAndBanishes) {
    LevelUpChooser* ch = open();
    key(Key::RIGHT);
    key(Key::RIGHT);
    ASSERT_EQ(ch->focus_i(), 2);
    key(Key::R);
    EXPECT_EQ(ch->focus_i(), 2);
    EXPECT_TRUE(ch->cards()[2]->focused());
    // The reroll locked the cards again, and the click below would be ignored without this wait.
    pass_lock();
    key(Key::B);
    click(*ch->cards()[0]);  // banishes the first card; the focus stays on the third
    ASSERT_EQ(game.banishes_left, 0);
    EXPECT_EQ(ch->focus_i(), 2);
    EXPECT_TRUE(ch->cards()[2]->focused());
    // A shorter list clamps it.
    Var two = Var::array();
    two.push_back(offer("a"));
    two.push_back(offer("b"));
    // Index 2 does not exist in a list of two, so the focus falls back to the last card, index 1.
    ch->set_choices(two);
    EXPECT_EQ(ch->focus_i(), 1);
    EXPECT_TRUE(ch->cards()[1]->focused());
}

TEST_F(LevelUpChooserTest, ClosesOutsideALevelUp) {
    // Put into the tree directly, with no run started, so the first frame finds Game outside a
    // level-up and closes it.
    auto made = std::make_unique<LevelUpChooser>(services);
    WeakRef<LevelUpChooser> early(tree.root()->add_child(std::move(made)));
    frame();
    EXPECT_FALSE(early.alive());  // as at a run's start, when no level-up is open

    LevelUpChooser* ch = open();
    game.end_run("death");
    // Ending the run does not close the chooser at once; it notices the changed state in its next
    // frame.
    EXPECT_TRUE(ch->is_open());
    frame();
    EXPECT_FALSE(chooser.alive());
}

TEST_F(LevelUpChooserTest, CardsFlipInUnlessMotionIsReduced) {
    settings.set_value("reduced_motion", false);
    LevelUpChooser* ch = open();
    // open() has already run 310 ms of the first flip. Giving the same list again restarts it from
    // zero, so the start values can be seen.
    ch->set_choices(game.choices);
    const std::vector<LevelUpCard*> cards = ch->cards();
    EXPECT_EQ(cards[0]->scale().x, 0.0);
    EXPECT_EQ(cards[2]->modulate().a, 0.0);
    frame(0.05);
    EXPECT_GT(cards[0]->scale().x, 0.0);
    EXPECT_EQ(cards[2]->scale().x, 0.0);  // still waiting for its turn
    // 550 ms in total, enough for the last card to finish its turn too.
    frame(0.5);
    for (const LevelUpCard* card : cards) {
        EXPECT_DOUBLE_EQ(card->scale().x, 1.0);
        EXPECT_DOUBLE_EQ(card->modulate().a, 1.0);
    }
}

TEST_F(LevelUpChooserTest, CardTextsFollowTheOffer) {
    LevelUpChooser* ch = open();
    Var list = Var::array();
    list.push_back(offer("a"));
    list.push_back(offer("b", true));
    Var fresh = offer("c");
    fresh["is_new"] = true;
    fresh["level"] = 1;
    list.push_back(fresh);
    list.push_back(Var::dict({{"type", "stat"}, {"id", "gold"}, {"level", 1}}));
    // Four cards although luck is 1.0: set_choices() shows the list it gets. The tag depends on
    // the offer: level 2 reads "Lv 1 > 2", an evolution or a new weapon replaces the levels with
    // its own word, and a stat reads "BONUS" and has no kind word.
    ch->set_choices(list);
    const std::vector<LevelUpCard*> cards = ch->cards();
    ASSERT_EQ(cards.size(), 4u);
    EXPECT_EQ(cards[0]->tag_text(), "Lv 1 > 2");
    EXPECT_EQ(cards[1]->tag_text(), "EVOLUTION");
    EXPECT_EQ(cards[2]->tag_text(), "NEW!");
    EXPECT_EQ(cards[3]->tag_text(), "BONUS");
    EXPECT_EQ(cards[0]->kind_word(), "weapon");
    EXPECT_EQ(cards[3]->kind_word(), "");
}

TEST_F(LevelUpChooserTest, RegisteringTheScreenStopsTheAutomaticPick) {
    ResourceLoader scenes;
    scenes.set_force_synchronous(true);
    // Undoes the fixture's own setting, so that a true value below can only come from registering
    // the scene.
    game.set_levelup_chooser(false);
    EXPECT_FALSE(game.has_levelup_chooser());
    register_levelup_scene(scenes, services);
    EXPECT_TRUE(game.has_levelup_chooser());
    // This chooser never joins the tree; it only proves what the scene builds. The level-up below
    // is shown by the one from the fixture's handler.
    std::unique_ptr<Node> built = scenes.load(LEVELUP_SCENE);
    EXPECT_NE(dynamic_cast<LevelUpChooser*>(built.get()), nullptr);
    EXPECT_NE(dynamic_cast<ChoicesView*>(built.get()), nullptr);

    game.start_run("fox", "solo", 5);
    game.add_xp(14);
    for (int i = 0; i < 40; ++i) frame();  // two seconds: far past the automatic pick's delay
    EXPECT_EQ(game.state(), Game::State::LEVELUP);
}

}  // namespace
}  // namespace fw
