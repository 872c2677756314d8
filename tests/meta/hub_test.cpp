/*
 * Checks what the player buys or unlocks between runs: hub building levels, talent nodes and
 * heroes. All tests share one small catalogue, written and booted in SetUp(), and differ in the
 * gold, gems, kills or flags they put into the profile. Most steps try a purchase that must fail,
 * supply what was missing and try again. Balances are compared as well, because a refused purchase
 * must not cost anything.
 */
#include <string>
#include <vector>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

class MetaHub : public MetaFixture {
protected:
    void SetUp() override {
        // The records are chosen so that one condition at a time can fail. The gate needs the bed
        // at level 2, and the bunny's "vigor" node is free, so only the locked hero can stand in
        // its way.
        write("hub_buildings/b.json", R"([
            {"id": "bed", "levels": [{"cost": 100}, {"cost": 200}]},
            {"id": "gate", "category": "unlocks", "levels": [
                {"cost": 50, "requires": {"bed": 2}, "unlock": {"hero": "bunny", "decor": "mushrooms"}}]}])");
        write("heroes/h.json", R"([
            {"id": "hedgehog", "tree": [{"id": "vigor", "parent": "", "cost": 200},
                                        {"id": "might", "parent": "vigor", "cost": 400}]},
            {"id": "bunny", "unlock": {"type": "gold", "cost": 1500}, "tree": [{"id": "vigor", "cost": 0}]},
            {"id": "fox", "unlock": {"type": "gems", "cost": 60}},
            {"id": "owl", "unlock": {"type": "achievement", "id": "boss_slayer"}},
            {"id": "mouse", "unlock": {"type": "bestiary", "id": "grumble", "cost": 3}},
            {"id": "odd", "unlock": {"type": "riddle"}}])");
        boot();
    }
};

TEST_F(MetaHub, UpgradesSpendGoldAndStopAtTheLastLevel) {
    std::vector<std::pair<std::string, int64_t>> bought;
    events.hub_upgrade_bought.connect([&](const std::string& id, int64_t lv) { bought.emplace_back(id, lv); });
    // 250 pays for the first level and leaves 150. Another 50 makes exactly the 200 for the
    // second, so a balance equal to the price is enough.
    save->add_currency("gold", 250);
    EXPECT_EQ(meta->hub_next_level("bed").get("cost").as_int(), 100);
    EXPECT_TRUE(meta->buy_hub_upgrade("bed"));
    EXPECT_FALSE(meta->can_buy_hub_upgrade("bed"));  // 150 left, 200 needed
    EXPECT_FALSE(meta->buy_hub_upgrade("bed"));
    save->add_currency("gold", 50);
    EXPECT_TRUE(meta->buy_hub_upgrade("bed"));
    EXPECT_EQ(save->hub_level("bed"), 2);
    EXPECT_EQ(save->get_currency("gold"), 0);

    save->add_currency("gold", 1000);
    // At the last level the next one reads as empty, and ample gold does not help.
    EXPECT_TRUE(meta->hub_next_level("bed").empty());
    EXPECT_FALSE(meta->can_buy_hub_upgrade("bed"));
    EXPECT_FALSE(meta->buy_hub_upgrade("bed"));
    EXPECT_FALSE(meta->buy_hub_upgrade("no_such_building"));
    EXPECT_EQ(save->get_currency("gold"), 1000);
    // Two purchases were made, so the refused attempts in between were not counted.
    EXPECT_EQ(save->stat_get("hub_upgrades"), 2);
    EXPECT_EQ(save->stat_get("hub_max_level"), 2);
    EXPECT_EQ(bought, (std::vector<std::pair<std::string, int64_t>>{{"bed", 1}, {"bed", 2}}));
}

TEST_F(MetaHub, RequirementsAndLevelUnlocks) {
    save->add_currency("gold", 10'000);
    Var hub = profile()["hub"];
    // The level is written directly, so no gold is spent and no upgrade is counted. With 10000
    // gold at hand, the requirement is what blocks the gate.
    hub["bed"] = 1;
    EXPECT_FALSE(meta->can_buy_hub_upgrade("gate"));
    EXPECT_FALSE(meta->buy_hub_upgrade("gate"));
    EXPECT_EQ(save->get_currency("gold"), 10'000);

    hub["bed"] = 2;
    EXPECT_TRUE(meta->buy_hub_upgrade("gate"));
    // The gate's level unlocks the bunny without a call to try_unlock_hero(). The unlock is
    // recorded both as a hero and under "unlocks".
    EXPECT_TRUE(save->is_hero_unlocked("bunny"));
    EXPECT_TRUE(at("unlocks/hero:bunny").as_bool());
    EXPECT_TRUE(at("unlocks/decor:mushrooms").as_bool());
}

TEST_F(MetaHub, TalentNodesNeedTheirParentAnUnlockedHeroAndGold) {
    std::vector<std::string> nodes;
    events.tree_node_bought.connect([&](const std::string& h, const std::string& n) { nodes.push_back(h + "/" + n); });
    // 600 is exactly 200 + 400. The first refusal of "might" is therefore about its missing
    // parent, and the final balance of 0 shows that the refused attempts cost nothing.
    save->add_currency("gold", 600);
    EXPECT_FALSE(meta->can_buy_tree_node("hedgehog", "might"));  // parent not bought
    EXPECT_FALSE(meta->can_buy_tree_node("hedgehog", "nope"));
    EXPECT_FALSE(meta->can_buy_tree_node("ghost", "vigor"));
    EXPECT_FALSE(meta->buy_tree_node("bunny", "vigor"));  // locked hero
    EXPECT_TRUE(meta->buy_tree_node("hedgehog", "vigor"));
    EXPECT_FALSE(meta->buy_tree_node("hedgehog", "vigor"));  // already bought
    EXPECT_TRUE(meta->buy_tree_node("hedgehog", "might"));
    EXPECT_EQ(save->get_currency("gold"), 0);
    EXPECT_TRUE(save->has_tree_node("hedgehog", "might"));
    EXPECT_EQ(save->stat_get("tree_nodes"), 2);
    EXPECT_EQ(nodes, (std::vector<std::string>{"hedgehog/vigor", "hedgehog/might"}));
}

TEST_F(MetaHub, HeroUnlockConditions) {
    EXPECT_EQ(meta->hero_unlock_progress("ghost"), json(R"({"type": "none", "done": false})"));
    // An unlocked hero gives true as well, so the result means that the hero is available, not
    // that this call unlocked it.
    EXPECT_TRUE(meta->try_unlock_hero("hedgehog"));  // already unlocked

    // One gem short of 60 must leave the balance untouched, and the exact price must then be taken
    // once.
    save->add_currency("gems", 59);
    const Var fox = meta->hero_unlock_progress("fox");
    EXPECT_EQ(fox.get("have").as_int(), 59);
    EXPECT_EQ(fox.get("need").as_int(), 60);
    EXPECT_FALSE(meta->try_unlock_hero("fox"));
    EXPECT_EQ(save->get_currency("gems"), 59);
    save->add_currency("gems", 1);
    EXPECT_TRUE(meta->try_unlock_hero("fox"));
    EXPECT_EQ(save->get_currency("gems"), 0);
    EXPECT_TRUE(meta->try_unlock_hero("fox"));  // nothing spent the second time

    EXPECT_FALSE(meta->try_unlock_hero("owl"));
    Var ach = profile()["achievements"];
    // Setting the flag by hand meets the owl's condition without going through the achievement
    // check.
    ach["boss_slayer"] = true;
    EXPECT_TRUE(meta->try_unlock_hero("owl"));

    // For a bestiary condition "cost" is the number of kills needed. Two of three are not enough,
    // and the third kill makes the unlock possible.
    for (int i = 0; i < 2; ++i) events.enemy_killed.emit(i, "grumble", Vec2{}, "");
    EXPECT_EQ(meta->hero_unlock_progress("mouse").get("have").as_int(), 2);
    EXPECT_FALSE(meta->try_unlock_hero("mouse"));
    events.enemy_killed.emit(9, "grumble", Vec2{}, "");
    EXPECT_TRUE(meta->try_unlock_hero("mouse"));

    EXPECT_FALSE(meta->try_unlock_hero("odd"));  // an unknown kind of condition is never met
}

}  // namespace
}  // namespace fw::meta_test
