// One host tick of the whole run world at the high tier's caps: 400 enemies,
// 450 projectiles, 600 pickups and a hero with four weapons, through the run
// scene's own tick in a headless App over the packaged catalogue. The crowd
// mixes every packaged normal, elite and miniboss kind with their behaviours,
// one in ten carries an elite affix (all six, some champions), and a boss
// attacks the hero; the measured step includes the enemy shots' step and the
// warnings' and elite marks' frame. The median of the repetitions is the
// figure to watch (target: under 0.3 ms).
//
// "allocs_quiet" counts allocations per measured tick among the ticks in
// which no enemy, shot, warning or burst came or went and the frost aura did
// not switch (those allocate by design): a warm world should show 0 there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "alloc_count.hpp"
#include "app/app.hpp"
#include "contracts/data.hpp"
#include "core/game.hpp"
#include "enemies/elites.hpp"
#include "enemies/enemy_projectile.hpp"
#include "enemies/spell_fx.hpp"
#include "enemies/telegraph.hpp"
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

        std::vector<std::string> kinds;
        for (const std::string& id : app.data().ids("enemies")) {
            const auto def = app.data().enemy(id);
            if (def && (def->tier == "normal" || def->tier == "elite" || def->tier == "miniboss")) kinds.push_back(id);
        }
        if (kinds.empty()) kinds.push_back("grumble");
        fw::Elites& elites = app.elites();
        fw::Rng place(9);
        int64_t spawned = 0;
        int32_t boss = -1;
        auto fill = [&] {
            const fw::Vec2 at = scene->player_pos();
            if (!scene->is_alive(boss)) boss = scene->spawn_enemy("brambleking", at + fw::Vec2{140.0, 0.0});
            if (fw::EnemyState* b = scene->enemies().find(boss)) b->hp = b->max_hp;
            for (int i = 0; scene->enemy_count() < fw::Game::ENEMY_CAP && i < 1000; ++i) {
                const std::string& id = kinds[static_cast<size_t>(spawned % static_cast<int64_t>(kinds.size()))];
                fw::Var opts = fw::Var::dict();
                // One in ten an affix elite: every affix in turn, every fourth a champion.
                if (spawned % 10 == 0) {
                    const int64_t k = spawned / 10;
                    opts["flags"] = elites.flags_for(static_cast<int>(k % 6), k % 4 == 0);
                }
                ++spawned;
                const double a = place.randf_range(0.0, 2.0 * std::numbers::pi);
                scene->spawn_enemy(id, at + fw::Vec2::from_angle(a) * place.randf_range(120.0, 600.0), opts);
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
        // The enemies' own objects, stepped as the tree would: shots at the
        // tick rate, warnings, bursts and the elite marks once per frame.
        fw::Node* ground = scene->find_child("ground", false);
        fw::Node* fx_layer = scene->find_child("fx", false);
        std::vector<fw::EnemyProjectile*> shots;
        shots.reserve(4096);
        // What the enemies' objects look like: a tick that changes it made or
        // ended an enemy, a shot, a warning or a burst.
        auto live_children = [](fw::Node* layer) {
            int64_t n = 0;
            for (size_t i = 0; i < layer->get_child_count(); ++i)
                if (!layer->get_child(i)->is_queued_for_deletion()) ++n;
            return n;
        };
        // The frost aura turning on or off changes the hero's stats, which
        // recomputes them and refreshes the interface: that counts as an event too.
        auto made = [&] {
            const fw::EliteView* marks = scene->elite_view();
            return std::array<int64_t, 6>{static_cast<int64_t>(scene->sim().next_id()),
                                          scene->enemy_count(),
                                          live_children(ground),
                                          live_children(fx_layer),
                                          static_cast<int64_t>(scene->enemy_shots().size()),
                                          marks && marks->cold() ? 1 : 0};
        };
        auto enemy_objects = [&](double dt) {
            shots.clear();
            for (const auto& ref : scene->enemy_shots())
                if (fw::EnemyShot* shot = ref.get()) shots.push_back(static_cast<fw::EnemyProjectile*>(shot));
            for (fw::EnemyProjectile* shot : shots) shot->step(dt);
            for (fw::Node* layer : {ground, fx_layer}) {
                const size_t n = layer->get_child_count();
                for (size_t i = 0; i < n; ++i) {
                    fw::Node* c = layer->get_child(i);
                    if (!c || c->is_queued_for_deletion()) continue;
                    if (auto* t = dynamic_cast<fw::Telegraph*>(c))
                        t->step(dt);
                    else if (auto* f = dynamic_cast<fw::SpellFx*>(c))
                        f->step(dt);
                    else if (auto* v = dynamic_cast<fw::EliteView*>(c))
                        v->step(dt);
                }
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
            app.tree().flush();
        };
        const double dt = 1.0 / 60.0;
        for (int i = 0; i < 600; ++i) {  // warm: pools, hash buckets, terrain chunks, strips
            keep_playing();
            scene->tick(dt);
            enemy_objects(dt);
        }
        const int64_t before = scene->tick_count();
        int64_t iterations = 0;
        int64_t quiet = 0;
        int64_t quiet_allocs = 0;
        for (auto _ : state) {
            state.PauseTiming();
            keep_playing();
            const auto made_before = made();
            fw_bench::count_allocs(true);
            state.ResumeTiming();
            scene->tick(dt);
            enemy_objects(dt);
            state.PauseTiming();
            fw_bench::count_allocs(false);
            if (made() == made_before) {
                ++quiet;
                quiet_allocs += fw_bench::allocs_counted();
            }
            state.ResumeTiming();
            ++iterations;
        }
        if (scene->tick_count() - before != iterations) state.SkipWithError("some ticks did not run");
        state.counters["enemies"] = scene->enemy_count();
        state.counters["projectiles"] = static_cast<double>(scene->projs().size());
        state.counters["pickups"] = static_cast<double>(scene->picks().size());
        state.counters["weapons"] = static_cast<double>(hero->weapons.size());
        state.counters["running"] = game.state() == fw::Game::State::RUN ? 1.0 : 0.0;
        state.counters["enemy_shots"] = static_cast<double>(scene->enemy_shots().size());
        state.counters["quiet_ticks"] = static_cast<double>(quiet);
        state.counters["allocs_quiet"] =
            static_cast<double>(quiet_allocs) / static_cast<double>(std::max<int64_t>(quiet, 1));
        benchmark::DoNotOptimize(added);
    }
    fw::set_log_echo(true);
    fs::remove_all(user);
}
BENCHMARK(BM_RunSceneHostTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
