#pragma once
// Texture: a handle to pixels the renderer can draw. Shared (TextureRef) by the
// draw lists that use it; the renderer keeps its own GPU copy keyed by the
// never-reused id and uploads again when the version changes.
//
// Three kinds: generated (made from an image in code), loaded (made from an
// image read from a file, keeping its path), and render targets (no CPU
// pixels: their content is drawn by the renderer).

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/vec2.hpp"
#include "engine/render/image.hpp"

namespace fw {

using TextureId = uint64_t;

class Texture {
public:
    // A generated texture from pixels made in code.
    static std::shared_ptr<Texture> from_image(Image image);
    // A texture of a file's pixels; `path` is kept for lookups and messages.
    static std::shared_ptr<Texture> from_file_image(Image image, std::string path);
    // A render target of the given size (at least 1 x 1).
    static std::shared_ptr<Texture> create_target(int width, int height);

    TextureId id() const { return _id; }
    int width() const { return _w; }
    int height() const { return _h; }
    Vec2 size() const { return {static_cast<double>(_w), static_cast<double>(_h)}; }
    bool is_generated() const { return _generated; }
    bool is_render_target() const { return _target; }
    // Empty for generated textures and render targets.
    const std::string& path() const { return _path; }
    // The CPU pixels; empty for render targets.
    const Image& image() const { return _image; }
    // Bumped by set_image, so renderers know to upload again.
    uint64_t version() const { return _version; }
    // Replaces the pixels (and size). Ignored for render targets.
    void set_image(Image image);

    // Only the factories above can make the key, so every texture has an id.
    class Key {
        friend class Texture;
        Key() = default;
    };
    explicit Texture(Key) {}
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

private:
    TextureId _id = 0;
    int _w = 0;
    int _h = 0;
    bool _generated = true;
    bool _target = false;
    std::string _path;
    Image _image;
    uint64_t _version = 0;
};

using TextureRef = std::shared_ptr<const Texture>;

}  // namespace fw
