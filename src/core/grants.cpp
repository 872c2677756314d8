// Game: the grant table through which every reward enters a run, and weapon
// evolutions.

#include <algorithm>
#include <string>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/hero_loadout.hpp"
#include "core/trinket_stats.hpp"

namespace fw {

namespace {
// Applies one reward to the run's loadout or counters, and replaces a fully levelled weapon with
// its evolved form. A weapon or trinket missing from its dictionary reads as level 0, so gaining a
// new item and raising a held one follow the same path. The run record changes before the hero or
// event listeners hear of it. Evolving repeats no checks of its own: it acts only on a target that
// the eligibility test returns.
constexpr double HEAL_CHOICE = 30.0;
constexpr double GOLD_CHOICE = 25.0;
}  // namespace

void Game::grant(std::string_view type, std::string_view id, double amount) {
    const std::string key(id);
    if (type == "weapon") {
        auto def = _data ? _data->weapon(id) : nullptr;
        if (!def) return;
        const int64_t current = weapons.get(id).as_int(0);
        // The cap stops new ids only: with 4 weapons held a fifth is refused, while a held one can
        // still gain levels.
        if (current == 0 && static_cast<int64_t>(weapons.size()) >= MAX_WEAPONS) return;
        if (current >= def->max_level) return;
        weapons[key] = current + 1;
        // With a hero present no event is emitted here; without one, only the first level is
        // announced.
        if (HeroLoadout* h = hero()) {
            h->add_weapon(key);
        } else if (current == 0) {
            _events.weapon_added.emit(key, 1);
        }
    } else if (type == "trinket") {
        auto def = _data ? _data->trinket(id) : nullptr;
        if (!def) return;
        const int64_t current = trinkets.get(id).as_int(0);
        if (current == 0 && static_cast<int64_t>(trinkets.size()) >= MAX_TRINKETS) return;
        if (current >= def->max_level) return;
        trinkets[key] = current + 1;
        // Receives the level just reached, so a trinket held at 2 passes 3.
        if (stats) TrinketStats::apply(*def, current + 1, *stats);
        if (current == 0) _events.trinket_added.emit(key, 1);
        _events.stats_changed.emit();
    } else if (type == "critter") {
        if (!_data || !_data->critter(id)) return;
        if (static_cast<int64_t>(critters.size()) >= MAX_CRITTERS) return;
        for (const Var& c : critters.as_array()) {
            if (c.as_string() == key) return;
        }
        critters.push_back(key);
        if (HeroLoadout* h = hero()) {
            h->add_critter(key);
        } else {
            _events.critter_added.emit(key);
        }
    } else if (type == "gold") {
        // The gain applies before the fraction is dropped: 25 at a gain of 1.1 is 27.5 and adds
        // 27.
        add_gold(saturating_trunc(amount * stats->get_stat(Stat::GOLD_GAIN, 1.0)));
    } else if (type == "gems") {
        gems = saturating_add(gems, saturating_trunc(amount));
    } else if (type == "seeds") {
        add_seeds(saturating_trunc(amount * stats->get_stat(Stat::SEED_GAIN, 1.0)));
    } else if (type == "heal") {
        if (HeroLoadout* h = hero()) h->heal(amount);
    } else if (type == "reroll") {
        rerolls_left = saturating_add(rerolls_left, saturating_trunc(amount));
    } else if (type == "xp") {
        add_xp(saturating_trunc(amount));
    } else if (type == "stat") {
        if (id == "heal") {
            grant("heal", "", HEAL_CHOICE);
        } else if (id == "gold") {
            grant("gold", "", GOLD_CHOICE);
        }
    }
}

std::string Game::can_evolve(std::string_view weapon_id) const {
    auto def = _data ? _data->weapon(weapon_id) : nullptr;
    if (!def) return {};
    if (weapons.get(weapon_id).as_int(0) < def->max_level) return {};

    auto held = [this](const EvolutionDef& e) { return !e.result_weapon.empty() && trinkets.has(e.trinket); };
    // A named evolution that resolves decides alone; if its trinket is not held, the search below
    // is not tried.
    if (auto named = _data->evolution(def->evolution)) return held(*named) ? named->result_weapon : std::string();
    auto it = _data->defs.find("evolutions");
    if (it == _data->defs.end()) return {};
    for (const auto& rec : it->second) {
        auto evo = std::dynamic_pointer_cast<const EvolutionDef>(rec);
        if (evo && evo->weapon == weapon_id && held(*evo)) return evo->result_weapon;
    }
    return {};
}

void Game::evolve(std::string_view weapon_id) {
    const std::string to = can_evolve(weapon_id);
    if (to.empty()) return;
    // Copied before the erase, since the view may point into the key being removed.
    const std::string from(weapon_id);
    // A non-empty target implies that `_data` is set.
    auto target = _data->weapon(to);

    // Only the weapon is used up; the trinket stays held.
    weapons.as_dict().erase(from);
    // At the end of the order, even if the target was somehow held already.
    weapons.as_dict().erase(to);
    // Starting at its maximum makes later grants of the evolved weapon do nothing.
    weapons[to] = target ? target->max_level : int64_t{1};

    if (HeroLoadout* h = hero(); h && target) h->evolve_weapon(from, target);
    _events.weapon_evolved.emit(from, to);
}

}  // namespace fw
