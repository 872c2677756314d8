#pragma once
// The packaged player scene and the hero's input actions.
//
// The run scene asks the resource loader for PLAYER_SCENE and gets a fresh,
// not yet set up Player built with the services handed over here.

#include <memory>

#include "player/player.hpp"

namespace fw {

class InputMap;
class ResourceLoader;

inline constexpr const char* PLAYER_SCENE = "scenes/player";

// The actions the hero reads itself: "move_left", "move_right", "move_up",
// "move_down" (keys, D-pad and the left stick) and "skill". Actions that
// exist already keep their bindings, so rebinding survives a second call.
void register_player_actions(InputMap& map);

// A new Player node with these services.
std::unique_ptr<Player> make_player(const PlayerServices& services);

// Registers PLAYER_SCENE. The services' referents must outlive the loader's
// registration.
bool register_player_scene(ResourceLoader& loader, const PlayerServices& services);

}  // namespace fw
