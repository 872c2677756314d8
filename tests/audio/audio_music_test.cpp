/*
 * Drives the music side of the audio service through direct calls and game events, then checks the
 * track name, the two music players and the mixer's own state. The service holds a current and an
 * old player, so a change of track is a crossfade between them. The name changes at the call
 * itself, while the sound follows over the fade. Fades advance in the fixture's frame(), which
 * moves the clock, the mixer and the scene tree together.
 */
#include <gtest/gtest.h>

#include "audio/audio_fixture.hpp"

namespace fw::test {
namespace {

class AudioServiceMusicTest : public AudioServiceTest {
protected:
    void SetUp() override {
        // The base goes first: it names the temporary folder and empties it, so tracks written
        // earlier would be lost.
        AudioServiceTest::SetUp();
        for (const char* t : {"menu", "boss", "meadow", "shore"})
            add_sound(std::string("assets/audio/music/") + t + ".wav", 2.0);
    }
    // Started, with the menu track faded in.
    Audio& started() {
        Audio& a = start();
        // 22 steps of 0.05 s, enough for the opening fade to reach 0 dB.
        frames(1.1);
        return a;
    }
};

TEST_F(AudioServiceMusicTest, MenuStartsRightAfterStartUp) {
    Audio& a = start();
    // Building the service starts nothing; the menu track waits for the first frame of the tree.
    EXPECT_EQ(a.music_name(), "");
    frame(0.05);
    EXPECT_EQ(a.music_name(), "menu");
    EXPECT_TRUE(mixer.is_playing(a.current_music().player));
    frames(1.1);
    EXPECT_NEAR(a.current_music().volume_db, 0.0, 1e-9);
}

TEST_F(AudioServiceMusicTest, CrossfadeRaisesTheNewTrackAndStopsTheOld) {
    Audio& a = started();
    const AudioPlayer menu = a.current_music().player;
    a.play_music("title");  // the same track under another name
    // The unchanged player shows that the running track was kept, not started afresh.
    EXPECT_EQ(a.current_music().player, menu);

    a.play_music("map_shore", 1.0);
    EXPECT_EQ(a.music_name(), "shore");
    const AudioPlayer shore = a.current_music().player;
    EXPECT_NE(shore, menu);
    EXPECT_EQ(a.old_music().player, menu);
    // A hit-stop holds the game almost still; the fade counts real time.
    for (int i = 0; i < 10; ++i) frame(0.05, 0.02);
    // Ten frames make 0.5 s of real time but 0.01 s of game time. Halfway through the 1 s fade
    // both sides stand near -40 dB, which fits a ramp linear in decibels between -80 and 0.
    EXPECT_NEAR(a.current_music().volume_db, -40.0, 1.0);
    EXPECT_NEAR(a.old_music().volume_db, -40.0, 1.0);
    EXPECT_NEAR(*mixer.volume_db(shore), a.current_music().volume_db, 1e-9);
    // 0.5 s and 0.6 s pass the end of the fade, where the old player must be stopped, not just
    // inaudible.
    frames(0.6);
    EXPECT_NEAR(a.current_music().volume_db, 0.0, 1e-9);
    EXPECT_FALSE(mixer.is_playing(menu));
    EXPECT_TRUE(mixer.is_playing(shore));
}

TEST_F(AudioServiceMusicTest, PackagedTracksLoopAndGeneratedTonesPlayOnce) {
    Audio& a = started();
    EXPECT_TRUE(a.current_music().stream->loop());
    // No file has this name, so a short generated tone plays in its place and ends well within the
    // 0.3 s below.
    a.play_music("fanfare_nobody_made", 0.1);
    const AudioPlayer tone = a.current_music().player;
    EXPECT_FALSE(a.current_music().stream->loop());
    EXPECT_TRUE(mixer.is_playing(tone));
    frames(0.3);
    EXPECT_FALSE(mixer.is_playing(tone));
}

TEST_F(AudioServiceMusicTest, StopFadesBothPlayersOut) {
    Audio& a = started();
    a.play_music("boss", 1.0);
    frames(0.5);
    // The stop arrives halfway through a crossfade, while both players still sound, so it has to
    // fade the two of them.
    a.stop_music(0.5);
    EXPECT_EQ(a.music_name(), "");
    frames(0.6);
    EXPECT_FALSE(mixer.is_playing(a.current_music().player));
    EXPECT_FALSE(mixer.is_playing(a.old_music().player));
    a.play_music("boss");  // stopped, so the same track starts again
    EXPECT_EQ(a.music_name(), "boss");
}

TEST_F(AudioServiceMusicTest, RunRequestPlaysTheStageTrackOnce) {
    Audio& a = started();
    game.map_id = "shore";
    events.music_request.emit("run");
    EXPECT_EQ(a.music_name(), "shore");
    const AudioPlayer shore = a.current_music().player;
    frames(0.5);
    events.music_request.emit("run");
    // A restart here would swap the player and cut the menu's fade-out short.
    EXPECT_EQ(a.current_music().player, shore);
    EXPECT_TRUE(mixer.is_playing(a.old_music().player));  // the first fade goes on

    events.music_request.emit("results");
    EXPECT_EQ(a.music_name(), "menu");
}

TEST_F(AudioServiceMusicTest, StageTrackFallsBackToMeadow) {
    Audio& a = started();
    struct Case {
        const char* map;
        const char* track;
    };
    // A "map_" prefix is dropped; a map without a track, or an empty id, gives meadow.
    for (Case c : {Case{"shore", "shore"}, Case{"map_shore", "shore"}, Case{"hills", "meadow"}, Case{"", "meadow"}}) {
        game.map_id = c.map;
        EXPECT_EQ(a.stage_track(), c.track) << c.map;
    }
    // Set before the event, because the track is chosen from the map id when the stage starts.
    game.map_id = "shore";
    events.stage_started.emit(1);
    EXPECT_EQ(a.music_name(), "shore");
    EXPECT_EQ(a.stage_music(), "shore");
}

TEST_F(AudioServiceMusicTest, BossMusicOnlyForARealBoss) {
    Audio& a = started();
    game.map_id = "shore";
    events.stage_started.emit(5);
    frames(1.6);
    // An entity id of 0 or below stands for a spawn that failed, so neither the boss track nor the
    // intro may start.
    for (int64_t failed : {0, -1}) events.boss_spawned.emit("king", failed);
    EXPECT_EQ(a.music_name(), "shore");
    EXPECT_EQ(a.live_voices("boss_intro"), 0);

    events.boss_spawned.emit("king", 12);
    EXPECT_EQ(a.music_name(), "boss");
    EXPECT_EQ(a.last_voice()->name, "boss_intro");
    frames(1.0);
    events.boss_defeated.emit("king");
    // One event plays two sounds, so they are counted by name; last_voice() could show just one of
    // them.
    EXPECT_EQ(a.live_voices("boss_die"), 1);
    EXPECT_EQ(a.live_voices("victory"), 1);
    EXPECT_EQ(a.music_name(), "shore");
}

TEST_F(AudioServiceMusicTest, RunEndAndDeathChangeTheMusic) {
    Audio& a = started();
    struct Case {
        Var result;
        const char* sound;
    };
    // `win` decides when it is present, and `won` is read in its absence: false with true in the
    // last row gives "gameover".
    const Case cases[] = {
        {Var::dict({{"win", true}}), "victory"},
        {Var::dict({{"win", false}}), "gameover"},
        {Var::dict({{"won", true}}), "victory"},  // `win` absent
        {Var::dict({{"win", false}, {"won", true}}), "gameover"},
    };
    for (const Case& c : cases) {
        // Leaves the menu track first. With the menu already playing, the run's end would start no
        // fade to measure.
        a.play_music("boss", 0.1);
        frames(0.2);
        events.run_ended.emit(c.result);
        EXPECT_EQ(a.last_voice()->name, c.sound) << c.result.dump();
        EXPECT_EQ(a.music_name(), "menu");
        frames(1.0);
        EXPECT_NEAR(a.current_music().volume_db, -40.0, 1.0);  // halfway through 2 s
        frames(1.1);
    }

    events.player_died.emit();
    EXPECT_EQ(a.last_voice()->name, "player_die");
    EXPECT_EQ(a.music_name(), "");
    frames(1.6);
    EXPECT_FALSE(mixer.is_playing(a.current_music().player));

    events.navigate.emit("hub", Var::dict());
    EXPECT_EQ(a.music_name(), "menu");
}

}  // namespace
}  // namespace fw::test
