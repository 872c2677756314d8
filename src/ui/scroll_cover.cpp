#include "ui/scroll_cover.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/render/draw_list.hpp"
#include "engine/ui/scroll_container.hpp"
#include "ui/ui_tokens.hpp"

namespace fw {

namespace {

constexpr int COVER_Z = 1;
constexpr int ABOVE_Z = 2;

// The band of the screen above the scroll area, in the colours the screen's
// background has there (SURFACE at the top edge to BASE at the bottom).
class ScrollCover : public Control {
public:
    ScrollCover(Control& screen, ScrollContainer& scroll) : Control("ScrollCover"), _screen(screen), _scroll(scroll) {
        set_mouse_filter(MouseFilter::IGNORE);
        set_z_index(COVER_Z);
    }

protected:
    void _process(double) override {
        // The band follows the layout (a resize, safe-area margins).
        const double top = _scroll.global_position().y - _screen.global_position().y;
        if (top != _band) {
            _band = top;
            queue_redraw();
        }
    }
    void _draw(DrawList& list) override {
        const double h = _screen.size().y;
        const double band = std::clamp(_band, 0.0, h);
        if (band <= 0.0 || h <= 0.0) return;
        const double w = _screen.size().x;
        const Color bottom = UiTokens::SURFACE.lerp(UiTokens::BASE, band / h);
        const std::array<Vec2, 4> points{Vec2{0, 0}, Vec2{w, 0}, Vec2{w, band}, Vec2{0, band}};
        const std::array<Color, 4> colors{UiTokens::SURFACE, UiTokens::SURFACE, bottom, bottom};
        list.polygon_colors(points, colors);
    }

private:
    Control& _screen;
    ScrollContainer& _scroll;
    double _band = -1.0;
};

}  // namespace

void cover_above_scroll(Control& screen, ScrollContainer& scroll, std::initializer_list<Control*> above) {
    auto cover = std::make_unique<ScrollCover>(screen, scroll);
    cover->set_process(true);
    screen.add_child(std::move(cover));
    for (Control* c : above)
        if (c) c->set_z_index(ABOVE_Z);
}

}  // namespace fw
