#pragma once
// PointLight2D: a soft glow added onto whatever is drawn below it. It draws a
// radial texture (white in the middle, clear at the rim) centred on itself
// with additive blending, tinted by colour times energy; an energy above 1
// over-brightens, which the renderer honours.

#include <string>

#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class PointLight2D : public CanvasItem {
public:
    static constexpr int DEFAULT_TEXTURE_SIZE = 64;

    explicit PointLight2D(std::string name = "PointLight2D");

    // The shared falloff texture of that side (made once, then reused by
    // every light that asks for the same size while any of them holds it).
    static TextureRef default_texture(int size = DEFAULT_TEXTURE_SIZE);

    const Color& color() const { return _color; }
    void set_color(const Color& c);
    double energy() const { return _energy; }
    void set_energy(double e);
    // The drawn size is the texture's size times this.
    double texture_scale() const { return _texture_scale; }
    void set_texture_scale(double s);
    const TextureRef& texture() const { return _texture; }
    // Null goes back to the default texture.
    void set_texture(TextureRef t);

protected:
    void _draw(DrawList& list) override;

private:
    Color _color = Color::WHITE;
    double _energy = 1.0;
    double _texture_scale = 1.0;
    TextureRef _texture;
};

}  // namespace fw
