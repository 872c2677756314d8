#pragma once
// Simple drawing controls: Panel, ColorRect, TextureRect and ProgressBar.
//
// Theme items:
//   [Panel] stylebox panel
//   [ProgressBar] styleboxes background, fill; font, font_size; colours
//   font_color, font_outline_color; constant outline_size

#include <string>

#include "engine/render/texture.hpp"
#include "engine/signal/signal.hpp"
#include "engine/ui/control.hpp"

namespace fw {

// A frame without children of its own layout.
class Panel : public Control {
public:
    explicit Panel(std::string name = "Panel");

protected:
    std::vector<std::string> _theme_types() const override { return {"Panel"}; }
    void _draw(DrawList& list) override;
};

// A solid rectangle of one colour.
class ColorRect : public Control {
public:
    explicit ColorRect(const Color& color = Color::WHITE, std::string name = "ColorRect");

    const Color& color() const { return _color; }
    void set_color(const Color& c);

protected:
    void _draw(DrawList& list) override;

private:
    Color _color;
};

class TextureRect : public Control {
public:
    // What decides the minimum size: the texture's size, or nothing (the
    // texture then follows the rectangle the layout gives).
    enum class ExpandMode : uint8_t { KEEP_SIZE, IGNORE_SIZE };
    enum class StretchMode : uint8_t {
        SCALE,                 // stretched over the whole rectangle
        TILE,                  // repeated from the top-left corner
        KEEP,                  // own size at the top-left corner
        KEEP_CENTERED,         // own size, centred
        KEEP_ASPECT,           // as large as fits, aspect kept, at the top-left
        KEEP_ASPECT_CENTERED,  // as large as fits, aspect kept, centred
        KEEP_ASPECT_COVERED,   // covers the rectangle, aspect kept, centred (cropped)
    };
    enum class Filter : uint8_t { NEAREST, LINEAR };

    explicit TextureRect(TextureRef texture = nullptr, std::string name = "TextureRect");

    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t);
    ExpandMode expand_mode() const { return _expand; }
    void set_expand_mode(ExpandMode m);
    StretchMode stretch_mode() const { return _stretch_mode; }
    void set_stretch_mode(StretchMode m);
    bool flip_h() const { return _flip_h; }
    void set_flip_h(bool on);
    // Pixel art wants NEAREST (the default); the renderer samples that way.
    Filter filter() const { return _filter; }
    void set_filter(Filter f) { _filter = f; }

    // Where the texture lands in the control's pixels and which part of the
    // texture shows there, for the current size and mode.
    Rect2 drawn_rect(Rect2* src = nullptr) const;

protected:
    Vec2 _get_minimum_size() const override;
    void _draw(DrawList& list) override;

private:
    TextureRef _texture;
    ExpandMode _expand = ExpandMode::KEEP_SIZE;
    StretchMode _stretch_mode = StretchMode::SCALE;
    Filter _filter = Filter::NEAREST;
    bool _flip_h = false;
};

// A bar filled to value between min and max; optionally with its percentage.
class ProgressBar : public Control {
public:
    enum class FillMode : uint8_t { BEGIN_TO_END, END_TO_BEGIN, TOP_TO_BOTTOM, BOTTOM_TO_TOP };

    explicit ProgressBar(std::string name = "ProgressBar");

    double min_value() const { return _min; }
    double max_value() const { return _max; }
    double value() const { return _value; }
    // The value is clamped into [min, max]; a max below min is raised to min.
    void set_min(double v);
    void set_max(double v);
    void set_value(double v);
    // (value - min) / (max - min), 0 for an empty range.
    double ratio() const;
    bool show_percentage() const { return _show_pct; }
    void set_show_percentage(bool on);
    FillMode fill_mode() const { return _fill_mode; }
    void set_fill_mode(FillMode m);
    // "42%": the ratio rounded to a whole percent.
    std::string percentage_text() const;

    Signal<double> value_changed;

protected:
    Vec2 _get_minimum_size() const override;
    std::vector<std::string> _theme_types() const override { return {"ProgressBar"}; }
    void _draw(DrawList& list) override;

private:
    double _min = 0.0;
    double _max = 100.0;
    double _value = 0.0;
    bool _show_pct = true;
    FillMode _fill_mode = FillMode::BEGIN_TO_END;
};

}  // namespace fw
