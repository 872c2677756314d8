/*
 * Checks how the service turns names and events into voices: which calls are dropped, which voice
 * gives way, what pitch and bus a voice gets and which file it comes from. play_sfx and the event
 * handlers act at once, so the tests read last_voice() or live_voices() straight after. Moving
 * `now` alone affects the repeat gap but ends no sound; frame() also pulls samples from the mixer,
 * and that does. Unless a test adds files the packaged root is empty, so names play as short
 * generated tones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_fixture.hpp"
#include "contracts/damage.hpp"

namespace fw::test {
namespace {

TEST_F(AudioServiceTest, SameNameInsideTheRepeatGapIsDropped) {
    struct Case {
        double gap;
        int voices;
    };
    for (Case c : {Case{0.03, 1}, Case{0.05, 2}}) {
        SCOPED_TRACE(c.gap);
        // A fresh service for each gap, so no voice or play time carries over from the first case.
        // The mixer is not run, so no voice can end: plays 0.03 s apart leave one voice, 0.05 s
        // apart leave two.
        Audio a(events, *settings, buses, mixer, *files, nullptr, nullptr, {{}, [this] { return now; }, 3, false});
        a.play_sfx("hit");
        now += c.gap;
        a.play_sfx("hit");
        EXPECT_EQ(a.live_voices("hit"), c.voices);
        now += 1.0;
    }
}

TEST_F(AudioServiceTest, VoiceCapsHoldUntilAVoiceEnds) {
    Audio& a = start();
    struct Case {
        const char* name;
        int cap;
    };
    for (Case c : {Case{"hit", 3}, Case{"ui_hover", 1}, Case{"boing", 4}}) {
        SCOPED_TRACE(c.name);
        // Two tries more than the cap. The 0.05 s steps clear the repeat gap, so the cap alone
        // refuses them: for "hit", tries 4 and 5 add nothing.
        for (int i = 0; i < c.cap + 2; ++i) {
            a.play_sfx(c.name);
            now += 0.05;
        }
        EXPECT_EQ(a.live_voices(c.name), c.cap);
    }
    // The generated tones last 0.12 s: once they end the names play again.
    frames(0.2);
    EXPECT_EQ(a.live_voices("hit"), 0);
    a.play_sfx("hit");
    EXPECT_EQ(a.live_voices("hit"), 1);
}

TEST_F(AudioServiceTest, SeventeenthSoundStealsTheOldestVoice) {
    Audio& a = start();
    // Different names at one instant meet neither the repeat gap nor a cap per name, so the pool
    // itself fills up.
    for (int i = 0; i < Audio::POOL; ++i) a.play_sfx("s" + std::to_string(i));
    const AudioPlayer oldest = a.voices()[0].player;
    ASSERT_TRUE(mixer.is_playing(oldest));
    a.play_sfx("s16");
    EXPECT_FALSE(mixer.is_playing(oldest));
    EXPECT_EQ(a.live_voices("s0"), 0);
    EXPECT_EQ(a.live_voices("s16"), 1);
    // The newcomer takes over the slot of the oldest voice, which keeps the number of players at
    // POOL.
    EXPECT_EQ(a.voices()[0].name, "s16");
    EXPECT_EQ(mixer.playing_count(), Audio::POOL);
    // The stolen voice is not counted off a second time when the mixer reports.
    frame(0.01);
    EXPECT_EQ(a.live_voices("s16"), 1);
}

TEST_F(AudioServiceTest, InterfaceSoundsKeepTheirPitchOthersVary) {
    Audio& a = start();
    struct Case {
        const char* name;
        double pitch;
        const char* bus;
        double lo, hi;
    };
    // A pitch left at 1.0 varies by up to 5 % on the SFX bus, while a given one such as 1.3 is
    // kept. The UI bus varies neither, and "coin" belongs to it without a "ui_" prefix.
    const Case cases[] = {
        {"ui_click", 1.0, "UI", 1.0, 1.0},  {"coin", 1.0, "UI", 1.0, 1.0},    {"ui_tap", 1.3, "UI", 1.3, 1.3},
        {"pickup", 1.0, "SFX", 0.95, 1.05}, {"pickup", 1.3, "SFX", 1.3, 1.3}, {"env_boom", 1.0, "SFX", 0.95, 1.05},
    };
    std::set<double> varied;
    for (int round = 0; round < 5; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            a.play_sfx(c.name, {}, c.pitch);
            ASSERT_NE(a.last_voice(), nullptr);
            EXPECT_EQ(a.last_voice()->name, c.name);
            EXPECT_EQ(a.last_voice()->bus, c.bus);
            EXPECT_GE(a.last_voice()->pitch, c.lo);
            EXPECT_LE(a.last_voice()->pitch, c.hi);
            if (c.lo != c.hi) varied.insert(a.last_voice()->pitch);
            // 0.2 s outlasts the 0.12 s tone even at pitch 0.95, about 0.126 s, and clears the
            // repeat gap, so the next play of the name is not refused.
            frame(0.2);
        }
    }
    // Two varying rows over five rounds give ten draws. More than five different values rule out a
    // fixed pitch that merely lies in the range.
    EXPECT_GT(varied.size(), 5u);
}

TEST_F(AudioServiceTest, CombatEventsDrawTheirOwnPitchRanges) {
    Audio& a = start();
    struct Case {
        const char* name;
        double lo, hi;
        std::function<void()> emit;
    };
    // The same damage event plays "hit" or "crit" depending on this flag.
    DamageInfo plain, crit;
    crit.crit = true;
    // These ranges differ from the 0.95 to 1.05 of a plain play_sfx, so the handlers must choose
    // the pitch themselves.
    const Case cases[] = {
        {"enemy_die", 0.9, 1.15, [&] { events.enemy_killed.emit(1, "slime", {}, "quill"); }},
        {"hit", 0.92, 1.08, [&] { events.enemy_damaged.emit(1, plain, 3.0); }},
        {"crit", 0.92, 1.08, [&] { events.enemy_damaged.emit(1, crit, 9.0); }},
        {"seed", 1.0, 1.4, [&] { events.seed_collected.emit(1, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated draws, since a single one from a wrong range could fall inside the bounds by
        // luck.
        for (int i = 0; i < 12; ++i) {
            c.emit();
            ASSERT_EQ(a.last_voice()->name, c.name);
            EXPECT_GE(a.last_voice()->pitch, c.lo);
            EXPECT_LE(a.last_voice()->pitch, c.hi);
            frame(0.2);
        }
    }
}

TEST_F(AudioServiceTest, ExperienceChimeRisesWithTheStreak) {
    Audio& a = start();
    for (int i = 0; i < 16; ++i) {
        events.xp_gained.emit(1, i, 100);
        ASSERT_EQ(a.last_voice()->name, "xp");
        const double pitch = a.last_voice()->pitch;
        if (i == 0) {
            EXPECT_GE(pitch, 0.95);
            EXPECT_LE(pitch, 1.05);
        } else {
            // Step 1 gives 1.04 and step 12 gives 1.48; steps 13 to 15 stay at 1.48. The first
            // chime has no step yet and takes a varied pitch.
            EXPECT_NEAR(pitch, 1.0 + std::min(i, 12) * 0.04, 1e-9) << i;
        }
        frame(0.1);
    }
    // A pause of 0.6 s or more starts a new streak.
    frames(0.6);
    // This chime opens the new streak with a varied pitch, so it goes unchecked. The next one is
    // step 1 again, 1.04 instead of 1.48.
    events.xp_gained.emit(1, 17, 100);
    frame(0.1);
    events.xp_gained.emit(1, 18, 100);
    EXPECT_NEAR(a.last_voice()->pitch, 1.04, 1e-9);
}

TEST_F(AudioServiceTest, EventTablePlaysItsSounds) {
    Audio& a = start();
    struct Case {
        const char* name;
        std::function<void()> emit;
    };
    const Case cases[] = {
        {"player_hurt", [&] { events.player_damaged.emit(2.0, "slime"); }},
        {"heal", [&] { events.player_healed.emit(5.0); }},
        {"levelup", [&] { events.level_up.emit(3); }},
        {"ui_accept", [&] { events.levelup_picked.emit(Var::dict()); }},
        {"reroll", [&] { events.levelup_rerolled.emit(); }},
        {"evolve", [&] { events.weapon_evolved.emit("a", "b"); }},
        {"container_open", [&] { events.container_opened.emit("chest", 5, Var::dict()); }},
        {"container_fail", [&] { events.container_failed.emit("chest", 5); }},
        {"pickup", [&] { events.pickup_collected.emit("magnet", 1.0, {}); }},
        {"elite_die", [&] { events.elite_killed.emit("slime", {}); }},
        {"victory", [&] { events.miniboss_defeated.emit("mole"); }},
        {"stage_clear", [&] { events.stage_cleared.emit(2); }},
        {"revive", [&] { events.revived.emit(); }},
        {"achievement", [&] { events.achievement_unlocked.emit("first"); }},
        {"env_fire",
         [&] {
             events.sfx_request.emit("env_fire", Vec2{3, 4});
         }},
    };
    for (const Case& c : cases) {
        c.emit();
        ASSERT_NE(a.last_voice(), nullptr);
        // Neighbouring rows have different names, so an event that played nothing would leave the
        // previous row's voice here and fail.
        EXPECT_EQ(a.last_voice()->name, c.name);
        frame(0.05);
    }
}

TEST_F(AudioServiceTest, BusVolumesFollowTheSettings) {
    // Written straight into the values before the service starts, to test its first reading. The
    // set_value calls further down test that it follows later changes.
    settings->values["music"] = 0.5;
    settings->values["sfx"] = 0.0;
    start();
    // 20 * log10(0.5) is -6.0206 dB; 0.25 below gives twice that.
    EXPECT_NEAR(buses.volume_db("Music"), -6.0206, 1e-3);
    EXPECT_FALSE(buses.is_muted("Music"));
    EXPECT_TRUE(buses.is_muted("SFX"));
    EXPECT_NEAR(buses.volume_db("UI"), 0.0, 1e-9);  // "ui" has no stored default

    settings->set_value("sfx", 1.0);
    settings->set_value("ui", 0.25);
    // Would be -60 dB, which is already treated as silence and mutes the bus.
    settings->set_value("music", 0.001);
    EXPECT_FALSE(buses.is_muted("SFX"));
    EXPECT_NEAR(buses.volume_db("SFX"), 0.0, 1e-9);
    EXPECT_NEAR(buses.volume_db("UI"), -12.0412, 1e-3);
    EXPECT_TRUE(buses.is_muted("Music"));

    // An unknown bus name is ignored; the call must not create the bus.
    audio->set_volume("Reverb", 0.5);
    EXPECT_FALSE(buses.bus_exists("Reverb"));
}

TEST_F(AudioServiceTest, HostileVolumesAreClampedAndTheMixStaysFinite) {
    // Values as a hand-edited file could hold them, put past the settings'
    // own checks.
    settings->values["music"] = 4.0;
    settings->values["sfx"] = 1e308;
    settings->values["ui"] = std::numeric_limits<double>::infinity();
    start();
    // Full volume is the ceiling. Without the clamp 4.0 would come out near +12 dB and infinity
    // would reach the mixer.
    for (const char* bus : {"Music", "SFX", "UI"}) {
        EXPECT_DOUBLE_EQ(buses.volume_db(bus), 0.0) << bus;
        EXPECT_FALSE(buses.is_muted(bus)) << bus;
    }
    audio->set_volume("SFX", -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(buses.is_muted("SFX"));
    // Comparisons with NaN are false, so it can slip through a plain clamp. It has to end at full
    // volume, although the call before left the bus muted.
    audio->set_volume("SFX", std::nan(""));
    EXPECT_DOUBLE_EQ(buses.volume_db("SFX"), 0.0);

    // Even a bus forced far past full, under the service's back, mixes to
    // finite samples.
    buses.set_volume_db("SFX", std::numeric_limits<double>::infinity());
    // Turned into a linear gain, these levels overflow to infinity, and infinity times a zero
    // sample would be NaN.
    buses.set_volume_db("Master", 1e308);
    audio->play_sfx("hit");
    frame(0.016);
    // 0.256 s at 8000 Hz, so the check covers the rest of the tone and the silence after it.
    std::vector<float> out(2048);
    mixer.mix(out);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
}

TEST_F(AudioServiceTest, GeneratedToneStandsInForMissingSounds) {
    Rng rng(1);
    struct Case {
        const char* name;
        size_t frames;
    };
    // At 22050 Hz, 2646 frames are 0.12 s. "levelup" lasts 0.35 s, which is 7717.5 frames cut down
    // to 7717.
    for (Case c : {Case{"ui_click", 2646}, Case{"levelup", 7717}, Case{"hit_big", 2646}, Case{"enemy_die", 2646}}) {
        SCOPED_TRACE(c.name);
        AudioStream s = Audio::generated_tone(c.name, rng);
        EXPECT_EQ(s.sample_rate(), 22050);
        EXPECT_EQ(s.frame_count(), c.frames);
        EXPECT_FALSE(s.loop());
        float peak = 0;
        for (size_t i = 0; i < s.frame_count(); ++i) peak = std::max(peak, std::abs(s.sample(i, 0)));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 0.4f);
    }
}

TEST_F(AudioServiceTest, PackagedSoundsAreFoundInFolderThenExtensionOrder) {
    // The lengths differ so that the duration tells which file was taken. The file in sfx_gen is
    // written first, so the order of writing cannot explain the result.
    add_sound("assets/audio/sfx_gen/pop.wav", 0.5);
    add_sound("assets/audio/sfx/pop.wav", 0.25);
    add_sound("assets/audio/sfx/pop.mp3", 0.75);  // a later extension than wav
    add_sound("assets/audio/music/pop.ogg", 1.0);
    add_sound("assets/audio/zap.wav", 0.3);
    Audio& a = start();
    auto pop = a.load("pop");
    EXPECT_EQ(pop->path(), "assets/audio/sfx/pop.wav");
    EXPECT_NEAR(pop->duration(), 0.25, 1e-3);
    EXPECT_EQ(a.load("pop"), pop);  // looked up once
    EXPECT_EQ(a.load("zap")->path(), "assets/audio/zap.wav");
    // An empty path marks a generated tone. It is cached like a file, or the two calls below would
    // give different pointers.
    EXPECT_EQ(a.load("nothing")->path(), "");
    EXPECT_EQ(a.load("nothing"), a.load("nothing"));
}

}  // namespace
}  // namespace fw::test
