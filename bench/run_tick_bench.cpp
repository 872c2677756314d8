// One host tick of the whole run world at the high tier's caps: 400 enemies,
// 450 projectiles, 600 pickups and a hero with four weapons, through the run
// scene's own tick in a headless App over the packaged catalogue. The median
// of the repetitions is the figure to watch (target: under 0.3 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace {

void BM_RunSceneHostTick(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path user = fs::temp_directory_path() / "fw_bench_run_tick";
    fs::remove_all(user);
    fs::create_directories(user);
    fw::set_log_echo(false);
    {
        fw::AppOptions o;
        o.headless = true;
        fw::App app(o, fw::Files(FW_SOURCE_ROOT, user));
        app.rng().seed(5);
        auto node = app.scenes().load(fw::Main::RUN_SCENE);
        auto* scene = dynamic_cast<fw::RunScene*>(node.get());
        if (!scene) {
            state.SkipWithError("no run scene registered");
            return;
        }
        scene->args = fw::Var::dict({{"hero", "hedgehog"}, {"seed", 77}});
        app.tree().root()->add_child(std::move(node));
        fw::Game& game = app.game();
        fw::Player* hero = scene->player();
        // Three more weapons beside the starting one.
        int added = 0;
        for (const std::string& id : app.data().ids("weapons")) {
            if (hero->weapons.size() >= fw::Game::MAX_WEAPONS) break;
            if (hero->weapons.count(id)) continue;
            game.grant("weapon", id);
            ++added;
        }
        // The hero cannot be hurt, so the run stays on.
        hero->revives_used = 0;

        const char* kinds[] = {"grumble", "puffbat", "mudblob", "sporeling", "gumdrop"};
        fw::Rng place(9);
        auto fill = [&] {
            const fw::Vec2 at = scene->player_pos();
            for (int i = 0; scene->enemy_count() < fw::Game::ENEMY_CAP && i < 1000; ++i) {
                std::string id = kinds[i % 5];
                if (!app.data().enemy(id)) id = "grumble";
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                scene->spawn_enemy(id, at + fw::Vec2::from_angle(a) * place.randf_range(120.0, 600.0));
            }
            // Shots crossing the outskirts, where they scan cells and now and
            // then hit a straggler, rather than all striking the crowd at once.
            while (scene->projs().size() < fw::RunScene::MAX_PROJ) {
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                const fw::Vec2 from = at + fw::Vec2::from_angle(a) * place.randf_range(300.0, 700.0);
                const fw::Vec2 v = fw::Vec2::from_angle(a + std::numbers::pi / 2.0) * 300.0;
                scene->fire_projectile(fw::Var::dict({{"pos", fw::Var::array({from.x, from.y})},
                                                      {"vel", fw::Var::array({v.x, v.y})},
                                                      {"damage", 0.01},
                                                      {"life", 2.0}}));
            }
            while (scene->picks().size() < fw::RunScene::MAX_PICK) {
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                scene->spawn_pickup("xp", at + fw::Vec2::from_angle(a) * place.randf_range(200.0, 500.0), 1.0);
            }
        };
        // Between ticks: the hero stays unhurt, level-ups are taken at once and
        // the stage clock stays mid-stage, so every tick is a full play tick.
        auto keep_playing = [&] {
            hero->invuln_left = 1.0;
            hero->hp = hero->max_hp;
            while (game.state() == fw::Game::State::LEVELUP && game.choices.size() > 0)
                game.pick_levelup(game.choices.at(0));
            game.stage_time = 60.0;
            fill();
        };
        const double dt = 1.0 / 60.0;
        for (int i = 0; i < 300; ++i) {  // warm: pools, hash buckets, terrain chunks
            keep_playing();
            scene->tick(dt);
        }
        const int64_t before = scene->tick_count();
        int64_t iterations = 0;
        for (auto _ : state) {
            state.PauseTiming();
            keep_playing();
            state.ResumeTiming();
            scene->tick(dt);
            ++iterations;
        }
        if (scene->tick_count() - before != iterations) state.SkipWithError("some ticks did not run");
        state.counters["enemies"] = scene->enemy_count();
        state.counters["projectiles"] = static_cast<double>(scene->projs().size());
        state.counters["pickups"] = static_cast<double>(scene->picks().size());
        state.counters["weapons"] = static_cast<double>(hero->weapons.size());
        state.counters["running"] = game.state() == fw::Game::State::RUN ? 1.0 : 0.0;
        benchmark::DoNotOptimize(added);
    }
    fw::set_log_echo(true);
    fs::remove_all(user);
}
BENCHMARK(BM_RunSceneHostTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
