/*
 * Wraps raw interleaved samples as a stream and reads them back as floats whatever their stored
 * format. The two factories check the layout, trim the data to whole frames and take over the
 * vector; sample then relies on that trimming to index without a further size check.
 */
#include "engine/audio/audio_stream.hpp"

#include <utility>

namespace fw {

namespace {

bool valid_layout(int sample_rate, int channels) {
    return sample_rate > 0 && channels >= 1 && channels <= AudioStream::MAX_CHANNELS;
}

}  // namespace

AudioStream AudioStream::from_f32(int sample_rate, int channels, std::vector<float> samples) {
    AudioStream s;
    // A rejected layout returns the default stream, whose zero frame count makes every read give
    // 0.
    if (!valid_layout(sample_rate, channels)) return s;
    s._rate = sample_rate;
    s._channels = channels;
    s._format = SampleFormat::F32;
    s._frames = samples.size() / static_cast<size_t>(channels);
    // Five stereo samples make 2 frames, so the vector shrinks to 4.
    samples.resize(s._frames * static_cast<size_t>(channels));
    s._f32 = std::move(samples);
    return s;
}

AudioStream AudioStream::from_s16(int sample_rate, int channels, std::vector<int16_t> samples) {
    AudioStream s;
    if (!valid_layout(sample_rate, channels)) return s;
    s._rate = sample_rate;
    s._channels = channels;
    s._format = SampleFormat::S16;
    s._frames = samples.size() / static_cast<size_t>(channels);
    samples.resize(s._frames * static_cast<size_t>(channels));
    s._s16 = std::move(samples);
    return s;
}

float AudioStream::sample(size_t frame, int channel) const {
    if (frame >= _frames || channel < 0 || channel >= _channels) return 0.0f;
    const size_t i = frame * static_cast<size_t>(_channels) + static_cast<size_t>(channel);
    // Dividing by 32768 maps -32768 to exactly -1, while 32767 stays just under 1.
    if (_format == SampleFormat::S16) return static_cast<float>(_s16[i]) * (1.0f / 32768.0f);
    return _f32[i];
}

}  // namespace fw
