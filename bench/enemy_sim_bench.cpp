// One host tick of the enemy simulation at the high tier's cap: hash rebuild
// and update of 400 enemies chasing the player over generated terrain, with
// separation, contact and stragglers, on the packaged catalogue.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/enemy_sim.hpp"
#include "core/game.hpp"
#include "core/spatial_hash.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

class BenchProgression : public fw::RunProgression {
public:
    fw::StatBlockRef build_player_stats(const std::string&) override { return fw::StatBlock::create(); }
    void record_run(const fw::Var&) override {}
};

class BenchWorld : public fw::WorldAPI {
public:
    fw::EnemySim* sim = nullptr;
    fw::Vec2 player;
    fw::Rect2 view_rect() const override { return {player - fw::Vec2{320, 180}, {640, 360}}; }
    fw::Vec2 nearest_player_pos(fw::Vec2 pos) const override { return sim->nearest_player_pos(pos); }
};

void BM_EnemySimTick400(benchmark::State& state) {
    fw::set_log_echo(false);
    fw::Files files(FW_SOURCE_ROOT, std::filesystem::temp_directory_path() / "fw_bench_user");
    fw::Data data(files);
    fw::Events events;
    fw::SceneTree tree;
    BenchProgression progression;
    fw::Game game(events, tree, progression, nullptr, &data);
    game.start_run("hedgehog", "solo", 77);
    fw::Elevation elevation;
    elevation.sync(77, 1, "meadow", fw::Vec2{});
    fw::Rng global(5);
    BenchWorld world;
    fw::EnemySim sim(world, game, data, events, elevation, global);
    world.sim = &sim;
    sim.set_player({{0, 0}, false});

    const char* kinds[] = {"grumble", "puffbat", "mudblob", "sporeling", "gumdrop"};
    fw::Rng place(9);
    for (int i = 0; i < fw::Game::ENEMY_CAP; ++i) {
        const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
        const double d = place.randf_range(120.0, 600.0);
        std::string id = kinds[i % 5];
        if (!data.enemy(id)) id = "grumble";
        sim.spawn(id, fw::Vec2::from_angle(a) * d);
    }
    int64_t tick = 0;
    for (int i = 0; i < 120; ++i) {  // warm: buckets, terrain chunks, routes
        sim.rebuild_hash();
        sim.update(1.0 / 60.0, ++tick);
    }
    for (auto _ : state) {
        sim.rebuild_hash();
        sim.update(1.0 / 60.0, ++tick);
        benchmark::DoNotOptimize(sim.count());
    }
    state.counters["enemies"] = sim.count();
    fw::set_log_echo(true);
}
BENCHMARK(BM_EnemySimTick400)->Unit(benchmark::kMicrosecond);

// A scan whose radius covers far more cells than are occupied: the range is
// clamped to the occupied bounds, so it costs a handful of cells, not the
// half million its radius spans.
void BM_SpatialHashHugeRadius(benchmark::State& state) {
    std::vector<fw::EnemyState> records(3);
    const fw::Vec2 spots[] = {{900, -900}, {-900, 900}, {-900, -900}};
    fw::SpatialHash hash;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].id = static_cast<int32_t>(i + 1);
        records[i].pos = spots[i];
        hash.insert(&records[i]);
    }
    std::vector<fw::EnemyState*> out;
    for (auto _ : state) {
        hash.scan({0, 0}, 9999, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SpatialHashHugeRadius)->Unit(benchmark::kMicrosecond);

}  // namespace
