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
        return item.id == id && item.kind == "decor" ? item.tiles : std::vector<std::vector<int>>{};
    }
    std::string glow(std::string_view id) const override {
        const CosmeticItem& item = _c.def(id);
        return item.id == id ? item.glow : std::string();
    }
    TextureRef tile(int index) override { return _c.tile_tex(index); }

private:
    Cosmetics& _c;
};

}  // namespace

std::unique_ptr<HubDecor> cosmetics_hub_decor(Cosmetics& cosmetics) {
    return std::make_unique<CosmeticsHubDecor>(cosmetics);
}

}  // namespace fw
