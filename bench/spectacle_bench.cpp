// The run's spectacle on the high tier, late in a rainy run: one frame of
// the four nodes (stage 5 rain with its fog, the night light, the bloom
// meter active with a banner up and its sparks, and 12 off-screen arrows),
// update and draw into a NullRenderer; and one stage rebuild of the
// ambience with the pre-simulation of its emitters, so stage starts do not
// hitch.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_doubles.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/fx.hpp"
#include "perf/perf.hpp"
#include "player/player.hpp"
#include "spectacle/spectacle.hpp"
#include "spectacle/spectacle_ambience.hpp"
#include "spectacle/spectacle_bloom_meter.hpp"
#include "spectacle/spectacle_offscreen_arrows.hpp"

namespace {

namespace fs = std::filesystem;

using fw_bench::Crowd;
using fw_bench::Progression;

// The spectacle of a shore run at stage 5, in a tree of its own.
struct Scene {
    Scene()
        : user(fs::temp_directory_path() / "fw_bench_spectacle"),
          files(FW_SOURCE_ROOT, (fs::create_directories(user), user)),
          data(files),
          settings(events, files),
          game(events, tree, progression, nullptr, &data),
          perf(events, settings) {
        game.map_id = "shore";
        game.start_run("hedgehog");
        fx = tree.root()->add_child(std::make_unique<fw::Fx>(events, settings, game, &perf, &data));
        fx->rng.seed(5);
        world = tree.root()->add_child(std::make_unique<Crowd>());
        game.set_world(world);
        hero = std::make_unique<fw::Player>(fw::PlayerServices(events, game, rng));
        hero->velocity = {120.0, 40.0};
        game.set_player(fw::WeakRef<fw::Player>(hero.get()));
        fw::SpectacleServices s(events, settings, game);
        s.fx = fx;
        s.perf = &perf;
        s.data = &data;
        s.viewport = [] { return fw::Vec2{640.0, 360.0}; };
        spectacle = tree.root()->add_child(std::make_unique<fw::Spectacle>(std::move(s)));
        spectacle->start();
        game.stage = 5;
        game.stage_time = 170.0;
        events.stage_started.emit(5);
    }
    ~Scene() {
        spectacle->stop();
        std::error_code ec;
        fs::remove_all(user, ec);
    }

    fs::path user;
    fw::Files files;
    fw::Events events;
    fw::SceneTree tree;
    Progression progression;
    fw::Data data;
    fw::Settings settings;
    fw::Game game;
    fw::Perf perf;
    fw::Rng rng{3};
    fw::Fx* fx = nullptr;
    Crowd* world = nullptr;
    std::unique_ptr<fw::Player> hero;
    fw::Spectacle* spectacle = nullptr;
};

void BM_SpectacleFrame(benchmark::State& state) {
    fw::set_log_echo(false);
    {
        Scene sc;
        // Twelve dangerous enemies round the edge, bosses among them, and a
        // thirteenth that waits its turn.
        static constexpr const char* TIERS[] = {"elite", "boss", "champion", "miniboss"};
        for (int32_t id = 1; id <= 13; ++id) {
            fw::EnemyState& st = sc.world->enemies().acquire(id);
            st.pos = fw::Vec2::from_angle(0.5 * id) * (500.0 + 80.0 * id);
            st.hp = st.max_hp = 100.0;
            sc.world->enemies().list(id);
            sc.spectacle->arrows()->track(id, TIERS[id % 4]);
        }
        sc.game.bloom = 100.0;
        sc.game.bloom_active = true;
        fw::NullRenderer renderer;
        fw::Canvas canvas({640.0, 360.0});
        constexpr double DT = 1.0 / 60.0;
        auto frame = [&] {
            sc.tree.frame(DT, DT);
            canvas.draw(*sc.tree.root(), renderer);
        };
        for (int i = 0; i < 120; ++i) frame();
        int64_t frames = 0;
        for (auto _ : state) {
            // A banner up all the time: a new text each second restarts it.
            if (frames % 60 == 0)
                sc.spectacle->bloom_meter()->announce(frames % 120 == 0 ? "Stage clear!" : "DREAMY!", fw::Color::WHITE);
            frame();
            ++frames;
        }
        state.counters["emitters"] = static_cast<double>(sc.spectacle->ambience()->emitters().size());
        state.counters["light"] = sc.spectacle->ambience()->light_on() ? 1.0 : 0.0;
    }
    fw::set_log_echo(true);
}
BENCHMARK(BM_SpectacleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SpectacleStageRebuild(benchmark::State& state) {
    fw::set_log_echo(false);
    {
        Scene sc;
        fw::SpectacleAmbience& amb = *sc.spectacle->ambience();
        int64_t i = 0;
        for (auto _ : state) {
            // Between stages 4 and 5, so every call builds (rain, fog, the
            // pre-simulation of both).
            sc.game.stage = (i++ % 2 == 0) ? 4 : 5;
            amb.rebuild();
        }
        state.counters["emitters"] = static_cast<double>(amb.emitters().size());
    }
    fw::set_log_echo(true);
}
BENCHMARK(BM_SpectacleStageRebuild)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
