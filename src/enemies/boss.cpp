/*
 * Drives a boss one tick at a time from its phase table: it finds the deepest phase reached,
 * reports hit points, moves, advances a running spiral, then starts the next attack if its timer
 * has run out. What lasts between ticks sits in the enemy's record (`busy`, the dash, the `sp_`
 * keys, the attack index), so init must run before the first think. Most attacks only show a
 * warning and hand it a lambda that deals the hit later. Those lambdas hold copies and the boss's
 * id, since the record may belong to another enemy by then.
 */
#include "enemies/boss.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "contracts/events.hpp"
#include "enemies/enemy_projectile.hpp"
#include "enemies/telegraph.hpp"
#include "engine/rng/rng.hpp"
#include "fx/fx.hpp"

namespace fw {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
using U = EBUtil;

constexpr std::array<std::string_view, 1> PHASE_KEYS{"keep"};
// These names must match the branches of _attack. An id outside the list fires nothing there, yet
// still costs its busy time and cooldown.
constexpr std::array<std::string_view, 10> ATTACKS{"ring", "aimed", "fan",    "cross", "spiral",
                                                   "slam", "rain",  "charge", "burst", "summon"};
// "hover" has no branch of its own in think: it is the final else, which a missing or unknown mode
// takes too.
constexpr std::array<std::string_view, 4> MODES{"chase", "orbit", "still", "hover"};
// Every attack reads the common four; some read keys of their own.
constexpr std::array<std::string_view, 4> COMMON{"damage", "speed", "telegraph", "count"};
constexpr std::array<std::string_view, 5> AIMED{"damage", "speed", "telegraph", "count", "shots"};
constexpr std::array<std::string_view, 6> SPIRAL{"damage", "speed", "telegraph", "count", "duration", "arms"};
constexpr std::array<std::string_view, 5> SLAM{"damage", "speed", "telegraph", "count", "radius"};
constexpr std::array<std::string_view, 5> RAIN{"damage", "speed", "telegraph", "count", "drops"};
constexpr std::array<std::string_view, 5> SUMMON{"damage", "speed", "telegraph", "count", "enemy"};

const Color SHOT_COLOR{1.0, 0.45, 0.8, 1.0};
const Color SPIRAL_COLOR{0.7, 0.5, 1.0, 1.0};

// Null when the def is missing or is not a BossDef. phases_of then gives an empty value, and such
// a boss just hovers without attacking.
const BossDef* boss_def(const EnemyState& st) {
    return dynamic_cast<const BossDef*>(st.def.get());
}

const Var& phases_of(const EnemyState& st) {
    static const Var none;
    const BossDef* b = boss_def(st);
    return b && b->phases.is_array() ? b->phases : none;
}

double real(const Var& rec, std::string_view key, double fallback) {
    return rec.get(key).as_real(fallback);
}

double dreal(const EnemyState& st, std::string_view key, double fallback = 0.0) {
    return st.data.get(key).as_real(fallback);
}

// A quarter turn that goes the same way every time, so an orbiting boss never changes direction:
// (1, 0) becomes (0, -1).
Vec2 perpendicular(Vec2 v) {
    return {v.y, -v.x};
}

}  // namespace

std::span<const std::string_view> EBBoss::phase_param_keys() {
    return PHASE_KEYS;
}
std::span<const std::string_view> EBBoss::attack_ids() {
    return ATTACKS;
}
std::span<const std::string_view> EBBoss::modes() {
    return MODES;
}

// Attacks without keys of their own and unknown names both get COMMON, so the result does not tell
// whether a name exists; attack_ids does.
std::span<const std::string_view> EBBoss::attack_param_keys(std::string_view a) {
    if (a == "aimed") return AIMED;
    if (a == "spiral") return SPIRAL;
    if (a == "slam") return SLAM;
    if (a == "rain") return RAIN;
    if (a == "summon") return SUMMON;
    return COMMON;
}

bool EBBoss::spiral_running(const EnemyState& st) {
    return st.data.get("sp_on").as_bool(false);
}

// May be negative: think keeps subtracting dt after the time has run out, so test it with > 0.
double EBBoss::busy(const EnemyState& st) {
    return dreal(st, "busy");
}

void EBBoss::init(EnemyState& st, WorldAPI& world) {
    st.phase = -1;
    st.data["ai"] = 0.0;
    st.data["busy"] = 0.0;
    st.data["dash_x"] = 0.0;
    st.data["dash_y"] = 0.0;
    st.data["sp_on"] = false;
    // The spiral's keys exist from the start, so starting one adds none.
    for (const char* k : {"sp_t", "sp_a", "sp_cd", "sp_spd", "sp_dmg", "sp_arms"}) st.data[k] = 0.0;
    // No real fraction is near -1, so the first think reports the hit points.
    st.data["last_pct"] = -1.0;
    // Stays in force only for a def without phases; otherwise _enter_phase sets the timer to
    // PHASE_ATK just below.
    U::set_timer(st, "atk", FIRST_ATK);
    // Runs before the spawn is announced, so listeners hear of phase 0 before they hear
    // boss_spawned.
    _enter_phase(st, 0, world);
    BossAnnouncements* said = world.boss_announcements();
    if (!said || said->claim_spawn(st.id)) _kit.events.boss_spawned.emit(st.def->id, st.id);
}

// Restarts the attack cycle and stops a spiral, but leaves `busy` alone, so the new phase's first
// attack waits for what is left of it and then PHASE_ATK. The index must lie within the table,
// unless the table is empty.
void EBBoss::_enter_phase(EnemyState& st, int i, WorldAPI& world) {
    st.phase = i;
    st.data["ai"] = 0.0;
    st.data["sp_on"] = false;
    const Var& phases = phases_of(st);
    if (phases.size() == 0) return;
    if (_kit.fx) {
        _kit.fx->shake(5.0, 0.4);
        _kit.fx->pop_text(st.pos - Vec2{0.0, 24.0}, "!", Color{1.0, 0.4, 0.4, 1.0});
    }
    U::set_timer(st, "atk", PHASE_ATK);
    _kit.events.boss_phase_changed.emit(st.id, i);
    const Var& summon = phases.at(static_cast<size_t>(i)).get("summon");
    if (!summon.is_array()) return;
    // Taken once, so all helpers stand on a circle of 30 round the same point; two of them land at
    // angles 0 and pi.
    const Vec2 centre = st.pos;
    for (const Var& entry : *summon.array_ref()) {
        const std::string enemy = entry.get("enemy").as_string("grumble");
        const int n = U::clamp_count(real(entry, "count", 1.0));
        for (int k = 0; k < n; ++k)
            world.spawn_enemy(enemy, centre + Vec2::from_angle(TAU * k / std::max(1, n)) * 30.0);
    }
}

void EBBoss::think(EnemyState& st, double dt, WorldAPI& world) {
    const Var& phases = phases_of(st);
    const double f = st.hp / std::max(st.max_hp, 1.0);

    // 1. The deepest phase reached; skipped phases are never entered.
    int next = st.phase;
    for (size_t i = 0; i < phases.size(); ++i)
        if (real(phases.at(i), "hp_pct", 1.0) >= f) next = std::max(next, static_cast<int>(i));
    // With hp_pct 1.0, 0.6 and 0.3, a fall from 0.7 to 0.25 goes straight from phase 0 to 2, and
    // phase 1's summons never appear. Starting from the current phase means healing leads nowhere
    // back.
    if (next != st.phase) _enter_phase(st, next, world);

    // 2. Hit points, when they moved.
    if (std::abs(f - dreal(st, "last_pct", -1.0)) > REPORT_STEP) {
        // The comparison is with the last reported value, so small hits add up: at 1000 max, a hit
        // of 3 stays silent and a second one (0.006 in total) is reported.
        st.data["last_pct"] = f;
        _kit.events.boss_hp_changed.emit(st.id, st.hp, st.max_hp, st.phase);
    }

    // 3. to 5. Busy time and movement.
    static const Var empty = Var::dict();
    const Var& phase = (st.phase >= 0 && static_cast<size_t>(st.phase) < phases.size())
                           ? phases.at(static_cast<size_t>(st.phase))
                           : empty;
    const double busy_left = dreal(st, "busy") - dt;
    st.data["busy"] = busy_left;
    const Vec2 dash{dreal(st, "dash_x"), dreal(st, "dash_y")};
    // The dash is set by the charge's warning when it ends and lasts as long as `busy` does. Until
    // then it is zero and the boss moves by its mode.
    if (busy_left > 0.0 && (dash.x != 0.0 || dash.y != 0.0)) {
        st.vel = dash;
    } else {
        // Cleared once the dash is over, or the busy time of the next attack would set it going
        // again.
        st.data["dash_x"] = 0.0;
        st.data["dash_y"] = 0.0;
        const double speed = st.def->speed;
        const Vec2 d = st.target_pos - st.pos;
        const double dl = d.length();
        // Standing exactly on the target gives a zero direction instead of a division by zero.
        const Vec2 u = dl > 0.0 ? d / dl : Vec2{};
        const Var& mode_v = phase.get("behavior");
        const std::string mode = mode_v.is_string() ? mode_v.as_string() : std::string();
        if (mode == "chase") {
            st.vel = u * speed;
        } else if (mode == "orbit") {
            // Pulls towards a distance of 100 while circling at full speed. At speed 50 and
            // distance 300 that is 100 inwards and 50 sideways, about 112 in all, which the cap
            // cuts to 70.
            Vec2 v = u * ((dl - 100.0) * 0.5) + perpendicular(u) * speed;
            const double l = v.length();
            if (l > 1.4 * speed && l > 0.0) v *= 1.4 * speed / l;
            st.vel = v;
        } else if (mode == "still") {
            st.vel = {};
        } else {
            // Speed fades out near the kept distance. With 110, the boss closes in at half speed
            // from 130, stops at 110 and backs off at full speed from 70 or nearer.
            const double keep = phase.get("params").get("keep").as_real(110.0);
            st.vel = u * (speed * std::clamp((dl - keep) / 40.0, -1.0, 1.0));
        }
    }

    // 6. A running spiral.
    _spiral_step(st, dt, world);

    // 7. The next attack, counted only while not busy.
    if (busy_left > 0.0 || !U::tick(st, "atk", dt)) return;
    const Var& attacks = phase.get("attacks");
    if (!attacks.is_array() || attacks.size() == 0) {
        U::set_timer(st, "atk", FIRST_ATK);
        return;
    }
    // The index only counts up and the modulo wraps it, so three attacks run 0, 1, 2, 0.
    const auto ai = static_cast<size_t>(std::max<int64_t>(0, st.data.get("ai").as_int(0)));
    const Var& attack = attacks.at(ai % attacks.size());
    st.data["ai"] = static_cast<double>(ai + 1);
    // This timer stands still while the boss is busy, so the cooldown comes on top of the attack:
    // 1.0 busy and 2.5 cooldown put about 3.5 seconds between two starts.
    U::set_timer(st, "atk", attack.get("cooldown").as_real(2.5));
    _attack(st, attack, world);
}

// Called on every think, busy or not, since the spiral itself keeps the boss busy. The end is
// tested before firing, so the last tick sends no volley.
void EBBoss::_spiral_step(EnemyState& st, double dt, WorldAPI& world) {
    if (!spiral_running(st)) return;
    const double t = dreal(st, "sp_t") - dt;
    st.data["sp_t"] = t;
    if (t <= 0.0) {
        st.data["sp_on"] = false;
        return;
    }
    const double cd = dreal(st, "sp_cd") - dt;
    st.data["sp_cd"] = cd;
    if (cd > 0.0) return;
    // Set afresh rather than added to, so a tick fires one volley at most. At 60 ticks a second,
    // 0.12 comes out as 8 ticks, about 0.133 seconds.
    st.data["sp_cd"] = SPIRAL_EVERY;
    const double a = dreal(st, "sp_a") + SPIRAL_TURN;
    st.data["sp_a"] = a;
    const int arms = std::max(1, static_cast<int>(dreal(st, "sp_arms", 2.0)));
    ShotOpts opts;
    opts.color = SPIRAL_COLOR;
    for (int k = 0; k < arms; ++k)
        EnemyProjectile::fire(_kit, world, st.pos, Vec2::from_angle(a + TAU * k / arms), dreal(st, "sp_spd"),
                              dreal(st, "sp_dmg"), opts);
}

// Reads the shared params with their defaults, then the branch for the id starts the attack. Aim
// and target are fixed here, when the warning appears, so a player who moves on can get out of the
// way.
void EBBoss::_attack(EnemyState& st, const Var& attack, WorldAPI& world) {
    const Var& params = attack.get("params");
    const std::string id = attack.get("id").as_string("ring");
    const double dmg = params.get("damage").as_real(0.7 * st.def->damage);
    const double spd = params.get("speed").as_real(85.0);
    const double tel = params.get("telegraph").as_real(0.7);
    const int n = U::clamp_count(params.get("count").as_real(12.0));
    const Vec2 dir = U::dir_to(st);
    const Vec2 pos = st.pos;
    const int32_t boss = st.id;
    // A local name for the kit, so the delayed lambdas refer to the kit itself and not to `this`.
    const EnemyKit& kit = _kit;
    ShotOpts opts;
    opts.color = SHOT_COLOR;
    // The default, 0.3 past the warning. Spiral, rain, charge and summon replace it below.
    st.data["busy"] = tel + 0.3;

    // Where a volley leaves from when its warning ends: the boss if it still
    // lives (ids are never reused), else the spot that was warned.
    auto origin = [&world, boss, pos] { return world.is_alive(boss) ? world.entity_pos(boss) : pos; };

    if (id == "ring") {
        // Leaves from the warned circle even if the boss has moved on, unlike aimed and fan, which
        // ask origin().
        Telegraph::show_circle(world, pos, 36.0, tel, [&kit, &world, pos, n, spd, dmg, opts] {
            U::ring(kit, world, pos, n, spd, dmg, kit.rng.randf_range(0.0, TAU), opts);
        });
    } else if (id == "aimed") {
        const int shots = U::clamp_count(params.get("shots").as_real(3.0));
        Telegraph::show_line(world, pos, dir, 220.0, 8.0, tel, [&kit, &world, origin, dir, shots, spd, dmg, opts] {
            const Vec2 from = origin();
            // All shots leave together on one line and spread out by speed: 85, 106.25 and 127.5
            // for three shots at the default.
            for (int i = 0; i < shots; ++i)
                EnemyProjectile::fire(kit, world, from, dir, spd * (1.0 + 0.25 * i), dmg, opts);
        });
    } else if (id == "fan") {
        Telegraph::show_line(world, pos, dir, 200.0, 40.0, tel, [&kit, &world, origin, dir, n, spd, dmg, opts] {
            const Vec2 from = origin();
            // Centred on the aim in steps of 0.18 radians: three shots go at -0.18, 0 and 0.18.
            for (int i = 0; i < n; ++i)
                EnemyProjectile::fire(kit, world, from, dir.rotated((i - (n - 1) / 2.0) * 0.18), spd, dmg, opts);
        });
    } else if (id == "cross") {
        Telegraph::show_circle(world, pos, 30.0, tel, [&kit, &world, pos, spd, dmg, opts] {
            // One random angle for all three rings, so each faster ring sits 0.2 further round and
            // the four arms look bent.
            const double o = kit.rng.randf_range(0.0, TAU);
            for (int k = 0; k < 3; ++k) U::ring(kit, world, pos, 4, spd * (0.7 + 0.3 * k), dmg, o + 0.2 * k, opts);
        });
    } else if (id == "spiral") {
        const double duration = params.get("duration").as_real(3.0);
        st.data["sp_on"] = true;
        st.data["sp_t"] = duration;
        st.data["sp_a"] = 0.0;
        st.data["sp_cd"] = 0.0;
        st.data["sp_spd"] = spd;
        st.data["sp_dmg"] = dmg;
        st.data["sp_arms"] = static_cast<double>(U::clamp_count(params.get("arms").as_real(2.0)));
        // Holds back the attack timer until the spiral ends. It has no warning: the first volley
        // comes on the next think.
        st.data["busy"] = duration;
    } else if (id == "slam") {
        const Vec2 tp = st.target_pos;
        const double r = params.get("radius").as_real(60.0);
        // Copied, as the record may be reused before the warning ends.
        std::string source = st.def->id;
        Telegraph::show_circle(world, tp, r, tel + 0.2, [&kit, &world, tp, r, spd, dmg, opts, source] {
            U::contact_boom(kit, world, tp, r, 1.5 * dmg, source);
            U::ring(kit, world, tp, 8, spd, dmg, 0.0, opts);
        });
    } else if (id == "rain") {
        const int drops = U::clamp_count(params.get("drops").as_real(6.0));
        const Vec2 tp = st.target_pos;
        for (int i = 0; i < drops; ++i) {
            const Vec2 at = tp + Vec2{kit.rng.randf_range(-110.0, 110.0), kit.rng.randf_range(-70.0, 70.0)};
            // Each drop lands 0.15 after the one before. With six, the last falls at tel + 0.75,
            // inside the busy time set below.
            Telegraph::show_circle(world, at, 22.0, tel + 0.15 * i, [&kit, &world, at, dmg, source = st.def->id] {
                U::contact_boom(kit, world, at, 22.0, dmg, source);
            });
        }
        st.data["busy"] = tel + 1.2;
    } else if (id == "charge") {
        const Vec2 dash = dir * (st.def->speed * 5.0);
        Telegraph::show_line(world, pos, dir, 260.0, 2.0 * st.radius, tel, [&world, boss, dash] {
            // A boss gone by now dashes nowhere: the record may be another's.
            EnemyState* b = world.enemies().find(boss);
            if (!b || b->is_dying()) return;
            b->data["dash_x"] = dash.x;
            b->data["dash_y"] = dash.y;
        });
        // Leaves 0.6 seconds of dash after the warning: at speed 40 the boss covers 200 * 0.6 =
        // 120.
        st.data["busy"] = tel + 0.6;
    } else if (id == "burst") {
        Telegraph::show_circle(world, pos, 50.0, tel, [&kit, &world, pos, n, spd, dmg, opts] {
            // Three full rings at 0.6, 0.9 and 1.2 of the speed, with fixed turns instead of a
            // random one.
            for (int w = 0; w < 3; ++w) U::ring(kit, world, pos, n, spd * (0.6 + 0.3 * w), dmg, 0.25 * w, opts);
        });
    } else if (id == "summon") {
        // Read again because a summon defaults to 3, not to the 12 used for `n`.
        const int count = U::clamp_count(params.get("count").as_real(3.0));
        const std::string enemy = params.get("enemy").as_string("grumble");
        // A third of a turn per index, whatever the count.
        for (int k = 0; k < count; ++k) world.spawn_enemy(enemy, pos + Vec2::from_angle(TAU * k / 3.0) * 28.0);
        if (kit.fx) kit.fx->hit(pos, "summon");
        st.data["busy"] = 0.6;
    }
}

void EBBoss::on_death(EnemyState& st, WorldAPI& world) {
    st.data["sp_on"] = false;
    if (_kit.fx) {
        _kit.fx->shake(8.0, 0.6);
        _kit.fx->hitstop(0.15);
    }
    BossAnnouncements* said = world.boss_announcements();
    // A world without announcements reports every defeat; otherwise only a granted claim does.
    if (said && !said->claim_defeat(st.id)) return;
    if (st.def->tier == "miniboss")
        _kit.events.miniboss_defeated.emit(st.def->id);
    else
        _kit.events.boss_defeated.emit(st.def->id);
}

}  // namespace fw
