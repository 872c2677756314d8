/*
 * Turns a trinket record into a configured hook, choosing the class by the record's script path.
 */
#include "trinkets/trinket_factory.hpp"

#include "trinkets/trinket_hooks.hpp"

namespace fw {

std::unique_ptr<TrinketHook> TrinketFactory::make_hook(std::shared_ptr<const TrinketDef> def, int64_t level,
                                                       StatBlockRef stats) {
    if (!def) return nullptr;
    std::unique_ptr<TrinketHook> hook = TrinketHook::create(hook_kind_of(def->script_path));
    // `def` is moved from here, so its path is read before.
    if (hook) hook->setup(std::move(def), level, std::move(stats));
    return hook;
}

}  // namespace fw
