#pragma once
// Style boxes: how an interface control draws its frame, and how far its
// content sits inside that frame.
//
// Three kinds: empty (only content margins), flat (fill, per-side borders,
// per-corner radius, a drop shadow) and nine-slice texture (border strips
// drawn unscaled, the centre stretched, tinted). Style boxes are shared
// between themes and controls as `StyleBoxRef` and treated as immutable once
// handed out: build a new one to change a look.

#include <array>
#include <memory>

#include "engine/render/color.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

enum class Side { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
enum class Corner { TOP_LEFT = 0, TOP_RIGHT = 1, BOTTOM_RIGHT = 2, BOTTOM_LEFT = 3 };

class StyleBox {
public:
    virtual ~StyleBox() = default;

    // Inset of the content from the frame's edge on one side. A negative
    // value (the default) means "take the kind's own default": 0 for empty,
    // the border width for flat, the texture margin for nine-slice.
    double content_margin(Side side) const { return _content[static_cast<int>(side)]; }
    void set_content_margin(Side side, double value) { _content[static_cast<int>(side)] = value; }
    void set_content_margin_all(double value) { _content.fill(value); }
    // The margin actually used for content on that side (never negative).
    double get_margin(Side side) const;
    // Left + right, top + bottom of get_margin.
    Vec2 minimum_size() const;
    // The rectangle left for content inside `rect`.
    Rect2 content_rect(const Rect2& rect) const;

    virtual void draw(DrawList& list, const Rect2& rect) const = 0;

protected:
    virtual double default_margin(Side /*side*/) const { return 0.0; }

private:
    std::array<double, 4> _content{-1.0, -1.0, -1.0, -1.0};
};

using StyleBoxRef = std::shared_ptr<const StyleBox>;

class StyleBoxEmpty : public StyleBox {
public:
    void draw(DrawList& /*list*/, const Rect2& /*rect*/) const override {}
};

class StyleBoxFlat : public StyleBox {
public:
    StyleBoxFlat() = default;
    explicit StyleBoxFlat(const Color& bg) : _bg(bg) {}

    const Color& bg_color() const { return _bg; }
    void set_bg_color(const Color& c) { _bg = c; }
    bool draw_center() const { return _draw_center; }
    void set_draw_center(bool on) { _draw_center = on; }

    double border_width(Side side) const { return _border[static_cast<int>(side)]; }
    void set_border_width(Side side, double w) { _border[static_cast<int>(side)] = w < 0 ? 0 : w; }
    void set_border_width_all(double w) { _border.fill(w < 0 ? 0 : w); }
    const Color& border_color() const { return _border_color; }
    void set_border_color(const Color& c) { _border_color = c; }

    double corner_radius(Corner c) const { return _radius[static_cast<int>(c)]; }
    void set_corner_radius(Corner c, double r) { _radius[static_cast<int>(c)] = r < 0 ? 0 : r; }
    void set_corner_radius_all(double r) { _radius.fill(r < 0 ? 0 : r); }
    // Points per rounded corner (at least 1).
    int corner_detail() const { return _detail; }
    void set_corner_detail(int points) { _detail = points < 1 ? 1 : points; }

    // A copy of the outer shape under the box, grown by size and moved by
    // offset, fading out over `size` pixels; none when size and offset are 0
    // or the colour is fully transparent.
    const Color& shadow_color() const { return _shadow_color; }
    void set_shadow_color(const Color& c) { _shadow_color = c; }
    double shadow_size() const { return _shadow_size; }
    void set_shadow_size(double s) { _shadow_size = s < 0 ? 0 : s; }
    Vec2 shadow_offset() const { return _shadow_offset; }
    void set_shadow_offset(Vec2 o) { _shadow_offset = o; }

    void draw(DrawList& list, const Rect2& rect) const override;

protected:
    double default_margin(Side side) const override { return border_width(side); }

private:
    Color _bg{0.6, 0.6, 0.6, 1.0};
    bool _draw_center = true;
    std::array<double, 4> _border{0, 0, 0, 0};
    Color _border_color{0.8, 0.8, 0.8, 1.0};
    std::array<double, 4> _radius{0, 0, 0, 0};
    int _detail = 4;
    Color _shadow_color{0, 0, 0, 0.6};
    double _shadow_size = 0.0;
    Vec2 _shadow_offset;
};

class StyleBoxTexture : public StyleBox {
public:
    StyleBoxTexture() = default;
    explicit StyleBoxTexture(TextureRef texture, double margin = 0.0) : _texture(std::move(texture)) {
        _margin.fill(margin);
    }

    const TextureRef& texture() const { return _texture; }
    void set_texture(TextureRef t) { _texture = std::move(t); }
    // Width of the unscaled border strip of the texture on one side.
    double texture_margin(Side side) const { return _margin[static_cast<int>(side)]; }
    void set_texture_margin(Side side, double m) { _margin[static_cast<int>(side)] = m < 0 ? 0 : m; }
    void set_texture_margin_all(double m) { _margin.fill(m < 0 ? 0 : m); }
    // Part of the texture used (pixels); no area = the whole texture.
    const Rect2& region() const { return _region; }
    void set_region(const Rect2& r) { _region = r; }
    // Tint of the whole frame (a disabled look at 60 % opacity, a rarity colour).
    const Color& modulate() const { return _modulate; }
    void set_modulate(const Color& c) { _modulate = c; }
    bool draw_center() const { return _draw_center; }
    void set_draw_center(bool on) { _draw_center = on; }

    void draw(DrawList& list, const Rect2& rect) const override;

protected:
    double default_margin(Side side) const override { return texture_margin(side); }

private:
    TextureRef _texture;
    std::array<double, 4> _margin{0, 0, 0, 0};
    Rect2 _region;
    Color _modulate = Color::WHITE;
    bool _draw_center = true;
};

}  // namespace fw
