// One whole step of real play: the fixed tick (hero, run world, enemies,
// shots, pickups) and the frame's work (weapons, critters, effects and
// damage numbers, the run interface's update and layout), without drawing,
// through the App's main loop over the packaged catalogue. The argument is
// the number of enemies kept alive around the hero; shots fired from the
// hero really hit and kill, so drops, damage numbers and kill events flow.
// Reported: the time of a step, and the heap allocations per step (the mean,
// which the run's snapshot every ten seconds of play weighs on, and the
// median step's).
// Targets: /400 under 0.3 ms with 0 allocations, /10000 under 4 ms,
// /20000 under 10 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "app/app.hpp"
#include "contracts/data.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace {

// With `interface_only`, the crowd is set up and played warm as above, then
// the game is paused so that nothing on screen changes, and only the frame's
// work that keeps running while paused is timed: the run interface's update
// and layout (and the few services that never pause), an upper bound of the
// interface's share of a frame at that crowd.
void run_step(benchmark::State& state, bool interface_only) {
    namespace fs = std::filesystem;
    const int crowd = static_cast<int>(state.range(0));
    const fs::path user = fs::temp_directory_path() / ("fw_bench_run_step_" + std::to_string(crowd));
    fs::remove_all(user);
    fs::create_directories(user);
    fw::set_log_echo(false);
    {
        fw::AppOptions o;
        o.headless = true;
        fw::App app(o, fw::Files(FW_SOURCE_ROOT, user));
        app.rng().seed(5);
        fw::Game& game = app.game();
        game.start_run("hedgehog", "solo", 77);
        auto node = app.scenes().load(fw::Main::RUN_SCENE);
        auto* scene = dynamic_cast<fw::RunScene*>(node.get());
        if (!scene) {
            state.SkipWithError("no run scene registered");
            return;
        }
        app.tree().root()->add_child(std::move(node));
        fw::Player* hero = scene->player();
        for (const std::string& id : app.data().ids("weapons")) {
            if (hero->weapons.size() >= fw::Game::MAX_WEAPONS) break;
            if (!hero->weapons.count(id)) game.grant("weapon", id);
        }

        const char* kinds[] = {"grumble", "puffbat", "mudblob", "sporeling", "gumdrop"};
        const fw::Var forced = fw::Var::dict({{"force", true}});
        fw::Rng place(9);
        auto fill = [&] {
            const fw::Vec2 at = scene->player_pos();
            for (int i = 0; scene->enemy_count() < crowd && i < crowd; ++i) {
                std::string id = kinds[i % 5];
                if (!app.data().enemy(id)) id = "grumble";
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                scene->spawn_enemy(id, at + fw::Vec2::from_angle(a) * place.randf_range(60.0, 880.0), forced);
            }
            // Shots from the hero into the crowd, strong enough to kill.
            for (int i = 0; i < 8 && scene->projs().size() < fw::RunScene::MAX_PROJ; ++i) {
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                const fw::Vec2 v = fw::Vec2::from_angle(a) * 420.0;
                scene->fire_projectile(fw::Var::dict({{"pos", fw::Var::array({at.x, at.y})},
                                                      {"vel", fw::Var::array({v.x, v.y})},
                                                      {"damage", 25.0},
                                                      {"pierce", 2},
                                                      {"life", 1.5}}));
            }
        };
        // The hero stays unhurt, level-ups are taken at once and the stage
        // clock stays mid-stage, so every step is a full play step.
        auto keep_playing = [&] {
            hero->invuln_left = 1.0;
            hero->hp = hero->max_hp;
            while (game.state() == fw::Game::State::LEVELUP && game.choices.size() > 0)
                game.pick_levelup(game.choices.at(0));
            app.tree().set_pause(false);
            // Hit-stops and slow motion would turn steps into frames without
            // a tick; every step here is one tick and one frame.
            app.tree().set_time_scale_effects(1.0);
            game.stage_time = 60.0;
            fill();
        };
        fw::MainLoop& loop = app.loop();
        const double dt = fw::MainLoop::TICK_DT;
        for (int i = 0; i < 600; ++i) {  // warm: pools, buckets, labels, terrain
            keep_playing();
            loop.iteration(dt);
        }
        if (interface_only) {
            game.pause();
            app.tree().set_pause(true);
            for (int i = 0; i < 120; ++i) app.tree().frame(dt, dt);  // whatever pausing opens, settled
            const uint64_t a0 = fw_bench::allocations();
            int64_t frames = 0;
            for (auto _ : state) {
                app.tree().frame(dt, dt);
                ++frames;
            }
            state.counters["allocs_per_frame"] =
                frames ? static_cast<double>(fw_bench::allocations() - a0) / static_cast<double>(frames) : 0.0;
            state.counters["enemies"] = scene->enemy_count();
        } else {
            const int64_t kills_before = game.kills;
            const int64_t ticks_before = scene->tick_count();
            uint64_t allocs = 0;
            int64_t steps = 0;
            std::vector<uint64_t> per_step;
            per_step.reserve(1 << 20);
            for (auto _ : state) {
                state.PauseTiming();
                keep_playing();
                const uint64_t a0 = fw_bench::allocations();
                state.ResumeTiming();
                loop.iteration(dt);
                state.PauseTiming();
                const uint64_t made = fw_bench::allocations() - a0;
                allocs += made;
                if (per_step.size() < per_step.capacity()) per_step.push_back(made);
                ++steps;
                state.ResumeTiming();
            }
            if (scene->tick_count() - ticks_before != steps) state.SkipWithError("some steps ran no tick");
            state.counters["enemies"] = scene->enemy_count();
            state.counters["allocs_per_step"] = steps ? static_cast<double>(allocs) / steps : 0.0;
            if (!per_step.empty()) {
                std::nth_element(per_step.begin(), per_step.begin() + per_step.size() / 2, per_step.end());
                state.counters["allocs_median_step"] = static_cast<double>(per_step[per_step.size() / 2]);
            }
            state.counters["kills_per_step"] = steps ? static_cast<double>(game.kills - kills_before) / steps : 0.0;
            state.counters["pickups"] = static_cast<double>(scene->picks().size());
        }
    }
    fw::set_log_echo(true);
    fs::remove_all(user);
}
void BM_RunStep(benchmark::State& state) {
    run_step(state, false);
}
void BM_RunInterfaceFrame(benchmark::State& state) {
    run_step(state, true);
}
BENCHMARK(BM_RunInterfaceFrame)->Arg(400)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RunStep)
    ->Arg(400)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
