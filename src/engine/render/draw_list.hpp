#pragma once
// DrawList: the deferred canvas. Game code records draw commands; a renderer
// consumes them later (engine/render/renderer.hpp). Nothing here touches pixels.
//
// Recording state: a transform stack (every command keeps the transform that
// was current when it was recorded), the blend mode and the material. Points
// and per-vertex colours live in two shared arrays of the list, so a command
// is a flat record and a list of thousands of sprites allocates almost
// nothing once its arrays have grown.
//
// New kinds of drawing (text runs, tile-map chunks, particle batches) are new
// DrawOp values with their data in the same arrays; renderers skip ops they do
// not know.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"

namespace fw {

enum class DrawOp : uint8_t {
    RECT,           // rect filled with color
    RECT_OUTLINE,   // rect outlined, `width` wide, centred on the edges
    CIRCLE,         // filled disc: rect.position = centre, rect.size.x = radius
    POLYLINE,       // points[first, first + count), `width` wide; closed joins the ends
    POLYGON,        // filled simple polygon (convex or not) over the points
    TRIANGLES,      // every three points one triangle
    TEXTURE_RECT,   // texture's src region over rect, modulated by color
    TEXTURE_TILED,  // texture repeated over rect, tile corners on grid_origin + k * tile size
};

struct DrawCommand {
    DrawOp op = DrawOp::RECT;
    BlendMode blend = BlendMode::NORMAL;
    bool flip_h = false;
    bool closed = false;
    bool vertex_colors = false;  // colors[first, first + count) per point, times color
    uint16_t material = 0;       // 0: the item's material; else index + 1 into materials()
    Transform2D transform;
    Color color = Color::WHITE;
    Rect2 rect;
    Rect2 src;         // texture region in pixels; no area = the whole texture
    Vec2 grid_origin;  // TEXTURE_TILED: one tile corner in the list's coordinates
    Vec2 tile_size;    // TEXTURE_TILED: no area = the texture's size
    double width = 1.0;
    uint32_t first = 0;
    uint32_t count = 0;
    TextureRef texture;
};

class DrawList {
public:
    static constexpr int DEFAULT_CIRCLE_POINTS = 32;

    void clear();
    bool empty() const { return _cmds.empty(); }
    size_t size() const { return _cmds.size(); }
    const std::vector<DrawCommand>& commands() const { return _cmds; }
    std::span<const Vec2> points(const DrawCommand& c) const { return {_points.data() + c.first, c.count}; }
    // Empty unless the command has per-vertex colours.
    std::span<const Color> colors(const DrawCommand& c) const {
        if (!c.vertex_colors) return {};
        return {_colors.data() + c.first, c.count};
    }
    const MaterialRef& material(const DrawCommand& c) const;

    // --- State ----------------------------------------------------------------
    // Pushes current * xf; pop restores. Popping an empty stack does nothing.
    void push_transform(const Transform2D& xf);
    void pop_transform();
    void set_transform(const Transform2D& xf) { _xf = xf; }
    const Transform2D& transform() const { return _xf; }
    void set_blend(BlendMode mode) { _blend = mode; }
    BlendMode blend() const { return _blend; }
    // Null: back to the item's own material.
    void set_material(MaterialRef material);

    // --- Primitives -----------------------------------------------------------
    void rect(const Rect2& r, const Color& color, bool filled = true, double width = 1.0);
    void circle(Vec2 center, double radius, const Color& color);
    // Points from start_angle to end_angle (radians, clockwise on screen);
    // an outline of a whole circle when the angles are a turn apart.
    void arc(Vec2 center, double radius, double start_angle, double end_angle, int point_count, const Color& color,
             double width = 1.0);
    void line(Vec2 a, Vec2 b, const Color& color, double width = 1.0);
    void polyline(std::span<const Vec2> points, const Color& color, double width = 1.0, bool closed = false);
    // One colour per point (a shorter list repeats its last colour).
    void polyline_colors(std::span<const Vec2> points, std::span<const Color> colors, double width = 1.0,
                         bool closed = false);
    void polygon(std::span<const Vec2> points, const Color& color);
    void polygon_colors(std::span<const Vec2> points, std::span<const Color> colors);
    // Points in threes; leftover points are ignored. colors may be empty.
    void triangles(std::span<const Vec2> points, std::span<const Color> colors, const Color& color = Color::WHITE);

    // --- Textures -------------------------------------------------------------
    // The src region (pixels; none = whole texture) over dst, modulated.
    void texture_rect(const TextureRef& texture, const Rect2& dst, const Rect2& src = {},
                      const Color& modulate = Color::WHITE, bool flip_h = false);
    // The same under an extra transform of its own (a rotated shot, say).
    void texture_rect(const TextureRef& texture, const Transform2D& xf, const Rect2& dst, const Rect2& src,
                      const Color& modulate = Color::WHITE, bool flip_h = false);
    // Covers area with copies of the texture (tile_size: none = texture size)
    // laid on a grid through grid_origin, so neighbouring areas drawn with the
    // same origin line up seamlessly.
    void texture_tiled(const TextureRef& texture, const Rect2& area, Vec2 grid_origin,
                       const Color& modulate = Color::WHITE, Vec2 tile_size = {});

private:
    DrawCommand& push(DrawOp op, const Color& color);
    void add_points(DrawCommand& c, std::span<const Vec2> points, std::span<const Color> colors);

    std::vector<DrawCommand> _cmds;
    std::vector<Vec2> _points;
    std::vector<Color> _colors;  // parallel to _points; white where a command has none
    std::vector<MaterialRef> _materials;
    std::vector<Transform2D> _stack;
    Transform2D _xf;
    BlendMode _blend = BlendMode::NORMAL;
    uint16_t _material = 0;
};

}  // namespace fw
