#pragma once
// Audio: the game's sound service. It owns the "Music", "SFX" and "UI" buses,
// plays named one-shots from a fixed pool of voices with per-name caps, a
// minimum repeat gap and small random pitch changes, finds each sound by name
// in the packaged audio folders (a short generated tone stands in for a
// missing one), crossfades between two music players, and turns the game's
// events into sounds and music changes.
//
// The device is not ours to open: the service is handed the AudioMixer that
// the platform layer feeds and a loader that decodes packaged files, so the
// game side never sees SDL and tests mix headless. The node keeps processing
// while the game is paused: once a frame it hands the bus gains to the mixer
// and hears which voices ended. Crossfades are tweens that count real time,
// so a hit-stop does not stall the music.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/audio/audio_mixer.hpp"
#include "engine/audio/audio_stream.hpp"
#include "engine/core/vec2.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class AudioBuses;
class Data;
class Events;
class Files;
class Game;
class Settings;
class Tween;

// Decodes the packaged file at a relative path; nullopt when it cannot.
using SoundLoader = std::function<std::optional<AudioStream>(const Files& files, const std::string& rel_path)>;

struct AudioOptions {
    // Empty: WAVE files through our own reader (enough for headless runs;
    // the platform passes one that also decodes compressed files).
    SoundLoader loader;
    // Monotonic clock in seconds; steady_clock when empty.
    std::function<double()> now;
    // Seed of the service's generator (pitch changes, generated noise);
    // 0 draws one from the system.
    uint64_t seed = 0;
    // Prints every sound played; unset: on when SFX_LOG is non-empty.
    std::optional<bool> log;
};

class Audio : public Node {
public:
    static constexpr int POOL = 16;
    static constexpr int MAX_SAME = 4;
    static constexpr double MIN_GAP = 0.04;
    static constexpr double SILENT_DB = -80.0;
    static constexpr double XP_STREAK_GAP = 0.6;
    static constexpr int XP_STREAK_MAX = 12;
    static constexpr double XP_STEP = 0.04;
    static constexpr const char* DIRS[] = {"assets/audio/sfx/", "assets/audio/sfx_gen/", "assets/audio/music/",
                                           "assets/audio/"};
    static constexpr const char* MUSIC_DIR = "assets/audio/music/";
    static constexpr const char* EXTS[] = {"ogg", "wav", "mp3"};
    static constexpr int TONE_RATE = 22050;

    // Live voices a name may have.
    static int cap(std::string_view name);
    // Names starting with "ui_" and the shop and wheel sounds: "UI" bus, no
    // pitch variation.
    static bool is_ui_sound(std::string_view name);
    // A requested music name to its track; a name without an entry is itself.
    static std::string alias(std::string_view name);
    // The stand-in for a missing sound: an 8-bit chirp (noise for hits and
    // deaths) at a pitch taken from the name.
    static AudioStream generated_tone(std::string_view name, Rng& rng);

    // Creates the missing buses and applies the volume settings; every
    // reference must outlive the service. `game` and `data` may be null (no
    // stage track is known then).
    Audio(Events& events, Settings& settings, AudioBuses& buses, AudioMixer& mixer, const Files& files,
          const Game* game = nullptr, const Data* data = nullptr, AudioOptions options = {});
    ~Audio() override;

    // The position is accepted and not used: sounds are not positional.
    void play_sfx(const std::string& name, Vec2 pos = {}, double pitch = 1.0);
    void play_music(const std::string& name, double fade = 1.0);
    void stop_music(double fade = 1.0);
    // A linear level 0..1 as decibels; 0.001 and below mutes. Levels outside
    // 0..1 are clamped, NaN is full volume; unknown buses are ignored.
    void set_volume(std::string_view bus, double linear);

    // The stream of a name, found once and cached: the first packaged file in
    // DIRS x EXTS order, else the generated tone.
    std::shared_ptr<AudioStream> load(const std::string& name);
    // The current map's track through the aliases, when the music folder
    // holds it; "meadow" otherwise.
    std::string stage_track() const;

    // --- State, for the tools and tests -------------------------------------
    struct Voice {
        AudioPlayer player;
        std::string name;  // "" once the voice is over
        std::string bus;
        double pitch = 1.0;
    };
    const std::array<Voice, POOL>& voices() const { return _pool; }
    // The voice of the last accepted one-shot; null before any.
    const Voice* last_voice() const { return _last_voice < 0 ? nullptr : &_pool[_last_voice]; }
    int live_voices(std::string_view name) const;
    const std::string& music_name() const { return _music_name; }
    const std::string& stage_music() const { return _stage_music; }
    struct MusicPlayer {
        AudioPlayer player;
        double volume_db = SILENT_DB;
        std::shared_ptr<AudioStream> stream;
    };
    const MusicPlayer& current_music() const { return _music[_cur]; }
    const MusicPlayer& old_music() const { return _music[1 - _cur]; }

    Rng rng;

protected:
    void _ready() override;
    void _process(double dt) override;

private:
    double _now() const;
    void _connect(Events& events);
    void _apply_volumes();
    // Ends a voice's claim on its name, once.
    void _release(int slot);
    void _on_finished(AudioPlayer player);
    void _set_music_db(int which, double db);
    std::shared_ptr<Tween> _new_fade();
    void _xp_chime();

    Settings& _settings;
    AudioBuses& _buses;
    AudioMixer& _mixer;
    const Files& _files;
    const Game* _game;
    const Data* _data;
    AudioOptions _options;
    bool _log = false;

    std::array<Voice, POOL> _pool;
    int _next = 0;
    int _last_voice = -1;
    std::unordered_map<std::string, std::shared_ptr<AudioStream>> _cache;
    std::unordered_map<std::string, double> _last;
    std::unordered_map<std::string, int> _voices;

    std::array<MusicPlayer, 2> _music;
    int _cur = 0;
    std::string _music_name;
    std::string _stage_music;
    std::shared_ptr<Tween> _fade;

    int _xp_streak = 0;
    double _xp_t = -1e9;
};

}  // namespace fw
