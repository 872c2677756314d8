#pragma once
// Game: the state of the current run and the run flow.
//
// It holds which hero, mode, map and seed the run has; the counters the run
// world updates each tick (stage, time, seeds, gold, gems, experience, level,
// kills, score); the loadout; the hero's stat block; the level-up queue; the
// bloom meter; and the run's seeded generator. It starts, pauses, resumes and
// ends runs; the level-up, offer, grant, container and evolution rules are
// added to it by the level-up rules.
//
// Game itself never stops with the game-wide pause: it is not a tree node, and
// it sets and lifts the tree's pause for the run world.
//
// The run world and the heroes are owned by the run scene. Game only borrows
// them: `world` is cleared by the scene when it goes (clear_world), and the
// heroes are held by weak references that go null when a hero is freed.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/stats.hpp"
#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class Events;
class SceneTree;
class Online;
class Player;
class WorldAPI;

// What a run needs of the progression service: the hero's stat block at run
// start, and the rewards of a finished run. Implemented over Meta by
// MetaProgression; tests may pass their own.
class RunProgression {
public:
    virtual ~RunProgression() = default;
    // A new block with the hero's base stats and its progression sources.
    virtual StatBlockRef build_player_stats(const std::string& hero_id) = 0;
    // Adds `rewards` to the result record and records the run in the profile;
    // does nothing to a record that already holds `rewards`.
    virtual void record_run(const Var& result) = 0;
};

class Game : public Object {
public:
    enum class State { MENU, RUN, PAUSED, LEVELUP, ENDED };
    static const char* state_name(State s);

    static constexpr int MAX_WEAPONS = 4;
    static constexpr int MAX_TRINKETS = 4;
    static constexpr int MAX_CRITTERS = 3;
    static constexpr int STAGE_COUNT = 5;  // the last stage of a run
    static constexpr int MAX_PENDING_LEVELUPS = 3;
    // Experience for the first level-up.
    static constexpr int64_t FIRST_XP_NEXT = 14;
    static constexpr int COOP_ENEMY_CAP = 250;
    static constexpr int ENEMY_CAP = 400;

    // `online` answers whether this machine hosts a co-op run; without it
    // every run is hosted here.
    Game(Events& events, SceneTree& tree, RunProgression& progression, const Online* online = nullptr);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // --- Run flow -----------------------------------------------------------
    // Works from any state. A seed of 0 draws a random 32-bit seed.
    void start_run(std::string_view hero, std::string_view run_mode = "solo", int64_t seed_value = 0);
    // Ends a run once; in MENU (no run yet) and ENDED it does nothing.
    void end_run(std::string_view outcome);
    // Only in RUN / only in PAUSED; otherwise nothing.
    void pause();
    void resume();
    // The pause key when nothing else took it: pauses in RUN, resumes in PAUSED.
    void toggle_pause();
    void next_stage();

    State state() const { return _state; }
    bool in_run() const { return _state != State::MENU && _state != State::ENDED; }

    // --- Counters -----------------------------------------------------------
    void add_seeds(int64_t n);
    // False, changing nothing, when fewer than n seeds are held.
    bool spend_seeds(int64_t n);
    void add_gold(int64_t n);

    // --- Rules that depend only on the mode ---------------------------------
    // "daily" and "weekly": the seeded challenges compared between players.
    bool competitive() const;
    int coop_enemy_cap() const;
    double bloom_mult() const { return bloom_active ? 2.0 : 1.0; }

    // The result record of the last ended run (shared with run_ended's
    // handlers); null before the first.
    const Var& last_result() const { return _last_result; }

    // --- Borrowed run objects -----------------------------------------------
    WorldAPI* world() const { return _world; }
    void set_world(WorldAPI* w) { _world = w; }
    // Clears only when `w` is the world held, so a new scene that registered
    // before the old one left keeps its place.
    void clear_world(const WorldAPI* w);

    Player* player() const { return _player.get(); }
    void set_player(WeakRef<Player> p) { _player = std::move(p); }
    // Heroes present on this machine by peer id; freed heroes read as null.
    std::map<int64_t, WeakRef<Player>> players;

    // --- Run fields (values at start_run in the comments) -------------------
    std::string hero_id;
    std::string map_id;  // left alone by start_run: the caller sets it first
    std::string mode = "solo";
    int64_t run_seed = 0;
    Rng rng;  // seeded with run_seed; its state goes into the run snapshot
    bool is_host = true;
    StatBlockRef stats;

    int64_t stage = 1;
    double run_time = 0.0;
    double stage_time = 0.0;
    int64_t seeds = 0;
    int64_t gold = 0;
    int64_t gems = 0;
    int64_t xp = 0;
    int64_t xp_next = FIRST_XP_NEXT;
    int64_t level = 1;
    int64_t kills = 0;
    int64_t score = 0;
    int64_t containers_opened = 0;
    int64_t rerolls_left = 0;
    int64_t banishes_left = 0;
    int64_t skips_left = 0;
    int64_t revives_left = 0;

    Var weapons = Var::dict();   // weapon id -> level, in the order gained
    Var trinkets = Var::dict();  // trinket id -> level
    Var critters = Var::array(); // critter ids
    Var banished = Var::array(); // ids never offered again this run

    // Level-up queue, filled by the level-up rules.
    int64_t pending_levelups = 0;
    Var choices = Var::array();  // the offers open now

    double bloom = 0.0;  // 0 to 100
    bool bloom_active = false;

private:
    void _reset_counters();
    Var _build_result(std::string_view outcome) const;

    Events& _events;
    SceneTree& _tree;
    RunProgression& _progression;
    const Online* _online;
    Rng _unseeded;  // for runs started without a seed

    State _state = State::MENU;
    WorldAPI* _world = nullptr;
    WeakRef<Player> _player;
    Var _last_result;
};

}  // namespace fw
