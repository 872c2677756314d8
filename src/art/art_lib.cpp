/*
 * Turns art ids into textures, animation sets, paths and sounds, with entry() as the hub of every
 * id lookup. entry() loads the manifest on demand into _man, then tries the exact id and after it
 * the category's fallback. tex() keeps its results in _tex, while frame lists are parsed and
 * sounds decoded afresh on each call. A failed lookup ends as the placeholder, as still frames of
 * tex(), as a null sound or as an empty path.
 */
#include "art/art_lib.hpp"

#include <array>

#include "engine/audio/wav.hpp"
#include "engine/data/var.hpp"
#include "engine/log/log.hpp"

namespace fw {

namespace {

// An id that is only a category works too: "hero" has no underscore, so its category is "hero" and
// it can resolve to "hero_na_boy". A row added here lends its entry to every unknown id of that
// category.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> FALLBACK{{
    {"hero", "hero_na_boy"},
    {"enemy", "enemy_na_slime"},
    {"boss", "boss_na_giant_flam"},
    {"weapon", "icon_weapons_sword"},
    {"evo", "icon_weapons_sword"},
    {"trinket", "icon_treasure_gem"},
    {"critter", "critter_na_cat"},
    {"pickup", "pickup_seed"},
    {"container", "container_crate_closed"},
    {"building", "building_cottage_restored"},
    {"fx", "fx_spark"},
}};

// entry() returns a reference, so a miss needs an object that outlives the call.
const ArtEntry& empty_entry() {
    static const ArtEntry empty;
    return empty;
}

// Text fields as they are, anything else in its readable form. The manifest
// went through Var::parse, so the value is bounded in depth.
std::string field_text(const Var& v) {
    return v.is_string() ? v.as_string() : v.to_text();
}

}  // namespace

bool AnimationSet::has(std::string_view name) const {
    for (const auto& [n, f] : animations)
        if (n == name) return true;
    return false;
}

const std::vector<TextureRef>& AnimationSet::frames(std::string_view name) const {
    static const std::vector<TextureRef> none;
    for (const auto& [n, f] : animations)
        if (n == name) return f;
    return none;
}

ArtLib::ArtLib(const Files& files, TextureCache& textures) : _files(files), _textures(textures) {}

void ArtLib::load_manifest() {
    // A manifest that parses to an empty record leaves _man empty as well, so the next lookup
    // reads it again.
    if (!_man.empty() || !_files.exists(MANIFEST_PATH)) return;
    const std::optional<std::string> text = _files.read(MANIFEST_PATH);
    if (!text) return;
    std::string error;
    const std::optional<Var> doc = Var::parse(*text, &error);
    if (!doc || !doc->is_dict()) {
        // Every lookup tries again, so the warning is given once.
        if (!_warned_manifest)
            log_warning(format("art manifest: %s %s; every art id uses its placeholder", MANIFEST_PATH,
                               doc ? "is not a record" : ("does not parse (" + error + ")").c_str()));
        _warned_manifest = true;
        return;
    }
    for (const auto& [id, value] : doc->as_dict()) {
        if (!value.is_dict()) {
            log_warning(format("art manifest: entry '%s' is not a record, skipped", id.c_str()));
            continue;
        }
        ArtEntry entry;
        for (const auto& [field, v] : value.as_dict()) entry[field] = field_text(v);
        _man.emplace(id, std::move(entry));
    }
}

std::string_view ArtLib::category(std::string_view id) {
    const size_t cut = id.find('_');
    // The first underscore decides, so "boss_na_giant_flam" gives "boss". An id that starts with
    // one has an empty category, which has no fallback.
    return cut == std::string_view::npos ? id : id.substr(0, cut);
}

std::string_view ArtLib::fallback_id(std::string_view cat) {
    for (const auto& [c, id] : FALLBACK)
        if (c == cat) return id;
    return {};
}

const ArtEntry& ArtLib::entry(std::string_view id) {
    load_manifest();
    if (auto it = _man.find(std::string(id)); it != _man.end()) return it->second;
    // The fallback is looked up once and not resolved further: if "enemy_na_slime" is itself
    // absent from the manifest, an unknown "enemy_x" ends at the empty entry.
    const std::string_view fb = fallback_id(category(id));
    if (!fb.empty())
        if (auto it = _man.find(std::string(fb)); it != _man.end()) return it->second;
    return empty_entry();
}

TextureRef ArtLib::placeholder() {
    return _textures.placeholder(PLACEHOLDER_COLOR, PLACEHOLDER_SIZE);
}

TextureRef ArtLib::load_texture(std::string_view path) {
    if (path.empty() || !_textures.exists(path)) return nullptr;
    return _textures.get(path);
}

TextureRef ArtLib::load_entry_texture(std::string_view id, std::string_view path) {
    // The cache warns about a file that does not decode; one that is not
    // there at all would otherwise go unnoticed.
    if (!path.empty() && !_textures.exists(path))
        log_warning(format("art manifest: %.*s names the image %.*s, which does not exist; using the placeholder",
                           static_cast<int>(id.size()), id.data(), static_cast<int>(path.size()), path.data()));
    return load_texture(path);
}

TextureRef ArtLib::tex(std::string_view id) {
    const std::string key(id);
    if (auto it = _tex.find(key); it != _tex.end()) return it->second;
    const ArtEntry& e = entry(id);
    TextureRef t;
    if (auto f = e.find("tex"); f != e.end()) t = load_entry_texture(id, f->second);
    if (!t) t = placeholder();
    // The placeholder is stored too, so an id without usable art is resolved here, and its missing
    // image warned about, just once.
    _tex.emplace(key, t);
    return t;
}

// All or nothing: the animations are built in a local set, and one value that is not a list, or
// one path that gives no texture, rejects the whole file. out is written on success alone, so
// frames() can go on with an untouched set.
bool ArtLib::_load_frames(const std::string& resource, AnimationSet& out) {
    if (resource.empty() || !_files.exists(resource)) return false;
    const std::optional<std::string> text = _files.read(resource);
    if (!text) return false;
    const std::optional<Var> doc = Var::parse(*text);
    if (!doc || !doc->is_dict() || doc->empty()) return false;
    AnimationSet set;
    for (const auto& [name, list] : doc->as_dict()) {
        if (!list.is_array()) return false;
        std::vector<TextureRef> frames;
        for (const Var& path : list.as_array()) {
            TextureRef t = path.is_string() ? load_texture(path.as_string()) : nullptr;
            if (!t) return false;
            frames.push_back(std::move(t));
        }
        set.animations.emplace_back(name, std::move(frames));
    }
    out = std::move(set);
    return true;
}

// Each call reads and parses the frame list again, so a caller that draws every frame should keep
// the set.
AnimationSet ArtLib::frames(std::string_view id) {
    const ArtEntry& e = entry(id);
    AnimationSet set;
    if (auto f = e.find("frames"); f != e.end() && _load_frames(f->second, set)) return set;
    TextureRef t = tex(id);
    for (const char* name : {"idle", "walk", "hit"}) set.animations.emplace_back(name, std::vector<TextureRef>{t});
    return set;
}

std::string ArtLib::path(std::string_view id, std::string_view field) {
    const ArtEntry& e = entry(id);
    auto f = e.find(field);
    return f == e.end() ? std::string() : f->second;
}

// A missing field or file, bytes that are not WAV and a failed decode all give null, with no
// warning from here. To share a sound without decoding it again, keep the returned pointer.
AudioStreamRef ArtLib::_load_audio(const ArtEntry& e) {
    auto f = e.find("path");
    if (f == e.end() || f->second.empty() || !_files.exists(f->second)) return nullptr;
    const std::optional<std::string> bytes = _files.read(f->second);
    if (!bytes || !looks_like_wav(*bytes)) return nullptr;
    std::optional<AudioStream> stream = read_wav(*bytes, f->second);
    if (!stream) return nullptr;
    stream->set_path(f->second);
    return std::make_shared<const AudioStream>(std::move(*stream));
}

// Neither "sfx" nor "music" has a category fallback, so entry() is exact here.
AudioStreamRef ArtLib::sfx(std::string_view name) {
    return _load_audio(entry("sfx_" + std::string(name)));
}

AudioStreamRef ArtLib::music(std::string_view name) {
    return _load_audio(entry("music_" + std::string(name)));
}

}  // namespace fw
