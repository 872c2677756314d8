#pragma once
// A warning or effect taken back from the world's pool starts as a new one
// would: a new serial name (the counter moves on as for a new node) and the
// canvas item's transform and look at their defaults; the caller sets its own
// fields.

#include <string_view>

#include "enemies/serial_name.hpp"
#include "engine/render/color.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

inline void renew_canvas(CanvasItem& item, std::string_view prefix) {
    item.set_name(serial_name(prefix));
    item.set_position({});
    item.set_rotation(0.0);
    item.set_scale({1.0, 1.0});
    item.set_modulate(Color::WHITE);
    item.set_self_modulate(Color::WHITE);
    item.set_visible(true);
    item.set_z_index(0);
    item.queue_redraw();
}

}  // namespace fw
