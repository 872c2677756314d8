#pragma once
// AudioStream: a whole sound decoded to PCM, interleaved, kept either as 16-bit
// integers (what files and decoders hand us, half the memory) or as floats
// (what the synthesiser makes). Players share streams read-only; the loop flag
// is read when a player starts, so changing it later affects the next play.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fw {

enum class SampleFormat { S16, F32 };

class AudioStream {
public:
    static constexpr int MAX_CHANNELS = 2;

    // An empty stream: no frames, plays as silence and ends at once.
    AudioStream() = default;

    // Interleaved samples; a trailing partial frame is dropped. A rate that is
    // not positive or a channel count outside 1..MAX_CHANNELS gives an empty
    // stream.
    static AudioStream from_f32(int sample_rate, int channels, std::vector<float> samples);
    static AudioStream from_s16(int sample_rate, int channels, std::vector<int16_t> samples);

    int sample_rate() const { return _rate; }
    int channels() const { return _channels; }
    SampleFormat format() const { return _format; }
    size_t frame_count() const { return _frames; }
    bool empty() const { return _frames == 0; }
    double duration() const { return _rate > 0 ? static_cast<double>(_frames) / _rate : 0.0; }

    // One sample in [-1, 1]; 0 outside the stream or for a missing channel.
    float sample(size_t frame, int channel) const;

    std::span<const float> f32() const { return _f32; }
    std::span<const int16_t> s16() const { return _s16; }

    bool loop() const { return _loop; }
    void set_loop(bool on) { _loop = on; }

    // Where the stream came from ("" when generated), for messages and caches.
    const std::string& path() const { return _path; }
    void set_path(std::string path) { _path = std::move(path); }

private:
    int _rate = 0;
    int _channels = 0;
    SampleFormat _format = SampleFormat::F32;
    size_t _frames = 0;
    std::vector<float> _f32;
    std::vector<int16_t> _s16;
    bool _loop = false;
    std::string _path;
};

}  // namespace fw
