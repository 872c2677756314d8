/*
 * Draws four plain controls: a themed frame, a solid rectangle, a texture fitted by a chosen mode,
 * and a bar filled in proportion to a value. Setters store their state and then request a redraw,
 * a new minimum size, or both, depending on what the change affects; the _draw methods later read
 * that state. The texture's placement is worked out in drawn_rect, and the bar's fill and text
 * both derive from ratio.
 */
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/text_cache.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {

// --- Panel ---------------------------------------------------------------------------

Panel::Panel(std::string name) : Control(std::move(name)) {}

void Panel::_draw(DrawList& list) {
    if (StyleBoxRef box = get_theme_stylebox("panel")) box->draw(list, {{}, size()});
}

// --- ColorRect -------------------------------------------------------------------------

ColorRect::ColorRect(const Color& color, std::string name) : Control(std::move(name)), _color(color) {}

void ColorRect::set_color(const Color& c) {
    _color = c;
    queue_redraw();
}

void ColorRect::_draw(DrawList& list) {
    if (size().x > 0 && size().y > 0) list.rect({{}, size()}, _color);
}

// --- TextureRect -------------------------------------------------------------------------

TextureRect::TextureRect(TextureRef texture, std::string name)
    : Control(std::move(name)), _texture(std::move(texture)) {
    // Pointer events that the picture leaves unhandled go on to its parent, so an image inside
    // another control does not block it.
    set_mouse_filter(MouseFilter::PASS);
}

void TextureRect::set_texture(TextureRef t) {
    _texture = std::move(t);
    queue_redraw();
    update_minimum_size();
}

void TextureRect::set_expand_mode(ExpandMode m) {
    _expand = m;
    update_minimum_size();
}

void TextureRect::set_stretch_mode(StretchMode m) {
    _stretch_mode = m;
    // The stretch mode plays no part in the minimum size, so a redraw is enough.
    queue_redraw();
}

void TextureRect::set_flip_h(bool on) {
    _flip_h = on;
    queue_redraw();
}

Vec2 TextureRect::_get_minimum_size() const {
    if (!_texture || _expand == ExpandMode::IGNORE_SIZE) return {};
    return _texture->size();
}

Rect2 TextureRect::drawn_rect(Rect2* src) const {
    // The source part stays empty in every mode but KEEP_ASPECT_COVERED, the one that crops. It is
    // reset first so that early returns leave no old value in it.
    if (src) *src = {};
    if (!_texture) return {};
    Vec2 t = _texture->size(), s = size();
    if (t.x <= 0 || t.y <= 0) return {};
    switch (_stretch_mode) {
        case StretchMode::SCALE:
        case StretchMode::TILE:
            return {{}, s};
        case StretchMode::KEEP:
            return {{}, t};
        case StretchMode::KEEP_CENTERED:
            // Rounded down to whole pixels: a 16 wide texture in a 21 wide control starts at 2. A
            // larger texture gets a negative start and overhangs on both sides; in a 10 wide
            // control it starts at -3.
            return {{std::floor((s.x - t.x) / 2), std::floor((s.y - t.y) / 2)}, t};
        case StretchMode::KEEP_ASPECT:
        case StretchMode::KEEP_ASPECT_CENTERED: {
            // The smaller ratio makes both sides fit. A 100x50 texture in a 60x60 control has
            // ratios 0.6 and 1.2, so it is drawn at 60x30, and the centred mode places it at y 15.
            double k = std::min(s.x / t.x, s.y / t.y);
            Vec2 d = t * k;
            if (_stretch_mode == StretchMode::KEEP_ASPECT) return {{}, d};
            return {{(s.x - d.x) / 2, (s.y - d.y) / 2}, d};
        }
        case StretchMode::KEEP_ASPECT_COVERED: {
            // The whole rectangle, showing the middle part of the texture
            // that has the rectangle's aspect.
            double k = std::max(s.x / t.x, s.y / t.y);
            // A control without any size gives a scale of 0, which must not reach the division
            // below. With the 100x50 texture in 60x60 the scale is 1.2, the visible part 50x50,
            // and its corner (25, 0).
            if (k <= 0) return {};
            Vec2 part = s / k;
            if (src) *src = {(t - part) * 0.5, part};
            return {{}, s};
        }
    }
    return {};
}

void TextureRect::_draw(DrawList& list) {
    if (!_texture) return;
    if (_stretch_mode == StretchMode::TILE) {
        list.texture_tiled(_texture, {{}, size()}, {});
        return;
    }
    Rect2 src;
    Rect2 dst = drawn_rect(&src);
    if (dst.has_area()) list.texture_rect(_texture, dst, src, Color::WHITE, _flip_h);
}

// --- ProgressBar -------------------------------------------------------------------------

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) {}

void ProgressBar::set_min(double v) {
    _min = v;
    if (_max < _min) _max = _min;
    // Clamps the value into the new range, which may emit value_changed. The redraw is still
    // requested separately, because an unchanged value can have a new ratio: 50 in 0 to 100 is
    // 0.5, but in 20 to 100 it is 0.375.
    set_value(_value);
    queue_redraw();
}

void ProgressBar::set_max(double v) {
    _max = std::max(v, _min);
    set_value(_value);
    queue_redraw();
}

void ProgressBar::set_value(double v) {
    // std::clamp would let NaN through, and since NaN differs even from itself, the equality test
    // below would never stop a repeated signal.
    if (std::isnan(v)) v = _min;
    v = std::clamp(v, _min, _max);
    if (v == _value) return;
    _value = v;
    queue_redraw();
    // Emitted last, so handlers that read the value or ratio see the new state.
    value_changed.emit(v);
}

double ProgressBar::ratio() const {
    return _max > _min ? (_value - _min) / (_max - _min) : 0.0;
}

void ProgressBar::set_show_percentage(bool on) {
    _show_pct = on;
    queue_redraw();
    update_minimum_size();
}

void ProgressBar::set_fill_mode(FillMode m) {
    _fill_mode = m;
    queue_redraw();
}

std::string ProgressBar::percentage_text() const {
    // Rounds to the nearest whole number, so "100%" can appear before the bar is full: 299 out of
    // 300 is 99.67 and reads as 100%.
    return std::to_string(static_cast<int>(std::lround(ratio() * 100.0))) + "%";
}

Vec2 ProgressBar::_get_minimum_size() const {
    Vec2 m;
    for (const char* item : {"background", "fill"}) {
        if (StyleBoxRef box = get_theme_stylebox(item)) {
            Vec2 s = box->minimum_size();
            m = {std::max(m.x, s.x), std::max(m.y, s.y)};
        }
    }
    if (_show_pct) {
        FontRef font = get_theme_font("font");
        // Measures a fixed text rather than the current one, so the minimum size does not change
        // as the value moves. The text lies over the bar, hence the larger of the two sizes and
        // not their sum.
        TextMetrics tm = font->measure("100%", get_theme_font_size("font_size"));
        m = {std::max(m.x, static_cast<double>(tm.width)), std::max(m.y, static_cast<double>(tm.height))};
    }
    return m;
}

void ProgressBar::_draw(DrawList& list) {
    Rect2 all{{}, size()};
    if (StyleBoxRef bg = get_theme_stylebox("background")) bg->draw(list, all);
    double r = ratio();
    // At zero nothing is drawn; otherwise the minimum thickness below would show a sliver of fill
    // on an empty bar.
    if (r > 0.0) {
        if (StyleBoxRef fill = get_theme_stylebox("fill")) {
            Rect2 f = all;
            bool horizontal = _fill_mode == FillMode::BEGIN_TO_END || _fill_mode == FillMode::END_TO_BEGIN;
            // The fill never gets thinner than its own frame, so its corners stay whole.
            Vec2 fm = fill->minimum_size();
            if (horizontal) {
                // With a bar 200 wide, a ratio of 0.01 and a fill frame 8 wide, the share is 2 but
                // 8 is drawn. On a bar only 6 wide the frame is cut to 6, so the fill never spills
                // over.
                f.size.x = std::max(std::round(all.size.x * r), std::min(fm.x, all.size.x));
                // The fill is moved to the far edge, so it grows back towards the start.
                if (_fill_mode == FillMode::END_TO_BEGIN) f.position.x = all.size.x - f.size.x;
            } else {
                f.size.y = std::max(std::round(all.size.y * r), std::min(fm.y, all.size.y));
                if (_fill_mode == FillMode::BOTTOM_TO_TOP) f.position.y = all.size.y - f.size.y;
            }
            fill->draw(list, f);
        }
    }
    if (_show_pct) {
        FontRef font = get_theme_font("font");
        TextDrawStyle st;
        st.size = get_theme_font_size("font_size");
        st.color = get_theme_color("font_color");
        st.outline_size = get_theme_constant("outline_size");
        st.outline_color = get_theme_color("font_outline_color");
        st.align = TextAlign::CENTER;
        st.width = size().x;
        TextMetrics tm = font->measure("100%", st.size);
        // The height also comes from the fixed text, which keeps the baseline steady while the
        // digits change. Flooring puts the top on a whole pixel: a bar 20 high with text 13 high
        // starts it at 3.
        double baseline = std::floor((size().y - tm.height) * 0.5) + tm.ascent;
        draw_text(list, context()->text_cache(), *font, {0.0, baseline}, percentage_text(), st);
    }
}

}  // namespace fw
