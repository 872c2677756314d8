// ClassesTest and ClassesPreview: the hero and elite checks and the picture
// of the hero kit for the art and design documents. Both drive the real App
// (its screens, runs and services) from a script that replaces the main loop,
// on a scratch user folder, so the player's profile and run snapshot are
// never touched.
//
//   fernwhisk --headless --tool=ClassesTest -- [sim=SECONDS]
//   fernwhisk --headless --tool=ClassesPreview -- [out=PATH]
//
// ClassesTest prints "CLASSES ok  <check>" or "CLASSES FAIL <check>" per
// check as soon as it is known, a summary of the elite simulation and
// "CLASSES PASS|FAIL (<n> fails)", and exits with the number of failures
// (at most 255, so that no count reads as success). A check whose object is
// missing (no hero in the run, no class mechanic) fails, and the checks that
// need that object fail with it without running.
//
// ClassesPreview writes a 600 x 675 picture (the loadout screen of the fox
// on top, the fox among six marked elites below) to out=PATH, by default
// docs/art/classes_preview.png under the packaged root, and prints
// "PREVIEW saved".

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/stats.hpp"
#include "enemies/elites.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/text/translations.hpp"
#include "heroes/class_mechanic.hpp"
#include "heroes/heroes.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/headless_run.hpp"
#include "tools/run_shots.hpp"
#include "tools/tool.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

constexpr double DT = 1.0 / 60.0;
// The elite simulation ticks the run directly with this step, twice the app's frame step: 300
// simulated seconds take about 9000 ticks.
constexpr double SIM_STEP = 1.0 / 30.0;
constexpr double SIM_SECONDS = 300.0;
constexpr int SHOT_W = 600;
constexpr int SHOT_H = 337;
constexpr int PREVIEW_H = 675;
// Two pictures of 337 rows with one row between them: 337 + 1 + 337 = 675. SECOND_ROW must stay at
// SHOT_H + 1 for the black dividing line to remain.
constexpr int SECOND_ROW = 338;
// Upper bound for the distance of the pretended kill. A mechanic without a `near` limit falls back
// to 1e9, and half of that would put the kill absurdly far away.
constexpr double KILL_TEST_CAP = 400.0;
constexpr double MOVE_TEST_STEP = 1.5;
constexpr int EXIT_MAX = 255;

void frames(App& app, int n) {
    for (int i = 0; i < n; ++i) app.loop().iteration(DT);
}

// Keeps the catalogue's order and drops entries that are not a HeroDef, so callers never meet a
// null hero.
std::vector<std::shared_ptr<const HeroDef>> catalogue_heroes(const Data& data) {
    std::vector<std::shared_ptr<const HeroDef>> out;
    for (const auto& d : data.all("heroes"))
        if (auto h = std::dynamic_pointer_cast<const HeroDef>(d)) out.push_back(h);
    return out;
}

// Repeated ids collapse in the set. content_checks relies on that when it compares the set's size
// with the length of the spell array.
std::set<std::string> spell_ids(const HeroDef& hero) {
    std::set<std::string> out;
    if (hero.spells.is_array())
        for (const Var& s : hero.spells.as_array()) out.insert(s.get("id").as_string());
    return out;
}

// Prints and flushes each result at once, so the lines already known survive a crash in a later
// check. The failure count kept here becomes the exit status.
class Checks {
public:
    bool check(bool ok, const std::string& text) {
        std::printf("CLASSES %s %s\n", ok ? "ok  " : "FAIL", text.c_str());
        std::fflush(stdout);
        if (!ok) ++_fails;
        return ok;
    }
    // A check that needs a missing object: it fails without running.
    void skipped(const std::string& text) { check(false, text); }
    int fails() const { return _fails; }

private:
    int _fails = 0;
};

// Null whenever the router shows something other than a run, so callers must test it.
RunScene* run_of(App& app) {
    return dynamic_cast<RunScene*>(app.router().current());
}

// Each hero is compared with the heroes before it, so a spell shared by the first and the third
// hero is reported as a failure of the third.
void content_checks(App& app, Checks& c) {
    const auto heroes = catalogue_heroes(app.data());
    std::set<std::string> earlier_spells, earlier_skills;
    for (const auto& h : heroes) {
        const std::set<std::string> own = spell_ids(*h);
        const size_t count = h->spells.is_array() ? h->spells.size() : 0;
        // Catches repeats within one hero: eight entries with one id used twice give a set of
        // seven, and 7 is not 8.
        bool exclusive = own.size() == count;
        for (const std::string& id : own) exclusive = exclusive && !earlier_spells.count(id);
        c.check(count == 8 && exclusive, format("%s owns 8 exclusive spells", h->id.c_str()));
        earlier_spells.insert(own.begin(), own.end());
        const std::string skill = h->skill.get("id").as_string();
        const Var& effects = h->skill.get("effects");
        c.check(effects.is_array() && !effects.empty() && !earlier_skills.count(skill),
                format("%s skill %s own effects", h->id.c_str(), skill.c_str()));
        earlier_skills.insert(skill);
    }
    for (const auto& h : heroes) {
        const std::set<std::string> own = spell_ids(*h);
        const Var loadout = app.heroes().loadout_spells(h->id);
        // An empty loadout starts as a failure; otherwise the loop below would have nothing to
        // object to and the check would pass.
        bool only_own = !loadout.empty();
        for (const Var& s : loadout.as_array()) only_own = only_own && own.count(s.get("id").as_string());
        c.check(only_own, format("%s loadout only own spells", h->id.c_str()));
    }
}

// Gives the mechanic the stimulus its `gain` names and reports whether its value rose. For "kill"
// and "hurt" the value is read straight after the emit, so the mechanic has to react inside the
// signal. Other gains are measured over frames, after which the references passed in may no longer
// be valid.
bool mechanic_gains(App& app, Player& p, ClassMechanic& mech, const Var& rec) {
    const std::string gain = rec.get("gain").as_string();
    const double before = mech.val();
    if (gain == "kill") {
        const double far = rec.get("far").as_real(0.0);
        const double near = std::min(rec.get("near").as_real(1e9), KILL_TEST_CAP);
        // Aims halfway between the two limits: far 0 without a near limit gives (0 + 400) / 2 =
        // 200 px, far 150 gives 275 px. No enemy dies; only the event is sent.
        const double d = (far + near) / 2.0;
        app.events().enemy_killed.emit(-1, "classes_test", p.position() + Vec2{d, 0.0}, "classes_test");
        return mech.val() > before;
    }
    if (gain == "hurt") {
        app.events().player_damaged.emit(1.0, "classes_test");
        return mech.val() > before;
    }
    // A "move" meter drains while the hero stands, so the hero walks
    // (stepped along by hand, 1.5 px a frame) while it is measured.
    WeakRef<Player> ref(&p);
    // The frames below run the whole app, which may free the hero or its mechanic. Both are
    // therefore looked up again through weak references instead of using p and mech.
    WeakRef<ClassMechanic> mech_ref(&mech);
    for (int i = 0; i < 40; ++i) {
        if (Player* hero = ref.get(); hero && gain == "move")
            hero->set_position(hero->position() + Vec2{MOVE_TEST_STEP, 0.0});
        frames(app, 1);
    }
    const ClassMechanic* after = mech_ref.get();
    if (!after) return false;
    if (gain == "move" && before <= 0.0) return true;
    return after->val() > before;
}

// Opens a real run with the hero, casts its skill, then tests its class mechanic. The texts are
// built up front so that an early exit reports the dependent checks under the same names as a full
// pass.
void hero_run_checks(App& app, Checks& c, const HeroDef& h) {
    app.events().navigate.emit("run", Var::dict({{"hero", h.id}, {"mode", "solo"}, {"map", "meadow"}}));
    frames(app, 30);
    const std::string skill = h.skill.get("id").as_string();
    const Var mech_rec = h.style.get("mech");
    const std::string mech_id = mech_rec.get("id").as_string();
    const std::string gain = mech_rec.get("gain").as_string();
    const std::string cast_text = format("%s skill %s cast", h.id.c_str(), skill.c_str());
    const std::string mech_text = format("%s class mechanic %s (%s)", h.id.c_str(), mech_id.c_str(), gain.c_str());
    const std::string has_mech_text = format("%s has class mechanic", h.id.c_str());

    Player* p = app.game().player();
    // Comparing the hero's id as well rejects a player left from the run before, should the
    // navigation not have replaced it.
    if (!p || p->hero_id() != h.id) {
        c.check(false, format("%s run spawned player", h.id.c_str()));
        c.skipped(cast_text);
        c.skipped(has_mech_text);
        c.skipped(mech_text);
        return;
    }
    WeakRef<Player> ref(p);
    // The cooldown is cleared so that it cannot block the cast; a cooldown above zero afterwards
    // is the proof that the cast happened. It has to outlast the 20 frames, a third of a second.
    p->skill_cd_left = 0.0;
    p->use_skill();
    frames(app, 20);
    p = ref.get();
    // The player must still be alive as an object and still be the one the game holds; a replaced
    // player does not count as a successful cast.
    const bool cast = p && app.game().player() == p && p->hero_id() == h.id && p->skill_cd_left > 0.0;
    c.check(cast, cast_text);
    if (!p) {
        c.skipped(has_mech_text);
        c.skipped(mech_text);
        return;
    }
    auto* mech = dynamic_cast<ClassMechanic*>(p->find_child(ClassMechanic::NAME, false));
    if (!mech) {
        c.check(false, has_mech_text);
        c.skipped(mech_text);
        return;
    }
    WeakRef<ClassMechanic> mech_ref(mech);
    bool ok = mechanic_gains(app, *p, *mech, mech_rec);
    // mechanic_gains may have played frames, so both pointers are fetched again before they are
    // used.
    mech = mech_ref.get();
    p = ref.get();
    if (!mech || !p) {
        c.check(false, mech_text);
        return;
    }
    const Var& per = mech_rec.get("per_stack");
    // Gives the mechanic a value to derive stats from. One with per_stack entries must have its
    // stat source registered as soon as put returns, as no frame runs in between.
    mech->put(3.0);
    if (per.is_array() && !per.empty()) ok = ok && p->stats && p->stats->has_source(ClassMechanic::SOURCE);
    // On top of the 3 just put in, adding the full maximum reaches the limit in any case. A
    // mechanic with a burst must then have emptied itself to exactly 0.
    mech->add(mech->max());
    if (mech_rec.has("burst")) ok = ok && mech->val() == 0.0;
    const Translations& tr = app.translations();
    ok = ok && tr.has_translation(mech_rec.get("name_key").as_string()) &&
         tr.has_translation(h.style.get("tagline_key").as_string());
    c.check(ok, mech_text);
}

// What the signal handler gathers over the simulation. Most flags turn true on the first evidence,
// while all_tiered starts true and is broken by the first enemy without a proper tier.
struct EliteSeen {
    int64_t heard = 0;
    std::set<std::string> affixes;
    bool swift_fast = false;
    bool shielded = false;
    bool champion_big = false;
    bool all_tiered = true;
};

// Drives one seeded run by ticking its scene directly, and gathers evidence from elite_spawned
// meanwhile. If the run did not open, the loop is skipped and the zero counts fail the checks.
void elite_checks(App& app, Checks& c, double sim_seconds) {
    app.events().navigate.emit("run", Var::dict({{"hero", "snail"}, {"mode", "solo"}, {"map", "meadow"}, {"seed", 7}}));
    frames(app, 30);
    RunScene* scene = run_of(app);
    EliteSeen seen;
    WeakRef<RunScene> scene_ref(scene);
    // The handler holds references to locals of this function, so it must be disconnected before
    // they go. Elites that appear during the 30 frames above are not heard here, though the
    // director's own counts are read at the end.
    Connection conn = app.events().elite_spawned.connect(
        [&](int64_t id, const std::string&, const std::string& affix, bool champion) {
            ++seen.heard;
            seen.affixes.insert(affix);
            RunScene* s = scene_ref.get();
            // The enemy is looked up while the signal is being sent, so its speed, shield, radius
            // and tier must be in place before elite_spawned is emitted.
            const EnemyState* st = s ? s->sim().enemies().find(static_cast<int32_t>(id)) : nullptr;
            if (!st) return;
            if (affix == "swift" && st->speed_mul > 1.5) seen.swift_fast = true;
            if (affix == "shielded" && st->data.get("shield").as_real(0.0) > 0.0) seen.shielded = true;
            if (champion && st->def && st->radius > st->def->radius) seen.champion_big = true;
            const std::string tier = st->data.get("tier").as_string();
            if (tier != "elite" && tier != "champion") seen.all_tiered = false;
        });
    Game& game = app.game();
    double simulated = 0.0;
    int steps = 0;
    while (scene_ref.get() && simulated < sim_seconds) {
        // Level-ups are played through first, since any state other than RUN ends the loop. The
        // hero is healed before each tick so that its death does not end the simulation early.
        if (game.state() == Game::State::LEVELUP) play_through_levelups(app);
        if (game.state() != Game::State::RUN) break;
        if (Player* p = game.player()) p->hp = p->max_hp;
        scene_ref.get()->tick(SIM_STEP);
        simulated += SIM_STEP;
        // Once every 60 ticks, or 2 simulated seconds, the rest of the app gets a frame. The time
        // of that frame is not added to `simulated`.
        if (++steps % 60 == 0) frames(app, 1);
    }
    conn.disconnect();
    RunScene* s = scene_ref.get();
    const int64_t elites = s ? s->director().elites_spawned() : 0;
    const int64_t champions = s ? s->director().champions_spawned() : 0;
    std::string names;
    for (const std::string& a : seen.affixes) names += (names.empty() ? "" : ",") + a;
    std::printf("CLASSES elites=%lld champions=%lld affixes=%s sim=%.0fs\n", static_cast<long long>(elites),
                static_cast<long long>(champions), names.c_str(), simulated);
    // The thresholds do not shrink with sim=, so a much shorter simulation can fail here with
    // nothing wrong in the game.
    c.check(elites >= 5 && champions >= 1, "elites and champions spawn within 5 sim minutes");
    c.check(seen.affixes.size() >= 4 && seen.swift_fast && seen.shielded && seen.champion_big && seen.all_tiered,
            "affixes applied (swift speed, shield, champion size, name plate)");
    c.check(seen.heard >= 1, "elite_spawned emitted for view, arrows and alerts");
}

// Starts runs on Game alone, without a run screen. For each hero it compares the offer pools with
// the catalogue, then tries every evolution and expects the same outcome as for the first hero.
void offer_checks(App& app, Checks& c) {
    Game& game = app.game();
    const Data& data = app.data();
    std::string first_results;
    bool evolutions_same = true;
    bool first = true;
    for (const auto& h : catalogue_heroes(data)) {
        game.start_run(h->id, "solo", 7);
        std::set<std::string> weapons, trinkets;
        bool no_spells = true;
        // Holds the spells of all heroes, not just the current one, so another hero's spell in a
        // pool is caught too.
        const std::set<std::string> spells = [&] {
            std::set<std::string> all;
            for (const auto& x : catalogue_heroes(data)) {
                const std::set<std::string> own = spell_ids(*x);
                all.insert(own.begin(), own.end());
            }
            return all;
        }();
        for (const char* type : {"weapon", "trinket"}) {
            const Var pool = game.offer_pool(type);
            for (const Var& o : pool.as_array()) {
                const std::string id = o.get("id").as_string();
                (std::string_view(type) == "weapon" ? weapons : trinkets).insert(id);
                if (spells.count(id)) no_spells = false;
            }
        }
        // Weapons that come out of an evolution are not expected in the pool, so they are left out
        // of both the check and the printed count.
        std::set<std::string> results;
        for (const auto& e : data.all("evolutions"))
            if (auto ev = std::dynamic_pointer_cast<const EvolutionDef>(e)) results.insert(ev->result_weapon);
        size_t want_weapons = 0;
        bool all_weapons = true;
        for (const auto& w : data.all("weapons")) {
            if (results.count(w->id)) continue;
            ++want_weapons;
            all_weapons = all_weapons && weapons.count(w->id);
        }
        const auto trinket_defs = data.all("trinkets");
        bool all_trinkets = true;
        for (const auto& t : trinket_defs) all_trinkets = all_trinkets && trinkets.count(t->id);
        c.check(all_weapons && all_trinkets && no_spells,
                format("%s offered all %d weapons + %d trinkets, no spells", h->id.c_str(),
                       static_cast<int>(want_weapons), static_cast<int>(trinket_defs.size())));

        // Lists the evolution results in catalogue order, each followed by a comma, so one string
        // comparison shows whether two heroes get the same results in the same order.
        std::string concat;
        bool evolvable = true;
        for (const auto& e : data.all("evolutions")) {
            auto ev = std::dynamic_pointer_cast<const EvolutionDef>(e);
            auto w = ev ? data.get<WeaponDef>("weapons", ev->weapon) : nullptr;
            if (!w) continue;
            // Each recipe is tried alone: its weapon at top level and its trinket at 1 are set,
            // and the copies are put back afterwards. Without that, leftovers of one recipe could
            // affect the next.
            const Var weapons_before = game.weapons.deep_copy();
            const Var trinkets_before = game.trinkets.deep_copy();
            game.weapons[ev->weapon] = w->max_level;
            game.trinkets[ev->trinket] = 1;
            const std::string result = game.can_evolve(ev->weapon);
            evolvable = evolvable && !result.empty();
            concat += result + ",";
            game.weapons = weapons_before;
            game.trinkets = trinkets_before;
        }
        if (first) {
            first_results = concat;
            first = false;
        }
        evolutions_same = evolutions_same && evolvable && concat == first_results;
        game.end_run("quit");
    }
    c.check(evolutions_same, "evolutions available to every hero");
}

int classes_test(App& app, const ToolArgs& args) {
    Checks c;
    frames(app, 10);
    content_checks(app, c);
    frames(app, 10);
    for (const auto& h : catalogue_heroes(app.data())) hero_run_checks(app, c, *h);
    elite_checks(app, c, std::max(0.0, args.real("sim", SIM_SECONDS)));
    // Leaves the elite run's screen before offer_checks starts its own runs on the same Game.
    app.events().navigate.emit("title", Var::dict());
    frames(app, 2);
    offer_checks(app, c);
    std::printf("CLASSES %s (%d fails)\n", c.fails() == 0 ? "PASS" : "FAIL", c.fails());
    std::fflush(stdout);
    return std::min(c.fails(), EXIT_MAX);
}

// Two frames are played before the window is read, so that the picture shows the latest state.
// Empty when the window cannot be read.
std::optional<Image> shot(App& app, Display& display) {
    frames(app, 2);
    std::optional<Image> image = tools::window_picture(app, display);
    if (!image) return std::nullopt;
    return image->resized(SHOT_W, SHOT_H, Interpolation::LANCZOS);
}

// Normal enemies of the first stage, in catalogue order.
std::vector<std::string> first_stage_enemies(const Data& data) {
    std::vector<std::string> out;
    for (const auto& d : data.all("enemies")) {
        auto e = std::dynamic_pointer_cast<const EnemyDef>(d);
        if (e && e->tier == "normal" && e->min_stage <= 1) out.push_back(e->id);
    }
    return out;
}

int classes_preview(App& app, Display& display, const fs::path& out) {
    // The display is attached before the first frame, so the screens are drawn into the window
    // that shot reads.
    tools::attach_display(app, display);
    frames(app, 10);
    app.events().navigate.emit("heroes", Var::dict({{"hero", "fox"}}));
    frames(app, 40);
    std::optional<Image> top = shot(app, display);

    app.events().navigate.emit("run", Var::dict({{"hero", "fox"}, {"mode", "solo"}, {"map", "meadow"}, {"seed", 3}}));
    frames(app, 60);
    if (RunScene* scene = run_of(app)) {
        const Vec2 at = scene->player_pos();
        const std::vector<std::string> kinds = first_stage_enemies(app.data());
        // Without a first-stage enemy there is nothing to stand around the hero.
        for (int i = 0; i < 6 && !kinds.empty(); ++i) {
            const double a = 0.3 + 2.0 * std::numbers::pi * i / 6.0;
            // Six spots 60 degrees apart on an ellipse of 176 by 110 px, which suits the wide
            // picture. The first, at 0.3 rad, lies about 168 px right of the hero and 33 px down.
            const Vec2 spot = at + Vec2{std::cos(a) * 110.0 * 1.6, std::sin(a) * 110.0};
            const Var opts =
                Var::dict({{"flags", app.elites().flags_for(i, i == 4)}, {"hp_mult", 40.0}, {"force", true}});
            const int32_t id = scene->spawn_enemy(kinds[static_cast<size_t>(i) % kinds.size()], spot, opts);
            // Holds the enemy on its spot during the 30 frames before the picture. The lookup
            // finds nothing when the spawn failed, hence the test.
            if (EnemyState* st = scene->sim().enemies().find(id)) st->speed_mul = 0.0;
        }
    } else {
        log_error("ClassesPreview: the run did not open");
    }
    frames(app, 30);
    std::optional<Image> bottom = shot(app, display);
    if (!top || !bottom) {
        log_error("ClassesPreview: the window could not be read");
        return 1;
    }
    Image sheet = Image::create(SHOT_W, PREVIEW_H, Color::BLACK);
    sheet.blit_rect(*top, top->rect(), 0, 0);
    sheet.blit_rect(*bottom, bottom->rect(), 0, SECOND_ROW);
    // The error code only keeps this call from throwing. A folder that could not be made shows up
    // as the failed save below.
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    if (!save_png(sheet, out)) {
        log_error(format("ClassesPreview: could not write %s", out.string().c_str()));
        return 1;
    }
    log_info(format("ClassesPreview: wrote %s", out.string().c_str()));
    std::printf("PREVIEW saved\n");
    return 0;
}

}  // namespace

int tool_classes_test(App& app, const ToolArgs& args) {
    tools::ScratchFolder scratch("fernwhisk_classes_test");
    // A second App with the same options and root but its own user folder. The scratch folder is
    // declared first so that it outlives the App, which is destroyed before it.
    App run(app.options(), Files(app.files().root(), scratch.path()));
    return classes_test(run, args);
}

int tool_classes_preview(App& app, const ToolArgs& args) {
    const fs::path out = args.has("out") ? fs::absolute(args.text("out"))
                                         : fs::path(app.files().root()) / "docs/art/classes_preview.png";
    // Declared before the App that draws to it, so the display is destroyed last.
    std::unique_ptr<Display> display = tools::open_headless(640, 360);
    if (!display) {
        log_error("ClassesPreview: no display, not even a headless one");
        return 1;
    }
    tools::ScratchFolder scratch("fernwhisk_classes_preview");
    App run(app.options(), Files(app.files().root(), scratch.path()));
    return classes_preview(run, *display, out);
}

}  // namespace fw
