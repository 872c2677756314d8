/*
 * Runs the weapon records shipped with the source tree through the real loader and the double
 * world. The fixture opens the data; the tests then check that the records refer to each other
 * correctly, that each weapon strikes foes at each of its levels, and that an evolved weapon
 * carries its level over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "contracts/data.hpp"
#include "engine/io/files.hpp"
#include "support/test_folder.hpp"
#include "weapon_fixture.hpp"

using namespace fw;
using fw::test::WeaponRig;

namespace {

// Must be changed together with the data: the first test compares its length with the number of
// loaded weapons and looks up each id, so a weapon added or removed on one side fails.
const char* const IDS[] = {"acornrang",  "bubble",    "cog_legion",     "cogbot",       "comet_bow",     "dewbow",
                           "fireflies",  "frostbell", "glimmer_trail",  "leafblade",    "meteor_garden", "moonbeam",
                           "petalstorm", "quill",     "royal_stingers", "shadow_fangs", "slimetrail",    "sparkchain",
                           "starfall",   "stinger",   "thornstorm",     "thornwhip",    "tidal_orb",     "twinclaw"};

class WeaponPackaged : public ::testing::Test {
protected:
    // Declared before data, which is constructed from it. The unique user folder keeps runs from
    // sharing files.
    Files files{FW_SOURCE_ROOT, test::unique_temp_path("fw_weapon_test_user")};
    Data data{files};
};

}  // namespace

TEST_F(WeaponPackaged, TheTwentyFourWeaponsCoverEveryKindAndEvolveIntoTheirForms) {
    EXPECT_EQ(data.all("weapons").size(), std::size(IDS));
    std::set<CombatWeapon::Kind> kinds;
    for (const char* id : IDS) {
        SCOPED_TRACE(id);
        auto def = data.weapon(id);
        ASSERT_NE(def, nullptr);
        // An unknown kind name maps to OTHER; ruling it out here makes the count of 11 below a
        // count of real kinds.
        EXPECT_NE(CombatWeapon::kind_of(def->kind), CombatWeapon::Kind::OTHER);
        kinds.insert(CombatWeapon::kind_of(def->kind));
        EXPECT_FALSE(def->levels.empty());
        // Weapons without a further form, such as the evolved ones, have nothing more to check.
        if (def->evolution.empty()) continue;
        auto evo = data.evolution(def->evolution);
        ASSERT_NE(evo, nullptr);
        EXPECT_EQ(evo->weapon, def->id);
        auto to = data.weapon(evo->result_weapon);
        ASSERT_NE(to, nullptr);
        // The kind has to match, because evolving to another kind drops live shots and minions.
        EXPECT_EQ(to->kind, def->kind);
        EXPECT_NE(data.trinket(evo->trinket), nullptr);
    }
    EXPECT_EQ(kinds.size(), 11u);
    for (auto [from, to] : {std::pair{"stinger", "royal_stingers"}, std::pair{"cogbot", "cog_legion"}}) {
        auto evo = data.evolution(data.weapon(from)->evolution);
        ASSERT_NE(evo, nullptr);
        EXPECT_EQ(evo->result_weapon, to);
    }
}

TEST_F(WeaponPackaged, EveryWeaponHitsAtEveryLevelAndGrowsWithIt) {
    for (const char* id : IDS) {
        SCOPED_TRACE(id);
        auto def = data.weapon(id);
        ASSERT_NE(def, nullptr);
        WeaponRig rig;
        rig.stats->set_base(Stat::CRIT_CHANCE, 0.0);
        // Six foes at 10, 22, 34, 46, 58 and 70 px, about 60 degrees apart, so short and long
        // reaches in any direction find one.
        for (int i = 0; i < 6; ++i) rig.world.add(Vec2::from_angle(i * 1.05) * (10.0 + 12.0 * i));
        auto w = WeaponFactory::create(def, 1, rig.stats, rig.services());
        auto* cw = dynamic_cast<CombatWeapon*>(w.get());
        ASSERT_NE(cw, nullptr);
        const double dmg1 = cw->stat("damage");
        for (int64_t lv = 1; lv <= def->max_level; ++lv) {
            if (lv > 1) cw->level_up();
            // Cleared so that each level has to land hits of its own within its 180 frames, or 3
            // s.
            rig.world.hits.clear();
            for (int f = 0; f < 180; ++f) cw->update(1.0 / 60.0);
            EXPECT_FALSE(rig.world.hits.empty()) << "level " << lv;
        }
        EXPECT_EQ(cw->level(), def->max_level);
        if (def->max_level > 1) {
            EXPECT_GT(cw->stat("damage"), dmg1);
        }
    }
}

TEST_F(WeaponPackaged, EvolvedWeaponsKeepTheLevelAndTakeTheirOwnSteps) {
    auto def = data.weapon("cogbot");
    ASSERT_NE(def, nullptr);
    auto to = data.weapon(data.evolution(def->evolution)->result_weapon);
    ASSERT_NE(to, nullptr);
    WeaponRig rig;
    rig.world.add({40.0, 0.0});
    auto w = WeaponFactory::create(def, def->max_level, rig.stats, rig.services());
    auto* cw = dynamic_cast<CombatWeapon*>(w.get());
    ASSERT_NE(cw, nullptr);
    // Minions appear during updates, so half a second runs before they are counted.
    for (int f = 0; f < 30; ++f) cw->update(1.0 / 60.0);
    const size_t minions = cw->minions().size();
    EXPECT_GT(minions, 0u);
    cw->evolve(to);
    EXPECT_EQ(cw->id(), "cog_legion");
    EXPECT_EQ(cw->level(), def->max_level);
    EXPECT_EQ(cw->minions().size(), minions);  // same kind: the minions stay
    // The larger count of the new record takes effect in the updates after evolving.
    for (int f = 0; f < 30; ++f) cw->update(1.0 / 60.0);
    EXPECT_GT(cw->minions().size(), minions);
    // Damage above the record's base value shows that its own level steps apply at the kept level.
    EXPECT_GT(cw->stat("damage"), to->stats.get("damage").as_real());
}
