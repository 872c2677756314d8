// Hero unlocks, garden building upgrades and talent trees.

#include <algorithm>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

// The first node of the list with this id, or an empty record.
Var find_node(const Var& tree, std::string_view node_id) {
    // An empty id matches nothing; otherwise it could match a node that has no id.
    if (!tree.is_array() || node_id.empty()) return Var::dict();
    for (const Var& node : tree.as_array())
        if (node.is_dict() && text(node.get("id")) == node_id) return node;
    return Var::dict();
}

}  // namespace

// --- Hero unlocks -------------------------------------------------------------

Var Meta::hero_unlock_progress(std::string_view hero_id) const {
    const auto hero = _data.hero(hero_id);
    // An unknown hero is never done, so try_unlock_hero() refuses it.
    if (!hero) return Var::dict({{"type", "none"}, {"done", false}});
    const Var& unlock = hero->unlock;
    std::string type = text(unlock.get("type"), "default");
    if (type.empty()) type = "default";
    const std::string id = text(unlock.get("id"));
    const int64_t cost = whole(unlock.get("cost"));
    int64_t have = 0, need = 0;
    // Stays false for a type that none of the branches below handles, which leaves such a hero
    // locked.
    bool done = false;
    if (type == "default") {
        done = true;
    } else if (type == "gold" || type == "gems") {
        have = _save.get_currency(type);
        need = cost;
        done = have >= need;
    } else if (type == "achievement") {
        done = flag(profile_get("achievements").get(id));
    } else if (type == "bestiary") {
        have = bestiary_kills(id);
        // Here "cost" is a number of kills and not a price. A cost of 0 still asks for one kill.
        need = std::max<int64_t>(cost, 1);
        done = have >= need;
    }
    return Var::dict({{"type", type}, {"id", id}, {"cost", cost}, {"done", done}, {"have", have}, {"need", need}});
}

bool Meta::try_unlock_hero(std::string_view hero_id) {
    // Returning before any payment means a hero already owned is not charged for again.
    if (_save.is_hero_unlocked(hero_id)) return true;
    const Var progress = hero_unlock_progress(hero_id);
    if (!flag(progress.get("done"))) return false;
    const std::string type = text(progress.get("type"));
    // Currency is spent just for the two types where the cost is a price. If the payment is
    // refused, the hero stays locked.
    if ((type == "gold" || type == "gems") && !_save.spend_currency(type, whole(progress.get("cost")))) return false;
    _save.unlock_hero(hero_id);
    return true;
}

void Meta::auto_unlock_heroes() {
    for (const auto& def : _data.all("heroes")) {
        const auto* hero = dynamic_cast<const HeroDef*>(def.get());
        if (!hero || _save.is_hero_unlocked(hero->id)) continue;
        std::string type = text(hero->unlock.get("type"), "default");
        if (type.empty()) type = "default";
        // Heroes priced in gold or gems are left out because try_unlock_hero() would spend the
        // player's currency without being asked.
        if (type == "default" || type == "achievement" || type == "bestiary") try_unlock_hero(hero->id);
    }
}

// --- Garden buildings ---------------------------------------------------------

Var Meta::hub_next_level(std::string_view building_id) const {
    const auto building = _data.building(building_id);
    if (!building || !building->levels.is_array()) return Var::dict();
    const int64_t lv = _save.hub_level(building_id);
    // The saved level counts the upgrades bought, so it is also the index of the next one: level 0
    // reads entry 0, and level 2 of two entries gives an empty record, which callers take as
    // nothing left to buy.
    if (lv < 0 || lv >= static_cast<int64_t>(building->levels.size())) return Var::dict();
    const Var& entry = building->levels.at(static_cast<size_t>(lv));
    return entry.is_dict() ? entry.deep_copy() : Var::dict();
}

bool Meta::can_buy_hub_upgrade(std::string_view building_id) const {
    const Var next = hub_next_level(building_id);
    if (next.empty()) return false;
    // Maps other buildings to the lowest level they must have; one that falls short blocks the
    // purchase. The trailing underscore is there because `requires` is a keyword since C++20.
    const Var& requires_ = next.get("requires");
    if (requires_.is_dict())
        for (const auto& [other, level] : requires_.as_dict())
            if (_save.hub_level(other) < whole(level)) return false;
    return _save.get_currency("gold") >= std::max<int64_t>(whole(next.get("cost")), 0);
}

bool Meta::buy_hub_upgrade(std::string_view building_id) {
    if (!can_buy_hub_upgrade(building_id)) return false;
    // Read before the new level is stored, since hub_next_level() follows the saved level and
    // would then return the entry after this one.
    const Var next = hub_next_level(building_id);
    if (!_save.spend_currency("gold", std::max<int64_t>(whole(next.get("cost")), 0))) return false;
    const int64_t level = _save.hub_level(building_id) + 1;
    record("hub")[building_id] = level;
    _save.stat_inc("hub_upgrades");
    _save.stat_max("hub_max_level", static_cast<double>(level));
    const Var& unlock = next.get("unlock");
    if (unlock.is_dict()) {
        for (const auto& [kind, id_value] : unlock.as_dict()) {
            const std::string id = text(id_value);
            if (id.empty()) continue;
            // Kind and id form one key, such as "hero:" followed by the id, so equal ids of
            // different kinds do not collide. A hero is also unlocked in the save itself.
            record("unlocks")[kind + ":" + id] = true;
            if (kind == "hero") _save.unlock_hero(id);
        }
    }
    _save.touch();
    _events.hub_upgrade_bought.emit(std::string(building_id), level);
    // Comes last so that the check sees the new level, the statistics and the unlocks.
    check_achievements();
    return true;
}

// --- Talent trees -------------------------------------------------------------

bool Meta::can_buy_tree_node(std::string_view hero_id, std::string_view node_id) const {
    const auto hero = _data.hero(hero_id);
    if (!hero) return false;
    const Var node = find_node(hero->tree, node_id);
    if (node.empty()) return false;
    if (_save.has_tree_node(hero_id, node_id) || !_save.is_hero_unlocked(hero_id)) return false;
    const std::string parent = text(node.get("parent"));
    // A node without a parent is a root and can be bought first; others need their parent owned,
    // so a tree is bought from the root outwards.
    if (!parent.empty() && !_save.has_tree_node(hero_id, parent)) return false;
    return _save.get_currency("gold") >= std::max<int64_t>(whole(node.get("cost")), 0);
}

bool Meta::buy_tree_node(std::string_view hero_id, std::string_view node_id) {
    if (!can_buy_tree_node(hero_id, node_id)) return false;
    // The hero pointer is used without a test because can_buy_tree_node() has just found both the
    // hero and the node.
    const Var node = find_node(_data.hero(hero_id)->tree, node_id);
    if (!_save.spend_currency("gold", std::max<int64_t>(whole(node.get("cost")), 0))) return false;
    // Nodes are kept per hero, so the same node id may appear in two heroes' trees without one
    // purchase counting for both.
    sub_record(record("trees"), hero_id)[node_id] = true;
    _save.stat_inc("tree_nodes");
    _save.touch();
    _events.tree_node_bought.emit(std::string(hero_id), std::string(node_id));
    check_achievements();
    return true;
}

}  // namespace fw
