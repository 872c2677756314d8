/*
 * Fires, flies, draws and recycles single enemy shots. Firing takes a spare from the world or
 * makes a new shot, sets its flight values, hands ownership to the shot layer and then lists it
 * with the world. From there each physics step ages, steers and moves the shot and tests it
 * against the local hero. Running out of life and touching the hero both lead to _end, which
 * unlists the shot before offering it as a spare. The _spent flag keeps a finished shot from
 * stepping or drawing until _renew clears it.
 */
#include "enemies/enemy_projectile.hpp"

#include <cmath>
#include <memory>

#include "art/run_art.hpp"
#include "enemies/serial_name.hpp"
#include "enemies/spell_fx.hpp"
#include "engine/render/draw_list.hpp"

namespace fw {

EnemyProjectile::EnemyProjectile(const EnemyKit& kit, WorldAPI& world)
    : EnemyShot(serial_name("shot")), _kit(kit), _world(world) {}

// The world's list holds weak references, so a shot freed with its layer
// (the world going away) needs no unlisting, and must not reach into a world
// that is being taken apart.
EnemyProjectile::~EnemyProjectile() = default;

EnemyProjectile* EnemyProjectile::fire(const EnemyKit& kit, WorldAPI& world, Vec2 pos, Vec2 dir, double speed,
                                       double dmg, const ShotOpts& opts) {
    std::unique_ptr<EnemyProjectile> shot;
    // Only a spare built for this same kit will do, because _kit is a reference and cannot be
    // bound to another kit later. The type test here is also what makes the static_cast below
    // valid.
    if (std::unique_ptr<EnemyShot> spare = world.take_spare_shot([&kit](const EnemyShot& s) {
            const auto* p = dynamic_cast<const EnemyProjectile*>(&s);
            return p && &p->_kit == &kit;
        })) {
        shot.reset(static_cast<EnemyProjectile*>(spare.release()));
        shot->_renew();
    } else {
        shot = std::make_unique<EnemyProjectile>(kit, world);
    }
    shot->vel = dir.normalized() * speed;
    shot->damage = dmg;
    shot->radius = opts.radius;
    shot->life = opts.life;
    shot->accel = opts.accel;
    shot->turn = opts.turn;
    // The strip depends on shape and colour, so a reused shot drops it only when either differs.
    // The test must run before the new values are stored; _draw fetches an empty strip again.
    if (shot->shape != opts.sprite || shot->color != opts.color) shot->_strip = {};
    shot->color = opts.color;
    shot->shape = opts.sprite;
    shot->set_position(pos);
    shot->set_physics_process(true);
    auto* placed = static_cast<EnemyProjectile*>(world.add_to_layer(std::move(shot), WorldAPI::LAYER_PROJ));
    world.list_enemy_shot(placed);
    return placed;
}

void EnemyProjectile::_renew() {
    // The name counter moves on as for a newly made shot.
    set_name(serial_name("shot"));
    age = 0.0;
    // The field is public and fire does not set it, so a value given for the previous flight would
    // otherwise carry over.
    source = "enemy_proj";
    _spent = false;
}

void EnemyProjectile::_end() {
    _spent = true;
    _world.unlist_enemy_shot(this);
    if (!_world.keep_spare_shot(this)) queue_free();
}

void EnemyProjectile::step(double dt) {
    if (_spent) return;
    life -= dt;
    age += dt;
    // Life is checked before the move, so the tick that uses it up can no longer hit the hero.
    if (life <= 0.0) {
        _end();
        return;
    }
    if (turn != 0.0) vel = vel.rotated(turn * dt);
    if (accel != 0.0) {
        const double speed = vel.length();
        // Rescales the velocity and keeps its heading: speed 90 with accel -60 and a dt of 0.5
        // gives 60. Braking stops at 0, and a shot at rest stays there, since a zero velocity has
        // no heading to speed up along.
        if (speed > 0.0) vel = vel * (std::max(0.0, speed + accel * dt) / speed);
    }
    const Vec2 pos = position() + vel * dt;
    set_position(pos);
    queue_redraw();

    if (!_world.local_player()) return;
    const double reach = radius + HIT_PAD;
    // A radius of 4 gives a reach of 10; a hero exactly 10 away is not hit.
    if (_world.player_pos().distance_squared_to(pos) >= reach * reach) return;
    DamageInfo hit;
    hit.amount = damage;
    hit.source = source;
    hit.dir = vel.normalized();
    _world.damage_player(hit);
    SpellFx::burst(&_world, nullptr, _kit.art, pos, "white", color, radius * 5.0);
    // Spent even when the hero was invulnerable or dodged.
    _end();
}

void EnemyProjectile::_draw(DrawList& list) {
    if (_spent) return;
    const double size = std::max(radius * 3.0, 9.0);
    const int frame = static_cast<int>(std::floor(age * 10.0));
    const double rot = vel.angle();
    if (!_kit.art) {
        for (int j = 2; j >= 1; --j)
            list.circle(-vel * (0.02 * j), size * (1.0 - 0.2 * j) / 2.0, color.with_alpha(0.45 - 0.15 * j));
        list.circle({}, size / 2.0, color);
        return;
    }
    // Fetched on the first draw and kept, so later frames need no lookup.
    if (!_strip) _strip = _kit.art->strip(shape, color, 16);
    for (int j = 2; j >= 1; --j)
        RunArt::draw_strip(list, _strip, frame - j, -vel * (0.02 * j), size * (1.0 - 0.2 * j), rot,
                           Color::WHITE.with_alpha(0.45 - 0.15 * j));
    RunArt::draw_strip(list, _strip, frame, {}, size, rot);
}

}  // namespace fw
