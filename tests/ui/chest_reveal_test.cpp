/*
 * Plays chest reveals through the real overlay and checks their timing, input, pausing and
 * drawing. A test emits container_opened, the overlay makes a ChestReveal from the registered
 * scene, and the test then steps the tree frame by frame. Time runs on three tracks: game time,
 * which may be slowed, real time, which lands the slots, and a millisecond clock the tests can
 * move alone. Taps and keys go through the input router, and most need a frame afterwards before
 * their effect shows. The pause is shared with modals and other reveals, so several tests check
 * who lifts it.
 */
#include "ui/chest_reveal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/game.hpp"
#include "engine/input/input_map.hpp"
#include "engine/input/input_router.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/scene/resource_loader.hpp"
#include "feedback_fixture.hpp"
#include "ui/overlay.hpp"
#include "ui/overlay_parts.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {
namespace {

// Stands in for the level-up chooser, which the overlay reaches as a ChoicesView. It ignores the
// choices, because the tests need it only to lie on top of a reveal.
class Chooser : public Control, public ChoicesView {
public:
    Chooser() : Control("Chooser") {}
    void set_choices(const Var&) override {}
};

Var entry(const std::string& type, const std::string& id = "", int amount = 1) {
    return Var::dict({{"type", type}, {"id", id}, {"amount", amount}});
}

// The real overlay host making real reveals (on a fixed cycling seed), over a
// small catalogue whose trinkets cover the rarities that pop.
class ChestRevealTest : public test::FeedbackFixture {
protected:
    // The wiring follows an order: the services are filled in and the scenes registered before the
    // overlay is made from them. The overlay's own pointer can be put into the services only
    // afterwards, and the reveals, made later still, find it there.
    ChestRevealTest() {
        data.defs["weapons"].put(from_dict<WeaponDef>(Var::dict({{"id", "acornrang"}, {"max_level", 8}})));
        for (const char* r : {"common", "rare", "epic", "legendary", "evolution"}) {
            // Gives one trinket per rarity under a name the tests can build, such as "epic_charm".
            data.defs["trinkets"].put(
                from_dict<TrinketDef>(Var::dict({{"id", std::string(r) + "_charm"}, {"rarity", r}})));
        }
        tree.set_ui_context(&ctx);
        ctx.attach(router);
        ctx_map.add_action("ui_accept");
        ctx_map.action_add_event("ui_accept", InputEvent::key(Key::ENTER));
        ctx.set_input_map(&ctx_map);
        services.data = &data;
        services.icons = &icons;
        services.scenes = &scenes;
        services.translations = &translations;
        services.input_router = &router;
        // The clock reads now_ms, so a test can advance what depends on it without running a
        // frame.
        services.msec_clock = [this] { return now_ms; };
        // The factory runs once for each opened container, and the fixed 5 makes the icon cycling
        // repeatable.
        scenes.register_scene(CHEST_REVEAL_SCENE, [this] { return std::make_unique<ChestReveal>(services, 5); });
        scenes.register_scene(Overlay::LEVELUP_SCENE, [] { return std::make_unique<Chooser>(); });
        overlay = tree.root()->add_child(std::make_unique<Overlay>(services));
        services.overlay = overlay;
        events.sfx_request.connect([this](const std::string& name, Vec2) { sounds.push_back(name); });
        events.screen_shake.connect([this](double amount, double time) { shakes.push_back({amount, time}); });
        set_reduced_motion(false);
    }
    ~ChestRevealTest() override {
        Node* root = tree.root();
        while (root->get_child_count() > 0) root->remove_child(root->get_child(0));
        tree.set_ui_context(nullptr);
    }

    void start(std::string mode = "solo") { game.start_run("fox", mode, 5); }
    // Opens a container and returns the newest reveal, laid out.
    ChestReveal* open(const Var& loot) {
        events.container_opened.emit("chest", 0, loot);
        ChestReveal* r = nullptr;
        for (size_t i = 0; i < overlay->get_child_count(); ++i) {
            // A closed reveal can remain a child until a later frame frees it, so closed ones are
            // passed over. The last open child is the newest, and null means that none was opened.
            if (auto* c = dynamic_cast<ChestReveal*>(overlay->get_child(i)); c && c->is_open()) r = c;
        }
        // Lays the reveal out now, so that sizes and click positions can be read before the first
        // frame.
        if (r) r->update_layout();
        return r;
    }
    // Real seconds in steps of `step`, the game running at `scale`.
    void run(double seconds, double step = 0.01, double scale = 1.0) {
        tree.set_time_scale_effects(scale);
        // The 1e-9 keeps rounding from adding a step: 0.69 s in steps of 0.01 is 69 frames, not
        // 70.
        for (double t = 0.0; t < seconds - 1e-9; t += step) {
            // Adding 0.5 rounds to the nearest millisecond, so a product just under 10 does not
            // count as 9.
            now_ms += static_cast<int64_t>(step * 1000.0 + 0.5);
            // The first argument is game time and the second real time. At scale 0.25 a step of
            // 0.01 advances the game by 0.0025.
            tree.frame(step * scale, step);
        }
    }
    // True when something consumed the event, which is how the tests tell a key taken by the
    // reveal from one left to others.
    bool route(InputEvent e) {
        router.route(e);
        return e.is_handled();
    }
    void click(Vec2 at) {
        route(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        route(InputEvent::mouse_button(MouseButton::LEFT, at, false));
    }
    // The commands of the slot's drawing now.
    static std::vector<DrawCommand> drawn(ChestReveal::Slot& slot, DrawOp op) {
        // Redraws at once without a frame, so the commands reflect the present now_ms while the
        // reveal's own clock stands still.
        slot.queue_redraw();
        slot.update_draw_list();
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : slot.draw_list().commands())
            if (c.op == op) out.push_back(c);
        return out;
    }
    // A corner of the dim, clear of the stack in the middle.
    void tap() { click({5.0, 5.0}); }

    InputRouter router;
    InputMap ctx_map;
    // The members below depend on those above: game uses data, icons use data and game, and
    // services use game. Moving one up would hand out an object that is not built yet.
    Data data{files};
    test::NoProgression progression;
    Game game{events, tree, progression, nullptr, &data};
    RunIcons icons{textures, nullptr, &data, &settings, &translations, &game};
    ResourceLoader scenes;
    RunUiServices services{events, game, kit};
    Overlay* overlay = nullptr;
    std::vector<std::string> sounds;
    std::vector<std::pair<double, double>> shakes;
};

TEST_F(ChestRevealTest, SlotsLandOneAfterAnotherOnRealTimeEvenUnderSlowMotion) {
    // The same real times must come out at full speed and at quarter speed. Slots that followed
    // game time would take four times as long in the second pass.
    for (double scale : {1.0, 0.25}) {
        start();
        ChestReveal* r = open(Var::array({entry("gold", "", 5), entry("seeds", "", 2), entry("gold", "", 9)}));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(tree.is_paused());
        EXPECT_TRUE(r->paused_by_me());
        // -1 marks a slot that has not landed yet, so the time of its first landed frame is kept
        // and not overwritten.
        std::vector<double> landed(3, -1.0);
        double t = 0.0;
        while (t < 2.0 && landed[2] < 0.0) {
            run(0.01, 0.01, scale);
            t += 0.01;
            for (size_t i = 0; i < 3; ++i)
                if (landed[i] < 0.0 && r->slots()[i]->landed()) landed[i] = t;
        }
        // The first slot lands at 0.70 s and the others follow 0.32 s apart. The tolerance is one
        // step of 0.01 plus a little for rounding.
        EXPECT_NEAR(landed[0], 0.70, 0.011) << scale;
        EXPECT_NEAR(landed[1], 1.02, 0.011) << scale;
        EXPECT_NEAR(landed[2], 1.34, 0.011) << scale;
        EXPECT_TRUE(r->done());
        // The button has only begun to appear when the last slot lands; 0.2 s later it is opaque
        // and holds the focus.
        EXPECT_EQ(r->collect_button()->modulate().a < 1.0, true) << "fades in";
        run(0.2, 0.01, scale);
        EXPECT_DOUBLE_EQ(r->collect_button()->modulate().a, 1.0);
        EXPECT_TRUE(r->collect_button()->has_focus());
        r->collect_button()->activate();
        // Collecting lifts the pause at once, while the overlay's count drops after the next
        // frame.
        EXPECT_FALSE(tree.is_paused()) << scale;
        run(0.01);
        EXPECT_EQ(overlay->chest_reveals(), 0);
    }
}

TEST_F(ChestRevealTest, ReducedMotionLandsEverythingOnTheFirstFrameWithoutAWobble) {
    set_reduced_motion(true);
    start();
    ChestReveal* r = open(Var::array({entry("gold"), entry("heal", "", 30), entry("xp", "", 4)}));
    ASSERT_NE(r, nullptr);
    // One frame is enough, where full motion would need 0.70 s for the first slot alone.
    run(0.01);
    for (const ChestReveal::Slot* s : r->slots()) EXPECT_TRUE(s->landed());
    EXPECT_TRUE(r->done());
    ASSERT_NE(r->chest_icon(), nullptr);
    EXPECT_DOUBLE_EQ(r->chest_icon()->rotation(), 0.0);

    set_reduced_motion(false);
    // With motion back on, a new reveal shows that the chest does turn, so the zero above is not
    // merely its resting value.
    ChestReveal* moving = open(Var::array({entry("gold")}));
    run(0.1);
    EXPECT_NE(moving->chest_icon()->rotation(), 0.0);
}

TEST_F(ChestRevealTest, ATapLandsEverythingAndASecondTapCollects) {
    start();
    ChestReveal* r = open(Var::array({entry("gold"), entry("seeds"), entry("gems", "", 5)}));
    ASSERT_NE(r, nullptr);
    run(0.05);
    EXPECT_FALSE(r->slots()[0]->landed());
    // The hidden Collect button takes no press: a tap on it is a skip.
    click(r->collect_button()->global_rect().center());
    EXPECT_TRUE(r->is_open());
    // A skip moves the reveal's clock forward and nothing more. The slots land when the next frame
    // reads that clock, hence the short run before they are checked.
    EXPECT_DOUBLE_EQ(r->clock(), ChestReveal::SKIP_TO);
    run(0.01);
    for (const ChestReveal::Slot* s : r->slots()) EXPECT_TRUE(s->landed());
    EXPECT_TRUE(r->done());
    tap();
    EXPECT_FALSE(r->is_open());
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ChestRevealTest, TheConfirmKeyAndPadASkipAndCollectUnlessTheChooserIsOnTop) {
    for (bool pad : {false, true}) {
        start();
        ChestReveal* r = open(Var::array({entry("gold"), entry("seeds")}));
        ASSERT_NE(r, nullptr);
        run(0.01);
        auto press = [&] { return route(pad ? InputEvent::joy_button(JoyButton::A) : InputEvent::key(Key::ENTER)); };
        events.levelup_choices.emit(Var::array());
        ASSERT_NE(overlay->chooser.get(), nullptr);
        // The chooser lies above the reveal, so the press must pass by unhandled and must not skip
        // anything, which the next frame confirms.
        EXPECT_FALSE(press()) << "left to the chooser";
        run(0.01);
        EXPECT_FALSE(r->done());
        // queue_free takes effect at a later frame, so the chooser is still in the way until the
        // run that follows.
        overlay->chooser.get()->queue_free();
        run(0.01);

        EXPECT_TRUE(press()) << "consumed";
        run(0.01);
        EXPECT_TRUE(r->done());
        EXPECT_TRUE(press());
        EXPECT_FALSE(r->is_open()) << pad;
        // Lets the closed reveal go before the next pass opens its own.
        run(0.01);
    }
}

TEST_F(ChestRevealTest, RarityDecidesPopSoundsShakeAndRays) {
    struct Case {
        std::string trinket;
        double pop;
        std::vector<std::string> sounds;
        double shake;  // 0: none
        bool rays;
    };
    // Epic and legendary share the pop, the sounds and the rays, and differ in the strength of the
    // shake. An evolution gets the plain treatment of a rare despite its name, and a common
    // differs from a rare by its sound.
    const Case cases[] = {
        {"legendary_charm", 1.6, {"pickup_gem", "levelup"}, 4.0, true},
        {"epic_charm", 1.6, {"pickup_gem", "levelup"}, 2.5, true},
        {"evolution_charm", 1.0, {"pickup_gem"}, 0.0, false},
        {"rare_charm", 1.0, {"pickup_gem"}, 0.0, false},
        {"common_charm", 1.0, {"ui_click"}, 0.0, false},
    };
    start();
    for (const Case& c : cases) {
        sounds.clear();
        shakes.clear();
        ChestReveal* r = open(Var::array({entry("trinket", c.trinket)}));
        ASSERT_NE(r, nullptr);
        // Stops one frame before the landing at 0.70 s, so the next frame is the one that lands.
        // The pop is read straight after it, before it starts to decay.
        run(0.69);
        EXPECT_TRUE(sounds.empty()) << c.trinket;
        run(0.01);
        ASSERT_TRUE(r->slots()[0]->landed()) << c.trinket;
        EXPECT_DOUBLE_EQ(r->slots()[0]->pop(), c.pop) << c.trinket;
        EXPECT_EQ(sounds, c.sounds) << c.trinket;
        EXPECT_EQ(r->slots()[0]->rays(), c.rays) << c.trinket;
        if (c.shake > 0.0) {
            ASSERT_EQ(shakes.size(), 1u) << c.trinket;
            EXPECT_DOUBLE_EQ(shakes[0].first, c.shake);
            // The second number is the duration, which is the same for both rarities that shake.
            EXPECT_DOUBLE_EQ(shakes[0].second, 0.25);
        } else {
            EXPECT_TRUE(shakes.empty()) << c.trinket;
        }
        ChestReveal::Slot& slot = *r->slots()[0];
        const auto rays = drawn(slot, DrawOp::POLYGON);
        // The rays are eight polygons with one circle; the other rarities draw neither shape.
        EXPECT_EQ(rays.size(), c.rays ? 8u : 0u) << c.trinket;
        EXPECT_EQ(drawn(slot, DrawOp::CIRCLE).size(), c.rays ? 1u : 0u) << c.trinket;
        if (c.rays) {
            // The tip is copied before the next drawing, because a command only refers to points
            // held in the slot's draw list and drawn() rebuilds that list.
            const Vec2 tip = slot.draw_list().points(rays[0])[1];
            // Only the millisecond clock moves here, with no frame, so the rays must take their
            // angle from it.
            now_ms += 200;
            const auto later = drawn(slot, DrawOp::POLYGON);
            EXPECT_NE(slot.draw_list().points(later[0])[1], tip) << "the rays turn";
        }
        run(0.5);
        EXPECT_DOUBLE_EQ(r->slots()[0]->pop(), 0.0) << "decays";
        r->close();
        run(0.01);
    }
}

TEST_F(ChestRevealTest, CoopNeitherPausesNorUnpauses) {
    start("coop");
    ChestReveal* r = open(Var::array({entry("gold")}));
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(tree.is_paused());
    EXPECT_FALSE(r->paused_by_me());
    // A pause set by someone else while the reveal is up. Collecting must leave it, since in co-op
    // the reveal did not pause the game.
    tree.set_pause(true);
    r->tap();
    run(0.01);
    r->tap();
    EXPECT_FALSE(r->is_open());
    EXPECT_TRUE(tree.is_paused());
}

TEST_F(ChestRevealTest, ARevealOverAModalLeavesThePauseToWhateverRemains) {
    start();
    overlay->open("info", Var::dict({{"title", "Hi"}}));
    ASSERT_TRUE(tree.is_paused());
    ChestReveal* r = open(Var::array({entry("gold")}));
    ASSERT_NE(r, nullptr);
    // The modal had already paused the tree, so the reveal does not claim the pause as its own.
    EXPECT_FALSE(r->paused_by_me());

    // Collected while the modal is up: still paused for the modal.
    r->tap();
    run(0.01);
    r->tap();
    EXPECT_TRUE(tree.is_paused());
    overlay->modal.get()->close();
    run(0.01);
    EXPECT_FALSE(tree.is_paused());

    // The modal closing first keeps the pause for the reveal, which then lifts it.
    overlay->open("info", Var::dict({{"title", "Hi"}}));
    ChestReveal* second = open(Var::array({entry("gold")}));
    overlay->modal.get()->close();
    run(0.01);
    EXPECT_TRUE(tree.is_paused());
    second->close();
    // This reveal opened under the modal's pause and still lifts it. What counts at closing is
    // whether anything else remains open, not who paused first.
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ChestRevealTest, ResumingFromThePauseMenuOverARevealKeepsTheGameHeld) {
    start();
    ChestReveal* r = open(Var::array({entry("gold")}));
    ASSERT_NE(r, nullptr);
    overlay->open("pause");
    ASSERT_EQ(game.state(), Game::State::PAUSED);
    // Resuming from the game's side closes the pause menu and would normally unpause the tree, but
    // the open reveal holds it.
    game.resume();
    run(0.01);
    EXPECT_EQ(overlay->modal.get(), nullptr);
    EXPECT_TRUE(tree.is_paused()) << "the reveal is still up";
    r->close();
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ChestRevealTest, TwoRevealsKeepThePauseUntilTheLastIsCollected) {
    start();
    ChestReveal* first = open(Var::array({entry("gold")}));
    ChestReveal* second = open(Var::array({entry("seeds")}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(overlay->chest_reveals(), 2);
    EXPECT_TRUE(overlay->modal_open());
    first->close();
    EXPECT_TRUE(tree.is_paused());
    run(0.01);
    // Now nothing is left to hold the pause.
    second->close();
    EXPECT_FALSE(tree.is_paused());
}

TEST_F(ChestRevealTest, FiveOrMoreEntriesUseTheNarrowSpacing) {
    start();
    // Four entries are the last to get the wide gap of 10 and five the first to get 6, so both
    // sides of the limit are covered.
    const std::map<int, int> spacing = {{4, 10}, {5, 6}, {6, 6}};
    for (const auto& [n, sep] : spacing) {
        Var loot = Var::array();
        for (int i = 0; i < n; ++i) loot.push_back(entry("gold"));
        ChestReveal* r = open(loot);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->row()->get_theme_constant("separation"), sep) << n;
        EXPECT_EQ(r->slots().size(), static_cast<size_t>(n));
        // The tighter row takes its space from the gaps, not from the cards.
        EXPECT_GE(r->slots()[0]->size().x, ChestReveal::SLOT_SIZE.x);
        r->close();
    }
}

TEST_F(ChestRevealTest, ARunWithoutItemsStillCyclesTheRewardIcons) {
    start();
    ChestReveal* r = open(Var::array({entry("gold")}));
    ASSERT_NE(r, nullptr);
    const std::vector<TextureRef> expected = {icons.tex("stat", "gold"), icons.tex("stat", "seeds"),
                                              icons.tex("stat", "heal")};
    EXPECT_EQ(r->pool(), expected);
    run(0.2);
    ASSERT_FALSE(r->slots()[0]->landed());
    // At 0.2 s the slot is still cycling, so it must show some icon of the pool; which one depends
    // on the seed.
    const TextureRef shown = r->slots()[0]->shown();
    EXPECT_TRUE(shown == expected[0] || shown == expected[1] || shown == expected[2]);

    game.weapons["acornrang"] = 2;
    game.trinkets["rare_charm"] = 1;
    ChestReveal* owned = open(Var::array({entry("gold")}));
    // One weapon and one trinket come on top of the three reward icons, making 5, with the owned
    // items in front: weapons, then trinkets.
    ASSERT_EQ(owned->pool().size(), 5u);
    EXPECT_EQ(owned->pool()[0], icons.tex("weapon", "acornrang"));
    EXPECT_EQ(owned->pool()[1], icons.tex("trinket", "rare_charm"));
}

TEST_F(ChestRevealTest, DisplayRecordsOfEachKindOfEntry) {
    start();
    game.weapons["acornrang"] = 3;
    game.trinkets["epic_charm"] = 1;
    struct Case {
        Var entry;
        std::string name, sub, effect, rarity;
    };
    // The odd cases show the fallbacks. An entry without a type is gold, and 7.9 is cut to 7. A
    // bare string becomes a capitalised name with no amount. An unknown type keeps its amount but
    // has no worded effect. An owned weapon at level 3 reads "Lv 3", while level 1 and an item not
    // owned read "NEW!".
    const Case cases[] = {
        {entry("gems", "", 5), "Gems", "+5", "+5 gems", "rare"},
        {entry("gold", "", 25), "Gold", "+25", "+25 gold", "common"},
        {entry("xp", "", 40), "XP Burst", "+40", "+40 XP", "uncommon"},
        {entry("reroll", "", 1), "Reroll", "+1", "+1 level-up reroll", "uncommon"},
        {entry("heal", "", 30), "Heal", "+30 HP", "Restores 30 HP now", "uncommon"},
        {entry("moon_dust", "", 2), "Moon Dust", "+2", "+2", "common"},
        {Var::dict({{"amount", 7.9}}), "Gold", "+7", "+7 gold", "common"},
        {Var("lucky_coin"), "Lucky Coin", "", "", "common"},
        {entry("weapon", "acornrang"), "Acornrang", "Lv 3", "", "uncommon"},
        {entry("weapon", "mystery_bow"), "Mystery Bow", "NEW!", "", "common"},
        {entry("trinket", "epic_charm"), "Epic Charm", "NEW!", "", "epic"},
    };
    for (const Case& c : cases) {
        const ChestReveal::Info info = ChestReveal::display(c.entry, &icons, game);
        EXPECT_EQ(info.name, c.name) << c.entry.to_text();
        EXPECT_EQ(info.sub, c.sub) << c.entry.to_text();
        EXPECT_EQ(info.effect, c.effect) << c.entry.to_text();
        EXPECT_EQ(info.rarity, c.rarity) << c.entry.to_text();
        // Unknown kinds and items get a picture too, so a slot is not left empty.
        EXPECT_NE(info.tex, nullptr) << c.entry.to_text();
    }

    ChestReveal* r = open(Var::array({entry("gems", "", 5)}));
    // Just past the landing at 0.70 s, when the effect text appears.
    run(0.71);
    ASSERT_TRUE(r->slots()[0]->landed());
    EXPECT_TRUE(r->slots()[0]->effect_label()->is_visible_in_tree());
    EXPECT_EQ(r->slots()[0]->effect_label()->text(), "+5 gems");
    run(0.5);
    const auto frame = drawn(*r->slots()[0], DrawOp::RECT_OUTLINE);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].color, RunIcons::rarity_color("rare")) << "framed in the rare colour once the pop is over";
}

TEST_F(ChestRevealTest, NamesShrinkToFitTheCardAndAreCutByCharacterOnlyWhenTheyCannot) {
    // A stand-in font: every code point is half the size wide.
    const auto measure = [](std::string_view s, int size) {
        int n = 0;
        // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. Skipping them
        // counts characters, so a kana of three bytes counts as one.
        for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
        return n * size / 2;
    };
    struct Case {
        const char* name;
        const char* shown;
        int size;
    };
    // At size 16 a character is 8 wide, so nine take 72 of the 96. Fourteen would take 112 there
    // but 91 at size 13. The 21 characters of the German name take 115 even at 11, the smallest
    // size used, so it is cut to 14 and three dots: 17 characters, 93 wide. Cutting by bytes could
    // split an "ö" or a kana.
    const Case cases[] = {
        {"Dragonfly", "Dragonfly", 16},
        {"Feather Quiver", "Feather Quiver", 13},
        {"ドングリブーメランの大きな弓", "ドングリブーメランの大きな弓", 13},
        {"Große Eichel-Bö-Bö-Bö", "Große Eichel-B...", 11},
        {"ドングリブーメランの大きな弓と矢です", "ドングリブーメランの大きな弓...", 11},
    };
    for (const Case& c : cases) {
        const ChestReveal::FittedName f = ChestReveal::fit_name(c.name, 96.0, measure);
        EXPECT_EQ(f.text, c.shown) << c.name;
        EXPECT_EQ(f.size, c.size) << c.name;
        EXPECT_LE(measure(f.text, f.size), 96) << c.name;
    }
}

TEST_F(ChestRevealTest, ARevealOpenAtTheRunsEndStaysUntilCollected) {
    start();
    ChestReveal* r = open(Var::array({entry("gold")}));
    ASSERT_NE(r, nullptr);
    // The end of the run must not take the loot screen away. At 0.05 s nothing has landed, so it
    // still takes one tap to land the slot and another to collect.
    game.end_run("death");
    run(0.05);
    EXPECT_EQ(overlay->chest_reveals(), 1);
    EXPECT_TRUE(r->is_open());
    r->tap();
    run(0.01);
    r->tap();
    run(0.01);
    EXPECT_EQ(overlay->chest_reveals(), 0);
}

}  // namespace
}  // namespace fw
