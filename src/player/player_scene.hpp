#pragma once
// The packaged player scene. The hero reads the actions "move_left",
// "move_right", "move_up", "move_down" and "skill", which the input bindings
// (ui/controls.hpp) define.
//
// The run scene asks the resource loader for PLAYER_SCENE and gets a fresh,
// not yet set up Player built with the services handed over here.

#include <memory>

#include "player/player.hpp"

namespace fw {

class ResourceLoader;

inline constexpr const char* PLAYER_SCENE = "scenes/player";

// A new Player node with these services.
std::unique_ptr<Player> make_player(const PlayerServices& services);

// Registers PLAYER_SCENE. The services' referents must outlive the loader's
// registration.
bool register_player_scene(ResourceLoader& loader, const PlayerServices& services);

}  // namespace fw
