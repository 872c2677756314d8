/*
 * Puts the world map on a canvas layer of its own; a request just sets a flag, and the frame
 * callback does the building.
 */
#include "menus/world_map_layer.hpp"

#include "engine/scene/scene_tree.hpp"
#include "menus/world_map.hpp"
#include "modes/modes.hpp"

namespace fw {

WorldMapLayerHost::WorldMapLayerHost(MenuServices& services) : Node("WorldMapLayerHost"), _s(services) {
    set_process(true);
}

void WorldMapLayerHost::remove() {
    _armed = false;
    if (CanvasLayer* l = _layer.get()) l->queue_free();
    // Forgetting the layer now lets a later show_soon() build a new one even if the old one is
    // still waiting to be freed.
    _layer = WeakRef<CanvasLayer>();
}

void WorldMapLayerHost::show_soon() {
    _armed = true;
}

void WorldMapLayerHost::_process(double) {
    if (!_armed) return;
    _armed = false;
    if (_layer.get()) return;
    SceneTree* tree = get_tree();
    if (tree && tree->get_first_node_in_group(Modes::WORLD_MAP_GROUP)) return;
    auto layer = std::make_unique<CanvasLayer>(Modes::WORLD_MAP_LAYER, "ModesWorldMapLayer");
    layer->add_child(std::make_unique<ModesWorldMap>(_s));
    _layer = add_child(std::move(layer));
}

}  // namespace fw
