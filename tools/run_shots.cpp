// run_shots: plays the start of a run headless and saves screenshots: the
// start screen, the wardrobe on Hats with the crown bought and equipped, the
// run with its HUD, the run with a ribbon trail and heart pops, the level-up
// chooser, and the results screen with its cosmetic drop card.
//
//   fernwhisk --headless --tool=run_shots -- [out=DIR] [hero=ID] [seed=N] [seconds=S]
//
// The run goes through the App's own services and screens, exactly as the
// game does, on a scratch user folder so the player's profile is untouched.
// Prints "SHOT <name> <path>" per picture and exits 1 when one is missing,
// when the level-up does not open the chooser, or when the run's end does not
// lead to the results screen.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/kit.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/sdl/sdl_renderer.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"
#include "tools/tool.hpp"
#include "ui/overlay.hpp"
#include "ui/results_screen.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;

class Shooter {
public:
    Shooter(App& app, Display& display, fs::path out) : _app(app), _display(display), _out(std::move(out)) {
        _app.set_display([&d = _display] { return facts_of(d); }, [] { return false; },
                         Vec2(d_w(display), d_h(display)));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) _app.loop().iteration(DT);
    }

    bool shot(const std::string& name) {
        Canvas canvas(Vec2(d_w(_display), d_h(_display)));
        _app.fx().apply_night(canvas);
        canvas.draw(*_app.tree().root(), _display.renderer());
        std::optional<Image> image = _display.renderer().read_pixels();
        const fs::path png = _out / (name + ".png");
        if (!image || !save_png(*image, png)) {
            log_error(format("run_shots: could not write %s", png.string().c_str()));
            return false;
        }
        std::printf("SHOT %s %s\n", name.c_str(), png.string().c_str());
        return true;
    }

private:
    static double d_w(const Display& d) { return d.logical_size().width; }
    static double d_h(const Display& d) { return d.logical_size().height; }
    static DisplayFacts facts_of(const Display& d) {
        DisplayFacts f;
        f.platform = "Linux";
        f.window_size = Vec2(d.window_size().width, d.window_size().height);
        f.screen_size = f.window_size;
        return f;
    }

    App& _app;
    Display& _display;
    fs::path _out;
};

Button* find_button(Node* under, const std::string& text) {
    if (!under) return nullptr;
    if (auto* b = dynamic_cast<Button*>(under); b && b->text() == text) return b;
    for (size_t i = 0; i < under->get_child_count(); ++i)
        if (Button* b = find_button(under->get_child(i), text)) return b;
    return nullptr;
}

int play(App& app, Display& display, const fs::path& out, const ToolArgs& args) {
    const double seconds = std::max(1.0, args.real("seconds", 20.0));
    Shooter s(app, display, out);
    // The start screen first, then a run of the chosen hero.
    s.frames(30);
    bool ok = s.shot("title");

    // The wardrobe on Hats, after buying and equipping the crown with gems
    // given to the scratch profile.
    Cosmetics& cos = app.cosmetics();
    app.save().add_currency("gems", 150);
    const bool crown = cos.buy_gems("hat_crown") && cos.equip("hat", "hat_crown");
    if (!crown) {
        log_error("run_shots: the crown could not be bought and equipped");
        ok = false;
    }
    if (Node* screen = app.router().current()) {
        VBoxContainer* body = app.kit().wardrobe(*screen);
        s.frames(2);
        if (auto* hats = find_button(body, "Hats")) hats->pressed.emit();
        s.frames(10);
        ok = s.shot("wardrobe") && ok;
        Kit::close(body);
        s.frames(2);
    }
    // A ribbon trail and a heart pop for the run.
    cos.equip("trail", "trail_rainbow");
    cos.equip("death_fx", "death_fx_hearts");
    Var run_args = Var::dict({{"hero", Var(args.text("hero", "hedgehog"))}, {"seed", Var(args.integer("seed", 7))}});
    app.events().navigate.emit("run", run_args);
    s.frames(static_cast<int>(seconds * 60));
    ok = s.shot("hud") && ok;

    // The hero walks a few steps (the trail follows) and enemies pop around it.
    if (Player* hero = app.game().player()) {
        const Vec2 start = hero->position();
        for (int i = 0; i < 16; ++i) {
            hero->set_position(start + Vec2{-3.0 * i, 1.5 * i});
            if (i % 4 == 0) cos.death_pop(start + Vec2{40.0 - 8.0 * i, -30.0 + 5.0 * i});
            s.frames(1);
        }
        ok = s.shot("cosmetics") && ok;
    }

    // A level-up: the chooser waits for the player.
    Game& game = app.game();
    if (game.state() == Game::State::RUN) game.add_xp(game.xp_next - game.xp);
    s.frames(40);
    ok = s.shot("levelup") && ok;
    if (!app.overlay().chooser.get()) {
        log_error("run_shots: the level-up chooser did not open");
        ok = false;
    }

    // Two drops for the results card: a new one and a duplicate.
    cos.give_drop("hat_drop_flower");
    cos.give_drop("frame_drop_vine");
    cos.give_drop("frame_drop_vine");
    game.end_run("death");
    s.frames(40);
    ok = s.shot("results") && ok;
    if (!dynamic_cast<ResultsScreen*>(app.router().current())) {
        log_error("run_shots: the run did not end on the results screen");
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace

int tool_run_shots(App& app, const ToolArgs& args) {
    const fs::path out = fs::absolute(args.text("out", "run_shots"));
    std::error_code ec;
    fs::create_directories(out, ec);

    DisplayOptions opts;
    opts.headless = true;
    opts.vsync = false;
    opts.width = 640;
    opts.height = 360;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("run_shots: no display, not even a headless one");
        return 1;
    }
    // A scratch user folder: the player's own profile and settings are never touched.
    const fs::path scratch = fs::temp_directory_path() / format("fernwhisk_run_shots_%d", static_cast<int>(::getpid()));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    int code = 0;
    {
        App shots(app.options(), Files(app.files().root(), scratch));
        code = play(shots, *display, out, args);
    }
    fs::remove_all(scratch, ec);
    return code;
}

}  // namespace fw
