// RunScene: the snapshot of a solo run, written so an interrupted run can be
// picked up again, and its restore during start-up.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/camera_2d.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"

namespace fw {

namespace {

// Readers that keep the current value when a key is missing or of the wrong
// kind: a snapshot from another build restores what it can and never throws.
int64_t int_of(const Var& snap, std::string_view key, int64_t current) {
    const Var& v = snap.get(key);
    return v.is_number() ? v.as_int(current) : current;
}
double real_of(const Var& snap, std::string_view key, double current) {
    const Var& v = snap.get(key);
    return v.is_number() ? v.as_real(current) : current;
}
// Entry i of a list as a number, or the fallback.
double num_at(const Var& list, size_t i, double fallback = 0.0) {
    const Var& v = list.at(i);
    return v.is_number() ? v.as_real(fallback) : fallback;
}
Var pos_var(Vec2 p) {
    return Var::array({Var(p.x), Var(p.y)});
}

// What a snapshot may hold. A real run stays far inside every bound; past
// them the file was edited or damaged, and values like these would overflow
// the run's and the rewards' arithmetic or pay absurd amounts into the
// profile. Every bound is below 2^53, so a value survives the JSON round trip.
struct Range {
    const char* key;
    double lo;
    double hi;
    bool whole;
};
constexpr double COUNT_TOP = 1e12;               // gold, seeds, kills, score, experience
constexpr double TIME_TOP = 1e7;                 // seconds, about 115 days of play
constexpr double PLACE_TOP = 1e7;                // world units from the origin
constexpr double SEED_TOP = 9007199254740992.0;  // 2^53
constexpr Range RANGES[] = {
    {"seed", -SEED_TOP, SEED_TOP, true},
    {"stage", 1, 1000, true},
    {"stage_time", 0, TIME_TOP, false},
    {"run_time", 0, TIME_TOP, false},
    {"seeds", 0, COUNT_TOP, true},
    {"gold", 0, COUNT_TOP, true},
    {"gems", 0, COUNT_TOP, true},
    {"xp", 0, COUNT_TOP, true},
    {"xp_next", 1, COUNT_TOP, true},
    {"level", 1, 1e6, true},
    {"kills", 0, COUNT_TOP, true},
    {"score", 0, COUNT_TOP, true},
    {"opened", 0, COUNT_TOP, true},
    {"rerolls", 0, 1e6, true},
    {"banishes", 0, 1e6, true},
    {"skips", 0, 1e6, true},
    {"revives", 0, 1e6, true},
    {"hp", 0, COUNT_TOP, false},
    {"ev", 0, 1e6, true},
};
constexpr double LEVEL_TOP = 1000;   // a saved weapon or trinket level
constexpr double LIST_TOP = 100000;  // entries of a saved list
constexpr double FLAGS_TOP = 0x7fffffff;

bool within(const Var& v, double lo, double hi, bool whole_number) {
    const double d = v.as_real();
    if (!std::isfinite(d) || d < lo || d > hi) return false;
    return !whole_number || d == std::floor(d);
}

// The first entry of list `key` whose numbers (the fields after its leading
// id, in order) leave their ranges, described; empty when every entry is fine.
std::string entry_problem(const Var& list, const char* key, std::initializer_list<Range> fields) {
    if (static_cast<double>(list.size()) > LIST_TOP) return format("\"%s\" holds %zu entries", key, list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const Var& e = list.at(i);
        if (!e.is_array()) continue;
        size_t at = 0;
        for (const Range& r : fields) {
            ++at;
            if (at >= e.size() || !e.at(at).is_number()) continue;
            if (!within(e.at(at), r.lo, r.hi, r.whole))
                return format("\"%s\" entry %zu has %s %g", key, i, r.key, e.at(at).as_real());
        }
    }
    return {};
}

}  // namespace

std::string RunScene::snapshot_problem(const Var& snap) {
    if (!snap.is_dict()) return "not a JSON object";
    // A key of another kind (or missing) keeps the start-up's value; a number
    // outside its range refuses the whole snapshot.
    for (const Range& r : RANGES) {
        const Var& v = snap.get(r.key);
        if (v.is_number() && !within(v, r.lo, r.hi, r.whole))
            return format("\"%s\" is %g, outside %g..%g", r.key, v.as_real(), r.lo, r.hi);
    }
    for (const char* key : {"weapons", "trinkets"}) {
        const Var& held = snap.get(key);
        if (!held.is_dict()) continue;
        if (static_cast<double>(held.size()) > LIST_TOP) return format("\"%s\" holds %zu entries", key, held.size());
        for (const auto& [id, level] : held.as_dict())
            if (level.is_number() && !within(level, 0, LEVEL_TOP, true))
                return format("\"%s\" gives %s the level %g", key, id.c_str(), level.as_real());
    }
    for (const char* key : {"critters", "banished"})
        if (static_cast<double>(snap.get(key).size()) > LIST_TOP)
            return format("\"%s\" holds %zu entries", key, snap.get(key).size());
    if (const Var& pos = snap.get("pos"); pos.is_array()) {
        for (size_t i = 0; i < pos.size() && i < 2; ++i)
            if (pos.at(i).is_number() && !within(pos.at(i), -PLACE_TOP, PLACE_TOP, false))
                return format("\"pos\" is outside the world (%g)", pos.at(i).as_real());
    }
    const Range place_x{"x", -PLACE_TOP, PLACE_TOP, false};
    const Range place_y{"y", -PLACE_TOP, PLACE_TOP, false};
    std::string why = entry_problem(snap.get("enemies"), "enemies",
                                    {place_x, place_y, {"hp", 0, COUNT_TOP, false}, {"flags", 0, FLAGS_TOP, true}});
    if (why.empty())
        why = entry_problem(snap.get("picks"), "picks", {place_x, place_y, {"amount", 0, COUNT_TOP, false}});
    if (why.empty()) why = entry_problem(snap.get("conts"), "conts", {place_x, place_y});
    return why;
}

bool RunScene::has_snapshot(const Files& files) {
    return files.user_exists(SNAP_PATH);
}

void RunScene::clear_snapshot(const Files& files) {
    if (files.user_exists(SNAP_PATH)) files.remove_user(SNAP_PATH);
}

bool RunScene::save_snapshot() {
    if (!_s.files) return false;
    // Files writes a temporary file and renames it over the old one, so an
    // interrupted write keeps the previous snapshot.
    const bool written = _s.files->write_user(SNAP_PATH, export_state().dump());
    // Said once for each run of failures (a full disk would fail every ten
    // seconds), and again after a write has gone through.
    if (!written && !_snapshot_failing)
        log_warning(format("RunScene: could not write %s; an interrupted run resumes from the last snapshot written",
                           SNAP_PATH));
    _snapshot_failing = !written;
    return written;
}

Var RunScene::export_state() const {
    const Game& g = _s.game;
    Var s = Var::dict();
    s["hero"] = Var(g.hero_id);
    s["map"] = Var(g.map_id);
    s["mode"] = Var(g.mode);
    s["seed"] = Var(g.run_seed);
    s["stage"] = Var(g.stage);
    s["stage_time"] = Var(g.stage_time);
    s["run_time"] = Var(g.run_time);
    s["seeds"] = Var(g.seeds);
    s["gold"] = Var(g.gold);
    s["gems"] = Var(g.gems);
    s["xp"] = Var(g.xp);
    s["xp_next"] = Var(g.xp_next);
    s["level"] = Var(g.level);
    s["kills"] = Var(g.kills);
    s["score"] = Var(g.score);
    s["opened"] = Var(g.containers_opened);
    s["weapons"] = g.weapons.deep_copy();
    s["trinkets"] = g.trinkets.deep_copy();
    s["critters"] = g.critters.deep_copy();
    s["banished"] = g.banished.deep_copy();
    s["rerolls"] = Var(g.rerolls_left);
    s["banishes"] = Var(g.banishes_left);
    s["skips"] = Var(g.skips_left);
    s["revives"] = Var(g.revives_left);
    const Player* p = _live_player();
    s["hp"] = Var(p ? p->hp : 0.0);
    s["pos"] = pos_var(_player_pos);
    // Decimal text: JSON numbers are read back as reals, which would lose
    // the low bits of a 64-bit state.
    s["rng_state"] = Var(g.rng.state_text());
    s["ev"] = Var(static_cast<int64_t>(_director.next_ev()));

    Var enemies_out = Var::array();
    for (int32_t id : enemies().ids()) {
        const EnemyState* st = enemies().find(id);
        if (!st || !st->def || st->is_dying()) continue;
        enemies_out.push_back(Var::array(
            {Var(st->def->id), Var(st->pos.x), Var(st->pos.y), Var(st->hp), Var(static_cast<int64_t>(st->flags))}));
    }
    s["enemies"] = enemies_out;

    Var picks_out = Var::array();
    for (const Pick& pk : picks())
        picks_out.push_back(Var::array({Var(pk.kind), Var(pk.pos.x), Var(pk.pos.y), Var(pk.amount)}));
    s["picks"] = picks_out;

    Var conts_out = Var::array();
    for (const Cont& c : conts())
        conts_out.push_back(Var::array({Var(c.def ? c.def->id : std::string()), Var(c.pos.x), Var(c.pos.y)}));
    s["conts"] = conts_out;
    s["next_id"] = Var(static_cast<int64_t>(_sim.next_id()));
    return s;
}

void RunScene::import_state(const Var& snap) {
    if (!snap.is_dict()) return;
    Game& g = _s.game;

    // 1. Counters.
    g.stage = std::max<int64_t>(1, int_of(snap, "stage", g.stage));
    g.stage_time = real_of(snap, "stage_time", g.stage_time);
    g.run_time = real_of(snap, "run_time", g.run_time);
    g.seeds = int_of(snap, "seeds", g.seeds);
    g.gold = int_of(snap, "gold", g.gold);
    g.gems = int_of(snap, "gems", g.gems);
    g.xp = int_of(snap, "xp", g.xp);
    g.xp_next = int_of(snap, "xp_next", g.xp_next);
    g.level = int_of(snap, "level", g.level);
    g.kills = int_of(snap, "kills", g.kills);
    g.score = int_of(snap, "score", g.score);
    g.containers_opened = int_of(snap, "opened", g.containers_opened);
    g.rerolls_left = int_of(snap, "rerolls", g.rerolls_left);
    g.banishes_left = int_of(snap, "banishes", g.banishes_left);
    g.skips_left = int_of(snap, "skips", g.skips_left);
    g.revives_left = int_of(snap, "revives", g.revives_left);
    if (snap.get("banished").is_array()) {
        Var list = Var::array();
        const Var& saved = snap.get("banished");
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved.at(i).is_string()) list.push_back(saved.at(i));
        g.banished = list;
    }

    // 2. The build, one grant per level; a grant that changes nothing (an
    // unknown id, a full loadout, the maximum reached) ends that item.
    for (const auto& [kind, key, held] :
         {std::tuple{"weapon", "weapons", &g.weapons}, std::tuple{"trinket", "trinkets", &g.trinkets}}) {
        const Var& saved = snap.get(key);
        if (!saved.is_dict()) continue;
        for (const auto& [id, level] : saved.as_dict()) {
            if (!level.is_number()) continue;
            const int64_t want = level.as_int(0);
            int64_t have = held->get(id).as_int(0);
            while (have < want) {
                g.grant(kind, id);
                const int64_t now = held->get(id).as_int(0);
                if (now <= have) break;
                have = now;
            }
        }
    }
    if (const Var& saved = snap.get("critters"); saved.is_array())
        for (size_t i = 0; i < saved.size(); ++i)
            if (saved.at(i).is_string()) g.grant("critter", saved.at(i).as_string());

    // 3. The hero where it stood, with its hit points.
    if (const Var& pos = snap.get("pos"); pos.is_array() && pos.size() >= 2)
        _player_pos = Vec2(num_at(pos, 0, _player_pos.x), num_at(pos, 1, _player_pos.y));
    if (Player* p = _live_player()) {
        p->set_position(_player_pos);
        p->hp = real_of(snap, "hp", p->hp);
    }
    if (Camera2D* cam = _cam.get()) cam->set_position(_player_pos);

    // 4. The saved stage and the place in its timeline; the ground follows
    // the stage and biome on the next tick.
    _load_stage();
    const int64_t ev = int_of(snap, "ev", 0);
    _director.set_next_ev(static_cast<size_t>(std::max<int64_t>(0, ev)));

    // 5. Enemies: their maximum comes from the def and the stage's plain
    // multiplier; unknown ids are skipped and normal ones beyond the cap are
    // refused by the simulation.
    if (const Var& list = snap.get("enemies"); list.is_array()) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Var& e = list.at(i);
            if (!e.is_array() || e.size() < 5 || !e.at(0).is_string()) continue;
            Var opts = Var::dict();
            opts["hp"] = Var(num_at(e, 3, 1.0));
            const int flags = saturating_int(num_at(e, 4));
            opts["flags"] = Var(static_cast<int64_t>(flags));
            const std::string& def_id = e.at(0).as_string();
            const int32_t id = _sim.spawn(def_id, Vec2(num_at(e, 1), num_at(e, 2)), opts);
            _director.adopt_restored(id, flags, def_id);
        }
    }

    // 6. Pickups.
    if (const Var& list = snap.get("picks"); list.is_array()) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Var& pk = list.at(i);
            if (!pk.is_array() || pk.size() < 4 || !pk.at(0).is_string()) continue;
            _pickups.spawn(pk.at(0).as_string(), Vec2(num_at(pk, 1), num_at(pk, 2)), num_at(pk, 3, 1.0));
        }
    }

    // 7. Containers come back closed, with new ids and without announcements.
    if (const Var& list = snap.get("conts"); list.is_array()) {
        for (size_t i = 0; i < list.size(); ++i) {
            const Var& c = list.at(i);
            if (!c.is_array() || c.size() < 3) continue;
            Cont made;
            made.id = _sim.take_id();
            made.def = _containers.def_for(c.at(0).as_string());
            made.pos = Vec2(num_at(c, 1), num_at(c, 2));
            conts().push_back(std::move(made));
        }
    }

    // 8. The run's generator continues the saved sequence.
    if (const Var& st = snap.get("rng_state"); st.is_string() && !g.rng.set_state_text(st.as_string()))
        log_warning("RunScene: the snapshot's generator state is unreadable; the run draws afresh");

    // 9. The counters the HUD shows, which it read before they were restored
    // (the level travels with the experience: the HUD takes it from Game).
    _s.events.seeds_changed.emit(g.seeds);
    _s.events.gold_changed.emit(g.gold);
    _s.events.xp_gained.emit(0, g.xp, g.xp_next);
}

}  // namespace fw
