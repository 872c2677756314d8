// Per-frame cost of a hero's weapons: four packaged weapons at their top
// levels against 400 enemies in a world that answers queries from a grid.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "engine/io/files.hpp"
#include "engine/rng/rng.hpp"
#include "weapons/combat_weapon.hpp"
#include "weapons/weapon_factory.hpp"

namespace {

using namespace fw;

// Enemies in 32 px buckets; damage never kills, so the crowd stays at 400
// and stands still (the cost measured is the weapons', not the crowd's).
class GridWorld : public WorldAPI {
public:
    static constexpr double CELL = 32.0;

    // No id is stored: the enemy at index i has id i + 1, and the methods below turn an id back
    // with id - 1. The radius is uniform from 20 to 300, so the crowd is denser near the origin
    // than at its edge.
    explicit GridWorld(int n, Rng& rng) {
        for (int i = 0; i < n; ++i) {
            const double a = rng.randf() * 6.2831853, r = 20.0 + rng.randf() * 280.0;
            pos.push_back(Vec2::from_angle(a) * r);
        }
        // Runs once, after pos is filled. Nothing refreshes the grid later, so an entry of pos
        // that moved would stay filed under its old cell.
        rebuild();
    }
    Vec2 entity_pos(int32_t id) const override {
        return id >= 1 && id <= static_cast<int32_t>(pos.size()) ? pos[static_cast<size_t>(id - 1)] : Vec2{};
    }
    bool is_alive(int32_t id) const override { return id >= 1 && id <= static_cast<int32_t>(pos.size()); }
    // Visits the cells touched by the square around the circle, then tests each enemy's centre
    // against the circle, edge included. With c.x = 10 and r = 50, x runs from -40 to 60, which is
    // cells -2 to 1. Each enemy sits in one bucket, so no id comes back twice; the order is by
    // cell, not by distance.
    std::vector<int32_t> query_radius(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        std::vector<int32_t> out;
        if (!(mask & MASK_ENEMY)) return out;
        const int x0 = cell(c.x - r), x1 = cell(c.x + r), y0 = cell(c.y - r), y1 = cell(c.y + r);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                auto it = _grid.find(key(x, y));
                if (it == _grid.end()) continue;
                for (int32_t id : it->second)
                    if (pos[static_cast<size_t>(id - 1)].distance_squared_to(c) <= r * r) out.push_back(id);
            }
        return out;
    }
    int32_t query_nearest(Vec2 c, double r, int mask = MASK_ENEMY) const override {
        int32_t best = NO_ID;
        double bd = 0.0;
        for (int32_t id : query_radius(c, r, mask)) {
            const double d = pos[static_cast<size_t>(id - 1)].distance_squared_to(c);
            // On a tie the first one found stays. bd means nothing until best is set, hence the
            // NO_ID test first.
            if (best == NO_ID || d < bd) {
                best = id;
                bd = d;
            }
        }
        return best;
    }
    double damage(int32_t, const DamageInfo& info) override {
        dealt += info.amount;
        return info.amount;
    }
    int enemy_count() const override { return static_cast<int>(pos.size()); }

    std::vector<Vec2> pos;
    double dealt = 0.0;

private:
    // floor, not a plain cast: -5 must land in cell -1, while a cast would give 0 and merge the
    // cells on both sides of the axis.
    static int cell(double v) { return static_cast<int>(std::floor(v / CELL)); }
    // Without the unsigned cast a negative y would sign-extend over x's half. Cell (1, -1) gives
    // 0x00000001FFFFFFFF.
    static int64_t key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
    void rebuild() {
        for (auto& [k, ids] : _grid) ids.clear();
        for (size_t i = 0; i < pos.size(); ++i)
            _grid[key(cell(pos[i].x), cell(pos[i].y))].push_back(static_cast<int32_t>(i + 1));
    }
    std::unordered_map<int64_t, std::vector<int32_t>> _grid;
};

// The member order counts: data is built on files, world draws its positions from rng while it is
// built, and weapons, declared last, is destroyed first, while the world, events and rng its
// services point to still exist.
struct Rig {
    Files files{FW_SOURCE_ROOT, std::filesystem::temp_directory_path() / "fw_weapons_bench_user"};
    Data data{files};
    Rng rng{11};
    Events events;
    GridWorld world{400, rng};
    StatBlockRef stats = StatBlock::create();
    std::vector<std::unique_ptr<WeaponBehavior>> weapons;

    explicit Rig(std::initializer_list<const char*> ids) {
        WeaponServices s;
        s.world = &world;
        s.events = &events;
        s.rng = &rng;
        for (const char* id : ids) {
            auto def = data.weapon(id);
            // An id without a definition is passed over here; run() notices it by comparing the
            // counts.
            if (def) weapons.push_back(WeaponFactory::create(def, def->max_level, stats, s));
        }
        for (int i = 0; i < 120; ++i) frame(1.0 / 60.0);  // warm: pools and effects at their working size
    }
    void frame(double dt) {
        for (auto& w : weapons) w->update(dt);
    }
};

void run(benchmark::State& state, std::initializer_list<const char*> ids, bool draw) {
    Rig rig(ids);
    if (rig.weapons.size() != ids.size()) {
        state.SkipWithError("a packaged weapon is missing");
        return;
    }
    DrawList list;
    for (auto _ : state) {
        rig.frame(1.0 / 60.0);
        if (draw) {
            // Keeps the list at one frame's commands; otherwise it would grow with the iterations.
            list.clear();
            // The cast is unchecked, so each id given to run() must create a CombatWeapon. The
            // shot count below relies on the same.
            for (auto& w : rig.weapons) static_cast<CombatWeapon&>(*w).draw_into(list);
            benchmark::DoNotOptimize(list.size());
        }
    }
    size_t shots = 0;
    // A snapshot after the last iteration, not an average.
    for (auto& w : rig.weapons) shots += static_cast<CombatWeapon&>(*w).shot_count();
    state.counters["shots"] = static_cast<double>(shots);
    state.counters["damage_per_frame"] = benchmark::Counter(rig.world.dealt, benchmark::Counter::kAvgIterations);
}

void BM_WeaponsFrame(benchmark::State& state) {
    // Updates alone; the gap to BM_WeaponsFrameWithDrawing is the cost of recording the draw list.
    run(state, {"quill", "sparkchain", "fireflies", "starfall"}, false);
}
BENCHMARK(BM_WeaponsFrame);

void BM_WeaponsFrameWithDrawing(benchmark::State& state) {
    run(state, {"quill", "sparkchain", "fireflies", "starfall"}, true);
}
BENCHMARK(BM_WeaponsFrameWithDrawing);

// The heaviest mix: evolved forms with many shots, beams and minions.
void BM_WeaponsFrameEvolved(benchmark::State& state) {
    // Drawing is on, so the figure to compare with is BM_WeaponsFrameWithDrawing.
    run(state, {"thornstorm", "cog_legion", "petalstorm", "moonbeam"}, true);
}
BENCHMARK(BM_WeaponsFrameEvolved);

}  // namespace
