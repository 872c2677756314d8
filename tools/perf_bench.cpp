// perf_bench: drives one heavy, reproducible late-stage run and prints its
// frame times.
//
//   fernwhisk --headless --tool=perf_bench -- [frames=900] [enemies=320] [seed=777]
//
// A scratch App and user folder (reduced motion is switched on in the scratch
// settings, never the player's), a headless 640 x 360 display drawn every
// frame under the lockstep clock. Stage 4 of "meadow", four weapons at full
// level, 300 experience pickups, the field topped up with enemies; after a
// 120-frame warm-up `frames` frames are measured (0 or less measures one).
// Prints the BENCH lines; "BENCH FAIL no run" and exit 1 when no run starts.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "envobj/env_objects.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/headless_run.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

// Every loop iteration is given this delta, so 900 measured frames stand for 15 seconds of game
// time, however long they take to compute.
constexpr double DT = 1.0 / 60.0;
constexpr int WARM = 120;
constexpr const char* WEAPONS[] = {"quill", "dewbow", "bubble", "petalstorm"};
// The spawn callback in bench picks an entry with the literal bounds 0 and 7; adding or removing a
// name means changing those bounds too.
constexpr const char* FOES[] = {"grumble",  "fluffkin", "puffbat", "sporeling",
                                "thistler", "spitcap",  "mudblob", "capcrawler"};

// The steady clock has no fixed epoch but never steps back, so a difference between two readings
// cannot be negative, even when the system time is adjusted.
int64_t now_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Timing {
    // The p pair brackets the process callbacks and the f pair one physics tick. A frame with two
    // ticks of 3 ms and 4 ms leaves the second tick's times in f0 and f1, which is why physics_us
    // keeps the sum, here 7000.
    int64_t p0 = 0, p1 = 0, f0 = 0, f1 = 0;
    int64_t physics_us = 0;  // fixed-rate time summed over this frame's ticks
};

// Writes the clock before (key 0) or after (key 1) everything else runs.
class Mark : public Node {
public:
    Mark(Timing& t, int key) : Node(key ? "Mark1" : "Mark0"), _t(t), _key(key) {
        // The marks have to run in a paused tree as well, or a sample would be worked out from the
        // times of an earlier frame.
        set_process_mode(ProcessMode::ALWAYS);
        // These priorities put the pair at the two ends of the callback order. A node with a
        // priority beyond either value would fall outside the measured span.
        set_process_priority(key ? 1'000'000 : -1'000'000);
        set_process(true);
        set_physics_process(true);
    }

protected:
    void _process(double) override { (_key ? _t.p1 : _t.p0) = now_us(); }
    void _physics_process(double) override {
        if (_key) {
            _t.f1 = now_us();
            // Relies on the key 0 mark having set f0 earlier in the same tick.
            _t.physics_us += _t.f1 - _t.f0;
        } else {
            _t.f0 = now_us();
        }
    }

private:
    // Borrowed from a local variable of bench, so the tree must not run another frame once bench
    // has returned.
    Timing& _t;
    int _key;
};

struct Sample {
    int index = 0;
    double ms = 0.0, phys = 0.0, proc = 0.0;
};

// Sets up the run, fills the field, then measures in one loop and reports from the collected
// samples. It needs `frames` to be at least 1, which the caller ensures.
int bench(App& app, Display& display, int frames, int enemies, int64_t seed) {
    app.set_display(
        [] {
            DisplayFacts f;
            f.platform = "Linux";
            f.window_size = Vec2(640, 360);
            f.screen_size = f.window_size;
            return f;
        },
        [] { return false; }, Vec2(640, 360));
    // Foe kinds are drawn from this generator during the loop, so it is seeded before the first
    // frame runs.
    app.rng().seed(static_cast<uint64_t>(seed));
    app.settings().set_value("reduced_motion", true);
    // A frame cap would add waiting time to the measured milliseconds.
    app.loop().set_max_fps(0);

    Timing timing;
    Node* root = app.tree().root();
    root->add_child(std::make_unique<Mark>(timing, 0));
    root->add_child(std::make_unique<Mark>(timing, 1));

    auto frame = [&] {
        // Cleared before the iteration because the marks add to it; otherwise a frame would also
        // report the ticks of those before it.
        timing.physics_us = 0;
        app.loop().iteration(DT);
        Canvas canvas(Vec2(640, 360));
        app.apply_world_colour(canvas);
        canvas.draw(*root, display.renderer());
    };
    for (int i = 0; i < 10; ++i) frame();
    app.events().navigate.emit("run",
                               Var::dict({{"hero", "hedgehog"}, {"mode", "solo"}, {"map", "meadow"}, {"seed", seed}}));
    for (int i = 0; i < 20; ++i) frame();
    Game& game = app.game();
    // Waits up to 600 more frames, 10 seconds of game time, and stops as soon as both the world
    // and the player exist.
    for (int i = 0; i < 600 && !(game.world() && game.player()); ++i) frame();
    auto* run = dynamic_cast<RunScene*>(game.world());
    Player* player = game.player();
    if (!run || !player) {
        std::printf("BENCH FAIL no run\n");
        return 1;
    }

    game.stage = 4;
    run->director().load_stage(4, "meadow");
    game.stage_time = 20.0;
    // Moves the next level out to 1,073,741,824 experience, so that collected pickups do not open
    // a level-up in the middle of the measurement.
    game.xp_next = int64_t{1} << 30;
    for (const char* w : WEAPONS)
        for (int i = 0; i < 8; ++i) player->add_weapon(w);
    // A generator of its own makes the pickup pattern depend on the seed alone, not on how many
    // numbers the game has drawn so far.
    Rng scatter;
    scatter.seed(static_cast<uint64_t>(seed));
    for (int i = 0; i < 300; ++i) {
        // The distance is uniform between 150 and 420, not the area, so the pickups lie denser
        // towards the inner edge of the ring.
        const Vec2 at = player->position() +
                        Vec2::from_angle(scatter.randf_range(0.0, 6.283185307)) * scatter.randf_range(150.0, 420.0);
        run->spawn_pickup("xp", at);
    }

    std::vector<Sample> samples;
    samples.reserve(static_cast<size_t>(frames));
    double draw_calls = 0.0;
    size_t nodes_peak = 0, picks_peak = 0, projs_peak = 0, env_peak = 0;
    int enemies_peak = 0;
    int64_t last = now_us();
    // With frames=900 the loop makes up to 1020 passes: f from 0 to 119 warms up, and f=120
    // becomes the sample with index 0.
    for (int f = 0; f < frames + WARM; ++f) {
        player = game.player();
        if (!player || game.world() != run) break;
        // Renewed in every pass together with the health, so that the crowd does not kill the hero
        // and end the run early.
        player->invuln_left = 999.0;
        player->hp = player->max_hp;
        // The direction turns by 0.012 radians a frame, a full circle in about 524 frames. It
        // follows the frame number, not measured time, so the path repeats from run to run.
        player->stick = Vec2::from_angle(f * 0.012);
        // A pause or any other state that interrupts the run is lifted here, since frames of a
        // halted game would lower the averages.
        if (game.state() != Game::State::RUN && game.in_run()) {
            if (game.state() == Game::State::PAUSED) game.resume();
            app.tree().set_pause(false);
        }
        // Top the field up, at most 40 a frame, stopping at the first refusal.
        tools::spawn_until(
            enemies, 40, [run] { return run->enemy_count(); },
            [&app, run] { return run->spawn_enemy(FOES[app.rng().randi_range(0, 7)], run->random_spawn_point()); });
        frame();
        const int64_t t = now_us();
        if (f >= WARM) {
            Sample s;
            s.index = f - WARM;
            // Measured from the end of the previous frame, so topping up the enemies counts too,
            // not just the work inside frame().
            s.ms = (t - last) / 1000.0;
            s.phys = timing.physics_us / 1000.0;
            s.proc = (timing.p1 - timing.p0) / 1000.0;
            samples.push_back(s);
            draw_calls += static_cast<double>(display.renderer().stats().draw_calls);
            nodes_peak = std::max(nodes_peak, app.tree().get_node_count());
            enemies_peak = std::max(enemies_peak, run->enemy_count());
            picks_peak = std::max(picks_peak, run->picks().size());
            projs_peak = std::max(projs_peak, run->projs().size());
            env_peak = std::max(env_peak, app.env_objects().objects().size());
        }
        last = t;
    }
    // Reached when the loop broke off during the warm-up; the averages below divide by the sample
    // count and need at least one.
    if (samples.empty()) {
        std::printf("BENCH FAIL no run\n");
        return 1;
    }

    const int n = static_cast<int>(samples.size());
    std::vector<double> sorted;
    double sum = 0.0, phys = 0.0, proc = 0.0;
    for (const Sample& s : samples) {
        sorted.push_back(s.ms);
        sum += s.ms;
        phys += s.phys;
        proc += s.proc;
    }
    std::sort(sorted.begin(), sorted.end());
    // Sorted as whole samples, so that the slowest frames keep their index and can be found again.
    // An entry such as 412:23(ph6,pr9) is sample 412 with 23 ms in total, 6 in physics and 9 in
    // process.
    std::vector<Sample> worst = samples;
    std::sort(worst.begin(), worst.end(), [](const Sample& a, const Sample& b) { return a.ms > b.ms; });
    std::string worst_text;
    for (int i = 0; i < std::min(8, n); ++i) {
        worst_text += format("%s%d:%.0f(ph%.0f,pr%.0f)", i ? " " : "", worst[static_cast<size_t>(i)].index,
                             worst[static_cast<size_t>(i)].ms, worst[static_cast<size_t>(i)].phys,
                             worst[static_cast<size_t>(i)].proc);
    }
    // Folds the positions and health of the remaining enemies into one number. The unequal weights
    // make exchanged x and y values show up. Two runs with the same arguments that print different
    // checksums did not play out alike.
    double fingerprint = 0.0;
    for (int32_t id : run->enemies().ids()) {
        if (const EnemyState* st = run->enemies().find(id)) fingerprint += st->pos.x * 0.37 + st->pos.y * 0.61 + st->hp;
    }
    std::printf("BENCH frames %d\n", n);
    std::printf("BENCH avg_ms %.2f\n", sum / n);
    std::printf("BENCH p50_ms %.2f\n", sorted[static_cast<size_t>(n * 0.5)]);
    // With 900 samples this is sorted[891], so eight frames were slower or equal; with a single
    // sample it is sorted[0].
    std::printf("BENCH p99_ms %.2f\n", sorted[static_cast<size_t>(std::min(n - 1, static_cast<int>(n * 0.99)))]);
    std::printf("BENCH max_ms %.2f\n", sorted.back());
    std::printf("BENCH worst frame:ms %s\n", worst_text.c_str());
    std::printf("BENCH physics_ms %.2f (script physics callbacks)\n", phys / n);
    std::printf("BENCH process_ms %.2f (script process callbacks; rest = draw/render/engine)\n", proc / n);
    std::printf("BENCH draw_calls %.0f\n", draw_calls / n);
    std::printf("BENCH nodes_peak %zu\n", nodes_peak);
    std::printf("BENCH peak enemies=%d projs=%zu picks=%zu env=%zu\n", enemies_peak, projs_peak, picks_peak, env_peak);
    std::printf("BENCH kills %lld score %lld\n", static_cast<long long>(game.kills),
                static_cast<long long>(game.score));
    std::printf("BENCH checksum %lld/%d/%.1f\n", static_cast<long long>(game.kills), run->enemy_count(), fingerprint);
    return 0;
}

}  // namespace

int tool_perf_bench(App& app, const ToolArgs& args) {
    // A frame count of 0 or less measures one frame (the statistics index
    // and divide by it).
    const int frames = static_cast<int>(std::max<int64_t>(1, args.integer("frames", 900)));
    // Clamped while still 64 bits wide: enemies=5000000000 becomes 100000 instead of being cut to
    // an unrelated int.
    const int enemies = static_cast<int>(std::clamp<int64_t>(args.integer("enemies", 320), 0, 100000));
    const int64_t seed = args.integer("seed", 777);

    DisplayOptions opts;
    opts.headless = true;
    // Waiting for the screen refresh would otherwise be measured as frame time.
    opts.vsync = false;
    opts.width = 640;
    opts.height = 360;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("perf_bench: no display, not even a headless one");
        return 1;
    }
    std::error_code ec;
    // The process id in the name keeps two benches running side by side out of each other's
    // folder.
    const fs::path scratch =
        fs::temp_directory_path() / format("fernwhisk_perf_bench_%d", static_cast<int>(::getpid()));
    // Clears what an earlier process with the same id may have left. Errors land in ec and are not
    // checked, so a folder that does not exist is no failure.
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    int code = 1;
    {
        // Reads content from the packaged root but writes user data to the scratch folder. The
        // inner block destroys this App before the folder is removed and before the display it
        // draws to is closed.
        App run(app.options(), Files(app.files().root(), scratch));
        code = bench(run, *display, frames, enemies, seed);
    }
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace fw
