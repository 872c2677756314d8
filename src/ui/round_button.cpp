/*
 * Draws a round button, takes its presses and keeps its icon in step with an ability record. The
 * look and the input hang on one test, ready(): it dims the arc, the inner disc and the icon, and
 * it gates the callback. setup() gives the key, size and callback; after that _draw() reads
 * whatever set_icon() and the public ratio last left.
 */
#include "ui/round_button.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/render/text_cache.hpp"
#include "engine/ui/ui_context.hpp"
#include "ui/run_icons.hpp"

namespace fw {

namespace {

constexpr double BACK_ALPHA = 0.45;
// Half of ARC_WIDTH, so the outer edge of the stroke meets the rim.
constexpr double ARC_INSET = 2.0;
constexpr double ARC_WIDTH = 4.0;
constexpr double INNER_INSET = 8.0;
constexpr double ICON_SCALE = 1.1;
constexpr double ICON_RAISE = 2.0;
constexpr int OUTLINE = 4;

}  // namespace

RoundBtn::RoundBtn() : Control("RoundBtn") {}

void RoundBtn::setup(std::string button_key, const Color& colour, double radius, std::function<void()> callback) {
    key = std::move(button_key);
    col = colour;
    rad = radius;
    cb = std::move(callback);
    set_name(key);
    set_custom_minimum_size({2.0 * rad, 2.0 * rad});
    set_size({2.0 * rad, 2.0 * rad});
    set_mouse_filter(MouseFilter::STOP);
    queue_redraw();
}

void RoundBtn::set_icon(const Var& record, std::string_view kind) {
    // Compared in place: the hud asks every frame.
    const std::string_view rid = record.get("id").as_string_view();
    // The length test makes prefix and suffix cover src exactly: id "owl" with kind "ult" matches
    // only "owlult", and no joined string is built.
    const bool same = src.size() == rid.size() + kind.size() && src.starts_with(rid) && src.ends_with(kind);
    // The first look-up happens even for a record without an id.
    if (icon && same) return;
    // Stored even when the look-up gives null; icon is then null too, so the next call tries
    // again.
    src.assign(rid);
    src.append(kind);
    icon = icons ? icons->ability(record, kind) : nullptr;
    queue_redraw();
}

void RoundBtn::set_centre(Vec2 c) {
    set_position(c - Vec2{rad, rad});
}

std::string_view RoundBtn::caption(std::string_view k) {
    if (k == "ult") return "ULT";
    if (k == "skill") return "SKL";
    if (k == "s0") return "1";
    if (k == "s1") return "2";
    if (k == "s2") return "3";
    return "?";
}

void RoundBtn::_ready() {
    set_process(true);
}

void RoundBtn::_process(double /*dt*/) {
    queue_redraw();
}

void RoundBtn::_gui_input(InputEvent& event) {
    bool press = false;
    if (const auto* t = event.get<TouchInput>())
        press = t->pressed;
    else if (const auto* mb = event.get<MouseButtonInput>())
        press = mb->pressed;
    else
        return;
    // Releases are swallowed like presses; other kinds of event have returned above and stay
    // unhandled.
    event.set_handled();
    if (press && ready() && cb) cb();
}

void RoundBtn::_draw(DrawList& list) {
    const Vec2 c{rad, rad};
    const bool ok = ready();
    list.circle(c, rad, Color(0.0, 0.0, 0.0, BACK_ALPHA));

    // Clamped so a ratio outside 0 to 1 draws neither backwards nor past a full turn; 0.25 gives a
    // quarter turn.
    const double sweep = 2.0 * std::numbers::pi * std::clamp(ratio, 0.0, 1.0);
    if (sweep > 0.0) {
        const double start = -std::numbers::pi / 2.0;
        list.arc(c, rad - ARC_INSET, start, start + sweep, ARC_SEGMENTS + 1, ok ? col : col.darkened(0.4), ARC_WIDTH);
    }
    list.circle(c, rad - INNER_INSET, col.with_alpha(ok ? 0.55 : 0.2));

    if (icon) {
        const double side = std::round(ICON_SCALE * rad);
        const Rect2 dst{c.x - side / 2.0, c.y - ICON_RAISE - side / 2.0, side, side};
        list.texture_rect(icon, dst, {}, Color(1.0, 1.0, 1.0, ok ? 1.0 : 0.45));
    }

    TextDrawStyle st;
    st.size = icon ? 11 : 14;
    st.color = Color::WHITE;
    st.outline_size = OUTLINE;
    st.outline_color = Color(0.0, 0.0, 0.0, 0.8);
    st.align = TextAlign::CENTER;
    // With rad 24 the caption's baseline is at y 45 of 48 under an icon, else at 29, just below
    // the centre.
    const double baseline = icon ? rad - 3.0 : 5.0;
    UiContext* ctx = context();
    draw_text(list, ctx->text_cache(), *ctx->fallback_font(), {c.x, c.y + baseline}, caption(key), st);
}

}  // namespace fw
