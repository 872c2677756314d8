// Game: experience, level-ups and their offers.

#include <algorithm>
#include <limits>
#include <string>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {

namespace {

// Banked experience becomes levels, levels become a queue of pending picks, and the queue is
// worked off one offer at a time. Both experience and direct grants feed that queue, but an offer
// opens only from State::RUN, so gains made during a choice wait their turn. Opening an offer
// rolls the choices and enters State::LEVELUP; a pick, an automatic pick or a skip closes it, and
// closing either opens the next offer or resumes the run. Offers and automatic picks draw from the
// same rng, so an extra or missing draw shifts its later results.
constexpr int64_t INT64_TOP = std::numeric_limits<int64_t>::max();

// The catalogue kind of an offer type, or empty for a type without items.
std::string_view kind_of(std::string_view type) {
    if (type == "weapon") return "weapons";
    if (type == "trinket") return "trinkets";
    if (type == "critter") return "critters";
    return {};
}

// Any type besides weapon and trinket gets the critter cap, so unknown types must be filtered out
// first, as offer_pool does through kind_of.
int64_t cap_of(std::string_view type) {
    if (type == "weapon") return Game::MAX_WEAPONS;
    if (type == "trinket") return Game::MAX_TRINKETS;
    return Game::MAX_CRITTERS;
}

// A value that is not an array counts as an empty list, and entries that are not strings are
// passed over.
bool list_has(const Var& list, std::string_view id) {
    if (!list.is_array()) return false;
    for (const Var& v : list.as_array()) {
        if (v.is_string() && v.as_string() == id) return true;
    }
    return false;
}

// Carries the keys of a pooled offer, so both kinds can be read alike; pick_levelup passes its
// type and id on to grant.
Var stat_choice(std::string_view id, std::string_view name_key) {
    return Var::dict({
        {"type", "stat"},
        {"id", id},
        {"level", 1},
        {"is_new", false},
        {"evolve", false},
        {"name_key", name_key},
        {"desc_key", ""},
        {"icon", ""},
    });
}

}  // namespace

int64_t Game::xp_for_level(int64_t lvl) {
    // In hundredths, so that 0.35 L^2 truncates exactly (a double 0.35 would
    // make L = 10 come out one short). Levels far beyond any run saturate.
    if (lvl < 0) lvl = 0;
    // At this bound 35 * lvl * lvl is 3.5e17, still well inside 64 bits; much larger levels would
    // overflow.
    if (lvl > 100'000'000) return INT64_TOP;
    // Level 1 gives 1435 / 100 = 14, level 3 gives 2915 / 100 = 29: the division drops the
    // fraction.
    return (800 + 600 * lvl + 35 * lvl * lvl) / 100;
}

int Game::_grant_levels() {
    // A need of 0 (a damaged snapshot, a tool) would level up forever.
    if (xp_next < 1) xp_next = 1;
    int granted = 0;
    // With level 1, xp 40 and a need of 14, the first pass leaves 26 at level 2, which needs 21;
    // the second leaves 5 at level 3, which needs 29, so two levels are granted. Experience beyond
    // MAX_LEVELS_PER_STEP stays in xp for a later call.
    while (xp >= xp_next && granted < MAX_LEVELS_PER_STEP) {
        xp -= xp_next;
        level = saturating_add(level, 1);
        xp_next = std::max<int64_t>(1, xp_for_level(level));
        // At the cap the level still counts, but it brings no further pick.
        if (pending_levelups < MAX_PENDING_LEVELUPS) ++pending_levelups;
        ++granted;
        _events.level_up.emit(level);
    }
    return granted;
}

void Game::add_xp(int64_t n) {
    // Zero is let through: it still announces the totals and can open an offer that is already
    // pending.
    if (!in_run() || n < 0) return;
    xp = saturating_add(xp, n);
    // Levels are granted before the event, so xp_gained reports the remainder and the new need
    // rather than the raw sum.
    _grant_levels();
    _events.xp_gained.emit(n, xp, xp_next);
    if (pending_levelups > 0 && _state == State::RUN) _open_levelup();
}

void Game::queue_levelups(int64_t n) {
    if (!in_run() || n <= 0) return;
    // A queue already at the cap is left alone; otherwise the sum saturates first, so a huge n
    // cannot wrap before it is cut to the cap.
    if (pending_levelups < MAX_PENDING_LEVELUPS)
        pending_levelups = std::min<int64_t>(MAX_PENDING_LEVELUPS, saturating_add(pending_levelups, n));
    if (pending_levelups > 0 && _state == State::RUN) _open_levelup();
}

// Turns experience already banked into levels, for instance what _grant_levels left at its step
// limit. The event reports a gain of 0 because nothing new came in.
void Game::settle_xp() {
    if (!in_run() || xp < xp_next) return;
    if (_grant_levels() == 0) return;
    _events.xp_gained.emit(0, xp, xp_next);
    if (pending_levelups > 0 && _state == State::RUN) _open_levelup();
}

bool Game::_is_evolution_result(std::string_view weapon_id) const {
    if (!_data) return false;
    auto it = _data->defs.find("evolutions");
    if (it == _data->defs.end()) return false;
    for (const auto& rec : it->second) {
        // The cast gives null for a record that is no EvolutionDef, and such a record is skipped.
        auto evo = std::dynamic_pointer_cast<const EvolutionDef>(rec);
        if (evo && evo->result_weapon == weapon_id) return true;
    }
    return false;
}

bool Game::_evolved_away(std::string_view weapon_id) const {
    if (!_data || weapons.has(weapon_id)) return false;
    auto def = _data->weapon(weapon_id);
    auto it = _data->defs.find("evolutions");
    if (!def || it == _data->defs.end()) return false;
    for (const auto& rec : it->second) {
        auto evo = std::dynamic_pointer_cast<const EvolutionDef>(rec);
        if (!evo || evo->result_weapon.empty() || !weapons.has(evo->result_weapon)) continue;
        // The link may be written on either side: the evolution names its weapon, or the weapon's
        // definition names the evolution.
        if (evo->weapon == weapon_id || evo->id == def->evolution) return true;
    }
    return false;
}

int64_t Game::_held_level(std::string_view type, std::string_view id) const {
    if (type == "weapon") return weapons.get(id).as_int(0);
    if (type == "trinket") return trinkets.get(id).as_int(0);
    // Critters have no levels: a held one counts as level 1, which equals offer_pool's default
    // maximum, so it is not offered again.
    if (type == "critter") return list_has(critters, id) ? 1 : 0;
    return 0;
}

Var Game::offer_pool(std::string_view type) const {
    Var pool = Var::array();
    const std::string_view kind = kind_of(type);
    if (!_data || kind.empty()) return pool;
    auto it = _data->defs.find(kind);
    if (it == _data->defs.end()) return pool;

    const int64_t held = type == "weapon"    ? static_cast<int64_t>(weapons.size())
                         : type == "trinket" ? static_cast<int64_t>(trinkets.size())
                                             : static_cast<int64_t>(critters.size());
    for (const auto& rec : it->second) {
        // Evolution results stay out of the ordinary pool; roll_levelup_choices adds evolutions
        // through can_evolve instead.
        if (!rec || list_has(banished, rec->id) || _is_evolution_result(rec->id)) continue;
        // A weapon an evolution consumed stays gone while its evolution is held.
        if (type == "weapon" && _evolved_away(rec->id)) continue;
        int64_t max_level = 1;
        if (auto w = std::dynamic_pointer_cast<const WeaponDef>(rec)) max_level = w->max_level;
        if (auto t = std::dynamic_pointer_cast<const TrinketDef>(rec)) max_level = t->max_level;
        const int64_t current = _held_level(type, rec->id);
        if (current >= max_level) continue;
        // The cap stops new items only. With all weapon slots full, a held weapon at level 2 of 5
        // is still offered at level 3.
        if (current == 0 && held >= cap_of(type)) continue;
        pool.push_back(Var::dict({
            {"type", type},
            {"id", rec->id},
            {"level", current + 1},
            {"is_new", current == 0},
            {"evolve", false},
            {"name_key", rec->name_key},
            {"desc_key", rec->desc_key},
            {"icon", rec->icon},
        }));
    }
    return pool;
}

Var Game::roll_levelup_choices(int n) {
    Var out = Var::array();
    // Every evolution on offer, however many: they are the point of a build.
    if (weapons.is_dict()) {
        // Evolutions go in first and ignore n: with four of them and n = 3 all four are offered,
        // and nothing is drawn from the pool.
        for (const auto& [weapon_id, lvl] : weapons.as_dict()) {
            const std::string to = can_evolve(weapon_id);
            if (to.empty()) continue;
            auto target = _data ? _data->weapon(to) : nullptr;
            out.push_back(Var::dict({
                {"type", "weapon"},
                {"id", weapon_id},
                {"to", to},
                {"level", lvl.as_int(0)},
                {"is_new", false},
                {"evolve", true},
                {"name_key", target ? target->name_key : std::string()},
                {"desc_key", target ? target->desc_key : std::string()},
                {"icon", target ? target->icon : std::string()},
            }));
        }
    }

    Array pool;
    for (std::string_view type : {"weapon", "trinket", "critter"}) {
        Var part = offer_pool(type);
        for (Var& v : part.as_array()) pool.push_back(std::move(v));
    }
    while (static_cast<int64_t>(out.size()) < n && !pool.empty()) {
        // One draw per open slot, without replacement: the chosen record is moved out and its slot
        // erased, so it cannot be offered twice in one roll.
        const size_t i = rng.next_u32() % pool.size();
        out.push_back(std::move(pool[i]));
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // The stat offers appear only when nothing else is left; a short but non-empty list is not
    // topped up.
    if (out.empty()) {
        out.push_back(stat_choice("heal", "LEVELUP_HEAL"));
        out.push_back(stat_choice("gold", "LEVELUP_GOLD"));
    }
    return out;
}

void Game::_open_levelup() {
    _state = State::LEVELUP;
    // A co-op run never stops for one player's choice.
    _tree.set_pause(mode != "coop");
    const int n = stats && stats->get_stat(Stat::LUCK, 1.0) >= LUCK_FOR_FOUR_OFFERS ? 4 : 3;
    choices = roll_levelup_choices(n);
    _events.levelup_choices.emit(choices);

    // Each opening gets a new token, so a timer started for an earlier offer no longer matches in
    // _auto_pick and does nothing. A reroll keeps the token, and with it the running timer.
    const int64_t token = ++_levelup_token;
    if (_chooser_present) return;
    // Real seconds, through the pause and whatever the time scale: nobody is
    // there to choose, and the run must not wait for no one.
    auto timer = _tree.create_timer(AUTO_PICK_DELAY, true, false, true);
    timer->timeout.connect(this, [this, token] { _auto_pick(token); });
}

void Game::_auto_pick(int64_t token) {
    if (token != _levelup_token || _state != State::LEVELUP || !choices.is_array() || choices.empty()) return;
    const size_t i = rng.next_u32() % choices.size();
    pick_levelup(choices.at(i));
}

void Game::_end_levelup() {
    if (pending_levelups > 0) --pending_levelups;
    choices = Var::array();
    if (_state != State::LEVELUP) return;  // the pick ended the run
    // With two picks pending, the first leaves one and opens a fresh offer without unpausing; the
    // second leaves none and the run goes on.
    if (pending_levelups > 0) {
        _open_levelup();
        return;
    }
    _state = State::RUN;
    _tree.set_pause(false);
}

void Game::pick_levelup(const Var& choice) {
    if (_state != State::LEVELUP || !choice.is_dict()) return;
    // Held by value: `choices` is replaced below while handlers may still
    // read the record.
    const Var picked = choice;
    // For an evolution, id is the weapon held now; the result is in the separate key "to".
    if (picked.get("evolve").as_bool()) {
        evolve(picked.get("id").as_string());
    } else {
        grant(picked.get("type").as_string("stat"), picked.get("id").as_string(), 1.0);
    }
    // Announced before _end_levelup, which clears the choices and may already open the next offer.
    _events.levelup_picked.emit(picked);
    _end_levelup();
}

// Only announces the request; the charge is spent and the new offer rolled in _on_rerolled.
void Game::reroll_levelup() {
    _events.levelup_rerolled.emit();
}

void Game::banish_levelup(const Var& choice) {
    _events.levelup_banished.emit(choice);
}

void Game::skip_levelup() {
    _events.levelup_skipped.emit();
}

void Game::_on_rerolled() {
    if (_state != State::LEVELUP || rerolls_left <= 0) return;
    --rerolls_left;
    // The current size is the new n, so an offer of four stays at four if the pool allows.
    choices = roll_levelup_choices(static_cast<int>(choices.size()));
    _events.levelup_choices.emit(choices);
}

void Game::_on_banished(const Var& choice) {
    if (_state != State::LEVELUP || banishes_left <= 0 || !choice.is_dict()) return;
    // Evolutions cannot be banished, and this returns before a charge is spent.
    if (choice.get("evolve").as_bool()) return;
    const std::string id = choice.get("id").as_string();
    if (id.empty()) return;
    --banishes_left;
    // The id goes in before the new roll, since offer_pool reads this list to leave it out.
    if (!list_has(banished, id)) banished.push_back(id);
    choices = roll_levelup_choices(static_cast<int>(choices.size()));
    _events.levelup_choices.emit(choices);
}

void Game::_on_skipped() {
    if (_state != State::LEVELUP || skips_left <= 0) return;
    --skips_left;
    // A skip uses up one pending pick just as a choice does, but grants nothing.
    _end_levelup();
}

}  // namespace fw
