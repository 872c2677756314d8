/*
 * Builds short mono sounds by summing layers of simple waveforms or noise. synthesize runs
 * render_layer over the layers in order, adding into one growing buffer, then clips the sum and
 * wraps it as a stream. One generator, started from the seed, serves all layers, so the order of
 * the layers affects the noise they get. generate_tone is the same path with a single layer.
 */
#include "engine/audio/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/rng/rng.hpp"

namespace fw {

namespace {

// Whole samples that fit in the time; the epsilon keeps 0.1 s at 44100 Hz
// from losing a sample to rounding in the product.
size_t frames_for(double seconds, int rate) {
    if (!(seconds > 0.0) || rate <= 0) return 0;
    return static_cast<size_t>(std::floor(seconds * rate + 1e-6));
}

double ads_level(const Envelope& e, double t) {
    if (t < 0.0) return 0.0;
    // With an attack of zero this test fails for t = 0, so the division is not reached; the decay
    // test below works the same way.
    if (t < e.attack) return t / e.attack;
    t -= std::max(e.attack, 0.0);
    if (t < e.decay) return 1.0 + (e.sustain - 1.0) * (t / e.decay);
    return e.sustain;
}

// Phase in cycles (0..1) to a waveform sample; noise is handled by the caller.
double shape(Waveform wave, double phase, double duty) {
    switch (wave) {
        case Waveform::SINE:
            return std::sin(2.0 * std::numbers::pi * phase);
        case Waveform::SQUARE:
            return phase < duty ? 1.0 : -1.0;
        case Waveform::TRIANGLE:
            // Starts at 0 rising, like the sine, so both cross zero in step.
            if (phase < 0.25) return 4.0 * phase;
            if (phase < 0.75) return 2.0 - 4.0 * phase;
            return 4.0 * phase - 4.0;
        case Waveform::SAW:
            return phase < 0.5 ? 2.0 * phase : 2.0 * phase - 2.0;
        case Waveform::NOISE:
            break;
    }
    return 0.0;
}

void render_layer(const SynthLayer& layer, int rate, Rng& rng, std::vector<float>& out) {
    const size_t first = frames_for(layer.start, rate);
    const size_t count = frames_for(layer.seconds, rate);
    if (count == 0) return;
    // The buffer only grows, so layers may overlap or leave silent gaps whatever their order.
    if (out.size() < first + count) out.resize(first + count, 0.0f);
    const double f0 = std::max(layer.freq, 0.0);
    // An end frequency of zero or less means no sweep.
    const double f1 = layer.freq_end > 0.0 ? layer.freq_end : f0;
    // The exponential form needs a ratio of positive values. From 100 to 400 Hz it passes 200 Hz
    // halfway, where the linear one passes 250.
    const bool exp_sweep = layer.sweep == SweepCurve::EXPONENTIAL && f0 > 0.0 && f1 > 0.0;
    const double duty = std::clamp(layer.duty, 0.01, 0.99);
    double phase = 0.0;
    // Drawn for tonal layers too, so adding or removing any layer that has frames shifts the
    // random values of those after it.
    double noise = rng.randf() * 2.0 - 1.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double u = static_cast<double>(i) / static_cast<double>(count);
        double f = exp_sweep ? f0 * std::pow(f1 / f0, u) : f0 + (f1 - f0) * u;
        if (layer.vibrato_hz > 0.0)
            f *= 1.0 + layer.vibrato_depth * std::sin(2.0 * std::numbers::pi * layer.vibrato_hz * t);
        double v;
        // Integrating the frequency (rather than sin(2 pi f t)) keeps sweeps
        // and vibrato free of phase jumps.
        if (layer.wave == Waveform::NOISE) {
            v = noise;
            phase += f / rate;
            // A new level every 1/f seconds; every sample for white noise.
            if (f <= 0.0 || f >= rate || phase >= 1.0) {
                noise = rng.randf() * 2.0 - 1.0;
                phase -= std::floor(phase);
            }
        } else {
            v = shape(layer.wave, phase, duty);
            phase += f / rate;
            // floor also wraps a negative phase, which deep vibrato can cause: -0.1 becomes 0.9.
            phase -= std::floor(phase);
        }
        out[first + i] += static_cast<float>(v * layer.envelope.level(t, layer.seconds) * layer.volume);
    }
}

}  // namespace

double Envelope::level(double t, double length) const {
    if (t < 0.0 || t >= length) return 0.0;
    // A release longer than the sound starts at 0 rather than at a negative time.
    const double off = std::max(0.0, length - std::max(release, 0.0));
    if (t < off || release <= 0.0) return std::clamp(ads_level(*this, t), 0.0, 1.0);
    // The fade starts from the level reached at that moment, even in mid-decay, so there is no
    // jump. With length 1, release 0.2 and a settled level of 0.5, t = 0.9 gives 0.25.
    const double from = std::clamp(ads_level(*this, off), 0.0, 1.0);
    return from * (1.0 - (t - off) / (length - off));
}

AudioStream synthesize(std::span<const SynthLayer> layers, int sample_rate, uint64_t seed) {
    if (sample_rate <= 0) return {};
    Rng rng(seed);
    std::vector<float> out;
    for (const SynthLayer& layer : layers) render_layer(layer, sample_rate, rng, out);
    // Clipping waits until all layers are summed, so loud parts of opposite sign can still cancel.
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    return AudioStream::from_f32(sample_rate, 1, std::move(out));
}

AudioStream generate_tone(double freq, double seconds, Waveform wave, const Envelope& envelope, double volume,
                          int sample_rate, uint64_t seed) {
    SynthLayer layer;
    layer.wave = wave;
    layer.freq = freq;
    layer.seconds = seconds;
    layer.envelope = envelope;
    layer.volume = volume;
    const SynthLayer one[] = {layer};
    return synthesize(one, sample_rate, seed);
}

}  // namespace fw
