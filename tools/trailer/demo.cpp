// trailer_demo: a hands-free run for recording a trailer, with a log of its
// moments (kills, level-ups, weapons, stages, bosses) for cutting.
//
//   fernwhisk --headless --tool=trailer_demo -- [seconds=75] [title=5] [hero=ID]
//                                               [seed=4242] [events=PATH] [boost] [window]
//
// The run plays on a scratch App and user folder, so it pays nothing into the
// player's profile and leaves no run snapshot; the log alone goes where
// events= says (by default "trailer_events.json" in the player's user data
// folder). Headless it plays in lockstep as fast as it can; with the flag
// window it opens a window with sound on the real clock, for recording.
// `boost` grants a level every 4 s. Prints "TRAILER saved PATH events=N" and
// exits 0, or "TRAILER FAIL PATH" and exits 1 when the log cannot be written.

#include "tools/trailer/demo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/settings.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/sdl/display.hpp"
#include "engine/sdl/sdl_audio.hpp"
#include "engine/sdl/sdl_input.hpp"
#include "player/player.hpp"
#include "tools/headless_run.hpp"
#include "tools/tool.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double AVOID_RADIUS = 90.0;

// The text of an option given as key=value or --key=value; empty when absent.
std::string option(const ToolArgs& args, const std::string& key) {
    if (args.has(key)) return args.text(key);
    if (args.has("--" + key)) return args.text("--" + key);
    return {};
}

double real_option(const ToolArgs& args, const std::string& key, double fallback) {
    const std::string s = option(args, key);
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    return (s.empty() || *end != '\0' || !std::isfinite(d)) ? fallback : d;
}

// Snapped to hundredths, the log's time step.
double snap(double t) {
    return std::round(t * 100.0) / 100.0;
}

}  // namespace

TrailerOptions trailer_options(const ToolArgs& args, const fs::path& default_log) {
    TrailerOptions o;
    o.seconds = std::max(0.0, real_option(args, "seconds", o.seconds));
    o.title = std::max(0.0, real_option(args, "title", o.title));
    const std::string hero = option(args, "hero");
    if (!hero.empty() && hero != "true") o.hero = hero;
    o.seed = static_cast<int64_t>(real_option(args, "seed", static_cast<double>(o.seed)));
    const std::string events = option(args, "events");
    o.events = events.empty() || events == "true" ? default_log : fs::path(events);
    o.boost = !option(args, "boost").empty();
    return o;
}

Var trailer_pick(const Var& choices) {
    if (!choices.is_array() || choices.size() == 0) return Var();
    for (size_t i = 0; i < choices.size(); ++i) {
        const Var& c = choices.at(i);
        if (c.get("evolve").as_bool(false) || c.get("type").as_string() == "weapon") return c;
    }
    return choices.at(0);
}

TrailerPilot::TrailerPilot(Game& game, Events& events, TrailerOptions options)
    : Node("TrailerPilot"), _game(game), _events(events), _o(std::move(options)) {
    set_process_mode(ProcessMode::ALWAYS);
    set_physics_process(true);
    _events.enemy_killed.connect(this,
                                 [this](int64_t, const std::string&, Vec2, const std::string&) { _note("kill"); });
    _events.level_up.connect(this, [this](int64_t) { _note("level_up"); });
    _events.boss_spawned.connect(this, [this](const std::string&, int64_t) { _note("boss_spawned"); });
    _events.boss_defeated.connect(this, [this](const std::string&) { _note("boss_defeated"); });
    _events.miniboss_defeated.connect(this, [this](const std::string&) { _note("miniboss_defeated"); });
    _events.weapon_evolved.connect(this, [this](const std::string&, const std::string&) { _note("weapon_evolved"); });
    _events.weapon_added.connect(this, [this](const std::string&, int64_t) { _note("weapon_added"); });
    _events.elite_killed.connect(this, [this](const std::string&, Vec2) { _note("elite_killed"); });
    _events.container_opened.connect(this,
                                     [this](const std::string&, int64_t, const Var&) { _note("container_opened"); });
    _events.stage_started.connect(this, [this](int64_t) { _note("stage_started"); });
    _events.player_died.connect(this, [this] { _note("player_died"); });
    _events.levelup_choices.connect(this, [this](const Var& choices) { _offer(choices); });
    _events.revive_offered.connect(this, [this] {
        if (Player* p = _game.player()) p->revive(1.0);
    });
}

void TrailerPilot::_note(const std::string& kind) {
    if (_done) return;
    _log.push_back({snap(_t), kind});
}

std::string TrailerPilot::log_json() const {
    Var events = Var::array();
    for (const Entry& e : _log) events.push_back(Var::dict({{"t", e.t}, {"k", e.k}}));
    return Var::dict({{"events", events}, {"seconds", _o.seconds}, {"title", _o.title}}).dump(1);
}

void TrailerPilot::_start() {
    _started = true;
    _note("run");
    // The run screen starts the run itself from these arguments; starting it
    // here as well would start it twice.
    _events.navigate.emit("run", Var::dict({{"hero", _o.hero}, {"mode", "solo"}, {"seed", _o.seed}}));
}

void TrailerPilot::_finish() {
    _done = true;
    if (write_file_atomic(_o.events, log_json())) {
        std::printf("TRAILER saved %s events=%zu\n", _o.events.string().c_str(), _log.size());
        _code = 0;
    } else {
        std::printf("TRAILER FAIL %s\n", _o.events.string().c_str());
        _code = 1;
    }
    std::fflush(stdout);
}

void TrailerPilot::_offer(const Var& choices) {
    if (_done || _pick_pending) return;
    Var pick = trailer_pick(choices);
    if (pick.is_null()) return;
    _pick_pending = true;
    // At the end of the frame, once the chooser that opened on this offer
    // has seen it; an offer already answered is not answered again.
    auto answer = [this, pick] {
        _pick_pending = false;
        if (_game.state() == Game::State::LEVELUP) _game.pick_levelup(pick);
    };
    if (!call_deferred(answer)) answer();
}

void TrailerPilot::_pilot(double dt) {
    Player* hero = _game.player();
    if (!hero || hero->dead) return;
    hero->heal(1000.0);
    _phase += 0.6 * dt;
    Vec2 dir = Vec2{std::cos(_phase), std::sin(0.7 * _phase)} * 0.6;
    if (WorldAPI* world = _game.world()) {
        const Vec2 at = hero->position();
        for (int32_t id : world->query_radius(at, AVOID_RADIUS)) {
            const Vec2 away = at - world->entity_pos(id);
            const double d = away.length();
            if (d <= 0.0) continue;
            dir += away.normalized() * ((AVOID_RADIUS - std::min(d, AVOID_RADIUS - 1.0)) / AVOID_RADIUS);
        }
    }
    if (dir.length() > 1.0) dir = dir.normalized();
    hero->set_move_vector(dir);
}

void TrailerPilot::step(double dt) {
    if (_done) return;
    _t += dt;
    // Sums of ticks fall a hair short of round times.
    constexpr double EPS = 1e-6;
    if (!_started && _t >= _o.title - EPS) _start();
    if (_t >= _o.seconds - EPS) {
        _finish();
        return;
    }
    if (!_started) return;
    if (_game.state() == Game::State::LEVELUP) _offer(_game.roll_levelup_choices(3));
    _pilot(dt);
    const int64_t tenths = static_cast<int64_t>(std::floor(10.0 * _t + EPS));
    // One level in each 4 s: the tenth of a second that opens the window
    // spans several ticks, but grants once.
    if (_o.boost && tenths % 40 == 0 && tenths / 40 != _last_boost_window) {
        _last_boost_window = tenths / 40;
        _game.add_xp(_game.xp_next);
    }
    if (tenths % 50 == 0) {
        if (Player* hero = _game.player(); hero && !hero->dead) {
            for (int slot = 0; slot < 3; ++slot) hero->cast_spell(slot);
            if (hero->ultimate_ratio() >= 1.0) hero->cast_ultimate();
        }
    }
}

namespace {

// The window, sound and real clock of the game itself.
int play_in_window(App& app, TrailerPilot& pilot) {
    DisplayOptions opts;
    std::unique_ptr<Display> display = Display::open(opts);
    if (!display) {
        log_error("trailer_demo: no window could be opened");
        return 1;
    }
    SdlAudio audio;
    audio.open(app.audio_mixer());
    tools::attach_display(app, *display);
    display->close_requested.connect([&app] { app.request_quit(1); });
    SdlInput sdl_input;
    display->set_event_hook([&](const SDL_Event& e) { sdl_input.process(e, app.input()); });
    Connection poll = app.frame_started.connect([&display, &app, &pilot] {
        display->poll_events();
        if (pilot.done()) app.request_quit(pilot.exit_code());
    });
    Canvas canvas(Vec2(display->logical_size().width, display->logical_size().height));
    app.loop().set_draw([&] {
        app.apply_world_colour(canvas);
        canvas.draw(*app.tree().root(), display->renderer());
    });
    app.run();
    app.loop().set_draw(nullptr);
    poll.disconnect();
    app.set_display({}, {}, Vec2(640.0, 360.0));
    audio.close();
    return pilot.done() ? pilot.exit_code() : 1;
}

// Lockstep, as fast as the machine goes; nothing is drawn.
int play_headless(App& app, TrailerPilot& pilot, double seconds) {
    app.set_display({}, {}, Vec2(640.0, 360.0));
    // Slow motion stretches game time over more frames: room for that, and
    // an end even when the tree stops ticking.
    const int64_t limit = static_cast<int64_t>((seconds + 1.0) * MainLoop::TICKS_PER_SECOND * 4.0) + 600;
    for (int64_t i = 0; i < limit && !pilot.done(); ++i) app.loop().iteration(MainLoop::TICK_DT);
    if (pilot.done()) return pilot.exit_code();
    log_error("trailer_demo: the run never reached its end time");
    return 1;
}

}  // namespace

int tool_trailer_demo(App& app, const ToolArgs& args) {
    const TrailerOptions o = trailer_options(args, app.files().user_dir() / "trailer_events.json");
    const bool window = !option(args, "window").empty();
    tools::ScratchFolder scratch("fernwhisk_trailer");
    int code = 1;
    {
        AppOptions opts = app.options();
        opts.headless = !window;
        App run(opts, Files(app.files().root(), scratch.path()));
        auto* pilot = run.tree().root()->add_child(std::make_unique<TrailerPilot>(run.game(), run.events(), o));
        code = window ? play_in_window(run, *pilot) : play_headless(run, *pilot, o.seconds);
    }
    return code;
}

}  // namespace fw
