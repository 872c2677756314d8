#pragma once
// Data: the game catalogue. Reads every content file under data/ once, when
// it is constructed, into typed records, and answers lookups by kind and id
// for the rest of the program. Lookups are map reads; none touches a file.
//
// Content problems never stop the game: a bad file or entry is skipped with a
// warning naming the kind folder and the file, and after loading, ids that one
// record uses but no record defines are reported (the game goes on).
//
// `defs` is public on purpose: game modes write generated stages, bosses and
// biomes into it, inserting records or replacing a kind's whole map.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contracts/defs.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"

namespace fw {

// Records of one kind, by id, in the order in which they were stored.
class DefMap {
public:
    std::shared_ptr<Def> find(std::string_view id) const;
    bool has(std::string_view id) const { return _index.find(id) != _index.end(); }
    // Stores the record under id: in place when the id is there, else at the end.
    void set(const std::string& id, std::shared_ptr<Def> def);
    // Stores the record under its own id.
    void put(std::shared_ptr<Def> def);
    bool erase(std::string_view id);
    void clear();

    size_t size() const { return _records.size(); }
    bool empty() const { return _records.empty(); }
    const std::vector<std::shared_ptr<Def>>& records() const { return _records; }
    const std::vector<std::string>& ids() const { return _ids; }
    auto begin() const { return _records.begin(); }
    auto end() const { return _records.end(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> _ids;
    std::vector<std::shared_ptr<Def>> _records;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> _index;
};

// One catalogue kind: its folder under data/ and the record class it fills.
struct CatalogueKind {
    std::string_view kind;
    std::shared_ptr<Def> (*make)(const Var& object);
};

class Data {
public:
    // Reads the whole catalogue from the packaged root of `files`, which must
    // outlive this object.
    explicit Data(const Files& files);

    // The seventeen kinds, in loading order.
    static std::span<const CatalogueKind> kinds();

    // kind -> records of that kind.
    std::map<std::string, DefMap, std::less<>> defs;
    // Base name of each data/config/*.json -> its parsed value.
    std::map<std::string, Var, std::less<>> config;

    // Clears `defs` and `config` and reads them again from the files, then
    // reports missing references.
    void reload();

    std::shared_ptr<Def> get_def(std::string_view kind, std::string_view id) const;
    std::vector<std::shared_ptr<Def>> all(std::string_view kind) const;
    std::vector<std::string> ids(std::string_view kind) const;
    bool has(std::string_view kind, std::string_view id) const;

    // The record as class T, or null when it is missing or of another class.
    template <class T>
    std::shared_ptr<const T> get(std::string_view kind, std::string_view id) const {
        return std::dynamic_pointer_cast<const T>(get_def(kind, id));
    }

    std::shared_ptr<const HeroDef> hero(std::string_view id) const;
    std::shared_ptr<const WeaponDef> weapon(std::string_view id) const;
    std::shared_ptr<const EvolutionDef> evolution(std::string_view id) const;
    std::shared_ptr<const TrinketDef> trinket(std::string_view id) const;
    std::shared_ptr<const CritterDef> critter(std::string_view id) const;
    std::shared_ptr<const EnemyDef> enemy(std::string_view id) const;
    std::shared_ptr<const BossDef> boss(std::string_view id) const;
    std::shared_ptr<const StageDef> stage(std::string_view id) const;
    std::shared_ptr<const BiomeDef> biome(std::string_view id) const;
    std::shared_ptr<const ContainerDef> container(std::string_view id) const;
    std::shared_ptr<const LootTable> loot_table(std::string_view id) const;
    std::shared_ptr<const AchievementDef> achievement(std::string_view id) const;
    std::shared_ptr<const HubBuildingDef> building(std::string_view id) const;
    std::shared_ptr<const BattlePassDef> battle_pass(std::string_view id) const;
    std::shared_ptr<const DailyRewardDef> daily_reward(std::string_view id) const;
    std::shared_ptr<const SpinWheelDef> spin_wheel(std::string_view id) const;
    std::shared_ptr<const OfferDef> offer(std::string_view id) const;

    // One message per id that a record uses but the catalogue does not define
    // ("Data: <kind>/<entry>: <field> "<id>" is not in <kind>"). `reload`
    // logs them; services that add records may run it again.
    std::vector<std::string> missing_references() const;

private:
    void load_kind(const CatalogueKind& kind);
    void load_config();

    const Files& _files;
};

}  // namespace fw
