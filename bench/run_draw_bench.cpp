// The CPU cost of building one frame of the run's world drawing at the high
// tier's caps: the ground (tiles, props, thorns of stage 3) and the entity
// layer with 400 enemies, 450 shots, 600 pickups, a few containers and a
// co-op peer, all inside the view. The layers record into their draw lists
// and a NullRenderer walks them; no rendering backend is involved. Art is
// the packaged art, decoded once before timing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "art/art_lib.hpp"
#include "art/elevation_view.hpp"
#include "art/entity_view.hpp"
#include "art/ground_view.hpp"
#include "art/meadow_dress.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/terrain_art.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/pickups.hpp"
#include "core/projectiles.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/tile_map.hpp"
#include "engine/sdl/image_io.hpp"

namespace {

class NoProgression : public fw::RunProgression {
public:
    fw::StatBlockRef build_player_stats(const std::string&) override { return fw::StatBlock::create(); }
    void record_run(const fw::Var&) override {}
};

class BenchWorld : public fw::WorldAPI {
public:
    fw::Rect2 view{-320.0, -180.0, 640.0, 360.0};
    fw::Rect2 view_rect() const override { return view; }
};

void BM_RunDrawFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path user = fs::temp_directory_path() / "fw_bench_run_draw";
    fs::create_directories(user);
    fw::set_log_echo(false);
    fw::Files files(FW_SOURCE_ROOT, user);
    fw::Data data(files);
    fw::Events events;
    fw::SceneTree tree;
    NoProgression progression;
    fw::Game game(events, tree, progression, nullptr, &data);
    game.run_seed = 77;
    game.seeds = 15;
    fw::TextureCache textures(files, [](std::string_view bytes) { return fw::load_png_bytes(bytes); });
    fw::ArtLib art_lib(files, textures);
    fw::RunArt art(art_lib);
    fw::Sprites sprites(art_lib);
    BenchWorld world;

    fw::GroundView ground(data, game, &sprites);
    ground.r = &world;
    ground.set_stage(3, "");
    fw::EntityView entities(fw::EntityViewServices(art, sprites, game));
    entities.r = &world;

    // Everything on screen, spread over the view.
    fw::Rng place(9);
    auto inside = [&] { return fw::Vec2{place.randf_range(-310.0, 310.0), place.randf_range(-170.0, 170.0)}; };
    std::vector<std::shared_ptr<const fw::EnemyDef>> kinds;
    for (const std::string& id : data.ids("enemies"))
        if (auto def = data.enemy(id)) kinds.push_back(def);
    if (kinds.empty()) {
        state.SkipWithError("no enemies in the catalogue");
        return;
    }
    for (int i = 0; i < fw::Game::ENEMY_CAP; ++i) {
        fw::EnemyState& st = world.enemies().acquire(i + 1);
        st.def = kinds[static_cast<size_t>(i) % kinds.size()];
        st.pos = inside();
        st.vel = fw::Vec2::from_angle(place.randf_range(0.0, 2.0 * std::numbers::pi)) * 30.0;
        st.radius = fw::RunArt::body_radius(st.def->radius, 0);
        st.anim = place.randf();
        if (i % 7 == 0) st.status["burn"] = fw::StatusEntry{1.0};
        if (i % 11 == 0) st.flash = 0.03;
        if (i == 0) {
            st.set_flag(fw::EnemyState::FLAG_BOSS, true);
            st.max_hp = 500.0;
            st.hp = 300.0;
        }
        world.enemies().list(i + 1);
    }
    const char* shot_sprites[] = {"proj", "proj_dart", "proj_orb"};
    for (size_t i = 0; i < fw::ProjectilePool::MAX_PROJ; ++i) {
        fw::Proj p;
        p.pos = inside();
        p.vel = fw::Vec2::from_angle(place.randf_range(0.0, 2.0 * std::numbers::pi)) * 200.0;
        p.sprite = shot_sprites[i % 3];
        p.spin = i % 5 == 0 ? 3.0 : 0.0;
        p.age = place.randf();
        world.projs().push_back(p);
    }
    const char* pick_kinds[] = {"xp", "xp", "xp", "seed", "gold", "heal"};
    for (size_t i = 0; i < fw::PickupSystem::MAX_PICK; ++i) {
        fw::Pick p;
        p.pos = inside();
        p.kind = pick_kinds[i % 6];
        p.amount = static_cast<double>(i % 25);
        p.t = place.randf();
        world.picks().push_back(p);
    }
    for (const std::string& id : data.ids("containers")) {
        fw::Cont c;
        c.def = data.container(id);
        c.pos = inside();
        world.conts().push_back(c);
    }
    fw::RemotePeer peer;
    peer.pos = inside();
    world.remotes()[2] = peer;

    fw::NullRenderer renderer;
    const fw::DrawState draw_state;
    auto frame = [&] {
        renderer.begin_frame(fw::Color::BLACK);
        for (fw::CanvasItem* item : {static_cast<fw::CanvasItem*>(&ground), static_cast<fw::CanvasItem*>(&entities)}) {
            item->queue_redraw();
            item->update_draw_list();
            renderer.draw_list(item->draw_list(), draw_state);
        }
        renderer.end_frame();
    };
    frame();  // textures, strips and text decoded and cached before timing
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(entities.draw_list().size());
    }
    state.counters["commands"] = static_cast<double>(ground.draw_list().size() + entities.draw_list().size());
    fw::set_log_echo(true);
    fs::remove_all(user);
}
BENCHMARK(BM_RunDrawFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The services the ground-layer benchmarks share: the packaged catalogue and
// art of a scratch user folder, and the meadow biome in the catalogue.
struct GroundRig {
    std::filesystem::path user = std::filesystem::temp_directory_path() / "fw_bench_ground";
    fw::Files files{FW_SOURCE_ROOT, user};
    fw::Data data{files};
    fw::Events events;
    fw::SceneTree tree;
    NoProgression progression;
    fw::Game game{events, tree, progression, nullptr, &data};
    fw::TextureCache textures{files, [](std::string_view bytes) { return fw::load_png_bytes(bytes); }};
    fw::ArtLib art_lib{files, textures};
    fw::Sprites sprites{art_lib};
    fw::TerrainArt terrain{fw::TerrainArt::loader_of(art_lib)};
    fw::Elevation elevation;
    BenchWorld world;

    GroundRig() {
        fw::set_log_echo(false);
        game.run_seed = 77;
        if (!data.biome("meadow")) {
            auto meadow = std::make_shared<fw::BiomeDef>();
            meadow->id = "meadow";
            data.defs["biomes"].put(meadow);
        }
        elevation.sync(77, 3, "meadow");
    }
    ~GroundRig() {
        fw::set_log_echo(true);
        std::error_code ec;
        std::filesystem::remove_all(user, ec);
    }
};

// One frame of the whole ground layer of the meadow on stage 3 (dressing,
// ground, plateaus) at the 640 x 360 view, the camera drifting as a walking
// hero's would, into the NullRenderer.
void BM_GroundLayerFrame(benchmark::State& state) {
    GroundRig rig;
    fw::GroundView ground(rig.data, rig.game, &rig.sprites);
    ground.r = &rig.world;
    ground.set_stage(3, "meadow");
    fw::MeadowDress dress(ground, rig.elevation, rig.game, rig.terrain);
    dress.r = &rig.world;
    fw::ElevationView plateaus(rig.elevation, rig.terrain);
    plateaus.r = &rig.world;
    plateaus.ground = &ground;
    std::vector<fw::CanvasItem*> items;
    for (size_t i = 0; i < dress.get_child_count(); ++i)
        if (auto* c = dynamic_cast<fw::CanvasItem*>(dress.get_child(i))) items.push_back(c);
    items.push_back(&ground);
    items.push_back(&plateaus);

    fw::NullRenderer renderer;
    const fw::DrawState draw_state;
    double t = 0.0;
    auto frame = [&] {
        // About a hero's walking speed at 60 frames a second.
        t += 1.0 / 60.0;
        rig.world.view.position = fw::Vec2{-320.0 + 90.0 * t, -180.0 + 40.0 * std::sin(0.5 * t)};
        dress.update();
        renderer.begin_frame(fw::Color::BLACK);
        for (fw::CanvasItem* item : items) {
            item->queue_redraw();
            item->update_draw_list();
            renderer.draw_list(item->draw_list(), draw_state);
        }
        renderer.end_frame();
    };
    // Warm: the art built, the chunks around the path filled.
    for (int i = 0; i < 120; ++i) frame();
    t = 0.0;
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(plateaus.draw_list().size());
    }
    state.counters["dressed"] = dress.on() ? 1.0 : 0.0;
    // The props' gather and sort on a warm view: 100 frames, allocations counted.
    fw::CanvasItem& props = dress.props_node();
    fw_bench::count_allocs(true);
    for (int i = 0; i < 100; ++i) {
        props.queue_redraw();
        props.update_draw_list();
    }
    fw_bench::count_allocs(false);
    state.counters["props_allocs_per_frame"] = static_cast<double>(fw_bench::allocs_counted()) / 100.0;
}
BENCHMARK(BM_GroundLayerFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One chunk of the meadow filled from nothing (tile kinds, cells, props).
void BM_MeadowChunkFill(benchmark::State& state) {
    GroundRig rig;
    fw::GroundView ground(rig.data, rig.game, &rig.sprites);
    ground.set_stage(3, "meadow");
    fw::MeadowDress dress(ground, rig.elevation, rig.game, rig.terrain);
    dress.r = &rig.world;
    dress.update();
    int k = 10;
    for (auto _ : state) {
        // A fresh chunk every time, away from those already filled.
        dress.fill({k++, 7});
        benchmark::DoNotOptimize(dress.filled_chunks());
    }
}
BENCHMARK(BM_MeadowChunkFill)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A biome's relief art built on its first frame: the band recoloured, its
// colours sampled and the stair tile shaded (the images decoded already).
void BM_ReliefFirstFrame(benchmark::State& state) {
    GroundRig rig;
    fw::TerrainArt warm(fw::TerrainArt::loader_of(rig.art_lib));
    warm.relief("frost", fw::biome_profile("frost"));
    for (auto _ : state) {
        fw::TerrainArt fresh(fw::TerrainArt::loader_of(rig.art_lib));
        benchmark::DoNotOptimize(fresh.relief("frost", fw::biome_profile("frost")).stair.get());
    }
}
BENCHMARK(BM_ReliefFirstFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
