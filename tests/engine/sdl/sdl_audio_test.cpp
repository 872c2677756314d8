/*
 * Drives the SDL audio backend through SDL's dummy driver, so no sound hardware is needed. The
 * first case opens the device on a mixer, plays a tone and reads the mixer's frame counter to tell
 * whether the device thread is pulling. The second runs the loader with the device closed and then
 * open. The mixer is declared before the device object in both, so it is destroyed after it.
 */
#include "engine/sdl/sdl_audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/audio/synth.hpp"
#include "engine/audio/wav.hpp"
#include "engine/log/log.hpp"

namespace {

using fw::AudioMixer;
using fw::SdlAudio;

TEST(AudioSdl, DummyDriverPlaysAToneAndCloses) {
    AudioMixer mixer;
    SdlAudio audio;
    ASSERT_TRUE(audio.open(mixer, {.sample_rate = 22050, .channels = 2, .buffer_frames = 512, .driver = "dummy"}));
    EXPECT_TRUE(audio.is_open());
    EXPECT_EQ(audio.driver_name(), "dummy");
    EXPECT_EQ(mixer.sample_rate(), audio.sample_rate());
    EXPECT_EQ(mixer.channels(), audio.channels());

    // 4096 frames at the requested 22050 Hz are about 0.19 s, well inside the 2 s tone, so the
    // player should still have a position when the wait ends.
    auto tone = std::make_shared<fw::AudioStream>(fw::generate_tone(440, 2.0));
    const fw::AudioPlayer p = mixer.play(tone, fw::AudioBuses::SFX, -6.0);
    ASSERT_TRUE(p.valid());
    // The dummy device pulls buffers at the real rate from its own thread.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The deadline keeps a stalled device from hanging the test; the frame check after the loop
    // then reports it.
    while (mixer.mixed_frames() < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(mixer.mixed_frames(), 4096u);
    ASSERT_TRUE(mixer.position(p));
    EXPECT_GT(*mixer.position(p), 0.0);

    audio.close();
    EXPECT_FALSE(audio.is_open());
    // Nothing pulls from the mixer once closed.
    const uint64_t after_close = mixer.mixed_frames();
    // 50 ms at 22050 Hz is about 1100 frames, two 512-frame buffers, so a thread that was still
    // pulling would move the counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.mixed_frames(), after_close);
    audio.close();  // twice is harmless
}

TEST(AudioSdl, LoadsWavAndRefusesGarbage) {
    AudioMixer mixer;
    SdlAudio audio;
    // WAVE needs no device.
    const auto tone = fw::generate_tone(330, 0.1, fw::Waveform::TRIANGLE, {}, 1.0, 22050);
    // The tone is written at 22050 Hz and must come back with the same rate and length; the name
    // passed here becomes the stream's path.
    const auto wav = audio.load_bytes(fw::write_wav(tone), "tone.wav");
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->sample_rate(), 22050);
    EXPECT_EQ(wav->frame_count(), tone.frame_count());
    EXPECT_EQ(wav->path(), "tone.wav");

    fw::set_log_echo(false);
    EXPECT_FALSE(audio.load_bytes("OggS not really", "closed.ogg"));  // compressed needs the device
    ASSERT_TRUE(audio.open(mixer, {.driver = "dummy"}));
    EXPECT_FALSE(audio.load_bytes("definitely not a sound", "junk.ogg"));
    EXPECT_FALSE(audio.load_file("/nonexistent/sound.ogg"));
    fw::set_log_echo(true);
}

}  // namespace
