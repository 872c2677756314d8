/*
 * Gives the loader one factory per screen path, so a screen is built only when its factory runs,
 * and sets up the decor source that the hub draws from.
 */
#include "menus/reward_scenes.hpp"

#include <memory>

#include "engine/scene/resource_loader.hpp"
#include "menus/battle_pass_screen.hpp"
#include "menus/daily_login_screen.hpp"
#include "menus/hub_decor.hpp"
#include "menus/hub_screen.hpp"
#include "menus/menu_services.hpp"
#include "menus/shop_screen.hpp"
#include "menus/spin_wheel_screen.hpp"

namespace fw {

namespace {
template <class T>
void add(ResourceLoader& scenes, const char* path, MenuServices& services) {
    // The factory keeps a reference to the services, not a copy, so they must outlive it.
    scenes.register_scene(path, [&services]() -> std::unique_ptr<Node> { return std::make_unique<T>(services); });
}
}  // namespace

void register_reward_scenes(ResourceLoader& scenes, MenuServices& services) {
    add<BattlePassScreen>(scenes, BattlePassScreen::PATH, services);
    add<DailyLoginScreen>(scenes, DailyLoginScreen::PATH, services);
    add<SpinWheelScreen>(scenes, SpinWheelScreen::PATH, services);
    add<ShopScreen>(scenes, ShopScreen::PATH, services);
    // Must come before the hub is registered, which gets only a raw pointer; the shared pointer in
    // services keeps the decor alive. Without cosmetics or a ready source that pointer is null.
    if (!services.hub_decor && services.cosmetics) services.hub_decor = cosmetics_hub_decor(*services.cosmetics);
    register_hub_scene(scenes, services, services.hub_decor.get());
}

}  // namespace fw
