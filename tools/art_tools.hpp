#pragma once
// The rules of the terrain preview and the drawing benchmark that do not need
// a window: their arguments, the showcase chunk and the bounded spawn loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/elevation_map.hpp"
#include "tools/tool.hpp"

namespace fw {

struct ElevPreviewArgs {
    std::string biome = "meadow";
    int64_t seed = 7;
    bool shot = false;
    std::string out;  // folder of the picture; "" = docs/art of the project
};
// Values stay text: a seed that is not a whole number reads as 0; a word
// given without "=" (the command line's bare flag) is ignored.
ElevPreviewArgs read_elev_preview_args(const ToolArgs& args);

struct DrawBenchArgs {
    int64_t frames = 600;
    int64_t enemies = 300;
    int64_t warm = 90;
    std::string hero = "hedgehog";
    std::string shot;
};
// Keys may carry a leading "--". At least one measured frame; warm-up and
// enemies at least 0.
DrawBenchArgs read_draw_bench_args(const ToolArgs& args);

// The chunk of (-2..2) x (-2..2) the preview puts the player by: plateaus
// only; the widest mesa wins, and a chunk near the centre beats one without
// a mesa. None when no chunk there has a plateau.
std::optional<std::pair<int, int>> showcase_chunk(const ElevationMap& map);

// Spawns toward `want` live enemies: at most the missing count of tries, and
// it stops at the first failed spawn (the world's cap, an unknown id). `spawn`
// gets the index of the enemy and answers whether it arrived. Returns the
// spawns made.
int spawn_up_to(int live, int want, const std::function<bool(int index)>& spawn);

}  // namespace fw
