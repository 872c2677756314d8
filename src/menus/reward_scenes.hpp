#pragma once
// Registers the rewards screens (battle pass, daily login, spin wheel, gem
// shop) and the garden hub with the screen loader.

namespace fw {

class ResourceLoader;
struct MenuServices;

void register_reward_scenes(ResourceLoader& scenes, MenuServices& services);

}  // namespace fw
