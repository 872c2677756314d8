#pragma once
// RoundBtn: one round ability button of the run HUD. It shows readiness as
// an arc around its rim (a cooldown running out, or an ultimate charging)
// and calls its callback on a press only when ready; a press is swallowed
// either way, so a tap on a button that is cooling down never reaches the
// joystick or the world beneath.
//
// The element is a square of 2 x `rad`; its centre is the button's centre.
// It redraws every frame, since `ratio` moves every frame.

#include <functional>
#include <string>
#include <string_view>

#include "engine/data/var.hpp"
#include "engine/render/color.hpp"
#include "engine/render/texture.hpp"
#include "engine/ui/control.hpp"

namespace fw {

class RunIcons;

class RoundBtn : public Control {
public:
    // Below this the button counts as not ready.
    static constexpr double READY = 0.999;
    static constexpr int ARC_SEGMENTS = 48;

    RoundBtn();

    std::string key;
    Color col = Color::WHITE;
    double rad = 24.0;
    double ratio = 1.0;
    std::function<void()> cb;
    TextureRef icon;
    // The record's "id" joined with the kind: which icon `icon` is.
    std::string src;
    // Where icons are looked up; null leaves the button without one.
    RunIcons* icons = nullptr;

    // Sets the fields and makes the element a 2 x radius square that takes
    // pointer input.
    void setup(std::string button_key, const Color& colour, double radius, std::function<void()> callback);
    // Looks the icon up again only when the record's "id" joined with `kind`
    // differs from `src`.
    void set_icon(const Var& record, std::string_view kind);
    bool ready() const { return ratio >= READY; }
    Vec2 centre() const { return position() + Vec2{rad, rad}; }
    // Places the button by its centre.
    void set_centre(Vec2 c);

    // "ULT", "SKL", "1", "2", "3"; "?" for any other key.
    static std::string_view caption(std::string_view key);

protected:
    void _ready() override;
    void _process(double dt) override;
    void _draw(DrawList& list) override;
    void _gui_input(InputEvent& event) override;
};

}  // namespace fw
