/*
 * Computes what a camera shows and how the world maps to the screen, and hands the current role
 * between cameras. Cameras in a tree find each other through a group joined on entry and left on
 * exit.
 */
#include "engine/scene/camera_2d.hpp"

#include "engine/scene/scene_tree.hpp"

namespace fw {

Camera2D::Camera2D(std::string name) : CanvasItem(std::move(name)) {}

void Camera2D::set_zoom(Vec2 z) {
    // Both zoom components stay above 0, which the divisions in visible_rect and steady_rect rely
    // on.
    if (z.x > 0.0) _zoom.x = z.x;
    if (z.y > 0.0) _zoom.y = z.y;
}

void Camera2D::make_current() {
    if (SceneTree* tree = get_tree()) {
        for (Node* n : tree->get_nodes_in_group(GROUP)) {
            if (auto* cam = dynamic_cast<Camera2D*>(n); cam && cam != this) cam->_current = false;
        }
    }
    _current = true;
}

Rect2 Camera2D::visible_rect() const {
    Vec2 size{_viewport.x / _zoom.x, _viewport.y / _zoom.y};
    return {screen_center() - size * 0.5, size};
}

Rect2 Camera2D::steady_rect() const {
    Vec2 size{_viewport.x / _zoom.x, _viewport.y / _zoom.y};
    return {global_position() + _offset - size * 0.5, size};
}

Transform2D Camera2D::canvas_transform() const {
    Vec2 c = screen_center();
    Vec2 half = _viewport * 0.5;
    // The origin puts screen_center at mid-viewport: for centre x 100, zoom 2 and width 640 it is
    // 320 - 200 = 120, and 100 * 2 + 120 = 320.
    return {{_zoom.x, 0.0}, {0.0, _zoom.y}, {half.x - c.x * _zoom.x, half.y - c.y * _zoom.y}};
}

void Camera2D::_enter_tree() {
    add_to_group(GROUP);
    // The first camera to enter a tree without a current one becomes current.
    bool any = false;
    for (Node* n : get_tree()->get_nodes_in_group(GROUP)) {
        if (auto* cam = dynamic_cast<Camera2D*>(n); cam && cam != this && cam->_current) any = true;
    }
    if (!any) _current = true;
}

void Camera2D::_exit_tree() {
    remove_from_group(GROUP);
}

}  // namespace fw
