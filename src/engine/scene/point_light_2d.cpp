#include "engine/scene/point_light_2d.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "engine/render/gradient.hpp"

namespace fw {

PointLight2D::PointLight2D(std::string name) : CanvasItem(std::move(name)), _texture(default_texture()) {}

TextureRef PointLight2D::default_texture(int size) {
    size = std::max(size, 1);
    // An immutable resource shared by value: lights of one size never need
    // two copies on the GPU. Held weakly so it goes once no light uses it.
    static std::mutex lock;
    static std::map<int, std::weak_ptr<const Texture>> cache;
    std::lock_guard guard(lock);
    if (TextureRef t = cache[size].lock()) return t;
    // Brighter towards the middle than a straight ramp, so the glow reads as
    // a light rather than a cone.
    const Gradient falloff({{0.0, Color::WHITE},
                            {0.35, Color::WHITE.with_alpha(0.55)},
                            {0.7, Color::WHITE.with_alpha(0.18)},
                            {1.0, Color::WHITE.with_alpha(0.0)}});
    TextureRef t = Texture::from_image(radial_gradient(size, falloff));
    cache[size] = t;
    return t;
}

void PointLight2D::set_color(const Color& c) {
    _color = c;
    queue_redraw();
}

void PointLight2D::set_energy(double e) {
    _energy = std::max(e, 0.0);
    queue_redraw();
}

void PointLight2D::set_texture_scale(double s) {
    _texture_scale = std::max(s, 0.0);
    queue_redraw();
}

void PointLight2D::set_texture(TextureRef t) {
    _texture = t ? std::move(t) : default_texture();
    queue_redraw();
}

void PointLight2D::_draw(DrawList& list) {
    if (!_texture || _energy <= 0.0 || _texture_scale <= 0.0) return;
    const Vec2 size = _texture->size() * _texture_scale;
    const Color tint{_color.r * _energy, _color.g * _energy, _color.b * _energy, _color.a};
    list.set_blend(BlendMode::ADDITIVE);
    list.texture_rect(_texture, {size * -0.5, size}, {}, tint);
    list.set_blend(BlendMode::NORMAL);
}

}  // namespace fw
