#pragma once
// Game: the state of the current run and the run flow.
//
// It holds which hero, mode, map and seed the run has; the counters the run
// world updates each tick (stage, time, seeds, gold, gems, experience, level,
// kills, score); the loadout; the hero's stat block; the level-up queue; the
// bloom meter; and the run's seeded generator. It starts, pauses, resumes and
// ends runs, and holds the run rules that are not tied to the world: experience
// and level-ups with their offers (levelup.cpp), grants and evolutions
// (grants.cpp), container prices and loot (containers.cpp).
//
// Every random choice of these rules draws from `rng`, in a fixed order, so a
// run started with the same seed and fed the same inputs makes the same offers
// and the same loot.
//
// Game itself never stops with the game-wide pause: it is not a tree node, and
// it sets and lifts the tree's pause for the run world.
//
// The run world and the heroes are owned by the run scene. Game only borrows
// them: `world` is cleared by the scene when it goes (clear_world), and the
// heroes are held by weak references that go null when a hero is freed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/stats.hpp"
#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/rng/rng.hpp"

namespace fw {

class Data;
class Events;
class HeroLoadout;
class SceneTree;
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

    // Seconds of real time before a level-up without a chooser picks by itself.
    static constexpr double AUTO_PICK_DELAY = 0.4;
    // Luck from which a level-up shows four offers instead of three.
    static constexpr double LUCK_FOR_FOUR_OFFERS = 2.0;

    // `hosts_room` answers whether this machine hosts the co-op room it is
    // in (the online gateway knows); without it every run is hosted here. `data` is the catalogue the offers, grants,
    // containers and evolutions read; without one every item is unknown (and
    // containers still open with the default price and fallback loot).
    Game(Events& events, SceneTree& tree, RunProgression& progression, std::function<bool()> hosts_room = nullptr,
         const Data* data = nullptr);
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

    // --- Experience and level-ups (levelup.cpp) -----------------------------
    // Experience needed to go from `lvl` to lvl + 1: 8 + 6 L + 0.35 L^2,
    // truncated (14, 21, 29, 37, ...).
    static int64_t xp_for_level(int64_t lvl);
    // Adds experience (already multiplied by "xp_gain"). Ignored outside a run.
    // One call grants at most MAX_LEVELS_PER_STEP levels; experience beyond
    // them stays banked for settle_xp.
    void add_xp(int64_t n);
    // Grants the levels that banked experience still pays for, at most
    // MAX_LEVELS_PER_STEP; the run scene calls it every tick.
    void settle_xp();
    static constexpr int MAX_LEVELS_PER_STEP = 64;
    // Adds n level-ups to the pending ones (at most MAX_PENDING_LEVELUPS in
    // all) and opens the offer in RUN: a co-op client's levels come from the
    // host. Ignored outside a run.
    void queue_levelups(int64_t n);
    // A new list of n offers; changes nothing but the generator.
    Var roll_levelup_choices(int n = 3);
    // Only while a level-up is open: grants (or evolves) the offer, then ends
    // that level-up.
    void pick_levelup(const Var& choice);
    // Requests: each only announces levelup_rerolled / levelup_banished /
    // levelup_skipped; Game hears those events and acts, so a chooser, a modal
    // or a tool can ask alike.
    void reroll_levelup();
    void banish_levelup(const Var& choice);
    void skip_levelup();
    // Set by the interface while it shows a level-up chooser; without one a
    // level-up picks an offer by itself after AUTO_PICK_DELAY real seconds.
    void set_levelup_chooser(bool present) { _chooser_present = present; }
    bool has_levelup_chooser() const { return _chooser_present; }
    // Raised each time a level-up opens.
    int64_t levelup_token() const { return _levelup_token; }
    // The offers of one type the hero could take now: not banished, not an
    // evolved weapon, below its maximum, and a new item only below the cap.
    // type is "weapon", "trinket" or "critter".
    Var offer_pool(std::string_view type) const;

    // --- Grants and evolutions (grants.cpp) ---------------------------------
    // Gives one reward: "weapon", "trinket", "critter", "gold", "gems",
    // "seeds", "heal", "reroll", "xp" or "stat" ("heal" / "gold"); anything
    // else, an unknown item, a full loadout or an item at its maximum gives
    // nothing.
    void grant(std::string_view type, std::string_view id, double amount = 1.0);
    // The weapon `weapon_id` can evolve into now, or empty text.
    std::string can_evolve(std::string_view weapon_id) const;
    // Performs the evolution when can_evolve names a target.
    void evolve(std::string_view weapon_id);
    bool has_weapon(std::string_view id) const { return weapons.has(id); }

    // --- Containers (containers.cpp) ----------------------------------------
    // Seed price of the next container of that kind; at least 1, and a price
    // too large for a whole number stays at the largest one.
    int64_t container_cost(std::string_view def_id = "") const;
    // Rolls and grants the container's loot and returns the loot records
    // {type, id, amount}. The caller pays and counts the container.
    Var open_container(std::string_view def_id);

    // --- Borrowed run objects -----------------------------------------------
    WorldAPI* world() const { return _world; }
    void set_world(WorldAPI* w) { _world = w; }
    // Clears only when `w` is the world held, so a new scene that registered
    // before the old one left keeps its place.
    void clear_world(const WorldAPI* w);

    Player* player() const { return _player.get(); }
    void set_player(WeakRef<Player> p) { _player = std::move(p); }
    // The local hero's loadout operations, valid while `owner` (normally the
    // hero object itself) lives; null for no hero.
    void set_hero(const Object* owner, HeroLoadout* hero);
    HeroLoadout* hero() const { return _hero_life.expired() ? nullptr : _hero; }

    const Data* data() const { return _data; }
    void set_data(const Data* d) { _data = d; }

    // Heroes present on this machine by peer id; freed heroes read as null.
    std::map<int64_t, WeakRef<Player>> players;

    // --- Run fields (values at start_run in the comments) -------------------
    std::string hero_id;
    std::string map_id;  // left alone by start_run: the caller sets it first
    std::string mode = "solo";
    // What a start screen chose for the run ({hero, biome, map, mode, heat});
    // the results screen falls back to it for the map and the heat.
    Var run_cfg = Var::dict();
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

    Var weapons = Var::dict();    // weapon id -> level, in the order gained
    Var trinkets = Var::dict();   // trinket id -> level
    Var critters = Var::array();  // critter ids
    Var banished = Var::array();  // ids never offered again this run

    // Level-up queue, filled by the level-up rules.
    int64_t pending_levelups = 0;
    Var choices = Var::array();  // the offers open now

    double bloom = 0.0;  // 0 to 100
    bool bloom_active = false;

private:
    void _reset_counters();
    Var _build_result(std::string_view outcome) const;

    // Level-ups (levelup.cpp).
    void _open_levelup();
    // The level-ups the experience pays for, at most MAX_LEVELS_PER_STEP; how
    // many were granted.
    int _grant_levels();
    void _end_levelup();
    void _auto_pick(int64_t token);
    void _on_rerolled();
    void _on_banished(const Var& choice);
    void _on_skipped();
    int64_t _held_level(std::string_view type, std::string_view id) const;
    bool _is_evolution_result(std::string_view weapon_id) const;
    // Not held, and an evolution of it has its result weapon held.
    bool _evolved_away(std::string_view weapon_id) const;

    Events& _events;
    SceneTree& _tree;
    RunProgression& _progression;
    std::function<bool()> _hosts_room;
    const Data* _data;
    Rng _unseeded;  // for runs started without a seed

    State _state = State::MENU;
    WorldAPI* _world = nullptr;
    WeakRef<Player> _player;
    std::weak_ptr<const void> _hero_life;
    HeroLoadout* _hero = nullptr;
    Var _last_result;
    bool _chooser_present = false;
    int64_t _levelup_token = 0;
};

}  // namespace fw
