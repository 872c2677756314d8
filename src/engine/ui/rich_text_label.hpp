#pragma once
// RichTextLabel: text with inline markup in square brackets, wrapped at word
// boundaries (a word longer than the width is broken between characters).
//
// Tags (closing tags end the innermost open one of that name):
//   [b]...[/b]                  bold: the theme's bold_font, or the normal
//                               font drawn twice 1 px apart
//   [color=#rrggbb]...[/color]  colour; also #rrggbbaa, rrggbb, and the names
//                               white, black, red, green, blue, yellow, gray
//   [font_size=N]...[/font_size]
//   [outline_size=N]...[/outline_size]
//   [center]...[/center], [right]...[/right]  alignment of the lines inside
//   [lb] and [rb]               a literal "[" and "]"
// Anything else in brackets, an unclosed bracket or a bad value is shown as
// written, so a stray bracket in a translation never loses text. With markup
// off the text is shown as it is. A text that is a translation key is shown
// translated first.
//
// Theme items [RichTextLabel]: fonts normal_font, bold_font; font size
// normal_font_size; colours default_color (white when unset),
// font_outline_color; constants outline_size, line_separation; stylebox
// normal.

#include <string>
#include <vector>

#include "engine/ui/control.hpp"
#include "engine/ui/label.hpp"

namespace fw {

class RichTextLabel : public Control {
public:
    // One run of text in one look.
    struct Span {
        std::string text;
        Color color = Color::WHITE;
        bool bold = false;
        int font_size = 0;      // 0: the theme's
        int outline_size = -1;  // -1: the theme's
        HAlign align = HAlign::LEFT;
        bool operator==(const Span&) const = default;
    };

    explicit RichTextLabel(std::string text = {}, std::string name = "RichTextLabel");

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    bool bbcode_enabled() const { return _bbcode; }
    void set_bbcode_enabled(bool on);
    // When on (the default) the minimum height is the height of the laid out
    // text; when off the control needs no room of its own.
    bool fit_content() const { return _fit; }
    void set_fit_content(bool on);

    // The text without its markup, as the player reads it.
    std::string get_parsed_text() const;
    // The runs the markup makes, colours resolved against `base` colour.
    static std::vector<Span> parse(std::string_view bbcode, const Color& base);
    // Lines as laid out for the current width: the runs of each line.
    std::vector<std::vector<Span>> lines() const;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"RichTextLabel"}; }
    void _draw(DrawList& list) override;
    void _resized() override { queue_redraw(); }
    void _theme_changed() override { _key.clear(); }

private:
    struct Piece {
        Span span;
        double x = 0;
        double width = 0;
    };
    struct Line {
        std::vector<Piece> pieces;
        double width = 0;
        int ascent = 0;
        int height = 0;
        HAlign align = HAlign::LEFT;
    };
    const std::vector<Line>& layout() const;
    Rect2 area() const;
    FontRef font_for(bool bold) const;
    int size_for(const Span& s) const;
    double span_width(const Span& s, std::string_view text) const;

    std::string _text;
    bool _bbcode = true;
    bool _fit = true;
    mutable std::vector<Line> _lines;
    mutable std::string _key;
};

}  // namespace fw
