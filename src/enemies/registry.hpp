#pragma once
// EnemyRegistry: behaviour names to their one shared behaviour object, made
// on first request and kept for the registry's life. The cache is keyed by
// the name as asked, so two aliases get two (equivalent) objects; a name that
// is not in the table gets a chase.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/enemy_sim_hooks.hpp"
#include "enemies/enemy_kit.hpp"

namespace fw {

class EnemyRegistry : public EnemyBehaviors {
public:
    EnemyRegistry(Events& events, Fx* fx, Rng& rng);

    std::shared_ptr<EnemyBehavior> get_behavior(const std::string& name) override;
    // Whether the name is one of the table's (aliases included).
    static bool known(std::string_view name);
    // Every name of the table.
    static std::span<const std::string_view> names();
    // The params keys the named behaviour reads (a chase for unknown names).
    std::span<const std::string_view> param_keys(const std::string& name);

    EnemyKit& kit() { return _kit; }
    void set_art(RunArt* art) { _kit.art = art; }
    void set_elevation(Elevation* elevation) { _kit.elevation = elevation; }

private:
    EnemyKit _kit;
    std::map<std::string, std::shared_ptr<EnemyBehavior>, std::less<>> _cache;
};

}  // namespace fw
