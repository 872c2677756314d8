// The spectacle's generated textures, ramps and sound players.

#include "spectacle/spectacle_tex.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "engine/audio/audio_buses.hpp"
#include "engine/audio/wav.hpp"
#include "engine/io/files.hpp"

namespace fw {

namespace {

// Process-wide: the textures are immutable once made, and tiny.
std::unordered_map<std::string, TextureRef>& cache() {
    // Built on the first call, so code that asks for a texture during static initialisation still
    // finds a constructed map.
    static std::unordered_map<std::string, TextureRef> c;
    return c;
}

// `make` runs only when the key is new. The key alone identifies a texture, so a generator with
// parameters must put each of them into its key, as `glow` does with its size; otherwise the first
// variant made would be returned for the others too.
TextureRef cached(const std::string& key, const std::function<Image()>& make) {
    auto& c = cache();
    auto it = c.find(key);
    if (it != c.end()) return it->second;
    TextureRef tex = Texture::from_image(make());
    c.emplace(key, tex);
    return tex;
}

const Color CLEAR_WHITE{1.0, 1.0, 1.0, 0.0};

}  // namespace

TextureRef SpectacleTex::glow(int size) {
    // Clamped before the key is built, so sizes 0 and -3 both share the entry "glow1" and the
    // division by `c` below never meets zero.
    size = std::max(1, size);
    return cached("glow" + std::to_string(size), [size] {
        Image img = Image::create(size, size, CLEAR_WHITE);
        // The gradient reaches from the centre to the middle of the right
        // edge, so the corners stay clear.
        const double c = size / 2.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The half pixel measures from pixel centres, which keeps the glow symmetric. At
                // size 16, c is 8: pixel (15, 8) lies 0.94 out and gets alpha 0.06, while the
                // corner (15, 15) lies 1.33 out and is clamped to 0.
                const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
                img.set_pixel(x, y, CLEAR_WHITE.with_alpha(std::clamp(1.0 - d, 0.0, 1.0)));
            }
        return img;
    });
}

TextureRef SpectacleTex::streak() {
    return cached("streak", [] {
        Image img = Image::create(1, 7);
        // Alpha climbs from 1/7 in the top row to 1 in the bottom row, so no row is fully clear.
        for (int y = 0; y < 7; ++y) img.set_pixel(0, y, Color::WHITE.with_alpha((y + 1) / 7.0));
        return img;
    });
}

TextureRef SpectacleTex::square() {
    return cached("square", [] { return Image::create(3, 2, Color::WHITE); });
}

TextureRef SpectacleTex::petal() {
    return cached("petal", [] {
        Image img = Image::create(4, 3, Color::WHITE);
        // Clears the four corners, which leaves a rounded blob of 8 white pixels out of 12.
        for (int y : {0, 2})
            for (int x : {0, 3}) img.set_pixel(x, y, CLEAR_WHITE);
        return img;
    });
}

TextureRef SpectacleTex::flake() {
    return cached("flake", [] {
        Image img = Image::create(3, 3, CLEAR_WHITE);
        for (int i = 0; i < 3; ++i) {
            img.set_pixel(i, 1, Color::WHITE);
            img.set_pixel(1, i, Color::WHITE);
        }
        return img;
    });
}

TextureRef SpectacleTex::coin() {
    return cached("coin", [] {
        Image img = Image::create(8, 8);
        const Color rim = Color::from_hex("b5651d"), shine = Color::from_hex("fff6b0"),
                    face = Color::from_hex("ffc93c");
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // 3.5 is the middle of an 8-pixel side. Pixel (0, 1) is 4.30 away and stays
                // unpainted, (0, 2) at 3.81 is rim, and (3, 1) at 2.55 is inside. The rim test
                // comes first, so the shine is left with just (3, 1), (2, 2) and (3, 2).
                const double d = std::hypot(x - 3.5, y - 3.5);
                if (d > 3.9) continue;
                img.set_pixel(x, y, d > 2.9 ? rim : (x <= 3 && y <= 2 ? shine : face));
            }
        return img;
    });
}

TextureRef SpectacleTex::gem() {
    return cached("gem", [] {
        Image img = Image::create(7, 7);
        const Color outline = Color::from_hex("3b4ec7"), shine = Color::from_hex("e0fbff"),
                    face = Color::from_hex("6fe3ff");
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                // Adding the horizontal and vertical steps from the centre gives a diamond: a sum
                // of 3 is the outline, less is the inside. Only (2, 2) is both inside and up-left
                // of the centre, so the shine is a single pixel.
                const int m = std::abs(x - 3) + std::abs(y - 3);
                if (m > 3) continue;
                img.set_pixel(x, y, m == 3 ? outline : (x < 3 && y < 3 ? shine : face));
            }
        return img;
    });
}

size_t SpectacleTex::cache_size() {
    return cache().size();
}

Gradient SpectacleTex::rainbow() {
    return Gradient({{0.0, Color::from_hex("ff6b9d")},
                     {0.2, Color::from_hex("ffd54a")},
                     {0.4, Color::from_hex("8dff9a")},
                     {0.6, Color::from_hex("6fd3ff")},
                     {0.8, Color::from_hex("b58cff")},
                     {1.0, Color::from_hex("ff9df5")}});
}

// Both ramps start and end at alpha 0, so a particle neither pops in nor out. The blinking one
// also dips to 0.2 and 0.3 on the way.
Gradient SpectacleTex::fade(const Color& c, bool blink) {
    if (!blink)
        return Gradient(
            {{0.0, c.with_alpha(0.0)}, {0.15, c.with_alpha(1.0)}, {0.8, c.with_alpha(1.0)}, {1.0, c.with_alpha(0.0)}});
    return Gradient({{0.0, c.with_alpha(0.0)},
                     {0.15, c.with_alpha(1.0)},
                     {0.3, c.with_alpha(0.2)},
                     {0.45, c.with_alpha(1.0)},
                     {0.6, c.with_alpha(0.3)},
                     {0.75, c.with_alpha(1.0)},
                     {1.0, c.with_alpha(0.0)}});
}

// --- Sounds ----------------------------------------------------------------------

SpectacleSounds::SpectacleSounds(AudioMixer* mixer, const AudioBuses* buses, const Files* files, SoundLoader loader)
    : _mixer(mixer), _buses(buses), _files(files), _loader(std::move(loader)) {}

std::shared_ptr<const AudioStream> SpectacleSounds::sfx(std::string_view name) const {
    if (!_files || name.empty()) return nullptr;
    // A remembered null counts as a hit and is returned as it is, so a file added after the first
    // request is not noticed by this object.
    if (auto it = _streams.find(name); it != _streams.end()) return it->second;
    std::shared_ptr<const AudioStream> found;
    for (const char* ext : {".ogg", ".wav"}) {
        const std::string rel = std::string(FOLDER) + "/" + std::string(name) + ext;
        if (!_files->exists(rel)) continue;
        std::optional<AudioStream> s;
        if (_loader) {
            // A file that fails to load leaves `s` empty and the loop moves on, so an unreadable
            // .ogg still falls back to the .wav.
            s = _loader(*_files, rel);
        } else if (auto bytes = _files->read(rel); bytes && looks_like_wav(*bytes)) {
            s = read_wav(*bytes, rel);
        }
        if (s) {
            found = std::make_shared<const AudioStream>(std::move(*s));
            break;
        }
    }
    // A missing sound is remembered too, so a silent build looks only once.
    _streams.emplace(std::string(name), found);
    return found;
}

std::string SpectacleSounds::bus() const {
    if (_buses && _buses->bus_exists(AudioBuses::SFX)) return AudioBuses::SFX;
    return AudioBuses::MASTER;
}

SpectacleSoundPlayer::SpectacleSoundPlayer(AudioMixer& mixer, AudioPlayer voice, bool loop,
                                           std::shared_ptr<const AudioStream> stream, std::string bus, double db,
                                           double pitch)
    : Node("SpectacleSound"),
      _mixer(mixer),
      _voice(voice),
      _loop(loop),
      _stream(std::move(stream)),
      _bus(std::move(bus)),
      _db(db),
      _pitch(pitch) {
    // It watches its owner's pause itself: a paused voice keeps its place.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
}

SpectacleSoundPlayer::~SpectacleSoundPlayer() {
    _mixer.stop(_voice);
}

void SpectacleSoundPlayer::_exit_tree() {
    // Leaving the tree silences the voice even if the node itself lives on; the destructor covers
    // a node destroyed without that step.
    _mixer.stop(_voice);
}

void SpectacleSoundPlayer::_process(double /*dt*/) {
    const Node* owner = get_parent();
    // Asks the parent, because this node's own mode is ALWAYS and would never report a pause.
    const bool hold = owner && !owner->can_process();
    if (hold != _paused) {
        _paused = hold;
        _mixer.set_paused(_voice, hold);
    }
    if (_mixer.is_playing(_voice)) return;
    if (_loop) {
        // A voice cut off by a full pool comes back.
        _voice = _mixer.play(_stream, _bus, _db, _pitch);
        // Looping is set per voice, so the replacement needs it again.
        _mixer.set_loop(_voice, true);
        return;
    }
    queue_free();
}

SpectacleSoundPlayer* SpectacleTex::play(const SpectacleSounds& sounds, Node* owner, std::string_view name,
                                         double pitch, double db, bool loop) {
    if (!owner || owner->is_queued_for_deletion() || !sounds.mixer()) return nullptr;
    std::shared_ptr<const AudioStream> stream = sounds.sfx(name);
    if (!stream) return nullptr;
    AudioMixer& mixer = *sounds.mixer();
    const std::string bus = sounds.bus();
    AudioPlayer voice = mixer.play(stream, bus, db, pitch);
    if (!voice.valid()) return nullptr;
    if (loop) mixer.set_loop(voice, true);
    // The owner takes the node and the node takes charge of the voice. The returned pointer is
    // only borrowed: a sound that does not loop frees its node at the end, so don't keep it beyond
    // that.
    return owner->add_child(std::make_unique<SpectacleSoundPlayer>(mixer, voice, loop, stream, bus, db, pitch));
}

}  // namespace fw
