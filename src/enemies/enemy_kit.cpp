/*
 * Small helpers for enemy behaviours: they read tuning values from an enemy's def, run countdowns
 * stored in its EnemyState, and turn an attack into shots or an area hit. Parameter reads share
 * one lookup that yields an empty Var when there is no def or its params are not a dictionary, so
 * the caller's fallback applies. Shots go out through EnemyProjectile::fire, area damage through
 * the world's damage_player.
 */
#include "enemies/enemy_kit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "enemies/enemy_projectile.hpp"
#include "fx/fx.hpp"

namespace fw {

namespace {

// The result is a reference, so the empty Var has to be static; a local one would dangle.
const Var& param(const EnemyState& st, std::string_view key) {
    static const Var none;
    if (!st.def || !st.def->params.is_dict()) return none;
    return st.def->params.get(key);
}

}  // namespace

Vec2 EBUtil::dir_to(const EnemyState& st) {
    const Vec2 d = st.target_pos - st.pos;
    const double l = d.length();
    return l > 0.0 ? d / l : Vec2{};
}

bool EBUtil::tick(EnemyState& st, std::string_view key, double dt) {
    Var& t = st.timers[key];
    const double left = t.as_real(0.0) - dt;
    t = left;
    return left <= 0.0;
}

bool EBUtil::tick(EnemyState& st, double dt) {
    st.timer -= dt;
    return st.timer <= 0.0;
}

void EBUtil::set_timer(EnemyState& st, std::string_view key, double value) {
    st.timers[key] = value;
}

double EBUtil::timer(const EnemyState& st, std::string_view key) {
    return st.timers.get(key).as_real(0.0);
}

double EBUtil::p(const EnemyState& st, std::string_view key, double fallback) {
    return param(st, key).as_real(fallback);
}

bool EBUtil::p_bool(const EnemyState& st, std::string_view key, bool fallback) {
    return param(st, key).as_bool(fallback);
}

std::string EBUtil::p_str(const EnemyState& st, std::string_view key, std::string_view fallback) {
    const Var& v = param(st, key);
    return v.is_string() ? v.as_string() : std::string(fallback);
}

int EBUtil::clamp_count(double n) {
    // NaN and minus infinity give 0, plus infinity gives 64. This comes before the cast because
    // converting such values to int is undefined. Finite values lose their fraction: 3.9 gives 3,
    // -2 gives 0, 1000 gives 64.
    if (!std::isfinite(n)) return n > 0.0 ? static_cast<int>(MAX_COUNT) : 0;
    return static_cast<int>(std::clamp(std::trunc(n), 0.0, static_cast<double>(MAX_COUNT)));
}

int EBUtil::p_count(const EnemyState& st, std::string_view key, int fallback) {
    return clamp_count(p(st, key, fallback));
}

void EBUtil::shoot(const EnemyKit& kit, WorldAPI& world, const EnemyState& st, Vec2 dir, double speed,
                   const ShotOpts& opts) {
    EnemyProjectile::fire(kit, world, st.pos, dir, speed, st.def ? st.def->damage : 0.0, opts);
}

void EBUtil::ring(const EnemyKit& kit, WorldAPI& world, Vec2 pos, int n, double speed, double dmg, double off,
                  const ShotOpts& opts) {
    // With n = 4 and off = 0 the shots leave at 0, 90, 180 and 270 degrees; a count of 0 or less
    // fires none.
    n = clamp_count(n);
    for (int i = 0; i < n; ++i) {
        const double a = off + 2.0 * std::numbers::pi * i / n;
        EnemyProjectile::fire(kit, world, pos, Vec2::from_angle(a), speed, dmg, opts);
    }
}

void EBUtil::contact_boom(const EnemyKit& kit, WorldAPI& world, Vec2 pos, double r, double dmg,
                          const std::string& source) {
    if (world.local_player()) {
        const Vec2 at = world.player_pos();
        if (at.distance_squared_to(pos) <= r * r) {
            DamageInfo hit;
            hit.amount = dmg;
            hit.source = source;
            hit.dir = (at - pos).normalized();
            hit.knockback = BOOM_KB;
            world.damage_player(hit);
        }
    }
    if (kit.fx) {
        kit.fx->death_burst(pos, Color{1.0, 0.6, 0.3, 1.0});
        kit.fx->shake(3.0, 0.2);
    }
}

}  // namespace fw
