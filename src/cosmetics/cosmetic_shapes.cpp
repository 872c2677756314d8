// The eight particle shapes of pops and trails, drawn in code as masks.

#include <string>
#include <unordered_map>
#include <vector>

#include "cosmetics/cosmetics.hpp"
#include "engine/render/image.hpp"

namespace fw {

namespace {

using Mask = std::vector<std::string>;

const std::unordered_map<std::string_view, Mask>& masks() {
    // Built once, on the first call. The keys are views of string literals, which last as long as
    // the program, so the map need not own them.
    static const std::unordered_map<std::string_view, Mask> m = {
        {"dot", {".#.", "###", ".#."}},
        {"star", {"..#..", "..#..", "##.##", "..#..", "..#.."}},
        {"heart", {".#.#.", "#####", "#####", ".###.", "..#.."}},
        {"petal", {".##", "###", "##."}},
        {"bubble", {".###.", "#..##", "#...#", "#...#", ".###."}},
        {"leaf", {"..##", ".###", "###.", "#..."}},
        {"square", {"##", "##"}},
        {"moon", {".###", "##..", "#...", "##..", ".###"}},
    };
    return m;
}

}  // namespace

const std::vector<std::string>& Cosmetics::shape_mask(std::string_view shape) {
    const auto& m = masks();
    auto it = m.find(shape);
    // An unknown shape falls back to "dot", so that entry must stay in the table: at() throws
    // without it.
    return it == m.end() ? m.at("dot") : it->second;
}

TextureRef Cosmetics::shape_tex(std::string_view shape) {
    static std::unordered_map<std::string, TextureRef> cache;
    const auto& m = masks();
    // Unknown names become "dot" before the cache lookup, so they share one texture instead of
    // adding an entry per misspelling.
    const std::string key(m.count(shape) ? shape : std::string_view("dot"));
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    const Mask& mask = shape_mask(key);
    // The width comes from the first row, so the rows of a mask must be equally long: "heart"
    // gives an image 5 wide and 5 high.
    Image img = Image::create(static_cast<int>(mask[0].size()), static_cast<int>(mask.size()));
    for (size_t y = 0; y < mask.size(); ++y)
        for (size_t x = 0; x < mask[y].size(); ++x)
            if (mask[y][x] == '#') img.set_pixel(static_cast<int>(x), static_cast<int>(y), Color::WHITE);
    TextureRef tex = Texture::from_image(std::move(img));
    cache.emplace(key, tex);
    return tex;
}

}  // namespace fw
