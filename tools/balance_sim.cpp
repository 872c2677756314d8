// BalanceSim: an autopilot plays complete runs and one "SIM " line of JSON is
// printed per run (see balance_sim.hpp for the arguments).
//
// The tool keeps the player's own profile out of it: before the first run the
// profile store is pointed at a scratch file of this process in the user
// folder, every run starts from the default profile, and the scratch file is
// deleted once the App has flushed it on the way out.
//
// `ts` is the base of the tree's time scale; the effects' hit-stop and slow
// motion multiply it (they only write the effects factor), so a run at ts=8
// still feels its hit-stops, just eight times faster. The scale the tree gets
// stops at the most ticks the main loop runs in one frame: above that the
// ticks would be dropped while the frame clocks (timers, tweens, the heroes'
// frame work) kept the full scale, and the simulation would fall out of step
// with them. Headless frames do not wait, so this costs no speed.

#include "tools/balance_sim.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>

#include "app/app.hpp"
#include "contracts/damage.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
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
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "tools/tool.hpp"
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

Var reals(const std::vector<double>& list, bool snap) {
    Var out = Var::array();
    for (double v : list) out.push_back(snap ? snap_tenth(v) : v);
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
    }

protected:
    void _process(double) override {
        if (_wait > 0 && --_wait == 0) _next_run();
    }
    void _physics_process(double dt) override { _autopilot(dt); }

private:
    struct Record {
        std::vector<double> lv_t, mb_t, stage_t;
        std::vector<double> dmg, ehp, ecount, xp;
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
        if (g.run_time > _a.cap) {
            g.end_run("timeout");
            return;
        }
        _decide_t -= dt;
        if (_decide_t > 0.0) return;
        _decide_t = 0.3 - 0.25 * _a.skill;
        Player* p = scene->player();
        if (!p || p->dead) return;
        p->set_move_vector(_steer(*scene, *p));
        if (_a.skill >= 0.5 && p->skill_cd_left <= 0.0 && _near >= 4) p->use_skill();
    }

    Vec2 _steer(RunScene& scene, const Player& p) {
        const Vec2 me = p.position();
        const double skill = _a.skill;
        Vec2 flee;
        _near = 0;
        for (int32_t id : scene.sim().enemies().ids()) {
            const EnemyState* e = scene.sim().enemies().find(id);
            if (!e) continue;
            const bool big = (e->flags & (EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS)) != 0;
            const double r = 30.0 + 40.0 * skill + (big ? 2.0 : 1.0) * e->radius;
            const Vec2 away = me - e->pos;
            const double l = away.length();
            if (l <= 0.01 || l >= r) continue;
            const double f = (1.0 - l / r) * (1.0 - l / r) * (big ? 3.0 : 1.0);
            flee = flee + away * (f / l);
            ++_near;
        }
        const double dodge_r = 50.0 * skill;
        auto dodge = [&](Vec2 pos, Vec2 vel) {
            const Vec2 away = me - pos;
            const double l = away.length();
            if (l <= 0.01 || l >= dodge_r) return;
            const Vec2 dir = vel.normalized();
            Vec2 side{-dir.y, dir.x};
            if (side.x * away.x + side.y * away.y < 0.0) side = side * -1.0;
            flee = flee + (away * (1.0 / l) + side) * ((1.0 - l / 50.0) * 2.0);
        };
        for (const Proj& shot : scene.projs())
            if (shot.hostile) dodge(shot.pos, shot.vel);
        // Shots fired by enemies fly on their own, outside the pool.
        for (const auto& ref : scene.enemy_shots())
            if (const EnemyShot* shot = ref.get()) dodge(shot->position(), shot->vel);

        const double reach = 160.0 + 100.0 * skill;
        const bool hurt = p.hp < 0.5 * p.max_hp;
        std::optional<Vec2> target;
        double best = 0.0;
        auto consider = [&](Vec2 at, double weight) {
            const double d = me.distance_to(at);
            if (d >= reach) return;
            const double score = d * weight;
            if (!target || score < best) {
                target = at;
                best = score;
            }
        };
        for (const Pick& pk : scene.picks())
            if (!pk.mag) consider(pk.pos, hurt && pk.kind == "heal" ? 0.4 : 1.0);
        Game& g = game();
        for (const Cont& c : scene.conts())
            if (c.closed() && g.container_cost(c.def ? c.def->id : "") <= g.seeds) consider(c.pos, 0.5);

        Vec2 goal;
        if (target) {
            const Vec2 to = *target - me;
            const double l = to.length();
            if (l > 0.0) goal = to * (1.2 / l);
        } else {
            const double a = 0.25 * g.run_time * _orbit;
            goal = Vec2{std::cos(a), std::sin(a)} * 0.4;
        }
        Vec2 move = flee * 2.5 + goal;
        if (skill < 1.0) {
            const double a = _rng.randf() * 2.0 * std::numbers::pi;
            move = move + Vec2{std::cos(a), std::sin(a)} * ((1.0 - skill) * 0.6);
        }
        const double len = move.length();
        return len <= 0.05 ? Vec2{} : move * (1.0 / len);
    }

    App& _app;
    BalanceArgs _a;
    Rng _rng;
    std::map<std::string, std::string> _evolves;
    std::string _start_weapon;
    WeakRef<RunScene> _scene;
    Record _rec;
    int64_t _k = 0;
    int _wait = 0;
    bool _ended = false;
    double _orbit = 1.0;
    double _decide_t = 0.0;
    int _near = 0;
};

}  // namespace

int tool_balance_sim(App& app, const ToolArgs& args) {
    const BalanceArgs a = read_balance_args(args);
    const Files& files = app.files();
    // A run the player left in the middle is theirs: whatever the simulated
    // runs do to the snapshot file, it is put back as it was.
    const std::optional<std::string> snapshot =
        RunScene::has_snapshot(files) ? files.read_user(RunScene::SNAP_PATH) : std::nullopt;
    const std::string name = "balance_sim_" + std::to_string(static_cast<long long>(getpid())) + ".json";
    const std::optional<fs::path> where = files.user_path(name);
    if (!where) {
        std::fprintf(stderr, "BalanceSim: no user data folder for the scratch profile\n");
        return 1;
    }
    const fs::path scratch = fs::absolute(*where);

    app.tree().set_time_scale_base(std::min(a.ts, static_cast<double>(MainLoop::MAX_TICKS_PER_FRAME)));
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
    return code;
}

}  // namespace fw
