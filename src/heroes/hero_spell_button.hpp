#pragma once
// HeroSpellButton: a round spell button that shows its readiness as a
// cooldown sweep (the uncovered sector grows clockwise from the top as the
// cooldown runs out) or, for the ultimate, as a charge ring around the rim.
//
// A left mouse-button or touch press on it announces `pressed` and is
// consumed, so the tap never reaches the world below. The owner decides
// whether the press casts; the button itself never refuses.

#include <string>

#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class HeroSpellButton : public Control {
public:
    static constexpr double DEFAULT_RADIUS = 22.0;
    static constexpr int SEGMENTS = 48;

    HeroSpellButton();

    // Readiness 0..1; 1 or more is ready.
    double ratio = 1.0;
    // Drawn when there is no icon.
    std::string text;
    Color col{0.45, 0.75, 1.0};
    bool is_ult = false;
    TextureRef icon;

    double radius() const { return _radius; }
    // The radius, and a minimum and current size of 2r x 2r.
    void set_radius(double r);
    bool ready() const { return ratio >= 1.0; }
    Vec2 centre() const { return position() + Vec2{_radius, _radius}; }
    void set_centre(Vec2 c) { set_position(c - Vec2{_radius, _radius}); }

    Signal<> pressed;

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;

private:
    double _radius = DEFAULT_RADIUS;
};

}  // namespace fw
