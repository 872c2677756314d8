// Cost of the run world's content in one host tick at the high tier's caps:
// 450 projectiles against 400 enemies in a 40-pixel cell hash, 600 pickups,
// the containers, the bloom meter and the thorns, over real terrain. The
// "allocs_per_tick" counter must stay 0: a warm pool allocates nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "alloc_count.hpp"
#include "contracts/events.hpp"
#include "core/bloom_meter.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/hazards.hpp"
#include "core/pickups.hpp"
#include "core/projectiles.hpp"
#include "core/world_containers.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

// Hands out a fresh stat block and drops the run's record, so the game here needs no save behind
// it.
class Progression : public fw::RunProgression {
public:
    fw::StatBlockRef build_player_stats(const std::string&) override { return fw::StatBlock::create(); }
    void record_run(const fw::Var&) override {}
};

// Enemies standing still in 40-pixel cells of a bounded grid, scanned the way
// the run's hash is.
class GridEnemies : public fw::EnemyQueries {
public:
    static constexpr double CELL = 40.0;
    // 48 cells of 40 px cover 1920 px: from -960 up to, but not including, 960 on each axis.
    static constexpr int SIDE = 48;  // cells per row, centred on the origin

    explicit GridEnemies(int n) : _cells(SIDE * SIDE) {
        fw::Rng rng(3);
        for (int i = 0; i < n; ++i) {
            const double a = rng.randf_range(0.0, 2.0 * std::numbers::pi);
            const double d = rng.randf_range(60.0, 600.0);
            fw::EnemyHit e{i + 1, fw::Vec2::from_angle(a) * d, 6.0, false};
            // No bounds check here: at most 600 px out, the cells lie between 9 and 39. A spawn
            // distance of 960 or more could index outside _cells. The hit is stored twice, and
            // _all must stay in id order because position() looks up id - 1.
            _cells[static_cast<size_t>(index(cell(e.pos.x), cell(e.pos.y)))].push_back(e);
            _all.push_back(e);
        }
    }
    int32_t nearest(fw::Vec2 c, double r) const override {
        int32_t best = -1;
        double best_d2 = 0.0;
        visit(c, r, [&](const fw::EnemyHit& e) {
            const double d2 = e.pos.distance_squared_to(c);
            // Among the visited cells an enemy counts when its circle touches the query's: with r
            // = 10 and a radius of 6, a centre up to 16 px away. Ids start at 1, so a negative
            // best means none yet.
            if (d2 <= (r + e.radius) * (r + e.radius) && (best < 0 || d2 < best_d2)) {
                best = e.id;
                best_d2 = d2;
            }
        });
        return best;
    }
    // Unchecked: the id must be one this class gave out, from 1 to the crowd's size.
    fw::Vec2 position(int32_t id) const override { return _all[static_cast<size_t>(id - 1)].pos; }
    // Appends without clearing out, and passes on whatever the touched cells hold, so some hits
    // lie beyond r; the exact test is left to the caller.
    void scan(fw::Vec2 c, double r, std::vector<fw::EnemyHit>& out) const override {
        visit(c, r, [&](const fw::EnemyHit& e) { out.push_back(e); });
    }
    double damage(int32_t, const fw::DamageInfo& info) override {
        dealt += info.amount;
        return info.amount;
    }
    double dealt = 0.0;

private:
    // Shifted by half a side so that the origin falls in cell 24: -1 gives 23, 0 gives 24.
    static int cell(double v) { return static_cast<int>(std::floor(v / CELL)) + SIDE / 2; }
    static int index(int x, int y) { return y * SIDE + x; }
    template <class F>
    void visit(fw::Vec2 c, double r, F&& f) const {
        // Clamping keeps the indices inside _cells. For a query wholly off the grid the range
        // turns empty: c.x = 2000 with r = 10 gives x0 = 73 and x1 = 47, so the loops do nothing.
        const int x0 = std::max(0, cell(c.x - r)), x1 = std::min(SIDE - 1, cell(c.x + r));
        const int y0 = std::max(0, cell(c.y - r)), y1 = std::min(SIDE - 1, cell(c.y + r));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (const fw::EnemyHit& e : _cells[static_cast<size_t>(index(x, y))]) f(e);
    }
    std::vector<std::vector<fw::EnemyHit>> _cells;
    std::vector<fw::EnemyHit> _all;
};

void BM_WorldContentTick(benchmark::State& state) {
    fw::Events events;
    fw::SceneTree tree;
    Progression progression;
    fw::Game game(events, tree, progression);
    game.start_run("fox", "solo", 7);
    game.stage = 3;
    fw::Elevation elevation;
    // Comes after start_run and the stage change, since it takes the run's seed and the stage from
    // game.
    elevation.sync(game.run_seed, game.stage, "meadow");

    std::vector<fw::Pick> picks;
    std::vector<fw::Proj> projs;
    std::vector<fw::Cont> conts;
    fw::Rng scatter(9);
    // Container ids start at 1001, clear of the enemies' 1 to 400.
    int32_t ids = 1000;
    fw::PickupSystem pickups(game, events, picks, scatter);
    fw::ProjectilePool pool(game, elevation, projs);
    fw::WorldContainers containers(game, events, nullptr, conts, [&ids] { return ++ids; });
    fw::BloomMeter bloom(game, events);
    fw::Hazards hazards(game, elevation);
    GridEnemies enemies(400);
    int64_t collected = 0;
    events.pickup_collected.connect([&](const std::string&, double, fw::Vec2) { ++collected; });
    const fw::Var params = fw::Var::dict({{"max_alive", 3}, {"interval", 22.0}, {"weights", fw::Var::dict()}});

    fw::Rng place(21);
    // 598 lasting pickups, 200 seeds and 398 xp, leave room for the two gold of each tick. They
    // lie at least 120 px out, while the hero circles at 20 px.
    for (int i = 0; i < 598; ++i) {
        const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
        pickups.spawn(i % 3 ? "xp" : "seed", fw::Vec2::from_angle(a) * place.randf_range(120.0, 500.0), 1.0, false);
    }
    fw::Proj shot;
    shot.dmg = 3.0;
    shot.radius = 4.0;
    shot.life = 0.75;
    shot.pierce = 2;
    // At 25 characters the name exceeds the inline buffer of the usual std::string, so building a
    // new string from it for each shot would show up in allocs_per_tick.
    shot.source = "a_weapon_with_a_long_name";
    // Arg 1: every shot homes (the worst case); arg 0: none does.
    shot.homing = state.range(0) ? 2.0 : 0.0;

    const double dt = 1.0 / 60.0;
    int64_t tick = 0;
    auto one_tick = [&] {
        ++tick;
        const double t = static_cast<double>(tick) * dt;
        // One lap takes 2 pi seconds, about 377 ticks. tick runs on from the warm-up into the
        // timed part, so the path has no jump.
        const fw::Vec2 player = fw::Vec2{std::cos(t), std::sin(t)} * 20.0;
        // Keep the pool full: what expired or hit is fired again.
        while (projs.size() < fw::ProjectilePool::MAX_PROJ) {
            const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
            shot.pos = player;
            shot.vel = fw::Vec2::from_angle(a) * 300.0;
            pool.fire(shot);
        }
        pickups.spawn("gold", player, 1.0, false);  // taken on the next tick
        pickups.spawn("gold", player, 1.0, false);
        if (tick % 20 == 0) bloom.on_kill();
        containers.update_spawning(dt, player, params);
        pool.update(dt, player, enemies, nullptr);
        pickups.update(dt, player);
        containers.update(dt, player);
        bloom.update(dt);
        hazards.update(dt, player, nullptr);
    };
    // 4000 ticks are 66.7 s of game time, just over three container intervals of 22 s. With fewer
    // ticks or a longer interval the last container may first appear while allocations are being
    // counted.
    for (int i = 0; i < 4000; ++i) one_tick();  // warm: pools, caches, terrain chunks, all containers

    // The timed loop runs inside this helper, with one_tick as its step.
    const double allocs_per_tick = fw_bench::timed_allocations_per_step(state, one_tick);
    benchmark::DoNotOptimize(collected);
    benchmark::DoNotOptimize(enemies.dealt);
    // Read after a tick's update, so shots that ended in that tick are already missing from the
    // count.
    state.counters["projectiles"] = static_cast<double>(projs.size());
    state.counters["pickups"] = static_cast<double>(picks.size());
    state.counters["allocs_per_tick"] = allocs_per_tick;
}
BENCHMARK(BM_WorldContentTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
