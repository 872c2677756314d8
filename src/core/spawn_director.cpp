/*
 * Decides when a stage's enemies appear, how tough they are and when the stage is over.
 * `load_stage` comes first: it picks the stage and builds one event list sorted by time, and
 * without a stage `update` does nothing. `update` fires due events through `_fire`, drains the
 * waves these leave behind, then adds a steady trickle and timed elites, all ending in `_spawn`.
 * The ids kept for the miniboss and boss let `on_enemy_removed` mark them dead, which `stage_over`
 * reads.
 */
#include "core/spawn_director.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "contracts/enemy_state.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"
#include "engine/text/translations.hpp"

namespace fw {

namespace {

// An event without a type counts as a plain spawn, both when fired and when searched for by
// `has_type`.
std::string ev_type(const Var& ev) {
    return ev.get("type").as_string("spawn");
}

bool has_type(const std::vector<Var>& events, std::string_view type) {
    return std::any_of(events.begin(), events.end(), [&](const Var& ev) { return ev_type(ev) == type; });
}

// Stable, so events due at the same time fire in the order they were listed; an event without a
// time counts as 0.
void sort_by_time(std::vector<Var>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const Var& a, const Var& b) { return a.get("t").as_real(0.0) < b.get("t").as_real(0.0); });
}

// The event's spawn options as a record of its own.
Var opts_of(const Var& ev) {
    // A deep copy, because `_fire` writes flags and health into the options and must not alter the
    // event it passes on to listeners.
    const Var& params = ev.get("params");
    return params.is_dict() ? params.deep_copy() : Var::dict();
}

}  // namespace

// The translations and the device limit may be null. The limit is kept as a pointer and read on
// each `trickle_cap` call, so a changed setting takes effect during a stage.
SpawnDirector::SpawnDirector(Game& game, const Data& data, Events& events, const Translations* translations,
                             const int* device_enemy_limit)
    : _game(game), _data(data), _ev(events), _tr(translations), _device_limit(device_enemy_limit) {}

// Stage 1 gets difficulty 1.0, a base rate of 1.7 and a cap of 200; stage 3 gets 1.9, 2.3 and 300.
// Waves come every 14 seconds from 18 to 116, in stage 1 growing from 13 to 27 enemies. The elite
// at 100 is listed last although it is due before the last two waves, so the list relies on the
// sorting in `load_stage`.
std::shared_ptr<StageDef> SpawnDirector::default_stage(int64_t index, const std::string& map) {
    auto st = std::make_shared<StageDef>();
    const double i = static_cast<double>(index);
    st->id = "gen_" + std::to_string(index);
    st->index = index;
    st->biome = map;
    st->duration = 180.0;
    st->difficulty = 1.0 + 0.45 * (i - 1.0);
    st->spawn_budget =
        Var::dict({{"base_rate", 1.4 + 0.3 * i}, {"per_second_growth", 0.012}, {"cap", 150 + 50 * index}});
    st->containers = Var::dict({{"max_alive", 3}, {"spawn_interval", 22.0}});
    Var timeline = Var::array();
    for (int64_t j = 1; j <= 8; ++j)
        timeline.push_back(Var::dict({{"t", static_cast<double>(14 * j + 4)},
                                      {"type", "wave"},
                                      {"enemy", ""},
                                      {"count", 8 + 3 * index + 2 * j},
                                      {"interval", 0.15}}));
    timeline.push_back(Var::dict({{"t", 100.0}, {"type", "elite"}, {"count", 1}}));
    st->timeline = timeline;
    return st;
}

// Prefers a stage with this index whose biome is the map or whose id starts with it, then the
// first stage with the index on any map, then a generated one. `_stage` is therefore set on
// return.
void SpawnDirector::load_stage(int64_t index, const std::string& map) {
    _stage = nullptr;
    std::shared_ptr<const StageDef> any_map;
    auto kind = _data.defs.find("stages");
    if (kind != _data.defs.end()) {
        for (const auto& rec : kind->second) {
            auto st = std::dynamic_pointer_cast<const StageDef>(rec);
            if (!st || st->index != index) continue;
            if (!any_map) any_map = st;
            if (map.empty() || st->biome == map || st->id.starts_with(map)) {
                _stage = st;
                break;
            }
        }
    }
    if (!_stage) _stage = any_map;
    if (!_stage) _stage = default_stage(index, map);

    _events_list.clear();
    // The events are copied because the list gets extra entries below, while the stage definition
    // is shared.
    if (_stage->timeline.is_array())
        for (const Var& ev : _stage->timeline.as_array())
            if (ev.is_dict()) _events_list.push_back(ev.deep_copy());
    sort_by_time(_events_list);
    _next_ev = 0;
    _acc = 0.0;
    _waves.clear();
    // Id 0 means not spawned yet, which `stage_over` and `adopt_restored` both test for.
    _miniboss_id = _boss_id = 0;
    _miniboss_dead = _boss_dead = false;

    // Every stage gets a miniboss: for a duration of 180 it is due at 108, and a boss added below
    // at 144.
    if (!has_type(_events_list, "miniboss"))
        _events_list.push_back(Var::dict(
            {{"t", 0.6 * _stage->duration}, {"type", "miniboss"}, {"enemy", _stage->miniboss}, {"count", 1}}));

    const bool last = index >= Game::STAGE_COUNT;
    _needs_boss = last || !_stage->boss.empty();
    const bool boss_event = has_type(_events_list, "boss");
    if (last && !boss_event)
        _events_list.push_back(
            Var::dict({{"t", 0.8 * _stage->duration}, {"type", "boss"}, {"enemy", _stage->boss}, {"count", 1}}));
    // A boss that is named but has no event would never appear, so waiting for its death would
    // keep the stage from ending.
    if (!last && !_stage->boss.empty() && !boss_event) _needs_boss = false;
    // Sorted again since the added events sit at the end; `update` stops at the first event not
    // yet due and would reach them late.
    sort_by_time(_events_list);
}

// --- Multipliers -------------------------------------------------------------

double SpawnDirector::hp_mult() const {
    if (!_stage) return 1.0;
    double p = 1.0;
    if (_game.mode == "coop") p = 1.0 + 0.5 * static_cast<double>(std::max<size_t>(_game.players.size(), 1) - 1);
    return _stage->difficulty * (1.0 + 0.002 * _game.stage_time) * p;
}

// Unlike health, damage depends on neither time nor players: stage 3 at difficulty 1.9 gives 1 +
// 0.5 + 0.18 = 1.68.
double SpawnDirector::damage_mult() const {
    if (!_stage) return 1.0;
    return 1.0 + 0.25 * static_cast<double>(_stage->index - 1) + 0.2 * (_stage->difficulty - 1.0);
}

Var SpawnDirector::container_params() const {
    const Var c = _stage ? _stage->containers : Var::dict();
    const Var& weights = c.get("container");
    return Var::dict({{"max_alive", c.get("max_alive").as_int(3)},
                      {"interval", c.get("spawn_interval").as_real(22.0)},
                      {"weights", weights.is_dict() ? weights.deep_copy() : Var::dict()}});
}

// The smallest limit wins: with a stage cap of 200, a coop cap of 150 and a device limit of 120
// the result is 120, or 150 in a competitive run. In this class only the trickle in `update` obeys
// it; events, waves and timed elites do not ask.
int SpawnDirector::trickle_cap() const {
    const int64_t stage_cap = _stage ? _stage->spawn_budget.get("cap").as_int(DEFAULT_CAP) : DEFAULT_CAP;
    const int coop = _game.coop_enemy_cap();
    // Competitive runs ignore the device so that every player faces the same numbers.
    const int device = (_game.competitive() || !_device_limit) ? coop : *_device_limit;
    return static_cast<int>(std::min<int64_t>({stage_cap, coop, device}));
}

// --- Picking -------------------------------------------------------------------

bool SpawnDirector::_is_boss_record(const std::string& id) const {
    return _data.has("bosses", id);
}

// `_fire` uses this to give an ordinary enemy in an elite or miniboss role extra health; an
// unknown id counts as not normal.
bool SpawnDirector::_is_normal_enemy(const std::string& id) const {
    auto e = _data.enemy(id);
    return e && e->tier == "normal";
}

// A known wanted id is returned as it is, whatever its tier or minimum stage, and takes no random
// number. Otherwise one is drawn by weight among the records of the tier open at this stage.
std::string SpawnDirector::pick(const std::string& tier, const std::string& wanted) {
    if (!wanted.empty() && (_data.has("enemies", wanted) || _data.has("bosses", wanted))) return wanted;
    const int64_t index = _stage ? _stage->index : 1;
    const bool boss_tier = tier == "boss";
    _pool.clear();
    auto kind = _data.defs.find(boss_tier ? "bosses" : "enemies");
    if (kind != _data.defs.end()) {
        for (const auto& rec : kind->second) {
            auto* def = dynamic_cast<const EnemyDef*>(rec.get());
            if (!def || def->min_stage > index) continue;
            const bool joins =
                boss_tier ? (def->tier == "boss" || dynamic_cast<const BossDef*>(def) != nullptr) : def->tier == tier;
            if (joins) _pool.push_back(rec);
        }
    }
    // With no match any enemy will do, whatever its tier or stage, so callers must not rely on the
    // tier they asked for.
    if (_pool.empty()) {
        auto all = _data.defs.find("enemies");
        if (all != _data.defs.end()) _pool.assign(all->second.begin(), all->second.end());
    }
    // An empty id is returned when there are no enemies at all.
    if (_pool.empty()) return {};
    double total = 0.0;
    for (const auto& rec : _pool)
        if (auto* def = dynamic_cast<const EnemyDef*>(rec.get())) total += def->weight;
    // With weights 1 and 3 a roll of 0.5 gives r = 2: the first record leaves 1, the second takes
    // it to -2 and is chosen.
    double r = _game.rng.randf() * total;
    for (const auto& rec : _pool) {
        auto* def = dynamic_cast<const EnemyDef*>(rec.get());
        r -= def ? def->weight : 0.0;
        if (r <= 0.0) return rec->id;
    }
    // Reached only if rounding leaves r slightly above zero after the last record.
    return _pool.front()->id;
}

// --- Firing ----------------------------------------------------------------------

int64_t SpawnDirector::_spawn(const std::string& id, const Var& opts) {
    if (!_run) return WorldAPI::NO_ID;
    const Vec2 at = _run->random_spawn_point();
    return _run->spawn_enemy(id, at, opts);
}

void SpawnDirector::_fire(const Var& ev) {
    const std::string type = ev_type(ev);
    const std::string enemy = ev.get("enemy").as_string();
    const int64_t count = ev.get("count").as_int(1);
    if (type == "spawn") {
        const Var opts = opts_of(ev);
        // Each enemy is picked anew, so one event may mix kinds, whereas a wave picks once and
        // repeats that enemy.
        for (int64_t k = 0; k < count; ++k) _spawn(pick("normal", enemy), opts);
    } else if (type == "wave") {
        Wave w;
        w.enemy = pick("normal", enemy);
        w.left = count;
        w.interval = ev.get("interval").as_real(0.2);
        w.opts = opts_of(ev);
        _waves.push_back(std::move(w));
    } else if (type == "elite") {
        for (int64_t k = 0; k < count; ++k) {
            const std::string id = pick("elite", enemy);
            Var opts = opts_of(ev);
            // Set after the copy, so these values win over flags or health given in the event's
            // own params.
            opts["flags"] = EnemyState::FLAG_ELITE;
            opts["hp_mult"] = hp_mult() * (_is_normal_enemy(id) ? 3.0 : 1.0);
            if (_spawn(id, opts) > 0) _ev.stage_timeline_event.emit(ev);
        }
    } else if (type == "miniboss") {
        const std::string id = pick("miniboss", enemy.empty() ? _stage->miniboss : enemy);
        Var opts = opts_of(ev);
        const double scale = ev.get("params").get("hp_scale").as_real(1.0);
        opts["flags"] = EnemyState::FLAG_MINIBOSS;
        // At a multiplier of 1.2 with hp_scale 1.5 a normal enemy standing in gets 1.2 * 1.5 * 10
        // = 18 times the health, a real miniboss 1.8.
        opts["hp_mult"] = hp_mult() * scale * (_is_normal_enemy(id) ? 10.0 : 1.0);
        _miniboss_id = _spawn(id, opts);
        // A failed spawn counts as a defeat, otherwise `stage_over` could wait for a removal that
        // never comes. The boss below is treated the same way.
        if (_miniboss_id <= 0) _miniboss_dead = true;
        _ev.announce.emit(_tr ? _tr->tr("ANNOUNCE_MINIBOSS") : std::string("ANNOUNCE_MINIBOSS"));
        _ev.stage_timeline_event.emit(ev);
    } else if (type == "boss") {
        const std::string id = pick("boss", enemy.empty() ? _stage->boss : enemy);
        Var opts = opts_of(ev);
        opts["flags"] = EnemyState::FLAG_BOSS;
        opts["hp_mult"] = hp_mult() * (_is_boss_record(id) ? 1.0 : 25.0);
        _boss_id = _spawn(id, opts);
        if (_boss_id <= 0) _boss_dead = true;
        // A boss that never appeared is not announced; one whose own brain
        // already announced it is not announced twice.
        if (_boss_id > 0 && _announced.claim_spawn(_boss_id)) _ev.boss_spawned.emit(id, _boss_id);
        _ev.stage_timeline_event.emit(ev);
    } else {
        // Types not handled here spawn nothing and are only passed on to listeners.
        _ev.stage_timeline_event.emit(ev);
    }
}

// Needs `_elites` to be set. The enemy is always picked from the normal tier and made special by
// its flags and health factor.
void SpawnDirector::_timed_elite() {
    Rng& rng = _game.rng;
    const bool lucky = rng.randf() < CHAMPION_CHANCE;
    // A champion comes by luck, or by force once CHAMPION_EVERY ordinary elites in a row have
    // spawned. The roll is made either way, so the number of random draws stays the same.
    const bool champion = lucky || _since_champion >= CHAMPION_EVERY;
    // At least 1, because the count is the divisor of the remainder below.
    const int affixes = std::max(_elites->affix_count(), 1);
    const int affix = static_cast<int>(rng.next_u32() % static_cast<uint32_t>(affixes));
    const std::string id = pick("normal", "");
    Var opts = Var::dict({{"flags", _elites->flags_for(affix, champion)},
                          {"hp_mult", hp_mult() * (champion ? 8.0 : 3.0)},
                          {"force", true}});
    // The counters change only after a successful spawn, so a forced champion that failed is still
    // due next time.
    if (_spawn(id, opts) <= 0) return;
    ++_elites_spawned;
    if (champion) {
        ++_champions_spawned;
        _since_champion = 0;
    } else {
        ++_since_champion;
    }
}

void SpawnDirector::update(double dt) {
    if (!_stage) return;
    const double t = _game.stage_time;
    // A long step can make several events due; they all fire in this call, in time order.
    while (_next_ev < _events_list.size() && _events_list[_next_ev].get("t").as_real(0.0) <= t + TIME_SLACK) {
        // Copy: firing may not touch the list, but the event outlives nothing.
        const Var ev = _events_list[_next_ev++];
        _fire(ev);
    }

    for (Wave& w : _waves) {
        w.timer -= dt;
        // Adding the interval instead of resetting the timer keeps the remainder: a timer of 0.1
        // with dt 0.3 and interval 0.15 goes to -0.2, -0.05, 0.1 and spawns two. The check on
        // `left` ends the loop even for an interval of 0.
        while (time_up(w.timer) && w.left > 0) {
            w.timer += w.interval;
            --w.left;
            _spawn(w.enemy, w.opts);
        }
    }
    std::erase_if(_waves, [](const Wave& w) { return w.left <= 0; });

    const Var& budget = _stage->spawn_budget;
    // For example, a base of 1.7 with growth 0.012 gives 2.9 enemies per second at 100 seconds.
    const double rate = budget.get("base_rate").as_real(DEFAULT_BASE_RATE) +
                        budget.get("per_second_growth").as_real(DEFAULT_GROWTH) * t;
    const int live = _run ? _run->enemy_count() : 0;
    if (live < trickle_cap()) {
        _acc += rate * dt;
        // `_acc` collects fractions of an enemy and keeps what is left over, so slow rates are not
        // lost to short steps.
        while (time_reached(_acc, 1.0)) {
            _acc -= 1.0;
            _spawn(pick("normal", ""), _no_opts);
        }
    } else {
        // At the cap nothing accrues and at most one enemy stays saved up, so the trickle resumes
        // without a burst.
        _acc = std::min(_acc, 1.0);
    }

    _elite_t -= dt;
    if (time_up(_elite_t)) {
        // The gap shrinks as the run goes on: at 200 seconds it is 25 times 0.7 to 1.3, so 17.5 to
        // 32.5, and from 300 seconds on the base stays at 15. It is drawn before `_timed_elite`
        // uses the same generator, so swapping the lines would change a seeded run.
        _elite_t = std::max(15.0, 45.0 - 0.1 * _game.run_time) * _game.rng.randf_range(0.7, 1.3);
        _timed_elite();
    }
}

bool SpawnDirector::stage_over() const {
    if (!_stage || !time_reached(_game.stage_time, _stage->duration)) return false;
    if (_needs_boss) return _boss_dead;
    // Without a required boss the miniboss must be dead, or no miniboss may have come although
    // every event has fired.
    return _miniboss_dead || (_miniboss_id == 0 && _next_ev >= _events_list.size());
}

// Takes over a boss or miniboss that already exists. It must run after `load_stage`, which resets
// both ids, and only the first of each kind is adopted. The boss is announced unless its id was
// claimed before; the miniboss is adopted silently.
void SpawnDirector::adopt_restored(int64_t id, int flags, const std::string& def_id) {
    if (id <= 0) return;
    if ((flags & EnemyState::FLAG_BOSS) && _boss_id == 0) {
        _boss_id = id;
        _boss_dead = false;
        if (_announced.claim_spawn(id)) _ev.boss_spawned.emit(def_id, id);
    } else if ((flags & EnemyState::FLAG_MINIBOSS) && _miniboss_id == 0) {
        _miniboss_id = id;
        _miniboss_dead = false;
    }
}

void SpawnDirector::on_enemy_removed(int64_t id, int, const std::string& def_id) {
    // Without this check an id of 0 would match a miniboss that has not spawned and mark it dead.
    if (id <= 0) return;
    if (id == _miniboss_id) {
        _miniboss_dead = true;
        // The claim keeps a defeat from being announced twice for the same id. The id itself is
        // kept, so `stage_over` still knows that a miniboss had appeared.
        if (_announced.claim_defeat(id)) _ev.miniboss_defeated.emit(def_id);
    } else if (id == _boss_id) {
        _boss_dead = true;
        if (_announced.claim_defeat(id)) _ev.boss_defeated.emit(def_id);
    }
}

}  // namespace fw
