#include "trinkets/trinket_factory.hpp"

#include "trinkets/trinket_hooks.hpp"

namespace fw {

std::string TrinketFactory::source_name(std::string_view trinket_id) {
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

Var TrinketFactory::mods_for(const TrinketDef& def, int64_t level) {
    Var out = Var::array();
    append_copies(out, def.mods);
    // A content level far past any max_level would only grow the list; the
    // grant rules never go past the record's maximum anyway.
    for (int64_t i = 1; i < level; ++i) append_copies(out, def.per_level);
    return out;
}

void TrinketFactory::apply(const TrinketDef& def, int64_t level, StatBlock& stats) {
    stats.set_source(source_name(def.id), mods_for(def, level));
}

std::unique_ptr<TrinketHook> TrinketFactory::make_hook(std::shared_ptr<const TrinketDef> def, int64_t level,
                                                       StatBlockRef stats) {
    if (!def) return nullptr;
    std::unique_ptr<TrinketHook> hook = TrinketHook::create(hook_kind_of(def->script_path));
    if (hook) hook->setup(std::move(def), level, std::move(stats));
    return hook;
}

}  // namespace fw
