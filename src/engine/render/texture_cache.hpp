#pragma once
// TextureCache: textures of packaged image files by path, textures made in
// code by key, and flat placeholders, each made once and shared.
//
// The cache knows nothing of file formats: it reads a file's bytes through
// fw::Files and hands them to the decoder it was built with (the SDL backend's
// load_png_bytes in the game, a fake in tests), so it stays free of SDL.
//
// A file that is missing or does not decode is warned about once and
// remembered as missing until forget() or clear(), so a screen that asks for
// it every frame does not read the disk every frame.
//
// Safe to use from the loader thread and the game thread at once: decoding
// runs outside the lock, and when two threads load one path together the
// first texture stored wins and both get it.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"

namespace fw {

// Image file bytes to pixels; nullopt when they are not an image.
using ImageDecoder = std::function<std::optional<Image>(std::string_view bytes)>;

// A part of a texture: a sprite-sheet frame, a tile of a runtime atlas.
struct AtlasRegion {
    TextureRef texture;
    Rect2 region;  // source rectangle in texture pixels

    bool is_valid() const { return texture && region.has_area(); }
    Vec2 size() const { return region.size; }
    // The region over dst, modulated (nothing for an invalid region).
    void draw(DrawList& list, const Rect2& dst, const Color& modulate = Color::WHITE, bool flip_h = false) const;
};

// The cells of a grid laid over the texture, row by row from the top left:
// cells of cell_w x cell_h pixels, the first at (margin, margin), spacing
// pixels apart. Only cells that lie wholly inside the texture are included;
// none for a null texture or a cell size below 1.
std::vector<AtlasRegion> atlas_grid(const TextureRef& texture, int cell_w, int cell_h, int margin = 0, int spacing = 0);

class TextureCache {
public:
    // The colour of placeholder art: loud on purpose, so missing art shows.
    static constexpr Color PLACEHOLDER_COLOR{0.8, 0.4, 0.9};
    static constexpr int PLACEHOLDER_SIZE = 16;

    // The files must outlive the cache.
    TextureCache(const Files& files, ImageDecoder decode);

    // True when a texture is held for the path or a packaged file (not a
    // folder) is there; says nothing about whether the file decodes.
    bool exists(std::string_view path) const;
    // True when a texture is held for the path (no disk access).
    bool is_cached(std::string_view path) const;

    // The texture of the packaged file, loaded on first use (kept with its
    // path, not marked generated); null when missing or not an image.
    TextureRef get(std::string_view path);
    // get, or the flat placeholder when that gives null; never null.
    TextureRef get_or_placeholder(std::string_view path);

    // The texture made by make() the first time the key is asked for; later
    // calls return it without calling make. Null (and nothing kept) when make
    // gives an empty image. Keys and file paths are separate spaces.
    TextureRef generated(std::string_view key, const std::function<Image()>& make);
    // The generated texture of the key, or null; never makes one.
    TextureRef find_generated(std::string_view key) const;
    bool has_generated(std::string_view key) const;

    // A square of one colour, shared per colour and size.
    TextureRef placeholder(const Color& color = PLACEHOLDER_COLOR, int size = PLACEHOLDER_SIZE);

    // Drops the texture (or the remembered failure) of a path, so the next
    // get reads the file again. Draw lists holding it keep it alive.
    void forget(std::string_view path);
    void clear();
    // Textures held, loaded and generated.
    size_t size() const;

private:
    const Files& _files;
    ImageDecoder _decode;
    mutable std::mutex _mutex;
    std::unordered_map<std::string, TextureRef> _loaded;
    std::unordered_map<std::string, TextureRef> _generated;
    std::set<std::string, std::less<>> _failed;
};

}  // namespace fw
