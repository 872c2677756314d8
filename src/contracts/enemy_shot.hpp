#pragma once
// EnemyShot: what the run world knows of a shot fired by an enemy. How a shot
// flies, hits and looks belongs to the enemies; the world only lists the live
// ones for whoever must see them coming (the balance simulator's dodge).
//
// A shot sits in one of the world's layers, which lie at the world's origin,
// so its position is a world position.

#include <string>

#include "engine/core/vec2.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class EnemyShot : public CanvasItem {
public:
    explicit EnemyShot(std::string name = "EnemyShot") : CanvasItem(std::move(name)) {}

    Vec2 vel;             // pixels per second
    double radius = 4.0;  // hit radius in pixels
};

}  // namespace fw
