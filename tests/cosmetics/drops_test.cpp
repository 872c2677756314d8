/*
 * Drives the random cosmetic drops both by direct calls and by the run_started and run_ended
 * events. What came of a run is read back through run_drops() and pity(), with gold, toasts and
 * change kinds as side evidence. A run_started event opens a fresh list, so a loop over many runs
 * emits it before each run_ended. The fixture seeds the service, and boot() stands in for a
 * restart wherever persistence is checked.
 */
#include <map>

#include "cosmetics/catalog.hpp"
#include "cosmetics_fixture.hpp"

namespace fw::cosmetics_test {

namespace cat = cosmetic_catalog;

TEST(CosmeticDropPick, EveryDrawPicksByWeightOverTheWholeRange) {
    std::map<std::string, int> hits;
    for (int64_t x = 1; x <= 1020; ++x) ++hits[Cosmetics::pick_for(x)];
    int items = 0;
    for (const CosmeticItem& it : cat::items()) {
        if (it.src != CosmeticSource::DROP) continue;
        ++items;
        // Indexing inserts a zero for an id that was never drawn, so the size check below can only
        // fail on a pick that is not a drop item of the catalog.
        EXPECT_EQ(hits[it.id], cat::rarity(it.rarity).weight) << it.id;
    }
    EXPECT_EQ(items, 33);
    EXPECT_EQ(hits.size(), 33u);
    EXPECT_EQ(Cosmetics::pick_for(1), "frame_drop_vine");
    // The first item has weight 60 and so owns draws 1 to 60; draw 61 is the next item's first.
    EXPECT_EQ(Cosmetics::pick_for(60), "frame_drop_vine");
    EXPECT_EQ(Cosmetics::pick_for(61), "frame_drop_pebble");
    EXPECT_EQ(Cosmetics::pick_for(1020), "pet_drop_moon");
    EXPECT_EQ(Cosmetics::drop_chance("dragon"), 0.0);
}

TEST_F(CosmeticsFixture, NewDropsAndDuplicates) {
    EXPECT_EQ(cos->give_drop("not_an_item"), "");
    EXPECT_TRUE(cos->run_drops().empty());

    EXPECT_EQ(cos->give_drop("hat_drop_flower"), "hat_drop_flower");
    EXPECT_TRUE(cos->owns("hat_drop_flower"));
    EXPECT_EQ(changes, (std::vector<std::string>{"hat"}));
    EXPECT_EQ(toasts.back(), "Rare drop! Flower Crown Hat");

    // Read after the hat and before the two moons: the first moon pays nothing, the second turns
    // into 1000 gold.
    const int64_t gold = save->get_currency("gold");
    cos->give_drop("pet_drop_moon");
    cos->give_drop("pet_drop_moon");
    EXPECT_EQ(save->get_currency("gold"), gold + 1000);
    EXPECT_EQ(toasts.back(), "Duplicate Little Moon -> +1000 gold");
    // rfind with position 0 matches at the start only, which makes this a "starts with" test.
    for (const auto& t : toasts) EXPECT_EQ(t.rfind("Unlocked", 0), std::string::npos) << t;

    const auto& d = cos->run_drops();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].id, "hat_drop_flower");
    EXPECT_FALSE(d[0].dup);
    EXPECT_EQ(d[0].gold, 0);
    EXPECT_EQ(d[1].rarity, "legendary");
    EXPECT_FALSE(d[1].dup);
    EXPECT_TRUE(d[2].dup);
    EXPECT_EQ(d[2].gold, 1000);

    events.run_started.emit("fox", "normal", 1);
    EXPECT_TRUE(cos->run_drops().empty());
}

TEST_F(CosmeticsFixture, RollChancesPerSource) {
    const std::pair<const char*, double> sources[] = {{"boss", 0.15}, {"miniboss", 0.05}, {"chest", 0.03}};
    for (const auto& [source, chance] : sources) {
        int drops = 0;
        const int N = 4000;
        for (int i = 0; i < N; ++i) drops += cos->roll_drop(source).empty() ? 0 : 1;
        // At 0.15 the standard deviation over 4000 rolls is about 0.0056, so 0.02 leaves some
        // three and a half of them.
        EXPECT_NEAR(drops / double(N), chance, 0.02) << source;
    }
    for (int i = 0; i < 200; ++i) EXPECT_EQ(cos->roll_drop("elsewhere"), "");
}

// Pity over many runs: every run end either drops (pity back to 0) or raises
// the pity by exactly one; the tenth dropless run always drops.
TEST_F(CosmeticsFixture, PityNeverLetsTenRunsEndEmpty) {
    int longest = 0, streak = 0, raised = 0;
    for (int run = 0; run < 600; ++run) {
        events.run_started.emit("fox", "normal", run);
        const int64_t before = cos->pity();
        events.run_ended.emit(Var::dict());
        if (cos->run_drops().empty()) {
            EXPECT_EQ(cos->pity(), before + 1);
            ++raised;
            longest = std::max(longest, ++streak);
        } else {
            EXPECT_EQ(cos->pity(), 0);
            if (before == 9) {
                EXPECT_EQ(streak, 9);
            }
            streak = 0;
        }
        // Written at every run end, so a quit right after keeps it.
        EXPECT_FALSE(save->is_dirty());
    }
    // Nine is both the ceiling and proof that the forced tenth run was reached.
    EXPECT_EQ(longest, 9);
    EXPECT_GT(raised, 0);
}

TEST_F(CosmeticsFixture, PitySurvivesARestart) {
    cos->state()["pity"] = 9;
    save->save_profile();
    boot(7);
    EXPECT_EQ(cos->pity(), 9);
    events.run_started.emit("fox", "normal", 1);
    events.run_ended.emit(Var::dict());
    ASSERT_EQ(cos->run_drops().size(), 1u);
    // Copied, because boot() destroys the service that holds the list.
    const std::string dropped = cos->run_drops()[0].id;
    boot(8);
    EXPECT_EQ(cos->pity(), 0);
    EXPECT_TRUE(cos->owns(dropped));
}

TEST_F(CosmeticsFixture, AnEarlierDropLeavesTheEndOfRunDropToChance) {
    int extra = 0;
    const int N = 1000;
    for (int i = 0; i < N; ++i) {
        events.run_started.emit("fox", "normal", i);
        cos->state()["pity"] = 9;
        cos->give_drop("frame_drop_vine");
        events.run_ended.emit(Var::dict());
        EXPECT_EQ(cos->pity(), 0);
        extra += cos->run_drops().size() > 1 ? 1 : 0;
    }
    // Pity 9 would force a drop, yet only about 6% of runs add a second entry to the given one.
    EXPECT_NEAR(extra / double(N), 0.06, 0.025);
}

}  // namespace fw::cosmetics_test
