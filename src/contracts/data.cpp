/*
 * Loads JSON content into typed records and answers lookups on them. One table pairs each folder
 * name with a factory; the loader walks that table, builds records through the factory and files
 * them in a DefMap per kind. DefMap keeps ids and records in two parallel vectors, with a hash
 * index from id to position, so lookups are quick and order is kept. Config files stay as parsed
 * values under their base names. References are checked last, once every kind is present.
 */
#include "contracts/data.hpp"

#include <array>
#include <unordered_map>
#include <utility>

#include "engine/log/log.hpp"

namespace fw {

namespace {

// Gives every record class the same function signature, so that KINDS can hold them as plain
// function pointers.
template <class T>
std::shared_ptr<Def> make_def(const Var& object) {
    return from_dict<T>(object);
}

// Row order is loading order. The names serve as folder names and as keys of `defs`, so the typed
// getters at the end of the file must spell them the same way. A count larger than the number of
// rows would leave entries with a null `make`.
constexpr std::array<CatalogueKind, 17> KINDS = {{
    {"heroes", &make_def<HeroDef>},
    {"weapons", &make_def<WeaponDef>},
    {"evolutions", &make_def<EvolutionDef>},
    {"trinkets", &make_def<TrinketDef>},
    {"critters", &make_def<CritterDef>},
    {"enemies", &make_def<EnemyDef>},
    {"bosses", &make_def<BossDef>},
    {"stages", &make_def<StageDef>},
    {"biomes", &make_def<BiomeDef>},
    {"containers", &make_def<ContainerDef>},
    {"loot_tables", &make_def<LootTable>},
    {"achievements", &make_def<AchievementDef>},
    {"hub_buildings", &make_def<HubBuildingDef>},
    {"battle_passes", &make_def<BattlePassDef>},
    {"daily_rewards", &make_def<DailyRewardDef>},
    {"spin_wheels", &make_def<SpinWheelDef>},
    {"offers", &make_def<OfferDef>},
}};

// The length test refuses a file called just ".json", which would give an empty config key.
bool is_json_name(std::string_view name) {
    return name.size() > 5 && name.ends_with(".json");
}

// A string_view need not end in a null character, so the lengths are passed along with the
// pointers.
void warn_bad_entry(std::string_view folder, std::string_view file) {
    log_warning(format("Data: bad entry in %.*s/%.*s", static_cast<int>(folder.size()), folder.data(),
                       static_cast<int>(file.size()), file.data()));
}

}  // namespace

// --- DefMap ---------------------------------------------------------------

std::shared_ptr<Def> DefMap::find(std::string_view id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : _records[it->second];
}

// Replacing keeps the old position. A new id takes the current size as its index, so it must be
// indexed before the vectors grow.
void DefMap::set(const std::string& id, std::shared_ptr<Def> def) {
    auto it = _index.find(id);
    if (it != _index.end()) {
        _records[it->second] = std::move(def);
        return;
    }
    _index.emplace(id, _records.size());
    _ids.push_back(id);
    _records.push_back(std::move(def));
}

void DefMap::put(std::shared_ptr<Def> def) {
    if (!def) return;
    // The id is copied first: the order in which arguments are evaluated is not fixed, so `def`
    // could already be moved from when its id is read.
    std::string id = def->id;
    set(id, std::move(def));
}

bool DefMap::erase(std::string_view id) {
    auto it = _index.find(id);
    if (it == _index.end()) return false;
    size_t at = it->second;
    _index.erase(it);
    _ids.erase(_ids.begin() + static_cast<std::ptrdiff_t>(at));
    _records.erase(_records.begin() + static_cast<std::ptrdiff_t>(at));
    // Positions after the gap move down by one. Erasing b from a, b, c (0, 1, 2) leaves a at 0 and
    // takes c from 2 to 1. This makes erasing linear in the size of the map.
    for (auto& [key, index] : _index) {
        if (index > at) --index;
    }
    return true;
}

void DefMap::clear() {
    _ids.clear();
    _records.clear();
    _index.clear();
}

// --- Data -----------------------------------------------------------------

Data::Data(const Files& files) : _files(files) {
    reload();
}

std::span<const CatalogueKind> Data::kinds() {
    return KINDS;
}

// Records added to `defs` at run time are dropped too. Shared pointers that callers still hold
// keep their old records alive.
void Data::reload() {
    defs.clear();
    for (const CatalogueKind& kind : KINDS) load_kind(kind);
    load_config();
    for (const std::string& message : missing_references()) log_warning(message);
}

void Data::load_kind(const CatalogueKind& kind) {
    // Creates the map even when the folder yields no records, so the kind is present in `defs`.
    DefMap& map = defs[std::string(kind.kind)];
    const std::string folder = "data/" + std::string(kind.kind);
    // The file each id was last read from: an id defined twice replaces the
    // earlier record, and the content author needs to hear which one won.
    std::unordered_map<std::string, std::string> origin;
    for (const std::string& name : _files.list(folder)) {
        if (!is_json_name(name)) continue;
        // Text that does not parse counts as one element that is not a record,
        // so it earns the same single warning as any other bad entry.
        Var value;
        if (auto text = _files.read(folder + "/" + name)) {
            if (auto parsed = Var::parse(*text)) value = *parsed;
        }
        // Stores one element or warns about it; an element whose id is empty once converted falls
        // through to the warning.
        auto take = [&](const Var& element) {
            if (element.is_dict() && element.has("id")) {
                std::shared_ptr<Def> def = kind.make(element);
                if (!def->id.empty()) {
                    auto [at, first] = origin.try_emplace(def->id, name);
                    if (!first) {
                        const std::string k(kind.kind);
                        log_warning(
                            format("Data: %s id \"%s\" is defined in %s/%s and again in %s/%s; the later one, "
                                   "in %s, wins",
                                   k.c_str(), def->id.c_str(), k.c_str(), at->second.c_str(), k.c_str(), name.c_str(),
                                   name.c_str()));
                        // Remembers the latest file: with an id in a.json, b.json and c.json, the
                        // second warning names b.json and c.json. The record still keeps the
                        // position of its first definition.
                        at->second = name;
                    }
                    map.put(std::move(def));
                    return;
                }
            }
            warn_bad_entry(kind.kind, name);
        };
        // A file may hold one record or an array of them. A bad element costs only itself, and an
        // empty array adds nothing without a warning.
        if (value.is_array()) {
            for (const Var& element : value.as_array()) take(element);
        } else {
            take(value);
        }
    }
}

void Data::load_config() {
    config.clear();
    for (const std::string& name : _files.list("data/config")) {
        if (!is_json_name(name)) continue;
        // Stays empty when the file can't be read as well as when its text does not parse, so both
        // end in the same warning.
        std::optional<Var> parsed;
        if (auto text = _files.read("data/config/" + name)) parsed = Var::parse(*text);
        if (!parsed) {
            warn_bad_entry("config", name);
            continue;
        }
        // Cuts the five characters of ".json": "waves.json" is stored as "waves".
        config[name.substr(0, name.size() - 5)] = *parsed;
    }
}

std::shared_ptr<Def> Data::get_def(std::string_view kind, std::string_view id) const {
    auto it = defs.find(kind);
    return it == defs.end() ? nullptr : it->second.find(id);
}

// Returns a copy of the list, so callers can change `defs` while going through it; the records
// themselves are shared.
std::vector<std::shared_ptr<Def>> Data::all(std::string_view kind) const {
    auto it = defs.find(kind);
    return it == defs.end() ? std::vector<std::shared_ptr<Def>>{} : it->second.records();
}

std::vector<std::string> Data::ids(std::string_view kind) const {
    auto it = defs.find(kind);
    return it == defs.end() ? std::vector<std::string>{} : it->second.ids();
}

bool Data::has(std::string_view kind, std::string_view id) const {
    auto it = defs.find(kind);
    return it != defs.end() && it->second.has(id);
}

// This and the getters below return null for an unknown id, and also when the record stored under
// that kind is of another class.
std::shared_ptr<const HeroDef> Data::hero(std::string_view id) const {
    return get<HeroDef>("heroes", id);
}
std::shared_ptr<const WeaponDef> Data::weapon(std::string_view id) const {
    return get<WeaponDef>("weapons", id);
}
std::shared_ptr<const EvolutionDef> Data::evolution(std::string_view id) const {
    return get<EvolutionDef>("evolutions", id);
}
std::shared_ptr<const TrinketDef> Data::trinket(std::string_view id) const {
    return get<TrinketDef>("trinkets", id);
}
std::shared_ptr<const CritterDef> Data::critter(std::string_view id) const {
    return get<CritterDef>("critters", id);
}
std::shared_ptr<const EnemyDef> Data::enemy(std::string_view id) const {
    return get<EnemyDef>("enemies", id);
}
std::shared_ptr<const BossDef> Data::boss(std::string_view id) const {
    return get<BossDef>("bosses", id);
}
std::shared_ptr<const StageDef> Data::stage(std::string_view id) const {
    return get<StageDef>("stages", id);
}
std::shared_ptr<const BiomeDef> Data::biome(std::string_view id) const {
    return get<BiomeDef>("biomes", id);
}
std::shared_ptr<const ContainerDef> Data::container(std::string_view id) const {
    return get<ContainerDef>("containers", id);
}
std::shared_ptr<const LootTable> Data::loot_table(std::string_view id) const {
    return get<LootTable>("loot_tables", id);
}
std::shared_ptr<const AchievementDef> Data::achievement(std::string_view id) const {
    return get<AchievementDef>("achievements", id);
}
std::shared_ptr<const HubBuildingDef> Data::building(std::string_view id) const {
    return get<HubBuildingDef>("hub_buildings", id);
}
std::shared_ptr<const BattlePassDef> Data::battle_pass(std::string_view id) const {
    return get<BattlePassDef>("battle_passes", id);
}
std::shared_ptr<const DailyRewardDef> Data::daily_reward(std::string_view id) const {
    return get<DailyRewardDef>("daily_rewards", id);
}
std::shared_ptr<const SpinWheelDef> Data::spin_wheel(std::string_view id) const {
    return get<SpinWheelDef>("spin_wheels", id);
}
std::shared_ptr<const OfferDef> Data::offer(std::string_view id) const {
    return get<OfferDef>("offers", id);
}

}  // namespace fw
