/*
 * Turns an object record into live behaviour in the world. setup() copies the record's numbers,
 * then tick() advances the clocks and hands over to the branch for the object's kind. Instant
 * kinds wait for cd to reach zero and restart it through _trigger(), while cycle kinds derive
 * their phase from t and uid, so they need no stored phase. Effects on the hero are written
 * straight into the Player passed in; enemies are reached through _enemies_in_range(), _strike()
 * or direct world queries. _acc, _heal_acc and _mine_t are shared by several kinds, which works
 * because an object has just one kind.
 */
#include "envobj/env_object.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/art_lib.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/stats.hpp"
#include "engine/rng/hash.hpp"
#include "engine/scene/point_light_2d.hpp"
#include "envobj/env_objects.hpp"
#include "fx/fx.hpp"
#include "player/player.hpp"

namespace fw {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double TAU = 2.0 * PI;
constexpr int ENEMY_ELITE = 4;
// Shortest allowed time between turret shots, in seconds; it caps the fire rate at 20 shots a
// second.
constexpr double MIN_TURRET_RATE = 0.05;

Vec2 unit_at(double angle) {
    return {std::cos(angle), std::sin(angle)};
}

double frac(double x) {
    return x - std::floor(x);
}

}  // namespace

EnvObject::EnvObject(std::string name) : CanvasItem(std::move(name)) {}
EnvObject::~EnvObject() = default;

// def and uid must be stored before anything else, since P() reads through def and the default
// angle and scatter pattern are computed from uid.
void EnvObject::setup(std::shared_ptr<const EnvObjectDef> d, int64_t id, Vec2 pos, EnvObjects& service) {
    def = std::move(d);
    uid = id;
    _service = &service;
    set_position(pos);
    r = def->radius;
    hp = P("hp", 1.0);
    // Without an angle in the record, the direction in degrees comes from the uid, so neighbours
    // differ yet stay reproducible: uid 5 gives 485 % 360 = 125.
    const double angle = P("angle", static_cast<double>((uid * 97) % 360));
    dir = unit_at(angle * PI / 180.0);
    if (!def->art.empty())
        if (ArtLib* art = service.art()) _tex = art->load_texture(def->art);
    // count_param() holds n to 0..64, and with 0 the loop never runs, so the division by n is not
    // reached.
    const int64_t n = def->count_param("scatter", 0);
    for (int64_t i = 0; i < n; ++i) {
        const double a = TAU * static_cast<double>(i) / static_cast<double>(n) + static_cast<double>(uid);
        // Distances vary between 0.35 and 0.9 of the radius, which keeps the points off the centre
        // and inside the rim. With r = 24, uid = 0 and i = 1 the factor is 0.35 + 0.55 * 0.618 =
        // 0.69, so about 16.6 units.
        const double dist = r * (0.35 + 0.55 * frac(0.618 * static_cast<double>(i) + 0.1 * static_cast<double>(uid)));
        _scatter.push_back(unit_at(a) * dist);
    }
    _charge = P("charge", 30.0);
    if (P("light", 0.0) > 0.0) {
        auto light = std::make_unique<PointLight2D>("Light");
        const double radius = std::max(1.0, P("light_radius", 160.0));
        light->set_texture_scale(2.0 * radius / PointLight2D::DEFAULT_TEXTURE_SIZE);
        light->set_color(def->tint_color);
        light->set_energy(P("light_min", 0.0));
        // The node passes to the child list, and only a weak reference stays here; tick()
        // therefore checks it before setting the energy.
        _light = WeakRef<PointLight2D>(add_child(std::move(light)));
    }
}

// --- Terms -------------------------------------------------------------------------

bool EnvObject::_inside(const Player* p) const {
    // A null hero counts as outside, which is why callers may dereference p as soon as this
    // returns true. A dead hero is outside as well, and so is one exactly on the rim.
    return p && !p->dead && p->position().distance_to(position()) < r;
}

// Tests the points the service supplies for players, not just the local hero as _inside() does, so
// host-side kinds can react to any of them.
bool EnvObject::_player_near(double d) const {
    for (Vec2 pt : _service->player_points())
        if (pt.distance_to(position()) < d) return true;
    return false;
}

// The buffer is cleared first, so without a world, off the host or for a record that spares
// enemies the result is empty. Callers rely on this: they use the world pointer unchecked inside
// their loops, which run only when a world was found.
const std::vector<int32_t>& EnvObject::_enemies_in_range(double d) const {
    _in_range.clear();
    WorldAPI* w = _service->world();
    if (w && _service->host() && def->affects_enemies)
        w->query_radius_into(position(), d, WorldAPI::MASK_ENEMY, _in_range);
    return _in_range;
}

// Common end of an activation: it closes the object for the record's cooldown, starts the visual
// pulse at full and requests the sound. A cooldown of 0 leaves the object ready again on the next
// tick.
void EnvObject::_trigger(std::string_view name) {
    cd = def->cooldown;
    pulse = 1.0;
    _service->events().sfx_request.emit("env_" + std::string(name), position());
}

void EnvObject::_hurt(double amount) {
    if (WorldAPI* w = _service->world()) w->damage_player(DamageInfo::make(amount, _source()));
}

// Enemy damage, status and ignition need the host and affects_enemies, but the burst and the sound
// run on every machine that calls this, so clients still see and hear the strike.
void EnvObject::_strike(Vec2 at, double rad) {
    WorldAPI* w = _service->world();
    if (w && _service->host() && def->affects_enemies) {
        const double dmg = P("dmg", 25.0);
        const std::string status = def->params.get("status").as_string();
        const double status_time = P("status_time", 2.0);
        for (int32_t id : w->query_radius(at, rad)) {
            // Points from the centre of the strike to the enemy, so the knockback throws it
            // outward.
            const Vec2 away = (w->entity_pos(id) - at).normalized();
            w->damage(id, DamageInfo::make(dmg, _source(), away, 60.0));
            if (!status.empty()) w->apply_status(id, status, status_time, 1.0);
        }
        _service->ignite(at, rad);
    }
    if (Fx* fx = _service->fx()) fx->death_burst(at, def->tint_color, 0.6);
    _service->events().sfx_request.emit("env_" + std::string(env_kind_text(kind())), at);
}

// Each loot entry is an array of pickup name, count and amount. A malformed entry is skipped
// without stopping the rest. The count is floored and held to 64, so 2.7 yields two pickups, each
// carrying the full amount.
void EnvObject::_drop_loot() {
    WorldAPI* w = _service->world();
    const Var& loot = def->params.get("loot");
    if (!w || !loot.is_array()) return;
    Rng& rng = _service->rng();
    for (const Var& entry : loot.as_array()) {
        if (!entry.is_array() || entry.size() < 3 || !entry.at(0).is_string()) continue;
        const int64_t count = clamp_count(entry.at(1).as_real(0.0));
        const double amount = entry.at(2).as_real(1.0);
        if (!std::isfinite(amount)) continue;
        for (int64_t i = 0; i < count; ++i) {
            const Vec2 off = unit_at(rng.randf() * TAU) * (rng.randf() * 14.0);
            w->spawn_pickup(entry.at(0).as_string(), position() + off, amount);
        }
    }
}

// --- Cycles ------------------------------------------------------------------------

int64_t EnvObject::cycle() const {
    // The floor of 0.5 seconds prevents a division by zero for records without a cooldown. phase()
    // must use the same period and the same uid offset, or the strike guards would change number
    // in the middle of an active window.
    const double per = std::max(def->cooldown, 0.5);
    return static_cast<int64_t>(std::floor((t + 0.37 * static_cast<double>(uid)) / per));
}

// The active window closes the cycle and the warning comes right before it. With cooldown 4,
// active 0.6 and telegraph 1, an object is idle until 2.4, warns until 3.4 and is active until 4.
// Since the window ends with the cycle, cycle() keeps one number throughout it. The uid offset
// keeps equal objects from firing together.
int EnvObject::phase() const {
    if (kind() == EnvKind::LIGHTNING && !_service->is_storm()) return IDLE;
    const double per = std::max(def->cooldown, 0.5);
    const double act = P("active", 0.6);
    const double pos = std::fmod(t + 0.37 * static_cast<double>(uid), per);
    if (pos >= per - act) return ACTIVE;
    if (pos >= per - act - def->telegraph) return WARNING;
    return IDLE;
}

Vec2 EnvObject::impact_point(int64_t cycle_number) const {
    // Unsigned all the way: every peer gets the same point, and no value is
    // without a magnitude.
    const uint32_t h = tuple_hash({uid, cycle_number});
    // One hash supplies two values: the remainder by 628 becomes an angle of 0 to 6.27 radians,
    // the quotient a distance of 0 to 0.99 of the radius. A hash of 32000 gives angle 6.00 and
    // distance 0.50. The point thus stays inside the object's circle.
    const double angle = static_cast<double>(h % 628u) / 100.0;
    const double dist = static_cast<double>((h / 628u) % 100u) / 100.0;
    return position() + unit_at(angle) * (r * dist);
}

Vec2 EnvObject::orb_pos(int i) const {
    // Orb 0 sits at negative y from the centre and the others follow at steps of 120 degrees.
    // Adding i inside the sine makes them bob out of step, by at most 2 units.
    const double a = -PI / 2.0 + TAU * static_cast<double>(i) / 3.0;
    return position() + unit_at(a) * (0.85 * r) + Vec2(0.0, 2.0 * std::sin(3.0 * t + i));
}

// --- The tick ----------------------------------------------------------------------

void EnvObject::tick(double dt, Player* p) {
    // Clocks move before the kind's step, so a cooldown that runs out in this tick already lets
    // the object act in it, and phase() sees the new time. The pulse fades from 1 to 0 in half a
    // second.
    t += dt;
    cd = std::max(0.0, cd - dt);
    pulse = std::max(0.0, pulse - 2.0 * dt);
    _step_kind(dt, p);
    if (PointLight2D* l = _light.get()) l->set_energy(_service->night() * P("light", 0.0) + P("light_min", 0.0));
    queue_redraw();
}

// One branch per kind. Hero effects run wherever the tick runs, while the host checks, here or
// inside _enemies_in_range(), limit what happens to shared things.
void EnvObject::_step_kind(double dt, Player* p) {
    const bool host = _service->host();
    WorldAPI* w = _service->world();
    switch (kind()) {
        case EnvKind::SPEED_PAD:
            if (_inside(p) && cd <= 0.0) {
                // An expired boost counts as 1.0, so its old value cannot win. A running boost of
                // 2.0 survives a pad of 1.6, but its time is set anew either way.
                const double current = p->speed_boost_left > 0.0 ? p->speed_boost : 1.0;
                p->speed_boost = std::max(P("mul", 1.6), current);
                p->speed_boost_left = P("time", 3.0);
                _trigger("speed");
            }
            break;
        case EnvKind::SLOW:
            _step_slow(dt, p);
            break;
        case EnvKind::ICE:
            // The larger slip wins, so overlapping patches do not add up.
            if (_inside(p)) p->env_slip = std::max(p->env_slip, P("slip", 0.85));
            break;
        case EnvKind::PUSH: {
            const double force = P("force", 70.0);
            if (_inside(p)) p->env_push += dir * force;
            // Scaling by dt makes the total push independent of the tick rate: force 70 gives 630
            // per second, or 10.5 in a tick of 1/60.
            for (int32_t id : _enemies_in_range(r)) w->apply_knockback(id, dir, force * 9.0 * dt);
            break;
        }
        case EnvKind::BOUNCE:
            if (_inside(p) && cd <= 0.0) {
                // A hero who is almost still has no useful direction of travel, so at a speed of 5
                // or less the dash follows the facing instead.
                p->dash_dir = p->velocity.length() > 5.0 ? p->velocity.normalized() : p->facing.normalized();
                p->dash_left = P("time", 0.5);
                p->iframes_left = std::max(p->iframes_left, P("iframes", 0.8));
                _trigger("bounce");
            }
            break;
        case EnvKind::TELEPORT:
            _step_teleport(p);
            break;
        case EnvKind::SPRING:
            _step_spring(dt, p);
            break;
        case EnvKind::SHRINE:
            _step_shrine(p);
            break;
        case EnvKind::GEODE:
        case EnvKind::CRATE:
            if (host && _player_near(r + 4.0)) {
                // Progress is kept when players step away and resumes when one returns. With the
                // default of 0 the object breaks in the first tick a player is near.
                _mine_t += dt;
                if (_mine_t >= P("mine", 0.0)) {
                    _drop_loot();
                    gone = true;
                    if (Fx* fx = _service->fx()) fx->death_burst(position(), def->tint_color, 1.0);
                    _service->events().sfx_request.emit("env_break", position());
                }
            }
            break;
        case EnvKind::ALTAR:
            if (host) _step_altar(dt);
            break;
        case EnvKind::MAGNET:
            if (host && w && cd <= 0.0 && _player_near(r)) {
                for (Pick& pick : w->picks()) pick.mag = true;
                _trigger("magnet");
            }
            break;
        case EnvKind::CLOCK:
            if (host && w && cd <= 0.0 && _player_near(r)) {
                // Asks the world directly instead of going through _enemies_in_range(), so the
                // slow reaches enemies within 4000 units whatever affects_enemies says.
                for (int32_t id : w->query_radius(position(), 4000.0))
                    w->apply_status(id, "slow", P("time", 4.0), P("power", 0.5));
                _trigger("clock");
            }
            break;
        case EnvKind::SHIELD:
            if (_inside(p) && cd <= 0.0) {
                // Raises the shield to the given value instead of adding to it: 10 becomes 25,
                // while 40 stays 40.
                p->shield = std::max(p->shield, P("shield", 25.0));
                _trigger("shield");
            }
            break;
        case EnvKind::RAGE:
            if (_inside(p) && cd <= 0.0) {
                Var mods = Var::array(
                    {stat_mod(Stat::DAMAGE, "pct", P("dmg", 0.5)), stat_mod(Stat::ARMOR, "add", -P("taken", 3.0))});
                _service->timed_buff("env_rage", mods, P("time", 8.0));
                if (Fx* fx = _service->fx()) fx->pop_text(p->position(), "RAGE", Color(1.0, 0.3, 0.3));
                _trigger("rage");
            }
            break;
        case EnvKind::TURRET:
            _step_turret(dt);
            break;
        case EnvKind::CAMPFIRE:
            _step_campfire(dt, p);
            break;
        case EnvKind::CAGE:
            if (cd <= 0.0) {
                // Takes a copy, so the list stays intact whatever later happens to the shared
                // buffer. The cooldown starts only when something was caught; an empty cage stays
                // armed.
                const std::vector<int32_t> caught = _enemies_in_range(r);
                if (!caught.empty()) {
                    for (int32_t id : caught) w->apply_status(id, "stun", P("time", 3.0), 1.0);
                    _trigger("cage");
                }
            }
            break;
        case EnvKind::SPIKES:
        case EnvKind::GEYSER:
        case EnvKind::LIGHTNING:
            _step_cycle(p);
            break;
        case EnvKind::ROCKFALL:
            _step_rockfall(p);
            break;
        case EnvKind::SPORES:
            // The timer runs whether or not anyone is inside, so a newcomer waits up to half a
            // second. The default poison time of 2.5 outlasts the interval, so staying inside
            // renews it before it ends.
            _acc += dt;
            if (_acc >= 0.5) {
                _acc = 0.0;
                const double time = P("time", 2.5);
                if (_inside(p)) _service->add_pstatus("poison", time, P("dps", 3.0));
                for (int32_t id : _enemies_in_range(r)) w->apply_status(id, "poison", time, P("power", 1.0));
            }
            break;
        case EnvKind::QUICKSAND: {
            const double pull = P("pull", 45.0);
            if (_inside(p)) {
                const Vec2 v = position() - p->position();
                // The pull grows toward the centre but never drops below 35 percent. With r = 24
                // and pull 45, a hero 6 units away gets 0.75 * 45 = 33.75, and one near the rim
                // 15.75. Enemies below get the full pull at any distance.
                p->env_push += v.normalized() * (pull * std::clamp(1.0 - v.length() / r, 0.35, 1.0));
                p->env_mul = std::min(p->env_mul, P("mul", 0.75));
            }
            for (int32_t id : _enemies_in_range(r))
                w->apply_knockback(id, (position() - w->entity_pos(id)).normalized(), pull * 9.0 * dt);
            break;
        }
        case EnvKind::BARREL:
            _step_barrel(dt);
            break;
        case EnvKind::LANTERN:
            break;
    }
}

void EnvObject::_step_slow(double dt, Player* p) {
    const double mul = P("mul", 0.5);
    const double dps = P("dps", 0.0);
    const bool extinguish = def->flag_param("extinguish");
    if (_inside(p)) {
        p->env_mul = std::min(p->env_mul, mul);
        if (def->flag_param("hide")) p->env_hidden = true;
        if (extinguish) _service->end_pstatus("burn");
        // Here cd serves as the timer between hits on the hero, not as the record's cooldown. Half
        // a second's damage lands every half second, so a dps of 10 means hits of 5.
        if (dps > 0.0 && cd <= 0.0) {
            cd = 0.5;
            _hurt(dps * 0.5);
        }
    }
    _acc += dt;
    if (_acc < 0.2) return;
    _acc = 0.0;
    WorldAPI* w = _service->world();
    for (int32_t id : _enemies_in_range(r)) {
        // The status lasts 0.3 seconds but is renewed every 0.2, so it does not lapse while the
        // enemy stays and ends soon after it leaves.
        w->apply_status(id, "slow", 0.3, 1.0 - mul);
        if (extinguish)
            if (EnemyState* e = w->enemies().find(id)) e->status.erase("burn");
        if (dps > 0.0) w->damage(id, DamageInfo::make(dps * 0.2, _source()));
    }
}

// Needs an open portal and a positive link to a partner that still exists. Any failure leaves the
// hero where he is and the cooldown untouched.
void EnvObject::_step_teleport(Player* p) {
    if (!_inside(p) || cd > 0.0 || link <= 0) return;
    EnvObject* partner = _service->object(link);
    if (!partner || partner->gone) return;
    const Vec2 arrival = partner->position();
    p->set_position(arrival);
    // The hero now stands on the arrival's ground: its height comes from
    // there, or contact, thorns and cliffs would judge it by the old spot.
    if (Elevation* e = _service->elevation()) e->set_p_hl(e->hl_reset(arrival));
    // The partner must be closed right now, because it may tick later in this same pass with the
    // hero already standing on it.
    partner->cd = std::max(partner->def->cooldown, ARRIVAL_CLOSED);
    partner->pulse = 1.0;
    _trigger("teleport");
}

void EnvObject::_step_spring(double dt, Player* p) {
    if (cd > 0.0 || !_inside(p) || p->hp >= p->max_hp) return;
    // Healing gathers as a fraction and is paid in whole points: 6 per second at 60 ticks adds 0.1
    // a tick, so a point comes about every tenth tick. The remainder is carried over.
    _heal_acc += P("hps", 6.0) * dt;
    const double whole = std::floor(_heal_acc);
    if (whole < 1.0) return;
    _heal_acc -= whole;
    const double before = p->hp;
    p->heal(std::min(whole, std::max(_charge, 0.0)));
    // Only health really gained is taken from the charge, so what the hero could not absorb costs
    // nothing. An emptied spring refills at once and is then held closed by the cooldown.
    _charge -= std::max(0.0, p->hp - before);
    if (_charge <= 0.0) {
        _charge = P("charge", 30.0);
        _trigger("spring");
    }
}

void EnvObject::_step_shrine(Player* p) {
    if (cd > 0.0 || !p || p->dead) return;
    const double time = P("time", 20.0);
    for (int i = 0; i < 3; ++i) {
        if (orb_pos(i).distance_to(p->position()) >= 10.0) continue;
        Fx* fx = _service->fx();
        if (i == 0) {
            p->speed_boost = P("swift", 1.3);
            p->speed_boost_left = time;
            if (fx) fx->pop_text(p->position(), "Swift", Color(1.0, 0.9, 0.3));
        } else if (i == 1) {
            _service->timed_buff("env_shrine_might", Var::array({stat_mod(Stat::DAMAGE, "pct", P("might", 0.3))}),
                                 time);
            if (fx) fx->pop_text(p->position(), "Might", Color(1.0, 0.4, 0.3));
        } else {
            _service->timed_buff("env_shrine_magnet", Var::array({stat_mod(Stat::MAGNET, "pct", P("magnet", 1.0))}),
                                 time);
            if (fx) fx->pop_text(p->position(), "Magnet", Color(0.5, 0.7, 1.0));
        }
        _trigger("shrine");
        // Stops at the first orb touched, so a visit grants a single blessing before the cooldown
        // closes all three.
        return;
    }
}

// The wave list is the altar's state. While it is empty, time near the altar builds up to the
// summoning; while it has entries, the altar waits until none is alive, then drops loot and starts
// its cooldown. If nothing could be spawned the list stays empty and the build-up begins again
// from zero.
void EnvObject::_step_altar(double dt) {
    WorldAPI* w = _service->world();
    if (!w) return;
    if (_wave.empty()) {
        if (cd > 0.0 || !_player_near(r)) return;
        _mine_t += dt;
        if (_mine_t >= P("mine", 1.2)) {
            _mine_t = 0.0;
            _summon_wave();
        }
        return;
    }
    for (int32_t id : _wave)
        if (w->is_alive(id)) return;
    _wave.clear();
    _drop_loot();
    _trigger("altar");
}

void EnvObject::_summon_wave() {
    WorldAPI* w = _service->world();
    WorldDirector* director = w ? w->director() : nullptr;
    if (!director) return;
    const int64_t n = def->count_param("count", 3);
    for (int64_t i = 0; i < n; ++i) {
        const Vec2 at = position() + unit_at(TAU * static_cast<double>(i) / static_cast<double>(n)) * 90.0;
        int32_t id = WorldAPI::NO_ID;
        // An elite is tried first with doubled health. If none is on offer or the spawn returns
        // NO_ID, a normal enemy takes its place with fourfold health: a director multiplier of 1.5
        // gives 3.0 or 6.0. Only ids that really spawned join the wave, so the altar never waits
        // for a missing one.
        const std::string elite = director->pick("elite", "");
        if (!elite.empty())
            id = w->spawn_enemy(
                elite, at,
                Var::dict({{"flags", ENEMY_ELITE}, {"hp_mult", 2.0 * director->hp_mult()}, {"force", true}}));
        if (id == WorldAPI::NO_ID) {
            const std::string normal = director->pick("normal", "");
            if (!normal.empty())
                id = w->spawn_enemy(
                    normal, at,
                    Var::dict({{"flags", ENEMY_ELITE}, {"hp_mult", 4.0 * director->hp_mult()}, {"force", true}}));
        }
        if (id != WorldAPI::NO_ID) _wave.push_back(id);
    }
    pulse = 1.0;
    if (Fx* fx = _service->fx()) {
        fx->announce("Cursed altar!", Color(0.8, 0.4, 1.0));
        fx->shake(3.0, 0.3);
    }
}

void EnvObject::_step_turret(double dt) {
    // A rate of 0 in a record must not fire a shot every tick.
    const double rate = std::max(P("rate", 0.8), MIN_TURRET_RATE);
    // Capping the timer at one interval means waiting time cannot be saved up into a burst of
    // shots.
    _acc = std::min(_acc + dt, rate);
    WorldAPI* w = _service->world();
    if (!_service->host() || !w || _acc < rate) return;
    // Reset before the search, so a turret without a target looks again only after a full interval
    // instead of querying every tick.
    _acc = 0.0;
    const int32_t target = w->query_nearest(position(), P("range", 170.0));
    if (target == WorldAPI::NO_ID) return;
    const Vec2 from = position() + Vec2(0.0, -8.0);
    const Vec2 aim = (w->entity_pos(target) - from).normalized();
    // One shot record kept for every shot: its texts keep their storage.
    _shot.pos = from;
    _shot.vel = {aim.x * 230.0, aim.y * 230.0};
    _shot.damage = P("dmg", 8.0);
    _shot.radius = 4.0;
    _shot.life = 1.0;
    _shot.color = def->tint_color.to_hex();
    _write_source(_shot.source);
    w->fire_plain_shot(_shot);
    pulse = 1.0;
}

void EnvObject::_step_campfire(double dt, Player* p) {
    const double frac_back = P("revive", 0.5);
    // Measures the distance itself because _inside() refuses a dead hero, and ignores cd, so a
    // revival is not held back by an earlier one.
    if (p && p->awaiting_revive && p->position().distance_to(position()) < r) {
        p->revive(frac_back);
        _trigger("revive");
    } else if (_inside(p) && p->hp < p->max_hp) {
        _heal_acc += P("hps", 1.0) * dt;
        const double whole = std::floor(_heal_acc);
        if (whole >= 1.0) {
            _heal_acc -= whole;
            p->heal(whole);
        }
    }
    WorldAPI* w = _service->world();
    if (!_service->host() || !w) return;
    // The host writes the partners' records directly: with revive 0.5 and 80 maximum health, a
    // downed partner in range returns with 40.
    for (auto& [peer, remote] : w->remotes()) {
        if (!remote.down || remote.pos.distance_to(position()) >= r) continue;
        remote.down = false;
        remote.hp = frac_back * remote.max_hp;
    }
}

// Two separate guards share the active window. The strike happens once, in its first tick, while
// the hero is hurt once at any moment of it, so someone who walks in late is still hit.
void EnvObject::_step_cycle(Player* p) {
    if (phase() != ACTIVE) return;
    const int64_t c = cycle();
    if (c != _struck_cycle) {
        _struck_cycle = c;
        pulse = 1.0;
        _strike(position(), r);
    }
    if (_inside(p) && c != _hurt_cycle) {
        _hurt_cycle = c;
        _hurt(P("pdmg", 8.0));
        if (kind() == EnvKind::GEYSER) _service->add_pstatus("burn", 3.0, P("burn_dps", 4.0));
    }
}

void EnvObject::_step_rockfall(Player* p) {
    if (phase() != ACTIVE) return;
    const int64_t c = cycle();
    if (c == _struck_cycle) return;
    _struck_cycle = c;
    const Vec2 at = impact_point(c);
    const double impact = P("impact", 20.0);
    pulse = 1.0;
    _strike(at, impact);
    // Tested only in the tick of the impact, since the cycle guard above returns afterwards;
    // walking over the spot later does no harm.
    if (p && !p->dead && p->position().distance_to(at) < impact) _hurt(P("pdmg", 12.0));
}

// Only the host lights the barrel, but a fuse already at 0 or more burns down wherever the object
// ticks. The countdown starts in the tick after lighting.
void EnvObject::_step_barrel(double dt) {
    if (fuse < 0.0) {
        if (!_service->host()) return;
        bool lit = _player_near(r + 6.0);
        if (!lit) lit = !_enemies_in_range(r + 2.0).empty();
        if (lit) fuse = P("fuse", 0.9);
        return;
    }
    fuse -= dt;
    if (fuse <= 0.0) boom();
}

void EnvObject::boom() {
    if (gone) return;
    // Marked before any damage is dealt, so a call that comes back here during the blast returns
    // at once and the barrel explodes only once.
    gone = true;
    const double br = P("blast", 60.0);
    const Player* p = _service->player();
    if (p && !p->dead && p->position().distance_to(position()) < br) _hurt(P("pdmg", 10.0));
    WorldAPI* w = _service->world();
    if (w && _service->host()) {
        const double dmg = P("dmg", 40.0);
        // Unlike _strike(), this does not look at affects_enemies: a blast on the host hits
        // whatever enemies the query returns.
        for (int32_t id : w->query_radius(position(), br)) {
            const Vec2 away = (w->entity_pos(id) - position()).normalized();
            w->damage(id, DamageInfo::make(dmg, _source(), away, 120.0));
        }
        _service->ignite(position(), br);
    }
    if (Fx* fx = _service->fx()) {
        fx->death_burst(position(), def->tint_color, 1.5);
        fx->shake(4.0, 0.2);
    }
    _service->events().sfx_request.emit("env_boom", position());
}

}  // namespace fw
