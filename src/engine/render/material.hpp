#pragma once
// Material: how a draw's colours are turned into pixels beyond plain
// modulation. Shared by the items and draw lists that use it.
//
// - Hit flash: any draw whose modulation red is above FLASH_RED_THRESHOLD comes
//   out pure white with the sprite's alpha; every other draw is unchanged (and
//   may still be over-bright).
// - Palette swap: a texture's tones are mapped to the four colours "c0" (the
//   darkest) to "c3" (the lightest), by the texel's luminance in four equal
//   bands; the texel's alpha is kept (times the colour's alpha).
// A material may do both, for a hero body that is recoloured and flashes.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

namespace fw {

enum class BlendMode : uint8_t { NORMAL, ADDITIVE };

using Palette = std::array<Color, 4>;

class Material {
public:
    static constexpr double FLASH_RED_THRESHOLD = 2.0;

    static std::shared_ptr<Material> hit_flash();
    static std::shared_ptr<Material> palette_swap(const Palette& colors, bool with_flash = false);

    bool flash() const { return _flash; }
    void set_flash(bool on) { _flash = on; }
    bool swaps_palette() const { return _swap; }
    void set_palette_swap(bool on) { _swap = on; }

    // "c0" to "c3"; false (and nothing changes) for any other name.
    bool set_param(std::string_view name, const Color& value);
    std::optional<Color> param(std::string_view name) const;
    const Palette& palette() const { return _palette; }
    // Same for two materials whose palettes agree in 8 bits: the cache key of
    // the recoloured texture copies.
    uint64_t palette_key() const;

    // Whether a draw of this modulation turns white under this material.
    bool flashes(const Color& modulate) const { return _flash && modulate.r > FLASH_RED_THRESHOLD; }

private:
    bool _flash = false;
    bool _swap = false;
    Palette _palette{Color::BLACK, Color::BLACK, Color::BLACK, Color::BLACK};
};

using MaterialRef = std::shared_ptr<const Material>;

// The texture copies the materials need; the renderer caches them per texture.
Image palette_swapped(const Image& src, const Palette& palette);
// Every texel white, alpha kept.
Image white_silhouette(const Image& src);

}  // namespace fw
