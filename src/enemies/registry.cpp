/*
 * Turns a behaviour name into a shared behaviour object. get_behavior looks in the cache first and
 * otherwise picks the class through a chain of comparisons, building it with the registry's own
 * kit. param_keys uses the same lookup, so asking for a name's keys also creates and caches its
 * behaviour. The name table serves known and names but is not consulted by the chain, so a new
 * behaviour needs an entry in both.
 */
#include "enemies/registry.hpp"

#include <array>

#include "enemies/behaviors.hpp"
#include "enemies/boss.hpp"

namespace fw {

namespace {

// "chase" has no branch of its own in get_behavior; it reaches its class through the final else.
constexpr std::array<std::string_view, 16> NAMES{
    "chase",    "swarm", "zigzag",     "charge",   "ranged",   "orbiter", "orbit", "splitter",
    "summoner", "tank",  "teleporter", "exploder", "burrower", "elite",   "boss",  "miniboss"};

}  // namespace

EnemyRegistry::EnemyRegistry(Events& events, Fx* fx, Rng& rng) : _kit(events, fx, rng) {}

bool EnemyRegistry::known(std::string_view name) {
    for (std::string_view n : NAMES)
        if (n == name) return true;
    return false;
}

std::span<const std::string_view> EnemyRegistry::names() {
    return NAMES;
}

std::shared_ptr<EnemyBehavior> EnemyRegistry::get_behavior(const std::string& name) {
    if (auto it = _cache.find(name); it != _cache.end()) return it->second;
    std::shared_ptr<EnemyBehavior> made;
    if (name == "swarm")
        made = std::make_shared<EBSwarm>(_kit);
    else if (name == "zigzag")
        made = std::make_shared<EBZigzag>(_kit);
    else if (name == "charge")
        made = std::make_shared<EBCharge>(_kit);
    else if (name == "ranged")
        made = std::make_shared<EBRanged>(_kit);
    else if (name == "orbiter" || name == "orbit")
        made = std::make_shared<EBOrbiter>(_kit);
    else if (name == "splitter")
        made = std::make_shared<EBSplitter>(_kit);
    else if (name == "summoner")
        made = std::make_shared<EBSummoner>(_kit);
    else if (name == "tank")
        made = std::make_shared<EBTank>(_kit);
    else if (name == "teleporter")
        made = std::make_shared<EBTeleporter>(_kit);
    else if (name == "exploder")
        made = std::make_shared<EBExploder>(_kit);
    else if (name == "burrower")
        made = std::make_shared<EBBurrower>(_kit);
    else if (name == "elite")
        made = std::make_shared<EBElite>(_kit, *this);
    else if (name == "boss" || name == "miniboss")
        made = std::make_shared<EBBoss>(_kit);
    else
        made = std::make_shared<EBChase>(_kit);
    // Unknown names are cached under their own spelling too, so repeated requests for one share a
    // single chase object.
    _cache.emplace(name, made);
    return made;
}

std::span<const std::string_view> EnemyRegistry::param_keys(const std::string& name) {
    // The raw pointer stays valid after the temporary shared_ptr is gone because the cache holds
    // another reference. A behaviour that is not a KitBehavior yields an empty span.
    auto* b = dynamic_cast<KitBehavior*>(get_behavior(name).get());
    return b ? b->param_keys() : std::span<const std::string_view>{};
}

}  // namespace fw
