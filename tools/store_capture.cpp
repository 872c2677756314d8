// store_capture: a scripted tour for the store pages. It plays the game
// headless on a scratch user folder along a fixed timeline (home, two menu
// screens, a run with a crowd, a level-up, a boss, the ultimate and the
// results) and saves one picture per shot:
//
//   fernwhisk --headless --tool=store_capture -- [out=DIR] [hero=ID] [seed=N]
//
// Keys may also be written with two leading dashes ("--out=DIR"). out=
// defaults to "store_shots" in the working folder, hero= to "hedgehog", seed=
// to 777. Pictures are "<out>/NN_<name>.png" with NN the step's index; each
// prints "SHOT <name> <path> <w>x<h>". A screen that is not built yet shows
// what the router shows for it.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/text_format.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/headless_run.hpp"
#include "tools/run_shots.hpp"
#include "tools/tool.hpp"
#include "ui/router.hpp"

namespace fw {

namespace {

namespace fs = std::filesystem;

constexpr double DT = 1.0 / 60.0;
constexpr int64_t DEFAULT_SEED = 777;
constexpr const char* BOSS = "brambleking";
constexpr const char* CROWD_ENEMY = "grumble";

struct Step {
    double at;
    const char* action;
    const char* arg;
};

const std::vector<Step>& TIMELINE() {
    static const std::vector<Step> steps = {
        {2.5, "shot", "home"},       {3.0, "nav", "battle_pass"}, {5.0, "shot", "battle_pass"},
        {5.5, "nav", "shop"},        {7.5, "shot", "shop"},       {8.0, "run", ""},
        {16.0, "spawn", "40"},       {19.0, "shot", "run_early"}, {20.0, "horde", ""},
        {28.0, "shot", "run_horde"}, {29.0, "levelup", ""},       {30.5, "shot", "levelup"},
        {31.0, "unhold", ""},        {32.0, "boss", ""},          {37.0, "shot", "boss"},
        {38.0, "ult", ""},           {38.6, "shot", "ultimate"},  {39.5, "win", ""},
        {42.5, "shot", "results"},   {43.0, "quit", ""},
    };
    return steps;
}

// A key given as key=value or --key=value.
std::string option(const ToolArgs& args, const std::string& key, const std::string& fallback) {
    if (args.has(key)) return args.text(key);
    if (args.has("--" + key)) return args.text("--" + key);
    return fallback;
}

// `count` enemies on a ring around the hero, as a spawn event would bring them.
void spawn_ring(RunScene& scene, int count, double radius) {
    const Vec2 at = scene.player_pos();
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / std::max(1, count);
        scene.spawn_enemy(CROWD_ENEMY, at + Vec2{std::cos(a) * radius, std::sin(a) * radius * 0.6});
    }
}

class Tour {
public:
    Tour(App& app, Display& display, fs::path out, std::string hero, int64_t seed)
        : _app(app), _display(display), _out(std::move(out)), _hero(std::move(hero)), _seed(seed) {}

    int run() {
        const std::vector<Step>& steps = TIMELINE();
        // At most the timeline's length and some slack, even if a step hangs.
        const int max_frames = static_cast<int>((steps.back().at + 10.0) / DT);
        for (int f = 0; f < max_frames && _next < steps.size(); ++f) {
            _app.loop().iteration(DT);
            _clock += DT;
            keep_going();
            while (_next < steps.size() && steps[_next].at <= _clock) {
                do_step(_next, steps[_next]);
                ++_next;
            }
        }
        return _failed ? 1 : 0;
    }

private:
    // Level-ups are answered unless held; the hero never falls.
    void keep_going() {
        Game& game = _app.game();
        if (!_hold && game.state() == Game::State::LEVELUP) play_through_levelups(_app);
        if (Player* p = game.player()) p->hp = p->max_hp;
    }

    void do_step(size_t index, const Step& st) {
        const std::string action = st.action;
        Game& game = _app.game();
        auto* scene = dynamic_cast<RunScene*>(_app.router().current());
        if (action == "shot") {
            shot(index, st.arg);
        } else if (action == "nav") {
            _app.events().navigate.emit(st.arg, Var::dict());
        } else if (action == "run") {
            game.start_run(_hero, "solo", _seed);
            _app.events().navigate.emit("run", Var::dict({{"hero", _hero}, {"mode", "solo"}, {"seed", _seed}}));
        } else if (action == "spawn" && scene) {
            spawn_ring(*scene, std::stoi(st.arg), 170.0);
        } else if (action == "horde" && scene) {
            // Six level-ups' worth of experience and a crowd of 120.
            game.add_xp(6 * (game.xp_next - game.xp));
            spawn_ring(*scene, 120, 200.0);
        } else if (action == "levelup") {
            _hold = true;
            game.add_xp(game.xp_next - game.xp);
        } else if (action == "unhold") {
            _hold = false;
        } else if (action == "boss" && scene) {
            scene->spawn_enemy(BOSS, scene->player_pos() + Vec2{-170.0, -30.0});
        } else if (action == "ult") {
            if (Player* p = game.player(); p && !p->ultimate.empty()) {
                p->ultimate_charge = p->ultimate_cost;
                p->cast_ultimate();
            }
        } else if (action == "win") {
            game.end_run("win");
        } else if (action == "quit") {
            _next = TIMELINE().size();
        } else if (!scene) {
            log_warning(format("store_capture: no run for the step \"%s\"", st.action));
        }
    }

    void shot(size_t index, const std::string& name) {
        const std::optional<Image> image = tools::window_picture(_app, _display);
        const fs::path png = _out / format("%02d_%s.png", static_cast<int>(index), name.c_str());
        if (!image || !save_png(*image, png)) {
            log_error(format("store_capture: could not write %s", png.string().c_str()));
            _failed = true;
            return;
        }
        std::printf("SHOT %s %s %dx%d\n", name.c_str(), png.string().c_str(), image->width(), image->height());
    }

    App& _app;
    Display& _display;
    fs::path _out;
    std::string _hero;
    int64_t _seed;
    double _clock = 0.0;
    size_t _next = 0;
    bool _hold = false;
    bool _failed = false;
};

}  // namespace

int tool_store_capture(App& app, const ToolArgs& args) {
    std::error_code ec;
    const fs::path out = fs::absolute(option(args, "out", "store_shots"), ec);
    fs::create_directories(out, ec);
    std::string hero = option(args, "hero", "");
    if (hero.empty()) hero = "hedgehog";
    const int64_t seed = ToolArgs(Var::dict({{"seed", option(args, "seed", std::to_string(DEFAULT_SEED))}}))
                             .integer("seed", DEFAULT_SEED);
    std::unique_ptr<Display> display = tools::open_headless(640, 360);
    if (!display) {
        log_error("store_capture: no display, not even a headless one");
        return 1;
    }
    // The tour reward runs and spends level-ups: never in the player's folder.
    tools::ScratchFolder scratch("fernwhisk_store_capture");
    App tour_app(app.options(), Files(app.files().root(), scratch.path()));
    tools::attach_display(tour_app, *display);
    return Tour(tour_app, *display, out, hero, seed).run();
}

}  // namespace fw
