/*
 * Picks a registered custom behaviour or the standard weapon for a record, then names it and sets
 * it up.
 */
#include "weapons/weapon_factory.hpp"

#include "weapons/combat_weapon.hpp"

namespace fw {

std::unique_ptr<WeaponBehavior> WeaponFactory::create(std::shared_ptr<const WeaponDef> def, int64_t level,
                                                      StatBlockRef stats, const WeaponServices& services,
                                                      const WeaponBehaviorRegistry* custom) {
    if (!def) return nullptr;
    std::unique_ptr<WeaponBehavior> weapon;
    if (custom && !def->script_path.empty()) {
        auto it = custom->makers.find(def->script_path);
        if (it != custom->makers.end() && it->second) weapon = it->second(services);
    }
    // Also reached when the script is unregistered or its maker is empty or returns null.
    if (!weapon) weapon = std::make_unique<CombatWeapon>(services);
    // Must come before setup, which moves `def` away.
    weapon->set_name(def->id);
    weapon->setup(std::move(def), level, std::move(stats));
    return weapon;
}

}  // namespace fw
