/*
 * Checks the bloom meter by driving it a frame at a time. The tests write bloom and bloom_active
 * on the run state and then step, because the meter takes those up on the next frame, whereas an
 * announce event changes the banner within the emit itself. Shake and haptic requests come back as
 * events, which the fixture's listeners collect. The meter exists only once started() has run, so
 * that call comes before any use of meter().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "spectacle/spectacle_bloom_meter.hpp"
#include "spectacle_fixture.hpp"

namespace fw {
namespace {

class BloomTest : public test::SpectacleTest {
protected:
    BloomTest() {
        events.screen_shake.connect([this](double a, double) { shakes.push_back(a); });
        events.haptic_request.connect([this](const std::string& k) { haptics.push_back(k); });
    }
    SpectacleBloomMeter& meter() { return *spectacle->bloom_meter(); }
    std::vector<double> shakes;
    std::vector<std::string> haptics;
};

TEST_F(BloomTest, ASkippedTierCelebratesOnceAndADropIsSilent) {
    started();
    game->bloom = 20.0;
    step();
    EXPECT_EQ(meter().tier(), 0);
    game->bloom = 70.0;
    // Going from 20 to 70 in one frame passes tier 1 as well, yet only the tier reached is
    // celebrated, so one shake and one haptic follow, not two.
    step();
    EXPECT_EQ(meter().tier(), 2);
    EXPECT_EQ(meter().banner().text, "Full Bloom!");
    EXPECT_DOUBLE_EQ(meter().banner().size, 1.5);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_DOUBLE_EQ(shakes[0], 6.0);
    EXPECT_EQ(haptics, std::vector<std::string>{"light"});
    EXPECT_NEAR(meter().flash_alpha(), 0.34, 0.03);
    game->bloom = 10.0;
    step();
    EXPECT_EQ(meter().tier(), 0);
    EXPECT_EQ(shakes.size(), 1u);
    // Built up again, the tiers are announced again.
    game->bloom = 40.0;
    step();
    EXPECT_EQ(meter().tier(), 1);
    EXPECT_EQ(shakes.size(), 2u);
}

TEST_F(BloomTest, TheActiveBloomReplacesDreamyAndDrainsWithoutABanner) {
    started();
    step();
    game->bloom = 100.0;
    game->bloom_active = true;
    events.announce.emit("DREAMY!");
    EXPECT_EQ(meter().banner().text, "DREAMY!");
    EXPECT_TRUE(meter().banner().rainbow);
    step();
    EXPECT_EQ(meter().banner().text, "FERNWHISK!");
    EXPECT_DOUBLE_EQ(meter().banner().size, 1.75);
    EXPECT_TRUE(meter().banner().rainbow);
    EXPECT_EQ(haptics.back(), "heavy");
    EXPECT_DOUBLE_EQ(shakes.back(), 8.0);
    EXPECT_NEAR(fx->slowmo_left(), 0.35, 0.02);
    EXPECT_TRUE(meter().badge_visible());
    EXPECT_TRUE(meter().sparks_emitting());
    game->bloom = 0.0;
    game->bloom_active = false;
    // Copied before the step, so the later comparison shows that draining from 100 to 0 put up no
    // new banner.
    const std::string last = meter().banner().text;
    step();
    EXPECT_EQ(meter().tier(), 0);
    EXPECT_FALSE(meter().badge_visible());
    EXPECT_FALSE(meter().sparks_emitting());
    EXPECT_EQ(meter().banner().text, last);
}

TEST_F(BloomTest, RepeatsWithinTheWindowAreDroppedAndPlainBannersKeepTheirColour) {
    started();
    game->bloom = 40.0;
    step();
    ASSERT_EQ(meter().banner().text, "Blooming!");
    const double t = meter().banner().t;
    run_for(1.0);
    events.announce.emit("Blooming!");
    EXPECT_GT(meter().banner().t, t + 0.9) << "the repeat did not restart the banner";
    run_for(0.6);
    // The first showing is now about 1.6 s old and the dropped repeat 0.6 s. This one is accepted
    // although the one at 1.0 s was not, so a dropped repeat does not renew the window.
    events.announce.emit("Blooming!");
    EXPECT_NEAR(meter().banner().t, 0.0, 1e-9);
    events.announce.emit("Stage clear!");
    EXPECT_FALSE(meter().banner().rainbow);
    EXPECT_EQ(meter().banner().colour.to_hex(false), "c9f3ff");
    EXPECT_DOUBLE_EQ(meter().banner().size, 0.8);
    events.announce.emit("");
    EXPECT_EQ(meter().banner().text, "Stage clear!");
}

TEST_F(BloomTest, TheBannerPopsSettlesHoldsAndFades) {
    started();
    events.announce.emit("Hello");
    // At size 0.8 the peak is 1.35 x 0.8 = 1.08, so after 0.07 s the scale is already above its
    // resting value. It has settled by 0.37 s, is fading by 1.17 s and is gone by 1.57 s.
    step(0.07);
    EXPECT_GT(meter().banner().scale, 0.1);
    EXPECT_GT(meter().banner().rotation, -0.12);
    EXPECT_GT(meter().banner().scale, 0.8) << "overshooting on the way to 1.35 x the size";
    run_for(0.3);
    EXPECT_NEAR(meter().banner().scale, 0.8, 1e-9);
    EXPECT_DOUBLE_EQ(meter().banner().rotation, 0.0);
    run_for(0.8);
    EXPECT_LT(meter().banner().alpha, 1.0);
    run_for(0.4);
    EXPECT_FALSE(meter().banner().visible);
}

TEST_F(BloomTest, ReducedMotionGivesNoFlashNoSlowMotionAndNoPop) {
    set("reduced_flashing", true);
    started();
    step();
    events.announce.emit("Calm");
    EXPECT_DOUBLE_EQ(meter().banner().scale, 0.8);
    game->bloom = 100.0;
    game->bloom_active = true;
    step();
    EXPECT_DOUBLE_EQ(meter().flash_alpha(), 0.0);
    EXPECT_DOUBLE_EQ(fx->slowmo_left(), 0.0);
    EXPECT_DOUBLE_EQ(meter().banner().scale, 1.75);
    ASSERT_FALSE(shakes.empty());
    // With reduced_flashing on and reduced_motion off the sent multiplier is 0.25, so the shake of
    // 8 goes out as 2.
    EXPECT_DOUBLE_EQ(shakes.back(), 8.0 * 0.25);
}

TEST_F(BloomTest, TheChainLabelAndTimerCountKillsAndBreakAfterTwoSeconds) {
    started();
    step();
    events.enemy_killed.emit(1, "x", Vec2{}, "w");
    step();
    EXPECT_EQ(meter().chain_label(), "");
    EXPECT_DOUBLE_EQ(meter().chain_timer_width(), 0.0);
    events.enemy_killed.emit(2, "x", Vec2{}, "w");
    step();
    EXPECT_EQ(meter().chain_label(), "x2");
    EXPECT_GT(meter().chain_label_scale(), 1.0);
    // The full 96 px stand for 2 s, so one frame costs 0.8 px and leaves 95.2. Two frames have
    // passed since the first kill, which would leave 94.4: the second kill refilled the timer.
    EXPECT_NEAR(meter().chain_timer_width(), 96.0 * (1.0 - (1.0 / 60.0) / 2.0), 0.01);
    run_for(1.0);
    EXPECT_NEAR(meter().chain_timer_width(), 48.0, 1.0);
    // Paused with the game: the window does not run out.
    tree.set_pause(true);
    run_for(3.0);
    EXPECT_EQ(meter().chain(), 2);
    tree.set_pause(false);
    // About 1.02 s ran before the pause, so 1.1 s more passes the 2 s window.
    run_for(1.1);
    EXPECT_EQ(meter().chain(), 0);
    EXPECT_EQ(meter().chain_label(), "");
}

TEST_F(BloomTest, TheBoxSitsUnderTheHudLeftColumnOrStaysAtItsOrigin) {
    started();
    step();
    EXPECT_EQ(meter().box_position(), (Vec2{10.0, 64.0}));
    auto left = std::make_unique<Control>("hud_left");
    left->set_position({10.0, 8.0});
    left->set_size({200.0, 90.0});
    Control* l = tree.root()->add_child(std::move(left));
    step();
    EXPECT_EQ(meter().box_position(), (Vec2{10.0, 64.0})) << "only the group counts, not the name";
    l->add_to_group("hud_left");
    step();
    // The column ends at 8 + 90 = 98 and the box sits 6 below it.
    EXPECT_EQ(meter().box_position(), (Vec2{10.0, 104.0}));
    tree.root()->remove_child(l);
    // With the column gone the box keeps its last place and does not go back to 64.
    step();
    EXPECT_EQ(meter().box_position(), (Vec2{10.0, 104.0}));
}

}  // namespace
}  // namespace fw
