/*
 * Builds a critter from its record, by a custom maker if one is registered for the script path,
 * and sets it up before handing it over.
 */
#include "critters/critter_factory.hpp"

namespace fw {

std::unique_ptr<Critter> CritterFactory::create(std::shared_ptr<const CritterDef> def, StatBlockRef stats,
                                                const CritterServices& services,
                                                const CritterBehaviorRegistry* custom) {
    if (!def) return nullptr;
    std::unique_ptr<Critter> critter;
    if (custom && !def->script_path.empty()) {
        if (auto it = custom->makers.find(def->script_path); it != custom->makers.end() && it->second) {
            critter = it->second(services);
        }
    }
    // Also covers a maker that returned null, so setup has an object to work on.
    if (!critter) critter = std::make_unique<Critter>(services);
    critter->setup(std::move(def), std::move(stats));
    return critter;
}

}  // namespace fw
