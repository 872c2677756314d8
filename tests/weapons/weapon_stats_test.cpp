/*
 * Checks the numbers a weapon reports, without firing it: how level steps combine, which defaults
 * fill a sparse record, how hero stats change the result and when cached values are renewed. The
 * last test covers the factory that chooses between the built-in weapon and a registered custom
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "weapon_fixture.hpp"

using namespace fw;
using fw::test::WeaponRig;

namespace {

// Entry k of the list takes effect at level k + 1. The first entry names no op and counts as an
// addition.
constexpr const char* STEPPED = R"({"id": "w", "stats": {"damage": 10, "cooldown": 2}, "levels": [
    [{"stat": "damage", "value": 2}],
    [{"stat": "damage", "op": "pct", "value": 0.5}],
    [{"stat": "damage", "op": "mul", "value": 2}, {"stat": "cooldown", "op": "pct", "value": -0.25}],
    [{"stat": "damage", "op": "add", "value": 100}]
]})";

}  // namespace

// Steps are grouped by op, not applied in list order. Level 4 gives (10 + 2) x 1.5 x 2 = 36 and a
// cooldown of 2 x 0.75 = 1.5; at level 5 the late +100 still joins the sum before the factors, for
// 112 x 3 = 336.
TEST(WeaponStat, LevelStepsApplyUpToLevelMinusOne) {
    struct Case {
        int64_t level;
        double damage;
        double cooldown;
    };
    // (10 + a) * (1 + p) * m with the first (level - 1) steps.
    const Case cases[] = {
        {1, 10.0, 2.0},
        {2, 12.0, 2.0},
        {3, 18.0, 2.0},
        {4, 36.0, 1.5},
        {5, (10.0 + 102.0) * 1.5 * 2.0, 1.5},
        {9, (10.0 + 102.0) * 1.5 * 2.0, 1.5},  // a shorter list applies all its entries
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        WeaponRig rig;
        // Built without a stat block, so no hero stat scales the numbers.
        auto& w = rig.make(STEPPED, c.level, false);
        EXPECT_DOUBLE_EQ(w.stat("damage"), c.damage);
        EXPECT_DOUBLE_EQ(w.stat("cooldown"), c.cooldown);
    }
}

TEST(WeaponStat, DefaultsAndHeroStats) {
    WeaponRig rig;
    auto& bare = rig.make(R"({"id": "w"})", 1, false);
    EXPECT_DOUBLE_EQ(bare.stat("damage"), 5.0);
    EXPECT_DOUBLE_EQ(bare.stat("cooldown"), 1.0);
    EXPECT_DOUBLE_EQ(bare.stat("amount"), 1.0);
    EXPECT_DOUBLE_EQ(bare.stat("speed"), 150.0);
    EXPECT_DOUBLE_EQ(bare.stat("area"), 1.0);
    EXPECT_DOUBLE_EQ(bare.stat("duration"), 1.0);
    EXPECT_DOUBLE_EQ(bare.stat("pierce"), 0.0);
    EXPECT_DOUBLE_EQ(bare.stat("knockback"), 0.0);
    // A stat that neither the record nor the defaults know reads as zero.
    EXPECT_DOUBLE_EQ(bare.stat("anything"), 0.0);

    rig.stats->set_base(Stat::DAMAGE, 2.0);
    rig.stats->set_base(Stat::PROJ_SPEED, 1.5);
    rig.stats->set_base(Stat::AMOUNT, 2.0);
    rig.stats->set_base(Stat::PIERCE, 1.0);
    rig.stats->set_base(Stat::COOLDOWN, 0.5);
    rig.stats->set_base(Stat::MAX_HP, 500.0);
    // Replaces the weapon behind bare, which must not be used from here on. Damage, speed and
    // cooldown are multiplied by the hero stat (8 x 2, 150 x 1.5, 1 x 0.5), while amount and
    // pierce are added to it (1.5 + 2, 0 + 1).
    auto& w = rig.make(R"({"id": "w", "stats": {"damage": 8, "amount": 1.5, "max_hp": 3}})");
    EXPECT_DOUBLE_EQ(w.stat("damage"), 16.0);
    EXPECT_DOUBLE_EQ(w.stat("speed"), 225.0);
    EXPECT_DOUBLE_EQ(w.stat("amount"), 3.5);
    // The fraction is dropped: 3.5 makes three.
    EXPECT_EQ(w.count(), 3);
    EXPECT_EQ(w.pierce(), 1);
    EXPECT_DOUBLE_EQ(w.stat("cooldown"), 0.5);
    EXPECT_DOUBLE_EQ(w.stat("max_hp"), 3.0);  // not a weapon stat: no hero stat applies
}

TEST(WeaponStat, CacheFollowsLevelUpEvolutionAndHeroStats) {
    WeaponRig rig;
    auto& w = rig.make(STEPPED, 1);
    EXPECT_DOUBLE_EQ(w.stat("damage"), 10.0);
    w.level_up();
    EXPECT_EQ(w.level(), 2);
    EXPECT_DOUBLE_EQ(w.stat("damage"), 12.0);
    // Changed after the weapon has already answered once, so a stale cached 12 would show; the new
    // value is 12 x 3 = 36.
    rig.stats->set_base(Stat::DAMAGE, 3.0);
    EXPECT_DOUBLE_EQ(w.stat("damage"), 36.0);
    w.evolve(fw::test::weapon_def(R"({"id": "v", "stats": {"damage": 1},
        "levels": [[{"stat": "damage", "value": 1}], [{"stat": "damage", "value": 50}]]})"));
    EXPECT_EQ(w.level(), 2);
    EXPECT_EQ(w.id(), "v");
    // (1 + 1) x 3 = 6: the hero's factor still applies, and the +50 would need level 3.
    EXPECT_DOUBLE_EQ(w.stat("damage"), 6.0);  // the evolved record's first step only
}

TEST(WeaponFactory, MakesNamedCombatWeaponsAndHonoursCustomBehaviours) {
    WeaponRig rig;
    // A missing record yields no weapon at all.
    EXPECT_EQ(WeaponFactory::create(nullptr, 1, rig.stats), nullptr);

    // Without a registry the script path is ignored and the built-in weapon is made.
    auto w = WeaponFactory::create(fw::test::weapon_def(R"({"id": "quill", "script_path": "x.lua"})"), 3, rig.stats,
                                   rig.services());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name(), "quill");
    EXPECT_EQ(w->id(), "quill");
    EXPECT_EQ(w->level(), 3);
    EXPECT_EQ(w->stats(), rig.stats);
    EXPECT_NE(dynamic_cast<CombatWeapon*>(w.get()), nullptr);

    struct Custom : WeaponBehavior {
        using WeaponBehavior::WeaponBehavior;
    };
    // Makers are looked up by the record's script path, so the key has to match it exactly.
    WeaponBehaviorRegistry reg;
    reg.makers["x.lua"] = [](const WeaponServices& s) { return std::make_unique<Custom>(s); };
    auto c = WeaponFactory::create(fw::test::weapon_def(R"({"id": "odd", "script_path": "x.lua"})"), 1, rig.stats,
                                   rig.services(), &reg);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<Custom*>(c.get()), nullptr);
    EXPECT_EQ(c->world(), &rig.world);
    // The maker passes only the services, so the name has to come from the factory.
    EXPECT_EQ(c->name(), "odd");
}
