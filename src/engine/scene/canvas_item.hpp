#pragma once
// CanvasItem: a 2D node that draws. CanvasLayer: a node whose subtree draws
// on a layer of its own.
//
// Transform: position, rotation (radians, clockwise on screen) and scale,
// relative to the nearest CanvasItem ancestor; a top-level item ignores its
// ancestors' transforms. Plain Nodes between items pass everything through.
// Modulate multiplies into every descendant; self_modulate only into the
// item's own drawing. An invisible item hides its whole subtree.
// z_index orders items inside one layer (-4096..4096); relative by default,
// so a child's z adds to its parent's. show_behind_parent draws the item (and
// its subtree) before its parent at the same z.
//
// Drawing is deferred and cached: `_draw` runs only when the item was asked to
// redraw (and once when first drawn); otherwise the canvas reuses the list.

#include <optional>
#include <string>

#include "engine/render/draw_list.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "engine/render/transform2d.hpp"
#include "engine/scene/node.hpp"

namespace fw {

class CanvasItem : public Node {
public:
    static constexpr int Z_MIN = -4096;
    static constexpr int Z_MAX = 4096;

    explicit CanvasItem(std::string name = "CanvasItem");

    Vec2 position() const { return _position; }
    void set_position(Vec2 p) { _position = p; }
    double rotation() const { return _rotation; }
    void set_rotation(double radians) { _rotation = radians; }
    Vec2 scale() const { return _scale; }
    void set_scale(Vec2 s) { _scale = s; }
    Transform2D transform() const { return Transform2D::make(_position, _rotation, _scale); }
    // Up to the layer (or the world canvas) this item draws on.
    Transform2D global_transform() const;
    Vec2 global_position() const { return global_transform().origin; }

    const Color& modulate() const { return _modulate; }
    void set_modulate(const Color& c) { _modulate = c; }
    const Color& self_modulate() const { return _self_modulate; }
    void set_self_modulate(const Color& c) { _self_modulate = c; }

    bool visible() const { return _visible; }
    void set_visible(bool on) { _visible = on; }
    void show() { _visible = true; }
    void hide() { _visible = false; }
    // False when this item or any CanvasItem ancestor is hidden.
    bool is_visible_in_tree() const;

    int z_index() const { return _z; }
    void set_z_index(int z);
    bool z_as_relative() const { return _z_relative; }
    void set_z_as_relative(bool on) { _z_relative = on; }
    bool show_behind_parent() const { return _behind; }
    void set_show_behind_parent(bool on) { _behind = on; }
    bool top_level() const { return _top_level; }
    void set_top_level(bool on) { _top_level = on; }

    const MaterialRef& material() const { return _material; }
    void set_material(MaterialRef m) { _material = std::move(m); }
    // Without a material of its own, the item draws with its parent's.
    bool use_parent_material() const { return _use_parent_material; }
    void set_use_parent_material(bool on) { _use_parent_material = on; }

    // Asks for `_draw` before the next frame is drawn.
    void queue_redraw() { _redraw = true; }
    bool redraw_pending() const { return _redraw; }
    // The cached commands of the last `_draw`.
    const DrawList& draw_list() const { return _list; }
    // Runs `_draw` now if a redraw is pending (the canvas calls this).
    void update_draw_list();

    // An image of the item's own: when the item is drawn and asked for it,
    // the frame first records `_draw_target` into this render target
    // (cleared to transparent) and, with a radius above 0, blurs it; `_draw`
    // shows the target like any other texture. The image stays as painted
    // until the next request, so an unchanged one costs nothing. Null: none.
    const TextureRef& target() const { return _target; }
    void set_target(TextureRef target) {
        _target = std::move(target);
        _target_pending = true;
    }
    int target_blur() const { return _target_blur; }
    void set_target_blur(int radius) { _target_blur = radius < 0 ? 0 : radius; }
    // Asks for the target to be painted (and blurred) again before the next frame.
    void queue_target_redraw() { _target_pending = true; }
    bool target_redraw_pending() const { return _target_pending; }
    const DrawList& target_list() const { return _target_list; }
    // Runs `_draw_target` anew (the canvas calls this when a paint is pending).
    void update_target_list();

    // The rectangle (own pixels) outside which the item's children are not
    // drawn; none for an item that lets them draw anywhere.
    virtual std::optional<Rect2> children_clip() const { return std::nullopt; }

protected:
    virtual void _draw(DrawList& /*list*/) {}
    virtual void _draw_target(DrawList& /*list*/) {}

private:
    Vec2 _position;
    double _rotation = 0.0;
    Vec2 _scale{1.0, 1.0};
    Color _modulate = Color::WHITE;
    Color _self_modulate = Color::WHITE;
    bool _visible = true;
    int _z = 0;
    bool _z_relative = true;
    bool _behind = false;
    bool _top_level = false;
    bool _use_parent_material = false;
    bool _redraw = true;
    MaterialRef _material;
    DrawList _list;
    TextureRef _target;
    int _target_blur = 0;
    bool _target_pending = false;
    DrawList _target_list;
};

class CanvasLayer : public Node {
public:
    // The world canvas (every item outside a CanvasLayer) is layer 0.
    explicit CanvasLayer(int layer = 1, std::string name = "CanvasLayer");

    int layer() const { return _layer; }
    void set_layer(int layer) { _layer = layer; }
    Vec2 offset() const { return _offset; }
    void set_offset(Vec2 o) { _offset = o; }
    double rotation() const { return _rotation; }
    void set_rotation(double r) { _rotation = r; }
    Vec2 scale() const { return _scale; }
    void set_scale(Vec2 s) { _scale = s; }
    Transform2D transform() const { return Transform2D::make(_offset, _rotation, _scale); }
    bool visible() const { return _visible; }
    void set_visible(bool on) { _visible = on; }
    // When set, the camera moves this layer too, like the world canvas.
    bool follow_viewport() const { return _follow; }
    void set_follow_viewport(bool on) { _follow = on; }

private:
    int _layer;
    Vec2 _offset;
    double _rotation = 0.0;
    Vec2 _scale{1.0, 1.0};
    bool _visible = true;
    bool _follow = false;
};

}  // namespace fw
