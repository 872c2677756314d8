#pragma once
// SdlAudio: the sound device, fed by our own AudioMixer.
//
// SDL2_mixer opens the device and our mixer is hooked in as its one music
// source, so every sample still goes through our buses, volumes and pitch
// resampling (SDL2_mixer's own channels cannot change pitch). Opening through
// SDL2_mixer rather than SDL_OpenAudioDevice is what lets us decode OGG (and
// the other compressed formats it knows) with Mix_LoadWAV_RW, which needs an
// open mixer device to convert to. WAVE files go through our own reader and
// need no device at all.
//
// Headless runs pass the driver "dummy" (or set SDL_AUDIODRIVER=dummy): SDL
// then pulls buffers from the mixer at the real rate without any sound card.
// One SdlAudio is open at a time.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_stream.hpp"

namespace fw {

struct SdlAudioOptions {
    int sample_rate = 48000;
    int channels = 2;
    // Frames per device buffer: smaller is less latency, more wake-ups.
    int buffer_frames = 1024;
    // "" lets SDL choose (honouring SDL_AUDIODRIVER); "dummy" needs no device.
    std::string driver;
};

class SdlAudio {
public:
    SdlAudio() = default;
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device and starts pulling buffers from `mixer`, whose output
    // format is set to what the device gave. The mixer must outlive the open
    // device. False, with a warning, when no device opens; the game then runs
    // silent.
    bool open(AudioMixer& mixer, const SdlAudioOptions& options = {});
    // Stops the callback before returning; safe to call when not open.
    void close();
    bool is_open() const { return _mixer != nullptr; }

    // The device's real format and driver name ("" when closed).
    int sample_rate() const { return _rate; }
    int channels() const { return _channels; }
    std::string driver_name() const;

    // Decodes a whole sound file. WAVE bytes use our reader; anything else
    // (OGG, MP3, FLAC) goes through SDL2_mixer and needs the device open, and
    // comes out at the device's rate and channel count. nullopt, with a
    // warning naming `source`, when the bytes cannot be decoded.
    std::optional<AudioStream> load_bytes(std::string_view bytes, std::string_view source) const;
    std::optional<AudioStream> load_file(const std::filesystem::path& path) const;

private:
    static void hook(void* self, unsigned char* stream, int len);

    AudioMixer* _mixer = nullptr;
    int _rate = 0;
    int _channels = 0;
    bool _mix_init = false;
};

}  // namespace fw
