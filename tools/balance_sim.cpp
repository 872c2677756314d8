// BalanceSim: an autopilot plays complete runs and one "SIM " line of JSON is
// printed per run (see balance_sim.hpp for the arguments).
//
// The tool keeps the player's own profile out of it: before the first run the
// profile store is pointed at a scratch file of this process in the user
// folder, every run starts from the default profile, and the scratch file is
// deleted once the App has flushed it on the way out.
//
// The runs are played in whole frames of the game's own length, each with
// its frame work (weapons, critters, timers, tweens) and the fixed ticks it
// holds, exactly as the game plays them; the effects' hit-stop and slow
// motion act on the ticks as in the game. `ts` only says how fast that is
// played, never what happens: a headless frame never waits for the clock,
// so every `ts` plays flat out, and the same seed prints the same lines at
// ts=1, 8 or 100. (Scaling the game time instead would run up to eight
// ticks per frame while the frame work ran once, and change the runs.)
// After the last run a "SIMSPEED" line gives the game seconds played, the
// wall seconds taken and their ratio.

#include "tools/balance_sim.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/rng/rng.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "meta/meta.hpp"
#include "modes/modes.hpp"
#include "monetize/offers.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "social/social.hpp"
#include "tools/tool.hpp"
#include "ui/chest_reveal.hpp"
#include "ui/overlay.hpp"
#include "ui/router.hpp"

namespace fw {

namespace fs = std::filesystem;

// --- Rules without a running game -------------------------------------------------

BalanceArgs read_balance_args(const ToolArgs& args) {
    BalanceArgs a;
    a.hero = args.text("hero", a.hero);
    if (a.hero.empty()) a.hero = BalanceArgs{}.hero;
    a.heat = args.integer("heat", a.heat);
    a.meta = args.integer("meta", a.meta);
    a.hlevel = args.integer("hlevel", a.hlevel);
    a.runs = args.integer("runs", a.runs);
    a.map = args.text("map", a.map);
    if (a.map.empty()) a.map = BalanceArgs{}.map;
    a.seed = args.integer("seed", a.seed);
    a.ts = args.real("ts", a.ts);
    if (!std::isfinite(a.ts)) a.ts = BalanceArgs{}.ts;
    a.ts = std::max(a.ts, BalanceArgs::MIN_TS);
    a.skill = args.real("skill", a.skill);
    if (!std::isfinite(a.skill)) a.skill = BalanceArgs{}.skill;
    a.skill = std::clamp(a.skill, 0.0, 1.0);
    a.cap = args.real("cap", a.cap);
    if (!std::isfinite(a.cap)) a.cap = BalanceArgs{}.cap;
    return a;
}

double snap_tenth(double seconds) {
    return std::round(seconds * 10.0) / 10.0;
}

void add_per_minute(std::vector<double>& list, double t, double v) {
    if (!std::isfinite(t) || !std::isfinite(v)) return;
    const size_t i = t <= 0.0 ? 0 : static_cast<size_t>(std::floor(t / 60.0));
    if (list.size() <= i) list.resize(i + 1, 0.0);
    list[i] += v;
}

double levelup_offer_score(const Var& offer, const Game& game, const std::string& start_weapon,
                           const std::map<std::string, std::string>& evolves) {
    if (offer.get("evolve").as_bool()) return 1000.0;
    const std::string type = offer.get("type").as_string();
    const std::string id = offer.get("id").as_string();
    if (type == "weapon") {
        if (game.weapons.has(id)) return 300.0 + (id == start_weapon ? 50.0 : 0.0);
        return game.weapons.size() < 3 ? 200.0 : 120.0;
    }
    if (type == "trinket") {
        auto it = evolves.find(id);
        if (it != evolves.end() && game.weapons.has(it->second)) return 280.0;
        return game.trinkets.has(id) ? 150.0 : 140.0;
    }
    if (type == "critter") return 100.0;
    return 1.0;
}

int64_t hero_xp_for_level(int64_t level) {
    int64_t sum = 0;
    for (int64_t l = 1; l < std::min<int64_t>(level, Meta::HERO_MAX_LEVEL + 1); ++l) sum += Meta::hero_xp_needed(l);
    return sum;
}

int64_t buy_meta_upgrades(const Data& data, Save& save, const std::string& hero, int64_t budget) {
    Var profile = save.profile();
    if (!profile.get("hub").is_dict()) profile["hub"] = Var::dict();
    if (!profile.get("trees").is_dict()) profile["trees"] = Var::dict();
    if (!profile.get("trees").get(hero).is_dict()) profile["trees"][hero] = Var::dict();
    const auto hero_def = data.hero(hero);
    const std::vector<std::string> buildings = data.ids("hub_buildings");

    int64_t spent = 0;
    for (;;) {
        // The cheapest next step; ties keep the first found.
        std::optional<int64_t> best;
        std::string best_building, best_node;
        auto offer = [&](int64_t cost, const std::string& building, const std::string& node) {
            if (best && cost >= *best) return;
            best = cost;
            best_building = building;
            best_node = node;
        };
        for (const std::string& id : buildings) {
            const auto b = data.building(id);
            if (!b || b->category == "decor" || !b->levels.is_array()) continue;
            const int64_t lv = save.hub_level(id);
            if (lv < 0 || lv >= static_cast<int64_t>(b->levels.size())) continue;
            offer(std::max<int64_t>(b->levels.at(static_cast<size_t>(lv)).get("cost").as_int(0), 0), id, "");
        }
        if (hero_def && hero_def->tree.is_array()) {
            for (const Var& node : hero_def->tree.as_array()) {
                const std::string id = node.get("id").as_string();
                if (id.empty() || save.has_tree_node(hero, id)) continue;
                const std::string parent = node.get("parent").as_string();
                if (!parent.empty() && !save.has_tree_node(hero, parent)) continue;
                offer(std::max<int64_t>(node.get("cost").as_int(0), 0), "", id);
            }
        }
        if (!best) break;
        if (budget >= 0 && spent + *best > budget) break;
        spent += *best;
        if (!best_building.empty())
            profile["hub"][best_building] = save.hub_level(best_building) + 1;
        else
            profile["trees"][hero][best_node] = true;
    }
    save.touch();
    return spent;
}

namespace {

constexpr double PROBE_STEP = 4.0;
// How far ahead a heading is walked in thought before the hero takes it.
constexpr double PROBE_AHEAD = 40.0;

bool has_waypoint(Vec2 wp) {
    return std::isfinite(wp.x) && std::isfinite(wp.y);
}

// Whether the hero could walk `len` pixels along `dir` from where it stands,
// over ramps as it would, and jumping off a drop ledge when walking down onto
// it from raised ground.
bool walkable(const Elevation& t, Vec2 from, int hl, Vec2 dir, double len) {
    for (double s = PROBE_STEP; s <= len + 1e-9; s += PROBE_STEP) {
        const Vec2 q = from + dir * s;
        if (hl >= 2 && dir.y > 0.0 && t.code_at(q) >= Elevation::LEDGE) return true;
        if (!t.acceptable(q, hl, Elevation::PLAYER_RADIUS)) return false;
        hl = t.hl_after(q, hl);
    }
    return true;
}

// The way toward `goal` over the terrain: the ramp waypoint when the goal
// lies on another level, else the goal itself.
Vec2 over_terrain(const AutopilotView& v, Vec2 goal) {
    if (!v.terrain || !v.terrain->cur()) return goal;
    const Vec2 wp = v.terrain->route(v.me, v.hl, goal, v.terrain->hl_reset(goal));
    return has_waypoint(wp) ? wp : goal;
}

// A heading that runs into a cliff or a face. From raised ground that would
// leave the level, the hero heads for the ramp down (the way enemies route);
// otherwise, and when that is blocked too, it takes the nearest turn of the
// heading that is free, turning the way its idle walk turns on a tie, so it
// follows a face around its corner instead of pressing into it.
Vec2 around_terrain(const AutopilotView& v, Vec2 dir) {
    const Elevation* t = v.terrain;
    if (!t || !t->cur() || dir == Vec2{}) return dir;
    if (walkable(*t, v.me, v.hl, dir, PROBE_AHEAD)) return dir;
    if (v.hl >= 2 && v.hl % 2 == 0) {
        const Vec2 off = v.me + dir * PROBE_AHEAD;
        const int there = t->hl_reset(off);
        if (there / 2 < v.hl / 2) {
            const Vec2 wp = t->route(v.me, v.hl, off, there);
            if (has_waypoint(wp) && wp.distance_to(v.me) > 0.5) {
                const Vec2 to_ramp = (wp - v.me).normalized();
                if (walkable(*t, v.me, v.hl, to_ramp, std::min(PROBE_AHEAD, wp.distance_to(v.me)))) return to_ramp;
            }
        }
    }
    const double side = v.orbit >= 0.0 ? 1.0 : -1.0;
    for (int step = 1; step <= 5; ++step) {
        for (double sign : {side, -side}) {
            const Vec2 turned = dir.rotated(sign * step * std::numbers::pi / 6.0);
            if (walkable(*t, v.me, v.hl, turned, PROBE_AHEAD)) return turned;
        }
    }
    return dir;
}

}  // namespace

AutopilotMove autopilot_move(const AutopilotView& v, Rng& rng) {
    AutopilotMove out;
    const double skill = v.skill;
    Vec2 flee;
    for (const AutopilotView::Enemy& e : v.enemies) {
        const double r = 30.0 + 40.0 * skill + (e.big ? 2.0 : 1.0) * e.radius;
        const Vec2 away = v.me - e.pos;
        const double l = away.length();
        if (l <= 0.01 || l >= r) continue;
        const double f = (1.0 - l / r) * (1.0 - l / r) * (e.big ? 3.0 : 1.0);
        flee = flee + away * (f / l);
        ++out.near;
    }
    const double dodge_r = 50.0 * skill;
    for (const AutopilotView::Shot& shot : v.shots) {
        const Vec2 away = v.me - shot.pos;
        const double l = away.length();
        if (l <= 0.01 || l >= dodge_r) continue;
        const Vec2 dir = shot.vel.normalized();
        Vec2 side{-dir.y, dir.x};
        if (side.x * away.x + side.y * away.y < 0.0) side = side * -1.0;
        flee = flee + (away * (1.0 / l) + side) * ((1.0 - l / 50.0) * 2.0);
    }

    const double reach = 160.0 + 100.0 * skill;
    std::optional<Vec2> target;
    double best = 0.0;
    for (const AutopilotView::Target& t : v.targets) {
        const double d = v.me.distance_to(t.pos);
        if (d >= reach) continue;
        const double score = d * t.weight;
        if (!target || score < best) {
            target = t.pos;
            best = score;
        }
    }

    Vec2 goal;
    if (target) {
        const Vec2 to = over_terrain(v, *target) - v.me;
        const double l = to.length();
        if (l > 0.0) goal = to * (1.2 / l);
    } else {
        const double a = 0.25 * v.run_time * v.orbit;
        goal = Vec2{std::cos(a), std::sin(a)} * 0.4;
    }
    Vec2 move = flee * 2.5 + goal;
    if (skill < 1.0) {
        const double a = rng.randf() * 2.0 * std::numbers::pi;
        move = move + Vec2{std::cos(a), std::sin(a)} * ((1.0 - skill) * 0.6);
    }
    const double len = move.length();
    out.dir = len <= 0.05 ? Vec2{} : around_terrain(v, move * (1.0 / len));
    return out;
}

namespace {

Var reals(const std::vector<double>& list, bool snap) {
    Var out = Var::array();
    for (double v : list) out.push_back(snap ? snap_tenth(v) : v);
    return out;
}

// Per-minute sums over per-minute tick counts, to one decimal.
Var per_tick_mean(const std::vector<double>& sums, const std::vector<double>& ticks) {
    Var out = Var::array();
    for (size_t i = 0; i < sums.size(); ++i) {
        const double n = i < ticks.size() ? ticks[i] : 0.0;
        out.push_back(n > 0.0 ? snap_tenth(sums[i] / n) : 0.0);
    }
    return out;
}

// The tool's own node: it stays processing through the game's pauses, runs
// the runs one after another and steers the hero at every simulation tick.
class BalanceSim : public Node {
public:
    BalanceSim(App& app, BalanceArgs args) : Node("BalanceSim"), _app(app), _a(std::move(args)) {
        _rng.seed(static_cast<uint64_t>(_a.seed) * 7919u + 17u);
        set_process_mode(ProcessMode::ALWAYS);
        set_process(true);
        set_physics_process(true);
    }

    void begin() {
        const Data& data = _app.data();
        for (const auto& def : data.all("evolutions"))
            if (auto evo = std::dynamic_pointer_cast<const EvolutionDef>(def))
                if (!evo->trinket.empty()) _evolves[evo->trinket] = evo->weapon;
        _connect();
        _wait = 1;
        _wall_start = std::chrono::steady_clock::now();
    }

protected:
    void _process(double) override {
        _collect_reveals();
        if (_wait > 0 && --_wait == 0) _next_run();
    }
    void _collect_reveals() { collect_open_reveals(_app.overlay()); }
    void _physics_process(double dt) override { _autopilot(dt); }

private:
    struct Record {
        std::vector<double> lv_t, mb_t, stage_t;
        std::vector<double> dmg, ehp, ecount, xp;
        // Enemies alive at each tick and those inside the view, summed per
        // minute with the number of ticks, for the mean crowd of a minute.
        std::vector<double> alive_sum, onscreen_sum, ticks;
        std::vector<double> alive_max;
        double evo_t = -1.0;
        double boss_spawn_t = -1.0;
        double boss_kill_t = -1.0;
        int64_t meta_spent = 0;
    };

    Game& game() { return _app.game(); }
    double now() const { return _app.game().run_time; }
    bool recording() const { return _scene.get() != nullptr && !_ended; }

    void _connect() {
        Events& ev = _app.events();
        ev.levelup_choices.connect(this, [this](const Var&) { get_tree()->call_deferred([this] { _pick(); }, this); });
        ev.revive_offered.connect(this, [this] {
            get_tree()->call_deferred(
                [this] {
                    if (Player* p = game().player()) p->decline_revive();
                },
                this);
        });
        ev.run_ended.connect(this, [this](const Var& result) { _on_run_ended(result); });
        ev.level_up.connect(this, [this](int64_t) {
            if (recording()) _rec.lv_t.push_back(now());
        });
        ev.enemy_damaged.connect(this, [this](int64_t, const DamageInfo&, double dealt) {
            if (recording()) add_per_minute(_rec.dmg, now(), dealt);
        });
        ev.enemy_spawned.connect(this, [this](int64_t id, const std::string&, Vec2) { _on_spawned(id); });
        ev.xp_gained.connect(this, [this](int64_t amount, int64_t, int64_t) {
            if (recording()) add_per_minute(_rec.xp, now(), static_cast<double>(amount));
        });
        ev.weapon_evolved.connect(this, [this](const std::string&, const std::string&) {
            if (recording() && _rec.evo_t < 0.0) _rec.evo_t = now();
        });
        ev.miniboss_defeated.connect(this, [this](const std::string&) {
            if (recording()) _rec.mb_t.push_back(now());
        });
        ev.boss_spawned.connect(this, [this](const std::string&, int64_t) {
            if (recording()) _rec.boss_spawn_t = now();
        });
        ev.boss_defeated.connect(this, [this](const std::string&) {
            if (recording()) _rec.boss_kill_t = now();
        });
        ev.stage_started.connect(this, [this](int64_t) {
            if (recording()) _rec.stage_t.push_back(now());
        });
    }

    void _on_spawned(int64_t id) {
        if (!recording()) return;
        const EnemyState* st = _scene->sim().enemies().find(static_cast<int32_t>(id));
        if (!st) return;
        constexpr int NOT_PLAIN = EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS | EnemyState::FLAG_ELITE |
                                  EnemyState::AFFIX_MASK | EnemyState::FLAG_CHAMPION;
        if (st->flags & NOT_PLAIN) return;
        add_per_minute(_rec.ehp, now(), st->max_hp);
        add_per_minute(_rec.ecount, now(), 1.0);
    }

    // --- Runs ----------------------------------------------------------------------

    void _next_run() {
        if (RunScene* old = _scene.get()) {
            old->queue_free();
            _scene = {};
            _wait = 1;
            return;
        }
        if (_k >= _a.runs) {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - _wall_start).count();
            std::printf("SIMSPEED game_s=%.1f wall_s=%.3f ratio=%.1f\n", _game_s, wall,
                        wall > 0.0 ? _game_s / wall : 0.0);
            std::fflush(stdout);
            _app.request_quit(0);
            return;
        }
        ++_k;
        Save& save = _app.save();
        save.reset();
        save.set_value("modes", Var::dict({{"tutorial_done", true}}));

        _rec = Record{};
        if (_a.hlevel > 1) _app.meta().add_hero_xp(_a.hero, hero_xp_for_level(_a.hlevel));
        _rec.meta_spent = buy_meta_upgrades(_app.data(), save, _a.hero, _a.meta);

        Modes& modes = _app.modes();
        Var cfg = modes.config_for(Var::dict({{"mode", "story"}, {"map", _a.map}, {"heat", _a.heat}}));
        cfg["mode"] = _a.heat > 0 ? "dream" : "story";
        cfg["map"] = _a.map;
        cfg["heat"] = _a.heat;
        cfg["mods"] = modes._mods(cfg);
        modes._pending = cfg;

        Game& g = game();
        g.set_levelup_chooser(true);
        g.map_id = _a.map;
        // The general generator (enemy animation, the hero's own rolls) follows
        // the run's seed too, so the same arguments replay the same runs.
        _app.rng().seed(static_cast<uint64_t>(1000 * _a.seed + _k));
        g.start_run(_a.hero, "solo", 1000 * _a.seed + _k);
        _orbit = (_k % 2 == 0) ? 1.0 : -1.0;
        _decide_t = 0.0;
        _ended = false;

        auto node = _app.scenes().load(Main::RUN_SCENE);
        auto* scene = dynamic_cast<RunScene*>(node.get());
        if (!scene) {
            std::fprintf(stderr, "BalanceSim: the run scene cannot be built\n");
            _app.request_quit(1);
            return;
        }
        scene->args = Var::dict({{"map", _a.map}});
        _scene = WeakRef<RunScene>(scene);
        _app.tree().root()->add_child(std::move(node));
        if (const auto hero = _app.data().hero(_a.hero)) _start_weapon = hero->start_weapon;
    }

    void _on_run_ended(const Var& result) {
        if (!_scene.get() || _ended) return;
        _ended = true;
        Game& g = game();
        _game_s += g.run_time;
        const Var& rewards = result.get("rewards");
        Var weapons = Var::dict();
        if (g.weapons.is_dict())
            for (const auto& [id, lv] : g.weapons.as_dict()) weapons[id] = lv.as_int(0);
        Var line = Var::dict({
            {"hero", _a.hero},
            {"heat", _a.heat},
            {"meta", _a.meta},
            {"hlevel", _a.hlevel},
            {"skill", _a.skill},
            {"lv_t", reals(_rec.lv_t, true)},
            {"evo_t", _rec.evo_t < 0.0 ? -1.0 : snap_tenth(_rec.evo_t)},
            {"mb_t", reals(_rec.mb_t, true)},
            {"boss_spawn_t", _rec.boss_spawn_t < 0.0 ? -1.0 : snap_tenth(_rec.boss_spawn_t)},
            {"boss_kill_t", _rec.boss_kill_t < 0.0 ? -1.0 : snap_tenth(_rec.boss_kill_t)},
            {"stage_t", reals(_rec.stage_t, true)},
            {"dmg", reals(_rec.dmg, false)},
            {"ehp", reals(_rec.ehp, false)},
            {"ecount", reals(_rec.ecount, false)},
            {"xp", reals(_rec.xp, false)},
            {"meta_spent", _rec.meta_spent},
            {"outcome", result.get("outcome").as_string()},
            {"time", snap_tenth(g.run_time)},
            {"stage", g.stage},
            {"kills", g.kills},
            {"level", g.level},
            {"gold_run", g.gold},
            {"seeds", g.seeds},
            {"reward_gold", rewards.get("gold").as_int(0)},
            {"bp_xp", rewards.get("bp_xp").as_int(0)},
            {"hero_xp", rewards.get("hero_xp").as_int(0)},
            {"weapons", weapons},
            {"trinkets", static_cast<int64_t>(g.trinkets.size())},
            {"containers", g.containers_opened},
            // The crowd, after the documented keys.
            {"alive", per_tick_mean(_rec.alive_sum, _rec.ticks)},
            {"alive_max", reals(_rec.alive_max, false)},
            {"onscreen", per_tick_mean(_rec.onscreen_sum, _rec.ticks)},
        });
        std::printf("SIM %s\n", line.dump().c_str());
        std::fflush(stdout);
        get_tree()->call_deferred([this] { _next_run(); }, this);
    }

    // --- Level-ups -------------------------------------------------------------------

    void _pick() {
        Game& g = game();
        if (g.state() != Game::State::LEVELUP || !g.choices.is_array() || g.choices.empty()) return;
        double best = -1.0;
        Var chosen;
        for (const Var& offer : g.choices.as_array()) {
            const double s = levelup_offer_score(offer, g, _start_weapon, _evolves) + _rng.randf();
            if (s > best) {
                best = s;
                chosen = offer;
            }
        }
        g.pick_levelup(chosen);
    }

    // --- Autopilot -------------------------------------------------------------------

    void _autopilot(double dt) {
        Game& g = game();
        RunScene* scene = _scene.get();
        if (!scene || _ended || g.state() != Game::State::RUN) return;
        _sample_crowd(*scene);
        if (g.run_time > _a.cap) {
            g.end_run("timeout");
            return;
        }
        _decide_t -= dt;
        if (_decide_t > 0.0) return;
        _decide_t = 0.3 - 0.25 * _a.skill;
        Player* p = scene->player();
        if (!p || p->dead) return;
        const AutopilotMove move = autopilot_move(_view(*scene, *p), _rng);
        p->set_move_vector(move.dir);
        if (_a.skill >= 0.5 && p->skill_cd_left <= 0.0 && move.near >= 4) p->use_skill();
    }

    void _sample_crowd(RunScene& scene) {
        const double t = now();
        const Rect2 view = scene.view_rect();
        const EnemyPool& pool = scene.sim().enemies();
        double alive = 0.0, inside = 0.0;
        for (int32_t id : pool.ids()) {
            const EnemyState* e = pool.find(id);
            if (!e || e->is_dying()) continue;
            alive += 1.0;
            if (view.has_point(e->pos)) inside += 1.0;
        }
        add_per_minute(_rec.alive_sum, t, alive);
        add_per_minute(_rec.onscreen_sum, t, inside);
        add_per_minute(_rec.ticks, t, 1.0);
        add_per_minute(_rec.alive_max, t, 0.0);
        double& top = _rec.alive_max.back();
        top = std::max(top, alive);
    }

    AutopilotView _view(RunScene& scene, const Player& p) {
        AutopilotView v;
        v.me = p.position();
        v.skill = _a.skill;
        v.run_time = game().run_time;
        v.orbit = _orbit;
        v.terrain = &_app.elevation();
        v.hl = _app.elevation().p_hl();
        const EnemyPool& pool = scene.sim().enemies();
        v.enemies.reserve(pool.ids().size());
        for (int32_t id : pool.ids()) {
            const EnemyState* e = pool.find(id);
            if (!e) continue;
            v.enemies.push_back(
                {e->pos, e->radius, (e->flags & (EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS)) != 0});
        }
        for (const Proj& shot : scene.projs())
            if (shot.hostile) v.shots.push_back({shot.pos, shot.vel});
        // Shots fired by enemies fly on their own, outside the pool.
        for (const auto& ref : scene.enemy_shots())
            if (const EnemyShot* shot = ref.get()) v.shots.push_back({shot->position(), shot->vel});
        const bool hurt = p.hp < 0.5 * p.max_hp;
        for (const Pick& pk : scene.picks())
            if (!pk.mag) v.targets.push_back({pk.pos, hurt && pk.kind == "heal" ? 0.4 : 1.0});
        Game& g = game();
        for (const Cont& c : scene.conts())
            if (c.closed() && g.container_cost(c.def ? c.def->id : "") <= g.seeds) v.targets.push_back({c.pos, 0.5});
        return v;
    }

    App& _app;
    BalanceArgs _a;
    Rng _rng;
    std::map<std::string, std::string> _evolves;
    std::string _start_weapon;
    WeakRef<RunScene> _scene;
    Record _rec;
    int64_t _k = 0;
    // Run time of the finished runs, and when the first began, for SIMSPEED.
    double _game_s = 0.0;
    std::chrono::steady_clock::time_point _wall_start;
    int _wait = 0;
    bool _ended = false;
    double _orbit = 1.0;
    double _decide_t = 0.0;
};

}  // namespace

int tool_balance_sim(App& app, const ToolArgs& args) {
    const BalanceArgs a = read_balance_args(args);
    const Files& files = app.files();
    // A run the player left in the middle is theirs: whatever the simulated
    // runs do to the snapshot file, it is put back as it was.
    const std::optional<std::string> snapshot =
        RunScene::has_snapshot(files) ? files.read_user(RunScene::SNAP_PATH) : std::nullopt;
    // So are the offer targeting's log and state: simulated runs must not
    // teach it anything about the player; nor may they wait in the player's
    // queue of run reports for the server's boards.
    std::vector<std::pair<std::string, std::optional<std::string>>> targeting;
    for (const char* rel : {Offers::STATE_FILE, Offers::EVENTS_FILE, Social::PENDING_PATH})
        targeting.emplace_back(rel, files.read_user(rel));
    const std::string name = "balance_sim_" + std::to_string(static_cast<long long>(getpid())) + ".json";
    const std::optional<fs::path> where = files.user_path(name);
    if (!where) {
        std::fprintf(stderr, "BalanceSim: no user data folder for the scratch profile\n");
        return 1;
    }
    const fs::path scratch = fs::absolute(*where);

    // Whole frames of game time: `ts` never scales them (see the top).
    app.tree().set_time_scale_base(1.0);
    app.save().set_path(scratch.string());

    auto node = std::make_unique<BalanceSim>(app, a);
    BalanceSim* sim = node.get();
    app.tree().root()->add_child(std::move(node));
    sim->begin();
    const int code = app.run();

    // The App flushed the scratch profile when it was asked to quit.
    std::error_code ec;
    fs::remove(scratch, ec);
    fs::remove(fs::path(scratch.string() + ".tmp"), ec);
    fs::remove(fs::path(scratch.string() + ".bad"), ec);
    if (snapshot) {
        if (files.read_user(RunScene::SNAP_PATH) != snapshot) files.write_user(RunScene::SNAP_PATH, *snapshot);
    } else {
        RunScene::clear_snapshot(files);
    }
    for (const auto& [rel, text] : targeting) {
        if (!text) {
            files.remove_user(rel);
        } else if (files.read_user(rel) != text) {
            files.write_user(rel, *text);
        }
    }
    return code;
}

}  // namespace fw
