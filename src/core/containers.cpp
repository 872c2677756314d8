// Game: container prices and loot.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"

namespace fw {

namespace {

struct LootEntry {
    std::string type;
    std::string id;
    double weight = 1.0;
    int64_t min = 1;
    int64_t max = 1;
};

// Used when a container has no loot table, or none of its entries is allowed
// at the current stage.
const std::vector<LootEntry>& fallback_entries() {
    static const std::vector<LootEntry> entries = {
        {"gold", "", 3.0, 5, 15},  {"seeds", "", 3.0, 5, 12},  {"heal", "", 2.0, 20, 40},
        {"weapon", "", 1.0, 1, 1}, {"trinket", "", 1.0, 1, 1},
    };
    return entries;
}

// A content mistake such as a billion rolls must not hang the run.
constexpr int64_t MAX_ROLLS = 100;

ContainerDef default_container(std::string_view def_id) {
    ContainerDef def;
    def.id = def_id.empty() ? "pod" : std::string(def_id);
    def.base_cost = 10;
    def.cost_growth = 1.25;
    def.loot_table.clear();
    return def;
}

ContainerDef container_record(const Data* data, std::string_view def_id) {
    if (data) {
        if (auto def = data->container(def_id)) return *def;
    }
    return default_container(def_id);
}

LootEntry read_entry(const Var& e) {
    LootEntry out;
    out.type = e.get("type").as_string("gold");
    out.id = e.get("id").as_string();
    out.weight = e.get("weight").as_real(1.0);
    out.min = e.get("min").as_int(1);
    out.max = std::max(out.min, e.get("max").as_int(1));
    return out;
}

}  // namespace

int64_t Game::container_cost(std::string_view def_id) const {
    const ContainerDef def = container_record(_data, def_id);
    double d = stats ? stats->get_stat(Stat::CONTAINER_DISCOUNT, 0.0) : 0.0;
    d = std::isnan(d) ? 0.0 : std::clamp(d, 0.0, 0.8);
    const double price = static_cast<double>(def.base_cost) *
                         std::pow(def.cost_growth, static_cast<double>(containers_opened)) * (1.0 - d);
    // The growth compounds with every container of the run: a long run or a
    // steep growth can pass any whole number, and converting such a real is
    // undefined, so the price stops at the largest one instead. 0 x infinity
    // (a free kind after many containers) is NaN: the floor of 1 applies.
    if (std::isnan(price)) return 1;
    const double rounded = std::round(price);
    if (rounded >= 9.2e18) return std::numeric_limits<int64_t>::max();
    return std::max<int64_t>(1, static_cast<int64_t>(rounded));
}

Var Game::open_container(std::string_view def_id) {
    const ContainerDef def = container_record(_data, def_id);
    auto table = (_data && !def.loot_table.empty()) ? _data->loot_table(def.loot_table) : nullptr;

    std::vector<LootEntry> entries;
    int64_t rolls = 1;
    if (table) {
        rolls = table->rolls;
        if (table->entries.is_array()) {
            for (const Var& e : table->entries.as_array()) {
                if (e.is_dict() && e.get("min_stage").as_int(1) <= stage) entries.push_back(read_entry(e));
            }
        }
    }
    if (entries.empty()) entries = fallback_entries();
    rolls = std::min(rolls, MAX_ROLLS);

    double total = 0.0;
    for (const LootEntry& e : entries) total += e.weight;

    Var loot = Var::array();
    for (int64_t roll = 0; roll < rolls; ++roll) {
        double r = rng.randf() * total;
        const LootEntry* chosen = &entries.back();
        for (const LootEntry& e : entries) {
            r -= e.weight;
            if (r <= 0.0) {
                chosen = &e;
                break;
            }
        }
        std::string type = chosen->type;
        std::string id = chosen->id;
        double amount = static_cast<double>(rng.randi_range(chosen->min, chosen->max));
        if ((type == "weapon" || type == "trinket" || type == "critter") && (id.empty() || id == "random")) {
            const Var pool = offer_pool(type);
            if (pool.empty()) {
                type = "gold";
                id.clear();
                amount = 10.0;
            } else {
                id = pool.at(rng.next_u32() % pool.size()).get("id").as_string();
            }
        }
        loot.push_back(Var::dict({{"type", type}, {"id", id}, {"amount", amount}}));
        grant(type, id, amount);
    }

    _events.container_opened.emit(std::string(def_id), container_cost(def_id), loot);
    return loot;
}

}  // namespace fw
