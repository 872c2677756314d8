/*
 * Mixes a fixed set of voices into one output buffer, under a single mutex shared by control calls
 * and the audio callback. play claims a slot and returns a handle, which the other controls
 * resolve through live. mix and mix_s16 both run mix_locked, which adds up the voices one by one
 * through mix_voice. Voices that run out are queued in _ended, and update later announces them,
 * drops their streams and refreshes the bus gains that mixing reads.
 */
#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fw {

namespace {

double sane_pitch(double pitch) {
    // NaN fails the first test and infinity the second; both play at normal speed rather than at a
    // clamped extreme.
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return 1.0;
    return std::clamp(pitch, AudioMixer::MIN_PITCH, AudioMixer::MAX_PITCH);
}

}  // namespace

AudioMixer::AudioMixer(int sample_rate, int channels, int voices)
    : _rate(std::max(sample_rate, 1)),
      _channels(std::clamp(channels, 1, 2)),
      _voices(static_cast<size_t>(std::max(voices, 1))) {}

void AudioMixer::set_output(int sample_rate, int channels) {
    std::lock_guard lock(_mutex);
    // mix_voice derives its step from this rate on each call, so playing voices keep their pitch
    // from the next buffer on.
    _rate = std::max(sample_rate, 1);
    _channels = std::clamp(channels, 1, 2);
}

int AudioMixer::sample_rate() const {
    std::lock_guard lock(_mutex);
    return _rate;
}

int AudioMixer::channels() const {
    std::lock_guard lock(_mutex);
    return _channels;
}

int AudioMixer::voice_count() const {
    // No lock is needed: the pool gets its size in the constructor and is not resized afterwards.
    return static_cast<int>(_voices.size());
}

// Resolves a handle to its voice, or null when the slot is out of range, idle or reused. The
// caller must hold the lock, and the pointer is meant for use under that same lock.
AudioMixer::Voice* AudioMixer::live(AudioPlayer player) {
    if (player.slot >= _voices.size()) return nullptr;
    Voice& v = _voices[player.slot];
    return v.active && v.generation == player.generation ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::live(AudioPlayer player) const {
    return const_cast<AudioMixer*>(this)->live(player);
}

void AudioMixer::end_voice(uint32_t slot, bool report) {
    Voice& v = _voices[slot];
    // The handle is recorded before the generation goes up, so listeners receive the value that
    // play returned. The stream stays in the slot because this may run on the audio thread, where
    // freeing it could stall the callback.
    if (report) _ended.push_back({slot, v.generation});
    v.active = false;
    ++v.generation;
}

AudioPlayer AudioMixer::play(std::shared_ptr<const AudioStream> stream, std::string_view bus, double volume_db,
                             double pitch) {
    if (!stream || stream->empty()) return {};
    std::lock_guard lock(_mutex);
    uint32_t slot = AudioPlayer::NONE;
    for (uint32_t i = 0; i < _voices.size(); ++i) {
        if (!_voices[i].active) {
            slot = i;
            break;
        }
    }
    if (slot == AudioPlayer::NONE) {
        slot = 0;
        // The lowest start number marks the oldest voice. Ending it properly, rather than
        // overwriting it, invalidates its handle and queues the notice.
        for (uint32_t i = 1; i < _voices.size(); ++i)
            if (_voices[i].started < _voices[slot].started) slot = i;
        end_voice(slot, true);
    }
    Voice& v = _voices[slot];
    // Read the flag before the next line moves the pointer away.
    v.loop = stream->loop();
    v.stream = std::move(stream);
    v.active = true;
    v.paused = false;
    v.bus = std::string(bus);
    v.volume_db = volume_db;
    v.pitch = sane_pitch(pitch);
    v.pos = 0.0;
    v.fresh = true;
    // A counter gives each start a distinct rank, so picking the oldest voice has no ties between
    // used slots.
    v.started = ++_play_count;
    return {slot, v.generation};
}

bool AudioMixer::stop(AudioPlayer player) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    end_voice(player.slot, false);
    v->stream.reset();
    return true;
}

bool AudioMixer::is_playing(AudioPlayer player) const {
    std::lock_guard lock(_mutex);
    return live(player) != nullptr;
}

bool AudioMixer::set_volume_db(AudioPlayer player, double db) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    v->volume_db = db;
    return true;
}

std::optional<double> AudioMixer::volume_db(AudioPlayer player) const {
    std::lock_guard lock(_mutex);
    const Voice* v = live(player);
    if (!v) return std::nullopt;
    return v->volume_db;
}

bool AudioMixer::set_pitch(AudioPlayer player, double pitch) {
    // Unlike play, which falls back to 1, a bad pitch here leaves the current one alone.
    if (!(pitch > 0.0) || !std::isfinite(pitch)) return false;
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    v->pitch = sane_pitch(pitch);
    return true;
}

bool AudioMixer::set_loop(AudioPlayer player, bool loop) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    v->loop = loop;
    return true;
}

bool AudioMixer::set_bus(AudioPlayer player, std::string_view bus) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    v->bus = std::string(bus);
    return true;
}

bool AudioMixer::set_paused(AudioPlayer player, bool paused) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    v->paused = paused;
    return true;
}

std::optional<double> AudioMixer::position(AudioPlayer player) const {
    std::lock_guard lock(_mutex);
    const Voice* v = live(player);
    if (!v) return std::nullopt;
    // pos counts stream frames, so the stream's own rate applies, not the output's: frame 22050 at
    // 44100 Hz is 0.5 s.
    return v->pos / v->stream->sample_rate();
}

bool AudioMixer::seek(AudioPlayer player, double seconds) {
    std::lock_guard lock(_mutex);
    Voice* v = live(player);
    if (!v) return false;
    const double frames = static_cast<double>(v->stream->frame_count());
    // Landing exactly on the end is allowed: the next mix of an unpaused voice then finishes a
    // one-shot, or wraps a loop to frame 0.
    v->pos = std::clamp(seconds * v->stream->sample_rate(), 0.0, frames);
    return true;
}

void AudioMixer::stop_all() {
    std::lock_guard lock(_mutex);
    for (uint32_t i = 0; i < _voices.size(); ++i) {
        if (_voices[i].active) end_voice(i, false);
        _voices[i].stream.reset();
    }
}

int AudioMixer::playing_count() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.active; }));
}

void AudioMixer::update(const AudioBuses& buses) {
    // Both lists keep their capacity from frame to frame.
    std::vector<AudioPlayer>& ended = _ended_out;
    ended.clear();
    {
        std::lock_guard lock(_mutex);
        size_t k = 0;
        buses.each_bus([&](const std::string& name) {
            // Existing entries are overwritten in place, which lets their strings reuse memory;
            // the resize below drops leftovers if there are fewer buses than before.
            if (k == _bus_gains.size()) _bus_gains.emplace_back();
            _bus_gains[k].first = name;
            _bus_gains[k].second = buses.gain_linear(name);
            ++k;
        });
        _bus_gains.resize(k);
        _master_gain = buses.gain_linear(AudioBuses::MASTER);
        for (Voice& v : _voices)
            if (!v.active) v.stream.reset();
        // The swap leaves the cleared list in _ended, so the audio thread can go on queuing while
        // the old entries are announced.
        ended.swap(_ended);
    }
    // Emitted outside the lock: handlers may start new sounds.
    for (size_t i = 0; i < ended.size(); ++i) finished.emit(ended[i]);
    ended.clear();
}

double AudioMixer::bus_gain(const std::string& bus) const {
    for (const auto& [name, gain] : _bus_gains)
        if (name == bus) return gain;
    // An unknown bus plays at Master's gain, as in AudioBuses::gain_linear. Before the first
    // update the list is empty and this is 1.
    return _master_gain;
}

void AudioMixer::mix(std::span<float> out) {
    std::lock_guard lock(_mutex);
    mix_locked(out);
}

void AudioMixer::mix_s16(std::span<int16_t> out) {
    std::lock_guard lock(_mutex);
    if (_scratch.size() < out.size()) _scratch.resize(out.size());
    std::span<float> buf(_scratch.data(), out.size());
    mix_locked(buf);
    // Full scale maps symmetrically, 1 to 32767 and -1 to -32767. mix_locked has already replaced
    // non-finite values, which lrint could not convert.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(std::lrint(std::clamp(buf[i], -1.0f, 1.0f) * 32767.0f));
}

uint64_t AudioMixer::mixed_frames() const {
    std::lock_guard lock(_mutex);
    return _mixed;
}

void AudioMixer::mix_locked(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    // Counts whole frames: 960 stereo samples make 480. A leftover sample stays at the zero
    // written above.
    const size_t frames = out.size() / static_cast<size_t>(_channels);
    if (frames == 0) return;
    for (uint32_t i = 0; i < _voices.size(); ++i)
        if (_voices[i].active && !_voices[i].paused) mix_voice(i, out, frames);
    // Whatever a stream or a gain held, the device never gets a NaN or an
    // infinity: one would silence (or blow up) everything after it.
    for (float& x : out)
        if (!std::isfinite(x)) x = 0.0f;
    _mixed += frames;
}

// Adds one voice to the buffer and advances its position. It needs the lock and an active voice,
// since only those are certain to hold a stream.
void AudioMixer::mix_voice(uint32_t slot, std::span<float> out, size_t frames) {
    Voice& v = _voices[slot];
    const AudioStream& s = *v.stream;
    const size_t n = s.frame_count();
    const double len = static_cast<double>(n);
    // Stream frames to advance per output frame: 44100 Hz into 48000 Hz at pitch 1 gives 0.91875,
    // and pitch 2 doubles that.
    const double step = v.pitch * s.sample_rate() / _rate;
    float target = static_cast<float>(db_to_linear(v.volume_db) * bus_gain(v.bus));
    if (!std::isfinite(target)) target = 0.0f;
    // A new voice starts at its full gain, keeping its attack sharp; others ramp from where the
    // last buffer ended.
    const float from = v.fresh ? target : v.applied_gain;
    v.fresh = false;
    v.applied_gain = target;
    const bool stereo_in = s.channels() == 2;
    const bool stereo_out = _channels == 2;

    for (size_t f = 0; f < frames; ++f) {
        if (v.pos >= len) {
            if (!v.loop) {
                end_voice(slot, true);
                return;
            }
            // Keeping the overshoot holds the loop in time: position 100.4 in a 100-frame stream
            // becomes 0.4, not 0.
            v.pos = std::fmod(v.pos, len);
        }
        const size_t i0 = static_cast<size_t>(v.pos);
        // Past the last frame a loop continues from the start; a one-shot
        // holds its last sample for the final fraction.
        const size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
        const float frac = static_cast<float>(v.pos - static_cast<double>(i0));
        // Using f + 1 makes the last frame reach the target exactly: from 0 to 1 over four frames
        // gives 0.25, 0.5, 0.75, 1.
        const float gain = from + (target - from) * (static_cast<float>(f + 1) / static_cast<float>(frames));
        const float l0 = s.sample(i0, 0), l1 = s.sample(i1, 0);
        const float left = l0 + (l1 - l0) * frac;
        float right = left;
        if (stereo_in) {
            const float r0 = s.sample(i0, 1), r1 = s.sample(i1, 1);
            right = r0 + (r1 - r0) * frac;
        }
        if (stereo_out) {
            out[f * 2] += left * gain;
            out[f * 2 + 1] += right * gain;
        } else {
            // Averaging the two sides keeps a stereo stream from doubling in level on a mono
            // output.
            out[f] += (stereo_in ? 0.5f * (left + right) : left) * gain;
        }
        v.pos += step;
    }
    // A one-shot that ran out exactly at the end of this buffer is over now,
    // not one buffer later.
    if (!v.loop && v.pos >= len) end_voice(slot, true);
}

}  // namespace fw
