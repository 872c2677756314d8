#include "core/trinket_stats.hpp"

namespace fw {

std::string TrinketStats::source_name(std::string_view trinket_id) {
    std::string name(SOURCE_PREFIX);
    name += trinket_id;
    return name;
}

namespace {
void append_copies(Var& out, const Var& list) {
    if (!list.is_array()) return;
    for (const Var& m : list.as_array()) out.push_back(m.deep_copy());
}
}  // namespace

Var TrinketStats::mods_for(const TrinketDef& def, int64_t level) {
    Var out = Var::array();
    append_copies(out, def.mods);
    // A content level far past any max_level would only grow the list; the
    // grant rules never go past the record's maximum anyway.
    for (int64_t i = 1; i < level; ++i) append_copies(out, def.per_level);
    return out;
}

void TrinketStats::apply(const TrinketDef& def, int64_t level, StatBlock& stats) {
    stats.set_source(source_name(def.id), mods_for(def, level));
}

}  // namespace fw
