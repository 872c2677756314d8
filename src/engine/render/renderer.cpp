/*
 * Counts draws and records each list by address, without copying it.
 */
#include "engine/render/renderer.hpp"

namespace fw {

void NullRenderer::draw_list(const DrawList& list, const DrawState& state) {
    ++_stats.lists;
    _stats.commands += list.size();
    _drawn.push_back({&list, state});
}

}  // namespace fw
