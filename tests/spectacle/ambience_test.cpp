/*
 * Checks the ambience a spectacle puts over a map: which biome and weather it picks, how the sky
 * tint and night light move with progress, boss fights and dawn, and how many particles each
 * emitter gets. Tests set the stage on the game, emit the matching event and let time pass before
 * reading the result. Setting game->stage alone does not rebuild the emitters; stage_started does,
 * and only when the stage differs from the one built.
 */
#include <gtest/gtest.h>

#include <string>

#include "contracts/defs.hpp"
#include "engine/scene/particles_2d.hpp"
#include "engine/scene/point_light_2d.hpp"
#include "spectacle/spectacle_ambience.hpp"
#include "spectacle_fixture.hpp"

namespace fw {
namespace {

class AmbienceTest : public test::SpectacleTest {
protected:
    // Dereferences without a check, so the spectacle has to be started first. Asking each time
    // also gives the current object after a stop and a new start.
    SpectacleAmbience& amb() { return *spectacle->ambience(); }
    std::vector<std::string> emitter_names() {
        std::vector<std::string> out;
        for (Particles2D* p : amb().emitters()) out.push_back(p->name());
        return out;
    }
    // -1 means there is no emitter of that name.
    int amount(const std::string& name) {
        for (Particles2D* p : amb().emitters())
            if (p->name() == name) return p->amount();
        return -1;
    }
    // Moves the progress only, without emitting stage_started.
    void set_progress(int64_t stage, double t) {
        game->stage = stage;
        game->stage_time = t;
    }
};

TEST_F(AmbienceTest, BiomeAndKindChoice) {
    EXPECT_EQ(SpectacleAmbience::biome_of("frostbite_peaks"), "frost");
    EXPECT_EQ(SpectacleAmbience::biome_of("hills"), "meadow");
    EXPECT_EQ(SpectacleAmbience::biome_of(""), "meadow");
    started("shore");
    EXPECT_EQ(amb().kind(), "rain");
    spectacle->stop();
    // The catalogue's record wins over the default kind.
    auto rec = std::make_shared<BiomeDef>();
    rec->id = "meadow";
    rec->ambient = "snow";
    data->defs["biomes"].put(rec);
    // An unknown map falls back to meadow, so the record put in above is the one used.
    game->map_id = "nowhere";
    spectacle->start();
    EXPECT_EQ(amb().biome(), "meadow");
    EXPECT_EQ(amb().kind(), "snow");
    EXPECT_EQ(emitter_names(), std::vector<std::string>{"flakes"});
}

TEST_F(AmbienceTest, SkyAtTheStartAtFortyPercentAndAtTheEnd) {
    EXPECT_EQ(SpectacleAmbience::sky("meadow", 0.0), (Color{1.0, 0.93, 0.86}));
    // A stage is a fifth of the way: stage 3 begins at 2 / 5 = 0.4, and 90 s into stage 1 is 0.1.
    const Color mid = SpectacleAmbience::sky("shore", SpectacleAmbience::progress(3, 0.0));
    EXPECT_NEAR(mid.r, 0.62, 1e-9);
    EXPECT_NEAR(mid.g, 0.74, 1e-9);
    EXPECT_NEAR(mid.b, 0.92, 1e-9);
    EXPECT_EQ(SpectacleAmbience::sky("candy", SpectacleAmbience::progress(9, 0.0)), (Color{0.66, 0.5, 0.86}));
    EXPECT_DOUBLE_EQ(SpectacleAmbience::progress(1, 90.0), 0.1);
}

TEST_F(AmbienceTest, BossAndDawnBlendTheTintAndTheNightLight) {
    perf = std::make_unique<Perf>(events, *settings);
    started();
    make_hero({50.0, 60.0});
    set_progress(5, 0.0);  // 80 %: full night
    play(4.0);
    EXPECT_TRUE(amb().light_on());
    EXPECT_NEAR(amb().light()->energy(), 0.6, 0.05);
    EXPECT_EQ(amb().light()->position(), (Vec2{50.0, 60.0}));
    const Color night = amb().tint();
    events.boss_spawned.emit("x", 0);
    EXPECT_DOUBLE_EQ(amb().boss_target(), 0.0) << "a failed spawn is ignored";
    events.boss_spawned.emit("x", 7);
    play(2.5);
    EXPECT_DOUBLE_EQ(amb().boss_blend(), 1.0);
    // Magenta lowers green against red, so the gap between them must grow.
    EXPECT_GT(amb().tint().r - amb().tint().g, night.r - night.g) << "toward magenta";
    events.boss_defeated.emit("x");
    EXPECT_DOUBLE_EQ(amb().dawn(), 1.0);
    play(1.0);
    // Dawn starts at 1 and fades: after one second the light is dim but not out, and six seconds
    // later dawn is over.
    EXPECT_GT(amb().tint().r, night.r);
    EXPECT_LT(amb().light()->energy(), 0.3);
    EXPECT_GT(amb().light()->energy(), 0.0);
    play(6.0);
    EXPECT_DOUBLE_EQ(amb().dawn(), 0.0);
    events.miniboss_defeated.emit("m");
    EXPECT_DOUBLE_EQ(amb().dawn(), 0.5);
    // Without lights on the tier, the light never shows.
    perf->light = false;
    play(0.1);
    EXPECT_FALSE(amb().light_on());
}

TEST_F(AmbienceTest, EmitterCountsByStageAndTier) {
    started();
    EXPECT_EQ(emitter_names(), std::vector<std::string>{"fireflies"});
    EXPECT_EQ(amount("fireflies"), 22);  // 28 x 0.8
    game->stage = 4;
    events.stage_started.emit(4);
    EXPECT_EQ(emitter_names(), (std::vector<std::string>{"fog", "petals", "fireflies"}));
    EXPECT_EQ(amount("fog"), 10);
    game->stage = 9;
    events.stage_started.emit(9);
    EXPECT_EQ(amb().built_stage(), 5);
    // 44.8 is cut to 44, as 22.4 was to 22. Stage 9 is built as stage 5.
    EXPECT_EQ(amount("fireflies"), 44);  // 28 x 1.6
    Particles2D* first = amb().emitters()[0];
    events.stage_started.emit(9);
    EXPECT_EQ(amb().emitters()[0], first) << "the stage built already changes nothing";
}

TEST_F(AmbienceTest, ALowParticleFactorThinsEveryEmitterButLeavesOne) {
    perf = std::make_unique<Perf>(events, *settings);
    perf->particles = 0.35;
    game->stage = 5;
    started();
    EXPECT_EQ(amount("fireflies"), 15);  // 28 x 1.6 x 0.35
    EXPECT_EQ(amount("fog"), 3);
    // Going from stage 5 to 4 forces the rebuild in which the new factor counts.
    perf->particles = 0.0;
    game->stage = 4;
    events.stage_started.emit(4);
    for (Particles2D* p : amb().emitters()) EXPECT_EQ(p->amount(), 1);
}

TEST_F(AmbienceTest, RainLightningFromStageThreeAndSilentUnderReducedFlashing) {
    started("shore");
    EXPECT_EQ(emitter_names(), (std::vector<std::string>{"fog", "rain"}));
    run_for(20.0);
    EXPECT_DOUBLE_EQ(amb().bolt_countdown(), SpectacleAmbience::FIRST_BOLT) << "no lightning before stage 3";
    game->stage = 3;
    events.stage_started.emit(3);
    // The two runs add up to 12.05 s, so the first bolt must fall after 11.9 s and by then.
    run_for(11.9);
    EXPECT_DOUBLE_EQ(amb().flash_alpha(), 0.0);
    run_for(0.15);
    EXPECT_GT(amb().flash_alpha(), 0.0);
    EXPECT_GE(amb().bolt_countdown(), 8.5);
    EXPECT_LE(amb().bolt_countdown(), 20.0);
    run_for(1.0);
    EXPECT_DOUBLE_EQ(amb().flash_alpha(), 0.0);
    set("reduced_flashing", true);
    // Makes a bolt due at once. It shows no flash, but the countdown starts again.
    amb().set_bolt_countdown(0.0);
    run_for(0.1);
    EXPECT_DOUBLE_EQ(amb().flash_alpha(), 0.0);
    EXPECT_GT(amb().bolt_countdown(), 8.0);
}

TEST_F(AmbienceTest, ItHidesFxNightWhileItLives) {
    started();
    EXPECT_FALSE(fx->night()->shown);
    spectacle->stop();
    // Stopping gives the night layer back.
    EXPECT_TRUE(fx->night()->shown);
}

}  // namespace
}  // namespace fw
