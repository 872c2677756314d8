/*
 * Gives the scene loader one factory for each account scene, keyed by its path; a factory builds a
 * new screen whenever it is called.
 */
#include "account/account_screens.hpp"

#include <memory>

#include "account/account_screen.hpp"
#include "account/avatar_picker.hpp"
#include "account/support_screen.hpp"
#include "engine/scene/resource_loader.hpp"

namespace fw {

// The factories keep a reference to `services`, so it must outlive them and the screens they
// build.
void register_account_scenes(ResourceLoader& scenes, AccountScreenServices& services) {
    scenes.register_scene(AccountScreen::SCENE_PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<AccountScreen>(services); });
    scenes.register_scene(SupportScreen::SCENE_PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<SupportScreen>(services); });
    scenes.register_scene(AvatarPicker::SCENE_PATH,
                          [&services]() -> std::unique_ptr<Node> { return std::make_unique<AvatarPicker>(services); });
}

}  // namespace fw
