// One frame of every effect layer with the tier's caps full: damage numbers,
// bursts, kill pops and swing trails of the hub and hit feel; hero effects
// and the emitter pool; combat effects with status marks on 90 of 400
// enemies and 120 pickup streaks; sprite-sheet animations, gibs, scorches,
// embers, flash and vignette; the hero's dust and dash ghosts; one ultimate
// moment, with the packaged effect sheets. Update, draw-list recording and a
// NullRenderer walk per frame.
// Arg 0 is the high tier, 1 the low tier. "allocs_per_frame" must stay 0.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "alloc_count.hpp"
#include "bench_doubles.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/image_io.hpp"
#include "fx/combat_vfx.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "fx/hit_feel.hpp"
#include "fx/pixel_vfx.hpp"
#include "perf/perf.hpp"
#include "player/move_juice.hpp"
#include "player/player.hpp"

namespace {

namespace fs = std::filesystem;

using fw_bench::Crowd;
using fw_bench::Progression;

void BM_EffectLayersFrame(benchmark::State& state) {
    fw::set_log_echo(false);
    const fs::path user = fs::temp_directory_path() / "fw_bench_effect_layers";
    fs::create_directories(user);
    fw::Files files(FW_SOURCE_ROOT, user);
    fw::Events events;
    fw::SceneTree tree;
    Progression progression;
    fw::Data data(files);
    fw::Settings settings(events, files);
    fw::Game game(events, tree, progression, nullptr, &data);
    game.start_run("hedgehog");
    fw::Perf perf(events, settings);
    if (state.range(0) == 1) {
        perf.particles = 0.35;
        perf.damage_numbers = 40;
    }
    fw::Fx* fx = tree.root()->add_child(std::make_unique<fw::Fx>(events, settings, game, &perf, &data));
    fx->rng.seed(9);
    // The packaged effect sheets, so that every animation draws its frame.
    fw::TextureCache textures(files, [](std::string_view bytes) { return fw::load_png_bytes(bytes); });
    fx->set_textures(&textures);
    fw::HeroVfx& hv = *fx->hero_vfx();
    fw::CombatVfx& cv = *fx->combat_vfx();
    fw::PixelVfx& pv = *fx->pixel_vfx();

    auto* world = tree.root()->add_child(std::make_unique<Crowd>());
    game.set_world(world);
    static constexpr const char* STATUS[] = {"burn", "freeze", "poison", "stun", "chill", "bleed"};
    for (int32_t id = 1; id <= 400; ++id) {
        fw::EnemyState& st = world->enemies().acquire(id);
        st.def = data.enemy("grumble");
        st.pos = {-300.0 + (id % 40) * 15.0, -170.0 + (id / 40) * 34.0};
        st.hp = st.max_hp = 30.0;
        if (id % 4 == 0) st.status[STATUS[id % 6]].time = 9.0;
        world->enemies().list(id);
    }
    for (int i = 0; i < 120; ++i) {
        fw::Pick p;
        p.pos = {-200.0 + 3.0 * i, 60.0};
        p.mag = true;
        p.spd = 300.0;
        world->picks().push_back(p);
    }

    fw::Rng rng(4);
    fw::PlayerServices services(events, game, rng);
    services.fx = fx;
    auto player_owned = std::make_unique<fw::Player>(services);
    fw::Player* player = player_owned.get();
    tree.root()->add_child(std::move(player_owned));
    player->setup(fw::from_dict<fw::HeroDef>(fw::Var::dict({{"id", "hedgehog"}})), game.stats);
    player->set_physics_process(false);
    player->set_body_texture(fw::Texture::from_image(fw::Image::create(32, 32, fw::Color::WHITE)));
    fw::MoveJuice* juice = fw::MoveJuice::attach(*player, fx);
    (void)juice;
    hv.take_body(*player);

    // Every cap full.
    game.stage = 4;
    for (int i = 0; i < fw::Fx::NUM_CAP; ++i)
        fx->damage_number({-300.0 + 4.0 * i, -50.0 + (i % 9) * 9.0}, 10.0 + i, i % 7 == 0);
    for (int i = 0; i < fw::Fx::PART_CAP; ++i)
        fx->_burst({-100.0 + 5.0 * i, 0.0}, fw::Color::WHITE, 12, 80.0, 50.0, 1.0);
    for (int i = 0; i < fw::HitFeel::TRAIL_CAP; ++i) fx->hit_feel()->swing({}, i * 1.0, 1.2, 30.0, false);
    for (int i = 0; i < 30; ++i) fx->hit_feel()->on_enemy_killed(i, "grumble", {10.0 * i, 20.0});
    const fw::Var kinds[] = {fw::Var::dict({{"type", "nova"}}), fw::Var::dict({{"type", "shield"}}),
                             fw::Var::dict({{"type", "heal"}}), fw::Var::dict({{"type", "screen"}})};
    for (int i = 0; i < fw::HeroVfx::FX_CAP; ++i) {
        hv.cast(player, fw::Var::dict({{"effects", fw::Var::array({kinds[i % 4]})}}), i == 0, "owl");
    }
    for (int i = 0; i < fw::HeroVfx::POOL; ++i)
        hv.emit({5.0 * i, 0.0}, 12, 60.0, 50.0, {}, 180.0, 1.0, fw::Color::WHITE);
    for (int i = 0; i < 6; ++i) cv.boom({20.0 * i, 40.0}, 40.0);
    for (int i = 0; i < fw::CombatVfx::FX_CAP; ++i) {
        if (i % 3 == 0)
            cv.on_container_opened("");
        else if (i % 3 == 1)
            cv.on_sfx("env_fire", {30.0 * i, -20.0});
        else
            cv.crit_star({30.0 * i, 10.0});
    }
    fw::PixelVfx::Extra vip;
    vip.vip = true;
    for (int i = 0; i < 200; ++i)
        pv.play(fw::PixelVfx::Sheet(i % fw::PixelVfx::SHEET_COUNT), {3.0 * i, 0.0}, 50.0, 40.0, fw::Color::WHITE,
                i % 2 == 0, vip);
    for (int i = 0; i < 20; ++i)
        pv.on_enemy_killed(1000 + i, data.defs["bosses"].empty() ? "grumble" : data.defs["bosses"].ids().front(),
                           {8.0 * i, 30.0});
    for (int i = 0; i < 8; ++i) pv.on_enemy_killed(2000 + i, "grumble", {8.0 * i, 30.0});
    pv.flash(fw::Color::WHITE, 50.0);
    events.stage_timeline_event.emit(fw::Var::dict({{"type", "wave"}}));

    fw::NullRenderer renderer;
    fw::Canvas canvas({640.0, 360.0});
    // A tiny step keeps every effect alive while each frame does its full work.
    constexpr double STEP = 1e-6;
    bool toggle = false;
    auto frame = [&] {
        // The hero dashes while starting and stopping every frame: dust and
        // ghosts at their caps.
        toggle = !toggle;
        player->velocity = toggle ? fw::Vec2{200.0, 0.0} : fw::Vec2{};
        player->dash_left = 1.0;
        tree.frame(STEP, STEP);
        canvas.draw(*tree.root(), renderer);
    };
    for (int i = 0; i < 120; ++i) frame();  // warm: particles, lists and textures grown

    state.counters["allocs_per_frame"] = fw_bench::timed_allocations_per_step(state, frame);
    state.counters["anims"] = static_cast<double>(pv.anims().size());
    state.counters["gibs"] = static_cast<double>(pv.gibs().size());
    state.counters["embers"] = static_cast<double>(pv.embers().size());
    state.counters["marks"] = cv.marked();
    state.counters["streaks"] = cv.streaked();
    state.counters["dust"] = static_cast<double>(juice->puffs().size());
    state.counters["texts"] = fx->active_texts();
    tree.root()->remove_child(player);
    fw::set_log_echo(true);
    std::error_code ec;
    fs::remove_all(user, ec);
}
BENCHMARK(BM_EffectLayersFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
