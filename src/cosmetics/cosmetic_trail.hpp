#pragma once
// CosmeticTrail: the equipped trail behind a hero, a child of the hero named
// "CosmeticTrail". A "line" trail is a fading ribbon of the hero's last
// positions, kept in world coordinates; any other style is a particle stream
// that emits only while the hero moves. Purely drawn: it never touches the run.

#include <deque>

#include "cosmetics/catalog.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Particles2D;

class CosmeticTrail : public CanvasItem {
public:
    static constexpr const char* NODE_NAME = "CosmeticTrail";
    static constexpr size_t MAX_POINTS = 18;

    explicit CosmeticTrail(CosmeticItem item);

    const CosmeticItem& item() const { return _item; }
    bool is_line() const { return _item.style == "line"; }
    // The ribbon's points in world coordinates, oldest first (line style).
    const std::deque<Vec2>& points() const { return _points; }
    // The particle stream (other styles), else null.
    Particles2D* emitter() const { return _emitter; }
    // One frame: follows the hero's world position.
    void step();

protected:
    void _enter_tree() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;

private:
    Vec2 _host_position() const;

    CosmeticItem _item;
    std::deque<Vec2> _points;
    Particles2D* _emitter = nullptr;
    Vec2 _last;
    bool _has_last = false;
};

}  // namespace fw
