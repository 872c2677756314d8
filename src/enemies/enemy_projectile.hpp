#pragma once
// EnemyProjectile: a shot fired by an enemy. It flies on its own at the fixed
// simulation rate (turning and speeding up if asked), hurts only the local
// hero, is spent on its first touch even when the hero is invulnerable, and
// ends with its life. It lists itself with the world while it flies, so the
// world can tell who must see it coming. A spent shot goes back to the world's
// spares and the next one fired is made from it.

#include <string>
#include <string_view>

#include "contracts/enemy_shot.hpp"
#include "contracts/world_api.hpp"
#include "enemies/enemy_kit.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"

namespace fw {

class EnemyProjectile : public EnemyShot {
public:
    static constexpr double HIT_PAD = 6.0;

    EnemyProjectile(const EnemyKit& kit, WorldAPI& world);
    ~EnemyProjectile() override;

    // A shot at pos with velocity unit(dir) x speed in the world's shot layer.
    static EnemyProjectile* fire(const EnemyKit& kit, WorldAPI& world, Vec2 pos, Vec2 dir, double speed, double dmg,
                                 const ShotOpts& opts = {});

    // One simulation tick.
    void step(double dt);
    bool spent() const { return _spent; }

    double damage = 4.0;
    double life = 5.0;
    double age = 0.0;
    Color color{1.0, 0.5, 0.7, 1.0};
    std::string source = "enemy_proj";
    double accel = 0.0;
    double turn = 0.0;
    std::string shape = "spore";

protected:
    void _physics_process(double dt) override { step(dt); }
    void _draw(DrawList& list) override;

private:
    // A spare of this kit fired again: as a new shot apart from the settings
    // `fire` gives it.
    void _renew();
    void _end();

    const EnemyKit& _kit;
    WorldAPI& _world;
    TextureRef _strip;
    bool _spent = false;
};

}  // namespace fw
