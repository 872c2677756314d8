/*
 * Flattens a scene tree into layers of sorted draws and plays them on a renderer. build walks the
 * tree: visit_children sorts nodes into layers, items and plain nodes, while visit_item combines
 * an item's state with the inherited one and records a draw. submit then reads the recorded layers
 * and targets, which point at the items themselves, so the items must outlive the step from build
 * to submit.
 */
#include "engine/scene/canvas.hpp"

#include <algorithm>

#include "engine/scene/scene_tree.hpp"

namespace fw {

namespace {

// The first current camera of the subtree in tree order; inside a tree only
// cameras in the cameras' group count.
Camera2D* first_current_camera(Node& node, bool in_tree) {
    if (!in_tree || node.is_in_group(Camera2D::GROUP)) {
        if (auto* cam = dynamic_cast<Camera2D*>(&node); cam && cam->is_current()) return cam;
    }
    for (size_t i = 0; i < node.get_child_count(); ++i) {
        if (Camera2D* cam = first_current_camera(*node.get_child(i), in_tree)) return cam;
    }
    return nullptr;
}

}  // namespace

Camera2D* Canvas::find_current_camera(Node& root) {
    return first_current_camera(root, root.get_tree() != nullptr);
}

// Returns an index, not a reference, because a later call may grow _layers and move the frames.
size_t Canvas::add_layer(int depth, bool world, const Transform2D& xf) {
    CanvasLayerFrame& f = _layers.emplace_back();
    if (!_spare.empty()) {
        f.draws = std::move(_spare.back());
        _spare.pop_back();
    }
    f.layer = depth;
    f.world = world;
    f.transform = xf;
    return _layers.size() - 1;
}

const std::vector<CanvasLayerFrame>& Canvas::build(Node& root) {
    // Last frame's draw lists keep their buffers for this frame's layers.
    for (CanvasLayerFrame& f : _layers) {
        f.draws.clear();
        _spare.push_back(std::move(f.draws));
    }
    _layers.clear();
    _targets.clear();
    Camera2D* cam = find_current_camera(root);
    // The viewport must be set before canvas_transform, which centres the view on half of it.
    if (cam) cam->set_viewport_size(_viewport);
    _camera_xf = cam ? cam->canvas_transform() : Transform2D{};
    // Added before the walk, so that the stable sort below keeps the world under other layers of
    // depth 0.
    size_t world = add_layer(0, true, _camera_xf);
    if (auto* item = dynamic_cast<CanvasItem*>(&root)) {
        visit_item(*item, {}, world);
    } else {
        visit_children(root, {}, world, Pass::ALL);
    }
    // Equal z keeps tree order through the recording sequence, so the sort
    // needs no buffer of its own.
    for (CanvasLayerFrame& f : _layers) {
        std::sort(f.draws.begin(), f.draws.end(),
                  [](const CanvasDraw& a, const CanvasDraw& b) { return a.z != b.z ? a.z < b.z : a.seq < b.seq; });
    }
    // A stable insertion sort: a frame has a handful of layers.
    const auto by_layer = [](const CanvasLayerFrame& a, const CanvasLayerFrame& b) { return a.layer < b.layer; };
    for (auto it = _layers.begin(); it != _layers.end(); ++it) {
        // The frames before it are already sorted. With depths 0, 2 and then 1, upper_bound finds
        // the 2 and the rotation gives 0, 1, 2; landing after equal depths keeps their order.
        std::rotate(std::upper_bound(_layers.begin(), it, *it, by_layer), it, it + 1);
    }
    return _layers;
}

void Canvas::visit_children(Node& node, const Inherited& in, size_t layer, Pass pass) {
    for (size_t i = 0; i < node.get_child_count(); ++i) {
        Node* child = node.get_child(i);
        if (auto* cl = dynamic_cast<CanvasLayer*>(child)) {
            // Skipping layers in the BEHIND pass leaves them to the FRONT pass, so an item's
            // layers are not added twice. An invisible layer hides its whole subtree.
            if (pass == Pass::BEHIND || !cl->visible()) continue;
            Transform2D xf = cl->follow_viewport() ? cl->transform() * _camera_xf : cl->transform();
            size_t l = add_layer(cl->layer(), cl->follow_viewport(), xf);
            // The fresh Inherited cuts the layer's children off from the transform, tint, z and
            // clip of the nodes above.
            visit_children(*cl, {}, l, Pass::ALL);
        } else if (auto* item = dynamic_cast<CanvasItem*>(child)) {
            bool behind = item->show_behind_parent();
            // Of an item's two passes, exactly one matches each child: with behind false, BEHIND
            // compares true with false and leaves the child to FRONT.
            if (pass == Pass::ALL || (pass == Pass::BEHIND) == behind) visit_item(*item, in, layer);
        } else {
            // A plain node adds no state, so items below it act as if they were children of the
            // nearest item above, pass included.
            visit_children(*child, in, layer, pass);
        }
    }
}

void Canvas::visit_item(CanvasItem& item, const Inherited& in, size_t layer) {
    if (!item.visible()) return;
    Inherited me;
    // A top-level item drops only the inherited transform; tint and clip still come from above.
    me.xf = item.top_level() ? item.transform() : in.xf * item.transform();
    me.modulate = in.modulate * item.modulate();
    me.material = item.material() ? item.material().get() : (item.use_parent_material() ? in.material : nullptr);
    // The clamped value is what children add to, so z stays in range at each level.
    me.z =
        std::clamp(item.z_as_relative() ? in.z + item.z_index() : item.z_index(), CanvasItem::Z_MIN, CanvasItem::Z_MAX);

    // The item's own children_clip goes into kids alone, so it does not cut the item's own
    // drawing.
    me.clip = in.clip;
    // The children draw inside the item's clip (an axis-aligned box around
    // it on the output) and inside every clip above it.
    Inherited kids = me;
    if (const std::optional<Rect2> own = item.children_clip()) {
        // All four corners are mapped because rotation can make any of them the extreme: a 10 by
        // 10 clip turned by 45 degrees needs a box about 14.1 wide.
        const Transform2D out = _layers[layer].transform * me.xf;
        const Vec2 a = out.xform(own->position), b = out.xform(own->position + Vec2(own->size.x, 0.0)),
                   c = out.xform(own->end()), d = out.xform(own->position + Vec2(0.0, own->size.y));
        const Vec2 lo(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}));
        const Vec2 hi(std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}));
        Rect2 box(lo, hi - lo);
        if (kids.clip) box = kids.clip->intersection(box);
        kids.clip = box;
    }
    // Recorded before the item itself, these children get lower seq values and lie under it at
    // equal z.
    visit_children(item, kids, layer, Pass::BEHIND);
    if (item.target() && item.target_redraw_pending()) {
        item.update_target_list();
        _targets.push_back(&item);
    }
    item.update_draw_list();
    if (!item.draw_list().empty()) {
        // Looked up only now, since the visit above can add layers and would leave an earlier
        // reference dangling.
        CanvasLayerFrame& f = _layers[layer];
        CanvasDraw d;
        d.item = &item;
        d.z = me.z;
        d.seq = static_cast<uint32_t>(f.draws.size());
        d.state.transform = f.transform * me.xf;
        // self_modulate is not part of the state handed to the children, so it tints this item
        // alone.
        d.state.modulate = me.modulate * item.self_modulate();
        d.state.material = me.material;
        d.state.canvas_modulate = f.world ? _world_modulate : Color::WHITE;
        d.state.clip = me.clip;
        f.draws.push_back(d);
    }
    visit_children(item, kids, layer, Pass::FRONT);
}

void Canvas::submit(Renderer& renderer) const {
    // Targets first, so the layers show this frame's images.
    for (const CanvasItem* item : _targets) {
        if (!renderer.begin_target(item->target(), Color::TRANSPARENT)) continue;
        // The default state keeps the item's place, tint and clip out of the target's image.
        renderer.draw_list(item->target_list(), DrawState{});
        renderer.end_target();
        if (item->target_blur() > 0) renderer.blur_target(item->target(), item->target_blur());
    }
    for (const CanvasLayerFrame& f : _layers) {
        for (const CanvasDraw& d : f.draws) renderer.draw_list(d.item->draw_list(), d.state);
    }
}

void Canvas::draw(Node& root, Renderer& renderer, const Color& clear) {
    build(root);
    renderer.begin_frame(clear);
    submit(renderer);
    renderer.end_frame();
}

}  // namespace fw
