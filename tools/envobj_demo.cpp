// EnvObjectsDemo: the environment object gallery. Starts a real solo run on
// a scratch user folder, lays one object of every record out in a grid of
// seven columns around the hero (night and a storm forced on, each with its
// label and an enemy beside it), lets the world run 300 ticks, can save a
// picture, and prints one line.
//
//   fernwhisk --headless --tool=EnvObjectsDemo -- [shot=FILE.png] [seed=N]
//
// Prints "ENVOBJ DEMO OK types=T objects=N" (records loaded, objects left in
// the table; a portal makes two, a barrel set off leaves) and exits 0, or
// "ENVOBJ DEMO FAIL types=T objects=N" and exits 1 when no record loaded, a
// record file did not parse, a record could not be placed, there was no hero
// at the layout tick, or the picture could not be written.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/label_2d.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "envobj/env_objects.hpp"
#include "fx/fx.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "spectacle/spectacle.hpp"
#include "tools/tool.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
constexpr int LAYOUT_TICK = 2;
constexpr int SHOT_TICK = 200;
constexpr int END_TICK = 300;
constexpr int COLUMNS = 7;
constexpr double COLUMN_STEP = 108.0;
constexpr double ROW_STEP = 112.0;
constexpr double ZOOM = 0.72;

// The gallery node: counts the simulation ticks and lays the objects out.
class Gallery : public Node {
public:
    explicit Gallery(App& app) : Node("EnvObjectsDemo"), _app(app) { set_physics_process(true); }

    int ticks() const { return _ticks; }
    bool failed() const { return _failed; }

    // Puts the service back as the gallery found it.
    void restore() {
        if (!_laid_out) return;
        EnvObjects& env = _app.env_objects();
        env.auto_spawn = _auto_spawn;
        env.storm_override = _storm;
        env.night_override = _night;
        _app.fx().set_weather("none");
    }

protected:
    void _physics_process(double) override {
        ++_ticks;
        Player* hero = _app.game().player();
        if (hero) hero->invuln_left = 99.0;
        if (_ticks == LAYOUT_TICK) lay_out(hero);
    }

private:
    RunScene* run() const { return dynamic_cast<RunScene*>(_app.router().current()); }

    void lay_out(Player* hero) {
        EnvObjects& env = _app.env_objects();
        _auto_spawn = env.auto_spawn;
        _storm = env.storm_override;
        _night = env.night_override;
        _laid_out = true;
        env.auto_spawn = false;
        env.storm_override = 1;
        env.night_override = 1.0;
        // The gallery is a scene of its own: no tutorial hints over it, and
        // none of the run's sky and camera rig, which would light it by day
        // and hold their own zoom.
        _app.modes().skip_tutorial();
        _app.spectacle().stop();
        // The look of it: the sky darkens and the rain falls with the objects' night and storm.
        _app.fx().set_night(1.0, true);
        _app.fx().set_weather("rain");

        RunScene* scene = run();
        if (!hero || !scene) {
            log_error("EnvObjectsDemo: no hero to lay the gallery around");
            _failed = true;
            return;
        }
        if (Camera2D* cam = scene->camera()) cam->set_zoom({ZOOM, ZOOM});

        std::vector<std::string> ids;
        for (const auto& d : env.defs()) ids.push_back(d->id);
        std::sort(ids.begin(), ids.end());
        const Vec2 c = hero->position();
        const int rows = static_cast<int>((ids.size() + COLUMNS - 1) / COLUMNS);
        const std::vector<std::string>& enemies = _app.data().defs["enemies"].ids();
        for (size_t i = 0; i < ids.size(); ++i) {
            const int col = static_cast<int>(i % COLUMNS);
            const int row = static_cast<int>(i / COLUMNS);
            const Vec2 spot = c + Vec2((col - 3) * COLUMN_STEP, (row - (rows - 1) / 2.0) * ROW_STEP + 20.0);
            EnvObject* o = env.spawn(ids[i], spot);
            if (!o) {
                log_error(format("EnvObjectsDemo: %s was not placed", ids[i].c_str()));
                _failed = true;
                continue;
            }
            if (o->link > 0)
                if (EnvObject* partner = env.object(o->link)) partner->set_position(spot + Vec2(30.0, 30.0));

            auto label = std::make_unique<Label2D>(ids[i]);
            label->set_font_size(9);
            label->set_align(TextAlign::CENTER, 80.0);
            label->set_outline(1, Color(0.0, 0.0, 0.0, 0.8));
            // The label's box is 80 x 12 from spot + (-40, 26); its pen sits on the baseline.
            label->set_position(spot + Vec2(-40.0, 26.0 + 9.0));
            scene->add_to_layer(std::move(label), WorldAPI::LAYER_FX);

            if (!enemies.empty())
                scene->spawn_enemy(enemies[i % enemies.size()], spot + Vec2(12.0, -8.0), Var::dict({{"force", true}}));
        }
    }

    App& _app;
    int _ticks = 0;
    bool _failed = false;
    bool _laid_out = false;
    bool _auto_spawn = true;
    int _storm = -1;
    double _night = -1.0;
};

bool save_shot(App& app, Display& display, const std::string& path) {
    Canvas canvas(Vec2(display.logical_size().width, display.logical_size().height));
    app.apply_world_colour(canvas);
    canvas.draw(*app.tree().root(), display.renderer());
    app.tree().notify_frame_drawn();
    std::optional<Image> image = display.renderer().read_pixels();
    std::error_code ec;
    const fs::path png = fs::absolute(path, ec);
    if (png.has_parent_path()) fs::create_directories(png.parent_path(), ec);
    if (!image || !save_png(*image, png)) {
        log_error(format("EnvObjectsDemo: could not write %s", png.string().c_str()));
        return false;
    }
    return true;
}

int play(App& app, Display& display, const std::string& shot, int64_t seed) {
    app.set_display(
        [&display] {
            DisplayFacts f;
            f.platform = "Linux";
            f.window_size = Vec2(display.window_size().width, display.window_size().height);
            f.screen_size = f.window_size;
            return f;
        },
        [] { return false; }, Vec2(display.logical_size().width, display.logical_size().height));
    Gallery* gallery = app.tree().root()->add_child(std::make_unique<Gallery>(app));
    // A solo run on a fixed seed, so the grid lands on the same spots every time.
    app.events().navigate.emit("run", Var::dict({{"seed", Var(seed)}}));

    bool ok = true;
    bool shot_taken = shot.empty();
    for (int frame = 0; frame < END_TICK * 2 && gallery->ticks() < END_TICK; ++frame) {
        app.loop().iteration(DT);
        if (!shot_taken && gallery->ticks() >= SHOT_TICK) {
            shot_taken = true;
            ok = save_shot(app, display, shot) && ok;
        }
    }
    EnvObjects& env = app.env_objects();
    const int types = static_cast<int>(env.defs().size());
    const int objects = static_cast<int>(env.objects().size());
    ok = ok && !gallery->failed() && gallery->ticks() >= END_TICK && types > 0 && env.load_failures().empty();
    for (const std::string& file : env.load_failures())
        log_error(format("EnvObjectsDemo: %s/%s did not load", EnvObjects::DATA_DIR, file.c_str()));
    gallery->restore();
    std::printf("ENVOBJ DEMO %s types=%d objects=%d\n", ok ? "OK" : "FAIL", types, objects);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

}  // namespace

int tool_envobj_demo(App& app, const ToolArgs& args) {
    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = 1280;
    opts.height = 720;
    opts.logical_width = 640;
    opts.logical_height = 360;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        std::printf("ENVOBJ DEMO FAIL types=0 objects=0\n");
        log_error("EnvObjectsDemo: no display, not even a headless one");
        return 1;
    }
    // A scratch user folder: the player's own profile and settings are never touched.
    std::error_code ec;
    const fs::path scratch =
        fs::temp_directory_path() / format("fernwhisk_envobj_demo_%d", static_cast<int>(::getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    int code = 1;
    {
        App demo(app.options(), Files(app.files().root(), scratch));
        code = play(demo, *display, args.text("shot"), args.integer("seed", 1));
    }
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace fw
