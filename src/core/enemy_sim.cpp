/*
 * Runs the enemies of a stage: spawning, area queries, damage and death, drops, and movement in
 * each tick. The pool owns the records, while a spatial hash keeps entries copied from them, so a
 * change to a record's position or flags must be followed by a sync. rebuild_hash recycles retired
 * records, and update then walks a snapshot of handles through status, thinking, movement, phases
 * or separation, and contact. Fatal damage goes through kill, which retires the record first and
 * then lets behaviour, drops, elite hooks, score and events read it.
 */
#include "core/enemy_sim.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "core/spawn_director.hpp"
#include "engine/core/time_step.hpp"

namespace fw {

// A champion carries the elite flag as well, so tests for elites cover champions too.
int EliteHooks::flags_for(int, bool champion) const {
    return EnemyState::FLAG_ELITE | (champion ? EnemyState::FLAG_CHAMPION : 0);
}

EnemySim::EnemySim(WorldAPI& world, Game& game, const Data& data, Events& events, Elevation& elevation, Rng& global_rng)
    : _world(world), _game(game), _data(data), _events(events), _elev(elevation), _global_rng(global_rng) {}

// Ranks are tested from boss down, so a record with several flags takes the highest one. The caps
// bind at different sizes: r = 10 gives 22.5 for a boss, 20 for a miniboss, 21.3 for an elite
// (21.875 capped) and 16 for the rest (17.5 capped).
double EnemySim::body_radius(double r, int flags) {
    if (flags & EnemyState::FLAG_BOSS) return std::min(2.25 * r, 48.0);
    if (flags & EnemyState::FLAG_MINIBOSS) return std::min(2.0 * r, 32.0);
    if (flags & EnemyState::FLAG_ELITE) return std::min(1.75 * 1.25 * r, 21.3);
    return std::min(1.75 * r, 16.0);
}

// --- Spawning and lookups --------------------------------------------------

int32_t EnemySim::spawn(const std::string& def_id, Vec2 pos, const Var& options) {
    // The boss table comes first, so an id found in both tables spawns the boss entry, which
    // _boss_def can later recover by its cast.
    std::shared_ptr<const EnemyDef> def = _data.boss(def_id);
    if (!def) def = _data.enemy(def_id);
    if (!def) return WorldAPI::NO_ID;

    // The tier adds its flag to those of the caller and removes none, so a plain enemy can be
    // spawned as an elite through the options.
    int flags = static_cast<int>(options.get("flags").as_int(0));
    if (def->tier == "boss")
        flags |= EnemyState::FLAG_BOSS;
    else if (def->tier == "miniboss")
        flags |= EnemyState::FLAG_MINIBOSS;
    else if (def->tier == "elite")
        flags |= EnemyState::FLAG_ELITE;
    // A dying flag handed in would make a record no rule ever sees.
    flags &= ~EnemyState::FLAG_DYING;

    // The cap holds back plain enemies: a remaining flag or the force option passes it. Callers
    // must be ready for NO_ID.
    if (count() >= _game.coop_enemy_cap() && flags == 0 && !options.get("force").as_bool(false)) return WorldAPI::NO_ID;

    // An hp_mult option replaces the director's multiplier instead of stacking with it; without a
    // director or a stage the default is 1.
    const double default_mult = (_director && _director->has_stage()) ? _director->hp_mult() : 1.0;
    const double hp_mult = options.get("hp_mult").as_real(default_mult);

    const int32_t id = take_id();
    EnemyState& st = enemies().acquire(id);
    st.def = def;
    st.pos = pos;
    st.elev = _elev.hl_reset(pos);
    st.anim = _global_rng.randf_range(0.0, 3.0);
    st.flags = flags;
    st.speed_mul = options.get("speed_mul").as_real(1.0);
    st.contact_cd = SPAWN_CONTACT_CD;
    st.radius = body_radius(def->radius, flags);
    st.max_hp = def->hp * hp_mult;
    // An hp option is an absolute amount: hp_mult does not scale it and max_hp does not limit it.
    st.hp = options.get("hp").as_real(st.max_hp);
    st.target_pos = _player.pos;
    // An unknown behaviour name, or no registry, falls back to the chase behaviour, because later
    // code calls st.behavior without a null check.
    st.behavior = _behaviors ? _behaviors->get_behavior(def->behavior) : nullptr;
    if (!st.behavior) st.behavior = _chase;

    // Runs before the hash insert, so whatever init or the elite hook changes in position or
    // radius goes into the entry from the start.
    st.behavior->init(st, _world);
    if (st.affix() >= 0) _elites->on_spawn(st, _world);

    // init may already have killed it: then it never goes live.
    if (!enemies().list(id)) return WorldAPI::NO_ID;
    const uint32_t slot = enemies().handle(id).slot;
    _hash.insert(&st, slot);
    // Emitted after the insert, so listeners can already find the enemy with area queries.
    _events.enemy_spawned.emit(id, def->id, st.pos);
    // A listener may have moved or killed it.
    _hash.sync(st, slot);
    // The id is returned even when a listener has just killed the enemy; is_alive tells the
    // difference.
    return id;
}

// Removes an enemy without drops, score or kill events. The handle is taken before retire so that
// the record can still be reached afterwards, and the sync passes the dying flag on to the hash
// entry.
void EnemySim::despawn(int32_t id) {
    EnemyPool& pool = enemies();
    const PoolHandle h = pool.handle(id);
    pool.retire(id);
    if (const EnemyState* st = pool.get(h)) _hash.sync(*st, h.slot);
}

// The bulk form of despawn, equally without rewards; one pass over the hash brings the entries up
// to date.
void EnemySim::despawn_all() {
    enemies().retire_all();
    _hash.sync_all();
}

bool EnemySim::is_alive(int32_t id) const {
    const EnemyState* st = enemies().find(id);
    return st && !st->is_dying();
}

// An unknown id gives the zero vector, which is also a valid position, so callers that need
// certainty must check is_alive.
Vec2 EnemySim::entity_pos(int32_t id) const {
    const EnemyState* st = enemies().find(id);
    return st ? st->pos : Vec2{};
}

std::shared_ptr<const EnemyDef> EnemySim::entity_def(int32_t id) const {
    const EnemyState* st = enemies().find(id);
    return st ? st->def : nullptr;
}

// An unknown id or a zero maximum gives 0, avoiding the division. The ratio is not clamped: 150 hp
// of 100 gives 1.5.
double EnemySim::entity_hp_ratio(int32_t id) const {
    const EnemyState* st = enemies().find(id);
    if (!st || st->max_hp == 0.0) return 0.0;
    return st->hp / st->max_hp;
}

int EnemySim::count() const {
    return static_cast<int>(enemies().size());
}

// --- Queries -----------------------------------------------------------------

void EnemySim::query_radius(Vec2 centre, double radius, int mask, std::vector<int32_t>& out) const {
    out.clear();
    if (mask & WorldAPI::MASK_ENEMY) {
        // The scan gives candidates, and the exact test below decides. _scan is a buffer shared by
        // the queries, so nothing in this loop may start another one.
        _hash.scan(centre, radius, _scan);
        for (const EnemyState* st : _scan) {
            if (st->is_dying()) continue;
            // An enemy counts as soon as its body touches the circle: a radius of 50 reaches a
            // body of radius 16 up to 66 px from its centre.
            const double reach = radius + st->radius;
            if (st->pos.distance_squared_to(centre) <= reach * reach) out.push_back(st->id);
        }
    }
    if (mask & WorldAPI::MASK_CONTAINER) {
        const double reach = radius + CONTAINER_R;
        for (const Cont& c : _world.conts())
            if (c.closed() && c.pos.distance_squared_to(centre) <= reach * reach) out.push_back(c.id);
    }
}

std::vector<int32_t> EnemySim::query_radius(Vec2 centre, double radius, int mask) const {
    std::vector<int32_t> out;
    query_radius(centre, radius, mask, out);
    return out;
}

int32_t EnemySim::query_nearest(Vec2 centre, double radius, int mask) const {
    int32_t best = WorldAPI::NO_ID;
    double best_d2 = std::numeric_limits<double>::infinity();
    if (mask & WorldAPI::MASK_ENEMY) {
        _hash.scan(centre, radius, _scan);
        for (const EnemyState* st : _scan) {
            if (st->is_dying()) continue;
            const double reach = radius + st->radius;
            const double d2 = st->pos.distance_squared_to(centre);
            // Bodies extend the reach, but the ranking compares centres. The strict comparison
            // keeps the first of two equally near targets, so an enemy wins a tie with a
            // container.
            if (d2 <= reach * reach && d2 < best_d2) {
                best = st->id;
                best_d2 = d2;
            }
        }
    }
    if (mask & WorldAPI::MASK_CONTAINER) {
        for (const Cont& c : _world.conts()) {
            const double d2 = c.pos.distance_squared_to(centre);
            if (c.closed() && d2 <= radius * radius && d2 < best_d2) {
                best = c.id;
                best_d2 = d2;
            }
        }
    }
    return best;
}

void EnemySim::query_rect(const Rect2& rect, int mask, std::vector<int32_t>& out) const {
    out.clear();
    if (mask & WorldAPI::MASK_ENEMY) {
        // Half the diagonal gives a circle through the corners, which covers the whole rectangle:
        // 60 x 80 is scanned with radius 50.
        _hash.scan(rect.center(), rect.size.length() * 0.5, _scan);
        for (const EnemyState* st : _scan)
            if (!st->is_dying() && rect.grown(st->radius).has_point(st->pos)) out.push_back(st->id);
    }
    if (mask & WorldAPI::MASK_CONTAINER) {
        for (const Cont& c : _world.conts())
            if (c.closed() && rect.has_point(c.pos)) out.push_back(c.id);
    }
}

std::vector<int32_t> EnemySim::query_rect(const Rect2& rect, int mask) const {
    std::vector<int32_t> out;
    query_rect(rect, mask, out);
    return out;
}

// --- Damage, knockback, status ---------------------------------------------

void EnemySim::apply_knockback(int32_t id, Vec2 dir, double force) {
    EnemyState* st = enemies().find(id);
    if (!st || st->is_dying()) return;
    // Clamping keeps a resistance above 1 from turning the push into a pull, and a negative one
    // from amplifying it. A force of 200 at resistance 0.25 adds 150 to a plain enemy's knockback.
    const double resist = st->def ? std::clamp(st->def->knockback_resist, 0.0, 1.0) : 0.0;
    const double boss = st->is_boss_or_miniboss() ? BOSS_KB : 1.0;
    st->kb += dir.normalized() * (force * (1.0 - resist) * boss);
}

void EnemySim::apply_status(int32_t id, const std::string& status, double duration, double power) {
    EnemyState* st = enemies().find(id);
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones.
    if (!st || st->is_dying() || !(duration > 0.0)) return;
    // Full bosses are immune to the statuses that stop movement and thinking; minibosses are not.
    if (st->is_boss() && (status == "freeze" || status == "stun" || status == "sleep")) return;
    // Statuses do not stack: the longer time and the greater power are kept separately, so 2 s at
    // power 3 followed by 5 s at power 1 becomes 5 s at power 3. The accumulator is left alone, so
    // a refresh does not delay the next damage tick.
    if (StatusEntry* e = st->status.find(status)) {
        e->time = std::max(e->time, duration);
        e->power = std::max(e->power, power);
        return;
    }
    st->status[status] = StatusEntry{duration, power, 0.0};
}

double EnemySim::damage(int32_t id, const DamageInfo& info) {
    EnemyState* st = enemies().find(id);
    if (!st || st->is_dying()) return 0.0;
    // The hook decides how much gets through, and that amount, not info.amount, is what is
    // subtracted, reported and returned.
    const double dealt = _elites->absorb(*st, info.amount);
    st->hp -= dealt;
    st->flash = FLASH;
    if (info.knockback > 0.0) apply_knockback(id, info.dir, info.knockback);
    if (!info.status.empty()) apply_status(id, info.status, info.status_time, 1.0);
    _events.enemy_damaged.emit(id, info, dealt);
    _events.damage_number.emit(st->pos, dealt, info.crit);
    // A listener may have killed or despawned it: the record stays readable
    // until the next rebuild, but it must not die twice.
    if (st->is_boss_or_miniboss()) _events.boss_hp.emit(st->def->id, std::max(st->hp, 0.0), st->max_hp);
    if (st->hp <= 0.0 && !st->is_dying()) kill(id, info.source);
    return dealt;
}

// Returns false for an unknown or already dying enemy. Retiring before the hooks run makes a
// nested damage or kill call on the same id stop at the dying test, so rewards are paid once.
bool EnemySim::kill(int32_t id, const std::string& source) {
    EnemyState* st = enemies().find(id);
    if (!st || st->is_dying()) return false;
    const uint32_t slot = enemies().handle(id).slot;
    enemies().retire(id);  // sets FLAG_DYING; the record stays readable this tick
    _hash.sync(*st, slot);

    st->behavior->on_death(*st, _world);
    _drops_of(*st);
    if (st->affix() >= 0) _elites->on_kill(*st, _world);

    _game.kills = saturating_add(_game.kills, 1);
    // Half the maximum hp, truncated, but at least 1: 75 hp gives 37 points and 1 hp gives 1. One
    // rank bonus at most is added below.
    int64_t points = std::max<int64_t>(1, saturating_trunc(st->max_hp * 0.5));
    if (st->is_boss())
        points += BOSS_BONUS;
    else if (st->is_miniboss())
        points += MINIBOSS_BONUS;
    else if (st->is_elite())
        points += ELITE_BONUS;
    _game.score = saturating_add(_game.score, points);
    if (on_kill) on_kill(*st);

    // A reference into the definition held by the record, which must therefore keep that
    // definition until the last use below.
    const std::string& def_id = st->def->id;
    _events.enemy_killed.emit(id, def_id, st->pos, source);
    if (st->is_elite()) _events.elite_killed.emit(def_id, st->pos);

    if (st->is_boss_or_miniboss()) {
        if (const BossDef* boss = _boss_def(*st)) {
            if (int64_t gold = boss->reward.get("gold").as_int(0); gold != 0) _game.add_gold(gold);
            _game.gems += boss->reward.get("gems").as_int(0);
        }
        // A fatal hit through damage has already reported 0, but a direct call to kill has not, so
        // the bar is emptied here.
        _events.boss_hp.emit(def_id, 0.0, st->max_hp);
        // The dying bit is masked out so that the director gets the flags the enemy had while
        // alive.
        if (_director) _director->on_enemy_removed(id, st->flags & ~EnemyState::FLAG_DYING, def_id);
    }
    return true;
}

void EnemySim::_drop(const std::string& kind, Vec2 pos, double amount) {
    if (_drops)
        _drops->drop(kind, pos, amount);
    else
        _world.spawn_pickup(kind, pos, amount);
}

void EnemySim::_drops_of(const EnemyState& st) {
    const EnemyDef& def = *st.def;
    const bool big = st.has_flag(EnemyState::FLAG_BOSS | EnemyState::FLAG_MINIBOSS | EnemyState::FLAG_ELITE);
    Rng& rng = _game.rng;

    // The draws below share the run's generator, so adding, removing or reordering one changes the
    // results of those after it.
    _drop("xp", st.pos, static_cast<double>(std::max<int64_t>(def.xp, 1) * (big ? 4 : 1)));

    // A positive chance in the definition wins; zero or less means the default, certain for ranked
    // enemies and 0.4 for the rest.
    const double chance = def.drop_chance > 0.0 ? def.drop_chance : (big ? 1.0 : 0.4);
    if (rng.randf() < chance) {
        const int64_t lo = def.seed_drop.at(0).as_int(1);
        // The upper end is raised to the lower one, so randi_range gets no inverted range. A roll
        // of 3 becomes 60 seeds from a boss, 30 from a miniboss, 9 from an elite and 3 from a
        // plain enemy.
        const int64_t hi = std::max(lo, def.seed_drop.at(1).as_int(lo));
        int64_t n = rng.randi_range(lo, hi);
        if (st.is_boss())
            n *= 20;
        else if (st.is_miniboss())
            n *= 10;
        else if (big)
            n *= 3;
        _drop("seed", st.pos, static_cast<double>(n));
    }
    if (rng.randf() < 0.04) _drop("gold", st.pos, static_cast<double>(rng.randi_range(1, 3)));
    if (rng.randf() < 0.012) _drop("heal", st.pos, 15.0);
    if (big) {
        _drop("gold", st.pos, static_cast<double>(rng.randi_range(5, 15)));
        _drop("magnet", st.pos, 1.0);
    }
}

// --- Positions of players and spawns ---------------------------------------

Vec2 EnemySim::nearest_player_pos(Vec2 pos) const {
    Vec2 best = _player.pos;
    double best_d2 = pos.distance_squared_to(best);
    const auto& peers = _world.remotes();
    // A dead local player gives way to any peer still up, but stays the target when there are no
    // peers.
    if (_player.dead && !peers.empty()) best_d2 = std::numeric_limits<double>::infinity();
    if (best_d2 > HIDDEN_NEAR_D2 && _player.hidden) {
        best_d2 = std::numeric_limits<double>::infinity();
        // A point near the enemy that it wanders to while the player hides.
        const double angle = static_cast<double>(static_cast<int64_t>(pos.x) / 64);
        // The angle depends on the 64 px strip the enemy stands in, so it holds steady between
        // ticks: x = 100 gives 1 radian, x = 130 gives 2. best_d2 stays infinite, so any standing
        // peer replaces this point.
        best = pos + Vec2::from_angle(angle) * WANDER_DIST;
    }
    for (const auto& [peer_id, peer] : peers) {
        if (peer.down) continue;
        const double d2 = pos.distance_squared_to(peer.pos);
        if (d2 < best_d2) {
            best_d2 = d2;
            best = peer.pos;
        }
    }
    return best;
}

Vec2 EnemySim::random_spawn_point(double margin) {
    const Rect2 view = _world.view_rect();
    const Vec2 centre = view.center();
    // Half the view's diagonal reaches its corners, so with a positive margin the point lies
    // outside the view at every angle: 640 x 480 with margin 40 gives 440 px.
    const double dist = view.size.length() * 0.5 + margin;
    Vec2 p = centre;
    // The tries are bounded; if spawn_ok refuses all eight, the last point is returned anyway.
    for (int i = 0; i < 8; ++i) {
        const double angle = _game.rng.randf() * 2.0 * std::numbers::pi;
        p = centre + Vec2::from_angle(angle) * dist;
        if (_elev.spawn_ok(p, _player.pos, _game.rng)) return p;
    }
    return p;
}

// --- The tick ----------------------------------------------------------------

void EnemySim::rebuild_hash() {
    // Recycling comes first so that the hash is rebuilt without the retired records. Pointers to
    // those records must not be kept past this call.
    enemies().recycle();
    _hash.rebuild(enemies());
}

void EnemySim::update(double dt, int64_t tick) {
    EnemyPool& pool = enemies();
    // The live records at the start, by handle: one killed or despawned
    // meanwhile reads as dying and is skipped.
    _walk.assign(pool.handles().begin(), pool.handles().end());
    // Enemies spawned during the walk are not in the snapshot and get their first update in the
    // next call.
    for (PoolHandle h : _walk) {
        EnemyState* st = pool.get(h);
        if (st && !st->is_dying()) {
            _update_one(*st, dt, tick);
            // Its neighbours' separation reads the hash's copy of it.
            _hash.sync(*st, h.slot);
        }
    }
}

// Returns the factor for the enemy's own speed, from 0 to 1, and sets killed when a damage tick
// ended it, after which the caller must stop.
double EnemySim::_tick_status(EnemyState& st, double dt, bool& killed) {
    double mul = 1.0;
    const int32_t id = st.id;
    // By index: a damage tick's listeners may apply statuses, which join at
    // the end and first tick in the next tick.
    size_t n = st.status.size();
    for (size_t i = 0; i < n;) {
        StatusEntry& e = st.status.at(i).second;
        e.time -= dt;
        // An expired status is removed before it acts. The index stays put because the next entry
        // has moved into its place.
        if (time_up(e.time)) {
            st.status.erase_at(i);
            --n;
            continue;
        }
        // Copied, because listeners of the damage below may add statuses and so move the storage;
        // for the same reason e is not used after that call.
        const std::string name = st.status.at(i).first;
        if (name == "burn" || name == "poison" || name == "bleed") {
            e.acc += dt;
            if (time_reached(e.acc, DOT_TICK)) {
                e.acc -= DOT_TICK;
                DamageInfo hit;
                hit.amount = DOT_DAMAGE * e.power;
                hit.source = "status:" + name;
                hit.element = name;
                damage(id, hit);
                if (st.is_dying()) {
                    killed = true;
                    return mul;
                }
            }
        } else if (name == "slow" || name == "chill") {
            // Slows multiply: powers 0.5 and 0.2, if under the cap, leave 0.5 * 0.8 = 0.4 of the
            // speed. A stopping status sets 0, which later factors cannot raise, so the order of
            // entries does not matter.
            mul *= 1.0 - std::clamp(e.power, 0.0, MAX_SLOW);
        } else if (name == "freeze" || name == "stun" || name == "sleep") {
            mul = 0.0;
        }
        ++i;
    }
    return mul;
}

void EnemySim::_update_one(EnemyState& st, double dt, int64_t tick) {
    st.age += dt;
    st.anim += dt;
    st.flash = std::max(0.0, st.flash - dt);
    st.contact_cd -= dt;
    // Alone and in sight, the player is everyone's target: no search.
    st.target_pos = _world.remotes().empty() && !_player.hidden ? _player.pos : nearest_player_pos(st.pos);

    double mul = 1.0;
    if (!st.status.empty()) {
        bool killed = false;
        mul = _tick_status(st, dt, killed);
        if (killed) return;
    }
    // A stopped enemy does not think, but the steps below still run, so it can be pushed and can
    // still hurt on contact.
    if (mul > 0.0) {
        st.behavior->think(st, dt, _world);
        // The behaviour may have killed or removed its own enemy.
        if (st.is_dying()) return;
    }

    _elev.steer(st, tick);
    // Status and speed factors scale the enemy's own velocity, not the knockback. Along one axis,
    // velocity 100 at factors 0.5 and 0.8 plus knockback 30 asks for 7 px in 0.1 s.
    st.pos = _elev.move_enemy(st, (st.vel * (mul * st.speed_mul) + st.kb) * dt);
    // The floor at 0 keeps a long step from reversing the knockback.
    st.kb *= std::max(0.0, 1.0 - KB_DECAY * dt);

    if (st.is_boss_or_miniboss()) {
        // A brain that moves its own phases is their only writer: a check here
        // would also run in ticks its think was skipped (a stunned miniboss),
        // and the brain would then never enter the phase.
        if (!st.behavior->owns_phase()) _phase_check(st);
        // A phase change may summon enemies, and a listener to those spawns may have killed this
        // one.
        if (st.is_dying()) return;
    } else if ((st.id + tick) % SEPARATE_EVERY == 0) {
        // Adding the id to the tick staggers the work, so each plain enemy separates once every
        // SEPARATE_EVERY ticks rather than all in the same one.
        _separate(st);
    }

    if (!st.is_boss_or_miniboss() && st.pos.distance_squared_to(_player.pos) > STRAGGLER_D2) {
        st.pos = random_spawn_point();
        // After the jump the old level and waypoint belong to the place left behind, so both are
        // reset before the next tick steers by them.
        st.elev = _elev.hl_reset(st.pos);
        st.clear_waypoint();
        return;
    }
    if (time_up(st.contact_cd)) _contact(st);
}

void EnemySim::_contact(EnemyState& st) {
    const double reach = st.radius + PLAYER_R;
    const double reach2 = reach * reach;
    const double amount = st.def->damage * (_director ? _director->damage_mult() : 1.0);
    // The local player is tried first, and a hit ends the contact there. Being in reach is not
    // enough: the two levels must also be near each other.
    if (_player.present && st.pos.distance_squared_to(_player.pos) < reach2 && _elev.near(st.elev, _elev.p_hl())) {
        st.contact_cd = CONTACT_CD;
        DamageInfo hit;
        hit.amount = amount;
        hit.source = st.def->id;
        hit.dir = (_player.pos - st.pos).normalized();
        hit.knockback = CONTACT_KB;
        _world.damage_player(hit);
        _elites->on_contact(st, _world);
        return;
    }
    // The loop goes on after a hit, so one contact can hurt several peers in reach.
    for (auto& [peer_id, peer] : _world.remotes()) {
        if (peer.down || st.pos.distance_squared_to(peer.pos) >= reach2) continue;
        peer.hp -= amount;
        st.contact_cd = CONTACT_CD;
        _elites->on_contact(st, _world);
        if (peer.hp <= 0.0) peer.down = true;
    }
}

void EnemySim::_separate(EnemyState& st) {
    // Neighbours are read from the hash's entries, which the tick keeps equal
    // to the records; the record of the enemy itself is never among them, so
    // its own position travels through the walk by value and is written once.
    const double radius = st.radius;
    // A push needs d2 < rr * rr below. Every rounded step of d2 and rr grows
    // with the distance and the radii, so the distance to a cell's box and its
    // largest radius give a d2 no entry of the cell can undercut and an rr it
    // cannot exceed: such a cell would push nothing, and passing over it
    // leaves every result as it was. The small factor covers a compiler that
    // fuses a multiply and an add in one of the two places.
    const bool can_skip = radius >= 0.0 && std::isfinite(radius);
    // Measures the gap from pos to the cell's box, 0 on an axis where pos lies within it. A gap of
    // 30 on x alone gives 900, which passes over a cell whose rr is 26 (676).
    auto out_of_reach = [can_skip, radius](const SpatialHash::Bounds& b, const Vec2& pos) {
        if (!can_skip || b.wild) return false;
        const double gx = pos.x < b.x0 ? b.x0 - pos.x : (pos.x > b.x1 ? pos.x - b.x1 : 0.0);
        const double gy = pos.y < b.y0 ? b.y0 - pos.y : (pos.y > b.y1 ? pos.y - b.y1 : 0.0);
        const double rr = (radius + b.r) * SEPARATION;
        return gx * gx + gy * gy > rr * rr * (1.0 + 1e-9);
    };
    const EnemyState* self = &st;
    auto push = [self, radius](SpatialHash::Entry& other, SpatialHash::Bounds& cell, Vec2 pos) {
        if (other.rec == self || other.is_dying()) return pos;
        assert(other.matches_record() && "an enemy changed without its hash entry");
        const Vec2 d = pos - other.pos;
        const double d2 = d.length_squared();
        const double rr = (radius + other.radius) * SEPARATION;
        // Centres within 0.1 px give no useful direction and would make the division by len blow
        // up, so such pairs are left alone.
        if (d2 <= 0.01 || d2 >= rr * rr) return pos;
        const double len = std::sqrt(d2);
        // Each side takes half the overlap: with rr = 20 and len = 12 both move 4 px, which puts
        // them exactly 20 apart.
        const Vec2 p = d * ((rr - len) * 0.5 / len);
        pos += p;
        // Bosses and minibosses do not yield, so next to one this enemy moves by its own half
        // alone.
        if (!other.is_boss_or_miniboss()) {
            // Entry and record are written together to stay equal, and the cell takes in the new
            // position so that later reach tests against its bounds still hold.
            other.pos -= p;
            other.rec->pos = other.pos;
            cell.add(other);
        }
        return pos;
    };
    const Vec2 start = st.pos;
    // The cells come from the starting position even as pos shifts during the walk. The enemy's
    // own hash entry is brought up to date by the sync in update.
    st.pos = _hash.for_each_around_near(SpatialHash::cell_of(start.x), SpatialHash::cell_of(start.y), start,
                                        out_of_reach, push);
}

const BossDef* EnemySim::_boss_def(const EnemyState& st) const {
    // Null for a ranked enemy whose definition is not a BossDef; callers then skip rewards and
    // phases.
    return dynamic_cast<const BossDef*>(st.def.get());
}

void EnemySim::_phase_check(EnemyState& st) {
    const BossDef* boss = _boss_def(st);
    if (!boss || !boss->phases.is_array() || boss->phases.size() == 0) return;
    // Dividing by at least 1 avoids a zero maximum.
    const double ratio = st.hp / std::max(st.max_hp, 1.0);
    int next = st.phase;
    const auto& phases = boss->phases.as_array();
    // Takes the highest phase whose threshold has been reached, starting from the current one, so
    // healing does not go back. With thresholds 1.0, 0.6 and 0.3, a drop to 25 of 100 hp gives
    // phase 2 directly, and the summons of phase 1 are skipped.
    for (size_t i = 0; i < phases.size(); ++i)
        if (phases[i].get("hp_pct").as_real(1.0) >= ratio) next = std::max(next, static_cast<int>(i));
    if (next == st.phase) return;
    st.phase = next;
    const Var& summon = phases[static_cast<size_t>(next)].get("summon");
    if (!summon.is_array()) return;
    // Copied so that the ring of summons keeps one centre even if a spawn listener moves the boss.
    const Vec2 centre = st.pos;
    for (const Var& entry : summon.as_array()) {
        const std::string enemy = entry.get("enemy").as_string();
        if (enemy.empty()) continue;
        const int64_t n = entry.get("count").as_int(1);
        for (int64_t k = 0; k < n; ++k) {
            const double angle = _global_rng.randf() * 2.0 * std::numbers::pi;
            // Summons obey the same cap as other spawns, so plain ones are dropped when it is
            // full.
            spawn(enemy, centre + Vec2::from_angle(angle) * SUMMON_DIST);
        }
    }
}

}  // namespace fw
