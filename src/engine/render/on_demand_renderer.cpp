/*
 * Latches the request flag when a frame begins and gates what is forwarded to the wrapped renderer
 * on it, while lists and commands are counted either way.
 */
#include "engine/render/on_demand_renderer.hpp"

namespace fw {

void OnDemandRenderer::begin_frame(const Color& clear) {
    _stats.reset_frame_counts();
    // Taken over once and reset before any drawing, so a request made during this frame applies to
    // the following one.
    _live = _wanted;
    _wanted = false;
    if (_live) _inner.begin_frame(clear);
}

void OnDemandRenderer::draw_list(const DrawList& list, const DrawState& state) {
    ++_stats.lists;
    _stats.commands += list.size();
    if (_live || _target_depth > 0) _inner.draw_list(list, state);
}

void OnDemandRenderer::end_frame() {
    ++_stats.frames;
    if (!_live) return;
    _inner.end_frame();
    ++_rasterised;
}

bool OnDemandRenderer::begin_target(const TextureRef& target, const Color& clear) {
    if (!_inner.begin_target(target, clear)) return false;
    ++_target_depth;
    return true;
}

void OnDemandRenderer::end_target() {
    // An unmatched call stops here and never reaches the wrapped renderer.
    if (_target_depth == 0) return;
    --_target_depth;
    _inner.end_target();
}

std::optional<Image> OnDemandRenderer::read_pixels() {
    if (!_live) return std::nullopt;
    return _inner.read_pixels();
}

}  // namespace fw
