/*
 * Builds the hero node from a set of services and registers that construction with the resource
 * loader as a scene factory.
 */
#include "player/player_scene.hpp"

#include "engine/scene/resource_loader.hpp"

namespace fw {

std::unique_ptr<Player> make_player(const PlayerServices& services) {
    return std::make_unique<Player>(services);
}

bool register_player_scene(ResourceLoader& loader, const PlayerServices& services) {
    return loader.register_scene(PLAYER_SCENE, [services]() -> std::unique_ptr<Node> { return make_player(services); });
}

}  // namespace fw
