// Hero experience, hero levels and the hero's stat block for a run.

#include <algorithm>
#include <cmath>

#include "contracts/data.hpp"
#include "core/save.hpp"
#include "meta/meta.hpp"
#include "meta/profile_values.hpp"

namespace fw {

using namespace meta_values;

namespace {

struct LevelWalk {
    int64_t level = 1;
    int64_t into = 0;  // experience past the start of `level`
};

// Takes the cost of each level off the total until the rest is too small. Costs start at 80 and
// 211, so 300 experience leaves 220, then 9: level 3 with 9 into it. At the highest level the walk
// stops and the rest keeps growing.
LevelWalk walk_levels(int64_t total) {
    LevelWalk w;
    w.into = std::max<int64_t>(total, 0);
    while (w.level < Meta::HERO_MAX_LEVEL && w.into >= Meta::hero_xp_needed(w.level)) {
        w.into -= Meta::hero_xp_needed(w.level);
        ++w.level;
    }
    return w;
}

// Appends a copy of every modifier record of `mods` (a list) to `out`.
void append_mods(Var& out, const Var& mods) {
    if (!mods.is_array()) return;
    for (const Var& m : mods.as_array())
        if (m.is_dict()) out.push_back(m.deep_copy());
}

}  // namespace

int64_t Meta::hero_xp_needed(int64_t level) {
    // This is the cost of going from `level` to the next one; levels below 1 cost the same as
    // level 1.
    return static_cast<int64_t>(std::floor(80.0 * std::pow(static_cast<double>(std::max<int64_t>(level, 1)), 1.4)));
}

int64_t Meta::hero_level(std::string_view hero_id) const {
    return walk_levels(whole(profile_get("hero_xp").get(hero_id))).level;
}

std::pair<int64_t, int64_t> Meta::hero_xp_progress(std::string_view hero_id) const {
    const LevelWalk w = walk_levels(whole(profile_get("hero_xp").get(hero_id)));
    // At the highest level the second number is still the formula's cost, and the first may exceed
    // it.
    return {w.into, hero_xp_needed(w.level)};
}

int64_t Meta::add_hero_xp(std::string_view hero_id, int64_t n) {
    if (n <= 0 || hero_id.empty()) return 0;
    // Levels are derived from total experience and not stored, so the gain is found by comparing
    // before and after. One large amount can return more than 1.
    const int64_t before = hero_level(hero_id);
    Var& xp = record("hero_xp");
    xp[hero_id] = add_saturating(whole(xp.get(hero_id)), n);
    _save.touch();
    return hero_level(hero_id) - before;
}

Var Meta::hero_level_mods(std::string_view hero_id) const {
    // Level 1 gives no bonus. At level 5 the four steps make 0.12 for health and 0.08 for damage.
    const double steps = static_cast<double>(hero_level(hero_id) - 1);
    return Var::array({stat_mod(Stat::MAX_HP, "pct", 0.03 * steps), stat_mod(Stat::DAMAGE, "pct", 0.02 * steps)});
}

Var Meta::hub_mods() const {
    Var out = Var::array();
    for (const auto& def : _data.all("hub_buildings")) {
        const auto* building = dynamic_cast<const HubBuildingDef*>(def.get());
        if (!building || !building->levels.is_array()) continue;
        const auto& levels = building->levels.as_array();
        // Levels add up: a building at level 2 contributes the modifiers of its first two entries.
        // The cap keeps the loop inside the list when the saved level is higher than the content
        // offers.
        const int64_t lv = std::min<int64_t>(_save.hub_level(building->id), static_cast<int64_t>(levels.size()));
        for (int64_t i = 0; i < lv; ++i) append_mods(out, levels[static_cast<size_t>(i)].get("mods"));
    }
    return out;
}

Var Meta::tree_mods(std::string_view hero_id) const {
    Var out = Var::array();
    const auto hero = _data.hero(hero_id);
    if (!hero || !hero->tree.is_array()) return out;
    for (const Var& node : hero->tree.as_array()) {
        const std::string node_id = text(node.get("id"));
        // The content's tree is walked, not the saved nodes, so an owned node that is no longer in
        // the tree adds nothing.
        if (!node_id.empty() && _save.has_tree_node(hero_id, node_id)) append_mods(out, node.get("mods"));
    }
    return out;
}

StatBlockRef Meta::build_player_stats(std::string_view hero_id) const {
    StatBlockRef block = StatBlock::create();
    if (const auto hero = _data.hero(hero_id); hero && hero->base_stats.is_dict()) block->set_bases(hero->base_stats);
    // Separate source names keep the three groups apart in the block. For an unknown hero the tree
    // group is empty and no bases are set, while garden modifiers still apply.
    block->set_source("hub", hub_mods());
    block->set_source("tree", tree_mods(hero_id));
    block->set_source("herolevel", hero_level_mods(hero_id));
    return block;
}

}  // namespace fw
