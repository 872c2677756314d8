#pragma once
// WeaponFactory: weapon objects made from weapon records.
//
// A record whose `script_path` names a registered custom behaviour gets that
// behaviour; every other record (all of the packaged ones) gets CombatWeapon.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw {

// Custom weapon behaviours by `script_path`. The game registers none; a tool
// or a test that wants one builds a registry and hands it to create().
struct WeaponBehaviorRegistry {
    using Maker = std::function<std::unique_ptr<WeaponBehavior>(const WeaponServices&)>;
    std::unordered_map<std::string, Maker> makers;
};

class WeaponFactory {
public:
    // A new weapon object named after the record's id, set up with the three
    // arguments and handed the services; null for a null record.
    static std::unique_ptr<WeaponBehavior> create(std::shared_ptr<const WeaponDef> def, int64_t level,
                                                  StatBlockRef stats, const WeaponServices& services = {},
                                                  const WeaponBehaviorRegistry* custom = nullptr);
};

}  // namespace fw
