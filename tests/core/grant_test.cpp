/*
 * Checks how a running game hands out rewards and evolves weapons. A test first registers weapons,
 * trinkets and evolutions, then calls `start()`, and then sends rewards through `grant` by type,
 * id and amount. The game keeps the record of what is held, while a hero, if one is set, is told
 * to act on it and takes over some of the announcements. Many tests therefore compare both the
 * record and the events, with and without a hero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_rules_fixture.hpp"
#include "core/trinket_stats.hpp"

namespace fw {
namespace {

using GrantTest = testing::RunRulesTest;
using EvolveTest = testing::RunRulesTest;

// The gains are set after `start()` because starting a run builds a new stat block. Each grant is
// multiplied first and cut to a whole number afterwards, and the events carry running totals: 15
// and then 15 + 37 = 52.
TEST_F(GrantTest, CurrenciesGoThroughTheirGainStats) {
    start();
    game->stats->set_base(Stat::GOLD_GAIN, 1.5);
    game->stats->set_base(Stat::SEED_GAIN, 2.0);
    std::vector<int64_t> gold_totals, seed_totals;
    events.gold_changed.connect([&](int64_t t) { gold_totals.push_back(t); });
    events.seeds_changed.connect([&](int64_t t) { seed_totals.push_back(t); });

    game->grant("gold", "", 10.0);  // 15
    game->grant("stat", "gold");    // 25 x 1.5 = 37.5 -> 37
    game->grant("seeds", "", 3.9);  // 7.8 -> 7
    game->grant("gems", "", 3.9);   // 3, no multiplier and no event
    // 14.9 counts as 14, which is exactly what the first level asks for, so the level goes from 1
    // to 2.
    game->grant("xp", "", 14.9);    // one level
    game->grant("reroll", "", 1.0);
    // Neither an unknown choice nor an unknown type may fail or raise an event, so the event lists
    // below hold nothing from these lines.
    game->grant("stat", "speed");     // unknown stat choice
    game->grant("banana", "x", 5.0);  // unknown type
    game->grant("heal", "", 20.0);    // no hero: nothing to heal

    EXPECT_EQ(gold_totals, (std::vector<int64_t>{15, 52}));
    EXPECT_EQ(seed_totals, (std::vector<int64_t>{7}));
    EXPECT_EQ(game->gems, 3);
    EXPECT_EQ(game->level, 2);
    EXPECT_EQ(game->rerolls_left, 3);
}

// The game does not own its hero and has to notice when it is destroyed. After `reset()` it
// reports null, and the last grant must pass without touching the freed object.
TEST_F(GrantTest, HealsGoToTheHeroWhilstItLives) {
    start();
    auto hero = std::make_unique<testing::FakeHero>();
    game->set_hero(hero.get(), hero.get());
    game->grant("heal", "", 25.0);
    game->grant("stat", "heal");
    EXPECT_EQ(hero->calls, (std::vector<std::string>{"heal:25", "heal:30"}));
    hero.reset();
    EXPECT_EQ(game->hero(), nullptr);
    game->grant("heal", "", 25.0);  // the freed hero is not called
}

// Four different weapons fit. `a` takes two of its three grants, up to its maximum of 2, then `b`,
// `c` and `d` fill the remaining places and `e` is turned away. Raising a held weapon needs no
// free place.
TEST_F(GrantTest, WeaponsLevelUpToTheirMaximumWithinTheCap) {
    weapon("a", 2);
    for (const char* id : {"b", "c", "d", "e"}) weapon(id);
    start();
    std::vector<std::string> added;
    events.weapon_added.connect(
        [&](const std::string& id, int64_t lvl) { added.push_back(id + ":" + std::to_string(lvl)); });

    for (int i = 0; i < 3; ++i) game->grant("weapon", "a");                 // the third is past max_level 2
    game->grant("weapon", "ghost");                                         // not in the catalogue
    for (const char* id : {"b", "c", "d", "e"}) game->grant("weapon", id);  // "e" is a fifth

    EXPECT_EQ(keys(game->weapons), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(game->weapons.get("a").as_int(), 2);
    EXPECT_EQ(added, (std::vector<std::string>{"a:1", "b:1", "c:1", "d:1"})) << "only new weapons are announced";

    // With a hero present the hero creates or levels the weapon and announces it.
    auto hero = std::make_unique<testing::FakeHero>();
    game->set_hero(hero.get(), hero.get());
    // The game still raises the level in its own record, but leaves the announcement to the hero.
    // The fake hero only logs the call, so the number of events stays at 4.
    game->grant("weapon", "b");
    EXPECT_EQ(hero->calls, (std::vector<std::string>{"add_weapon:b"}));
    EXPECT_EQ(game->weapons.get("b").as_int(), 2);
    EXPECT_EQ(added.size(), 4u);
}

// The first modifier list applies at level 1 and the second once for each further level. The
// percentages add up instead of compounding: 1 + 0.1 + 0.05 + 0.05 = 1.2 at level 3.
TEST_F(GrantTest, TrinketsSetTheirStatSourceAtEachLevel) {
    trinket("lens", 3, Var::array({stat_mod(Stat::DAMAGE, "pct", 0.1)}),
            Var::array({stat_mod(Stat::DAMAGE, "pct", 0.05)}));
    for (const char* id : {"t2", "t3", "t4", "t5"}) trinket(id);
    start();
    std::vector<std::string> added;
    int changed = 0;
    events.trinket_added.connect(
        [&](const std::string& id, int64_t lvl) { added.push_back(id + ":" + std::to_string(lvl)); });
    events.stats_changed.connect([&] { ++changed; });

    game->grant("trinket", "lens");
    EXPECT_DOUBLE_EQ(game->stats->get_stat(Stat::DAMAGE), 1.1);
    game->grant("trinket", "lens");
    game->grant("trinket", "lens");
    game->grant("trinket", "lens");  // past max_level 3
    EXPECT_EQ(game->trinkets.get("lens").as_int(), 3);
    EXPECT_DOUBLE_EQ(game->stats->get_stat(Stat::DAMAGE), 1.2);
    // The source holds one modifier from the first level and two from the later ones. The fourth
    // grant, past the maximum, adds none and raises no change event, hence 3 for both.
    EXPECT_EQ(game->stats->source("trinket:lens").size(), 3u);
    EXPECT_EQ(changed, 3);

    // `lens` already takes one of the four places, so `t5` is refused. It must not leave a stat
    // source behind either, or its bonus would apply without the trinket being held.
    for (const char* id : {"t2", "t3", "t4", "t5"}) game->grant("trinket", id);
    EXPECT_EQ(keys(game->trinkets), (std::vector<std::string>{"lens", "t2", "t3", "t4"}));
    EXPECT_FALSE(game->stats->has_source("trinket:t5"));
    EXPECT_EQ(added, (std::vector<std::string>{"lens:1", "t2:1", "t3:1", "t4:1"}));
}

// The limit of three counts critters from before and after the hero arrives. `c1` joins without a
// hero and is announced by the game; `c2` and `c3` are passed to the hero; `c4` reaches neither
// the list nor the hero.
TEST_F(GrantTest, CrittersJoinOnceUpToThree) {
    for (const char* id : {"c1", "c2", "c3", "c4"}) critter(id);
    start();
    std::vector<std::string> added;
    events.critter_added.connect([&](const std::string& id) { added.push_back(id); });
    game->grant("critter", "c1");
    game->grant("critter", "c1");     // held
    game->grant("critter", "ghost");  // not in the catalogue

    auto hero = std::make_unique<testing::FakeHero>();
    game->set_hero(hero.get(), hero.get());
    game->grant("critter", "c2");
    game->grant("critter", "c3");
    game->grant("critter", "c4");  // a fourth

    EXPECT_EQ(game->critters.size(), 3u);
    EXPECT_EQ(added, (std::vector<std::string>{"c1"})) << "with a hero, the hero announces its critters";
    EXPECT_EQ(hero->calls, (std::vector<std::string>{"add_critter:c2", "add_critter:c3"}));
}

// An evolution needs the weapon at its maximum level and the matching trinket. If the weapon names
// an evolution, only that one counts, so `wand` with the gem gets nothing although `evo_other`
// would match. `staff` names none, so its trinket picks between the two.
TEST_F(EvolveTest, ConditionsOfAnEvolution) {
    weapon("wand", 3, "evo_named");
    weapon("staff", 3);
    weapon("wand_x", 1);
    weapon("staff_x", 2);
    trinket("ring");
    trinket("gem");
    evolution("evo_named", "wand", "ring", "wand_x");
    evolution("evo_other", "wand", "gem", "never");  // not a candidate: wand names its own
    evolution("evo_staff_a", "staff", "ring", "staff_x");
    evolution("evo_staff_b", "staff", "gem", "staff_y");
    start();

    struct Case {
        const char* weapon;
        int64_t level;
        const char* trinket;
        const char* expect;
    };
    const Case cases[] = {
        {"wand", 2, "ring", ""},  // below its maximum
        {"wand", 3, "", ""},      // no trinket
        {"wand", 3, "gem", ""},   // the named evolution wants the ring
        {"wand", 3, "ring", "wand_x"},
        {"staff", 3, "gem", "staff_y"},  // without a named one, any that matches
        {"staff", 3, "ring", "staff_x"},
        {"ghost", 9, "ring", ""},  // not in the catalogue
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + "/" + c.trinket);
        // Both collections are replaced for each case, so nothing carries over from the previous
        // one.
        game->weapons = Var::dict({{c.weapon, c.level}});
        game->trinkets = Var::dict();
        if (*c.trinket) game->trinkets[c.trinket] = 1;
        EXPECT_EQ(game->can_evolve(c.weapon), c.expect);
    }
}

// The old weapon is removed and the new one added at the end, so the order becomes `bow`, `wand_x`
// instead of `wand_x` taking the first place. It starts at its own maximum, 2, not at the level
// the old weapon had reached.
TEST_F(EvolveTest, TheEvolvedWeaponTakesTheEndOfTheOrderAtItsMaximum) {
    weapon("wand", 3);
    weapon("bow");
    weapon("wand_x", 2);
    trinket("ring");
    evolution("e", "wand", "ring", "wand_x");
    start();
    game->grant("weapon", "wand");
    game->grant("weapon", "bow");
    game->grant("trinket", "ring");
    std::vector<std::string> evolved;
    events.weapon_evolved.connect([&](const std::string& a, const std::string& b) { evolved.push_back(a + ">" + b); });

    game->evolve("wand");  // level 1 of 3: nothing
    EXPECT_TRUE(evolved.empty());
    game->grant("weapon", "wand");
    game->grant("weapon", "wand");

    // The hero is set only now, so its log holds the evolution and none of the earlier grants.
    auto hero = std::make_unique<testing::FakeHero>();
    game->set_hero(hero.get(), hero.get());
    game->evolve("wand");
    EXPECT_EQ(keys(game->weapons), (std::vector<std::string>{"bow", "wand_x"}));
    EXPECT_EQ(game->weapons.get("wand_x").as_int(), 2);
    // Unlike a new weapon, an evolution is announced by the game even when a hero is present.
    EXPECT_EQ(evolved, (std::vector<std::string>{"wand>wand_x"}));
    EXPECT_EQ(hero->calls, (std::vector<std::string>{"evolve:wand>wand_x"}));
    EXPECT_TRUE(game->can_evolve("wand_x").empty());
    // An evolved weapon is already at its maximum, so offering it again would give the player a
    // choice with no effect.
    for (const std::string& id : ids(game->offer_pool("weapon"))) EXPECT_NE(id, "wand_x");
}

}  // namespace
}  // namespace fw
