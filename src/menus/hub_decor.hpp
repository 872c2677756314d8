#pragma once
// HubDecor: what the garden hub reads of the player's placed decor and the
// town tiles. The App hands in one over the cosmetics service; tests and the
// benchmark use their own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/render/texture.hpp"

namespace fw {

class Cosmetics;

class HubDecor {
public:
    virtual ~HubDecor() = default;
    // The placed list: records {"id", "c", "r"} as the profile keeps them.
    virtual Var placed() = 0;
    // The decor's tile rows, top row first; empty for an id the catalogue
    // does not know.
    virtual std::vector<std::vector<int>> tiles(std::string_view id) const = 0;
    // The decor's glow colour as hex text, empty for none.
    virtual std::string glow(std::string_view id) const = 0;
    // A 16 x 16 town tile, null when there is none.
    virtual TextureRef tile(int index) = 0;
};

// The decor of the cosmetics service.
std::unique_ptr<HubDecor> cosmetics_hub_decor(Cosmetics& cosmetics);

}  // namespace fw
