#pragma once
// Records of the run world that drawing layers, widgets and environment
// objects read directly: co-op peers, pickups, world containers and pooled
// projectiles.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contracts/defs.hpp"
#include "engine/core/vec2.hpp"
#include "engine/render/color.hpp"

namespace fw {

// Another co-op player as this machine's run sees it.
struct RemotePeer {
    int peer = 0;
    Vec2 pos;      // used by the simulation and drawing
    Vec2 net_pos;  // last received; clients ease `pos` toward it
    Vec2 dir;      // last reported move direction
    double hp = 100.0;
    double max_hp = 100.0;
    bool down = false;  // knocked out, waiting for a revive
    std::string sprite = "hero_hedgehog";
    double contact_cd = 0.0;  // counts down every host tick
    double revive_t = 0.0;    // seconds the host player has stood by this downed peer
};

// One pickup lying in the world.
struct Pick {
    Vec2 pos;
    Vec2 vel;                 // scatter velocity
    std::string kind = "xp";  // "xp", "seed", "gold", "gem", "heal", "magnet", ...
    double amount = 1.0;
    bool mag = false;    // flying toward the player
    double spd = 120.0;  // current flying speed
    double t = 0.0;      // age clock; the spawner starts it at a random fraction of a second
    std::string sprite = "pickup_xp";
    Color color = Color::WHITE;
};

// One world container waiting to be bought.
struct Cont {
    int32_t id = 0;  // from the world's id counter, shared with enemies
    std::shared_ptr<const ContainerDef> def;
    Vec2 pos;
    double cd = 0.0;       // seconds until the next purchase attempt
    double open_t = -1.0;  // -1 while closed; then seconds of opening left

    bool closed() const { return open_t < 0.0; }
};

// One pooled projectile.
struct Proj {
    Vec2 pos;
    Vec2 vel;
    double dmg = 0.0;
    double radius = 4.0;
    double life = 2.0;
    int pierce = 0;        // further enemies it may pass through
    bool hostile = false;  // hurts the player instead of enemies
    std::string sprite = "proj";
    double size = 0.0;  // drawn size; 0 = the art's own size
    Color color = Color::WHITE;
    std::string source;
    double kb = 0.0;
    bool crit = false;
    std::string element;
    std::string status;
    double status_time = 0.0;
    double accel = 0.0;   // along the flight direction, px/s^2
    double homing = 0.0;  // turn rate toward the nearest enemy, rad/s
    double spin = 0.0;    // drawing spin, rad/s
    bool rot = true;      // drawn turned along the velocity
    double age = 0.0;
    int peer = 1;              // owner peer
    std::vector<int32_t> hit;  // enemies it already hit
};

// A plain shot for the world's pool: what `fire_projectile` reads from the
// keys "pos", "vel", "damage", "radius", "life", "color" (hex text) and
// "source", everything else at its default. For shooters that fire again
// and again: handing one over builds no record of keys.
struct PlainShot {
    Vec2 pos;
    Vec2 vel;
    double damage = 1.0;
    double radius = 4.0;
    double life = 2.0;
    std::string color;
    std::string source;
};

}  // namespace fw
