#pragma once
// ElevationView: the raised terrain of the run, drawn over the flat ground
// and under every entity. Plateaus and their mesas become blocks with a
// recoloured relief rim, a tiled top in the ground layer's texture, soft drop
// shadows, stairs on the ramps, chevrons on the drop ledges, animated face
// features (waterfalls, icicles or vines), hashed decoration on the tops and
// the dust puffs that movement across levels leaves.
//
// It reads the terrain and never changes it, except that it expires the dust
// puffs, which nothing else consumes. Everything hashed uses the terrain's
// tuple hash and the run seed, so every co-op peer draws the same tops.
//
// Main thread only.

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "art/terrain_art.hpp"
#include "core/elevation_map.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/tile_atlas.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Elevation;
class GroundView;
class WorldAPI;

class ElevationView : public CanvasItem {
public:
    static constexpr int T = 16;
    static constexpr double VIEW_GROW = 96.0;
    static constexpr Color DIM{0.05, 0.04, 0.12, 0.1};
    static constexpr std::array<Color, 3> TOP_TINT{Color{1.0, 1.0, 1.0}, Color{1.12, 1.12, 1.06},
                                                   Color{1.24, 1.22, 1.1}};
    static constexpr double PUFF_LIFE = 0.4;

    // now: the process clock in seconds, the one the terrain stamps its puffs
    // with; unset means the steady clock.
    ElevationView(Elevation& elevation, TerrainArt& art, std::function<double()> now = {});

    // The run world whose view is drawn; nothing is drawn without it.
    const WorldAPI* r = nullptr;
    // The ground layer whose texture the tops wear; may be null (plain tops).
    const GroundView* ground = nullptr;

    // The biome whose art is current ("" before the first frame).
    const std::string& art_biome() const { return _biome; }

    // The chunks of the terrain a view rectangle covers: the chunk
    // coordinates of both corners' keys and every chunk between, on both axes.
    struct ChunkRange {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        friend bool operator==(const ChunkRange&, const ChunkRange&) = default;
    };
    static ChunkRange chunk_range(const Rect2& view);
    // The steady clock in seconds: the process clock of the terrain's puffs.
    static double process_seconds();
    // The atlas tile of rim tile (tx, ty) of block rc, or (-1, -1) for none
    // (inner tiles and the tiles that open onto a ramp of this level).
    static TileCoords rim_tile(const TileRect& rc, int tx, int ty, const std::vector<Ramp>& ramps, int lvl);

protected:
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    double _now() const;
    void _draw_shadow(DrawList& list, Vec2 p, Vec2 s);
    void _draw_block(DrawList& list, const Chunk& c, const TileRect& rc, int lvl, double now, bool dressed);
    void _draw_decoration(DrawList& list, const TileRect& rc, int lvl);
    void _draw_stairs(DrawList& list, const Ramp& ramp);
    void _draw_ledge(DrawList& list, const Chunk& c, const TileRect& rc);
    void _draw_feature(DrawList& list, const TileSpan& span, const TileRect& rc, double now);
    void _draw_puffs(DrawList& list, double now);
    TextureRef _deco(std::string_view name);

    Elevation& _elev;
    TerrainArt& _art;
    std::function<double()> _clock;
    const ReliefArt* _cur = nullptr;
    std::string _biome;
    TextureRef _shadow_down;
    TextureRef _shadow_right;
    std::unordered_map<std::string, TextureRef> _decos;
    std::vector<const Chunk*> _seen;
};

}  // namespace fw
