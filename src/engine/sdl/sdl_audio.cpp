#include "engine/sdl/sdl_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>
#include <vector>

#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {

SdlAudio::~SdlAudio() {
    close();
}

bool SdlAudio::open(AudioMixer& mixer, const SdlAudioOptions& options) {
    if (is_open()) close();
    if (!options.driver.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, options.driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_warning(format("audio: cannot start SDL audio (%s); running silent", SDL_GetError()));
        return false;
    }
    // The audio subsystem may have been started earlier with another driver;
    // the hint only counts at start, so switch explicitly.
    const char* current = SDL_GetCurrentAudioDriver();
    if (!options.driver.empty() && (current == nullptr || options.driver != current) &&
        SDL_AudioInit(options.driver.c_str()) != 0) {
        log_warning(
            format("audio: no audio driver \"%s\" (%s); running silent", options.driver.c_str(), SDL_GetError()));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Missing OGG support is not fatal: WAVE files still play.
    _mix_init = true;
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        log_warning(format("audio: OGG decoding unavailable (%s)", Mix_GetError()));
    // The rate may change to what the device prefers (the mixer resamples);
    // the sample format and channel count may not, as our mixer writes
    // 16-bit mono or stereo.
    if (Mix_OpenAudioDevice(options.sample_rate, AUDIO_S16SYS, options.channels, options.buffer_frames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        log_warning(format("audio: cannot open the sound device (%s); running silent", Mix_GetError()));
        Mix_Quit();
        _mix_init = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int rate = 0, channels = 0;
    Uint16 fmt = 0;
    if (Mix_QuerySpec(&rate, &fmt, &channels) == 0 || fmt != AUDIO_S16SYS || channels < 1 || channels > 2) {
        log_warning("audio: the sound device gave an unusable format; running silent");
        Mix_CloseAudio();
        Mix_Quit();
        _mix_init = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    _rate = rate;
    _channels = channels;
    mixer.set_output(rate, channels);
    _mixer = &mixer;
    Mix_HookMusic(&SdlAudio::hook, this);
    return true;
}

void SdlAudio::close() {
    if (!is_open()) return;
    // Unhooking takes the device lock, so no callback runs after this line.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    if (_mix_init) Mix_Quit();
    _mix_init = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _mixer = nullptr;
    _rate = 0;
    _channels = 0;
}

std::string SdlAudio::driver_name() const {
    if (!is_open()) return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void SdlAudio::hook(void* self, unsigned char* stream, int len) {
    auto* audio = static_cast<SdlAudio*>(self);
    // SDL hands us bytes; the device format is 16-bit, so the buffer is
    // int16-aligned.
    auto* samples = reinterpret_cast<int16_t*>(stream);
    audio->_mixer->mix_s16(std::span<int16_t>(samples, static_cast<size_t>(len) / sizeof(int16_t)));
}

std::optional<AudioStream> SdlAudio::load_bytes(std::string_view bytes, std::string_view source) const {
    if (looks_like_wav(bytes)) return read_wav(bytes, source);
    const std::string where(source);
    if (!is_open()) {
        log_warning(format("%s: compressed sound needs the audio device open", where.c_str()));
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (rw == nullptr) {
        log_warning(format("%s: %s", where.c_str(), SDL_GetError()));
        return std::nullopt;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (chunk == nullptr) {
        log_warning(format("%s: not a readable sound file (%s)", where.c_str(), Mix_GetError()));
        return std::nullopt;
    }
    // The chunk is already converted to the device format: 16-bit, our rate
    // and channels.
    std::vector<int16_t> samples(chunk->alen / sizeof(int16_t));
    std::memcpy(samples.data(), chunk->abuf, samples.size() * sizeof(int16_t));
    Mix_FreeChunk(chunk);
    AudioStream stream = AudioStream::from_s16(_rate, _channels, std::move(samples));
    stream.set_path(where);
    return stream;
}

std::optional<AudioStream> SdlAudio::load_file(const std::filesystem::path& path) const {
    const std::optional<std::string> bytes = read_file(path);
    if (!bytes) {
        log_warning(format("%s: cannot read the sound file", path.string().c_str()));
        return std::nullopt;
    }
    return load_bytes(*bytes, path.string());
}

}  // namespace fw
