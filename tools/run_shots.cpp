// run_shots: plays the start of a run headless and saves eight screenshots:
// the home screen, the wardrobe on Hats with the crown bought and equipped,
// the run in play with its HUD, a boss in its first attack among one elite of
// every affix, the run with a ribbon trail and heart pops, the ultimate's
// cut-in in the middle of its slide, the level-up chooser, and the results
// screen with its cosmetic drop card.
//
//   fernwhisk --headless --tool=run_shots -- [out=DIR] [hero=ID] [seed=N] [seconds=S]
//
// The run goes through the App's own services and screens, exactly as the
// game does, on a scratch user folder so the player's profile is untouched.
// A level-up that comes on its own while the run plays is answered with its
// first card before the HUD picture, so that picture shows play. Prints
// "SHOT <name> <path>" per picture and exits 1 when one is missing, when a
// picture would show another state than its own (a chooser over the HUD, a
// dialog over the home screen, ...), or when two pictures are the same.

#include "tools/run_shots.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "cosmetics/cosmetics.hpp"
#include "cosmetics/kit.hpp"
#include "enemies/elites.hpp"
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
#include "heroes/ult_cutin.hpp"
#include "menus/home_screen.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/scratch_user.hpp"
#include "tools/tool.hpp"
#include "tools/view_capture.hpp"
#include "ui/error_overlay.hpp"
#include "ui/overlay.hpp"
#include "ui/results_screen.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
// Frames after an ultimate's cast: the band is up, the slide half done.
constexpr int ULTIMATE_FRAMES = 14;

bool has_cutin(Node& n) {
    if (dynamic_cast<UltCutin*>(&n)) return true;
    for (size_t i = 0; i < n.get_child_count(); ++i)
        if (has_cutin(*n.get_child(i))) return true;
    return false;
}

void play_frames(App& app, int n) {
    for (int i = 0; i < n; ++i) app.loop().iteration(DT);
}

class Shooter {
public:
    Shooter(App& app, Display& display, fs::path out) : _app(app), _display(display), _out(std::move(out)) {
        _app.set_display([&d = _display] { return desktop_facts(d); }, [] { return false; }, display_size(display));
    }

    void frames(int n) { play_frames(_app, n); }

    // Saves the picture even when it shows the wrong state, so that it can
    // be looked at, but then answers false.
    bool shot(ShotView view) {
        const std::string name = shot_name(view);
        const std::string wrong = shot_mismatch(_app, view);
        std::optional<Image> image = capture_view(_app, _display);
        const fs::path png = _out / (name + ".png");
        if (!image || !save_png(*image, png)) {
            log_error(format("run_shots: could not write %s", png.string().c_str()));
            return false;
        }
        std::printf("SHOT %s %s\n", name.c_str(), png.string().c_str());
        std::fflush(stdout);
        _taken.push_back({name, std::move(*image)});
        if (!wrong.empty()) {
            log_error(format("run_shots: the %s picture shows %s", name.c_str(), wrong.c_str()));
            return false;
        }
        return true;
    }

    // False when two of the pictures taken are the same, pixel for pixel.
    bool all_different() const {
        bool ok = true;
        for (size_t i = 0; i < _taken.size(); ++i)
            for (size_t j = i + 1; j < _taken.size(); ++j)
                if (_taken[i].image.width() == _taken[j].image.width() &&
                    _taken[i].image.height() == _taken[j].image.height() &&
                    _taken[i].image.bytes() == _taken[j].image.bytes()) {
                    log_error(format("run_shots: the %s and %s pictures are the same", _taken[i].name.c_str(),
                                     _taken[j].name.c_str()));
                    ok = false;
                }
        return ok;
    }

private:
    struct Taken {
        std::string name;
        Image image;
    };

    App& _app;
    Display& _display;
    fs::path _out;
    std::vector<Taken> _taken;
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
    // The home screen first, then a run of the chosen hero.
    s.frames(30);
    bool ok = s.shot(ShotView::TITLE);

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
        ok = s.shot(ShotView::WARDROBE) && ok;
        Kit::close(body);
        s.frames(2);
    }
    // A ribbon trail and a heart pop for the run.
    cos.equip("trail", "trail_rainbow");
    cos.equip("death_fx", "death_fx_hearts");
    const int64_t seed = args.integer("seed", 7);
    Var run_args = Var::dict({{"hero", Var(args.text("hero", "hedgehog"))}, {"seed", Var(seed)}});
    // The general generator (enemy behaviours, the hero's own rolls) follows
    // the seed too, so every run of the tool meets the same moments.
    app.rng().seed(static_cast<uint64_t>(seed));
    app.events().navigate.emit("run", run_args);
    s.frames(static_cast<int>(seconds * 60));
    // The run's own level-ups come whenever enough experience is picked up:
    // answer them as a player would, so the HUD picture shows play.
    // Then a moment of play, so the level-up banner has faded.
    for (int i = 0; i < 3 && app.game().state() == Game::State::LEVELUP; ++i) {
        log_info("Picking the first card of the open level-up before the HUD picture");
        play_through_levelups(app);
        s.frames(90);
    }
    ok = s.shot(ShotView::HUD) && ok;

    // A boss warns of its first attack while one elite of every affix (the
    // first a champion) closes in around the hero.
    if (auto* scene = dynamic_cast<RunScene*>(app.router().current())) {
        const Vec2 at = scene->player_pos();
        scene->spawn_enemy("brambleking", at + Vec2{-170.0, -30.0});
        s.frames(90);
        for (int i = 0; i < app.elites().affix_count(); ++i) {
            const Vec2 dir = Vec2::from_angle(2.0 * std::numbers::pi * i / 6.0 + 0.3);
            const Vec2 spot = at + Vec2{dir.x * 150.0, dir.y * 95.0};
            // Sturdy enough that the hero's weapons leave them in the picture.
            scene->spawn_enemy("grumble", spot,
                               Var::dict({{"flags", app.elites().flags_for(i, i == 0)}, {"hp_mult", 30.0}}));
        }
        s.frames(44);
        // Elites killed on the way may have brought a level-up: answer it
        // without letting the boss's warning run out.
        play_through_levelups(app);
        ok = s.shot(ShotView::ELITES) && ok;
    } else {
        log_error("run_shots: the run scene did not open");
        ok = false;
    }

    // The hero walks a few steps (the trail follows) and enemies pop around it.
    if (Player* hero = app.game().player()) {
        const Vec2 start = hero->position();
        for (int i = 0; i < 16; ++i) {
            hero->set_position(start + Vec2{-3.0 * i, 1.5 * i});
            if (i % 4 == 0) cos.death_pop(start + Vec2{40.0 - 8.0 * i, -30.0 + 5.0 * i});
            s.frames(1);
        }
        // Pickups on the way may have brought a level-up: answer it first.
        play_through_levelups(app);
        ok = s.shot(ShotView::COSMETICS) && ok;
    }

    // The ultimate, fully charged and cast: its cut-in while the portrait
    // and the title slide in.
    // A hero whose record has no ultimate has no cut-in to picture.
    Player* hero = app.game().player();
    if (hero && hero->ultimate.empty()) {
        log_warning("run_shots: the hero has no ultimate; no ultimate picture");
    } else if (hero) {
        play_through_levelups(app);
        hero->ultimate_charge = hero->ultimate_cost;
        if (!hero->cast_ultimate()) {
            log_error("run_shots: the hero's ultimate could not be cast");
            ok = false;
        }
        s.frames(ULTIMATE_FRAMES);
        ok = s.shot(ShotView::ULTIMATE) && ok;
        // The cut-in ends by itself, and a kill of the blast may open a level-up.
        s.frames(60);
        play_through_levelups(app);
    }

    // A level-up: the chooser waits for the player.
    Game& game = app.game();
    if (game.state() == Game::State::RUN) game.add_xp(game.xp_next - game.xp);
    s.frames(40);
    ok = s.shot(ShotView::LEVELUP) && ok;

    // Two drops for the results card: a new one and a duplicate.
    cos.give_drop("hat_drop_flower");
    cos.give_drop("frame_drop_vine");
    cos.give_drop("frame_drop_vine");
    game.end_run("death");
    s.frames(40);
    ok = s.shot(ShotView::RESULTS) && ok;
    ok = s.all_different() && ok;
    return ok ? 0 : 1;
}

}  // namespace

const char* shot_name(ShotView view) {
    switch (view) {
        case ShotView::TITLE:
            return "title";
        case ShotView::WARDROBE:
            return "wardrobe";
        case ShotView::HUD:
            return "hud";
        case ShotView::ELITES:
            return "elites";
        case ShotView::COSMETICS:
            return "cosmetics";
        case ShotView::LEVELUP:
            return "levelup";
        case ShotView::RESULTS:
            return "results";
        case ShotView::ULTIMATE:
            return "ultimate";
    }
    return "?";
}

std::string shot_mismatch(App& app, ShotView view) {
    Node* screen = app.router().current();
    const Game::State state = app.game().state();
    Overlay& overlay = app.overlay();
    if (app.errors().is_open()) return "the error dialog";
    switch (view) {
        case ShotView::TITLE:
        case ShotView::WARDROBE:
            if (!dynamic_cast<HomeScreen*>(screen)) return "another screen than the home screen";
            return {};
        case ShotView::HUD:
        case ShotView::ELITES:
        case ShotView::COSMETICS:
            if (!dynamic_cast<RunScene*>(screen)) return "another screen than the run";
            if (overlay.chooser.get()) return "the level-up chooser";
            if (state != Game::State::RUN) return format("the run in state %s", Game::state_name(state));
            if (overlay.modal_open()) return "a modal over the run";
            if (!overlay.hud.get()) return "the run without its HUD";
            return {};
        case ShotView::ULTIMATE:
            if (!dynamic_cast<RunScene*>(screen)) return "another screen than the run";
            if (!has_cutin(*app.tree().root())) return "the run without the ultimate's cut-in";
            return {};
        case ShotView::LEVELUP:
            if (!overlay.chooser.get() || state != Game::State::LEVELUP) return "no level-up chooser";
            return {};
        case ShotView::RESULTS:
            if (!dynamic_cast<ResultsScreen*>(screen)) return "another screen than the results";
            return {};
    }
    return {};
}

bool play_through_levelups(App& app, int max_picks) {
    Game& game = app.game();
    for (int i = 0; i < max_picks && game.state() == Game::State::LEVELUP; ++i) {
        const Var first = game.choices.at(0);
        if (first.is_null()) break;
        game.pick_levelup(first);
        play_frames(app, 2);
    }
    // The chooser leaves with a short fade; the picture is of the run alone.
    for (int i = 0; i < 60 && app.overlay().chooser.get() && game.state() == Game::State::RUN; ++i) play_frames(app, 1);
    return game.state() == Game::State::RUN && !app.overlay().chooser.get();
}

int tool_run_shots(App& app, const ToolArgs& args) {
    const fs::path out = fs::absolute(args.text("out", "run_shots"));
    return play_on_scratch_app(app, "run_shots", out,
                               [&out, &args](App& shots, Display& display) { return play(shots, display, out, args); });
}

}  // namespace fw
