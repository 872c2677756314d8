#pragma once
// ArtLib: art ids to textures, animation sets and sound streams through the
// packaged art manifest ("assets/MANIFEST.json"), and never a failure: an id
// without art of its own takes the entry of its category's fallback id, and
// a texture that still cannot be found is the shared placeholder square.
//
// An art id is a category, an underscore and a name ("enemy_na_slime"); an id
// without an underscore is all category ("proj").
//
// One instance per process, handed out by whoever owns the services; the
// caches live as long as it does and are never emptied. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/audio_stream.hpp"
#include "engine/io/files.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/texture_cache.hpp"

namespace fw {

// One manifest entry: field name to resource path (or any other text).
using ArtEntry = std::map<std::string, std::string, std::less<>>;

// Named animations, each an ordered list of frame textures.
struct AnimationSet {
    std::vector<std::pair<std::string, std::vector<TextureRef>>> animations;

    bool has(std::string_view name) const;
    // The frames of the animation, empty when it is missing.
    const std::vector<TextureRef>& frames(std::string_view name) const;
};

using AudioStreamRef = std::shared_ptr<const AudioStream>;

class ArtLib {
public:
    static constexpr const char* MANIFEST_PATH = "assets/MANIFEST.json";
    // The placeholder square of every id without art.
    static constexpr Color PLACEHOLDER_COLOR{0.8, 0.4, 0.9};
    static constexpr int PLACEHOLDER_SIZE = 16;

    // Both must outlive the library. Textures are read through the cache, so
    // its decoder decides which image files load.
    ArtLib(const Files& files, TextureCache& textures);

    // Reads the manifest when none is loaded yet. A missing or malformed file
    // leaves it empty, so the next lookup tries again; the first good read
    // stays. A malformed file is warned about once; entries that are not
    // records are warned about and skipped.
    void load_manifest();
    // The manifest as loaded so far (exact ids, no fallback).
    const std::unordered_map<std::string, ArtEntry>& manifest() const { return _man; }

    // "enemy" of "enemy_na_slime"; the whole id when it has no underscore.
    static std::string_view category(std::string_view id);
    // The fallback id of a category, "" for categories without one.
    static std::string_view fallback_id(std::string_view category);

    // The id's own entry, else its category fallback's, else an empty entry.
    const ArtEntry& entry(std::string_view id);
    // A texture for the id, cached per id; the placeholder when there is no art.
    TextureRef tex(std::string_view id);
    TextureRef fetch(std::string_view id) { return tex(id); }
    // The id's animation set, or three one-frame animations "idle", "walk"
    // and "hit" of tex(id).
    AnimationSet frames(std::string_view id);
    // A field of the resolved entry, "" when absent.
    std::string path(std::string_view id, std::string_view field = "path");
    // The audio file of "sfx_" + name / "music_" + name; null when missing.
    AudioStreamRef sfx(std::string_view name);
    AudioStreamRef music(std::string_view name);

    // The shared 16 x 16 placeholder square (a generated texture).
    TextureRef placeholder();
    // A packaged image as a texture, null when the file is missing or does
    // not decode (no warning for a missing file).
    TextureRef load_texture(std::string_view path);
    // load_texture for the image the manifest entry `id` names, with a
    // warning when that file does not exist.
    TextureRef load_entry_texture(std::string_view id, std::string_view path);

    const Files& files() const { return _files; }
    TextureCache& textures() { return _textures; }

private:
    AudioStreamRef _load_audio(const ArtEntry& entry);
    bool _load_frames(const std::string& resource, AnimationSet& out);

    const Files& _files;
    TextureCache& _textures;
    std::unordered_map<std::string, ArtEntry> _man;
    std::unordered_map<std::string, TextureRef> _tex;
    bool _warned_manifest = false;
};

}  // namespace fw
