#pragma once
// CritterFactory: critter objects made from critter records.
//
// A record whose `script_path` names a registered custom behaviour gets that
// behaviour; every other record (all of the packaged ones) gets Critter.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "critters/critter.hpp"

namespace fw {

// Custom critter behaviours by `script_path`; the game registers none.
struct CritterBehaviorRegistry {
    using Maker = std::function<std::unique_ptr<Critter>(const CritterServices&)>;
    std::unordered_map<std::string, Maker> makers;
};

class CritterFactory {
public:
    // A new critter named after the record's id and set up with the record and
    // the hero's stat block; null for a null record.
    static std::unique_ptr<Critter> create(std::shared_ptr<const CritterDef> def, StatBlockRef stats,
                                           const CritterServices& services,
                                           const CritterBehaviorRegistry* custom = nullptr);
};

}  // namespace fw
