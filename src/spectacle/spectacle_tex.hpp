#pragma once
// The spectacle's tiny generated textures, its colour ramps, its
// additive blend and its own sound files.
//
// Textures are computed pixel by pixel from a few rules and cached per key
// for the life of the process ("glow16", "streak", ...): every emitter that
// asks shares one object, so emitters made per stage or per celebration
// allocate no textures. Ramps are built anew on every call.
//
// Sounds come from the packaged folder `assets/audio/spectacle` ("NAME.ogg",
// else "NAME.wav") and bypass the audio service: no caps, no gaps, no pool.
// `play` makes a small child of the owner that plays the sound once through
// the mixer and frees itself at the end; as the owner's child it stops when
// the owner goes and pauses when the owner pauses.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "audio/audio.hpp"
#include "engine/audio/audio_mixer.hpp"
#include "engine/render/gradient.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class AudioBuses;
class Files;

// Where the spectacle's sounds come from and go to. Streams are loaded on
// first use and kept while this object lives (the engine caches nothing).
class SpectacleSounds {
public:
    static constexpr const char* FOLDER = "assets/audio/spectacle";

    SpectacleSounds() = default;
    // `loader` empty reads WAVE files with our own reader.
    SpectacleSounds(AudioMixer* mixer, const AudioBuses* buses, const Files* files, SoundLoader loader = {});

    // The stream of a sound, or null when neither file exists.
    std::shared_ptr<const AudioStream> sfx(std::string_view name) const;
    AudioMixer* mixer() const { return _mixer; }
    // "SFX", or the master bus when there is no bus of that name.
    std::string bus() const;

private:
    AudioMixer* _mixer = nullptr;
    const AudioBuses* _buses = nullptr;
    const Files* _files = nullptr;
    SoundLoader _loader;
    mutable std::map<std::string, std::shared_ptr<const AudioStream>, std::less<>> _streams;
};

// One spectacle sound playing; a child of the node it belongs to.
class SpectacleSoundPlayer : public Node {
public:
    SpectacleSoundPlayer(AudioMixer& mixer, AudioPlayer voice, bool loop, std::shared_ptr<const AudioStream> stream,
                         std::string bus, double db, double pitch);
    ~SpectacleSoundPlayer() override;
    AudioPlayer voice() const { return _voice; }
    bool looping() const { return _loop; }

protected:
    void _process(double dt) override;
    void _exit_tree() override;

private:
    AudioMixer& _mixer;
    AudioPlayer _voice;
    bool _loop;
    bool _paused = false;
    std::shared_ptr<const AudioStream> _stream;
    std::string _bus;
    double _db;
    double _pitch;
};

class SpectacleTex {
public:
    SpectacleTex() = delete;

    // Sizes below 1 make size 1.
    static TextureRef glow(int size = 16);
    static TextureRef streak();
    static TextureRef square();
    static TextureRef petal();
    static TextureRef flake();
    static TextureRef coin();
    static TextureRef gem();
    // The pixels behind a key, for tests and tools.
    static const Image& image(const TextureRef& tex) { return tex->image(); }
    // Entries made so far.
    static size_t cache_size();

    static Gradient rainbow();
    static Gradient fade(const Color& c = Color::WHITE, bool blink = false);

    // The engine keeps blending on the draw: glows, sparks and rays draw with this.
    static constexpr BlendMode additive() { return BlendMode::ADDITIVE; }

    // Plays `name` once as a child of `owner`; null (and nothing plays) for
    // a missing sound, no mixer or no owner. `loop` restarts it at its end
    // instead of freeing it (the rain).
    static SpectacleSoundPlayer* play(const SpectacleSounds& sounds, Node* owner, std::string_view name,
                                      double pitch = 1.0, double db = 0.0, bool loop = false);
};

}  // namespace fw
