// Cost of the terrain: chunks are generated lazily as the camera roams, and
// every enemy asks the terrain to steer and move it each tick, while the spawn
// director checks spawn points.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/elevation.hpp"
#include "engine/rng/rng.hpp"

namespace {

void BM_ChunkGenerate(benchmark::State& state) {
    const fw::BiomeProfile& prof = fw::biome_profile("frost");
    int i = 0;
    for (auto _ : state) {
        ++i;
        fw::Chunk c = fw::ElevationMap::generate(4242, 3, "frost", prof, i % 97 - 48, i / 97 % 97 - 48);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChunkGenerate);

// A fresh map filled as a walk across it would: one tile lookup per tile of
// range x range chunks, each chunk generated on its first lookup.
void BM_MapFirstVisit(benchmark::State& state) {
    const int range = static_cast<int>(state.range(0));
    int64_t sink = 0;
    for (auto _ : state) {
        fw::ElevationMap map(77, 1, "meadow");
        for (int cy = 0; cy < range; ++cy)
            for (int cx = 0; cx < range; ++cx)
                for (int t = 0; t < 28; ++t) sink += map.code(cx * 28 - 14 + t, cy * 28 - 14 + t);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * range * range);
}
BENCHMARK(BM_MapFirstVisit)->Arg(4)->Arg(12);

// One simulation tick of terrain work for n enemies chasing a player: steer,
// move and a spawn check each, as the run scene and the director do.
void BM_EnemyTerrainTick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fw::Elevation elev;
    elev.sync(99, 2, "meadow");
    fw::Rng place(5);
    std::vector<fw::EnemyState> enemies(static_cast<size_t>(n));
    const fw::Vec2 player{300.0, 120.0};
    for (int i = 0; i < n; ++i) {
        fw::EnemyState& st = enemies[static_cast<size_t>(i)];
        st.id = i + 1;
        st.pos = {place.randf_range(-700.0, 1300.0), place.randf_range(-700.0, 900.0)};
        st.elev = elev.hl_reset(st.pos);
        st.target_pos = player;
    }
    fw::Rng rng(11);
    int64_t tick = 0;
    int accepted = 0;
    for (auto _ : state) {
        ++tick;
        for (fw::EnemyState& st : enemies) {
            st.vel = (st.target_pos - st.pos).normalized() * 40.0;
            elev.steer(st, tick);
            st.pos = elev.move_enemy(st, st.vel * (1.0 / 60.0));
            accepted += elev.spawn_ok(st.pos + fw::Vec2{320.0, 0.0}, player, rng) ? 1 : 0;
        }
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EnemyTerrainTick)->Arg(100)->Arg(400);

}  // namespace
