/*
 * Cuts textures into regions and serves shared textures from maps guarded by one mutex. File loads
 * and generated images take the same route: look up under the lock, release it for the slow work,
 * then lock again and keep whichever texture was stored first. Failed file paths are remembered in
 * a set, while an empty generated image leaves no mark, so make runs again next time.
 */
#include "engine/render/texture_cache.hpp"

#include <algorithm>
#include <utility>

#include "engine/log/log.hpp"

namespace fw {

void AtlasRegion::draw(DrawList& list, const Rect2& dst, const Color& modulate, bool flip_h) const {
    if (!is_valid()) return;
    list.texture_rect(texture, dst, region, modulate, flip_h);
}

std::vector<AtlasRegion> atlas_grid(const TextureRef& texture, int cell_w, int cell_h, int margin, int spacing) {
    std::vector<AtlasRegion> out;
    if (!texture || cell_w < 1 || cell_h < 1) return out;
    margin = std::max(0, margin);
    // Clamped so that each step covers at least one cell and the loops advance.
    spacing = std::max(0, spacing);
    for (int y = margin; y + cell_h <= texture->height(); y += cell_h + spacing) {
        // With width 34, cells of 16, margin 0 and spacing 2, x takes 0 and 18; at 36 a cell would
        // pass the edge, so a row has two.
        for (int x = margin; x + cell_w <= texture->width(); x += cell_w + spacing) {
            out.push_back({texture, Rect2(x, y, cell_w, cell_h)});
        }
    }
    return out;
}

TextureCache::TextureCache(const Files& files, ImageDecoder decode) : _files(files), _decode(std::move(decode)) {}

bool TextureCache::exists(std::string_view path) const {
    if (is_cached(path)) return true;
    return _files.exists(path) && !_files.is_dir(path);
}

bool TextureCache::is_cached(std::string_view path) const {
    std::lock_guard lock(_mutex);
    return _loaded.count(std::string(path)) > 0;
}

TextureRef TextureCache::get(std::string_view path) {
    const std::string key(path);
    {
        std::lock_guard lock(_mutex);
        if (auto it = _loaded.find(key); it != _loaded.end()) return it->second;
        if (_failed.count(key)) return nullptr;
    }
    std::optional<Image> image;
    const bool is_file = _files.exists(path) && !_files.is_dir(path);
    if (is_file) {
        if (auto bytes = _files.read(path); bytes && _decode) image = _decode(*bytes);
    }
    std::lock_guard lock(_mutex);
    // Checked before the failure test, so a texture stored meanwhile by another thread is returned
    // even when this read failed.
    if (auto it = _loaded.find(key); it != _loaded.end()) return it->second;
    if (!image || image->is_empty()) {
        // insert reports true only for a new path, so threads failing together log one warning.
        if (_failed.insert(key).second) {
            log_warning(
                format(is_file ? "Texture %s is not a readable image" : "Texture %s does not exist", key.c_str()));
        }
        return nullptr;
    }
    TextureRef tex = Texture::from_file_image(std::move(*image), key);
    _loaded.emplace(key, tex);
    return tex;
}

TextureRef TextureCache::get_or_placeholder(std::string_view path) {
    if (TextureRef t = get(path)) return t;
    return placeholder();
}

TextureRef TextureCache::generated(std::string_view key, const std::function<Image()>& make) {
    const std::string k(key);
    {
        std::lock_guard lock(_mutex);
        if (auto it = _generated.find(k); it != _generated.end()) return it->second;
    }
    // Runs without the lock, so make may itself use the cache, and two threads may both run it for
    // one key.
    Image image = make ? make() : Image{};
    if (image.is_empty()) return nullptr;
    std::lock_guard lock(_mutex);
    // The null value is filled in before the lock is released, so other threads can't see it; when
    // the key already exists, this thread's image is dropped.
    auto [it, inserted] = _generated.emplace(k, nullptr);
    if (inserted) it->second = Texture::from_image(std::move(image));
    return it->second;
}

TextureRef TextureCache::find_generated(std::string_view key) const {
    std::lock_guard lock(_mutex);
    auto it = _generated.find(std::string(key));
    return it == _generated.end() ? nullptr : it->second;
}

bool TextureCache::has_generated(std::string_view key) const {
    return find_generated(key) != nullptr;
}

TextureRef TextureCache::placeholder(const Color& color, int size) {
    // Clamped before the key is built, so sizes 0 and 1 share one texture.
    size = std::max(1, size);
    const std::string key = format("placeholder:%s:%d", color.to_hex().c_str(), size);
    return generated(key, [&] { return Image::create(size, size, color); });
}

void TextureCache::forget(std::string_view path) {
    std::lock_guard lock(_mutex);
    const std::string key(path);
    _loaded.erase(key);
    _failed.erase(key);
}

void TextureCache::clear() {
    std::lock_guard lock(_mutex);
    _loaded.clear();
    _generated.clear();
    _failed.clear();
}

size_t TextureCache::size() const {
    std::lock_guard lock(_mutex);
    return _loaded.size() + _generated.size();
}

}  // namespace fw
