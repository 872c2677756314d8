/*
 * Records drawing calls as flat commands for a renderer to read later. Each primitive goes through
 * push, which stamps the current transform, blend mode and material on a new command; point-based
 * ones then append to the shared point and colour arrays and store their range. Those two arrays
 * must grow in step, because one range indexes both. Calls with too few points or a null texture
 * record nothing.
 */
#include "engine/render/draw_list.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw {

// Commands hold indexes into the other arrays, so all are emptied together. The vectors keep their
// capacity for the next recording.
void DrawList::clear() {
    _cmds.clear();
    _points.clear();
    _colors.clear();
    _materials.clear();
    _stack.clear();
    _xf = {};
    _blend = BlendMode::NORMAL;
    _material = 0;
}

const MaterialRef& DrawList::material(const DrawCommand& c) const {
    // Static so that the returned reference outlives the call.
    static const MaterialRef NONE;
    if (c.material == 0 || c.material > _materials.size()) return NONE;
    return _materials[c.material - 1u];
}

void DrawList::push_transform(const Transform2D& xf) {
    // Saves the whole current transform, so a set_transform made after this push is also undone by
    // the matching pop.
    _stack.push_back(_xf);
    _xf = _xf * xf;
}

void DrawList::pop_transform() {
    if (_stack.empty()) return;
    _xf = _stack.back();
    _stack.pop_back();
}

void DrawList::set_material(MaterialRef material) {
    if (!material) {
        _material = 0;
        return;
    }
    // Reuses the slot of a material already in the list, so switching back and forth does not grow
    // it.
    auto it = std::find(_materials.begin(), _materials.end(), material);
    if (it == _materials.end()) {
        _materials.push_back(std::move(material));
        it = _materials.end() - 1;
    }
    // Stored one higher than the index because 0 means the item's own material: the first material
    // gets 1.
    _material = static_cast<uint16_t>(it - _materials.begin() + 1);
}

// The returned reference is good until the next push, which may move the command array.
DrawCommand& DrawList::push(DrawOp op, const Color& color) {
    DrawCommand& c = _cmds.emplace_back();
    c.op = op;
    c.blend = _blend;
    c.material = _material;
    c.transform = _xf;
    c.color = color;
    return c;
}

void DrawList::add_points(DrawCommand& c, std::span<const Vec2> points, std::span<const Color> colors) {
    c.first = static_cast<uint32_t>(_points.size());
    c.count = static_cast<uint32_t>(points.size());
    c.vertex_colors = !colors.empty();
    _points.insert(_points.end(), points.begin(), points.end());
    for (size_t i = 0; i < points.size(); ++i) {
        // Plain commands still add white entries to keep the arrays parallel. With 2 colours for 4
        // points, the last two points repeat the second colour.
        _colors.push_back(colors.empty() ? Color::WHITE : colors[std::min(i, colors.size() - 1)]);
    }
}

void DrawList::rect(const Rect2& r, const Color& color, bool filled, double width) {
    DrawCommand& c = push(filled ? DrawOp::RECT : DrawOp::RECT_OUTLINE, color);
    c.rect = r;
    c.width = width;
}

void DrawList::circle(Vec2 center, double radius, const Color& color) {
    DrawCommand& c = push(DrawOp::CIRCLE, color);
    c.rect = {center, {radius, radius}};
}

void DrawList::arc(Vec2 center, double radius, double start_angle, double end_angle, int point_count,
                   const Color& color, double width) {
    point_count = std::max(point_count, 2);
    // The small tolerance lets a turn computed with rounding error still count as whole.
    bool whole = std::abs(end_angle - start_angle) >= 2.0 * std::numbers::pi - 1e-9;
    DrawCommand& c = push(DrawOp::POLYLINE, color);
    c.width = width;
    c.closed = whole;
    c.first = static_cast<uint32_t>(_points.size());
    // A closed outline repeats no point: the join closes it.
    int n = whole ? point_count - (point_count > 2 ? 1 : 0) : point_count;
    double span = whole ? 2.0 * std::numbers::pi : end_angle - start_angle;
    // An open arc includes both ends: 5 points over 90 degrees make 4 steps of 22.5. A whole turn
    // asked for with 33 points stores 32, spaced 11.25 degrees apart. The minimum of 2 points
    // keeps this from being zero.
    int steps = whole ? n : n - 1;
    for (int i = 0; i < n; ++i) {
        double a = start_angle + span * i / steps;
        _points.push_back(center + Vec2::from_angle(a) * radius);
        _colors.push_back(Color::WHITE);
    }
    c.count = static_cast<uint32_t>(n);
}

void DrawList::line(Vec2 a, Vec2 b, const Color& color, double width) {
    const Vec2 pts[2] = {a, b};
    polyline(pts, color, width);
}

void DrawList::polyline(std::span<const Vec2> points, const Color& color, double width, bool closed) {
    if (points.size() < 2) return;
    DrawCommand& c = push(DrawOp::POLYLINE, color);
    c.width = width;
    c.closed = closed;
    add_points(c, points, {});
}

void DrawList::polyline_colors(std::span<const Vec2> points, std::span<const Color> colors, double width, bool closed) {
    if (points.size() < 2) return;
    // Point colours are multiplied by the command's colour, so white leaves them unchanged.
    DrawCommand& c = push(DrawOp::POLYLINE, Color::WHITE);
    c.width = width;
    c.closed = closed;
    add_points(c, points, colors);
}

void DrawList::polygon(std::span<const Vec2> points, const Color& color) {
    if (points.size() < 3) return;
    DrawCommand& c = push(DrawOp::POLYGON, color);
    add_points(c, points, {});
}

void DrawList::polygon_colors(std::span<const Vec2> points, std::span<const Color> colors) {
    if (points.size() < 3) return;
    DrawCommand& c = push(DrawOp::POLYGON, Color::WHITE);
    add_points(c, points, colors);
}

void DrawList::triangles(std::span<const Vec2> points, std::span<const Color> colors, const Color& color) {
    // Rounds down to whole triangles: 8 points record 6. Surplus colours are cut to match below.
    size_t n = points.size() / 3 * 3;
    if (n == 0) return;
    DrawCommand& c = push(DrawOp::TRIANGLES, color);
    add_points(c, points.first(n), colors.empty() ? colors : colors.first(std::min(n, colors.size())));
}

void DrawList::texture_rect(const TextureRef& texture, const Rect2& dst, const Rect2& src, const Color& modulate,
                            bool flip_h) {
    if (!texture) return;
    DrawCommand& c = push(DrawOp::TEXTURE_RECT, modulate);
    c.texture = texture;
    c.rect = dst;
    c.src = src;
    c.flip_h = flip_h;
}

void DrawList::texture_rect(const TextureRef& texture, const Transform2D& xf, const Rect2& dst, const Rect2& src,
                            const Color& modulate, bool flip_h) {
    // Needed although the call below checks too: with nothing recorded, back() would change an
    // earlier command or read an empty list.
    if (!texture) return;
    texture_rect(texture, dst, src, modulate, flip_h);
    // Replaces the transform on this one command and leaves the current one alone, so no push and
    // pop is needed.
    _cmds.back().transform = _xf * xf;
}

void DrawList::texture_tiled(const TextureRef& texture, const Rect2& area, Vec2 grid_origin, const Color& modulate,
                             Vec2 tile_size) {
    if (!texture) return;
    DrawCommand& c = push(DrawOp::TEXTURE_TILED, modulate);
    c.texture = texture;
    c.rect = area;
    c.grid_origin = grid_origin;
    c.tile_size = tile_size;
}

}  // namespace fw
