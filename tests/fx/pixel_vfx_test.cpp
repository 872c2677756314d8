// The sprite-sheet kill effects: the per-frame kill budget, overkills, staged
// explosions, caps by tier, crowd rules, gibs, scorches, flash, vignette,
// intensity, embers and lightning.

#include "fx/pixel_vfx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "contracts/data.hpp"
#include "fx/fx_fixture.hpp"
#include "fx/hero_vfx.hpp"
#include "perf/perf.hpp"

namespace fw {
namespace {

// Stands in for the player's body. Its position is a plain field, so a test can move it between
// frames and see whether an effect follows.
class Body : public Node, public EffectBody {
public:
    Vec2 pos{200.0, 150.0};
    const Object* body_object() const override { return this; }
    Vec2 body_pos() const override { return pos; }
    std::string body_hero() const override { return "fox"; }
    std::string body_start_weapon() const override { return ""; }
    double body_area() const override { return 1.0; }
};

// Each test calls build() first, since fx is created there and not in a SetUp. The hub gets raw
// pointers to perf and data, which stay owned by the fixture.
class PixelVfxTest : public test::FxTest {
protected:
    // Swaps the loaded enemies and bosses for three known kinds, so a kill's tier depends only on
    // the id a test emits. The particle scale is set before the hub is created, and the fixed seed
    // makes the random draws repeat from run to run.
    void build(double particles = 1.0) {
        data = std::make_unique<Data>(*files);
        for (const char* kind : {"enemies", "bosses"}) data->defs[kind].clear();
        for (std::string tier : {"normal", "elite"}) {
            auto def = std::make_shared<EnemyDef>();
            def->id = "kind_" + tier;
            def->tier = tier;
            data->defs["enemies"].put(def);
        }
        auto boss = std::make_shared<BossDef>();
        boss->id = "big_boss";
        data->defs["bosses"].put(boss);
        perf = std::make_unique<Perf>(events, *settings);
        perf->particles = particles;
        fx = tree.root()->add_child(std::make_unique<Fx>(events, *settings, *game, perf.get(), data.get()));
        fx->rng.seed(5);
    }
    PixelVfx& pv() { return *fx->pixel_vfx(); }
    // Counts the waiting animations too: a staged one is already in the list with a negative t, so
    // a whole explosion can be counted in the frame of the kill.
    int count(PixelVfx::Sheet k) {
        return static_cast<int>(
            std::count_if(pv().anims().begin(), pv().anims().end(), [&](const auto& a) { return a.k == k; }));
    }
    std::unique_ptr<Data> data;
    std::unique_ptr<Perf> perf;
    Body body;
};

// The mark is set by the damage event, from the health the enemy is left with: -50 of 100 is
// marked, -49 is not. The kill event then uses the mark up, so damage has to be reported before
// the kill.
TEST_F(PixelVfxTest, EightNormalKillsAFrameExplodeAndOverkillsAlways) {
    build();
    test::FxWorld& w = make_world();
    EnemyState& st = w.add_enemy(99, {});
    st.max_hp = 100.0;
    st.hp = -50.0;
    pv().on_enemy_damaged(99);
    EXPECT_TRUE(pv().overkill_marked(99));
    // No step runs between these kills, so all twenty draw on one frame's budget and twelve get no
    // pop. The overkill that follows still explodes although the budget is spent.
    for (int i = 0; i < 20; ++i) events.enemy_killed.emit(i, "kind_normal", {}, "cap");
    EXPECT_EQ(count(PixelVfx::POP), 8);
    events.enemy_killed.emit(99, "kind_normal", {}, "cap");
    EXPECT_FALSE(pv().overkill_marked(99)) << "the mark goes with the kill";
    // The overkill: its pop, a fire burst and three satellite pairs.
    EXPECT_EQ(count(PixelVfx::POP), 8 + 1 + 3);
    EXPECT_EQ(count(PixelVfx::FIRE), 4);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 1.5);
    double delays[3];
    int j = 0;
    // A negative t is the time left before an animation starts. The burst at the kill itself has
    // no delay and is passed over, which leaves the three satellites, 0.07 s apart in the order
    // they were added.
    for (const auto& a : pv().anims())
        if (a.k == PixelVfx::FIRE && a.t < 0.0) delays[j++] = -a.t;
    ASSERT_EQ(j, 3);
    EXPECT_NEAR(delays[0], 0.07, 1e-9);
    EXPECT_NEAR(delays[2], 0.21, 1e-9);
    // A new frame, a new budget.
    step();
    events.enemy_killed.emit(30, "kind_normal", {}, "cap");
    EXPECT_EQ(pv().kills_this_frame(), 1);

    // Left at -49 of 100 the kill is ordinary.
    EnemyState& near = w.add_enemy(98, {});
    near.max_hp = 100.0;
    near.hp = -49.0;
    pv().on_enemy_damaged(98);
    EXPECT_FALSE(pv().overkill_marked(98));
}

// Everything is checked without a step, so no delay has run down and no flash has faded. The boss
// gives one fire burst at once and nine staged ones, the last of them 1.1 s after the kill.
TEST_F(PixelVfxTest, BossAndEliteKillsAreStagedWithFlashGibsAndScorch) {
    build();
    events.enemy_killed.emit(1, "big_boss", {}, "cap");
    EXPECT_EQ(count(PixelVfx::FIRE), 1 + 9);
    EXPECT_EQ(count(PixelVfx::SHOCK), 2);
    EXPECT_EQ(count(PixelVfx::POP), 9);
    EXPECT_DOUBLE_EQ(pv().flash_strength(), 0.6);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 7.0);
    EXPECT_EQ(pv().gibs().size(), 28u + 6u);
    ASSERT_EQ(pv().scorches().size(), 1u);
    EXPECT_DOUBLE_EQ(pv().scorches()[0].s, 112.0);
    double last = 0.0, second_shock = 0.0;
    for (const auto& a : pv().anims()) {
        last = std::max(last, -a.t);
        if (a.k == PixelVfx::SHOCK && a.t < 0.0) second_shock = -a.t;
    }
    EXPECT_NEAR(last, 1.1, 1e-9);
    EXPECT_NEAR(second_shock, 0.55, 1e-9);

    // In the same frame the elite adds its own six fire bursts to the boss's ten, but its flash
    // does not replace the one already showing.
    events.enemy_killed.emit(2, "kind_elite", {}, "cap");
    EXPECT_EQ(count(PixelVfx::FIRE), 10 + 1 + 5);
    EXPECT_DOUBLE_EQ(pv().flash_strength(), 0.6) << "the stronger flash holds";
    EXPECT_EQ(pv().flash_color().to_rgba8(), PixelVfx::WARM.to_rgba8());
}

// With particles at 0.35 the three caps shrink. A full list treats kills by rank: an ordinary pop
// is dropped, while a boss's animations push out older ones and the size stays at the cap.
TEST_F(PixelVfxTest, TheLowTierCapRefusesPopsWhileBigKillsDisplaceTheOldest) {
    build(0.35);
    EXPECT_EQ(pv().anim_cap(), 43);
    EXPECT_EQ(pv().gib_cap(), 82);
    EXPECT_EQ(pv().scorch_cap(), 27);
    // Fills the list exactly to its cap with stars that are still live when the kills come, as no
    // time passes.
    for (int i = 0; i < 43; ++i) pv().play(PixelVfx::STAR, {}, 5.0, 10.0);
    ASSERT_EQ(pv().anims().size(), 43u);
    events.enemy_killed.emit(1, "kind_normal", {}, "cap");
    EXPECT_EQ(count(PixelVfx::POP), 0);
    // All ten fire bursts get in at the cost of stars. The gib shares are cut to whole numbers one
    // by one: 1.75, 9.8 and 2.1 give 1 + 9 + 2 = 12, where cutting the sum of 13.65 would give 13.
    events.enemy_killed.emit(2, "big_boss", {}, "cap");
    EXPECT_EQ(pv().anims().size(), 43u);
    EXPECT_EQ(count(PixelVfx::FIRE), 10);
    // Gibs on this tier: the refused pop's kill still sheds int(5 x 0.35),
    // the boss int(28 x 0.35) and int(6 x 0.35).
    EXPECT_EQ(pv().gibs().size(), 1u + 9u + 2u);
}

// The two crowd rules start at different sizes: at 85 enemies the gibs are already down from 5 to
// 2 but the ring is still there, and at 90 the ring is gone too.
TEST_F(PixelVfxTest, CrowdsLoseTheShockRingAndShedFewerGibs) {
    build();
    test::FxWorld& w = make_world();
    const struct {
        int live;
        int shocks;
        size_t gibs;
    } cases[] = {{10, 1, 5}, {85, 1, 2}, {90, 0, 2}};
    for (const auto& c : cases) {
        w.count = c.live;
        // Runs a frame on the new enemy count before the kill. What earlier cases left behind may
        // still be live, so the checks below compare with the counts taken just before the kill.
        step();
        const int shocks = count(PixelVfx::SHOCK);
        const size_t gibs = pv().gibs().size();
        events.enemy_killed.emit(1, "kind_normal", {}, "cap");
        EXPECT_EQ(count(PixelVfx::SHOCK) - shocks, c.shocks) << c.live;
        // Gibs grow with intensity: 1 + 0.6 x live / 220.
        const double mult = 1.0 + 0.6 * pv().intensity;
        // The product is cut to a whole number: 5 x 1.027 gives 5 with 10 enemies, and 2 x 1.245
        // gives 2 with 90.
        EXPECT_EQ(pv().gibs().size() - gibs, static_cast<size_t>(c.gibs * mult)) << c.live;
    }
}

// The kill's y0 is the floor of a gib. Since y grows downwards, a gib above the floor has a
// smaller y, and none may sink below it.
TEST_F(PixelVfxTest, GibsBounceTwiceAndScorchesFade) {
    build();
    events.enemy_killed.emit(1, "kind_normal", {0.0, 0.0}, "cap");
    ASSERT_FALSE(pv().gibs().empty());
    const double floor_y = pv().gibs()[0].y0;
    run_for(0.65);
    ASSERT_FALSE(pv().gibs().empty());
    const auto& g = pv().gibs()[0];
    EXPECT_LE(g.p.y, floor_y + 1e-9);
    // How far a gib has come by 0.65 s depends on its random launch, so rest is checked only if it
    // has bounced twice. The position is copied first because the step may change the list.
    if (g.b >= 2) {
        const Vec2 at = g.p;
        step();
        EXPECT_EQ(pv().gibs()[0].p, at) << "after two bounces it lies still";
    }
    run_for(0.6);
    EXPECT_TRUE(pv().gibs().empty()) << "gone after at most 1.2 s";
    ASSERT_EQ(pv().scorches().size(), 1u);
    // About 1.25 s have passed, so this reaches 6 s with the scorch still there. The next 1.1 s
    // must see it gone.
    run_for(6.0 - 1.25);
    EXPECT_EQ(pv().scorches().size(), 1u);
    run_for(1.1);
    EXPECT_TRUE(pv().scorches().empty());
}

TEST_F(PixelVfxTest, SurgesAndBigCrowdsShowTheVignette) {
    build();
    test::FxWorld& w = make_world();
    events.stage_timeline_event.emit(Var::dict({{"type", "horde"}}));
    // The second event does not add to the surge: 3 s are left, not 6.
    events.stage_timeline_event.emit(Var::dict({{"type", "elite"}}));
    EXPECT_DOUBLE_EQ(pv().surge_left(), 3.0);
    run_for(2.5);
    EXPECT_GT(pv().vignette_alpha(), 0.0);
    EXPECT_LT(pv().vignette_alpha(), 0.42 * 0.55) << "fading in its last second";
    run_for(0.6);
    EXPECT_DOUBLE_EQ(pv().vignette_alpha(), 0.0);
    // A crowd this large keeps at least 0.5 s of surge on the clock however long it lasts. That is
    // half of the fading last second, hence the factor 0.5 in the expected alphas.
    w.count = 161;
    run_for(1.0);
    EXPECT_GE(pv().surge_left(), 0.5);
    EXPECT_GE(pv().vignette_alpha(), 0.5 * 0.18 - 1e-9);
    set("reduced_motion", true);
    EXPECT_DOUBLE_EQ(pv().vignette_alpha(), 0.5 * 0.3) << "steady under reduced motion";
    set("reduced_effects", true);
    EXPECT_DOUBLE_EQ(pv().vignette_alpha(), 0.0);
}

TEST_F(PixelVfxTest, LateRunsGetEmbersAndLightning) {
    build();
    test::FxWorld& w = make_world();
    w.count = 10;
    fx->hero_vfx()->take_body(body);
    step();
    EXPECT_TRUE(pv().embers().empty()) << "stage 1 with few enemies";
    // Stage 3 brings embers with the same ten enemies that gave none on stage 1.
    game->stage = 3;
    step();
    EXPECT_EQ(pv().embers().size(), static_cast<size_t>(16 + 40 * pv().intensity));
    // Stage 1 late by intensity: 100 enemies after 6 minutes.
    game->stage = 1;
    w.count = 100;
    game->run_time = 360.0;
    step();
    EXPECT_NEAR(pv().intensity, 100.0 / 220.0 + 0.3, 1e-9);
    EXPECT_FALSE(pv().embers().empty());

    // Forces the strike on the next step instead of waiting out the random interval.
    pv().bolt_timer = 0.0;
    const size_t scorches = pv().scorches().size();
    step();
    EXPECT_EQ(count(PixelVfx::BOLT), 1);
    EXPECT_EQ(pv().scorches().size(), scorches + 1);
    EXPECT_NEAR(pv().flash_strength(), 0.12, 1e-9);
    // A higher intensity brings bolts closer together. Here it is about 0.75, so the pace is 1.25
    // and the next bolt comes after roughly 2 to 4 s.
    const double pace = 0.5 + pv().intensity;
    EXPECT_GE(pv().bolt_timer, 2.5 / pace);
    EXPECT_LT(pv().bolt_timer, 5.0 / pace);

    set("reduced_effects", true);
    step();
    EXPECT_TRUE(pv().embers().empty());
}

// The settings are switched on a running hub and must take effect at the next kill or flash,
// without a rebuild.
TEST_F(PixelVfxTest, ReducedEffectsAndMotionCutFlashesAndExtras) {
    build();
    set("reduced_effects", true);
    events.enemy_killed.emit(1, "kind_normal", {}, "cap");
    EXPECT_EQ(pv().anims().size(), 1u) << "only the pop";
    events.enemy_killed.emit(2, "big_boss", {}, "cap");
    EXPECT_TRUE(pv().gibs().empty());
    EXPECT_TRUE(pv().scorches().empty());
    EXPECT_DOUBLE_EQ(pv().flash_strength(), 0.0);
    set("reduced_effects", false);
    set("reduced_motion", true);
    pv().flash(Color::WHITE, 0.5);
    EXPECT_DOUBLE_EQ(pv().flash_strength(), 0.0);
    set("reduced_motion", false);
    pv().flash(Color::WHITE, 0.6);
    // A flash loses 2.5 of strength per second, so 0.1 s costs 0.25. The following 0.2 s would
    // take it below zero, where it stops at 0.
    run_for(0.1);
    EXPECT_NEAR(pv().flash_strength(), 0.6 - 0.25, 0.03);
    run_for(0.2);
    EXPECT_DOUBLE_EQ(pv().flash_strength(), 0.0);
}

TEST_F(PixelVfxTest, LevelUpCrownsTheBodyAndFollowsIt) {
    build();
    events.level_up.emit(2);
    EXPECT_TRUE(pv().anims().empty()) << "no player";
    fx->hero_vfx()->take_body(body);
    events.level_up.emit(2);
    ASSERT_EQ(pv().anims().size(), 4u);
    EXPECT_EQ(pv().anims()[1].k, PixelVfx::RUNE);
    EXPECT_EQ(pv().anims()[1].sq, Vec2(1.0, 0.5));
    body.pos = {10.0, 20.0};
    step();
    EXPECT_EQ(pv().anims()[0].p, body.pos);
    // One frame of 1/60 s has already faded the flash from 0.18 to about 0.138.
    EXPECT_NEAR(pv().flash_strength(), 0.18 - 2.5 / 60.0, 1e-9);
}

// The surface is a child of the world, and the second frame must find the first one and not add
// another.
TEST_F(PixelVfxTest, EachRunWorldGetsOneGroundSurface) {
    build();
    test::FxWorld& w = make_world();
    step();
    step();
    EXPECT_EQ(w.get_child_count(), 1u);
}

}  // namespace
}  // namespace fw
