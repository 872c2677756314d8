#pragma once
// ClassMechanic: the meter under the hero that fills by the hero's way of
// playing (moving, standing still, staying unhurt, killing at a distance or
// being hit). Every whole point gives the record's "per_stack" bonuses in the
// stat source "class_mech"; a full meter with a "burst" releases it through
// the spell interpreter and starts again from empty.
//
// It ticks at the fixed simulation rate, so the pause stops it; kill and hit
// events change the meter at once.

#include <string>

#include "engine/core/vec2.hpp"
#include "engine/data/var.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/signal/signal.hpp"

namespace fw {

class Events;
class HeroSpells;
class Player;

class ClassMechanic : public CanvasItem {
public:
    static constexpr const char* NAME = "ClassMechanic";
    static constexpr const char* SOURCE = "class_mech";
    static constexpr double OFFSET_Y = 16.0;
    static constexpr double BAR_W = 24.0;
    static constexpr double BAR_H = 3.0;
    static constexpr double MOVED_SQ = 0.04;

    // `hero` must be this node's parent for as long as it lives.
    ClassMechanic(Player& hero, Var mech, Events& events, HeroSpells* spells);
    ~ClassMechanic() override;

    double val() const { return _val; }
    int stacks() const { return _stacks; }
    // The capacity; a "max" below 1 reads as 1 (a meter of 0 would burst on
    // every gain and have no width to draw).
    double max() const;
    // Sets the meter (clamped to 0..max) and the bonus of its whole points.
    void put(double v);
    // Adds n (any sign); a full meter with a burst empties, then bursts.
    void add(double n);

    void tick(double dt);

protected:
    void _physics_process(double dt) override { tick(dt); }
    void _draw(DrawList& list) override;

private:
    void _on_kill(Vec2 at);
    void _on_hurt();

    Player& _p;
    Var _m;
    Events& _events;
    HeroSpells* _spells;
    std::string _gain;
    double _val = 0.0;
    int _stacks = 0;
    double _idle = 0.0;
    Vec2 _last;
    bool _bursting = false;
    Connection _kill_conn;
    Connection _hurt_conn;
};

}  // namespace fw
