// DrawBench: plays a crowded run on autopilot in a headless window and prints
// the mean real time of a frame (simulation and drawing).
//
//   fernwhisk --headless --tool=DrawBench -- [--frames=600] [--enemies=300] [--warm=90]
//                                          [--hero=hedgehog] [--shot=PATH]
//
// Keys work with or without the leading "--". The hero wanders on a slow
// Lissajous path, is healed every frame and revived at full health; level-ups
// take the first offer; enemies are topped up around the hero, cycling
// through the catalogue's enemy ids. Prints
// "BENCH frames=%d enemies=%d avg_us=%d" at the end; with shot= a picture
// halfway through the measurement. Plays on a scratch user folder; exit code 0.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/sdl/image_io.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/art_tools.hpp"
#include "tools/headless_run.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int64_t SEED = 4242;

int64_t micros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class DrawBench : public Node {
public:
    DrawBench(App& app, DrawBenchArgs a, Display& display)
        : Node("DrawBench"), _app(app), _a(std::move(a)), _display(display) {
        set_process_mode(ProcessMode::ALWAYS);
        set_process(true);
        // The file names in data/enemies are tiers, not ids: the catalogue's ids.
        _ids = _app.data().ids("enemies");
    }

    bool done() const { return _done; }

    void start() {
        Events& ev = _app.events();
        ev.levelup_choices.connect(this, [this](const Var& choices) {
            if (!choices.is_array() || choices.empty()) return;
            const Var first = choices.at(0);
            get_tree()->call_deferred([this, first] { _app.game().pick_levelup(first); }, this);
        });
        ev.revive_offered.connect(this, [this] {
            get_tree()->call_deferred(
                [this] {
                    if (Player* p = _app.game().player()) p->revive(1.0);
                },
                this);
        });
        get_tree()->call_deferred(
            [this] {
                _app.game().start_run(_a.hero, "solo", SEED);
                _app.events().navigate.emit("run", Var::dict({{"hero", _a.hero}, {"mode", "solo"}, {"seed", SEED}}));
                _running = true;
                _last = micros();
            },
            this);
    }

protected:
    void _process(double) override {
        if (!_running || _done) return;
        Game& g = _app.game();
        if (g.state() == Game::State::LEVELUP) {
            const Var offers = g.roll_levelup_choices(3);
            if (offers.is_array() && !offers.empty()) g.pick_levelup(offers.at(0));
        }
        auto* world = dynamic_cast<RunScene*>(g.world());
        Player* p = g.player();
        if (p && world) {
            p->heal(1000.0);
            p->set_move_vector({std::cos(0.01 * _f), std::sin(0.007 * _f)});
            _top_up(*world, p->position());
        }
        ++_f;
        const int64_t t = micros();
        if (_f > _a.warm) _total += t - _last;
        _last = t;
        if (!_a.shot.empty() && _f == _a.warm + _a.frames / 2) {
            if (std::optional<Image> img = tools::window_picture(_app, _display); !img || !save_png(*img, _a.shot))
                std::printf("BENCH could not write %s\n", _a.shot.c_str());
        }
        if (_f >= _a.warm + _a.frames) {
            const int live = world ? world->enemy_count() : -1;
            std::printf("BENCH frames=%d enemies=%d avg_us=%d\n", static_cast<int>(_a.frames), live,
                        static_cast<int>(_total / _a.frames));
            _done = true;
        }
    }

private:
    void _top_up(RunScene& world, Vec2 at) {
        if (_ids.empty()) return;  // nothing to spawn
        const int live = world.enemy_count();
        const int64_t f = _f;
        spawn_up_to(live, static_cast<int>(_a.enemies), [&](int i) {
            const std::string& id = _ids[static_cast<size_t>((i + f) % static_cast<int64_t>(_ids.size()))];
            const double a = 0.618 * (37.0 * i + static_cast<double>(f));
            const Vec2 pos = at + Vec2{std::cos(a), std::sin(a)} * (140.0 + 30.0 * (i % 7));
            return world.spawn_enemy(id, pos) != WorldAPI::NO_ID;
        });
    }

    App& _app;
    DrawBenchArgs _a;
    Display& _display;
    std::vector<std::string> _ids;
    bool _running = false;
    bool _done = false;
    int64_t _f = 0;
    int64_t _total = 0;
    int64_t _last = 0;
};

}  // namespace

int tool_draw_bench(App& app, const ToolArgs& args) {
    const DrawBenchArgs a = read_draw_bench_args(args);
    std::unique_ptr<Display> display = tools::open_headless(640, 360);
    if (!display) {
        std::printf("BENCH no display\n");
        return 0;
    }
    tools::ScratchFolder scratch("fernwhisk_draw_bench");
    {
        App bench(app.options(), Files(app.files().root(), scratch.path()));
        tools::attach_display(bench, *display);
        Canvas canvas(Vec2(display->logical_size().width, display->logical_size().height));
        bench.loop().set_draw([&] {
            bench.fx().apply_night(canvas);
            canvas.draw(*bench.tree().root(), display->renderer());
        });
        auto node = std::make_unique<DrawBench>(bench, a, *display);
        DrawBench* tool = node.get();
        bench.tree().root()->add_child(std::move(node));
        tool->start();
        // Generous: the run's loading takes a few frames before measuring starts.
        const int64_t cap = a.warm + a.frames + 6000;
        for (int64_t i = 0; i < cap && !tool->done(); ++i) bench.loop().iteration(DT);
        bench.loop().set_draw(nullptr);
        bench.game().end_run("quit");
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace fw
