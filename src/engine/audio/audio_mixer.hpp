#pragma once
// AudioMixer: a fixed pool of voices, each playing one shared AudioStream on a
// bus with its own volume and pitch, mixed in software into an interleaved
// float (or 16-bit) buffer at the output rate. The platform layer calls mix()
// from its audio thread; everything else is called from the game thread. The
// pure mixer is what tests drive headless, sample by sample.
//
// Threading: every public function takes the mixer's lock, so the audio
// callback and the game thread never see a half-changed voice. Bus gains are a
// snapshot taken by update(), once a frame, so the audio thread never reads
// AudioBuses while settings write it. Streams are released on the game thread
// (in update() or when a voice is reused), never in the audio callback.
//
// Pitch is played by resampling with linear interpolation: pitch 2 plays an
// octave up in half the time. Streams at another rate than the output are
// resampled the same way. Volume changes ramp over one mixed buffer so that
// fades driven once a frame do not click.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_buses.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

// A generation-checked handle to one voice of the pool: once the voice ends,
// is stopped or is reused, the old handle finds nothing.
struct AudioPlayer {
    static constexpr uint32_t NONE = 0xFFFFFFFFu;
    uint32_t slot = NONE;
    uint32_t generation = 0;
    bool valid() const { return slot != NONE; }
    friend bool operator==(const AudioPlayer&, const AudioPlayer&) = default;
};

class AudioMixer {
public:
    static constexpr int DEFAULT_VOICES = 64;
    static constexpr double MIN_PITCH = 1.0 / 64.0;
    static constexpr double MAX_PITCH = 16.0;

    // Output of `sample_rate` frames a second with 1 or 2 channels.
    explicit AudioMixer(int sample_rate = 48000, int channels = 2, int voices = DEFAULT_VOICES);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The device may give another format than asked; voices keep playing.
    void set_output(int sample_rate, int channels);
    int sample_rate() const;
    int channels() const;
    int voice_count() const;

    // Starts the stream from its beginning on a free voice, looping when the
    // stream's loop flag is set. With every voice busy, the one started
    // longest ago is cut off (and reported by `finished`). No stream or an
    // empty one gives an invalid handle and plays nothing. A pitch that is
    // not a positive number plays at 1; others are clamped to the pitch range.
    AudioPlayer play(std::shared_ptr<const AudioStream> stream, std::string_view bus = AudioBuses::MASTER,
                     double volume_db = 0.0, double pitch = 1.0);

    // Each is false (and does nothing) for a handle whose voice is gone.
    bool stop(AudioPlayer player);
    bool is_playing(AudioPlayer player) const;
    bool set_volume_db(AudioPlayer player, double db);
    std::optional<double> volume_db(AudioPlayer player) const;
    // False as well for a pitch that is not a positive number.
    bool set_pitch(AudioPlayer player, double pitch);
    bool set_loop(AudioPlayer player, bool loop);
    bool set_bus(AudioPlayer player, std::string_view bus);
    // A paused voice keeps its place and its slot and mixes nothing.
    bool set_paused(AudioPlayer player, bool paused);
    // Seconds into the stream (wrapped while looping); nullopt once gone.
    std::optional<double> position(AudioPlayer player) const;
    // Clamped to the stream's length; seeking to the end finishes it.
    bool seek(AudioPlayer player, double seconds);
    void stop_all();
    int playing_count() const;

    // Game thread, once a frame: takes the buses' effective gains for the next
    // buffers, releases the streams of voices that have ended, and emits
    // `finished` for each voice that reached its end or was cut off since the
    // last call (not for those ended by stop()).
    void update(const AudioBuses& buses);
    Signal<AudioPlayer> finished;

    // Audio thread: overwrites `out` (interleaved, channels() samples a frame)
    // with the next frames of every playing voice. The 16-bit form clips.
    void mix(std::span<float> out);
    void mix_s16(std::span<int16_t> out);
    // Frames produced since creation, for diagnostics and tests.
    uint64_t mixed_frames() const;

private:
    struct Voice {
        std::shared_ptr<const AudioStream> stream;
        uint32_t generation = 0;
        bool active = false;
        bool paused = false;
        bool loop = false;
        std::string bus;
        double volume_db = 0.0;
        double pitch = 1.0;
        double pos = 0.0;  // in stream frames
        float applied_gain = 0.0f;
        bool fresh = true;  // first buffer: no ramp from the previous gain
        uint64_t started = 0;
    };

    Voice* live(AudioPlayer player);
    const Voice* live(AudioPlayer player) const;
    // Frees the voice's slot; `report` queues it for `finished`.
    void end_voice(uint32_t slot, bool report);
    double bus_gain(const std::string& bus) const;
    void mix_locked(std::span<float> out);
    void mix_voice(uint32_t slot, std::span<float> out, size_t frames);

    mutable std::mutex _mutex;
    int _rate;
    int _channels;
    std::vector<Voice> _voices;
    uint64_t _play_count = 0;
    uint64_t _mixed = 0;
    std::vector<std::pair<std::string, double>> _bus_gains;
    double _master_gain = 1.0;
    std::vector<AudioPlayer> _ended;
    std::vector<AudioPlayer> _ended_out;  // the ended ones being announced
    std::vector<float> _scratch;
};

}  // namespace fw
