/*
 * Draws a round button in layers and reports presses through a signal. The owner writes the public
 * fields directly, without a setter that would ask for a redraw, so the button queues one on every
 * processed frame. Drawing reads those fields afresh, and input never looks at them.
 */
#include "heroes/hero_spell_button.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/draw_list.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

namespace {

// Angles start at the top because y points down on screen, which also makes growing angles run
// clockwise.
constexpr double TOP = -std::numbers::pi / 2.0;
constexpr double TURN = 2.0 * std::numbers::pi;
const Color BACK{0.08, 0.06, 0.16, 0.8};
const Color RING{1.0, 0.85, 0.3};

}  // namespace

HeroSpellButton::HeroSpellButton() : Control("HeroSpellButton") {
    set_mouse_filter(MouseFilter::STOP);
    set_radius(DEFAULT_RADIUS);
}

// The position is left alone, so a new radius shifts the centre: going from 22 to 30 moves it by 8
// on both axes. Call set_centre afterwards to hold the middle in place.
void HeroSpellButton::set_radius(double r) {
    _radius = r;
    set_custom_minimum_size({2.0 * r, 2.0 * r});
    set_size({2.0 * r, 2.0 * r});
    queue_redraw();
}

void HeroSpellButton::_ready() {
    set_process(true);
}

// The readiness moves every frame.
void HeroSpellButton::_process(double /*dt*/) {
    queue_redraw();
}

void HeroSpellButton::_gui_input(InputEvent& event) {
    bool press = false;
    if (const auto* t = event.get<TouchInput>()) {
        press = t->pressed;
    } else if (const auto* mb = event.get<MouseButtonInput>()) {
        press = mb->pressed && mb->button == MouseButton::LEFT;
    }
    // Releases and other buttons return here unhandled, so they remain available to others.
    if (!press) return;
    event.set_handled();
    pressed.emit();
}

void HeroSpellButton::_draw(DrawList& list) {
    const double r = _radius;
    const Vec2 c{r, r};
    const bool ok = ready();
    const double k = std::clamp(ratio, 0.0, 1.0);
    list.circle(c, r, BACK);
    list.circle(c, r - 3.0, col.with_alpha(ok ? 0.55 : 0.25));
    if (is_ult) {
        // A stroke of 3 at r - 1.5 fills the band between the inner disc and the rim.
        if (k > 0.0) list.arc(c, r - 1.5, TOP, TOP + k * TURN, SEGMENTS + 1, RING, 3.0);
    } else if (!ok) {
        // The part still cooling down: from the top + ratio of a turn,
        // clockwise back to the top.
        std::vector<Vec2> pie{c};
        // The point count shrinks with the sector: a ratio of 0.5 gives 24 + 1 = 25 points. At
        // least 2 are needed, as the loop divides by n - 1.
        const int n = std::max(2, static_cast<int>(std::ceil(SEGMENTS * (1.0 - k))) + 1);
        for (int i = 0; i < n; ++i) {
            const double a = TOP + TURN * (k + (1.0 - k) * i / (n - 1));
            pie.push_back(c + Vec2{std::cos(a), std::sin(a)} * (r - 3.0));
        }
        list.polygon(pie, Color(0.0, 0.0, 0.0, 0.55));
    }
    const double alpha = ok ? 1.0 : 0.6;
    if (icon) {
        const double side = 1.1 * r;
        list.texture_rect(icon, Rect2(c.x - side / 2.0, c.y - side / 2.0, side, side), {}, Color(1.0, 1.0, 1.0, alpha));
    } else if (!text.empty()) {
        // Text needs the context's cache and font, so without a context the label is left out.
        if (UiContext* ctx = context()) {
            TextDrawStyle st;
            st.size = static_cast<int>(0.6 * r);
            st.color = Color(1.0, 1.0, 1.0, alpha);
            st.align = TextAlign::CENTER;
            draw_text(list, ctx->text_cache(), *ctx->fallback_font(), {c.x, c.y + 0.35 * st.size}, text, st);
        }
    }
    list.arc(c, r, 0.0, TURN, SEGMENTS + 1, Color(1.0, 1.0, 1.0, ok ? 0.9 : 0.35), 1.5);
}

}  // namespace fw
