/*
 * Builds the three kinds of texture and gives each an id from a shared counter; pixels go in
 * through set_image, which keeps size and version in step with them.
 */
#include "engine/render/texture.hpp"

#include <algorithm>
#include <atomic>

namespace fw {

namespace {
TextureId next_texture_id() {
    // Starts at 1, leaving 0 to the member's default. Relaxed order is enough because the ids only
    // need to be unique.
    static std::atomic<TextureId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

std::shared_ptr<Texture> Texture::from_image(Image image) {
    auto t = std::make_shared<Texture>(Key{});
    t->_id = next_texture_id();
    t->set_image(std::move(image));
    return t;
}

std::shared_ptr<Texture> Texture::from_file_image(Image image, std::string path) {
    auto t = from_image(std::move(image));
    t->_generated = false;
    t->_path = std::move(path);
    return t;
}

std::shared_ptr<Texture> Texture::create_target(int width, int height) {
    auto t = std::make_shared<Texture>(Key{});
    t->_id = next_texture_id();
    t->_target = true;
    t->_w = std::max(1, width);
    t->_h = std::max(1, height);
    return t;
}

void Texture::set_image(Image image) {
    if (_target) return;
    _image = std::move(image);
    _w = _image.width();
    _h = _image.height();
    ++_version;
}

}  // namespace fw
