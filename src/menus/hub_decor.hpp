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

    // --- Decor mode (a source that cannot edit lists nothing to place)
    // The decor the player owns, in catalogue order.
    virtual std::vector<std::string> owned() const { return {}; }
    virtual std::string name(std::string_view id) const { return std::string(id); }
    // Whether the piece may be placed again (a free one always; any other once).
    virtual bool available(std::string_view /*id*/) { return false; }
    // Whether the player owns any decor bought with gems.
    virtual bool owns_premium() const { return false; }
    virtual bool occupied(int /*c*/, int /*r*/) { return false; }
    // True when the piece now stands on the free cell.
    virtual bool place(std::string_view /*id*/, int /*c*/, int /*r*/) { return false; }
    // The id taken off the cell; empty when nothing stood there.
    virtual std::string remove(int /*c*/, int /*r*/) { return {}; }
};

// The decor of the cosmetics service.
std::unique_ptr<HubDecor> cosmetics_hub_decor(Cosmetics& cosmetics);

}  // namespace fw
