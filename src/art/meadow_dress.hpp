#pragma once
// MeadowDress: the meadow biome's ground as a procedural tile world. Grass
// with variants and flower patches, dirt paths between hashed landmarks,
// ragged clearings, noise-shaped dirt and ponds with autotiled edges, trees,
// bushes, rocks, stumps and mushrooms, four kinds of landmark (shrine, ruin,
// camp, giant tree) and ambient motion (swaying grass, glinting water,
// fireflies, a flickering camp fire).
//
// Everything is a function of the run seed and the terrain, so every co-op
// peer sees the same meadow. The world is filled in 16 x 16 tile chunks as
// the view reaches them and far chunks are forgotten. Scenery only: nothing
// in the simulation reads it.
//
// While active it sets the ground layer's `dressed` flag (the ground layer
// then skips its own ground and props) and puts its grass texture into the
// ground layer's `tex`, which the plateau layer paints on plateau tops. With
// the meadow images missing it never turns on.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "art/terrain_art.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/noise.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/scene/tile_map.hpp"

namespace fw {

class Elevation;
class Game;
class GroundView;
class WorldAPI;

// A whole-number 2D point (tiles, chunks, landmark cells).
struct IVec {
    int x = 0, y = 0;
    friend bool operator==(const IVec&, const IVec&) = default;
};

class MeadowDress : public CanvasItem {
public:
    static constexpr int T = 16;
    static constexpr int CK = 16;
    static constexpr int LC = 40;
    static constexpr int GRASS = 0, DIRT = 1, WATER = 2;
    static constexpr size_t MAX_CHUNKS = 72;
    static constexpr int EVICT_BEYOND = 3;
    static constexpr double VIEW_GROW = 64.0;
    static constexpr std::array<std::string_view, 8> TREES{"pine", "pine2", "round",   "round2",
                                                           "root", "big",   "cluster", "round"};
    static constexpr std::array<std::string_view, 12> EDGE{"bush",  "bush2",  "bush3", "bush4", "rock", "rock2",
                                                           "stump", "stump2", "mush",  "mush2", "sun",  "red"};

    struct Sprite {
        std::string_view name;
        int sheet;
        Rect2 src;
        int shadow;
    };
    static const std::vector<Sprite>& sprites();
    static const Sprite* sprite(std::string_view name);

    struct Item {
        double foot_y = 0.0;
        int sheet = 0;
        Rect2 src;
        Rect2 dst;
        double shadow = 0.0;
    };
    struct Ambient {
        int kind = 0;  // 0 sway, 1 glint, 2 firefly, 3 fire glow
        Vec2 pos;
    };
    struct Landmark {
        IVec p;         // tiles
        int kind = -1;  // 0 shrine, 1 ruin, 2 camp, 3 giant tree, -1 none
    };

    MeadowDress(GroundView& ground, Elevation& elevation, const Game& game, TerrainArt& art,
                std::function<double()> now = {});

    // The run world whose view is dressed; nothing happens without it.
    const WorldAPI* r = nullptr;

    // The activation step of every frame (the tree calls it on process).
    void update();
    bool on() const { return _on; }
    const std::string& key() const { return _key; }
    int64_t seed_v() const { return _seed; }
    size_t filled_chunks() const { return _chunks.size(); }
    bool filled(IVec chunk) const { return _chunks.count(pack(chunk)) != 0; }

    // --- The world's rules, for tests and tools --------------------------------
    Landmark landmark(IVec cell);
    bool on_path(IVec a, IVec b, int tx, int ty);
    int kind(int tx, int ty);
    static int wobble(int t, int e1, int e2, IVec k);
    // The items and ambient entries of a filled chunk (empty when not filled).
    const std::vector<Item>& items(IVec chunk) const;
    const std::vector<Ambient>& ambient(IVec chunk) const;
    const TileMap& ground_cells() const { return *_ground_map; }
    const TileMap& flower_cells() const { return *_deco_map; }
    CanvasItem& props_node() { return *_props; }

    // Fills a chunk now (the frame does it for every chunk near the view).
    void fill(IVec chunk);
    // The props drawing (the props node calls it).
    void draw_props(DrawList& list);

protected:
    void _process(double dt) override;

private:
    struct ChunkData {
        std::vector<Item> items;
        std::vector<Ambient> ambient;
    };
    static int64_t pack(IVec c);
    static IVec unpack(int64_t k);
    void _clear();
    void _evict(int64_t k);
    double _now() const;
    int _code(int tx, int ty) const;
    int _code_px(Vec2 p) const;
    void _try_prop(IVec t, uint32_t h, const int* kinds, int x, int y, ChunkData& out);
    void _put(std::string_view name, Vec2 foot, double scale, ChunkData& out);
    void _place_landmark(const Landmark& lm, ChunkData& out);

    GroundView& _g;
    Elevation& _elev;
    const Game& _game;
    TerrainArt& _art;
    std::function<double()> _clock;
    const MeadowArt* _mart = nullptr;
    bool _on = false;
    std::string _key;
    int64_t _seed = 0;
    SimplexNoise _dirt, _water, _plants, _flowers;
    std::unordered_map<int64_t, ChunkData> _chunks;
    std::unordered_map<int64_t, Landmark> _lms;
    void _remember(int64_t k, const Landmark& lm);
    std::array<int64_t, 16> _lm_keys{};
    std::array<IVec, 16> _lm_points{};
    std::array<int, 16> _lm_kinds{};
    size_t _lm_next = 0;
    size_t _lm_recent_n = 0;
    TileMap* _ground_map = nullptr;
    TileMap* _deco_map = nullptr;
    CanvasItem* _props = nullptr;
    // Reused every frame, so drawing allocates nothing once warm.
    std::vector<const Item*> _vis_items;
    std::vector<const Ambient*> _vis_amb;
};

}  // namespace fw
