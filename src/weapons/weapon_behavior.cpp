/*
 * Holds the state shared by weapons (record, level, stat block, services) and gives neutral
 * defaults for subclasses to override.
 */
#include "weapons/weapon_behavior.hpp"

#include "contracts/world_api.hpp"
#include "core/game.hpp"

namespace fw {

WeaponBehavior::WeaponBehavior(WeaponServices services, std::string name)
    : CanvasItem(std::move(name)), _services(std::move(services)) {
    set_process(true);
}

WeaponBehavior::~WeaponBehavior() = default;

void WeaponBehavior::setup(std::shared_ptr<const WeaponDef> def, int64_t level, StatBlockRef stats) {
    _def = std::move(def);
    _level = level;
    _stats = std::move(stats);
}

void WeaponBehavior::level_up() {
    ++_level;
}

void WeaponBehavior::evolve(std::shared_ptr<const WeaponDef> to) {
    // A null record is ignored, so the weapon keeps the one it has.
    if (to) _def = std::move(to);
}

void WeaponBehavior::update(double /*dt*/) {}

double WeaponBehavior::stat(std::string_view /*name*/) {
    return 0.0;
}

const std::string& WeaponBehavior::id() const {
    // The function returns a reference, so the empty id needs storage that outlives the call.
    static const std::string EMPTY;
    return _def ? _def->id : EMPTY;
}

WorldAPI* WeaponBehavior::world() const {
    if (_services.world) return _services.world;
    return _services.game ? _services.game->world() : nullptr;
}

}  // namespace fw
