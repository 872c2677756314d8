// The hero's combat kit: weapons and critters as children, the skill, the
// three spell slots and the ultimate.

#include <algorithm>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "critters/critter_factory.hpp"
#include "player/player.hpp"
#include "player/skills.hpp"
#include "weapons/weapon_factory.hpp"

namespace fw {

// An id already in `weapons` levels that weapon up and builds nothing. A new id needs both a
// definition and a weapon from the factory; if either is missing, the call ends with no event and
// no entry.
void Player::add_weapon(const std::string& id) {
    if (auto it = weapons.find(id); it != weapons.end()) {
        it->second->level_up();
        events().weapon_leveled.emit(id, it->second->level());
        return;
    }
    const Data* data = game().data();
    auto def = data ? data->weapon(id) : nullptr;
    if (!def) return;

    WeaponServices ws;
    ws.game = &game();
    ws.events = &events();
    ws.elevation = _services.elevation;
    ws.fx = _services.fx;
    ws.art = _services.art;
    ws.rng = &rng();
    ws.recoil = this;
    ws.recoil_owner = this;
    auto weapon = WeaponFactory::create(def, 1, stats, ws, _services.weapon_behaviors);
    if (!weapon) return;
    weapon->set_owner_peer(peer_id);
    // The node tree owns the weapon and `weapons` keeps only a raw pointer, so an entry has to
    // leave the map before its node is dropped.
    WeaponBehavior* w = add_child(std::move(weapon));
    weapons[id] = w;
    events().weapon_added.emit(id, 1);
}

// False means nothing changed: the base weapon is not carried or there is no target. True covers
// both an evolved weapon and one absorbed by a copy already held.
bool Player::evolve_weapon(const std::string& from_id, std::shared_ptr<const WeaponDef> to) {
    auto it = weapons.find(from_id);
    if (it == weapons.end() || !to) return false;
    WeaponBehavior* w = it->second;
    // Erased before the target is looked up. If both ids were the same, the lookup would otherwise
    // find `w` itself and drop it as a duplicate.
    weapons.erase(it);
    if (auto held = weapons.find(to->id); held != weapons.end()) {
        // The hero already carries the evolved weapon (this base weapon came
        // back from loot and evolved again): the consumed object goes, the one
        // already there stays, so one weapon fires per loadout entry.
        _drop_weapon(w);
        return true;
    }
    w->evolve(to);
    w->set_name(to->id);
    weapons[to->id] = w;
    return true;
}

// Both process callbacks stop first because queue_free() deletes later, and the weapon could still
// fire until then. Outside a tree the child is removed at once.
void Player::_drop_weapon(WeaponBehavior* w) {
    w->set_process(false);
    w->set_physics_process(false);
    if (get_tree()) {
        w->queue_free();
    } else {
        remove_child(w);
    }
}

void Player::add_critter(const std::string& id) {
    const Data* data = game().data();
    auto def = data ? data->critter(id) : nullptr;
    // A critter id may repeat, since each call adds another one. At MAX_CRITTERS the call does
    // nothing and emits nothing.
    if (!def || static_cast<int>(critters.size()) >= Game::MAX_CRITTERS) return;
    CritterServices cs(events(), game(), rng());
    cs.art_lib = _services.art_lib;
    auto critter = CritterFactory::create(def, stats, cs);
    if (!critter) return;
    critters.push_back(add_child(std::move(critter)));
    events().critter_added.emit(id);
}

void Player::use_skill() {
    if (dead || !hero || skill_cd_left > 0.0 || !Skills::can_cast(*this, hero->skill)) return;
    skill_cd_left = skill_total_cd();
    Skills::cast(*this, hero->skill);
    events().skill_used.emit(hero->id);
}

bool Player::cast_spell(int slot) {
    if (dead || slot < 0 || slot >= static_cast<int>(spells.size()) || slot >= SPELL_SLOTS) return false;
    if (spell_cd_left[static_cast<size_t>(slot)] > 0.0) return false;
    // Held by value: a cast may replace the slots.
    const Var record = spells.at(static_cast<size_t>(slot));
    if (!Skills::can_cast(*this, record)) return false;
    // The wait is the record's cooldown times the stat: 10 with a stat of 0.8 leaves 8. It is set
    // before the cast, so an effect that changes the cooldown has the last word.
    spell_cd_left[static_cast<size_t>(slot)] =
        record.get("cooldown").as_real(DEFAULT_SPELL_CD) * stat(Stat::SKILL_CD, 1.0);
    Skills::cast(*this, record);
    return true;
}

bool Player::cast_ultimate() {
    if (dead || ultimate.empty() || ultimate_charge < ultimate_cost || !Skills::can_cast(*this, ultimate)) return false;
    // The whole charge goes, including any surplus: 130 against a cost of 100 leaves 0, not 30.
    ultimate_charge = 0.0;
    const Var record = ultimate;
    Skills::cast(*this, record);
    events().screen_shake.emit(8.0, 0.5);
    return true;
}

double Player::ultimate_ratio() const {
    // The floor of 1 keeps a zero cost from dividing by zero. The result is not capped at 1 here.
    return ultimate_charge / std::max(ultimate_cost, 1.0);
}

}  // namespace fw
