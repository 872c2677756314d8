/*
 * Plays small generated streams through an AudioMixer and checks the samples it writes.
 * Constant-level streams make gains and sums readable straight from the output, while ramps encode
 * the source frame number, so position, pitch and looping show up as sample values. Every block
 * pulled through the local mix() helper moves the playing voices forward, so the size and order of
 * those calls act as the clock of a test. Bus settings reach the mixer, and finished signals come
 * back from it, through update(buses), which the tests call by hand between blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.hpp"

namespace {

using fw::AudioBuses;
using fw::AudioMixer;
using fw::AudioPlayer;
using fw::AudioStream;

// Mixers and streams share this rate by default, so at pitch 1 one output frame uses up one source
// frame and indexes in the two line up.
constexpr int RATE = 8000;
// 20 * log10(0.5), a gain of one half. Two such stages in a row give 0.25, three give 0.125.
constexpr double HALF_DB = -6.020599913279624;

// The loop flag is set before returning because callers receive a pointer to a const stream.
std::shared_ptr<const AudioStream> dc(float value, size_t frames, int rate = RATE, bool loop = false) {
    auto s = std::make_shared<AudioStream>(AudioStream::from_f32(rate, 1, std::vector<float>(frames, value)));
    s->set_loop(loop);
    return s;
}

// Frame i holds i / 1000, so the mix shows which source frame was played.
std::shared_ptr<const AudioStream> ramp(size_t frames, int rate = RATE, bool loop = false) {
    std::vector<float> v(frames);
    for (size_t i = 0; i < frames; ++i) v[i] = static_cast<float>(i) / 1000.0f;
    auto s = std::make_shared<AudioStream>(AudioStream::from_f32(rate, 1, std::move(v)));
    s->set_loop(loop);
    return s;
}

std::vector<float> mix(AudioMixer& m, size_t frames) {
    // 99 lies outside every expected level, so a sample the mixer failed to write stands out
    // instead of passing as silence.
    std::vector<float> out(frames * static_cast<size_t>(m.channels()), 99.0f);
    m.mix(out);
    return out;
}

// Counts samples, not frames, and compares with exact zero. A voice that is playing a zero-valued
// sample therefore counts as silent.
size_t sounding(const std::vector<float>& out) {
    size_t n = 0;
    for (float v : out)
        if (v != 0.0f) ++n;
    return n;
}

TEST(AudioMixer, PlayersSumAndEndOnTime) {
    AudioMixer m(RATE, 1);
    const AudioPlayer a = m.play(dc(0.25f, 100));
    const AudioPlayer b = m.play(dc(0.5f, 50));
    ASSERT_TRUE(a.valid() && b.valid());
    EXPECT_NE(a, b);
    const std::vector<float> out = mix(m, 200);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[49], 0.75f);
    EXPECT_FLOAT_EQ(out[50], 0.25f);
    EXPECT_FLOAT_EQ(out[99], 0.25f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);  // the buffer is overwritten, not added to
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_FALSE(m.is_playing(b));
    EXPECT_EQ(m.mixed_frames(), 200u);
}

TEST(AudioMixer, PitchAndRateResample) {
    // The source advances by pitch * stream_rate / RATE frames per output frame. Pitch 1 at twice
    // the rate steps by 2, so 400 source frames last 200 output frames and output frame 10 reads
    // source frame 20. Pitch 2 at half the rate cancels out to a step of 1.
    struct Case {
        double pitch;
        int stream_rate;
        size_t frames_heard;
        float at_10;  // output frame 10
    };
    for (const Case& c :
         {Case{1.0, RATE, 400, 0.010f}, Case{2.0, RATE, 200, 0.020f}, Case{0.5, RATE, 800, 0.005f},
          Case{1.0, RATE / 2, 800, 0.005f}, Case{1.0, RATE * 2, 200, 0.020f}, Case{2.0, RATE / 2, 400, 0.010f}}) {
        AudioMixer m(RATE, 1);
        // Starts at 0.001 so that every played frame sounds.
        std::vector<float> v(400);
        for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i + 1) / 1000.0f;
        const AudioPlayer p =
            m.play(std::make_shared<AudioStream>(AudioStream::from_f32(c.stream_rate, 1, std::move(v))),
                   AudioBuses::MASTER, 0.0, c.pitch);
        const std::vector<float> out = mix(m, 1000);
        EXPECT_NEAR(static_cast<double>(sounding(out)), static_cast<double>(c.frames_heard), 1.0)
            << "pitch " << c.pitch << " rate " << c.stream_rate;
        // at_10 is written as source index / 1000, but this ramp starts one step higher, hence the
        // added 0.001.
        EXPECT_NEAR(out[10], c.at_10 + 0.001f, 1e-6) << "pitch " << c.pitch << " rate " << c.stream_rate;
        EXPECT_FALSE(m.is_playing(p));
    }
}

TEST(AudioMixer, HalfPitchInterpolatesBetweenFrames) {
    AudioMixer m(RATE, 1);
    m.play(ramp(100), AudioBuses::MASTER, 0.0, 0.5);
    const std::vector<float> out = mix(m, 10);
    // Output frame 6 falls exactly on source frame 3. Frame 7 falls at 3.5 and must be the mean of
    // 0.003 and 0.004; picking the nearest frame would give one or the other.
    EXPECT_FLOAT_EQ(out[6], 0.003f);
    EXPECT_FLOAT_EQ(out[7], 0.0035f);
}

TEST(AudioMixer, LoopWrapsAndKeepsPlaying) {
    AudioMixer m(RATE, 1);
    const AudioPlayer p = m.play(ramp(100, RATE, true));
    // 250 frames are two full passes of 100 plus 50 frames of a third. The position checked below
    // is the place within the stream, 50 frames, not the total time played.
    const std::vector<float> out = mix(m, 250);
    EXPECT_FLOAT_EQ(out[99], 0.099f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);
    EXPECT_FLOAT_EQ(out[150], 0.050f);
    EXPECT_TRUE(m.is_playing(p));
    EXPECT_NEAR(*m.position(p), 50.0 / RATE, 1e-12);
    // Switching the loop off lets it run out at the end of this pass.
    ASSERT_TRUE(m.set_loop(p, false));
    // 50 frames of the pass remain. After 49 the voice still has one to play, and the block that
    // plays that last frame also ends the voice.
    mix(m, 49);
    EXPECT_TRUE(m.is_playing(p));
    mix(m, 1);
    EXPECT_FALSE(m.is_playing(p));
}

TEST(AudioMixer, StopSilencesAndStaleHandlesDoNothing) {
    AudioMixer m(RATE, 1);
    const AudioPlayer p = m.play(dc(0.5f, 1000));
    mix(m, 10);
    EXPECT_TRUE(m.stop(p));
    EXPECT_EQ(sounding(mix(m, 10)), 0u);
    EXPECT_FALSE(m.is_playing(p));
    EXPECT_FALSE(m.stop(p));
    EXPECT_FALSE(m.set_volume_db(p, -3));
    EXPECT_FALSE(m.set_pitch(p, 2));
    // A stale handle gives an empty result here, which stays distinct from a position of zero.
    EXPECT_FALSE(m.position(p));
    EXPECT_FALSE(m.is_playing(AudioPlayer{}));
    EXPECT_FALSE(m.play(nullptr).valid());
    EXPECT_FALSE(m.play(std::make_shared<AudioStream>()).valid());
}

TEST(AudioMixer, FinishedReportsNaturalEndsNotStops) {
    AudioMixer m(RATE, 1);
    AudioBuses buses;
    std::vector<AudioPlayer> done;
    m.finished.connect([&](AudioPlayer p) { done.push_back(p); });
    const AudioPlayer ends = m.play(dc(0.1f, 10));
    const AudioPlayer stopped = m.play(dc(0.1f, 1000));
    mix(m, 20);
    // Stopped before the first update, so if stops were reported too, this player would appear in
    // done beside the one that ended.
    m.stop(stopped);
    EXPECT_TRUE(done.empty());  // only delivered on the game thread's update
    m.update(buses);
    EXPECT_EQ(done, std::vector<AudioPlayer>{ends});
    // A second update must not deliver the same ending again.
    m.update(buses);
    EXPECT_EQ(done.size(), 1u);
}

TEST(AudioMixer, PoolReusesSlotsAndStealsTheOldest) {
    // The third argument limits the mixer to two voices, so a third sound has to reuse or take
    // over a slot.
    AudioMixer m(RATE, 1, 2);
    AudioBuses buses;
    std::vector<AudioPlayer> done;
    m.finished.connect([&](AudioPlayer p) { done.push_back(p); });
    const AudioPlayer a = m.play(dc(0.1f, 5));
    const AudioPlayer b = m.play(dc(0.2f, 1000));
    mix(m, 10);
    const AudioPlayer c = m.play(dc(0.3f, 1000));
    EXPECT_EQ(c.slot, a.slot);  // a's voice ended and is reused
    // A reused slot gets a new generation. Handles are told apart by it, otherwise a would now
    // control the sound started as c.
    EXPECT_NE(c.generation, a.generation);
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_FALSE(m.set_volume_db(a, -6));  // the old handle cannot touch c
    EXPECT_EQ(m.volume_db(c), 0.0);
    // Both voices busy: the next sound cuts off b, the older one.
    const AudioPlayer d = m.play(dc(0.4f, 1000));
    EXPECT_EQ(d.slot, b.slot);
    EXPECT_FALSE(m.is_playing(b));
    EXPECT_TRUE(m.is_playing(c));
    EXPECT_EQ(m.playing_count(), 2);
    EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.7f);
    m.update(buses);
    // A voice that was cut off to make room is reported as finished, unlike one ended by stop().
    // The order is the order in which they ended.
    EXPECT_EQ(done, (std::vector<AudioPlayer>{a, b}));
}

TEST(AudioMixer, VolumeAndBusGains) {
    AudioMixer m(RATE, 1);
    AudioBuses buses;
    buses.add_bus("Footsteps", AudioBuses::SFX);
    buses.set_volume_db(AudioBuses::MASTER, HALF_DB);
    buses.set_volume_db(AudioBuses::SFX, HALF_DB);
    m.update(buses);
    struct Case {
        const char* bus;
        double volume_db;
        float expect;
    };
    // Gains multiply along the bus chain: Footsteps at HALF_DB is 0.5 for the voice, 0.5 for SFX
    // and 0.5 for Master, so 0.125. An unknown bus name plays through Master. By the plain formula
    // -80 dB would leave 0.00005 here, above the tolerance, so that volume has to count as
    // silence.
    for (const Case& c : {Case{"Master", 0.0, 0.5f}, Case{"SFX", 0.0, 0.25f}, Case{"Footsteps", HALF_DB, 0.125f},
                          Case{"Music", 0.0, 0.5f}, Case{"NoSuchBus", 0.0, 0.5f}, Case{"Master", -80.0, 0.0f}}) {
        const AudioPlayer p = m.play(dc(1.0f, 100), c.bus, c.volume_db);
        EXPECT_NEAR(mix(m, 1)[0], c.expect, 1e-6) << c.bus << " " << c.volume_db;
        // Without this the voice would still sound in the next case and add to its level.
        m.stop(p);
    }
    buses.set_mute(AudioBuses::SFX, true);
    m.update(buses);
    // Footsteps itself is not muted; the silence comes from its parent SFX.
    m.play(dc(1.0f, 100), "Footsteps");
    EXPECT_EQ(sounding(mix(m, 10)), 0u);
}

TEST(AudioMixer, VolumeChangesRampOverOneBuffer) {
    AudioMixer m(RATE, 1);
    const AudioPlayer p = m.play(dc(1.0f, 1000));
    EXPECT_FLOAT_EQ(mix(m, 4)[0], 1.0f);  // a new voice starts at its volume
    m.set_volume_db(p, -80.0);
    // The gain goes from 1 to 0 in four equal steps, one per frame of this block, and the first
    // frame already takes a step: 0.75, 0.5, 0.25, 0.
    const std::vector<float> out = mix(m, 4);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.0f);
    EXPECT_EQ(sounding(mix(m, 4)), 0u);
    EXPECT_TRUE(m.is_playing(p));  // silent, not stopped
}

TEST(AudioMixer, ChannelLayoutsAndClipping) {
    AudioMixer stereo(RATE, 2);
    stereo.play(dc(0.5f, 10));
    auto lr = std::make_shared<AudioStream>(AudioStream::from_f32(RATE, 2, {0.2f, -0.4f, 0.2f, -0.4f}));
    stereo.play(lr);
    const std::vector<float> out = mix(stereo, 1);
    // A mono voice goes to both channels at full level, so left is 0.5 + 0.2 and right is 0.5 -
    // 0.4.
    EXPECT_FLOAT_EQ(out[0], 0.7f);
    EXPECT_FLOAT_EQ(out[1], 0.1f);

    AudioMixer mono(RATE, 1);
    mono.play(lr);
    // Stereo is averaged down to mono: (0.2 - 0.4) / 2.
    EXPECT_NEAR(mix(mono, 1)[0], -0.1f, 1e-7);

    mono.play(dc(0.8f, 10));
    mono.play(dc(0.8f, 10));
    std::vector<int16_t> s16(2);
    // The second frame of lr still plays, so the sum is -0.1 + 0.8 + 0.8 = 1.5, which must clip at
    // the top of the 16-bit range rather than wrap to a negative value.
    mono.mix_s16(s16);
    EXPECT_EQ(s16[0], 32767);
}

TEST(AudioMixer, PauseSeekAndPitchChanges) {
    AudioMixer m(RATE, 1);
    const AudioPlayer p = m.play(ramp(1000));
    mix(m, 100);
    ASSERT_TRUE(m.set_paused(p, true));
    EXPECT_EQ(sounding(mix(m, 100)), 0u);
    EXPECT_NEAR(*m.position(p), 100.0 / RATE, 1e-12);
    m.set_paused(p, false);
    EXPECT_FLOAT_EQ(mix(m, 1)[0], 0.100f);
    ASSERT_TRUE(m.seek(p, 500.0 / RATE));
    EXPECT_TRUE(m.set_pitch(p, 3.0));
    // Refused pitches leave the earlier 3.0 in force, which the step from 0.500 to 0.503 below
    // confirms.
    EXPECT_FALSE(m.set_pitch(p, 0.0));
    EXPECT_FALSE(m.set_pitch(p, -1.0));
    const std::vector<float> out = mix(m, 2);
    EXPECT_FLOAT_EQ(out[0], 0.500f);
    EXPECT_FLOAT_EQ(out[1], 0.503f);
    m.seek(p, 10.0);  // past the end: finished on the next buffer
    mix(m, 1);
    EXPECT_FALSE(m.is_playing(p));
}

TEST(AudioMixer, NeverWritesANonFiniteSample) {
    AudioMixer m(RATE, 2);
    AudioBuses buses;
    struct Case {
        float sample;
        double volume_db;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 0.0},
        {std::numeric_limits<float>::infinity(), 0.0},
        {0.5f, std::numeric_limits<double>::infinity()},
        {std::numeric_limits<float>::max(), 1e308},
    };
    for (const Case& c : cases) {
        // Clears the voices of the previous case, which would otherwise play on into this one.
        m.stop_all();
        m.play(dc(0.25f, 64));  // a sane voice beside the hostile one
        m.play(dc(c.sample, 64), AudioBuses::SFX, c.volume_db);
        m.update(buses);
        for (float x : mix(m, 64)) ASSERT_TRUE(std::isfinite(x)) << c.sample << " " << c.volume_db;
    }
    // Bus volumes themselves stay within their range.
    EXPECT_FALSE(buses.set_volume_db(AudioBuses::SFX, std::nan("")));
    // A finite but huge volume is accepted and clamped to MAX_GAIN_DB, while NaN is refused
    // outright.
    EXPECT_TRUE(buses.set_volume_db(AudioBuses::SFX, 1e308));
    EXPECT_DOUBLE_EQ(buses.volume_db(AudioBuses::SFX), fw::MAX_GAIN_DB);
    EXPECT_TRUE(std::isfinite(buses.gain_linear(AudioBuses::SFX)));
}

}  // namespace
