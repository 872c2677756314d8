#pragma once
// The game makes its own sound effects: tones of a few classic waveforms with
// an attack/decay/sustain/release envelope, and a small layered synthesiser
// (pitch sweeps, vibrato, layers starting at offsets) for richer effects.
// Everything is computed here, deterministic for a given seed, as float PCM.

#include <cstdint>
#include <span>

#include "engine/audio/audio_stream.hpp"

namespace fw {

enum class Waveform { SINE, SQUARE, TRIANGLE, SAW, NOISE };

// Times in seconds, levels from 0 to 1. The note is held until `release`
// before its end, then falls linearly to 0 from whatever level it had reached,
// so a note shorter than attack + decay + release still ends in silence
// instead of a click.
struct Envelope {
    double attack = 0.005;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.02;

    // The level at time t of a note `length` seconds long.
    double level(double t, double length) const;
};

enum class SweepCurve { LINEAR, EXPONENTIAL };

// One voice of an effect.
struct SynthLayer {
    Waveform wave = Waveform::SINE;
    double freq = 440.0;
    // When positive, the frequency moves from `freq` to `freq_end` over the
    // layer's length; an exponential sweep sounds even in pitch.
    double freq_end = 0.0;
    SweepCurve sweep = SweepCurve::EXPONENTIAL;
    // Vibrato: frequency wobble of `vibrato_depth` (a fraction of the
    // frequency) at `vibrato_hz`.
    double vibrato_hz = 0.0;
    double vibrato_depth = 0.0;
    // Part of each cycle that a square wave is high.
    double duty = 0.5;
    double start = 0.0;
    double seconds = 0.1;
    Envelope envelope;
    double volume = 1.0;
};

constexpr int SYNTH_RATE = 44100;

// Sums the layers (each from its start) into a mono float stream as long as
// the last layer's end; the sum is clipped to [-1, 1]. Noise draws come from
// `seed`, so an effect sounds the same on every machine.
AudioStream synthesize(std::span<const SynthLayer> layers, int sample_rate = SYNTH_RATE, uint64_t seed = 1);

// One layer: the whole samples in seconds x rate of the waveform at `freq`. For
// noise, `freq` is the rate at which a new random level is drawn (at or above
// the sample rate it is white noise); lower values give a rougher, darker hiss.
AudioStream generate_tone(double freq, double seconds, Waveform wave = Waveform::SINE, const Envelope& envelope = {},
                          double volume = 1.0, int sample_rate = SYNTH_RATE, uint64_t seed = 1);

}  // namespace fw
