/*
 * Steers enemies and times their attacks, one class per kind of movement. Each think sets the
 * velocity for the tick from the enemy's state and its target, and may shoot, spawn or start a
 * warning. Timers, modes and other progress live in EnemyState, so one behaviour object can serve
 * many enemies; init has to prepare that state before the first think. Elites wrap another
 * behaviour, passing each call on to it and adding their modifiers around it.
 */
#include "enemies/behaviors.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "core/elevation.hpp"
#include "enemies/registry.hpp"
#include "enemies/telegraph.hpp"
#include "engine/rng/rng.hpp"
#include "fx/fx.hpp"

namespace fw {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;
using U = EBUtil;

double speed_of(const EnemyState& st) {
    return st.def ? st.def->speed : 0.0;
}
double damage_of(const EnemyState& st) {
    return st.def ? st.def->damage : 0.0;
}
std::string source_of(const EnemyState& st) {
    return st.def ? st.def->id : std::string("enemy");
}

// (x, y) turned into (y, -x).
Vec2 perpendicular(Vec2 v) {
    return {v.y, -v.x};
}

// Shortens but never lengthens: (3, 4) limited to 2.5 becomes (1.5, 2). The test for a positive
// length keeps the division off zero.
Vec2 limited(Vec2 v, double max_len) {
    const double l = v.length();
    return l > max_len && l > 0.0 ? v * (max_len / l) : v;
}

using Mode = EnemyState::Mode;

// Mode and timer change together, so a new mode never inherits the time left from the old one.
void set_mode(EnemyState& st, Mode mode, double t) {
    st.mode = mode;
    U::set_timer(st, t);
}

// The span only points into the array, so the array must outlive it; the key tables below are
// static for that reason.
template <size_t N>
std::span<const std::string_view> keys_of(const std::array<std::string_view, N>& a) {
    return {a.data(), a.size()};
}

// The area hit that a warning carries out when it ends.
auto boom_later(const EnemyKit& kit, WorldAPI& world, Vec2 pos, double r, double dmg, std::string source) {
    // Position, radius, damage and source are copied, so the hit lands where the warning was drawn
    // whatever the enemy does meanwhile. Kit and world are held by reference and must outlive the
    // warning.
    return
        [&kit, &world, pos, r, dmg, source = std::move(source)] { U::contact_boom(kit, world, pos, r, dmg, source); };
}

}  // namespace

// --- Chase, swarm, zigzag ------------------------------------------------------

void EBChase::think(EnemyState& st, double, WorldAPI&) {
    st.vel = U::dir_to(st) * speed_of(st);
}

void EBSwarm::init(EnemyState& st, WorldAPI&) {
    // A lasting lean of its own for each enemy, so a group spreads out instead of sharing one
    // line.
    st.swarm_turn = _kit.rng.randf_range(-0.6, 0.6);
    st.swarm_phase = _kit.rng.randf_range(0.0, TAU);
}

void EBSwarm::think(EnemyState& st, double, WorldAPI&) {
    // Lean and sway add up to at most 0.9 radians, less than a right angle, so the enemy still
    // closes in on its target.
    const double turn = st.swarm_turn + 0.3 * std::sin(2.0 * st.age + st.swarm_phase);
    st.vel = U::dir_to(st).rotated(turn) * speed_of(st);
}

static constexpr std::array<std::string_view, 2> ZIGZAG_KEYS{"amp", "freq"};
std::span<const std::string_view> EBZigzag::param_keys() const {
    return keys_of(ZIGZAG_KEYS);
}

void EBZigzag::think(EnemyState& st, double, WorldAPI&) {
    // The same bits make the same turn; a value compare would take -0 for 0.
    const auto age_bits = std::bit_cast<uint64_t>(st.age);
    // One remembered turn is shared by all enemies of this behaviour. Those with the same record
    // and the same age, such as a group spawned together, reuse its sine and cosine; any other
    // enemy replaces it.
    if (!_last.known || age_bits != _last.age_bits || st.def.get() != _last.def.get()) {
        const double turn = std::sin(st.age * U::p(st, "freq", 4.0)) * U::p(st, "amp", 0.9);
        // The record itself is kept, not just its address, so the comparison above cannot match a
        // new record placed at a freed address.
        _last.def = st.def;
        _last.known = true;
        _last.age_bits = age_bits;
        _last.cos = std::cos(turn);
        _last.sin = std::sin(turn);
    }
    // Only the turn is cached; direction and speed differ per enemy and are read each time.
    st.vel = U::dir_to(st).rotated(_last.cos, _last.sin) * speed_of(st);
}

// --- Charge ----------------------------------------------------------------------

static constexpr std::array<std::string_view, 7> CHARGE_KEYS{"range",     "windup", "dash_len", "dash_time",
                                                             "dash_mult", "rest",   "cooldown"};
std::span<const std::string_view> EBCharge::param_keys() const {
    return keys_of(CHARGE_KEYS);
}

void EBCharge::init(EnemyState& st, WorldAPI&) {
    // The random first wait keeps enemies spawned together from charging in step.
    set_mode(st, Mode::WALK, _kit.rng.randf_range(1.0, 2.5));
    st.dash_dir = {};
}

// Cycles through WALK, WIND, DASH, REST and back to WALK, each step started by the end of the
// previous timer. Any other mode is treated as WALK.
void EBCharge::think(EnemyState& st, double dt, WorldAPI& world) {
    const double speed = speed_of(st);
    const Mode s = st.mode;
    if (s == Mode::WIND) {
        st.vel = {};
        if (U::tick(st, dt)) set_mode(st, Mode::DASH, U::p(st, "dash_time", 0.45));
    } else if (s == Mode::DASH) {
        // The distance covered is speed times dash_mult times dash_time: speed 80 with the
        // defaults gives 80 * 4 * 0.45 = 144 units. dash_len only sets the length of the warning
        // line, so it has to be tuned along with these.
        st.vel = st.dash_dir * (speed * U::p(st, "dash_mult", 4.0));
        if (U::tick(st, dt)) set_mode(st, Mode::REST, U::p(st, "rest", 1.0));
    } else if (s == Mode::REST) {
        st.vel = {};
        if (U::tick(st, dt)) set_mode(st, Mode::WALK, U::p(st, "cooldown", 2.0));
    } else {
        const Vec2 dir = U::dir_to(st);
        st.vel = dir * (speed * 0.6);
        // Out of range the timer keeps running below zero, so the charge
        // starts on the first tick the target comes within range.
        if (U::tick(st, dt) && st.pos.distance_to(st.target_pos) < U::p(st, "range", 160.0)) {
            const double windup = U::p(st, "windup", 0.7);
            set_mode(st, Mode::WIND, windup);
            // The direction is fixed when the wind-up begins, so the dash follows the drawn line
            // and a target that steps aside is missed.
            st.dash_dir = dir;
            Telegraph::show_line(world, st.pos, dir, U::p(st, "dash_len", 150.0), 2.0 * st.radius, windup);
        }
    }
}

// --- Ranged --------------------------------------------------------------------------

static constexpr std::array<std::string_view, 5> RANGED_KEYS{"keep", "cooldown", "count", "spread", "proj_speed"};
std::span<const std::string_view> EBRanged::param_keys() const {
    return keys_of(RANGED_KEYS);
}

void EBRanged::init(EnemyState& st, WorldAPI&) {
    U::set_timer(st, _kit.rng.randf_range(0.5, 1.5));
}

void EBRanged::think(EnemyState& st, double dt, WorldAPI& world) {
    const double speed = speed_of(st);
    const double keep = U::p(st, "keep", 110.0);
    const Vec2 dir = U::dir_to(st);
    const double d = st.pos.distance_to(st.target_pos);
    // With keep at 110 it advances beyond 130, backs off below 90 and circles in between. The band
    // of 40 units stops it from flipping between advance and retreat.
    if (d > keep + 20.0)
        st.vel = dir * speed;
    else if (d < keep - 20.0)
        st.vel = -dir * (0.8 * speed);
    else
        st.vel = perpendicular(dir) * (0.4 * speed);

    // The timer is ticked before the range test, so it also runs down while the target is too far,
    // and the first shot follows as soon as the range allows.
    if (U::tick(st, dt) && d < FIRE_RANGE) {
        U::set_timer(st, U::p(st, "cooldown", 2.2));
        const int count = U::p_count(st, "count", 1);
        const double spread = U::p(st, "spread", 0.25);
        const double proj_speed = U::p(st, "proj_speed", 90.0);
        // Centres the fan on the target: three shots at spread 0.25 leave at -0.25, 0 and 0.25
        // radians, two at -0.125 and 0.125.
        for (int i = 0; i < count; ++i)
            U::shoot(_kit, world, st, dir.rotated((i - (count - 1) / 2.0) * spread), proj_speed);
    }
}

// --- Orbiter ---------------------------------------------------------------------------

static constexpr std::array<std::string_view, 6> ORBITER_KEYS{"radius", "close",  "min_radius",
                                                              "dir",    "shoots", "cooldown"};
std::span<const std::string_view> EBOrbiter::param_keys() const {
    return keys_of(ORBITER_KEYS);
}

void EBOrbiter::init(EnemyState& st, WorldAPI&) {
    st.orbit_angle = _kit.rng.randf_range(0.0, TAU);
    st.orbit_radius = U::p(st, "radius", 120.0);
    U::set_timer(st, _kit.rng.randf_range(1.0, 3.0));
}

void EBOrbiter::think(EnemyState& st, double dt, WorldAPI& world) {
    const double speed = speed_of(st);
    // The circle tightens by "close" units per second down to min_radius: from 120 to 30 at 4 per
    // second takes 22.5 s.
    const double r = std::max(st.orbit_radius - dt * U::p(st, "close", 4.0), U::p(st, "min_radius", 30.0));
    // Dividing by the radius keeps the speed along the circle constant: speed 60 at radius 120
    // turns 0.5 radians per second. The floor of 20 limits the turn on tiny circles, and a
    // negative "dir" reverses it.
    const double a = st.orbit_angle + dt * speed / std::max(r, 20.0) * U::p(st, "dir", 1.0);
    st.orbit_radius = r;
    st.orbit_angle = a;
    const Vec2 goal = st.target_pos + Vec2::from_angle(a) * r;
    // The pull grows with the gap to the moving goal; the cap above normal speed lets it catch up
    // without leaping.
    st.vel = limited((goal - st.pos) * 3.0, 1.6 * speed);
    // The timer only runs for orbiters that shoot, because the first test ends the condition.
    if (U::p_bool(st, "shoots", false) && U::tick(st, dt)) {
        U::set_timer(st, U::p(st, "cooldown", 3.0));
        U::shoot(_kit, world, st, U::dir_to(st), 80.0);
    }
}

// --- Splitter, summoner ---------------------------------------------------------------

static constexpr std::array<std::string_view, 2> SPLITTER_KEYS{"child", "count"};
std::span<const std::string_view> EBSplitter::param_keys() const {
    return keys_of(SPLITTER_KEYS);
}

void EBSplitter::on_death(EnemyState& st, WorldAPI& world) {
    const std::string child = U::p_str(st, "child", "");
    // Without a child named in the record nothing is spawned.
    if (child.empty()) return;
    const int count = U::p_count(st, "count", 2);
    // Spaces the children evenly on a circle of 8 units; two of them appear on opposite sides.
    for (int i = 0; i < count; ++i) world.spawn_enemy(child, st.pos + Vec2::from_angle(TAU * i / count) * 8.0);
}

static constexpr std::array<std::string_view, 5> SUMMONER_KEYS{"keep", "cooldown", "max", "minion", "count"};
std::span<const std::string_view> EBSummoner::param_keys() const {
    return keys_of(SUMMONER_KEYS);
}

void EBSummoner::init(EnemyState& st, WorldAPI&) {
    // Holds the ids of living minions, which think counts against "max".
    st.data["kids"] = Var::array();
    U::set_timer(st, _kit.rng.randf_range(1.0, 2.5));
}

void EBSummoner::think(EnemyState& st, double dt, WorldAPI& world) {
    const double speed = speed_of(st);
    const Vec2 dir = U::dir_to(st);
    st.vel = st.pos.distance_to(st.target_pos) > U::p(st, "keep", 130.0) ? dir * speed : -dir * (0.6 * speed);
    if (!U::tick(st, dt)) return;
    U::set_timer(st, U::p(st, "cooldown", 4.0));
    Var& kids = st.data["kids"];
    // Restores the list if the entry holds something else, since the next line needs an array to
    // refer to.
    if (!kids.is_array()) kids = Var::array();
    Array& list = *kids.array_ref();
    // Dead minions must be dropped before counting, or their places would stay taken and summoning
    // would stop for good.
    std::erase_if(list, [&world](const Var& id) { return !world.is_alive(static_cast<int32_t>(id.as_int(-1))); });
    const int count = U::p_count(st, "count", 2);
    const size_t max = static_cast<size_t>(U::p_count(st, "max", 6));
    const std::string minion = U::p_str(st, "minion", "grumble");
    // The cap is checked before each spawn: with five alive, a maximum of 6 and a count of 2, only
    // one appears.
    for (int i = 0; i < count && list.size() < max; ++i) {
        const Vec2 at = st.pos + Vec2::from_angle(_kit.rng.randf_range(0.0, TAU)) * 12.0;
        const int32_t id = world.spawn_enemy(minion, at);
        // Only a positive id counts as a minion, so a spawn that gave none takes up no place.
        if (id > 0) list.emplace_back(static_cast<int64_t>(id));
    }
    if (_kit.fx) _kit.fx->hit(st.pos, "summon");
}

// --- Tank, teleporter --------------------------------------------------------------------

static constexpr std::array<std::string_view, 3> TANK_KEYS{"stomp", "cooldown", "stomp_radius"};
std::span<const std::string_view> EBTank::param_keys() const {
    return keys_of(TANK_KEYS);
}

void EBTank::init(EnemyState& st, WorldAPI&) {
    U::set_timer(st, _kit.rng.randf_range(2.0, 4.0));
}

void EBTank::think(EnemyState& st, double dt, WorldAPI& world) {
    st.vel = U::dir_to(st) * speed_of(st);
    // With "stomp" off the tank only walks and its timer stands still.
    if (!U::p_bool(st, "stomp", true) || !U::tick(st, dt)) return;
    U::set_timer(st, U::p(st, "cooldown", 5.0));
    const double r = U::p(st, "stomp_radius", 50.0);
    // The tank walks on during the 0.8 s warning, while the blast stays at the spot marked here.
    Telegraph::show_circle(world, st.pos, r, 0.8, boom_later(_kit, world, st.pos, r, damage_of(st), source_of(st)));
}

static constexpr std::array<std::string_view, 2> TELEPORTER_KEYS{"cooldown", "blink_radius"};
std::span<const std::string_view> EBTeleporter::param_keys() const {
    return keys_of(TELEPORTER_KEYS);
}

void EBTeleporter::init(EnemyState& st, WorldAPI&) {
    U::set_timer(st, _kit.rng.randf_range(2.0, 4.0));
}

void EBTeleporter::think(EnemyState& st, double dt, WorldAPI&) {
    st.vel = U::dir_to(st) * speed_of(st);
    if (!U::tick(st, dt)) return;
    U::set_timer(st, U::p(st, "cooldown", 4.0));
    // Shown before the move, so the effect marks the place left; the second call below marks the
    // arrival.
    if (_kit.fx) _kit.fx->hit(st.pos, "blink");
    // Sets the position directly, at a random angle around the target and exactly blink_radius
    // away from it.
    st.pos = st.target_pos + Vec2::from_angle(_kit.rng.randf_range(0.0, TAU)) * U::p(st, "blink_radius", 70.0);
    // The new spot's own height, and no ramp to walk to from the old one:
    // contact and cliffs are judged where the enemy now stands.
    if (_kit.elevation) st.elev = _kit.elevation->hl_reset(st.pos);
    st.clear_waypoint();
    if (_kit.fx) _kit.fx->hit(st.pos, "blink");
}

// --- Exploder, burrower ----------------------------------------------------------------------

static constexpr std::array<std::string_view, 4> EXPLODER_KEYS{"trigger", "fuse", "radius", "boom_on_death"};
std::span<const std::string_view> EBExploder::param_keys() const {
    return keys_of(EXPLODER_KEYS);
}

void EBExploder::init(EnemyState& st, WorldAPI&) {
    st.data["fuse"] = false;
    // Every key it will use exists from the start: a lit fuse adds nothing.
    U::set_timer(st, "f", 0.0);
}

void EBExploder::think(EnemyState& st, double dt, WorldAPI& world) {
    // Once lit, the fuse cannot go out: the enemy stands still and waits, even if the target walks
    // away.
    if (st.data.get("fuse").as_bool(false)) {
        st.vel = {};
        if (!U::tick(st, "f", dt)) return;
        // The radius must match the warning circle drawn when the fuse was lit. The damage is
        // double that of the blast on death.
        U::contact_boom(_kit, world, st.pos, U::p(st, "radius", 40.0), 2.0 * damage_of(st), source_of(st));
        // Its own blast is no kill: no drops, no score, no on_death.
        world.despawn(st.id);
        return;
    }
    const double d = st.pos.distance_to(st.target_pos);
    // Speeds up within 120 units of the target: no bonus at 120, 1.25 times at 60, nearing 1.5
    // times at contact.
    st.vel = U::dir_to(st) * (speed_of(st) * (1.0 + 0.5 * std::clamp(1.0 - d / 120.0, 0.0, 1.0)));
    if (d < U::p(st, "trigger", 28.0)) {
        const double fuse = U::p(st, "fuse", 0.6);
        st.data["fuse"] = true;
        U::set_timer(st, "f", fuse);
        st.vel = {};
        // No hit is attached to this warning, as think deals the blast itself when the fuse ends.
        Telegraph::show_circle(world, st.pos, U::p(st, "radius", 40.0), fuse);
    }
}

void EBExploder::on_death(EnemyState& st, WorldAPI& world) {
    // Killing it while the fuse burns cancels the explosion altogether; killed earlier, it still
    // bursts unless the record turns that off.
    if (st.data.get("fuse").as_bool(false) || !U::p_bool(st, "boom_on_death", true)) return;
    U::contact_boom(_kit, world, st.pos, U::p(st, "radius", 40.0), damage_of(st), source_of(st));
}

static constexpr std::array<std::string_view, 2> BURROWER_KEYS{"dig_time", "cooldown"};
std::span<const std::string_view> EBBurrower::param_keys() const {
    return keys_of(BURROWER_KEYS);
}

bool EBBurrower::underground(const EnemyState& st) {
    // ERUPT does not count as underground: the burrower has surfaced by the time its warning
    // shows.
    return st.mode == Mode::DIG;
}

void EBBurrower::init(EnemyState& st, WorldAPI&) {
    set_mode(st, Mode::WALK, _kit.rng.randf_range(2.0, 4.0));
}

// Cycles through WALK, DIG and ERUPT. At speed 50 and the default dig time it tunnels 50 * 2.5 *
// 1.2 = 150 units towards the target.
void EBBurrower::think(EnemyState& st, double dt, WorldAPI& world) {
    const double speed = speed_of(st);
    const Mode s = st.mode;
    if (s == Mode::DIG) {
        st.vel = U::dir_to(st) * (speed * 2.5);
        if (U::tick(st, dt)) {
            st.vel = {};
            // The 0.6 s and the radius of 30 appear again in the warning and the blast; change
            // them together, or the circle shown no longer matches the hit.
            set_mode(st, Mode::ERUPT, 0.6);
            Telegraph::show_circle(world, st.pos, 30.0, 0.6);
        }
    } else if (s == Mode::ERUPT) {
        st.vel = {};
        if (U::tick(st, dt)) {
            U::contact_boom(_kit, world, st.pos, 30.0, 1.5 * damage_of(st), source_of(st));
            set_mode(st, Mode::WALK, U::p(st, "cooldown", 4.0));
        }
    } else {
        st.vel = U::dir_to(st) * speed;
        if (U::tick(st, dt)) set_mode(st, Mode::DIG, U::p(st, "dig_time", 1.2));
    }
}

// --- Elite kinds ----------------------------------------------------------------------------

static constexpr std::array<std::string_view, 3> ELITE_KEYS{"base", "mods", "split_child"};
std::span<const std::string_view> EBElite::param_keys() const {
    return keys_of(ELITE_KEYS);
}

std::string EBElite::base_name(const EnemyState& st) {
    std::string base = U::p_str(st, "base", "chase");
    // An elite based on "elite" would pass its calls to itself without end, so that name falls
    // back to "chase", as an empty one does.
    if (base.empty() || base == "elite") return "chase";
    return base;
}

bool EBElite::has_mod(const EnemyState& st, std::string_view mod) {
    if (!st.def) return false;
    const Var& mods = st.def->params.get("mods");
    if (!mods.is_array()) return false;
    for (const Var& m : *mods.array_ref())
        if (m.is_string() && m.as_string() == mod) return true;
    return false;
}

namespace {

// One bit per modifier, so a set of them fits in a single number: fast and volley together are 1 +
// 4 = 5.
enum EliteMod : unsigned {
    MOD_FAST = 1,
    MOD_ENRAGED = 2,
    MOD_VOLLEY = 4,
    MOD_VAMPIRIC = 8,
    MOD_SHIELDED = 16,
    MOD_EXPLOSIVE = 32,
    MOD_SPLITTING = 64,
};

constexpr std::pair<std::string_view, unsigned> MOD_BITS[] = {
    {"fast", MOD_FAST},         {"enraged", MOD_ENRAGED},     {"volley", MOD_VOLLEY},       {"vampiric", MOD_VAMPIRIC},
    {"shielded", MOD_SHIELDED}, {"explosive", MOD_EXPLOSIVE}, {"splitting", MOD_SPLITTING},
};

}  // namespace

// Resolves the base and modifier names once per record and remembers the result, sparing the
// string compares on every tick. Later changes to a record's parameters are therefore not seen.
// The base is a plain pointer, so the registry must keep that behaviour alive.
const EBElite::KindMods& EBElite::_kind_mods(const EnemyState& st) const {
    const EnemyDef* key = st.def.get();
    if (auto it = _kinds.find(key); it != _kinds.end()) return it->second;
    KindMods kind;
    kind.base = _registry.get_behavior(base_name(st)).get();
    for (const auto& [name, bit] : MOD_BITS)
        if (has_mod(st, name)) kind.mods |= bit;
    return _kinds.emplace(key, kind).first->second;
}

void EBElite::init(EnemyState& st, WorldAPI& world) {
    const KindMods& kind = _kind_mods(st);
    // A maximum of 200 health gives a shield of 80.
    if (kind.mods & MOD_SHIELDED) st.data["shield"] = 0.4 * st.max_hp;
    kind.base->init(st, world);
    // A named timer of its own, so the volley does not disturb the main timer that the base
    // behaviour uses.
    U::set_timer(st, "volley", 2.0);
}

void EBElite::think(EnemyState& st, double dt, WorldAPI& world) {
    const KindMods& kind = _kind_mods(st);
    // The base goes first because it assigns the velocity anew; speed factors applied earlier
    // would be overwritten. Fast and enraged multiply, to 1.4 * 1.5 = 2.1 times the base's speed.
    kind.base->think(st, dt, world);
    if (kind.mods & MOD_FAST) st.vel *= 1.4;
    if ((kind.mods & MOD_ENRAGED) && st.hp < 0.4 * st.max_hp) st.vel *= 1.5;
    if ((kind.mods & MOD_VOLLEY) && U::tick(st, "volley", dt)) {
        U::set_timer(st, "volley", 3.5);
        U::ring(_kit, world, st.pos, 8, 70.0, 0.6 * damage_of(st), st.age);
    }
    // Close to the target it regains 3% of its maximum per second, 6 points at 200 health, and
    // never exceeds the maximum.
    if ((kind.mods & MOD_VAMPIRIC) && st.pos.distance_to(st.target_pos) < st.radius + 10.0)
        st.hp = std::min(st.max_hp, st.hp + 0.03 * st.max_hp * dt);
}

void EBElite::on_death(EnemyState& st, WorldAPI& world) {
    const KindMods& kind = _kind_mods(st);
    // The base's own death effect comes first and the modifiers add to it, so an exploder with
    // "explosive" can burst twice.
    kind.base->on_death(st, world);
    if (kind.mods & MOD_EXPLOSIVE) U::contact_boom(_kit, world, st.pos, 45.0, damage_of(st), source_of(st));
    if (kind.mods & MOD_SPLITTING) {
        const std::string child = U::p_str(st, "split_child", "grumble");
        // Three children, a third of a turn apart and 10 units from the body.
        for (int i = 0; i < 3; ++i) world.spawn_enemy(child, st.pos + Vec2::from_angle(TAU * i / 3.0) * 10.0);
    }
}

}  // namespace fw
