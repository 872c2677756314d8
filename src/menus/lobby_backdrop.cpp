/*
 * Adds up frame time and turns it, together with the last pointer position, into one offset per
 * loaded image, drawn in the order of LAYERS() so that later entries cover earlier ones.
 */
#include "menus/lobby_backdrop.hpp"

#include <cmath>

#include "engine/render/draw_list.hpp"
#include "engine/render/texture_cache.hpp"

namespace fw {

namespace {

// Images are drawn at twice their size, so even steps move them by whole image pixels: 5.2 becomes
// 6 and 4.9 becomes 4.
double snap_even(double v) {
    return 2.0 * std::round(v / 2.0);
}

}  // namespace

const std::vector<LobbyBackdrop::Layer>& LobbyBackdrop::LAYERS() {
    static const std::vector<Layer> layers = {
        {"assets/lobby/lobby_far.png", 0.15},
        {"assets/lobby/lobby_mid.png", 0.45},
        {"assets/lobby/lobby_near.png", 1.0},
    };
    return layers;
}

LobbyBackdrop::LobbyBackdrop(TextureCache* textures) : Control("LobbyBackdrop") {
    set_mouse_filter(MouseFilter::IGNORE);
    set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
    // Missing images are skipped: an empty backdrop leaves the rest intact.
    if (textures)
        for (const Layer& l : LAYERS())
            if (TextureRef t = textures->get(l.path)) _layers.push_back({std::move(t), l.depth});
    set_process(true);
}

Vec2 LobbyBackdrop::layer_offset(double t, Vec2 mouse, Vec2 window, double depth) {
    Vec2 m;
    if (window.x > 0.0 && window.y > 0.0) m = Vec2(mouse.x / window.x - 0.5, mouse.y / window.y - 0.5);
    // With t = 0 and the pointer at the right edge, m.x is 0.5 and the sum is -12: depth 1.0 gives
    // -12, depth 0.15 gives -1.8, snapped to -2.
    const double x = (8.0 * std::sin(0.2 * t) - 24.0 * m.x) * depth;
    const double y = -8.0 * m.y * depth;
    return Vec2(snap_even(x), snap_even(y));
}

void LobbyBackdrop::_process(double dt) {
    _t += dt;
    if (!_layers.empty()) queue_redraw();
}

void LobbyBackdrop::_draw(DrawList& list) {
    const Vec2 window = size();
    // Until the pointer moves, it counts as centred.
    const Vec2 mouse = _pointer_known ? _pointer : window * 0.5;
    // Rounded because an odd window size would otherwise put every image on half pixels.
    const Vec2 centre(std::round(window.x / 2.0), std::round(window.y / 2.0));
    for (const Shown& l : _layers) {
        const Vec2 sz(l.tex->width() * 2.0, l.tex->height() * 2.0);
        const Vec2 at = centre + layer_offset(_t, mouse, window, l.depth) - sz * 0.5;
        list.texture_rect(l.tex, Rect2(at, sz));
    }
}

}  // namespace fw
