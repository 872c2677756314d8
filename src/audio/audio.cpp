/*
 * Plays sounds and music by name on top of an AudioMixer. A one-shot goes through play_sfx: the
 * repeat gap and the per-name cap may refuse it, then it takes the next slot of a ring of voices,
 * load() finds or builds its stream, and the mixer starts it. A voice's claim on its name ends in
 * _release, either when the slot is reused or when the mixer's finished signal arrives. Music
 * swaps between two players: play_music flips _cur, and a single tween, held in _fade, moves both
 * levels.
 */
#include "audio/audio.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>
#include <vector>

#include "core/settings.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/tween.hpp"

namespace fw {

namespace {

constexpr std::pair<std::string_view, int> CAP[] = {
    {"hit", 3}, {"crit", 2}, {"enemy_die", 4}, {"xp", 3}, {"seed", 3}, {"pickup", 3}, {"ui_hover", 1}, {"spin_tick", 2},
};

constexpr std::string_view UI_SFX[] = {"coin", "error", "purchase", "upgrade", "reroll", "win", "jackpot", "spin_tick"};

struct AliasRow {
    std::string_view track;
    std::initializer_list<std::string_view> names;
};

const AliasRow ALIAS[] = {
    {"menu", {"title", "hub", "home", "lobby"}},
    {"boss",
     {"rush", "boss_rush", "miniboss", "mus_boss_big", "mus_boss_mini", "boss_meadow", "boss_hollow", "boss_shore",
      "boss_hills", "boss_clouds"}},
    {"meadow", {"map_meadow", "mus_sunny"}},
    {"hollow", {"map_hollow", "mushroom", "mus_mystical"}},
    {"shore", {"map_shore", "mus_aquatic"}},
    {"hills", {"map_hills", "frost", "mus_chill"}},
    {"clouds", {"map_clouds", "candy", "mus_dream"}},
};

bool ends_with(std::string_view s, std::string_view tail) {
    // The size test comes first: with a shorter s the subtraction would wrap around and substr
    // would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The loader used when AudioOptions gives none. Bytes that do not look like WAVE yield nullopt, so
// load() treats a compressed file as not decoded.
std::optional<AudioStream> read_packaged_wav(const Files& files, const std::string& rel) {
    std::optional<std::string> bytes = files.read(rel);
    if (!bytes || !looks_like_wav(*bytes)) return std::nullopt;
    return read_wav(*bytes, rel);
}

}  // namespace

int Audio::cap(std::string_view name) {
    for (const auto& [n, c] : CAP)
        if (n == name) return c;
    return MAX_SAME;
}

bool Audio::is_ui_sound(std::string_view name) {
    return name.starts_with("ui_") || std::find(std::begin(UI_SFX), std::end(UI_SFX), name) != std::end(UI_SFX);
}

std::string Audio::alias(std::string_view name) {
    for (const AliasRow& row : ALIAS)
        if (std::find(row.names.begin(), row.names.end(), name) != row.names.end()) return std::string(row.track);
    return std::string(name);
}

AudioStream Audio::generated_tone(std::string_view name, Rng& rng) {
    const double f = 220.0 + static_cast<double>(string_hash(name) % 600u);
    const bool noise = name.starts_with("hit") || name.find("die") != std::string_view::npos;
    const double length = name.starts_with("level") ? 0.35 : 0.12;
    const auto count = static_cast<size_t>(TONE_RATE * length);
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / TONE_RATE;
        const double envelope = 1.0 - static_cast<double>(i) / static_cast<double>(count);
        // The sine's phase is f * (t + 2t²), so the heard frequency is f * (1 + 4t): over 0.12 s a
        // 300 Hz tone climbs to about 444 Hz.
        const double value =
            noise ? rng.randf_range(-1.0, 1.0) : std::sin(2.0 * std::numbers::pi * f * (1.0 + 2.0 * t) * t);
        // An 8-bit sample, kept in the 16-bit container the mixer reads.
        const int byte = static_cast<int>(std::clamp(value * envelope * 0.4, -1.0, 1.0) * 127.0);
        // The 0.4 gain keeps byte within -50..50, so the product peaks at 12800 and cannot
        // overflow int16_t.
        samples[i] = static_cast<int16_t>(byte * 256);
    }
    return AudioStream::from_s16(TONE_RATE, 1, std::move(samples));
}

Audio::Audio(Events& events, Settings& settings, AudioBuses& buses, AudioMixer& mixer, const Files& files,
             const Game* game, const Data* data, AudioOptions options)
    : Node("Audio"),
      _settings(settings),
      _buses(buses),
      _mixer(mixer),
      _files(files),
      _game(game),
      _data(data),
      _options(std::move(options)) {
    if (_options.seed != 0) {
        rng.seed(_options.seed);
    } else {
        rng.randomize();
    }
    if (_options.log) {
        _log = *_options.log;
    } else {
        const char* env = std::getenv("SFX_LOG");
        _log = env && *env;
    }
    // set_volume ignores a bus that does not exist, so the buses must be there before
    // _apply_volumes runs.
    for (const char* bus : {AudioBuses::MUSIC, AudioBuses::SFX, AudioBuses::UI})
        if (!_buses.bus_exists(bus)) _buses.add_bus(bus, AudioBuses::MASTER);
    _apply_volumes();
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    _mixer.finished.connect(this, [this](AudioPlayer p) { _on_finished(p); });
    _connect(events);
}

Audio::~Audio() {
    // The tween's callbacks hold a bare this, so it must not go on running after the service is
    // gone.
    if (_fade) _fade->kill();
}

void Audio::_ready() {
    // Right after start-up, once every service is in place.
    call_deferred([this] { play_music("menu", 1.0); });
}

void Audio::_process(double) {
    _mixer.update(_buses);
}

double Audio::_now() const {
    if (_options.now) return _options.now();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Audio::_apply_volumes() {
    // The fallback levels here and in the setting_changed handler must agree: 0.8 for music, 1.0
    // for the other two.
    set_volume(AudioBuses::MUSIC, Settings::volume_level(_settings.get_value("music", 0.8), 0.8));
    set_volume(AudioBuses::SFX, Settings::volume_level(_settings.get_value("sfx", 1.0), 1.0));
    set_volume(AudioBuses::UI, Settings::volume_level(_settings.get_value("ui", 1.0), 1.0));
}

void Audio::set_volume(std::string_view bus, double linear) {
    if (!_buses.bus_exists(bus)) return;
    // A level above full would clip everything, an infinite one would turn
    // the mix into NaN.
    linear = std::isnan(linear) ? 1.0 : std::clamp(linear, 0.0, 1.0);
    // The floor of 0.0001 keeps log10 away from zero and ends the scale at -80 dB, the same as
    // SILENT_DB. A level of 0.5 becomes about -6 dB.
    _buses.set_volume_db(bus, 20.0 * std::log10(std::max(linear, 0.0001)));
    _buses.set_mute(bus, linear <= 0.001);
}

int Audio::live_voices(std::string_view name) const {
    auto it = _voices.find(std::string(name));
    return it == _voices.end() ? 0 : it->second;
}

void Audio::play_sfx(const std::string& name, Vec2, double pitch) {
    const double now = _now();
    // A refused request does not touch _last. After a play at 0.00 s, a request at 0.03 s is
    // dropped, and one at 0.05 s is still measured from 0.00 and passes.
    if (auto it = _last.find(name); it != _last.end() && now - it->second < MIN_GAP) return;
    if (live_voices(name) >= cap(name)) return;
    const bool ui = is_ui_sound(name);
    // A pitch of exactly 1.0 counts as not chosen, so a caller that passes 1.0 gets the random
    // spread too.
    if (pitch == 1.0 && !ui) pitch = rng.randf_range(0.95, 1.05);
    if (_log) log_info("[sfx] " + name);
    _last[name] = now;

    const int slot = _next;
    _next = (_next + 1) % POOL;
    Voice& v = _pool[slot];
    if (!v.name.empty()) _mixer.stop(v.player);  // stolen: the oldest voice is cut off
    // Gives the old name its count back before the slot is renamed; on a free slot it does
    // nothing.
    _release(slot);

    v.bus = ui ? AudioBuses::UI : AudioBuses::SFX;
    v.pitch = pitch;
    v.player = _mixer.play(load(name), v.bus, 0.0, pitch);
    // Set before the validity test, so last_voice() also reports a request whose stream was empty.
    _last_voice = slot;
    if (!v.player.valid()) return;  // an empty stream plays nothing and holds no voice
    v.name = name;
    ++_voices[name];
}

// An empty name marks a free slot. Clearing it on the way out makes a second call for the same
// voice do nothing, so a stop followed by a finished signal cannot lower the count twice.
void Audio::_release(int slot) {
    Voice& v = _pool[slot];
    if (v.name.empty()) return;
    auto it = _voices.find(v.name);
    if (it != _voices.end() && it->second > 0) --it->second;
    v.name.clear();
}

void Audio::_on_finished(AudioPlayer player) {
    for (int i = 0; i < POOL; ++i)
        if (_pool[i].player == player) _release(i);
}

std::shared_ptr<AudioStream> Audio::load(const std::string& name) {
    if (auto it = _cache.find(name); it != _cache.end()) return it->second;
    std::shared_ptr<AudioStream> stream;
    for (const char* dir : DIRS) {
        for (const char* ext : EXTS) {
            std::string rel = std::string(dir) + name + "." + ext;
            if (!_files.exists(rel)) continue;
            std::optional<AudioStream> decoded =
                _options.loader ? _options.loader(_files, rel) : read_packaged_wav(_files, rel);
            if (decoded) {
                stream = std::make_shared<AudioStream>(std::move(*decoded));
                // play_music reads this path to decide whether the track loops.
                stream->set_path(rel);
            } else {
                log_warning(format("audio: %s could not be decoded; a generated tone plays instead", rel.c_str()));
            }
            // One file per folder is tried, in EXTS order. If it did not decode, the search goes
            // on in the next folder.
            break;
        }
        if (stream) break;
    }
    if (!stream) stream = std::make_shared<AudioStream>(generated_tone(name, rng));
    // The generated tone is cached as well, so its noise draws from rng once per name.
    _cache[name] = stream;
    return stream;
}

void Audio::_set_music_db(int which, double db) {
    MusicPlayer& m = _music[which];
    // The fade tweens read their starting point from this field, so it has to follow the mixer's
    // level.
    m.volume_db = db;
    _mixer.set_volume_db(m.player, db);
}

std::shared_ptr<Tween> Audio::_new_fade() {
    // Killing the running fade leaves both levels where they are and drops its final stop
    // callback, which could otherwise silence a player that has since been given a new track.
    // Outside the tree the result is null, and the callers jump straight to the end state.
    if (_fade) _fade->kill();
    _fade.reset();
    if (!is_inside_tree()) return nullptr;
    _fade = create_tween();
    _fade->set_ignore_time_scale(true).set_parallel(true);
    return _fade;
}

void Audio::play_music(const std::string& requested, double fade) {
    const std::string name = alias(requested);
    // Compared after aliasing: "title" and then "hub" both resolve to "menu", and the track plays
    // on.
    if (name == _music_name) return;
    _music_name = name;
    std::shared_ptr<AudioStream> stream = load(name);
    // Compressed tracks loop; so do our own WAVE tracks in the music folder,
    // which have no loop marks of their own. A generated tone plays once.
    const std::string& path = stream->path();
    if (ends_with(path, ".ogg") || ends_with(path, ".mp3") || path.starts_with(MUSIC_DIR)) stream->set_loop(true);

    const int old = _cur;
    _cur = 1 - _cur;
    MusicPlayer& cur = _music[_cur];
    // This player may still be sounding from a fade cut short. With A, B and C requested in quick
    // succession, C takes over A's player while B fades out from the level it had reached.
    _mixer.stop(cur.player);
    cur.stream = stream;
    cur.volume_db = SILENT_DB;
    cur.player = _mixer.play(stream, AudioBuses::MUSIC, SILENT_DB, 1.0);

    const int now_cur = _cur;
    std::shared_ptr<Tween> t = _new_fade();
    if (!t) {
        _set_music_db(now_cur, 0.0);
        _set_music_db(old, SILENT_DB);
        _mixer.stop(_music[old].player);
        return;
    }
    t->tween_property<double>([this, now_cur] { return _music[now_cur].volume_db; },
                              [this, now_cur](const double& db) { _set_music_db(now_cur, db); }, 0.0, fade);
    t->tween_property<double>([this, old] { return _music[old].volume_db; },
                              [this, old](const double& db) { _set_music_db(old, db); }, SILENT_DB, fade);
    t->chain().tween_callback([this, old] { _mixer.stop(_music[old].player); });
}

void Audio::stop_music(double fade) {
    // Forgetting the name lets a later request for the same track start it again.
    _music_name.clear();
    std::shared_ptr<Tween> t = _new_fade();
    auto stop_both = [this] {
        for (MusicPlayer& m : _music) _mixer.stop(m.player);
    };
    if (!t) {
        _set_music_db(0, SILENT_DB);
        _set_music_db(1, SILENT_DB);
        stop_both();
        return;
    }
    // Both players fade, as an interrupted crossfade may have left the two of them audible.
    for (int i = 0; i < 2; ++i)
        t->tween_property<double>([this, i] { return _music[i].volume_db; },
                                  [this, i](const double& db) { _set_music_db(i, db); }, SILENT_DB, fade);
    t->chain().tween_callback(stop_both);
}

void Audio::_xp_chime() {
    const double now = _now();
    // Gains less than 0.6 s apart raise the pitch by 0.04 a step: the first asks for 1.0, the
    // fourth for 1.12, and from the thirteenth on it stays at 1.48. The streak advances even when
    // play_sfx refuses the sound.
    _xp_streak = now - _xp_t < XP_STREAK_GAP ? _xp_streak + 1 : 0;
    _xp_t = now;
    play_sfx("xp", {}, 1.0 + std::min(_xp_streak, XP_STREAK_MAX) * XP_STEP);
}

}  // namespace fw
