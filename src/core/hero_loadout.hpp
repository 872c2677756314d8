#pragma once
// HeroLoadout: what the run rules of Game need of the local hero.
//
// The hero object implements it and registers itself with Game::set_hero.
// Game never assumes a hero: every rule has a path for a run without one
// (a headless simulation, a test, the moment between two run scenes).

#include <memory>
#include <string>

#include "engine/core/vec2.hpp"

namespace fw {

class WeaponDef;

class HeroLoadout {
public:
    virtual ~HeroLoadout() = default;

    // Creates the weapon object, or levels the one held, and announces
    // weapon_added / weapon_leveled itself.
    virtual void add_weapon(const std::string& id) = 0;
    // Creates the critter and announces critter_added itself.
    virtual void add_critter(const std::string& id) = 0;
    virtual void heal(double amount) = 0;
    // The weapon object held under `from_id` takes the record `to` and moves
    // to to->id in the hero's weapon map; false when no object is held there.
    virtual bool evolve_weapon(const std::string& from_id, std::shared_ptr<const WeaponDef> to) = 0;
    // Where the hero stands in the run world.
    virtual Vec2 hero_pos() const = 0;
};

}  // namespace fw
