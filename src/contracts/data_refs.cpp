// The reference pass of the catalogue: ids that one record uses and no record
// defines. Each check knows where its kind keeps ids of other records; a
// reference that is empty means "none" or "let the game pick" and is fine.

#include <initializer_list>
#include <set>
#include <string>

#include "contracts/data.hpp"
#include "engine/log/log.hpp"

namespace fw {

namespace {

// Collects the messages of one pass. It keeps references to the catalogue and to the caller's
// list, so both must outlive it. The kind and id of the current record are copies and stay in
// force until the next begin().
class RefReport {
public:
    RefReport(const Data& data, std::vector<std::string>& out) : _data(data), _out(out) {}

    // Must run before a record's checks, because missing() puts this kind and id at the front of
    // its message.
    void begin(std::string_view kind, const Def& def) {
        _kind = kind;
        _entry = def.id;
    }

    // `id` must name a record of one of `kinds`.
    void need(std::string_view what, const Var& id, std::initializer_list<std::string_view> kinds) {
        // A number, list or null counts as no reference and is passed over without a message; only
        // non-empty text is looked up.
        if (!id.is_string() || id.as_string().empty()) return;
        need(what, id.as_string(), kinds);
    }

    void need(std::string_view what, const std::string& id, std::initializer_list<std::string_view> kinds) {
        if (id.empty()) return;
        std::string where;
        // One hit in any listed kind is enough. For {"enemies", "bosses"} and an id in neither,
        // `where` grows to "enemies" and then "enemies or bosses", so the order of kinds changes
        // the wording but not the verdict.
        for (std::string_view kind : kinds) {
            if (_data.has(kind, id)) return;
            if (!where.empty()) where += " or ";
            where += kind;
        }
        missing(what, id, where);
    }

    void missing(std::string_view what, const std::string& id, const std::string& where) {
        // A string_view need not end in a null byte, so `what` is printed by length. A weapon
        // "bow" whose evolution "storm" is unknown gives: Data: weapons/bow: evolution "storm" is
        // not in evolutions.
        _out.push_back(format("Data: %s/%s: %.*s \"%s\" is not in %s", _kind.c_str(), _entry.c_str(),
                              static_cast<int>(what.size()), what.data(), id.c_str(), where.c_str()));
    }

    // Reward records: typed {"type": "hero", "id"} and bundles {"unlock_hero"}.
    void reward(std::string_view what, const Var& r) {
        if (!r.is_dict()) return;
        // The two forms are tested independently, so a record that uses both has both ids looked
        // up. Other reward types pass without a lookup.
        if (r.get("type").as_string() == "hero") need(what, r.get("id"), {"heroes"});
        need(what, r.get("unlock_hero"), {"heroes"});
    }

private:
    const Data& _data;
    std::vector<std::string>& _out;
    std::string _kind;
    std::string _entry;
};

// Enemy params that name other enemies: splitter children, summoner minions
// and the children of splitting elites.
void enemy_params(const Var& params, RefReport& r) {
    // The parameter name is both the key to read and the label in the message.
    for (const char* key : {"child", "minion", "split_child"}) r.need(key, params.get(key), {"enemies", "bosses"});
}

void check_hero(const HeroDef& h, RefReport& r) {
    r.need("start_weapon", h.start_weapon, {"weapons"});
    // The unlock type decides which kinds the id is looked up in; with any type but these two the
    // id is not looked at.
    const std::string type = h.unlock.get("type").as_string();
    if (type == "achievement") r.need("unlock", h.unlock.get("id"), {"achievements"});
    if (type == "bestiary") r.need("unlock", h.unlock.get("id"), {"enemies", "bosses"});
    // Parents are ids within this hero's own tree, not catalogue records, so they are matched
    // against a local set. A full first loop fills it, which lets a node be listed before its
    // parent. With nodes a, b under a, and c under d, only d is reported.
    std::set<std::string> nodes;
    if (h.tree.is_array()) {
        for (const Var& node : h.tree.as_array()) nodes.insert(node.get("id").as_string());
        for (const Var& node : h.tree.as_array()) {
            const std::string parent = node.get("parent").as_string();
            if (!parent.empty() && !nodes.count(parent)) r.missing("tree parent", parent, "its tree");
        }
    }
}

void check_weapon(const WeaponDef& w, RefReport& r) {
    r.need("evolution", w.evolution, {"evolutions"});
}

void check_evolution(const EvolutionDef& e, RefReport& r) {
    r.need("weapon", e.weapon, {"weapons"});
    r.need("trinket", e.trinket, {"trinkets"});
    r.need("result_weapon", e.result_weapon, {"weapons"});
}

void check_enemy(const EnemyDef& e, RefReport& r) {
    enemy_params(e.params, r);
}

void check_boss(const BossDef& b, RefReport& r) {
    enemy_params(b.params, r);
    // Stays ahead of the early return below, so a boss without a list of phases still has its
    // reward checked.
    r.reward("reward", b.reward);
    if (!b.phases.is_array()) return;
    for (const Var& phase : b.phases.as_array()) {
        const Var& summons = phase.get("summon");
        if (summons.is_array()) {
            for (const Var& s : summons.as_array()) r.need("phase summon", s.get("enemy"), {"enemies", "bosses"});
        }
        const Var& attacks = phase.get("attacks");
        if (attacks.is_array()) {
            for (const Var& a : attacks.as_array()) {
                // Params of other attacks are not read, so an "enemy" key there is never treated
                // as a reference.
                if (a.get("id").as_string() == "summon") {
                    r.need("summon attack", a.get("params").get("enemy"), {"enemies", "bosses"});
                }
            }
        }
    }
}

void check_stage(const StageDef& s, RefReport& r) {
    r.need("biome", s.biome, {"biomes"});
    r.need("miniboss", s.miniboss, {"enemies", "bosses"});
    r.need("boss", s.boss, {"bosses", "enemies"});
    if (s.timeline.is_array()) {
        for (const Var& ev : s.timeline.as_array()) r.need("timeline enemy", ev.get("enemy"), {"enemies", "bosses"});
    }
    // Here the container ids are the keys of the record: they are looked up and the weights are
    // ignored.
    const Var& weights = s.containers.get("container");
    if (weights.is_dict()) {
        for (const auto& [id, weight] : weights.as_dict()) r.need("container", id, {"containers"});
    }
}

void check_container(const ContainerDef& c, RefReport& r) {
    r.need("loot_table", c.loot_table, {"loot_tables"});
}

void check_loot(const LootTable& t, RefReport& r) {
    if (!t.entries.is_array()) return;
    for (const Var& e : t.entries.as_array()) {
        const std::string type = e.get("type").as_string();
        const std::string id = e.get("id").as_string();
        // "random" has to be skipped before the lookups, or it would be reported as a missing
        // weapon, trinket or critter.
        if (id.empty() || id == "random") continue;
        if (type == "weapon") r.need("entry", id, {"weapons"});
        if (type == "trinket") r.need("entry", id, {"trinkets"});
        if (type == "critter") r.need("entry", id, {"critters"});
    }
}

void check_achievement(const AchievementDef& a, RefReport& r) {
    r.reward("reward", a.reward);
}

void check_building(const HubBuildingDef& b, RefReport& r) {
    if (!b.levels.is_array()) return;
    for (const Var& level : b.levels.as_array()) {
        // Keyed by building id like the container weights above; the level numbers are not
        // compared with anything.
        const Var& requires_ = level.get("requires");
        if (requires_.is_dict()) {
            for (const auto& [id, lv] : requires_.as_dict()) r.need("requires", id, {"hub_buildings"});
        }
        r.need("unlock", level.get("unlock").get("hero"), {"heroes"});
    }
}

void check_battle_pass(const BattlePassDef& p, RefReport& r) {
    if (!p.tiers.is_array()) return;
    for (const Var& tier : p.tiers.as_array()) {
        // reward() ignores anything that is not a record, so a tier may fill just one of the two
        // sides.
        r.reward("free reward", tier.get("free"));
        r.reward("premium reward", tier.get("premium"));
    }
}

void check_daily(const DailyRewardDef& d, RefReport& r) {
    if (!d.days.is_array()) return;
    // The day is itself the reward record, whereas a wheel slot keeps its reward one step down,
    // under "reward".
    for (const Var& day : d.days.as_array()) r.reward("day reward", day);
}

void check_wheel(const SpinWheelDef& w, RefReport& r) {
    if (!w.slots.is_array()) return;
    for (const Var& slot : w.slots.as_array()) r.reward("slot reward", slot.get("reward"));
}

// Kind and T must belong together: with a wrong pair the cast gives null and the records go
// unchecked without a message. A record of a class derived from T passes the cast and gets T's
// check.
template <class T>
void run(const Data& data, std::string_view kind, void (*check)(const T&, RefReport&), RefReport& report) {
    auto it = data.defs.find(kind);
    if (it == data.defs.end()) return;
    for (const auto& def : it->second) {
        // Records of another class in this kind (written by another service)
        // carry their own fields; only the kind's own class is checked.
        if (auto typed = std::dynamic_pointer_cast<const T>(def)) {
            report.begin(kind, *typed);
            check(*typed, report);
        }
    }
}

}  // namespace

// An empty result means that each reference looked up here was found. Messages come in the order
// of the calls below. A new kind that refers to other records needs its own check function and a
// run line here.
std::vector<std::string> Data::missing_references() const {
    std::vector<std::string> out;
    RefReport report(*this, out);
    run<HeroDef>(*this, "heroes", &check_hero, report);
    run<WeaponDef>(*this, "weapons", &check_weapon, report);
    run<EvolutionDef>(*this, "evolutions", &check_evolution, report);
    run<EnemyDef>(*this, "enemies", &check_enemy, report);
    run<BossDef>(*this, "bosses", &check_boss, report);
    run<StageDef>(*this, "stages", &check_stage, report);
    run<ContainerDef>(*this, "containers", &check_container, report);
    run<LootTable>(*this, "loot_tables", &check_loot, report);
    run<AchievementDef>(*this, "achievements", &check_achievement, report);
    run<HubBuildingDef>(*this, "hub_buildings", &check_building, report);
    run<BattlePassDef>(*this, "battle_passes", &check_battle_pass, report);
    run<DailyRewardDef>(*this, "daily_rewards", &check_daily, report);
    run<SpinWheelDef>(*this, "spin_wheels", &check_wheel, report);
    return out;
}

}  // namespace fw
