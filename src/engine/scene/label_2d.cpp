/*
 * Turns a string, a font and a style into draw commands by way of a text cache. Setters store
 * their value and queue a redraw; `_draw` later reads the stored values together and keeps the
 * rectangle it covered, so drawn_rect lags behind a setter until then.
 */
#include "engine/scene/label_2d.hpp"

#include <utility>

namespace fw {

namespace {
// A label that owns its cache only ever shows a few strings in a row.
constexpr size_t OWN_CACHE_CAPACITY = 4;
}  // namespace

// Null arguments are replaced here and set_font refuses null, so the other methods dereference
// both pointers unchecked.
Label2D::Label2D(std::string text, std::shared_ptr<const Font> font, std::shared_ptr<TextCache> cache, std::string name)
    : CanvasItem(std::move(name)),
      _text(std::move(text)),
      _font(font ? std::move(font) : std::make_shared<const Font>()),
      _cache(cache ? std::move(cache) : std::make_shared<TextCache>(OWN_CACHE_CAPACITY)) {}

void Label2D::set_text(std::string text) {
    // Equal text leaves the cached commands in place.
    if (text == _text) return;
    _text = std::move(text);
    queue_redraw();
}

void Label2D::set_style(const TextDrawStyle& style) {
    _style = style;
    queue_redraw();
}

void Label2D::set_font_size(int size) {
    _style.size = size;
    queue_redraw();
}

void Label2D::set_color(const Color& color) {
    _style.color = color;
    queue_redraw();
}

void Label2D::set_outline(int size, const Color& color) {
    _style.outline_size = size;
    _style.outline_color = color;
    queue_redraw();
}

void Label2D::set_align(TextAlign align, double width) {
    _style.align = align;
    _style.width = width;
    queue_redraw();
}

void Label2D::set_font(std::shared_ptr<const Font> font) {
    if (!font) return;
    _font = std::move(font);
    queue_redraw();
}

int Label2D::measure_width() const {
    // Unqualified, the name would find this member and hide the free function.
    return fw::measure_width(*_font, _text, _style);
}

void Label2D::_draw(DrawList& list) {
    _drawn = draw_text(list, *_cache, *_font, {}, _text, _style);
}

}  // namespace fw
