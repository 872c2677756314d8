/*
 * Adapts the cosmetics service to the HubDecor interface. The class holds only a reference and
 * forwards placement, removal and ownership to Cosmetics, so it caches nothing and each call reads
 * the service's current state. Callers get one through cosmetics_hub_decor, since the class itself
 * sits in an unnamed namespace.
 */
#include "menus/hub_decor.hpp"

#include "cosmetics/catalog.hpp"
#include "cosmetics/cosmetics.hpp"

namespace fw {

namespace {

class CosmeticsHubDecor final : public HubDecor {
public:
    explicit CosmeticsHubDecor(Cosmetics& c) : _c(c) {}
    Var placed() override { return _c.decor_placed(); }
    std::vector<std::vector<int>> tiles(std::string_view id) const override {
        const CosmeticItem& item = _c.def(id);
        // def() returns a reference, so a miss shows only as a different id. A mismatch or another
        // kind gives no tiles, and the hub then skips the piece.
        return item.id == id && item.kind == "decor" ? item.tiles : std::vector<std::vector<int>>{};
    }
    std::string glow(std::string_view id) const override {
        const CosmeticItem& item = _c.def(id);
        return item.id == id ? item.glow : std::string();
    }
    TextureRef tile(int index) override { return _c.tile_tex(index); }
    std::vector<std::string> owned() const override {
        std::vector<std::string> ids;
        for (const std::string& id : _c.list("decor"))
            if (_c.owns(id)) ids.push_back(id);
        return ids;
    }
    std::string name(std::string_view id) const override {
        const CosmeticItem& item = _c.def(id);
        return item.id == id && !item.name.empty() ? item.name : std::string(id);
    }
    bool available(std::string_view id) override { return _c.decor_available(id); }
    bool owns_premium() const override {
        for (const std::string& id : _c.list("decor"))
            if (_c.owns(id) && _c.is_premium(id)) return true;
        return false;
    }
    // Zero counts as occupied; only a negative result means a free cell.
    bool occupied(int c, int r) override { return _c.decor_at({c, r}) >= 0; }
    bool place(std::string_view id, int c, int r) override { return _c.decor_place(id, {c, r}); }
    std::string remove(int c, int r) override { return _c.decor_remove({c, r}); }

private:
    Cosmetics& _c;
};

}  // namespace

std::unique_ptr<HubDecor> cosmetics_hub_decor(Cosmetics& cosmetics) {
    return std::make_unique<CosmeticsHubDecor>(cosmetics);
}

}  // namespace fw
