/*
 * Works out a 2D item's transform and visibility by walking up its CanvasItem ancestors as far as
 * a CanvasLayer or the top, and refills its two cached command lists. Both updates empty a list
 * before recording into it.
 */
#include "engine/scene/canvas_item.hpp"

#include <algorithm>

namespace fw {

namespace {
// The nearest CanvasItem ancestor, or null when a CanvasLayer or the top of
// the tree comes first.
const CanvasItem* parent_item(const Node* n) {
    for (const Node* p = n->get_parent(); p; p = p->get_parent()) {
        if (dynamic_cast<const CanvasLayer*>(p)) return nullptr;
        if (auto* item = dynamic_cast<const CanvasItem*>(p)) return item;
    }
    return nullptr;
}
}  // namespace

CanvasItem::CanvasItem(std::string name) : Node(std::move(name)) {}

Transform2D CanvasItem::global_transform() const {
    Transform2D xf = transform();
    if (_top_level) return xf;
    // A top-level ancestor still contributes its own transform but ends the walk, since that
    // transform is already relative to the layer.
    for (const CanvasItem* p = parent_item(this); p; p = p->top_level() ? nullptr : parent_item(p)) {
        xf = p->transform() * xf;
    }
    return xf;
}

bool CanvasItem::is_visible_in_tree() const {
    for (const CanvasItem* p = this; p; p = parent_item(p)) {
        if (!p->visible()) return false;
    }
    return true;
}

void CanvasItem::set_z_index(int z) {
    _z = std::clamp(z, Z_MIN, Z_MAX);
}

void CanvasItem::update_draw_list() {
    if (!_redraw) return;
    // Lowered before `_draw` runs, so a queue_redraw made inside `_draw` stays pending for the
    // next update.
    _redraw = false;
    _list.clear();
    _draw(_list);
}

void CanvasItem::update_target_list() {
    _target_pending = false;
    _target_list.clear();
    _draw_target(_target_list);
}

CanvasLayer::CanvasLayer(int layer, std::string name) : Node(std::move(name)), _layer(layer) {}

}  // namespace fw
