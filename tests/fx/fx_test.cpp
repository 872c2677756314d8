#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contracts/damage.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/particles_2d.hpp"
#include "fx/fx_fixture.hpp"
#include "perf/perf.hpp"

namespace fw {
namespace {

using test::FxTest;

// --- Time control -----------------------------------------------------------------

TEST_F(FxTest, HitstopHoldsTheScaleForRealTimeAndExtends) {
    make_fx();
    fx->hitstop(0.05);
    step(0.02);
    EXPECT_DOUBLE_EQ(tree.time_scale(), Fx::HITSTOP_SCALE);
    // A longer request extends the running one; a shorter one does not cut it.
    fx->hitstop(0.1);
    fx->hitstop(0.01);
    run_for(0.08, 0.01);  // 0.1 s real since the first request: still frozen
    EXPECT_DOUBLE_EQ(tree.time_scale(), Fx::HITSTOP_SCALE);
    run_for(0.03, 0.01);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 1.0);
}

TEST_F(FxTest, TheEffectsFactorLeavesAToolsBaseSpeedAlone) {
    make_fx();
    tree.set_time_scale_base(4.0);
    fx->hitstop(0.05);
    step(0.02);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 4.0 * Fx::HITSTOP_SCALE);
    // Real time still counts: 0.05 s of frozen frames end it despite the base.
    run_for(0.05, 0.01);
    EXPECT_DOUBLE_EQ(tree.time_scale_effects(), 1.0);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 4.0);
}

TEST_F(FxTest, SlowMotionTakesTheLatestScaleAndTheLongerTimeAndWaitsForHitstop) {
    make_fx();
    fx->slowmo(0.25, 1.0);
    fx->slowmo(0.35, 0.5);
    step(0.01);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 0.35);
    fx->hitstop(0.05);
    step(0.01);
    EXPECT_DOUBLE_EQ(tree.time_scale(), Fx::HITSTOP_SCALE);
    const double slow_left = fx->slowmo_left();
    run_for(0.05, 0.01);
    // The freeze did not eat into the slow motion.
    EXPECT_DOUBLE_EQ(tree.time_scale(), 0.35);
    EXPECT_NEAR(fx->slowmo_left(), slow_left, 1e-9);
    run_for(1.0, 0.01);
    EXPECT_DOUBLE_EQ(tree.time_scale(), 1.0);
}

TEST_F(FxTest, RunEndedRestoresTimeAtOnceAndStopsTheWeather) {
    make_fx();
    fx->slowmo(0.3, 2.0);
    fx->hitstop(1.0);
    fx->set_weather("rain");
    step();
    ASSERT_DOUBLE_EQ(tree.time_scale(), Fx::HITSTOP_SCALE);
    ASSERT_TRUE(fx->is_raining());
    events.run_ended.emit(Var::dict());
    EXPECT_DOUBLE_EQ(tree.time_scale(), 1.0);
    EXPECT_EQ(fx->hitstop_left(), 0.0);
    EXPECT_EQ(fx->slowmo_left(), 0.0);
    EXPECT_FALSE(fx->is_raining());
    EXPECT_FALSE(fx->weather()->emitting());
    step();
    EXPECT_DOUBLE_EQ(tree.time_scale(), 1.0);
}

TEST_F(FxTest, ReducedMotionDropsFreezesAndQuartersTheShake) {
    set("reduced_motion", true);
    set("screenshake", 0.8);
    make_fx();
    fx->hitstop(0.5);
    fx->slowmo(0.3, 1.0);
    step();
    EXPECT_DOUBLE_EQ(tree.time_scale(), 1.0);
    fx->shake(4.0, 0.2);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 4.0 * 0.8 * 0.25);
}

// --- Shake ------------------------------------------------------------------------

TEST_F(FxTest, ShakeReplacementRule) {
    make_fx();
    fx->shake(6.0, 1.0);
    fx->shake(2.0, 1.0);  // weaker than the fresh 6: ignored
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 6.0);

    run_for(1.1, 0.01);  // over
    fx->shake(2.0, 1.0);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 2.0);
    run_for(0.5, 0.01);  // the 2 has faded to about 1
    fx->shake(1.5, 0.3);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 1.5);
    EXPECT_DOUBLE_EQ(fx->shake_duration(), 0.3);
    fx->shake(6.0, 0.0);  // replaces, and a zero duration still lasts 0.01 s
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 6.0);
    EXPECT_DOUBLE_EQ(fx->shake_duration(), 0.01);
}

TEST_F(FxTest, ShakeSettingZeroGivesNoShakeFromAnySource) {
    set("screenshake", 0.0);
    make_fx();
    fx->shake(5.0);
    events.screen_shake.emit(5.0, 0.5);
    events.player_damaged.emit(3.0, "bat");
    EXPECT_EQ(fx->shake_amplitude(), 0.0);
}

TEST_F(FxTest, ShakeMovesTheCurrentCameraWithinItsStrengthThenReturnsIt) {
    set("screenshake", 0.5);
    make_fx();
    auto* cam = tree.root()->add_child(std::make_unique<Camera2D>());
    cam->make_current();
    // The event goes through the same rule: scaled once by the setting.
    events.screen_shake.emit(8.0, 0.1);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 4.0);
    bool moved = false;
    for (int i = 0; i < 5; ++i) {
        step(0.01);
        const double s = 4.0 * fx->shake_time_left() / 0.1 + 1e-9;
        EXPECT_LE(std::abs(cam->shake().x), s + 4.0 * 0.01 / 0.1);
        EXPECT_LE(std::abs(cam->shake().y), s + 4.0 * 0.01 / 0.1);
        moved = moved || cam->shake() != Vec2{};
    }
    EXPECT_TRUE(moved);
    run_for(0.1, 0.01);
    EXPECT_EQ(cam->shake(), Vec2{});
    EXPECT_EQ(cam->offset(), Vec2{});
    EXPECT_EQ(fx->shake_amplitude(), 0.0);
}

// --- Damage numbers ---------------------------------------------------------------

class FxNumbersTest : public FxTest {
protected:
    void hit(int64_t id, double amount, bool crit = false, const std::string& element = "") {
        DamageInfo info = DamageInfo::make(amount, "sword", {}, 0.0, crit);
        info.element = element;
        events.enemy_damaged.emit(id, info, amount);
        events.damage_number.emit({100.0, 100.0}, amount, crit);
    }
};

TEST_F(FxNumbersTest, HitsOnOneTargetMergeWithinTheComboWindow) {
    make_fx();
    hit(5, 10.0);
    run_for(0.2);
    hit(5, 12.5);
    run_for(0.2);
    hit(5, 7.0);
    EXPECT_EQ(visible_texts(), 1);
    EXPECT_EQ(last_text()->text, "29");
    EXPECT_EQ(last_text()->tid, 5);
    // Another target, and the same one after the window, start new numbers.
    hit(6, 3.0);
    EXPECT_EQ(visible_texts(), 2);
    run_for(0.5);
    hit(5, 4.0);
    EXPECT_EQ(last_text()->text, "4");
    // The newest number of a target takes its hits, not an older one still fading.
    hit(5, 1.0);
    EXPECT_EQ(last_text()->text, "5");
    // A direct call without a preceding hit has no target and never merges.
    fx->damage_number({0.0, 0.0}, 4.0);
    EXPECT_EQ(last_text()->tid, -1);
}

TEST_F(FxNumbersTest, ACritMergedIntoANumberTurnsItGoldAndShakes) {
    make_fx();
    hit(5, 10.0);
    step();
    ASSERT_EQ(fx->shake_amplitude(), 0.0);
    hit(5, 20.0, true);
    const FxTextSlot& s = *last_text();
    EXPECT_EQ(visible_texts(), 1);
    EXPECT_EQ(s.text, "30!");
    EXPECT_TRUE(s.crit);
    EXPECT_EQ(s.col, Fx::ACCENT);
    EXPECT_EQ(s.pa, 0.0);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 1.5);
    EXPECT_DOUBLE_EQ(fx->shake_duration(), 0.08);
    // Later merges keep the "!".
    hit(5, 1.0);
    EXPECT_EQ(s.text, "31!");
}

TEST_F(FxNumbersTest, ColourFollowsElementThenSize) {
    make_fx();
    hit(1, 5.0, false, "fire");
    EXPECT_EQ(last_text()->col, Color::from_hex("ff8a4a").lightened(0.25));
    hit(2, 5.0, false, "mud");  // not in the palette
    EXPECT_EQ(last_text()->col, Color::WHITE);
    hit(3, 55.0);  // big for an average of 10, and at least 50
    EXPECT_EQ(last_text()->col, Fx::WARN);
    EXPECT_DOUBLE_EQ(last_text()->life, 0.95);
}

TEST_F(FxNumbersTest, SettingOffHidesOrdinaryNumbersButNotCrits) {
    set("show_damage_numbers", false);
    make_fx();
    hit(1, 5.0);
    EXPECT_EQ(visible_texts(), 0);
    hit(1, 5.0, true);
    EXPECT_EQ(visible_texts(), 1);
    EXPECT_EQ(last_text()->text, "5!");
}

TEST_F(FxNumbersTest, CrowdThrottleDropsSmallOrdinaryHitsOnly) {
    make_fx();
    for (int i = 0; i < 91; ++i) fx->damage_number({0.0, 0.0}, 10.0);
    step();
    ASSERT_EQ(fx->active_texts(), 91);
    const int before = fx->next_num();
    fx->damage_number({0.0, 0.0}, 5.0);  // below the average of 10
    EXPECT_EQ(fx->next_num(), before);
    fx->damage_number({0.0, 0.0}, 5.0, true);
    EXPECT_EQ(fx->next_num(), before + 1);
    fx->damage_number({0.0, 0.0}, 40.0);  // big
    EXPECT_EQ(fx->next_num(), before + 2);
}

TEST_F(FxNumbersTest, TheRingReusesTheOldestSlotAndShrinksOnTheLowTier) {
    make_fx();
    hit(9, 1.0);  // slot 0 belongs to enemy 9
    for (int i = 1; i < Fx::NUM_CAP; ++i) fx->pop_text({0.0, 0.0}, "x");
    EXPECT_EQ(fx->next_num(), 0);
    fx->pop_text({0.0, 0.0}, "151st");
    EXPECT_EQ(fx->texts()[0].text, "151st");
    // Enemy 9's number is gone, so its next hit starts a number of its own.
    hit(9, 2.0);
    EXPECT_EQ(fx->texts()[1].text, "2");
}

TEST_F(FxTest, LowTierRingUsesFortySlots) {
    set("quality", "low");
    Perf perf(events, *settings, PerfPlatform{false, {}, {}, {}});
    ASSERT_EQ(perf.damage_numbers, 40);
    make_fx(&perf);
    for (int i = 0; i < 45; ++i) fx->pop_text({0.0, 0.0}, std::to_string(i));
    EXPECT_EQ(fx->texts()[0].text, "40");
    EXPECT_EQ(fx->texts()[4].text, "44");
    EXPECT_FALSE(fx->texts()[40].visible);
    // The tier also has no weather.
    fx->set_weather("rain");
    EXPECT_FALSE(fx->is_raining());
    EXPECT_FALSE(fx->weather()->emitting());
}

TEST_F(FxTest, NumbersRiseBounceAndFadeOnRealTime) {
    make_fx();
    fx->damage_number({50.0, 50.0}, 10.0);
    const FxTextSlot& s = *last_text();
    const double y0 = s.y0;
    fx->hitstop(1.0);  // a freeze must not hold the numbers
    double highest = y0;
    for (int i = 0; i < 50; ++i) {
        step();
        if (!s.visible) break;
        highest = std::min(highest, s.p.y);
        EXPECT_LE(s.p.y, y0 + 8.0 + 1e-9);
        EXPECT_GT(s.opacity, 0.0);
    }
    EXPECT_LT(highest, y0 - 10.0);
    EXPECT_TRUE(s.bounce);
    EXPECT_FALSE(s.visible);  // 0.75 s of real time ended it inside 50 frames
}

// --- Bursts, reactions, night -----------------------------------------------------

TEST_F(FxTest, BurstsScaleWithTheParticleFactorAndCycleTheRing) {
    set("quality", "low");
    Perf perf(events, *settings, PerfPlatform{false, {}, {}, {}});
    make_fx(&perf);
    Particles2D* first = fx->_burst({10.0, 10.0}, Color::WHITE, 10, 50.0, 0.5, 1.0);
    EXPECT_EQ(first->amount(), 3);  // int(10 x 0.35)
    fx->hit({0.0, 0.0});            // 3 x 0.35 rounds down, but never below one
    EXPECT_EQ(fx->emitter(1)->amount(), 1);
    for (int i = 2; i < Fx::PART_CAP; ++i) fx->hit({0.0, 0.0}, "crit");
    EXPECT_EQ(fx->next_part(), 0);
    EXPECT_EQ(fx->_burst({0.0, 0.0}, Color::WHITE, 20, 50.0, 0.5, 1.0), first);
}

TEST_F(FxTest, BossArrivalShakesAndAnnouncesOnlyForARealSpawn) {
    make_fx();
    events.boss_spawned.emit("grumble", 0);
    events.boss_spawned.emit("grumble", -1);
    EXPECT_EQ(fx->shake_amplitude(), 0.0);
    EXPECT_EQ(visible_texts(), 0);
    events.boss_spawned.emit("grumble", 12);
    EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 6.0);
    EXPECT_EQ(last_text()->text, "A Grumble approaches!");
    // No player: the announcement sits 40 px above the world origin.
    EXPECT_EQ(last_text()->pos, Vec2(0.0, -40.0));
}

TEST_F(FxTest, CelebrationsAndTheirSlowMotion) {
    make_fx();
    events.miniboss_defeated.emit("thorn");
    EXPECT_EQ(fx->next_part(), 2);  // power 2.5: two bursts
    EXPECT_DOUBLE_EQ(fx->slowmo_scale(), 0.4);
    events.container_opened.emit("chest", 10, Var::array());
    EXPECT_EQ(fx->next_part(), 3);  // power 1.5: one
    EXPECT_EQ(fx->emitter(2)->amount(), 14);
}

TEST_F(FxTest, NightFollowsTheStageAndClearsOffTheRunScreen) {
    make_fx();
    events.stage_started.emit(3);
    EXPECT_DOUBLE_EQ(fx->night()->target, 0.75);
    run_for(1.0);
    const Color dusk = fx->night_color();
    EXPECT_LT(dusk.r, 1.0);
    EXPECT_LT(dusk.r, dusk.b);  // bluish
    events.navigate.emit("run", Var::dict());
    EXPECT_EQ(fx->night_color(), dusk);
    events.navigate.emit("title", Var::dict());
    EXPECT_EQ(fx->night()->target, 0.0);
    EXPECT_EQ(fx->night_color(), Color::WHITE);
    events.stage_started.emit(9);
    EXPECT_DOUBLE_EQ(fx->night()->target, 1.0);
}

TEST_F(FxTest, WeatherKindsAndTheRainQuery) {
    make_fx();
    fx->set_weather("rain");
    EXPECT_TRUE(fx->is_raining());
    EXPECT_EQ(fx->weather()->gravity(), Vec2(-30.0, 600.0));
    fx->set_weather("petals");
    EXPECT_FALSE(fx->is_raining());
    EXPECT_TRUE(fx->weather()->emitting());
    fx->set_weather("none");
    EXPECT_FALSE(fx->weather()->emitting());
    EXPECT_EQ(fx->weather_kind(), "none");
}

}  // namespace
}  // namespace fw
