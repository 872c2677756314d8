#include "engine/audio/synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using fw::AudioStream;
using fw::Envelope;
using fw::SynthLayer;
using fw::Waveform;

// Rising zero crossings of channel 0 between two times: one per cycle.
int rising_crossings(const AudioStream& s, double from = 0.0, double to = 1e9) {
    const size_t a = static_cast<size_t>(from * s.sample_rate());
    const size_t b = std::min(s.frame_count(), static_cast<size_t>(to * s.sample_rate()));
    int n = 0;
    for (size_t i = a + 1; i < b; ++i)
        if (s.sample(i - 1, 0) < 0.0f && s.sample(i, 0) >= 0.0f) ++n;
    return n;
}

constexpr Envelope FLAT{0.0, 0.0, 1.0, 0.0};

TEST(AudioSynth, WaveformsHaveTheirFrequency) {
    struct Case {
        Waveform wave;
        double freq;
    };
    for (const Case& c : {Case{Waveform::SINE, 440}, Case{Waveform::SQUARE, 440}, Case{Waveform::TRIANGLE, 1000},
                          Case{Waveform::SAW, 261.63}, Case{Waveform::SINE, 50}}) {
        const AudioStream s = fw::generate_tone(c.freq, 1.0, c.wave, FLAT);
        EXPECT_NEAR(rising_crossings(s), c.freq, 1.5) << static_cast<int>(c.wave) << " at " << c.freq;
    }
}

TEST(AudioSynth, LengthIsSecondsTimesRate) {
    struct Case {
        double seconds;
        int rate;
        size_t frames;
    };
    for (const Case& c : {Case{0.12, 22050, 2646}, Case{1.0, 44100, 44100}, Case{0.35, 22050, 7717},
                          Case{0.0, 44100, 0}, Case{-1.0, 44100, 0}}) {
        const AudioStream s = fw::generate_tone(440, c.seconds, Waveform::SINE, {}, 1.0, c.rate);
        EXPECT_EQ(s.frame_count(), c.frames) << c.seconds << " s at " << c.rate;
        if (c.frames > 0) {
            EXPECT_EQ(s.sample_rate(), c.rate);
            EXPECT_EQ(s.channels(), 1);
        }
    }
}

TEST(AudioSynth, EnvelopeShapesTheSquareWave) {
    // A square wave at full volume shows the envelope itself in |sample|.
    const Envelope env{0.1, 0.1, 0.5, 0.2};
    const AudioStream s = fw::generate_tone(100, 1.0, Waveform::SQUARE, env, 0.8, 10000);
    struct Point {
        double t;
        double level;
    };
    for (const Point& p : {Point{0.05, 0.5}, Point{0.1, 1.0}, Point{0.15, 0.75}, Point{0.5, 0.5}, Point{0.8, 0.5},
                           Point{0.9, 0.25}, Point{0.9999, 0.0}}) {
        const size_t i = static_cast<size_t>(p.t * 10000);
        EXPECT_NEAR(std::abs(s.sample(i, 0)), 0.8 * p.level, 0.002) << "t=" << p.t;
    }
}

TEST(AudioSynth, ShortNoteReleasesFromWhereItGot) {
    // Released during the attack: falls from the level reached, never jumps.
    const Envelope env{0.1, 0.0, 1.0, 0.02};
    EXPECT_NEAR(env.level(0.03, 0.05), 0.3, 1e-9);
    EXPECT_NEAR(env.level(0.04, 0.05), 0.3 * 0.5, 1e-9);
    EXPECT_EQ(env.level(0.05, 0.05), 0.0);
    EXPECT_EQ(env.level(-0.01, 0.05), 0.0);
    // Release longer than the note: a plain fade from the start level.
    const Envelope long_release{0.0, 0.0, 1.0, 2.0};
    EXPECT_NEAR(long_release.level(0.5, 1.0), 0.5, 1e-9);
}

TEST(AudioSynth, NoiseIsSeededAndBounded) {
    const AudioStream a = fw::generate_tone(44100, 0.1, Waveform::NOISE, FLAT, 0.5, 44100, 7);
    const AudioStream b = fw::generate_tone(44100, 0.1, Waveform::NOISE, FLAT, 0.5, 44100, 7);
    const AudioStream c = fw::generate_tone(44100, 0.1, Waveform::NOISE, FLAT, 0.5, 44100, 8);
    ASSERT_EQ(a.frame_count(), 4410u);
    int same_as_c = 0;
    double sum = 0.0;
    for (size_t i = 0; i < a.frame_count(); ++i) {
        ASSERT_EQ(a.sample(i, 0), b.sample(i, 0));
        ASSERT_LE(std::abs(a.sample(i, 0)), 0.5f);
        if (a.sample(i, 0) == c.sample(i, 0)) ++same_as_c;
        sum += a.sample(i, 0);
    }
    EXPECT_LT(same_as_c, 10);
    EXPECT_NEAR(sum / a.frame_count(), 0.0, 0.03);
}

TEST(AudioSynth, LowNoiseFrequencyHoldsLevels) {
    // 100 new levels a second at 10 kHz: runs of 100 equal samples.
    const AudioStream s = fw::generate_tone(100, 0.5, Waveform::NOISE, FLAT, 1.0, 10000);
    int changes = 0;
    for (size_t i = 1; i < s.frame_count(); ++i)
        if (s.sample(i, 0) != s.sample(i - 1, 0)) ++changes;
    EXPECT_NEAR(changes, 50, 1);
}

TEST(AudioSynth, SweepFollowsItsCurve) {
    // Over one second from 200 to 800 Hz the middle is at 400 Hz when the
    // sweep is exponential and 500 Hz when linear.
    struct Case {
        fw::SweepCurve curve;
        double mid_hz;
    };
    for (const Case& c : {Case{fw::SweepCurve::EXPONENTIAL, 400}, Case{fw::SweepCurve::LINEAR, 500}}) {
        SynthLayer layer;
        layer.freq = 200;
        layer.freq_end = 800;
        layer.sweep = c.curve;
        layer.seconds = 1.0;
        layer.envelope = FLAT;
        const SynthLayer layers[] = {layer};
        const AudioStream s = fw::synthesize(layers);
        EXPECT_NEAR(rising_crossings(s, 0.45, 0.55), c.mid_hz / 10, 2.5);
        EXPECT_NEAR(rising_crossings(s, 0.0, 0.1), 20 + (c.curve == fw::SweepCurve::LINEAR ? 3 : 1.5), 2.5);
        EXPECT_GT(rising_crossings(s, 0.9, 1.0), 70);
    }
}

TEST(AudioSynth, LayersStartAtTheirOffsetSumAndClip) {
    // Square waves of 20 samples a cycle at 1 kHz; the late layer starts a
    // quarter cycle out of step (105 samples in) and outlasts the first.
    SynthLayer low;
    low.wave = Waveform::SQUARE;
    low.freq = 50;
    low.seconds = 0.2;
    low.envelope = FLAT;
    SynthLayer late = low;
    late.start = 0.105;
    late.seconds = 0.3;
    const SynthLayer layers[] = {low, late};
    const AudioStream s = fw::synthesize(layers, 1000);
    ASSERT_EQ(s.frame_count(), 405u);  // ends with the last layer
    struct Point {
        size_t i;
        float v;
    };
    for (const Point& p : {Point{45, 1.0f},   // first layer alone
                           Point{112, 0.0f},  // -1 + 1
                           Point{127, 1.0f},  // 1 + 1, clipped
                           Point{310, 1.0f},  // late layer alone, in its own phase
                           Point{320, -1.0f}}) {
        EXPECT_FLOAT_EQ(s.sample(p.i, 0), p.v) << p.i;
    }
    const SynthLayer first_only[] = {low};
    const AudioStream a = fw::synthesize(first_only, 1000);
    for (size_t i = 0; i < 105; ++i) ASSERT_EQ(s.sample(i, 0), a.sample(i, 0)) << i;
}

TEST(AudioSynth, VibratoWobblesThePitch) {
    SynthLayer layer;
    layer.freq = 400;
    layer.vibrato_hz = 2;
    layer.vibrato_depth = 0.25;
    layer.seconds = 1.0;
    layer.envelope = FLAT;
    const SynthLayer layers[] = {layer};
    const AudioStream s = fw::synthesize(layers);
    // Fastest a quarter into the wobble, slowest at three quarters.
    EXPECT_GT(rising_crossings(s, 0.075, 0.175), 46);
    EXPECT_LT(rising_crossings(s, 0.325, 0.425), 34);
    EXPECT_NEAR(rising_crossings(s), 400, 2);
}

}  // namespace
