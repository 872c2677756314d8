#pragma once
// SpectacleFlash: a full-screen rectangle of one colour, the flashes of the bloom
// tiers and the lightning. Nothing is drawn while it is transparent.

#include <functional>

#include "engine/scene/canvas_item.hpp"

namespace fw {

class SpectacleFlash : public CanvasItem {
public:
    explicit SpectacleFlash(std::function<Vec2()> screen, std::string name = "SpectacleFlash")
        : CanvasItem(std::move(name)), _screen(std::move(screen)) {}

    const Color& colour() const { return _colour; }
    void set_colour(const Color& c) {
        if (c == _colour) return;
        _colour = c;
        queue_redraw();
    }

protected:
    void _draw(DrawList& list) override {
        if (_colour.a > 0.0) list.rect({{0.0, 0.0}, _screen()}, _colour);
    }

private:
    std::function<Vec2()> _screen;
    Color _colour = Color::TRANSPARENT;
};

}  // namespace fw
