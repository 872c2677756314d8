// ProjectilePool: firing, flight and hits of pooled projectiles.

#include "core/projectiles.hpp"

#include <algorithm>
#include <cmath>

#include "contracts/defs.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/core/time_step.hpp"

namespace fw {

namespace {

// [r, g, b], [r, g, b, a] or hex text; anything else keeps the fallback.
Color read_color(const Var& v, Color fallback) {
    if (v.is_string()) return Color::from_hex(v.as_string(), fallback);
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return fallback;
    // All components are checked before any is used, so one wrong entry rejects the whole colour.
    for (size_t i = 0; i < v.size(); ++i)
        if (!v.at(i).is_number()) return fallback;
    return {v.at(0).as_real(), v.at(1).as_real(), v.at(2).as_real(), v.size() == 4 ? v.at(3).as_real() : 1.0};
}

}  // namespace

ProjectilePool::ProjectilePool(Game& game, Elevation& elevation, std::vector<Proj>& projs, const int* tier_limit)
    : _game(game), _elevation(elevation), _projs(projs), _tier_limit(tier_limit) {
    // Room for the full cap up front: fire never goes past MAX_PROJ, so its additions do not
    // reallocate the list while update holds a reference into it.
    _projs.reserve(MAX_PROJ);
    _spare.reserve(MAX_PROJ);
    _scan.reserve(64);
}

size_t ProjectilePool::limit() const {
    if (_game.competitive() || !_tier_limit) return MAX_PROJ;
    // A negative limit becomes 0 before the cast, which would otherwise make it huge. A tier value
    // of 300 gives 300, and 900 gives 450.
    return std::min(MAX_PROJ, static_cast<size_t>(std::max(0, *_tier_limit)));
}

Proj ProjectilePool::read_options(const Var& o) {
    Proj p;
    read_field(o.get("pos"), p.pos);
    read_field(o.get("vel"), p.vel);
    p.dmg = o.get("damage").as_real(1.0);
    p.radius = o.get("radius").as_real(4.0);
    p.life = o.get("life").as_real(2.0);
    // Counts the hits a shot survives: 0 is spent on its first, 2 on its third. The clamp runs on
    // 64 bits, before the value is narrowed to int.
    p.pierce = static_cast<int>(std::clamp<int64_t>(o.get("pierce").as_int(0), -1, 1 << 20));
    // Read before sprite and colour, whose defaults depend on it.
    p.hostile = o.get("hostile").as_bool(false);
    p.sprite = o.get("sprite").as_string(p.hostile ? "proj_enemy" : "proj");
    p.size = o.get("size").as_real(0.0);
    p.color = read_color(o.get("color"), p.hostile ? Color{1.0, 0.45, 0.55} : Color::WHITE);
    p.source = o.get("source").as_string();
    p.kb = o.get("knockback").as_real(0.0);
    p.crit = o.get("crit").as_bool(false);
    p.element = o.get("element").as_string();
    p.status = o.get("status").as_string();
    p.status_time = o.get("status_time").as_real(0.0);
    p.accel = o.get("accel").as_real(0.0);
    p.homing = o.get("homing").as_real(0.0);
    p.spin = o.get("spin").as_real(0.0);
    p.rot = o.get("rotate").as_bool(true);
    p.peer = static_cast<int>(o.get("peer").as_int(1));
    return p;
}

void ProjectilePool::read_plain(const PlainShot& shot, Proj& out) {
    // Every key a plain shot lacks, at read_options' default.
    static const Proj DEFAULTS = read_options(Var());
    // Overwrites the whole record first, so nothing of the previous plain shot carries over.
    out = DEFAULTS;
    out.pos = shot.pos;
    out.vel = shot.vel;
    out.dmg = shot.damage;
    out.radius = shot.radius;
    out.life = shot.life;
    out.color = Color::from_hex(shot.color, DEFAULTS.color);
    out.source.assign(shot.source);
}

bool ProjectilePool::fire(const PlainShot& shot) {
    // Tested before the shot is read, so a full pool costs no parsing; the overload called below
    // tests again for its own callers.
    if (_projs.size() >= limit()) return false;
    read_plain(shot, _plain);
    return fire(_plain);
}

// A record from the spare list still holds its last shot, so the caller must overwrite it, as fire
// does.
Proj& ProjectilePool::take() {
    if (_spare.empty()) {
        _projs.emplace_back();
    } else {
        _projs.push_back(std::move(_spare.back()));
        _spare.pop_back();
    }
    return _projs.back();
}

bool ProjectilePool::fire(const Var& options) {
    if (_projs.size() >= limit()) return false;
    return fire(read_options(options));
}

bool ProjectilePool::fire(const Proj& shot) {
    if (_projs.size() >= limit()) return false;
    Proj& p = take();
    // Keep the pooled record's hit-list buffer across the copy.
    std::vector<int32_t> hit = std::move(p.hit);
    p = shot;
    p.hit = std::move(hit);
    p.hit.clear();
    // Room for a few hits up front, so that a record's first hits in steady
    // play do not allocate.
    if (p.hit.capacity() < HIT_RESERVE) p.hit.reserve(HIT_RESERVE);
    p.age = 0.0;
    return true;
}

// The last record fills the gap, so order changes; loops that remove as they go walk from the
// back, where the record moved in has already been visited.
void ProjectilePool::remove_at(size_t i) {
    if (i + 1 != _projs.size()) std::swap(_projs[i], _projs.back());
    _spare.push_back(std::move(_projs.back()));
    _projs.pop_back();
}

void ProjectilePool::clear_hostile() {
    for (size_t i = _projs.size(); i-- > 0;)
        if (_projs[i].hostile) remove_at(i);
}

void ProjectilePool::fill_info(const Proj& p) {
    _info.amount = p.dmg;
    _info.crit = p.crit;
    _info.source.assign(p.source);
    _info.element.assign(p.element);
    // The direction comes from the velocity at the moment of the hit, after homing and
    // acceleration have changed it.
    _info.dir = p.vel.normalized();
    _info.knockback = p.kb;
    _info.owner_peer = p.peer;
    _info.status.assign(p.status);
    _info.status_time = p.status_time;
}

bool ProjectilePool::hit_player(Proj& p, Vec2 player_pos, HitTarget* player) {
    const double reach = p.radius + PLAYER_HIT_PAD;
    // With a radius of 4 the reach is 10 pixels, and a distance of exactly 10 is a miss.
    if (p.pos.distance_squared_to(player_pos) >= reach * reach) return false;
    fill_info(p);
    // A hostile shot carries no status or crit onto the hero.
    _info.crit = false;
    _info.element.clear();
    _info.status.clear();
    _info.status_time = 0.0;
    if (player) player->take_damage(_info);
    // Counted even without a player object, so a shot that reaches the position is used up either
    // way.
    --p.pierce;
    return p.pierce < 0;
}

bool ProjectilePool::hit_enemies(Proj& p, EnemyQueries& enemies) {
    _scan.clear();
    enemies.scan(p.pos, p.radius, _scan);
    for (const EnemyHit& e : _scan) {
        // The scan lists whole cells without testing distance, so the dying, the already hit and
        // those out of reach are sorted out here.
        if (e.dying) continue;
        if (std::find(p.hit.begin(), p.hit.end(), e.id) != p.hit.end()) continue;
        const double reach = p.radius + e.radius;
        if (p.pos.distance_squared_to(e.pos) >= reach * reach) continue;
        fill_info(p);
        enemies.damage(e.id, _info);
        // Remembered because a piercing shot can overlap the same enemy for several ticks and must
        // hit it only once.
        p.hit.push_back(e.id);
        --p.pierce;
        // Stops at once when spent, so later enemies in scan order take nothing: with pierce 1 and
        // three in reach, the first two are hit.
        if (p.pierce < 0) return true;
    }
    return false;
}

void ProjectilePool::update(double dt, Vec2 player_pos, EnemyQueries& enemies, HitTarget* player) {
    for (size_t i = _projs.size(); i-- > 0;) {
        // A hit's handlers may have cleared shots behind this one.
        if (i >= _projs.size()) continue;
        Proj& p = _projs[i];
        p.age += dt;
        if (!p.hostile && p.homing > 0.0) {
            // The target is chosen anew each tick, so a shot turns to another enemy when its old
            // one dies or a nearer one appears.
            const int32_t target = enemies.nearest(p.pos, HOMING_RANGE);
            if (target >= 0) {
                const Vec2 to = enemies.position(target) - p.pos;
                // The signed angle from the velocity to the target, in (-pi, pi].
                const double turn = std::atan2(p.vel.x * to.y - p.vel.y * to.x, p.vel.dot(to));
                const double most = p.homing * dt;
                // The turn is limited to homing * dt radians: at homing 3 and a tick of 0.1 s, a
                // target 1 radian off turns the shot by 0.3. Only the direction changes, not the
                // speed.
                p.vel = p.vel.rotated(std::clamp(turn, -most, most));
            }
        }
        if (p.accel != 0.0) p.vel += p.vel.normalized() * (p.accel * dt);
        // Moved before the tests below, so height and hits are judged at the new position.
        p.pos += p.vel * dt;
        p.life -= dt;

        // Higher ground stops friendly shots; the shooter's height is always
        // the local hero's, since only the hero's side fires through here.
        bool spent = time_up(p.life) || (!p.hostile && _elevation.shot_blocked(p.pos, player_pos));
        // A shot that ran out of life or met higher ground this tick hits nothing.
        if (!spent) spent = p.hostile ? hit_player(p, player_pos, player) : hit_enemies(p, enemies);
        // The hit's handlers may have shortened the list, so the index is tested again before
        // removal.
        if (spent && i < _projs.size()) remove_at(i);
    }
}

}  // namespace fw
