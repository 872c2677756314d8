/*
 * Checks how stored experience becomes a hero level, and how that level joins the other sources of
 * a player's stats. Levels are not set anywhere here: they are worked out from the total under
 * "hero_xp", so the tests write totals straight into the profile or add to them through meta. The
 * stats tests then combine hero records, hub buildings, talent nodes and levels, and compare the
 * block with sums done by hand.
 */
#include <string>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

class MetaHeroLevels : public MetaFixture {};

TEST_F(MetaHeroLevels, ExperienceNeededPerLevel) {
    const struct { int64_t level, need; } needs[] = {{1, 80}, {2, 211}, {3, 372}, {10, 2009}, {29, 8921}, {30, 9355}};
    for (const auto& n : needs) EXPECT_EQ(Meta::hero_xp_needed(n.level), n.need) << "level " << n.level;

    // Adds up the steps from level 1 to 29. The result, 112284, is the total at which level 30
    // begins and is used as the cap in the tests below.
    int64_t to_cap = 0;
    for (int64_t level = 1; level < Meta::HERO_MAX_LEVEL; ++level) to_cap += Meta::hero_xp_needed(level);
    EXPECT_EQ(to_cap, 112284);
}

TEST_F(MetaHeroLevels, LevelAndProgressAtTheBoundaries) {
    // The rows sit on both sides of a border: 79 is one short of level 2, and 80 starts it with
    // nothing towards the next 211. At 112283 the last step holds 8920 of 8921.
    const struct {
        int64_t total, level, into, need;
    } cases[] = {
        {0, 1, 0, 80},         {79, 1, 79, 80},
        {80, 2, 0, 211},       {112283, 29, 8920, 8921},
        {112284, 30, 0, 9355}, {200000, 30, 200000 - 112284, 9355},  // past the cap the remainder keeps growing
    };
    boot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        Var xp = profile()["hero_xp"];
        xp["fox"] = c.total;
        EXPECT_EQ(meta->hero_level("fox"), c.level);
        const auto [into, need] = meta->hero_xp_progress("fox");
        EXPECT_EQ(into, c.into);
        EXPECT_EQ(need, c.need);
    }
}

TEST_F(MetaHeroLevels, StoredExperienceOfTheWrongTypeIsAbsent) {
    boot();
    Var xp = profile()["hero_xp"];
    // Text that looks like a number is not converted. It reads as 0, so adding 80 gives a total of
    // 80 and one level, and the stored text is replaced.
    xp["fox"] = "90000";
    EXPECT_EQ(meta->hero_level("fox"), 1);
    EXPECT_EQ(meta->add_hero_xp("fox", 80), 1);
    EXPECT_EQ(at("hero_xp/fox").as_int(), 80);
}

TEST_F(MetaHeroLevels, AddingExperienceReturnsLevelsGained) {
    boot();
    EXPECT_EQ(meta->add_hero_xp("owl", 79), 0);
    // The 1 completes the first 80, and 211 and 372 then fill levels 2 and 3 exactly. One call can
    // therefore gain several levels.
    EXPECT_EQ(meta->add_hero_xp("owl", 1 + 211 + 372), 3);  // 1 -> 4
    EXPECT_EQ(meta->hero_level("owl"), 4);
    EXPECT_EQ(meta->add_hero_xp("owl", 0), 0);
    EXPECT_EQ(meta->add_hero_xp("owl", -500), 0);
    EXPECT_EQ(meta->hero_level("owl"), 4);
    EXPECT_TRUE(save->is_dirty());
    // From level 4 to the cap of 30 is 26 levels, however much is added.
    EXPECT_EQ(meta->add_hero_xp("owl", 10'000'000), 26);  // stops at the cap
    EXPECT_EQ(meta->hero_level("owl"), 30);
}

TEST_F(MetaHeroLevels, LevelBonusGrowsWithLevel) {
    boot();
    const Var fresh = meta->hero_level_mods("bee");
    EXPECT_DOUBLE_EQ(fresh.at(0).get("value").as_real(), 0.0);
    Var xp = profile()["hero_xp"];
    xp["bee"] = 112284;
    const Var capped = meta->hero_level_mods("bee");
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_EQ(capped.at(0).get("stat").as_string(), "max_hp");
    EXPECT_EQ(capped.at(0).get("op").as_string(), "pct");
    // Level 1 gives no bonus, so level 30 counts 29 steps: 29 x 0.03 for health and 29 x 0.02 for
    // damage.
    EXPECT_NEAR(capped.at(0).get("value").as_real(), 0.87, 1e-12);
    EXPECT_EQ(capped.at(1).get("stat").as_string(), "damage");
    EXPECT_NEAR(capped.at(1).get("value").as_real(), 0.58, 1e-12);
}

class MetaStats : public MetaFixture {};

TEST_F(MetaStats, BuildPlayerStatsCombinesEverySource) {
    // The "unbought" node would multiply health by 9, so counting nodes the player does not own
    // would show at once in the result.
    write("heroes/fox.json", R"({"id": "fox", "base_stats": {"max_hp": 120},
        "tree": [{"id": "root", "parent": "", "cost": 0, "mods": [{"stat": "max_hp", "op": "add", "value": 5}]},
                 {"id": "unbought", "parent": "root", "mods": [{"stat": "max_hp", "op": "mul", "value": 9}]}]})");
    write("hub_buildings/b.json", R"([
        {"id": "bed", "levels": [{"mods": [{"stat": "max_hp", "op": "add", "value": 10}]},
                                  {"mods": [{"stat": "max_hp", "op": "add", "value": 10}]},
                                  {"mods": [{"stat": "max_hp", "op": "add", "value": 10}]}]},
        {"id": "lamp", "category": "decor", "levels": [{"mods": [{"stat": "max_hp", "op": "pct", "value": 0.1}]}]},
        {"id": "wall", "levels": [{"mods": [{"stat": "armor", "op": "add", "value": 1}]}]}])");
    boot();
    Var hub = profile()["hub"];
    hub["bed"] = 2;
    hub["lamp"] = 1;
    hub["wall"] = 7;  // more than its levels: counts its one level
    save->unlock_hero("fox");
    // The hero has to be unlocked first, since nodes of locked heroes cannot be bought. The root
    // costs 0, so no gold is needed.
    ASSERT_TRUE(meta->buy_tree_node("fox", "root"));
    Var xp = profile()["hero_xp"];
    xp["fox"] = 80 + 211;  // level 3

    StatBlockRef stats = meta->build_player_stats("fox");
    EXPECT_EQ(stats->source_names(), (std::vector<std::string>{"hub", "tree", "herolevel"}));
    // (120 + 10 + 10 + 5) x (1 + 0.1 + 0.06)
    EXPECT_NEAR(stats->get_stat("max_hp"), 145 * 1.16, 1e-9);
    EXPECT_DOUBLE_EQ(stats->get_stat("armor"), 1.0);
    EXPECT_DOUBLE_EQ(stats->get_stat("move_speed"), 80.0);  // untouched default

    // A fresh block each time: changing one leaves the next alone.
    stats->set_base("armor", 50);
    EXPECT_DOUBLE_EQ(meta->build_player_stats("fox")->get_stat("armor"), 1.0);
}

TEST_F(MetaStats, UnknownHeroGetsDefaultsWithGardenAndLevel) {
    write("hub_buildings/b.json",
          R"({"id": "bed", "levels": [{"mods": [{"stat": "max_hp", "op": "add", "value": 10}]}]})");
    boot();
    Var hub = profile()["hub"];
    hub["bed"] = 1;
    Var xp = profile()["hero_xp"];
    xp["ghost"] = 80;  // level 2: +3 % health

    // With no hero record the default health of 100 is used, the bed adds 10 and level 2 adds 3 %.
    // There is no talent source.
    StatBlockRef stats = meta->build_player_stats("ghost");
    EXPECT_TRUE(meta->tree_mods("ghost").empty());
    EXPECT_NEAR(stats->get_stat("max_hp"), 110 * 1.03, 1e-9);
}

}  // namespace
}  // namespace fw::meta_test
