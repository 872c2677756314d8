#pragma once
// UltMoment: the full-screen flourish of an ultimate. For 1.1 s it tints the
// screen in the hero's main colour, frames the edges in its deep colour,
// bursts light from the caster, throws speed lines, widens a ring of the
// hero's motifs past the screen edges and rains motifs down the screen.
//
// A screen-space layer (55) under the root of the tree, outside the run, that
// frees itself when its time is up. It advances in real time (slow motion
// does not slow it), at 40 % during a hit-stop, and runs while paused.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/vec2.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Fx;
class HeroVfx;

class UltMoment : public CanvasLayer {
public:
    static constexpr double TTL = 1.1;
    static constexpr int RAIN = 22;
    static constexpr int LAYER = 55;
    static constexpr double MIN_SCALE_DIVISOR = 0.05;

    struct Drop {
        Vec2 start;
        double speed = 1.0;
    };

    // `hero_vfx` gives the style lookups' switches and the motif ring; the
    // ring is left out once it is gone.
    UltMoment(Fx& fx, HeroVfx* hero_vfx, std::string hero, Vec2 origin);
    ~UltMoment() override;

    const std::string& hero() const { return _hero; }
    Vec2 origin() const { return _origin; }
    double age() const { return _age; }
    const std::vector<Drop>& rain() const { return _rain; }
    // The ring's radius now for a screen of that size.
    double ring_radius(Vec2 screen) const;
    // The screen size the moment draws for (the current camera's view).
    Vec2 screen_size() const;

    // Draws one frame into a list (the layer's item calls it).
    void draw_into(DrawList& list);

protected:
    void _enter_tree() override;
    void _process(double dt) override;

private:
    class Item;
    Fx& _fx;
    HeroVfx* _hv;
    std::weak_ptr<const void> _hv_life;
    std::string _hero;
    Vec2 _origin;
    double _age = 0.0;
    std::vector<Drop> _rain;
    Item* _item = nullptr;
    std::vector<Vec2> _scratch;
};

}  // namespace fw
