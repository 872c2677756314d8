#pragma once
// Arrows pointing at dangerous enemies outside the view. Elites,
// champions, minibosses and bosses get a coloured arrow on the screen's edge
// (inset 18 pixels), on the line from the centre toward the enemy; a boss's
// is larger, pulses and has a dot; a far enemy gets a distance label. At most
// 12 arrows, in the order the enemies were first tracked. Positions go
// through the camera's own world-to-screen transform, so they line up with
// what is drawn, look-ahead and zoom included.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Spectacle;

class SpectacleOffscreenArrows : public Node {
public:
    static constexpr int LAYER = 9;
    static constexpr int MAX_ARROWS = 12;
    static constexpr double MARGIN = 18.0;
    static const Color OUTLINE;

    static Color tier_colour(std::string_view tier);

    explicit SpectacleOffscreenArrows(Spectacle& host);
    ~SpectacleOffscreenArrows() override;

    // A later assignment changes the tier, not the place in the order.
    void track(int64_t id, const std::string& tier);
    void untrack(int64_t id);
    struct Tracked {
        int64_t id;
        std::string tier;
    };
    const std::vector<Tracked>& tracked() const { return _tracked; }

    struct Arrow {
        int64_t id = 0;
        std::string tier;
        Vec2 anchor;  // P, on the inner rectangle
        Vec2 dir;     // u, from the centre toward the enemy
        double size = 7.0;
        Color colour;
        std::string label;  // "%dm" for a far enemy, else empty
        Vec2 label_pos;     // left end of the label's 24 pixel box
    };
    // The arrows to draw now, from the tracked enemies and the camera.
    const std::vector<Arrow>& arrows() const { return _arrows; }
    // The anchor for a screen offset d from the centre, on a screen of `size`.
    static Vec2 anchor_for(Vec2 size, Vec2 d);

    void step(double dt);

protected:
    void _process(double dt) override;

private:
    friend class SpectacleArrowsView;
    void _layout();

    Spectacle& _host;
    std::vector<Tracked> _tracked;
    std::vector<Arrow> _arrows;
    double _clock = 0.0;
    CanvasItem* _view = nullptr;
};

}  // namespace fw
