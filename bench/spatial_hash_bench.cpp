// The spatial hash's rebuild at the start of a tick, for a crowd spread over
// a few thousand cells whose records lie in the pool in no order (killed
// enemies' slots are reused by later spawns): one pass over the pool
// (`rebuild`) against an insert for each record and the layout at the first
// lookup, the path spawns during a tick take.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "contracts/enemy_state.hpp"
#include "core/spatial_hash.hpp"
#include "engine/rng/rng.hpp"

namespace {

void fill_crowd(fw::EnemyPool& pool, int64_t n) {
    fw::Rng rng(7);
    int32_t id = 0;
    auto spawn = [&pool, &rng, &id] {
        fw::EnemyState& st = pool.acquire(++id);
        // About 44 by 44 cells, as a crowd of ten thousand round a hero.
        st.pos = {rng.randf_range(-880.0, 880.0), rng.randf_range(-880.0, 880.0)};
        pool.list(id);
    };
    for (int64_t i = 0; i < n; ++i) spawn();
    for (int64_t i = 0; i < n / 2; ++i) {
        const auto& ids = pool.ids();
        pool.retire(ids[static_cast<size_t>(rng.randi_range(0, static_cast<int64_t>(ids.size()) - 1))]);
    }
    pool.recycle();
    for (int64_t i = 0; i < n / 2; ++i) spawn();
}

void BM_SpatialHashRebuild(benchmark::State& state) {
    fw::EnemyPool pool;
    fill_crowd(pool, state.range(0));
    const bool one_pass = state.range(1) != 0;
    fw::SpatialHash hash;
    for (auto _ : state) {
        if (one_pass) {
            hash.rebuild(pool);
        } else {
            hash.clear();
            for (fw::PoolHandle h : pool.handles()) hash.insert(pool.get(h), h.slot);
        }
        // The first lookup lays the inserts out.
        hash.for_each_in_cell(0, 0, [](const fw::SpatialHash::Entry& e) { benchmark::DoNotOptimize(&e); });
    }
    state.counters["enemies"] = static_cast<double>(hash.size());
}
BENCHMARK(BM_SpatialHashRebuild)
    ->ArgsProduct({{10000, 20000}, {0, 1}})
    ->ArgNames({"n", "one_pass"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
