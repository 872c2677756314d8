/*
 * Drives a weapon from its data record, whose kind decides in update() whether it orbits, pulses,
 * steers minions or fires on a cooldown through _fire_kind(). Shots go into parallel arrays
 * sharing one index and are advanced by _step_shots(), while beams, slashes and chains strike at
 * once and leave only an Effect behind. Damage on every path goes through _hit(). Numbers come
 * from stat(), whose cache must be cleared when level, record or stat block changes, and from
 * param(), which is not cached. setup() has to run first, since update() does nothing without a
 * record or a world.
 */
#include "weapons/combat_weapon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/art_lib.hpp"
#include "audio/audio.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "engine/core/time_step.hpp"
#include "fx/fx.hpp"
#include "fx/hit_feel.hpp"

namespace fw {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

struct KindName {
    std::string_view name;
    CombatWeapon::Kind kind;
};

// A kind name missing here becomes Kind::OTHER, which still runs its cooldown in update() but
// fires nothing.
constexpr KindName KIND_NAMES[] = {
    {"projectile", CombatWeapon::Kind::PROJECTILE},
    {"boomerang", CombatWeapon::Kind::BOOMERANG},
    {"lob", CombatWeapon::Kind::LOB},
    {"area", CombatWeapon::Kind::AREA},
    {"beam", CombatWeapon::Kind::BEAM},
    {"melee", CombatWeapon::Kind::MELEE},
    {"chain", CombatWeapon::Kind::CHAIN},
    {"trail", CombatWeapon::Kind::TRAIL},
    {"orbit", CombatWeapon::Kind::ORBIT},
    {"aura", CombatWeapon::Kind::AURA},
    {"summon", CombatWeapon::Kind::SUMMON},
};

bool contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Gives the zero vector for zero length instead of dividing by it, so two things on the same spot
// yield a hit without direction rather than NaN.
Vec2 unit(Vec2 v) {
    const double len = v.length();
    return len > 0.0 ? v / len : Vec2{};
}

// Smallest difference of two angles, in [0, pi].
double angle_gap(double a, double b) {
    // Wraps across the seam at pi: angles 3.0 and -3.0 differ by 6.0, which becomes TAU - 6.0,
    // about 0.28.
    double d = std::fmod(std::abs(a - b), TAU);
    return d > std::numbers::pi ? TAU - d : d;
}

}  // namespace

// The same colour stands as text in _apply_record(), so the two have to change together.
const Color CombatWeapon::DEFAULT_COLOR = Color::from_hex("#ffe680");

CombatWeapon::Kind CombatWeapon::kind_of(std::string_view name) {
    for (const auto& k : KIND_NAMES)
        if (k.name == name) return k.kind;
    return Kind::OTHER;
}

// Base values for stats the record leaves out. Any name not listed, such as pierce or knockback,
// starts at 0.
double CombatWeapon::stat_default(std::string_view name) {
    if (name == "damage") return 5.0;
    if (name == "cooldown" || name == "amount" || name == "area" || name == "duration") return 1.0;
    if (name == "speed") return 150.0;
    return 0.0;
}

// The fallback generator has a fixed seed, so without a random service the rolls repeat from run
// to run.
CombatWeapon::CombatWeapon(WeaponServices services, std::string name)
    : WeaponBehavior(std::move(services), std::move(name)), _own_rng(0x5eed) {}

CombatWeapon::~CombatWeapon() = default;

WeaponLayer::WeaponLayer(CombatWeapon& weapon) : CanvasItem("Shots"), _weapon(weapon) {
    // Shots and effects are stored in world positions taken from global_position(), so the layer
    // must not add the weapon's own transform to them.
    set_top_level(true);
    set_z_as_relative(false);
    set_z_index(CombatWeapon::DRAW_ORDER);
}

// --- Record, level, stats ------------------------------------------------------

void CombatWeapon::setup(std::shared_ptr<const WeaponDef> def, int64_t level, StatBlockRef stats) {
    // The base call comes first because the steps below read the record and stat block it takes.
    // The layer is made only once, so calling setup() again does not stack a second one.
    WeaponBehavior::setup(std::move(def), level, std::move(stats));
    if (!_layer) _layer = add_child(std::make_unique<WeaponLayer>(*this));
    _watch_stats();
    _clear_cache();
    _apply_record();
}

void CombatWeapon::_watch_stats() {
    // Remembers which block is connected, so a repeated setup() with the same block does not
    // connect a second handler.
    if (_watched == _stats.get()) return;
    _watched = _stats.get();
    if (_stats) _stats->changed.connect(this, [this] { _clear_cache(); });
}

void CombatWeapon::level_up() {
    WeaponBehavior::level_up();
    _clear_cache();
}

void CombatWeapon::evolve(std::shared_ptr<const WeaponDef> to) {
    if (!to) return;
    // Compared before `to` is moved away in the base call. Shots, minions and hit times survive an
    // evolution within the same kind, but are dropped when the kind changes because the new kind
    // would misread them.
    const bool kind_changed = !_def || to->kind != _def->kind;
    WeaponBehavior::evolve(std::move(to));
    if (kind_changed) {
        _clear_shots();
        _minions.clear();
        _hit_times.clear();
    }
    _clear_cache();
    _apply_record();
}

void CombatWeapon::_apply_record() {
    if (!_def) return;
    _kind = kind_of(_def->kind);
    _color = Color::from_hex(_def->params.get("color").as_string("#ffe680"), DEFAULT_COLOR);
    _style = RunArt::proj_style(*_def);
    // The record's style is laid over these defaults, so the defaults stand in for what it leaves
    // open.
    ProjStyle defaults{"orb", "white", "explosion", "cut", false};
    defaults.overlay(_style);
    _style = defaults;
    _texture = {};
    if (_services.art_lib && !_def->projectile_sprite.empty()) {
        // The sprite is tried as a path first and then as a bare name, so "bolt" ends up as
        // "assets/sprites/bolt.png".
        _texture = _services.art_lib->load_texture(_def->projectile_sprite);
        if (!_texture) _texture = _services.art_lib->load_texture("assets/sprites/" + _def->projectile_sprite + ".png");
    }
    _strip = _services.art ? _services.art->strip(_style.shape, _color, 16) : TextureRef{};
}

double CombatWeapon::stat(std::string_view name) {
    if (!_def) return stat_default(name);
    // Looked up after the check for a record, so defaults returned without one never enter the
    // cache.
    if (const double* cached = _cache.find(name)) return *cached;

    double a = 0.0, p = 0.0, m = 1.0;
    const Var& levels = _def->levels;
    // Level 1 is the plain record and applies no steps. Level 3 applies entries 0 and 1, and a
    // level beyond the list simply uses all of it.
    const size_t steps =
        levels.is_array() ? std::min<size_t>(static_cast<size_t>(std::max<int64_t>(_level - 1, 0)), levels.size()) : 0;
    for (size_t i = 0; i < steps; ++i) {
        const Var& step = levels.at(i);
        if (!step.is_array()) continue;
        for (size_t j = 0; j < step.size(); ++j) {
            const Var& mod = step.at(j);
            if (!mod.is_dict() || mod.get("stat").as_string() != name) continue;
            const std::string op = mod.get("op").as_string("add");
            const double v = mod.get("value").as_real(0.0);
            // Any operation other than "pct" or "mul" counts as an addition.
            if (op == "pct")
                p += v;
            else if (op == "mul")
                m *= v;
            else
                a += v;
        }
    }
    const Var& own = _def->stats.get(name);
    const double base = own.is_number() ? own.as_real() : stat_default(name);
    // Additions come first, then the summed percentages, then the product of multipliers. With
    // base 10, one add of 2, two pct of 0.1 and a mul of 1.5 this gives 12 * 1.2 * 1.5 = 21.6,
    // whatever the order of the steps.
    double b = (base + a) * (1.0 + p) * m;
    // The owner's block scales most stats but adds to amount and pierce, and speed is looked up
    // under Stat::PROJ_SPEED. A stat not named here ignores the block.
    if (_stats) {
        if (name == "damage" || name == "area" || name == "duration" || name == "knockback" || name == "cooldown")
            b *= _stats->get_stat(name, 1.0);
        else if (name == "speed")
            b *= _stats->get_stat(Stat::PROJ_SPEED, 1.0);
        else if (name == "amount" || name == "pierce")
            b += _stats->get_stat(name, 0.0);
    }
    _cache.store(name, b);
    return b;
}

int CombatWeapon::count() {
    // Rounds down but never below one, so 2.9 gives 2 and 0 gives 1. Callers may therefore divide
    // by the count.
    return std::max(static_cast<int>(std::floor(stat("amount"))), 1);
}

int CombatWeapon::pierce() {
    return static_cast<int>(std::trunc(stat("pierce")));
}

// Picks a fallback by key, and for some keys by kind, then lets a numeric value in the record
// replace it. A value that is not a number keeps the fallback, and an unknown key gives 0. _kind
// must already be set by _apply_record().
double CombatWeapon::param(std::string_view key) const {
    double fallback = 0.0;
    const Kind k = _kind;
    if (key == "knockback")
        fallback = 60.0;
    else if (key == "status_time")
        fallback = 0.0;
    else if (key == "radius")
        fallback = 5.0;
    else if (key == "range") {
        switch (k) {
            case Kind::PROJECTILE:
            case Kind::BOOMERANG:
                fallback = 240.0;
                break;
            case Kind::MELEE:
                fallback = 90.0;
                break;
            case Kind::CHAIN:
                fallback = 180.0;
                break;
            case Kind::SUMMON:
                fallback = 130.0;
                break;
            default:
                fallback = 200.0;
                break;
        }
    } else if (key == "spread")
        fallback = k == Kind::BEAM ? 0.3 : 0.2;
    else if (key == "life")
        fallback = k == Kind::TRAIL ? 3.0 : 1.6;
    else if (key == "delay")
        fallback = 0.5;
    else if (key == "blast")
        fallback = 36.0;
    else if (key == "arc_h")
        fallback = 30.0;
    else if (key == "width")
        fallback = 6.0;
    else if (key == "arc")
        fallback = 120.0;
    else if (key == "jumps")
        fallback = 3.0;
    else if (key == "jump_range")
        fallback = 80.0;
    else if (key == "drop_interval")
        fallback = 0.35;
    else if (key == "spin")
        fallback = 3.0;
    else if (key == "orbit_radius")
        fallback = 40.0;
    else if (key == "hit_every")
        fallback = k == Kind::SUMMON ? 0.45 : 0.5;
    else if (key == "aura_radius")
        fallback = 48.0;
    if (!_def) return fallback;
    const Var& v = _def->params.get(key);
    return v.is_number() ? v.as_real() : fallback;
}

// --- Frame -----------------------------------------------------------------------

Rng& CombatWeapon::_rng() {
    return _services.rng ? *_services.rng : _own_rng;
}

Vec2 CombatWeapon::_here() const {
    return global_position();
}

// Advances everything by one frame: facing, clocks, the weapon's own action, then shots already in
// flight and effects. A shot fired in this frame is stepped in the same frame.
void CombatWeapon::update(double dt) {
    WorldAPI* w = world();
    if (!_def || !w) return;
    const Vec2 here = _here();
    if (_have_last) {
        const Vec2 moved = here - _last_pos;
        // Moves of 0.1 or less are ignored, so standing still or jittering keeps the last real
        // walking direction for _aim() to fall back on.
        if (moved.length() > 0.1) _facing = unit(moved);
    }
    _last_pos = here;
    _have_last = true;

    _clock += dt;
    _cleanup += dt;
    if (_cleanup > CLEANUP_EVERY) {
        _cleanup = 0.0;
        // Forgetting an enemy lets _timed_hit() strike it again at once, so FORGET_AFTER has to
        // stay longer than any hit_every in use.
        _hit_times.erase_if([this](const auto& kv) { return _clock - kv.second > FORGET_AFTER; });
    }
    _fire -= dt;

    switch (_kind) {
        case Kind::ORBIT:
            _orbit(*w, dt);
            break;
        case Kind::AURA:
            _aura(*w);
            break;
        case Kind::SUMMON:
            _summon(*w, dt);
            break;
        default:
            if (time_up(_fire)) {
                // Set before firing because _fire_kind() may overwrite it, with RETRY when there
                // is no target or with the drop interval of a trail. The floor of 0.05 s keeps a
                // tiny cooldown from firing on every frame.
                _fire = std::max(stat("cooldown"), 0.05);
                ++shots;
                if (_fire_kind(*w)) _sound();
            }
            break;
    }

    _step_shots(*w, dt);
    for (auto& e : _effects) e.age += dt;
    std::erase_if(_effects, [](const Effect& e) { return e.age >= e.life; });
    if (_layer) _layer->queue_redraw();
}

void CombatWeapon::_sound() {
    if (_def->sfx.empty()) return;
    // Rolled before the output is chosen, so the random sequence advances equally with and without
    // an audio service. The event carries no pitch.
    const double pitch = _rng().randf_range(0.94, 1.06);
    if (_services.audio)
        _services.audio->play_sfx(_def->sfx, _here(), pitch);
    else if (_services.events)
        _services.events->sfx_request.emit(_def->sfx, _here());
}

// --- Targeting -------------------------------------------------------------------

Vec2 CombatWeapon::_aim(WorldAPI& w, double range) const {
    const Vec2 here = _here();
    const int32_t id = w.query_nearest(here, range);
    // The walking direction stands in when nobody is in range, and below also when the enemy is
    // exactly on the weapon's position.
    if (id == WorldAPI::NO_ID) return _facing;
    const Vec2 d = w.entity_pos(id) - here;
    return d.length() > 0.0 ? unit(d) : _facing;
}

bool CombatWeapon::_has_target(WorldAPI& w, double range) const {
    return w.query_nearest(_here(), range) != WorldAPI::NO_ID;
}

int32_t CombatWeapon::_random_enemy(WorldAPI& w, double range) {
    const std::vector<int32_t>& near = _near(w, _here(), range);
    if (near.empty()) return WorldAPI::NO_ID;
    return near[static_cast<size_t>(_rng().randi_range(0, static_cast<int64_t>(near.size()) - 1))];
}

// The enemies around `centre`, in the list the weapon keeps for it: a hit
// never starts another query of the same weapon, so one list serves every
// kind and a query costs no heap block once the list has grown.
const std::vector<int32_t>& CombatWeapon::_near(WorldAPI& w, Vec2 centre, double radius) {
    w.query_radius_into(centre, radius, WorldAPI::MASK_ENEMY, _scratch);
    return _scratch;
}

// --- Hits ------------------------------------------------------------------------

void CombatWeapon::_add_effect(const Effect& e) {
    _effects.push_back(e);
}

void CombatWeapon::_hit(WorldAPI& w, int32_t id, Vec2 dir) {
    const Vec2 here = _here();
    // Chance is rolled anew for each enemy struck, so one volley or blast can mix critical and
    // normal hits. Height adds its bonus from where the weapon stands, not from where the shot
    // lands.
    double chance = _stats ? _stats->get_stat(Stat::CRIT_CHANCE, 0.05) : 0.05;
    if (_services.elevation) chance += _services.elevation->crit_bonus(here);
    DamageInfo info;
    info.crit = _rng().randf() < chance;
    info.amount = stat("damage");
    if (info.crit) info.amount *= _stats ? _stats->get_stat(Stat::CRIT_MULT, 1.5) : 1.5;
    info.source = _def->id;
    info.dir = dir;
    // The stat acts as a multiplier on the parameter: with the fallback of 60, a knockback stat of
    // 0.5 pushes with 30, and the default stat of 0 does not push at all.
    info.knockback = stat("knockback") * param("knockback");
    info.owner_peer = _owner_peer;
    info.element = _def->params.get("element").as_string();
    info.status = _def->params.get("status").as_string();
    info.status_time = param("status_time");

    // The cap applies only to impacts, so a crowded hit loses sparks but beams, arcs and rings are
    // still added.
    if (_effects.size() < MAX_EFFECTS) {
        Effect e;
        e.type = Effect::IMPACT;
        e.pos = w.entity_pos(id);
        // The double modulo keeps negative ids in 0 to 7: -3 gives 5, so 3.925 radians. An enemy
        // thus shows the same angle every time.
        e.angle = static_cast<double>(((id % 8) + 8) % 8) * 0.785;
        e.life = 0.24;
        _add_effect(e);
    }
    w.damage(id, info);
    if (!info.status.empty()) w.apply_status(id, info.status, info.status_time);
}

// Hit times are kept per enemy for the whole weapon, so two orbiters or minions touching the same
// enemy within `rehit` seconds land one hit between them.
void CombatWeapon::_timed_hit(WorldAPI& w, int32_t id, Vec2 dir, double rehit) {
    auto it = _hit_times.find(id);
    if (it != _hit_times.end() && !time_reached(_clock - it->second, rehit)) return;
    _hit_times[id] = _clock;
    _hit(w, id, dir);
}

// --- Timed kinds -----------------------------------------------------------------

bool CombatWeapon::_fire_kind(WorldAPI& w) {
    switch (_kind) {
        case Kind::PROJECTILE:
            return _fire_shots(w, M_SHOT);
        case Kind::BOOMERANG:
            return _fire_shots(w, M_BOOM_OUT);
        case Kind::LOB:
            return _fire_lob(w);
        case Kind::AREA:
            _fire_area(w);
            return true;
        case Kind::BEAM:
            return _fire_beam(w);
        case Kind::MELEE:
            return _fire_melee(w);
        case Kind::CHAIN: {
            const int n = count();
            for (int i = 0; i < n; ++i) _chain(w, _here());
            return true;
        }
        case Kind::TRAIL:
            _fire_trail();
            return true;
        default:
            return true;  // an unknown kind fires nothing, but still sounds
    }
}

bool CombatWeapon::_fire_shots(WorldAPI& w, int mode) {
    const double range = param("range");
    if (!_has_target(w, range)) {
        _fire = RETRY;
        return false;
    }
    const Vec2 here = _here();
    const double base = _aim(w, range).angle();
    const int n = count();
    const double spread = param("spread");
    const double speed = stat("speed");
    const double life = stat("duration") * param("life");
    const int pr = pierce();
    for (int i = 0; i < n; ++i) {
        // Centres the fan on the aim. With a spread of 0.2, three shots leave at -0.2, 0 and 0.2,
        // and two at -0.1 and 0.1.
        const double a = base + (i - (n - 1) / 2.0) * spread;
        _add_shot(here, Vec2::from_angle(a) * speed, {}, life, pr, mode);
    }
    if (_services.events) _services.events->projectile_fired.emit(_def->id, here);
    return true;
}

bool CombatWeapon::_fire_lob(WorldAPI& w) {
    const double range = param("range");
    const Vec2 here = _here();
    const int n = count();
    const double speed = std::max(stat("speed"), 1.0);
    for (int i = 0; i < n; ++i) {
        const int32_t id = _random_enemy(w, range);
        if (id == WorldAPI::NO_ID) {
            _fire = RETRY;
            return false;
        }
        const Vec2 target = w.entity_pos(id);
        // Flight time doubles as the shot's life, so it arrives just as it expires. At speed 150 a
        // target 300 px away takes 2 s; one 15 px away would take 0.1 s and is slowed to 0.2 s.
        // The landing point is fixed at launch, even if the enemy walks on.
        const double t = std::max(here.distance_to(target) / speed, 0.2);
        _add_shot(here, (target - here) / t, target, t, 0, M_BLAST);
    }
    if (_services.events) _services.events->projectile_fired.emit(_def->id, here);
    return true;
}

void CombatWeapon::_fire_area(WorldAPI& w) {
    const double range = param("range");
    const Vec2 here = _here();
    const int n = count();
    const double delay = param("delay");
    for (int i = 0; i < n; ++i) {
        const int32_t id = _random_enemy(w, range);
        Vec2 point;
        if (id != WorldAPI::NO_ID) {
            point = w.entity_pos(id);
        } else {
            // With nobody in range the strike lands at a random spot 30 to 120 px away, so unlike
            // the other targeted kinds this one needs no retry.
            const double a = _rng().randf() * TAU;
            point = here + Vec2::from_angle(a) * _rng().randf_range(30.0, 120.0);
        }
        // A blast without velocity simply waits at its point until the delay has passed.
        _add_shot(point, {}, point, delay, 0, M_BLAST);
    }
}

bool CombatWeapon::_fire_beam(WorldAPI& w) {
    const double range = param("range");
    if (!_has_target(w, range)) {
        _fire = RETRY;
        return false;
    }
    const double base = _aim(w, range).angle();
    const int n = count();
    const double spread = param("spread");
    for (int i = 0; i < n; ++i) _beam(w, _here(), base + (i - (n - 1) / 2.0) * spread);
    return true;
}

void CombatWeapon::_beam(WorldAPI& w, Vec2 p, double angle) {
    const double area = stat("area");
    const double len = param("range") * area;
    const double h = param("width") * area;
    // The beam is covered by a row of circles of radius h + 4, and this step stays below their
    // diameter so they overlap. With h = 6 the radius is 10 and the step 13; midway between two
    // centres the circles still reach about 7.6 px to each side.
    const double step = h * 1.5 + 4.0;
    const Vec2 dir = Vec2::from_angle(angle);
    _done.clear();
    for (double d = 0.0; d <= len + 1e-9; d += step) {
        for (int32_t id : _near(w, p + dir * d, h + 4.0)) {
            // Neighbouring circles overlap, so without this list an enemy could be hit several
            // times by one beam. It is cleared per beam, so two beams may both hit the same enemy.
            if (contains(_done, id)) continue;
            _done.push_back(id);
            _hit(w, id, dir);
        }
    }
    Effect e;
    e.type = Effect::LINE;
    e.pos = p;
    e.to = p + dir * len;
    e.width = h;
    e.life = std::max(stat("duration") * 0.2, 0.1);
    _add_effect(e);
}

bool CombatWeapon::_fire_melee(WorldAPI& w) {
    const double range = param("range");
    const Vec2 dir = _aim(w, range);
    if (!_has_target(w, range * 1.2)) {
        _fire = RETRY;
        return false;
    }
    const int n = count();
    // Slashes alternate between front and back: three of them go front, back, front.
    for (int i = 0; i < n; ++i) _slash(w, _here(), i % 2 == 0 ? dir : -dir);
    return true;
}

void CombatWeapon::_slash(WorldAPI& w, Vec2 p, Vec2 dir) {
    // With the melee range of 90 and an area of 1 the swing reaches 54 px.
    const double r = param("range") * stat("area") * 0.6;
    const double arc = param("arc") * std::numbers::pi / 180.0;
    const double facing = dir.angle();
    bool any = false;
    for (int32_t id : _near(w, p, r)) {
        const Vec2 d = w.entity_pos(id) - p;
        // Enemies closer than 12 px are hit whatever their angle, since direction means little at
        // that distance. Others must lie within half the arc on either side, 60 degrees for the
        // fallback of 120.
        if (d.length() < 12.0 || angle_gap(d.angle(), facing) <= arc / 2.0) {
            _hit(w, id, unit(d));
            any = true;
        }
    }
    Effect e;
    e.type = Effect::ARC;
    e.pos = p;
    e.radius = r;
    e.angle = facing;
    e.arc = arc;
    e.life = 0.18;
    _add_effect(e);
    if (_services.fx && _services.fx->hit_feel())
        _services.fx->hit_feel()->swing(p, facing, arc, r, any, _services.recoil, _services.recoil_owner, _color);
}

void CombatWeapon::_chain(WorldAPI& w, Vec2 p) {
    int32_t target = w.query_nearest(p, param("range"));
    if (target == WorldAPI::NO_ID) return;
    // Counts the jumps after the first hit, so 3 jumps with no pierce strike up to four enemies.
    // Pierce lengthens the chain.
    int jumps = static_cast<int>(std::trunc(param("jumps"))) + pierce();
    const double jr = param("jump_range") * stat("area");
    _done.clear();
    Vec2 prev = p;
    while (target != WorldAPI::NO_ID && jumps >= 0) {
        // Read before the hit, so the line and the next search start from where the enemy stood
        // when struck.
        const Vec2 tp = w.entity_pos(target);
        _done.push_back(target);
        _hit(w, target, unit(tp - prev));
        Effect e;
        e.type = Effect::LINE;
        e.pos = prev;
        e.to = tp;
        e.width = 1.5;
        e.life = 0.15;
        _add_effect(e);
        prev = tp;
        --jumps;
        target = WorldAPI::NO_ID;
        double best = 0.0;
        // Picks the nearest enemy this chain has not struck yet; the chain ends early when none is
        // in jump range. Squared distances are enough for comparing.
        for (int32_t id : _near(w, prev, jr)) {
            if (contains(_done, id)) continue;
            const double d2 = prev.distance_squared_to(w.entity_pos(id));
            if (target == WorldAPI::NO_ID || d2 < best) {
                target = id;
                best = d2;
            }
        }
    }
}

void CombatWeapon::_fire_trail() {
    _add_shot(_here(), {}, {}, stat("duration") * param("life"), 0, M_ZONE);
    // Replaces the cooldown update() has just set. With the fallback interval of 0.35 and a
    // cooldown of 0.5 a new zone drops every 0.175 s.
    _fire = param("drop_interval") * std::max(stat("cooldown"), 0.1);
}

void CombatWeapon::_explode(WorldAPI& w, Vec2 point) {
    const double r = param("blast") * stat("area");
    // Pushes enemies outwards from the blast point; one exactly on it gets no direction.
    for (int32_t id : _near(w, point, r)) _hit(w, id, unit(w.entity_pos(id) - point));
    Effect e;
    e.type = Effect::RING;
    e.pos = point;
    e.radius = r;
    e.life = 0.3;
    _add_effect(e);
    if (_services.boom) _services.boom(point, r, _services.fx ? _services.fx->hero_col("a") : Color::WHITE);
}

// --- Continuous kinds ------------------------------------------------------------

Vec2 CombatWeapon::orbiter_pos(int i, int n) {
    const double r = param("orbit_radius") * stat("area");
    // Spreads the orbiters evenly, 120 degrees apart for three, and guards against a count of
    // zero.
    return _here() + Vec2::from_angle(_angle + TAU * i / std::max(n, 1)) * r;
}

void CombatWeapon::_orbit(WorldAPI& w, double dt) {
    // Speed is relative to its default of 150, at which `spin` is plain radians per second; a spin
    // of 3 then takes about 2.1 s per turn.
    _angle += dt * param("spin") * stat("speed") / 150.0;
    const int n = count();
    const double reach = param("radius") * stat("area") + 3.0;
    const double rehit = param("hit_every");
    const Vec2 here = _here();
    for (int i = 0; i < n; ++i) {
        const Vec2 op = orbiter_pos(i, n);
        // The push goes from the player out through the orbiter, not from the orbiter to the
        // enemy, so enemies are driven away from the player.
        for (int32_t id : _near(w, op, reach)) _timed_hit(w, id, unit(op - here), rehit);
    }
}

void CombatWeapon::_aura(WorldAPI& w) {
    if (!time_up(_fire)) return;
    // update() sets no cooldown for this kind, so the aura restarts its own here, with a floor of
    // 0.1 s.
    _fire = std::max(stat("cooldown"), 0.1);
    const double r = param("aura_radius") * stat("area");
    const Vec2 here = _here();
    for (int32_t id : _near(w, here, r)) _hit(w, id, unit(w.entity_pos(id) - here));
    Effect e;
    e.type = Effect::RING;
    e.pos = here;
    e.radius = r;
    e.life = 0.35;
    e.follow = true;
    _add_effect(e);
}

void CombatWeapon::_summon(WorldAPI& w, double dt) {
    const int n = count();
    const Vec2 here = _here();
    // Follows a changed count without resetting the rest: surplus minions are dropped from the end
    // and new ones start at the player.
    if (static_cast<int>(_minions.size()) > n) _minions.resize(static_cast<size_t>(n));
    while (static_cast<int>(_minions.size()) < n) _minions.push_back(here);
    const double speed = stat("speed") * 0.7;
    const double range = param("range");
    const double reach = param("radius") * stat("area") + 4.0;
    const double rehit = param("hit_every");
    for (int i = 0; i < n; ++i) {
        Vec2& m = _minions[static_cast<size_t>(i)];
        const Vec2 idle = here + Vec2::from_angle(_angle + TAU * i / n) * 22.0;
        // Searched from the minion and not from the player, so it can move on from one enemy to
        // the next away from its owner.
        const int32_t target = w.query_nearest(m, range);
        const Vec2 dest = target != WorldAPI::NO_ID ? w.entity_pos(target) : idle;
        const Vec2 d = dest - m;
        const double len = d.length();
        const double stepd = speed * dt;
        // Lands on the goal when it is within this frame's step, which prevents overshooting and
        // also avoids dividing by a zero length.
        m = len <= stepd ? dest : m + d / len * stepd;
        if (target == WorldAPI::NO_ID) continue;
        for (int32_t id : _near(w, m, reach)) _timed_hit(w, id, unit(w.entity_pos(id) - m), rehit);
    }
    _angle += dt * 1.5;
}

// --- Shot pool -------------------------------------------------------------------

void CombatWeapon::_add_shot(Vec2 pos, Vec2 vel, Vec2 aux, double life, int pierce_left, int mode) {
    // Every array must grow and shrink together, since one index names the same shot in all of
    // them.
    _pos.push_back(pos);
    _vel.push_back(vel);
    _aux.push_back(aux);
    _life.push_back(life);
    _age.push_back(0.0);
    _pierce.push_back(pierce_left);
    _mode.push_back(mode);
    // _hits may be longer than the other arrays. A spare set is reused with its old contents, so
    // it has to be emptied here.
    if (_hits.size() < _pos.size()) _hits.emplace_back();
    _hits[_pos.size() - 1].clear();
}

void CombatWeapon::_remove_shot(size_t i) {
    const size_t last = _pos.size() - 1;
    // Fills the gap with the last shot, which is cheap but changes the order; indices held across
    // a removal may point at another shot. The hit sets are swapped rather than copied so both
    // keep their storage.
    if (i != last) {
        _pos[i] = _pos[last];
        _vel[i] = _vel[last];
        _aux[i] = _aux[last];
        _life[i] = _life[last];
        _age[i] = _age[last];
        _pierce[i] = _pierce[last];
        _mode[i] = _mode[last];
        std::swap(_hits[i], _hits[last]);
    }
    _pos.pop_back();
    _vel.pop_back();
    _aux.pop_back();
    _life.pop_back();
    _age.pop_back();
    _pierce.pop_back();
    _mode.pop_back();
    // _hits keeps its spare sets (and their storage) for the next shots.
}

void CombatWeapon::_clear_shots() {
    while (!_pos.empty()) _remove_shot(_pos.size() - 1);
}

// Moves each shot by its mode, ends or turns it, then hits what it touches. Reach is worked out
// anew each frame, so a change of area also affects shots in flight.
void CombatWeapon::_step_shots(WorldAPI& w, double dt) {
    const Vec2 here = _here();
    const double radius = param("radius") * stat("area");
    const double speed = stat("speed");
    // Runs backwards because _remove_shot() moves the last shot into the gap, and that one has
    // already been stepped.
    for (size_t k = _pos.size(); k-- > 0;) {
        _age[k] += dt;
        bool finished = time_reached(_age[k], _life[k]);
        int& mode = _mode[k];
        switch (mode) {
            case M_BOOM_OUT:
                _pos[k] += _vel[k] * dt;
                // Half the life marks the turning point. Emptying the hit set lets the boomerang
                // strike the same enemies again on its way back.
                if (time_reached(_age[k], _life[k] * 0.5)) {
                    mode = M_BOOM_BACK;
                    _hits[k].clear();
                }
                // Age never ends an outgoing boomerang; it only turns it round.
                finished = false;
                break;
            case M_BOOM_BACK:
                // Aimed anew each frame, so the boomerang follows a moving player, at 1.1 times
                // the current speed.
                _vel[k] = unit(here - _pos[k]) * speed * 1.1;
                _pos[k] += _vel[k] * dt;
                // The age limit ends one that cannot catch up: with a life of 1.6 s it turns at
                // 0.8 s and is gone after 2.56 s.
                finished = _pos[k].distance_to(here) < 10.0 || _age[k] > 1.6 * _life[k];
                break;
            case M_ZONE:
                // The remainder falls below dt in the frame that crosses a tick, and clearing the
                // set then lets the zone hurt everyone inside once per tick.
                if (std::fmod(_age[k], ZONE_TICK) < dt) _hits[k].clear();
                break;
            default:
                _pos[k] += _vel[k] * dt;
                break;
        }
        // Blocked shots end and outgoing boomerangs turn early. Blasts, zones and returning
        // boomerangs are not tested, so they pass over obstacles.
        if ((mode == M_SHOT || mode == M_BOOM_OUT) && _services.elevation &&
            _services.elevation->shot_blocked(_pos[k], here)) {
            if (mode == M_SHOT) {
                finished = true;
            } else {
                mode = M_BOOM_BACK;
                _hits[k].clear();
            }
        }
        if (mode == M_BLAST) {
            if (finished) {
                // Copied before the removal, which may overwrite this slot with another shot.
                // After it `mode` no longer belongs to this shot either.
                const Vec2 point = _aux[k];
                _remove_shot(k);
                _explode(w, point);
            }
            // Blasts skip the contact test below, so a lobbed shot hurts nobody on its way.
            continue;
        }
        if (finished) {
            _remove_shot(k);
            continue;
        }
        // With the fallback radius of 5 and an area of 1 a shot reaches 9 px and a zone 19 px.
        const double reach = radius * (mode == M_ZONE ? 3.0 : 1.0) + 4.0;
        const Vec2 dir = mode == M_ZONE ? Vec2{} : unit(_vel[k]);
        for (int32_t id : _near(w, _pos[k], reach)) {
            if (contains(_hits[k], id)) continue;
            _hits[k].push_back(id);
            _hit(w, id, dir);
            // Pierce counts the extra enemies, so 0 stops at the first hit and 2 at the third.
            // Boomerangs and zones do not use it up.
            if (mode == M_SHOT && --_pierce[k] < 0) {
                // Not removed here; a life of zero makes the next step drop it before it can hit
                // again.
                _life[k] = 0.0;
                break;
            }
        }
    }
}

}  // namespace fw
