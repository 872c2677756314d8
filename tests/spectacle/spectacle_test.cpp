/*
 * Checks the life of the spectacle's set of four nodes, its accessibility multipliers, and the
 * textures and sounds made for it. A run request only schedules a start for the end of the frame,
 * while a menu request or the run's end frees the set within the emit, so the tests step after the
 * first but need not after the second. The sound tests have a fixture of their own with a
 * one-sound folder, and advance the tree and the mixer by hand.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/audio_buses.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/wav.hpp"
#include "spectacle/spectacle_ambience.hpp"
#include "spectacle/spectacle_bloom_meter.hpp"
#include "spectacle/spectacle_camera_rig.hpp"
#include "spectacle/spectacle_offscreen_arrows.hpp"
#include "spectacle/spectacle_tex.hpp"
#include "spectacle_fixture.hpp"

namespace fw {
namespace {

using test::SpectacleTest;

// Counts just the four kinds of node that make up a set, so other children do not upset the
// numbers. The casts are joined by ||, so a child adds at most one.
int spectacle_nodes(const Spectacle& s) {
    int n = 0;
    for (size_t i = 0; i < s.get_child_count(); ++i) {
        const Node* c = s.get_child(i);
        n += dynamic_cast<const SpectacleBloomMeter*>(c) || dynamic_cast<const SpectacleAmbience*>(c) ||
             dynamic_cast<const SpectacleCameraRig*>(c) || dynamic_cast<const SpectacleOffscreenArrows*>(c);
    }
    return n;
}

TEST_F(SpectacleTest, ARunAnnouncedTwiceInOneFrameGetsOneSetAfterTheFrame) {
    make_spectacle();
    // Both events ask for a start, and the pair in one frame must still give four nodes, not
    // eight.
    events.run_started.emit("fox", "solo", 1);
    events.navigate.emit("run", Var::dict());
    EXPECT_FALSE(spectacle->active()) << "the start waits for the end of the frame";
    step();
    EXPECT_TRUE(spectacle->active());
    EXPECT_EQ(spectacle_nodes(*spectacle), 4);
    events.navigate.emit("run", Var::dict());
    step();
    EXPECT_EQ(spectacle_nodes(*spectacle), 4);
}

TEST_F(SpectacleTest, AMenuRequestFreesTheSetAtOnceAndALaterRunStartsAfresh) {
    make_spectacle();
    events.navigate.emit("run", Var::dict());
    step();
    // The chain counts inside the emit, so no step is needed. The two kills give the old set a
    // state that the new one must not inherit.
    events.enemy_killed.emit(1, "x", Vec2{}, "w");
    events.enemy_killed.emit(2, "x", Vec2{}, "w");
    ASSERT_EQ(spectacle->bloom_meter()->chain(), 2);
    events.navigate.emit("title", Var::dict());
    EXPECT_FALSE(spectacle->active());
    EXPECT_EQ(spectacle_nodes(*spectacle), 0);
    EXPECT_EQ(spectacle->bloom_meter(), nullptr);
    events.navigate.emit("run", Var::dict());
    step();
    ASSERT_NE(spectacle->bloom_meter(), nullptr);
    EXPECT_EQ(spectacle->bloom_meter()->chain(), 0);
    // An end with no set does nothing; with one it frees it.
    events.run_ended.emit(Var::dict());
    events.run_ended.emit(Var::dict());
    EXPECT_EQ(spectacle_nodes(*spectacle), 0);
}

TEST_F(SpectacleTest, AStopCancelsAStartStillPending) {
    make_spectacle();
    events.run_started.emit("fox", "solo", 1);
    // Arrives before the frame has ended, so the start asked for above is still waiting and must
    // be dropped; otherwise the step would put a run's nodes over the menu.
    events.navigate.emit("title", Var::dict());
    step();
    EXPECT_FALSE(spectacle->active());
    EXPECT_EQ(spectacle_nodes(*spectacle), 0);
}

TEST_F(SpectacleTest, TheReducedSwitchesAndTheShakeMultipliers) {
    make_spectacle();
    struct Case {
        bool motion, flashing;
        double shake;
        bool reduced;
        double mult, sent;
    };
    // Either switch turns on both reduced answers. shake_mult is the screenshake setting, times
    // 0.25 when reduced: 0.8 x 0.25 = 0.2 in the third case. sent_shake_mult ignores that setting
    // and is 0.25 only with reduced_flashing on and reduced_motion off, as in the fourth.
    const Case cases[] = {
        {false, false, 1.0, false, 1.0, 1.0}, {false, false, 0.0, false, 0.0, 1.0}, {true, false, 0.8, true, 0.2, 1.0},
        {false, true, 1.0, true, 0.25, 0.25}, {true, true, 1.0, true, 0.25, 1.0},
    };
    for (const Case& c : cases) {
        set("reduced_motion", c.motion);
        set("reduced_flashing", c.flashing);
        set("screenshake", c.shake);
        SCOPED_TRACE(testing::Message() << c.motion << c.flashing << c.shake);
        EXPECT_EQ(spectacle->reduced_motion(), c.reduced);
        EXPECT_EQ(spectacle->reduced_flash(), c.reduced);
        EXPECT_DOUBLE_EQ(spectacle->shake_mult(), c.mult);
        EXPECT_DOUBLE_EQ(spectacle->sent_shake_mult(), c.sent);
    }
}

// --- Generated textures and sounds ---------------------------------------------------

TEST(SpectacleTex, TexturesAreCachedPerKeyAndSizesBelowOneMakeOne) {
    EXPECT_EQ(SpectacleTex::glow(6), SpectacleTex::glow(6));
    EXPECT_NE(SpectacleTex::glow(6), SpectacleTex::glow(8));
    EXPECT_EQ(SpectacleTex::glow(0), SpectacleTex::glow(1));
    EXPECT_EQ(SpectacleTex::glow(-3)->width(), 1);
    // The cache outlives a single test, so another one may already have made the coin: the size
    // then stays at n, otherwise it grows by one.
    const size_t n = SpectacleTex::cache_size();
    SpectacleTex::coin();
    SpectacleTex::coin();
    EXPECT_LE(SpectacleTex::cache_size(), n + 1);
}

TEST(SpectacleTex, PixelsOfEachTexture) {
    const Image& glow = SpectacleTex::glow(16)->image();
    EXPECT_GT(glow.get_pixel(8, 8).a, 0.85);
    EXPECT_EQ(glow.get_pixel(0, 0).a, 0.0);
    EXPECT_LT(glow.get_pixel(15, 8).a, 0.1);
    const Image& streak = SpectacleTex::streak()->image();
    ASSERT_EQ(streak.width(), 1);
    ASSERT_EQ(streak.height(), 7);
    EXPECT_NEAR(streak.get_pixel(0, 0).a, 1.0 / 7.0, 0.01);
    EXPECT_EQ(streak.get_pixel(0, 6).a, 1.0);
    const Image& petal = SpectacleTex::petal()->image();
    EXPECT_EQ(petal.get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(petal.get_pixel(3, 2).a, 0.0);
    EXPECT_EQ(petal.get_pixel(0, 1).a, 1.0);
    const Image& flake = SpectacleTex::flake()->image();
    EXPECT_EQ(flake.get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(flake.get_pixel(1, 0).a, 1.0);
    EXPECT_EQ(flake.get_pixel(0, 1).a, 1.0);
    const Image& coin = SpectacleTex::coin()->image();
    EXPECT_EQ(coin.get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(coin.get_pixel(0, 3).to_hex(false), "b5651d");
    EXPECT_EQ(coin.get_pixel(2, 2).to_hex(false), "fff6b0");
    EXPECT_EQ(coin.get_pixel(4, 4).to_hex(false), "ffc93c");
    const Image& gem = SpectacleTex::gem()->image();
    EXPECT_EQ(gem.get_pixel(0, 0).a, 0.0);
    EXPECT_EQ(gem.get_pixel(3, 0).to_hex(false), "3b4ec7");
    EXPECT_EQ(gem.get_pixel(2, 2).to_hex(false), "e0fbff");
    EXPECT_EQ(gem.get_pixel(4, 4).to_hex(false), "6fe3ff");
}

TEST(SpectacleTex, RampsFadeAndTwinkle) {
    const Gradient plain = SpectacleTex::fade(Color::WHITE);
    EXPECT_EQ(plain.sample(0.0).a, 0.0);
    EXPECT_EQ(plain.sample(0.5).a, 1.0);
    const Gradient blink = SpectacleTex::fade(Color::WHITE, true);
    EXPECT_NEAR(blink.sample(0.3).a, 0.2, 1e-9);
    EXPECT_EQ(SpectacleTex::rainbow().sample(0.2).to_hex(false), "ffd54a");
}

class SpectacleSoundTest : public ::testing::Test {
protected:
    SpectacleSoundTest() {
        const std::string dir = std::string(SpectacleSounds::FOLDER);
        std::filesystem::create_directories(folder.root() / dir);
        // 800 samples at 8000 Hz make a beep of 0.1 s, short enough to end within one mixed
        // buffer.
        AudioStream s = AudioStream::from_f32(8000, 1, std::vector<float>(800, 0.1f));
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is whole before Files is given the folder.
        std::ofstream(folder.root() / dir / "beep.wav", std::ios::binary) << write_wav(s);
        files = std::make_unique<Files>(folder.root(), folder.user());
        sounds = SpectacleSounds(&mixer, &buses, files.get());
    }
    test::TestFolder folder{"fw_spectacle_sound"};
    std::unique_ptr<Files> files;
    AudioMixer mixer;
    AudioBuses buses;
    SpectacleSounds sounds;
    // Members are destroyed in reverse order, so the tree goes first: players left in it stop
    // their voices on the mixer, which must still exist then.
    SceneTree tree;
};

TEST_F(SpectacleSoundTest, PlaysOnSfxFreesAtTheEndAndStopsWithItsOwner) {
    Node* owner = tree.root()->add_child(std::make_unique<Node>("owner"));
    EXPECT_EQ(SpectacleTex::play(sounds, owner, "missing"), nullptr);
    EXPECT_EQ(SpectacleTex::play(sounds, nullptr, "beep"), nullptr);
    SpectacleSoundPlayer* p = SpectacleTex::play(sounds, owner, "beep", 1.5, -4.0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->get_parent(), owner);
    EXPECT_TRUE(mixer.is_playing(p->voice()));
    EXPECT_NEAR(*mixer.volume_db(p->voice()), -4.0, 1e-9);
    WeakRef<SpectacleSoundPlayer> ref(p);
    // Paused with the tree: the voice holds.
    tree.set_pause(true);
    tree.frame(0.016, 0.016);
    // A buffer of this length ends the beep once the tree runs again below, so the voice still
    // playing after the mix here shows that a paused one does not advance.
    std::vector<float> out(2 * 8000);
    mixer.mix(out);
    EXPECT_TRUE(mixer.is_playing(p->voice()));
    tree.set_pause(false);
    tree.frame(0.016, 0.016);
    // The order matters: the mix plays the beep out, and the player notices that only on a later
    // frame, when it frees itself.
    mixer.mix(out);
    mixer.update(buses);
    tree.frame(0.016, 0.016);
    EXPECT_FALSE(ref.alive()) << "a finished sound frees its player";
    // The owner going stops what still plays.
    SpectacleSoundPlayer* q = SpectacleTex::play(sounds, owner, "beep");
    ASSERT_NE(q, nullptr);
    // Taken as a copy, since q goes away along with its owner.
    const AudioPlayer voice = q->voice();
    tree.root()->remove_child(owner);
    EXPECT_FALSE(mixer.is_playing(voice));
}

TEST_F(SpectacleSoundTest, WithoutAnSfxBusSoundsGoToTheMaster) {
    EXPECT_EQ(sounds.bus(), AudioBuses::SFX);
    SpectacleSounds bare(&mixer, nullptr, files.get());
    EXPECT_EQ(bare.bus(), AudioBuses::MASTER);
}

}  // namespace
}  // namespace fw
