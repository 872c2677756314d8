/*
 * Checks what a container costs, what it drops and how the drops reach the run. A test first
 * writes small container, loot table and item entries into the catalogue, then calls start(), and
 * after that sets stats or the opened count and asks game for a price or opens a container.
 * open_container rolls the loot, grants it, and announces the same record that it returns. Unknown
 * containers and tables with no usable entry give fallback loot instead of failing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/run_rules_fixture.hpp"

namespace fw {
namespace {

class ContainerTest : public testing::RunRulesTest {
protected:
    void container(const std::string& id, int64_t base, double growth, const std::string& table) {
        data->defs["containers"].put(from_dict<ContainerDef>(
            Var::dict({{"id", id}, {"base_cost", base}, {"cost_growth", growth}, {"loot_table", table}})));
    }
    // Entries are passed as loose records, so a test can leave out weight, id or min_stage.
    void table(const std::string& id, int64_t rolls, Var entries) {
        data->defs["loot_tables"].put(
            from_dict<LootTable>(Var::dict({{"id", id}, {"rolls", rolls}, {"entries", entries}})));
    }
    // A set drops repeats, so callers learn which kinds of loot came up, not how often.
    static std::set<std::string> types(const Var& loot) {
        std::set<std::string> out;
        for (const Var& l : loot.as_array()) out.insert(l.get("type").as_string());
        return out;
    }
};

TEST_F(ContainerTest, PricesGrowWithEveryContainerOpened) {
    start();
    std::vector<int64_t> prices;
    for (int64_t n = 0; n < 8; ++n) {
        game->containers_opened = n;
        prices.push_back(game->container_cost());  // an unknown kind prices as the default pod
    }
    // The price is 10 x 1.25^n, rounded once at the end. Growing the rounded price instead would
    // drift: 20 x 1.25 is 25, while 10 x 1.25^4 is 24.4 and gives 24.
    EXPECT_EQ(prices, (std::vector<int64_t>{10, 13, 16, 20, 24, 31, 38, 48}));

    // The discount counts up to 80 %.
    game->containers_opened = 0;
    // A quarter off 10 is 7.5, which rounds to 8. A discount of 3.0 is held at 0.8 and gives 2,
    // and a negative one counts as none, so it cannot raise the price.
    for (auto [discount, price] :
         {std::pair{0.25, int64_t{8}}, {0.8, int64_t{2}}, {3.0, int64_t{2}}, {-1.0, int64_t{10}}}) {
        game->stats->set_base(Stat::CONTAINER_DISCOUNT, discount);
        EXPECT_EQ(game->container_cost("pod"), price) << discount;
    }
}

TEST_F(ContainerTest, PricesSaturateAndNeverFallBelowOne) {
    container("steep", 1000, 50.0, "");
    container("free", 0, 2.0, "");
    start();
    game->containers_opened = 20;  // 1000 x 50^20 is far past any whole number
    // Converting a real beyond the int64_t range is undefined in C++, so the limit has to be
    // applied before the conversion.
    EXPECT_EQ(game->container_cost("steep"), std::numeric_limits<int64_t>::max());
    game->containers_opened = 5000;  // 50^5000 is infinite as a real
    EXPECT_EQ(game->container_cost("steep"), std::numeric_limits<int64_t>::max());
    // Zero times infinity is NaN, and ordinary comparisons with NaN are false, so this case is not
    // covered by a simple lower bound on the price.
    EXPECT_EQ(game->container_cost("free"), 1) << "0 x infinity still costs 1";
    game->containers_opened = 3;
    EXPECT_EQ(game->container_cost("free"), 1);
}

TEST_F(ContainerTest, LootComesFromTheTableEntriesAllowedAtThisStage) {
    container("chest", 20, 1.0, "loot_chest");
    // At stage 1 the gems entry is shut out by min_stage, so the three rolls must be gold whatever
    // the random numbers are.
    table("loot_chest", 3,
          Var::array({Var::dict({{"type", "gold"}, {"min", 5}, {"max", 3}}),  // max below min reads as min
                      Var::dict({{"type", "gems"}, {"weight", 50.0}, {"min_stage", 2}})}));
    start();
    game->stats->set_base(Stat::GOLD_GAIN, 2.0);
    int64_t announced_cost = -1;
    Var announced;
    events.container_opened.connect([&](const std::string& id, int64_t cost, const Var& loot) {
        EXPECT_EQ(id, "chest");
        announced_cost = cost;
        announced = loot;
    });

    const Var loot = game->open_container("chest");
    ASSERT_EQ(loot.size(), 3u);
    for (const Var& l : loot.as_array()) {
        EXPECT_EQ(l.get("type").as_string(), "gold");
        EXPECT_EQ(l.get("amount").as_real(), 5.0);
    }
    // Three rolls of 5, doubled by the gold gain, make 30. The loot record still says 5 per roll,
    // the amount before the gain.
    EXPECT_EQ(game->gold, 30) << "each roll is granted through the gold gain";
    EXPECT_EQ(announced_cost, 20);
    EXPECT_TRUE(announced.same_object(loot));

    // From stage 2 the heavy gems entry joins.
    game->next_stage();
    EXPECT_TRUE(types(game->open_container("chest")).count("gems"));
}

TEST_F(ContainerTest, FallbackLootWithoutATableOrWithoutCandidates) {
    container("late", 20, 1.0, "loot_late");
    table("loot_late", 4, Var::array({Var::dict({{"type", "gems"}, {"min_stage", 5}})}));
    start();
    const std::set<std::string> fallback = {"gold", "seeds", "heal", "weapon", "trinket"};

    std::set<std::string> seen;
    // 40 rounds of one roll plus four make 200 rolls, so that seeds and heal are bound to show up
    // in practice.
    for (int i = 0; i < 40; ++i) {
        const Var loot = game->open_container("nowhere");  // not in the catalogue: one roll
        ASSERT_EQ(loot.size(), 1u);
        seen.merge(types(loot));
        const Var late = game->open_container("late");  // no candidate at stage 1: the table's rolls
        ASSERT_EQ(late.size(), 4u);
        seen.merge(types(late));
    }
    for (const std::string& t : seen) EXPECT_TRUE(fallback.count(t)) << t;
    EXPECT_TRUE(seen.count("seeds") && seen.count("heal"));
}

TEST_F(ContainerTest, RandomItemsComeFromTheOfferPool) {
    container("box", 10, 1.0, "loot_box");
    table("loot_box", 1, Var::array({Var::dict({{"type", "trinket"}, {"id", "random"}})}));
    // Five trinkets with a maximum of 1 meet a limit of four held. The first four opens must
    // therefore give four different ones, and the fifth trinket is not offered even though it was
    // never taken.
    for (const char* id : {"t1", "t2", "t3", "t4", "t5"}) trinket(id, 1);
    start();
    game->stats->set_base(Stat::GOLD_GAIN, 1.5);

    std::set<std::string> got;
    for (int i = 0; i < 4; ++i) {
        const Var loot = game->open_container("box");
        ASSERT_EQ(loot.at(0).get("type").as_string(), "trinket");
        got.insert(loot.at(0).get("id").as_string());
    }
    EXPECT_EQ(got.size(), 4u) << "a held trinket at its maximum is not drawn again";
    EXPECT_EQ(game->trinkets.size(), 4u);

    // Four trinkets at their maximum: nothing left to draw, so 10 gold instead.
    const Var loot = game->open_container("box");
    EXPECT_EQ(loot.at(0).get("type").as_string(), "gold");
    EXPECT_EQ(loot.at(0).get("amount").as_real(), 10.0);
    // The 10 gold also passes through the gain of 1.5, so 15 arrives while the loot says 10.
    EXPECT_EQ(game->gold, 15);
}

TEST_F(ContainerTest, TheSameSeedOpensTheSameLoot) {
    weapon("w1");
    weapon("w2");
    start(4242);
    const std::string first = game->open_container("pod").dump() + game->open_container("pod").dump();
    // Starting again must restore the random sequence and also clear what the first run gained,
    // since held items change what can be drawn. Opening twice checks that the sequence still
    // agrees after the first container.
    start(4242);
    EXPECT_EQ(game->open_container("pod").dump() + game->open_container("pod").dump(), first);
}

}  // namespace
}  // namespace fw
