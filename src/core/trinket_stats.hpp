#pragma once
// TrinketStats: what a trinket at a level adds to the hero's stat block. A
// grant applies it whenever a trinket is taken or levelled.
//
// A trinket at level L contributes its `mods` once and its `per_level` list
// L - 1 times, all under one stat source of its own ("trinket:" + id), which
// every grant replaces whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "contracts/defs.hpp"
#include "core/stats.hpp"
#include "engine/data/var.hpp"

namespace fw {

class TrinketStats {
public:
    static constexpr std::string_view SOURCE_PREFIX = "trinket:";

    // "trinket:" + id.
    static std::string source_name(std::string_view trinket_id);

    // A new list: a copy of every record of `mods`, then of `per_level`
    // (level - 1) times. Level 1 and below give the copy of `mods` alone.
    // Every modifier is a copy, so the caller may change the list or its
    // records without touching the catalogue.
    static Var mods_for(const TrinketDef& def, int64_t level);

    // Sets the trinket's source in `stats` to mods_for(def, level).
    static void apply(const TrinketDef& def, int64_t level, StatBlock& stats);
};

}  // namespace fw
