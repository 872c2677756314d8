#pragma once
// SpawnDirector: decides, one stage at a time, which enemies enter the run and
// when — the stage's timeline (spawns, waves, elites, miniboss, boss), a
// trickle from a spawn budget that grows with stage time under a cap, timed
// elites (sometimes champions) — and says when the stage is over. It also
// gives the stage's enemy health and damage multipliers and container
// settings. Only the simulating machine runs it.
//
// Every random choice draws from `rng` of Game, so a seeded run replays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contracts/boss_announcements.hpp"
#include "contracts/defs.hpp"
#include "core/enemy_sim_hooks.hpp"
#include "engine/data/var.hpp"

namespace fw {

class Data;
class Events;
class Game;
class Translations;
class WorldAPI;

class SpawnDirector {
public:
    static constexpr double FIRST_ELITE_T = 30.0;
    static constexpr double DEFAULT_BASE_RATE = 1.5;
    static constexpr double DEFAULT_GROWTH = 0.01;
    static constexpr int DEFAULT_CAP = 200;
    static constexpr double CHAMPION_CHANCE = 0.12;
    static constexpr int CHAMPION_EVERY = 5;

    // A wave in progress.
    struct Wave {
        std::string enemy;
        int64_t left = 0;
        double interval = 0.2;
        double timer = 0.0;
        Var opts = Var::dict();
    };

    // `translations` gives the miniboss announcement text (its key without
    // them); `device_enemy_limit` is the quality tier's enemy limit, read at
    // each update (null: the game's own cap).
    SpawnDirector(Game& game, const Data& data, Events& events, const Translations* translations = nullptr,
                  const int* device_enemy_limit = nullptr);

    void set_world(WorldAPI* run) { _run = run; }
    void set_elites(EliteHooks* e) { _elites = e ? e : &_no_elites; }

    void load_stage(int64_t index, const std::string& map);
    void update(double dt);
    bool stage_over() const;
    void on_enemy_removed(int64_t id, int flags, const std::string& def_id);
    // A boss or miniboss brought back from a run snapshot becomes the stage's
    // own again, so its defeat still decides when the stage is over (the
    // snapshot keeps only its flags). The first of each kind is taken.
    void adopt_restored(int64_t id, int flags, const std::string& def_id);

    bool has_stage() const { return _stage != nullptr; }
    double hp_mult() const;
    double damage_mult() const;
    // {max_alive, interval, weights}.
    Var container_params() const;

    // A stage generated for an index and map that the catalogue lacks.
    static std::shared_ptr<StageDef> default_stage(int64_t index, const std::string& map);
    // The picked id for a tier ("normal", "elite", "miniboss", "boss") and a
    // wanted id; empty when the catalogue offers nothing.
    std::string pick(const std::string& tier, const std::string& wanted);

    const StageDef* stage() const { return _stage.get(); }
    const std::vector<Var>& events() const { return _events_list; }
    size_t next_ev() const { return _next_ev; }
    void set_next_ev(size_t i) { _next_ev = i; }
    double acc() const { return _acc; }
    const std::vector<Wave>& waves() const { return _waves; }
    int64_t miniboss_id() const { return _miniboss_id; }
    int64_t boss_id() const { return _boss_id; }
    bool miniboss_dead() const { return _miniboss_dead; }
    bool boss_dead() const { return _boss_dead; }
    bool needs_boss() const { return _needs_boss; }
    double elite_t() const { return _elite_t; }
    int64_t elites_spawned() const { return _elites_spawned; }
    int64_t champions_spawned() const { return _champions_spawned; }
    // The trickle cap of this moment.
    int trickle_cap() const;

    BossAnnouncements& announcements() { return _announced; }
    // Fires one timeline event now, outside the stage's schedule, exactly as
    // the schedule would (the effect capture tool stages its boss this way).
    void fire(const Var& ev) {
        if (_stage) _fire(ev);
    }

private:
    void _fire(const Var& ev);
    int64_t _spawn(const std::string& id, const Var& opts);
    void _timed_elite();
    bool _is_boss_record(const std::string& id) const;
    bool _is_normal_enemy(const std::string& id) const;

    Game& _game;
    const Data& _data;
    Events& _ev;
    const Translations* _tr;
    const int* _device_limit;
    WorldAPI* _run = nullptr;
    EliteHooks _no_elites;
    EliteHooks* _elites = &_no_elites;
    BossAnnouncements _announced;

    std::shared_ptr<const StageDef> _stage;
    std::vector<Var> _events_list;
    size_t _next_ev = 0;
    double _acc = 0.0;
    std::vector<Wave> _waves;
    int64_t _miniboss_id = 0;
    int64_t _boss_id = 0;
    bool _miniboss_dead = false;
    bool _boss_dead = false;
    bool _needs_boss = false;
    double _elite_t = FIRST_ELITE_T;
    int64_t _elites_spawned = 0;
    int64_t _champions_spawned = 0;
    int64_t _since_champion = 0;
    std::vector<std::shared_ptr<Def>> _pool;  // scratch of pick
    // The options of a plain trickle spawn: none, made once rather than at
    // every spawn.
    const Var _no_opts = Var::dict();
};

}  // namespace fw
