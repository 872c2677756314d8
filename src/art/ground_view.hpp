#pragma once
// GroundView: the run's ground drawing. A tiled, speckled ground texture in
// the stage's (or the biome's) colour, prop sprites scattered on a hashed
// grid, and the thorn patches.
//
// Props and thorns come from hashing the cells that cover the view, so the
// world has no edge and nothing is stored per cell. The thorns are the
// hazard rule's own set (Hazards::hazard with the run seed), so what is drawn
// is what hurts, on every co-op peer alike.
//
// `tex` and `dressed` are shared with the sibling ground layers: a dressing
// layer that draws the ground itself sets `dressed` (ground tiles and props
// are skipped, thorns still drawn) and may swap `tex`; a plateau layer paints
// its tops with whatever `tex` holds.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "core/hazards.hpp"
#include "engine/render/color.hpp"
#include "engine/render/image.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Data;
class Game;
class Sprites;
class WorldAPI;

// A prop of one prop cell; `variant` is -1 for a cell without one.
struct GroundProp {
    int variant = -1;
    Vec2 pos;  // top-left corner in world pixels
    bool none() const { return variant < 0; }
};

class GroundView : public CanvasItem {
public:
    static constexpr double HCELL = Hazards::HCELL;
    static constexpr double PCELL = 80.0;
    static constexpr int TEX_SIZE = 64;
    static constexpr int SPECKS = 90;
    static constexpr double VIEW_MARGIN = 16.0;
    static constexpr double THORN_ALPHA = 0.8;
    static constexpr std::array<std::string_view, 5> STAGE_COLORS{"4c8f55", "3f8a6d", "4d7c8c", "6f86a0", "8a70a8"};
    static constexpr const char* THORN_SPRITE = "hazard_thorns";
    static constexpr Color THORN_COLOR{0.75, 0.25, 0.35};

    // The one thorn rule of the run (the damage test uses it too).
    static Thorn hazard(int64_t cx, int64_t cy, int64_t stage, int64_t seed) {
        return Hazards::hazard(cx, cy, stage, seed);
    }
    // The prop of prop cell (cx, cy) on that stage; props ignore the run seed.
    static GroundProp prop(int64_t cx, int64_t cy, int64_t stage);
    // "prop_<stage>_<variant>".
    static std::string prop_id(int64_t stage, int variant);
    // The placeholder colour of a prop sprite.
    static Color prop_color(int64_t stage, int variant);
    // The stage's colour, or the first palette entry of the biome when it has one.
    static Color base_color(int64_t stage, const BiomeDef* biome);
    // The 64 x 64 speckled ground of a stage in a base colour.
    static Image make_ground(int64_t stage, const Color& base);

    // `sprites` may be null: then only the ground texture is drawn.
    GroundView(const Data& data, const Game& game, Sprites* sprites);

    // The run world whose view rectangle is drawn; nothing is drawn without it.
    const WorldAPI* r = nullptr;
    // The ground texture, none until the first set_stage.
    TextureRef tex;
    std::shared_ptr<const BiomeDef> biome;
    bool dressed = false;
    int64_t stage_idx = 1;

    // Sets the stage, looks the biome up and rebuilds the ground texture.
    void set_stage(int64_t idx, std::string_view biome_id);
    // The biome's id, "" when the stage's biome is not in the catalogue: what
    // the terrain is told the biome is.
    std::string biome_id() const { return biome ? biome->id : std::string(); }

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    const Data& _data;
    const Game& _game;
    Sprites* _sprites;
};

}  // namespace fw
