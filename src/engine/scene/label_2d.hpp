#pragma once
// Label2D: one line of text drawn at the node's position, which is the pen
// start on the baseline before alignment (see TextDrawStyle).
//
// The font and the text cache are shared: labels of one screen pass the same
// ones, so equal strings share one texture. Without them a label uses the
// built-in face and a small cache of its own, so text always draws.

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

class Label2D : public CanvasItem {
public:
    explicit Label2D(std::string text = {}, std::shared_ptr<const Font> font = nullptr,
                     std::shared_ptr<TextCache> cache = nullptr, std::string name = "Label2D");

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    const TextDrawStyle& style() const { return _style; }
    void set_style(const TextDrawStyle& style);

    // Shorthands for the common fields of the style.
    void set_font_size(int size);
    void set_color(const Color& color);
    void set_outline(int size, const Color& color = Color::BLACK);
    void set_align(TextAlign align, double width = 0.0);

    const Font& font() const { return *_font; }
    // Null keeps the current font.
    void set_font(std::shared_ptr<const Font> font);

    // Pen advance of the current text in the current style.
    int measure_width() const;
    // Where the text's image lies in the label's own coordinates after the
    // last draw (no area before the first draw or for empty text).
    const Rect2& drawn_rect() const { return _drawn; }

protected:
    void _draw(DrawList& list) override;

private:
    std::string _text;
    TextDrawStyle _style;
    std::shared_ptr<const Font> _font;
    std::shared_ptr<TextCache> _cache;
    Rect2 _drawn;
};

}  // namespace fw
