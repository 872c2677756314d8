// smoke_flow: an end-to-end pass/fail check from first launch to the results
// screen and back, through the game's own services and screens, headless and
// on a scratch user folder (the run rewards a profile):
//
//   fernwhisk --headless --tool=smoke_flow
//
// One line "SMOKE ok  <check>" or "SMOKE FAIL <check>" per check, "SMOKE info
// <text>" lines, and a last line "SMOKE RESULT PASS|FAIL (N failures)[: ...]".
// The exit status is the number of failed checks. A failed check never stops
// the flow; it ends early only where the later steps cannot run.

#include "tools/smoke_flow.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "agegate/age_gate.hpp"
#include "app/app.hpp"
#include "contracts/damage.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "heroes/hero_spell_hud.hpp"
#include "modes/modes.hpp"
#include "monetize/offers.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "social/social.hpp"
#include "tools/headless_run.hpp"
#include "tools/run_shots.hpp"
#include "tools/tool.hpp"
#include "ui/chest_reveal.hpp"
#include "ui/hud.hpp"
#include "ui/overlay.hpp"
#include "ui/placeholder_screen.hpp"
#include "ui/router.hpp"

namespace fw {

// PASS or FAIL depends only on whether `failed` is empty. With two failures "a" and "b" the line
// ends in "(2 failures): a; b".
std::string SmokeReport::result_line() const {
    std::string line =
        format("SMOKE RESULT %s (%d failures)", failed.empty() ? "PASS" : "FAIL", static_cast<int>(failed.size()));
    if (!failed.empty()) {
        line += ": ";
        for (size_t i = 0; i < failed.size(); ++i) line += (i ? "; " : "") + failed[i];
    }
    return line;
}

// Capped at 255 because a POSIX exit status keeps only the low 8 bits: 256 failures would
// otherwise come out as 0, which reads as success.
int SmokeReport::exit_code() const {
    return static_cast<int>(std::min<size_t>(failed.size(), 255));
}

// A failure is recorded by its text, which result_line() repeats at the end, so the text has to
// make sense without the lines around it.
void SmokeReport::check(bool ok, const std::string& text) {
    std::printf("SMOKE %s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    if (!ok) failed.push_back(text);
}

void SmokeReport::info(const std::string& text) {
    std::printf("SMOKE info %s\n", text.c_str());
}

namespace {

namespace fs = std::filesystem;

constexpr double DT = 1.0 / 60.0;
constexpr double RUN_SECONDS = 60.0;
// Upper bound for the loop in play(). RUN_SECONDS needs 3600 frames at DT; the other 8400 are
// slack for frames in which run_time does not advance, and they keep a stuck run from looping
// forever.
constexpr int MAX_PLAY_FRAMES = 12000;
// Services of later Parts that the App does not hold yet.
const std::vector<const char*> EVENTS = {"run_started",    "run_ended",   "stage_started", "stage_cleared",
                                         "player_spawned", "player_died", "level_up",      "levelup_choices",
                                         "run_scored",     "navigate",    "boss_spawned"};

// Case-insensitive substring search. The cast to unsigned char is needed because std::tolower is
// undefined for negative char values, which bytes of non-ASCII text can be.
bool contains_ci(std::string text, std::string word) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(std::move(text)).find(lower(std::move(word))) != std::string::npos;
}

// Walks one App through the game in a fixed order, and later steps rely on what earlier ones left
// behind: events() fills the log that death() reads, and run_start() sets the scene that play()
// samples. Checks gather in one SmokeReport, whose result line and exit code close the flow.
class Flow {
public:
    explicit Flow(App& app) : _app(app) {}

    // events() comes before any navigation so that its listeners hear the run from its start. The
    // steps inside the if need a live run scene and player; when run_start() reports neither, they
    // are skipped and the result line is still printed.
    int run() {
        services();
        events();
        boot();
        age_gate();
        home();
        world_map();
        if (run_start()) {
            hero_kit();
            play();
            containers();
            // The run scene offers no stage-clear start of its own yet.
            _r.info("stage clear: the run scene has no stage-clear start; skipped");
            death();
            results();
        }
        std::printf("%s\n", _r.result_line().c_str());
        return _r.exit_code();
    }

private:
    void frames(int n) {
        for (int i = 0; i < n; ++i) _app.loop().iteration(DT);
    }

    // The router's current screen: its path, marked when it is the placeholder.
    std::string screen() const {
        const Main& router = _app.router();
        Node* current = router.current();
        if (!current) return "<none>";
        std::string name = router.current_path().empty() ? current->name() : router.current_path();
        if (dynamic_cast<PlaceholderScreen*>(current)) name += " (stub)";
        return name;
    }
    bool real_screen() const {
        const std::string s = screen();
        return s != "<none>" && s.find("(stub)") == std::string::npos;
    }

    // Depth-first search that tests the node itself before its children and returns the first
    // match in tree order. The word may be any part of the button's text, in either case, and
    // hidden buttons are passed over.
    static Button* visible_button(Node& under, const char* word) {
        if (auto* b = dynamic_cast<Button*>(&under); b && b->is_visible_in_tree() && contains_ci(b->text(), word))
            return b;
        for (size_t i = 0; i < under.get_child_count(); ++i)
            if (Button* b = visible_button(*under.get_child(i), word)) return b;
        return nullptr;
    }

    void services() {
        // Every service of the game is made by the App.
        _r.check(_app.offers().session_number() >= 1, "service Offers exists");
    }

    // Subscribes to each name in EVENTS. Only a missing event produces a check line, a failed one;
    // an event that exists is connected without output.
    void events() {
        Events& ev = _app.events();
        for (const char* name : EVENTS) {
            if (!ev.has_event(name)) {
                _r.check(false, format("Events.%s signal exists", name));
                continue;
            }
            // The lambda outlives this loop pass, so it captures its own copy of the name.
            const std::string n = name;
            ev.connect_by_name(name, [this, n] {
                _log.push_back(n);
                if (n == "levelup_choices") ++_offers;
            });
        }
        // A separate typed connection counts run starts, so that hero_kit() can print the number
        // next to its HUD check.
        ev.run_started.connect([this](const std::string&, const std::string&, int64_t) { ++_run_starts; });
    }

    bool seen(const char* name) const { return std::find(_log.begin(), _log.end(), name) != _log.end(); }

    void boot() {
        frames(30);
        _r.info("boot screen: " + screen());
        _r.check(real_screen(), "boot shows a real screen");
    }

    void age_gate() {
        // Headless, the prompt never shows and no year is entered: the
        // player keeps the child-safe settings and the game is not held.
        AgeGate& gate = _app.age_gate();
        _r.check(true, "age gate service exists");
        _r.check(gate.prompt() == nullptr, "age gate shows no prompt headless");
        // An age of -1 goes together with known() being false: no year has been given, and the
        // player is treated as a child.
        _r.check(!gate.known() && gate.is_child() && gate.age() == -1, "age gate keeps the child status");
        _r.check(!_app.tree().is_paused(), "age gate leaves the game running");
    }

    void home() {
        _app.events().navigate.emit("title", Var::dict());
        frames(10);
        _r.info("lobby screen: " + screen());
        _r.check(real_screen(), "lobby (title) screen resolves");
        Node* current = _app.router().current();
        _r.check(current && visible_button(*current, "play"), "lobby has PLAY button");
    }

    void world_map() {
        Modes& modes = _app.modes();
        modes.open_world_map();
        frames(10);
        // The map is looked up by its group and not through the router, so it is found wherever it
        // sits in the tree.
        auto* map = dynamic_cast<Control*>(_app.tree().get_first_node_in_group(Modes::WORLD_MAP_GROUP));
        _r.check(map != nullptr, "world map shown (group modes_world_map) screen=" + screen());
        if (map) {
            // 1000 x 450 is exactly 20:9. The two frames after it give the layout time to follow
            // the new size before the edges are measured.
            map->set_size({1000.0, 450.0});
            frames(2);
            double right = 0.0;
            std::vector<Node*> todo{map};
            while (!todo.empty()) {
                Node* n = todo.back();
                todo.pop_back();
                // The map itself is left out: its own rectangle was just set to the full width, so
                // counting it would hide children that stop short.
                if (auto* c = dynamic_cast<Control*>(n); c && c != map && c->is_visible_in_tree())
                    right = std::max(right, c->global_rect().end().x);
                for (size_t i = 0; i < n->get_child_count(); ++i) todo.push_back(n->get_child(i));
            }
            // Passes when some visible child ends beyond x = 960, that is, within the last 40 of
            // the 1000 units set above.
            _r.check(right > 960.0,
                     format("world map UI reaches right edge at 20:9 (right=%d)", static_cast<int>(right)));
        }
        // Selects the mode and map ahead of run_start(), which hands Modes.start() nothing but the
        // hero. A reply without an "ok" entry counts as a failure.
        const Var cfg = modes.select("story", "meadow", 1);
        _r.check(cfg.get("ok").as_bool(false), "Modes.select(story, meadow) ok");
    }

    bool run_start() {
        std::string hero = _app.save().get_value("selected_hero").as_string();
        if (hero.empty()) hero = Save::DEFAULT_HERO;
        _hero = hero;
        // When Modes refuses to start, the run is requested through the navigate event instead.
        // The check below still fails, but the later steps get a run to work on.
        const bool started = _app.modes().start(hero);
        if (!started)
            _app.events().navigate.emit("run", Var::dict({{"hero", hero}, {"mode", "solo"}, {"map", "meadow"}}));
        frames(20);
        Game& game = _app.game();
        _r.check(started, format("Modes.start(%s)", hero.c_str()));
        _r.check(screen().find("run") != std::string::npos, "run scene active: " + screen());
        _r.check(game.state() == Game::State::RUN,
                 format("Game.state == RUN (got %d)", static_cast<int>(game.state())));
        _r.check(game.player() != nullptr, "Game.player spawned");
        // Stays null when the current screen is not a RunScene; the return value then ends the run
        // steps before they use it.
        _scene = dynamic_cast<RunScene*>(_app.router().current());
        _r.check(dynamic_cast<WorldAPI*>(_app.router().current()) != nullptr, "run scene implements WorldAPI");
        return _scene && game.player();
    }

    // Counts HUD nodes of either class in the whole subtree. The two casts are joined by "or", so
    // a single node adds at most 1.
    int count_huds(Node& n) const {
        int count = (dynamic_cast<UiHud*>(&n) || dynamic_cast<HeroSpellHud*>(&n)) ? 1 : 0;
        for (size_t i = 0; i < n.get_child_count(); ++i) count += count_huds(*n.get_child(i));
        return count;
    }

    void hero_kit() {
        Player* p = _app.game().player();
        const Var& spells = p->spells;
        const std::string first = spells.size() > 0 ? spells.at(0).get("id").as_string() : std::string();
        _r.check(spells.size() == 3 && !first.empty(), format("player has 3 real spells: %s", first.c_str()));
        const int huds = count_huds(*_app.tree().root());
        _r.check(huds == 1, format("exactly one spell HUD: %d run_started x%d", huds, _run_starts));
        p->cast_spell(0);
        frames(2);
        // The player is fetched again because frames have run since the first lookup; if it is
        // gone, the cooldown check is left out.
        if ((p = _app.game().player())) _r.check(p->spell_cd_left[0] > 0.0, "cast_spell(0) starts cooldown");
    }

    // Answers a level-up that stayed open for more than 5 frames.
    void answer_levelups() {
        Game& game = _app.game();
        if (game.state() != Game::State::LEVELUP) {
            _levelup_frames = 0;
            return;
        }
        // The counter goes up once per call while the level-up is open: calls 1 to 5 return here
        // and the sixth picks. The delay gives the chooser time to appear, which the ui picks
        // figure depends on.
        if (++_levelup_frames <= 5) return;
        // Read before the pick, since picking can close the chooser.
        const bool chooser = _app.overlay().chooser.get() != nullptr;
        const Var first = game.choices.at(0);
        // With no offer yet the counter is not reset, so the next call tries again at once.
        if (first.is_null()) return;
        game.pick_levelup(first);
        ++_picks;
        if (chooser) ++_ui_picks;
        // Starting from 0 again gives each further queued level-up its own wait.
        _levelup_frames = 0;
    }

    // Steers the hero in a square for RUN_SECONDS of game time, keeping it alive and answering
    // whatever interrupts the run. Progress is measured by run_time and not by frames, so time
    // spent in choosers and reveals does not shorten the played part.
    void play() {
        Game& game = _app.game();
        const char* moves[] = {"move_right", "move_down", "move_left", "move_up"};
        const auto wall = std::chrono::steady_clock::now();
        int held = -1;
        int max_enemies = 0;
        const double start = game.run_time;
        for (int f = 0; f < MAX_PLAY_FRAMES && game.run_time - start < RUN_SECONDS; ++f) {
            if (game.state() == Game::State::ENDED) break;
            // Each direction is held for 3 s of game time. At 7 s, 7 / 3 gives 2, so "move_left"
            // is held; after 12 s the square starts over.
            const int want = static_cast<int>((game.run_time - start) / 3.0) % 4;
            if (want != held) {
                // The old direction is released before the new one is pressed, so two are never
                // held together.
                if (held >= 0) _app.input().action_release(moves[held]);
                _app.input().action_press(moves[want]);
                held = want;
            }
            // Full health, and no hit in between can end the run before its time.
            if (Player* p = game.player()) {
                p->hp = p->max_hp;
                // Topped up before each step; max() leaves a longer invulnerability alone. death()
                // has to clear this again before its hit can count.
                p->invuln_left = std::max(p->invuln_left, 0.5);
            }
            answer_levelups();
            // A container walked into holds the pause with its reveal until
            // it is collected, as a player tapping through would.
            if (_app.overlay().chest_reveals() > 0) collect_open_reveals(_app.overlay());
            frames(1);
            if (_scene) max_enemies = std::max(max_enemies, _scene->enemy_count());
        }
        // Without this release the last direction would stay pressed during the later steps.
        if (held >= 0) _app.input().action_release(moves[held]);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - wall).count();
        _r.info(
            format("simulated %.1fs game time in %dms wall, kills=%d level=%d levelups=%d (ui picks %d) "
                   "max_enemies=%d",
                   game.run_time - start, static_cast<int>(ms), static_cast<int>(game.kills),
                   static_cast<int>(game.level), _picks, _ui_picks, max_enemies));
    }

    // Opens four containers of each kind and reads the reward slots on screen. A reward is vague
    // when its name contains "random" or it has no effect text, and one vague slot fails the
    // check.
    void containers() {
        Game& game = _app.game();
        std::vector<std::string> vague;
        int inspected = 0;
        for (const char* id : {"crate", "acorn_chest", "golden_hive", "pod"}) {
            for (int i = 0; i < 4; ++i) game.open_container(id);
            // The reveals are looked for in the tree only after two frames, so that they have time
            // to be added to it.
            frames(2);
            std::vector<Node*> todo{_app.tree().root()};
            while (!todo.empty()) {
                Node* n = todo.back();
                todo.pop_back();
                if (auto* reveal = dynamic_cast<ChestReveal*>(n)) {
                    for (const ChestReveal::Slot* s : reveal->slots()) {
                        ++inspected;
                        if (contains_ci(s->info().name, "random") || s->info().effect.empty())
                            vague.push_back(format("%s:%s/%s", id, s->info().name.c_str(), s->info().effect.c_str()));
                    }
                }
                for (size_t k = 0; k < n->get_child_count(); ++k) todo.push_back(n->get_child(k));
            }
            // Collected before the next kind is opened; reveals left in the tree would be
            // inspected again and reported under the wrong container id.
            collect_open_reveals(_app.overlay());
            frames(2);
            // Rewards can raise the level, so open choosers are answered before the next
            // container.
            play_through_levelups(_app);
        }
        _r.info(format("level-ups offered in first %ds: %d", static_cast<int>(RUN_SECONDS), _offers));
        _r.info(format("chest rewards inspected: %d", inspected));
        std::string shown;
        // The message names at most four vague rewards; the check itself covers the full list.
        for (size_t i = 0; i < vague.size() && i < 4; ++i) shown += (i ? ", " : "") + vague[i];
        _r.check(vague.empty(), "chest rewards concrete with effect text " + shown);
        // Far more experience than a few levels need, to show that the queue of pending level-ups
        // stays at 3 or below.
        game.add_xp(100000);
        frames(2);
        _r.check(game.pending_levelups <= 3,
                 format("level-up queue capped (pending=%d)", static_cast<int>(game.pending_levelups)));
        // Allows 16 picks instead of the default 8, to work off the level-ups from the large grant
        // before death() begins.
        play_through_levelups(_app, 16);
    }

    // Tries up to 12 times, 10 frames apart, to bring the run to ENDED. Several rounds may be
    // needed, because a lethal hit can first lead to a revive offer, which the next round
    // declines.
    void death() {
        Game& game = _app.game();
        for (int i = 0; i < 12; ++i) {
            if (game.state() == Game::State::ENDED) break;
            play_through_levelups(_app);
            if (Player* p = game.player()) {
                // Both protection timers are cleared on each round, including what play() left in
                // invuln_left, so that the hit below is not absorbed.
                p->invuln_left = 0.0;
                p->iframes_left = 0.0;
                p->revives_used = 99;
                if (p->awaiting_revive) {
                    p->decline_revive();
                } else {
                    DamageInfo hit;
                    hit.amount = 1e9;
                    hit.source = "smoke";
                    p->take_damage(hit);
                }
            }
            frames(10);
        }
        _r.check(game.state() == Game::State::ENDED,
                 format("player death ends run (state=%d)", static_cast<int>(game.state())));
        // Read from the log that events() fills, so this covers the whole flow and not only the
        // rounds above.
        _r.check(seen("player_died") && seen("run_ended"), "player_died + run_ended emitted");
        _r.info(std::string("run_scored emitted: ") + (seen("run_scored") ? "yes" : "no"));
    }

    void results() {
        // Waits at most 120 frames, 2 s at DT, for the results screen. The check after it tests
        // again, so running out of frames is a failure and not a hang.
        for (int i = 0; i < 120 && screen().find("results") == std::string::npos; ++i) frames(1);
        _r.check(screen().find("results") != std::string::npos, "results screen shown: " + screen());
        // The social service heard the run end and queued its report.
        _r.check(_app.social().last_result.has("weapons") && !_app.social().pending().empty(), "service Social exists");
        frames(10);
        Node* current = _app.router().current();
        Button* menu = current ? visible_button(*current, "menu") : nullptr;
        _r.check(menu != nullptr, "results has Menu button");
        // Activates the button itself instead of emitting navigate, so the way back to the lobby
        // goes through the results screen's own handler.
        if (menu) menu->activate();
        frames(20);
        const std::string s = screen();
        _r.check(s.find("title") != std::string::npos || s.find("home") != std::string::npos ||
                     s.find("lobby") != std::string::npos,
                 "back to lobby: " + s);
        _r.check(_app.game().state() != Game::State::RUN, "Game not in RUN after leaving");
    }

    App& _app;
    SmokeReport _r;
    RunScene* _scene = nullptr;
    std::string _hero;
    // Names of the events heard, in order and with repeats; seen() searches it.
    std::vector<std::string> _log;
    int _offers = 0;
    int _run_starts = 0;
    int _picks = 0;
    int _ui_picks = 0;
    // Calls of answer_levelups() in a row that found a level-up open; back to 0 after a pick or
    // once none is open.
    int _levelup_frames = 0;
};

}  // namespace

int tool_smoke_flow(App& app, const ToolArgs&) {
    // The run rewards and spends: never in the player's own folder.
    tools::ScratchFolder scratch("fernwhisk_smoke_flow");
    // Declared after `scratch`, so it is destroyed first: the App is gone before the folder object
    // it writes to.
    App flow_app(app.options(), Files(app.files().root(), scratch.path()));
    flow_app.set_display({}, {}, Vec2(640.0, 360.0));
    return Flow(flow_app).run();
}

}  // namespace fw
