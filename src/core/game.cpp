#include "core/game.hpp"

#include <utility>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {

const char* Game::state_name(State s) {
    switch (s) {
        case State::MENU:
            return "MENU";
        case State::RUN:
            return "RUN";
        case State::PAUSED:
            return "PAUSED";
        case State::LEVELUP:
            return "LEVELUP";
        case State::ENDED:
            return "ENDED";
    }
    return "MENU";
}

Game::Game(Events& events, SceneTree& tree, RunProgression& progression, std::function<bool()> hosts_room,
           const Data* data)
    : _events(events), _tree(tree), _progression(progression), _hosts_room(std::move(hosts_room)), _data(data) {
    _unseeded.randomize();
    stats = StatBlock::create();
    // The level-up requests are events so that any screen or tool can make
    // them; the rules that answer them live here.
    _events.levelup_rerolled.connect(this, [this] { _on_rerolled(); });
    _events.levelup_banished.connect(this, [this](const Var& choice) { _on_banished(choice); });
    _events.levelup_skipped.connect(this, [this] { _on_skipped(); });
}

Game::~Game() = default;

void Game::_reset_counters() {
    stage = 1;
    run_time = 0.0;
    stage_time = 0.0;
    seeds = 0;
    gold = 0;
    gems = 0;
    xp = 0;
    level = 1;
    xp_next = FIRST_XP_NEXT;
    kills = 0;
    score = 0;
    containers_opened = 0;
    pending_levelups = 0;
    // Fresh containers rather than cleared ones: a record handed out with an
    // earlier event (the last offers, a snapshot) keeps its contents.
    choices = Var::array();
    bloom = 0.0;
    bloom_active = false;
    weapons = Var::dict();
    trinkets = Var::dict();
    critters = Var::array();
    banished = Var::array();
}

void Game::start_run(std::string_view hero, std::string_view run_mode, int64_t seed_value) {
    hero_id = std::string(hero);
    mode = std::string(run_mode);

    run_seed = seed_value;
    // 0 asks for a random seed, so a drawn 0 would read as "no seed" in a
    // result or snapshot: draw again.
    while (run_seed == 0) run_seed = static_cast<int64_t>(_unseeded.next_u32());
    rng.seed(static_cast<uint64_t>(run_seed));

    _reset_counters();

    stats = _progression.build_player_stats(hero_id);
    if (!stats) stats = StatBlock::create();
    rerolls_left = saturating_trunc(stats->get_stat(Stat::REROLLS));
    banishes_left = saturating_trunc(stats->get_stat(Stat::BANISHES));
    skips_left = saturating_trunc(stats->get_stat(Stat::SKIPS));
    revives_left = saturating_trunc(stats->get_stat(Stat::REVIVES));

    is_host = mode != "coop" || (_hosts_room && _hosts_room());

    _tree.set_pause(false);
    _state = State::RUN;
    _events.run_started.emit(hero_id, mode, run_seed);
}

Var Game::_build_result(std::string_view outcome) const {
    return Var::dict({
        {"outcome", outcome},
        {"win", outcome == "win"},
        {"hero", hero_id},
        {"map", map_id},
        {"mode", mode},
        {"stage", stage},
        {"time_s", run_time},
        {"score", score},
        {"seeds", seeds},
        {"kills", kills},
        {"gold", gold},
        {"gems", gems},
        {"level", level},
        {"run_seed", run_seed},
    });
}

void Game::end_run(std::string_view outcome) {
    // A run ends once; and before the first run there is nothing to end, so a
    // stray quit from a menu records no phantom run.
    if (!in_run()) return;
    _state = State::ENDED;
    _tree.set_pause(false);
    Var result = _build_result(outcome);
    _last_result = result;
    _progression.record_run(result);
    _events.run_ended.emit(result);
}

void Game::pause() {
    if (_state != State::RUN) return;
    _state = State::PAUSED;
    _tree.set_pause(true);
    _events.run_paused.emit();
}

void Game::resume() {
    if (_state != State::PAUSED) return;
    _state = State::RUN;
    _tree.set_pause(false);
    _events.run_resumed.emit();
    // Level-ups that came due during the pause open now.
    if (pending_levelups > 0 && _state == State::RUN) _open_levelup();
}

void Game::toggle_pause() {
    if (_state == State::RUN) {
        pause();
    } else if (_state == State::PAUSED) {
        resume();
    }
}

void Game::next_stage() {
    stage = saturating_add(stage, 1);
    stage_time = 0.0;
    _events.stage_started.emit(stage);
}

void Game::add_seeds(int64_t n) {
    seeds = saturating_add(seeds, n);
    _events.seeds_changed.emit(seeds);
}

bool Game::spend_seeds(int64_t n) {
    if (seeds < n) return false;
    seeds -= n;
    _events.seeds_changed.emit(seeds);
    return true;
}

void Game::add_gold(int64_t n) {
    gold = saturating_add(gold, n);
    _events.gold_changed.emit(gold);
}

bool Game::competitive() const {
    return mode == "daily" || mode == "weekly";
}

int Game::coop_enemy_cap() const {
    return (mode == "coop" || competitive()) ? COOP_ENEMY_CAP : ENEMY_CAP;
}

void Game::clear_world(const WorldAPI* w) {
    if (_world == w) _world = nullptr;
}

void Game::set_hero(const Object* owner, HeroLoadout* hero) {
    if (!owner || !hero) {
        _hero_life.reset();
        _hero = nullptr;
        return;
    }
    _hero_life = owner->lifetime();
    _hero = hero;
}

}  // namespace fw
