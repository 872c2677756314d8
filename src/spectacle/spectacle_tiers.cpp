/*
 * Looks the id up among bosses first and enemies second, so an id found in both gets the boss
 * answer.
 */
#include "spectacle/spectacle_tiers.hpp"

#include "contracts/data.hpp"
#include "contracts/defs.hpp"

namespace fw {

std::string spectacle_tier_of(const Data* data, std::string_view def_id) {
    if (!data) return "normal";
    // A boss tier of "normal" counts as unset.
    if (auto boss = data->boss(def_id)) return boss->tier.empty() || boss->tier == "normal" ? "boss" : boss->tier;
    if (auto enemy = data->enemy(def_id)) return enemy->tier.empty() ? "normal" : enemy->tier;
    return "normal";
}

}  // namespace fw
