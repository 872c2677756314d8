#pragma once
// TrinketFactory: the optional behaviour hook a trinket record may name. What
// a trinket adds to the hero's stats is TrinketStats' rule (core), which the
// grants apply.

#include <memory>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "engine/data/var.hpp"

namespace fw {

class TrinketHook;

class TrinketFactory {
public:
    // The hook that `script_path` names, set up with the three arguments;
    // null when it names none. Nothing in a run calls this yet: a trinket
    // acts through its modifiers only.
    static std::unique_ptr<TrinketHook> make_hook(std::shared_ptr<const TrinketDef> def, int64_t level,
                                                  StatBlockRef stats);
};

}  // namespace fw
