/*
 * Checks the sounds that the bank computes: known names give audible, unclipped streams of bounded
 * length, and the packaged WAVE files still hold the same samples. The make functions build a
 * stream in memory; expect_same_sound decodes the stored bytes and compares them with a fresh one,
 * and peak measures loudness. Unknown music and spectacle names give an empty stream.
 */
#include "audio/sound_bank.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "audio/audio.hpp"
#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"

namespace fw {
namespace {

// Same length and the same samples up to the last bit or two, which maths
// libraries may round differently.
void expect_same_sound(const std::optional<std::string>& bytes, const AudioStream& made) {
    // A failed ASSERT leaves just this helper, so the caller's loop goes on and reports the other
    // names too.
    ASSERT_TRUE(bytes);
    std::optional<AudioStream> stored = read_wav(*bytes);
    ASSERT_TRUE(stored);
    // Must hold before the loop, which uses the indices of `made` on `stored` as well.
    ASSERT_EQ(stored->frame_count(), made.frame_count());
    float worst = 0;
    for (size_t i = 0; i < made.frame_count(); ++i)
        worst = std::max(worst, std::abs(stored->sample(i, 0) - made.sample(i, 0)));
    // Three steps of a 16-bit sample, about 0.00009 of full scale.
    EXPECT_LT(worst, 3.0f / 32768.0f);
}

// Largest absolute sample of the first channel. An empty stream gives 0 and so fails the
// audibility checks.
float peak(const AudioStream& s) {
    float p = 0;
    for (size_t i = 0; i < s.frame_count(); ++i) p = std::max(p, std::abs(s.sample(i, 0)));
    return p;
}

// Every sound the service plays by itself, and those the rest of the game asks for.
const char* const PLAYED[] = {
    "enemy_die",
    "hit",
    "crit",
    "player_hurt",
    "player_die",
    "heal",
    "levelup",
    "ui_accept",
    "reroll",
    "evolve",
    "container_open",
    "container_fail",
    "seed",
    "pickup",
    "boss_intro",
    "elite_die",
    "xp",
    "boss_die",
    "victory",
    "stage_clear",
    "gameover",
    "revive",
    "achievement",
    "ui_click",
    "ui_confirm",
    "ui_tap",
    "ui_hover",
    "ui_back",
    "upgrade",
    "coin",
    "win",
    "jackpot",
    "purchase",
    "error",
    "spin_tick",
    "place",
    "pickup_gem",
    "skill",
    "ultimate",
    "critter",
    "enemy_pop",
    "env_boom",
    "env_break",
    "env_fire",
    "env_ice",
    // Asked for by environment objects.
    "env_speed",
    "env_bounce",
    "env_teleport",
    "env_spring",
    "env_shrine",
    "env_altar",
    "env_magnet",
    "env_clock",
    "env_shield",
    "env_rage",
    "env_revive",
    "env_cage",
    "env_spikes",
    "env_geyser",
    "env_lightning",
    "env_rockfall",
};

TEST(AudioServiceSoundBank, EveryPlayedNameHasItsOwnAudibleEffect) {
    const auto& names = sound_effect_names();
    for (const char* name : PLAYED) {
        SCOPED_TRACE(name);
        // The list is checked apart from the sound because it drives the file comparison below: a
        // name left out of it would not be compared with its file.
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        AudioStream s = make_sound_effect(name);
        EXPECT_EQ(s.sample_rate(), SOUND_BANK_RATE);
        EXPECT_GT(s.duration(), 0.01);
        EXPECT_LT(s.duration(), 1.5);
        EXPECT_GT(peak(s), 0.1f);
        EXPECT_LT(peak(s), 1.0f);  // clipping would mean layers summed too loud
    }
}

TEST(AudioServiceSoundBank, MusicLoopsEndInSilenceAtWholeBars) {
    for (const std::string& track : music_track_names()) {
        SCOPED_TRACE(track);
        AudioStream s = make_music_track(track);
        EXPECT_GT(s.duration(), 3.0);
        EXPECT_LT(s.duration(), 8.0);
        // The seam: the loop's last sample is back at rest.
        EXPECT_LT(std::abs(s.sample(s.frame_count() - 1, 0)), 0.02f);
        // A track name has to be its own alias. If it stood for another name, as "title" does for
        // "menu", asking for this track would play the other one.
        EXPECT_EQ(Audio::alias(track), track);
    }
    EXPECT_TRUE(make_music_track("no_such_track").empty());
}

TEST(AudioServiceSoundBank, PackagedFilesMatchTheBank) {
    // The committed files are what the tool writes; a recipe changed without
    // running the tool again shows up here.
    Files files(FW_SOURCE_ROOT, "");
    // Effects, music and spectacle sounds have separate lists and folders, so a new group needs a
    // loop of its own here.
    for (const std::string& name : sound_effect_names()) {
        SCOPED_TRACE(name);
        expect_same_sound(files.read("assets/audio/sfx_gen/" + name + ".wav"), make_sound_effect(name));
    }
    for (const std::string& track : music_track_names()) {
        SCOPED_TRACE(track);
        expect_same_sound(files.read("assets/audio/music/" + track + ".wav"), make_music_track(track));
    }
    for (const std::string& name : spectacle_sound_names()) {
        SCOPED_TRACE(name);
        expect_same_sound(files.read("assets/audio/spectacle/" + name + ".wav"), make_spectacle_sound(name));
    }
}

TEST(AudioServiceSoundBank, TheSpectacleSoundsAreAudibleAndOnlyTheRainLoops) {
    for (const std::string& name : spectacle_sound_names()) {
        SCOPED_TRACE(name);
        AudioStream s = make_spectacle_sound(name);
        EXPECT_EQ(s.sample_rate(), SOUND_BANK_RATE);
        EXPECT_GT(s.duration(), 0.01);
        EXPECT_LT(s.duration(), 2.5);
        // The floor is half that of the effects above, and the length limit is 2.5 s instead of
        // 1.5 s.
        EXPECT_GT(peak(s), 0.05f);
        EXPECT_LT(peak(s), 1.0f);
        // Works in both directions: the rain must loop and the others must not.
        EXPECT_EQ(s.loop(), name == "rain");
    }
    EXPECT_TRUE(make_spectacle_sound("beep").empty());
}

}  // namespace
}  // namespace fw
