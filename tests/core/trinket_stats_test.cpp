/*
 * Checks how a trinket's base list and per-level list become one modifier list for a level, and
 * how apply puts that list into a StatBlock as the source "trinket:" plus the id. The lists in the
 * definition must stay as they are, whatever a caller does with the result.
 */
#include "core/trinket_stats.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/run_rules_fixture.hpp"

namespace fw {
namespace {

std::shared_ptr<TrinketDef> lens_def() {
    return from_dict<TrinketDef>(Var::dict({
        {"id", "lens"},
        {"mods", Var::array({stat_mod(Stat::DAMAGE, "pct", 0.1)})},
        {"per_level", Var::array({stat_mod(Stat::DAMAGE, "pct", 0.05)})},
    }));
}

TEST(TrinketMods, LevelsAddThePerLevelListOnTopOfTheBase) {
    auto def = lens_def();
    // Level 1 is the base list alone, and lower values read the same way.
    for (int64_t lvl : {-1, 0, 1}) {
        const Var mods = TrinketStats::mods_for(*def, lvl);
        EXPECT_EQ(mods.dump(), def->mods.dump()) << lvl;
        EXPECT_FALSE(mods.same_object(def->mods)) << lvl;
    }
    // One base entry plus two per-level ones, as level 1 adds none; applied, that is 1 + 0.1 + 2 *
    // 0.05 = 1.2.
    const Var three = TrinketStats::mods_for(*def, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three.at(2).get("value").as_real(), 0.05);

    StatBlock stats;
    TrinketStats::apply(*def, 3, stats);
    EXPECT_DOUBLE_EQ(stats.get_stat(Stat::DAMAGE), 1.2);
    TrinketStats::apply(*def, 1, stats);  // replaces, never adds up
    EXPECT_DOUBLE_EQ(stats.get_stat(Stat::DAMAGE), 1.1);
    EXPECT_EQ(stats.source_names(), (std::vector<std::string>{"trinket:lens"}));
}

TEST(TrinketMods, TheReturnedListIsTheCallersOwn) {
    auto def = lens_def();
    Var mods = TrinketStats::mods_for(*def, 2);
    // These writes go inside the entries, so they would reach the definition if only the outer
    // list were copied.
    mods.as_array()[0]["value"] = 9.0;
    mods.as_array()[1]["value"] = 9.0;
    mods.push_back(stat_mod(Stat::ARMOR, "add", 1.0));
    EXPECT_DOUBLE_EQ(def->mods.at(0).get("value").as_real(), 0.1);
    EXPECT_DOUBLE_EQ(def->per_level.at(0).get("value").as_real(), 0.05);
    EXPECT_EQ(def->mods.size(), 1u);
}

}  // namespace
}  // namespace fw
