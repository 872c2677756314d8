/*
 * Builds materials and makes the recoloured and white image copies they call for. The copy
 * functions walk a duplicate of the source pixel by pixel, so the source stays as it was. Palette
 * colours are reached by name through param_index(), and palette_key() condenses them into one
 * number.
 */
#include "engine/render/material.hpp"

#include <algorithm>

namespace fw {

std::shared_ptr<Material> Material::hit_flash() {
    auto m = std::make_shared<Material>();
    m->_flash = true;
    return m;
}

std::shared_ptr<Material> Material::palette_swap(const Palette& colors, bool with_flash) {
    auto m = std::make_shared<Material>();
    m->_swap = true;
    m->_flash = with_flash;
    m->_palette = colors;
    return m;
}

namespace {
// Accepts exactly two characters, so "c2" gives 2 while "c4" and "c10" give nullopt. Callers can
// index the palette with the result unchecked.
std::optional<int> param_index(std::string_view name) {
    if (name.size() == 2 && name[0] == 'c' && name[1] >= '0' && name[1] <= '3') return name[1] - '0';
    return std::nullopt;
}
}  // namespace

// Changes the colour only; whether the palette is used at all stays with the swap flag.
bool Material::set_param(std::string_view name, const Color& value) {
    auto i = param_index(name);
    if (!i) return false;
    _palette[static_cast<size_t>(*i)] = value;
    return true;
}

std::optional<Color> Material::param(std::string_view name) const {
    auto i = param_index(name);
    if (!i) return std::nullopt;
    return _palette[static_cast<size_t>(*i)];
}

uint64_t Material::palette_key() const {
    // FNV-1a over the 16 bytes of the palette.
    uint64_t h = 1469598103934665603ull;
    for (const Color& c : _palette) {
        Rgba8 p = c.to_rgba8();
        for (uint8_t b : {p.r, p.g, p.b, p.a}) {
            h ^= b;
            h *= 1099511628211ull;
        }
    }
    return h;
}

Image palette_swapped(const Image& src, const Palette& palette) {
    Image out = src;
    std::array<Rgba8, 4> tones;
    for (size_t i = 0; i < 4; ++i) tones[i] = palette[i].to_rgba8();
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            Rgba8 p = out.get_rgba8(x, y);
            if (p.a == 0) continue;
            double lum = Color::from_rgba8(p).luminance();
            // A luminance of 0.6 gives 2.4 and so band 2; full white gives 4 and needs the clamp
            // to land in band 3.
            size_t band = static_cast<size_t>(std::clamp(static_cast<int>(lum * 4.0), 0, 3));
            Rgba8 t = tones[band];
            // Adding 127 rounds to the nearest step: 255 times 128 stays 128.
            t.a = static_cast<uint8_t>((p.a * t.a + 127) / 255);
            out.set_rgba8(x, y, t);
        }
    }
    return out;
}

Image white_silhouette(const Image& src) {
    Image out = src;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            Rgba8 p = out.get_rgba8(x, y);
            out.set_rgba8(x, y, {255, 255, 255, p.a});
        }
    }
    return out;
}

}  // namespace fw
