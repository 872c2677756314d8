/*
 * Checks the cosmetics from the fixed item table up to a player's profile. The first tests read
 * the table itself; the fixture ones go through `cos`, which works out ownership, equipment and
 * placed decor from the profile held by `save`, with `changes` and `toasts` recording what it
 * announces. Var objects taken from the profile are shared handles, so a test grants an item or
 * sets a stat by writing into them, then calls `cos` or emits an event to see the effect. The last
 * test compares the table with the packaged id list.
 */
#include "cosmetics/catalog.hpp"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cosmetics_fixture.hpp"

namespace fw::cosmetics_test {

namespace cat = cosmetic_catalog;

TEST(CosmeticCatalog, CountsByKindSourceAndRarityInTableOrder) {
    std::map<std::string, int> kinds, sources, rarities;
    std::vector<std::string> kind_order;
    int weight = 0;
    for (const CosmeticItem& it : cat::items()) {
        // A kind is noted only when it differs from the one before, so a kind split into two
        // blocks would show up twice and fail the comparison.
        if (kind_order.empty() || kind_order.back() != it.kind) kind_order.push_back(it.kind);
        ++kinds[it.kind];
        // Drop items are grouped by their text, which contains "drop", and the others by the
        // number of their source. The groups add up to the 104 items: 29 + 19 + 10 + 5 + 8 + 33.
        ++sources[cat::source_text(it).find("drop") != std::string::npos ? "drop" : std::to_string(int(it.src))];
        if (it.src == CosmeticSource::DROP) {
            ++rarities[it.rarity];
            weight += cat::rarity(it.rarity).weight;
        }
    }
    EXPECT_EQ(cat::items().size(), 104u);
    // Kinds come as contiguous blocks in the catalogue's order.
    EXPECT_EQ(kind_order, (std::vector<std::string>{"trail", "death_fx", "decor", "frame", "avatar", "title", "hat",
                                                    "back", "pet"}));
    EXPECT_EQ(kinds, (std::map<std::string, int>{{"trail", 10},
                                                 {"death_fx", 7},
                                                 {"decor", 14},
                                                 {"frame", 18},
                                                 {"avatar", 30},
                                                 {"title", 10},
                                                 {"hat", 5},
                                                 {"back", 5},
                                                 {"pet", 5}}));
    EXPECT_EQ(sources["0"], 29);  // default
    EXPECT_EQ(sources["1"], 19);  // gems
    EXPECT_EQ(sources["2"], 10);  // battle pass
    EXPECT_EQ(sources["3"], 5);   // achievement
    EXPECT_EQ(sources["4"], 8);   // stat
    EXPECT_EQ(sources["drop"], 33);
    EXPECT_EQ(rarities, (std::map<std::string, int>{{"common", 11}, {"rare", 10}, {"epic", 7}, {"legendary", 5}}));
    // This sums the rarity weight of each of the 33 drop items, so it moves when a drop item is
    // added or a rarity is reweighted.
    EXPECT_EQ(weight, 1020);
    // Every default exists, is of its kind and starts owned.
    for (const std::string& k : cat::kinds()) {
        const std::string d = cat::default_of(k);
        // Decor is placed in cells rather than worn, so it has no default and its id is empty.
        if (k == "decor") {
            EXPECT_EQ(d, "");
            continue;
        }
        const CosmeticItem* it = cat::find(d);
        ASSERT_NE(it, nullptr) << k;
        EXPECT_EQ(it->kind, k);
        EXPECT_EQ(it->src, CosmeticSource::DEFAULT);
    }
}

TEST(CosmeticCatalog, SourceTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"frame_drop_aurora", "Legendary drop"},
        {"title_boss_tamer", "bosses defeated 10"},
        {"trail_hearts", "coop runs 3"},
        {"avatar_tengu", "250 gems"},
        {"trail_petals", "Battle Pass"},
        {"frame_scholar", "Achievement"},
        {"hat_none", "Starter"},
        {"back_drop_fairy", "Epic drop"},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(cat::source_text(*cat::find(id)), text) << id;
}

TEST_F(CosmeticsFixture, FreshProfileOwnsTheDefaultsAndEquipsThem) {
    int owned = 0;
    for (const CosmeticItem& it : cat::items()) owned += cos->owns(it.id) ? 1 : 0;
    // This equals the number of items with the default source, so a change to one count needs the
    // other changed too.
    EXPECT_EQ(owned, 29);
    EXPECT_EQ(cos->equipped("hat"), "hat_none");
    EXPECT_EQ(cos->equipped("trail"), "trail_none");
    EXPECT_EQ(cos->equipped("decor"), "");
    EXPECT_FALSE(cos->owns("no_such_item"));
    EXPECT_EQ(cos->source_text("no_such_item"), "");
    EXPECT_FALSE(cos->def("no_such_item").valid());
    EXPECT_EQ(cos->list("hat"),
              (std::vector<std::string>{"hat_none", "hat_crown", "hat_witch", "hat_drop_sprout", "hat_drop_flower"}));
}

TEST_F(CosmeticsFixture, OwnershipByKindOrByItemRewardIsTheSame) {
    Var unlocks = profile().get("unlocks");
    EXPECT_FALSE(cos->owns("frame_scholar"));
    // An unlock key is either "item:" or the item's kind and a colon in front of the id; both
    // grant the same ownership.
    unlocks["item:frame_scholar"] = true;
    unlocks["title:title_dreamwalker"] = true;
    // Only a stored true counts; the kind must match the item's own.
    unlocks["avatar_kappa"] = true;
    unlocks["hat:avatar_snow_cat"] = true;
    unlocks["avatar:avatar_boss_bear"] = 1;
    EXPECT_TRUE(cos->owns("frame_scholar"));
    EXPECT_TRUE(cos->owns("title_dreamwalker"));
    EXPECT_FALSE(cos->owns("avatar_kappa"));
    EXPECT_FALSE(cos->owns("avatar_snow_cat"));
    EXPECT_FALSE(cos->owns("avatar_boss_bear"));
    EXPECT_TRUE(cos->equip("frame", "frame_scholar"));
    EXPECT_EQ(cos->equipped("frame"), "frame_scholar");
}

TEST_F(CosmeticsFixture, EquipNeedsOwnershipAndTheRightKind) {
    // Refused for three different reasons: owned but of another kind, right kind but not owned,
    // and unknown. None of them may signal a change.
    EXPECT_FALSE(cos->equip("hat", "trail_sparkle"));
    EXPECT_FALSE(cos->equip("hat", "hat_crown"));
    EXPECT_FALSE(cos->equip("hat", "nothing"));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(cos->equip("trail", "trail_sparkle"));
    EXPECT_EQ(changes, (std::vector<std::string>{"trail"}));
    EXPECT_EQ(cos->equipped("trail"), "trail_sparkle");
    EXPECT_TRUE(save->is_dirty());

    // A stored id that is not owned falls back silently and is not rewritten.
    cos->state()["equipped"]["frame"] = "frame_drop_aurora";
    EXPECT_EQ(cos->equipped("frame"), "frame_default");
    // profile_meta applies the same fallback, while the raw state keeps the stored id.
    EXPECT_EQ(cos->profile_meta().get("frame").as_string(), "frame_default");
    EXPECT_EQ(cos->state().get("equipped").get("frame").as_string(), "frame_drop_aurora");
    EXPECT_EQ(cos->profile_meta().get("hero").as_string(), "hedgehog");
}

TEST_F(CosmeticsFixture, BuyingWithGemsAtAndBelowThePrice) {
    save->add_currency("gems", 249);
    // Saving clears the dirty flag, so finding it clear after the refusal shows that the attempt
    // left the profile unmarked.
    save->save_profile();
    EXPECT_FALSE(cos->buy_gems("avatar_tengu"));
    EXPECT_EQ(save->get_currency("gems"), 249);
    EXPECT_FALSE(cos->owns("avatar_tengu"));
    EXPECT_FALSE(save->is_dirty());

    save->add_currency("gems", 1);
    EXPECT_TRUE(cos->buy_gems("avatar_tengu"));
    EXPECT_EQ(save->get_currency("gems"), 0);
    EXPECT_TRUE(cos->owns("avatar_tengu"));
    EXPECT_EQ(toasts.back(), "Unlocked: Tengu");
    // Written at once: a new store on the same folder sees the purchase.
    EXPECT_FALSE(save->is_dirty());
    boot();
    EXPECT_TRUE(cos->owns("avatar_tengu"));
    EXPECT_EQ(save->get_currency("gems"), 0);

    // Owned, or not sold for gems: nothing is spent.
    save->add_currency("gems", 1000);
    // 1000 gems would cover the price, so the refusals come from ownership or from the item's
    // source: achievement for frame_scholar, starter for hat_none.
    EXPECT_FALSE(cos->buy_gems("avatar_tengu"));
    EXPECT_FALSE(cos->buy_gems("frame_scholar"));
    EXPECT_FALSE(cos->buy_gems("hat_none"));
    EXPECT_EQ(save->get_currency("gems"), 1000);
}

TEST_F(CosmeticsFixture, KillStatUnlocksAtTheirThresholdsWithToasts) {
    const std::pair<double, std::vector<std::string>> steps[] = {
        {999, {}},
        {1000, {"Unlocked: Falling Leaves"}},
        {5000, {"Unlocked: Bubble Pop"}},
        {10000, {"Unlocked: Grumble Buster"}},
    };
    for (const auto& [kills, expected] : steps) {
        // Cleared before each step so that only new unlocks are seen: at 5000 kills the 1000
        // threshold is still met, but Falling Leaves must not be announced again.
        toasts.clear();
        Var stats = profile()["stats"];
        stats["kills"] = kills;
        cos->check_stat_unlocks();
        std::vector<std::string> unlocked;
        for (const auto& t : toasts)
            if (t.rfind("Unlocked: ", 0) == 0) unlocked.push_back(t);
        EXPECT_EQ(unlocked, expected) << kills;
    }
    EXPECT_TRUE(cos->owns("title_grumble_buster"));
    EXPECT_TRUE(cos->owns("trail_leaves"));
    EXPECT_TRUE(cos->owns("death_fx_bubbles"));
}

TEST_F(CosmeticsFixture, CoopRunsUnlockTheBuddyItemsWhenTheRunEnds) {
    Var stats = profile()["stats"];
    stats["coop_runs"] = 3;
    events.run_ended.emit(Var::dict({{"mode", "coop"}}));
    EXPECT_TRUE(cos->owns("trail_hearts"));
    EXPECT_TRUE(cos->owns("title_best_buddies"));
    EXPECT_FALSE(cos->owns("frame_coop"));
    stats["coop_runs"] = 5;
    // Loading a save runs the same check as the end of a run, so a threshold passed in the
    // meantime is caught up on.
    events.save_loaded.emit();
    EXPECT_TRUE(cos->owns("frame_coop"));
}

TEST_F(CosmeticsFixture, DecorPlacementUniquenessAndRemoval) {
    EXPECT_TRUE(cos->decor_place("decor_fence", {0, 0}));
    EXPECT_TRUE(cos->decor_place("decor_fence", {1, 0}));
    // Still available with two standing, unlike the beehive below, which is used up by one
    // placement.
    EXPECT_TRUE(cos->decor_available("decor_fence"));
    // A taken cell refuses even a free item.
    EXPECT_FALSE(cos->decor_place("decor_fence", {1, 0}));

    Var unlocks = profile().get("unlocks");
    EXPECT_FALSE(cos->decor_available("decor_beehive"));
    unlocks["decor:decor_beehive"] = true;
    EXPECT_TRUE(cos->decor_place("decor_beehive", {3, 4}));
    EXPECT_FALSE(cos->decor_available("decor_beehive"));
    EXPECT_FALSE(cos->decor_place("decor_beehive", {5, 5}));
    // The answer is an index into the placed list: the two fences are 0 and 1, so the beehive is
    // 2.
    EXPECT_EQ(cos->decor_at({3, 4}), 2);
    EXPECT_EQ(cos->decor_remove({3, 4}), "decor_beehive");
    EXPECT_TRUE(cos->decor_available("decor_beehive"));
    EXPECT_EQ(cos->decor_remove({3, 4}), "");
    EXPECT_EQ(cos->decor_at({3, 4}), -1);

    // Owned items of other kinds are never decor.
    EXPECT_TRUE(cos->owns("trail_sparkle"));
    EXPECT_FALSE(cos->decor_available("trail_sparkle"));
    EXPECT_FALSE(cos->decor_place("trail_sparkle", {9, 9}));
    // Two fences and the beehive placed, then the beehive removed; the refused calls and the empty
    // removal send nothing.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "decor"), 4);
}

TEST_F(CosmeticsFixture, BadProfileSectionsReadAsAbsent) {
    Var p = profile();
    p["cosmetics"] = "garbage";
    // Text in place of the section reads like a section with nothing in it, and decor_place still
    // succeeds on top of it.
    EXPECT_EQ(cos->equipped("hat"), "hat_none");
    EXPECT_EQ(cos->pity(), 0);
    EXPECT_TRUE(cos->decor_place("decor_bush", {0, 0}));

    // Now the section is a dictionary but its fields have the wrong types: the pity text "9" is
    // not converted and reads as 0.
    p["cosmetics"] = Var::dict({{"equipped", Var::array()}, {"decor", 7}, {"pity", "9"}});
    EXPECT_EQ(cos->equipped("trail"), "trail_none");
    EXPECT_EQ(cos->pity(), 0);
    EXPECT_TRUE(cos->equip("trail", "trail_moonbeam"));

    // Decor entries without a text id or whole cells are skipped by every
    // decor operation; good ones around them still count.
    p["cosmetics"] = Var::dict({{"decor", Var::array({
                                              Var::dict({{"id", 5}, {"c", 1}, {"r", 1}}),
                                              Var::dict({{"id", "decor_moon_lamp"}, {"c", 1.5}, {"r", 2}}),
                                              Var::dict({{"id", "decor_moon_lamp"}, {"c", "2"}, {"r", 2}}),
                                              "decor_moon_lamp",
                                              Var::dict({{"id", "decor_rainbow_arch"}, {"c", 4.0}, {"r", 4.0}}),
                                          })},
                                {"pity", -5}});
    EXPECT_EQ(cos->decor_at({1, 1}), -1);
    EXPECT_EQ(cos->decor_remove({1, 1}), "");
    EXPECT_TRUE(cos->decor_available("decor_moon_lamp"));
    EXPECT_FALSE(cos->decor_available("decor_rainbow_arch"));
    // Skipped entries keep their slots, so the index is 4, the position in the stored array. A
    // real number such as 4.0 counts as a whole cell, 1.5 does not.
    EXPECT_EQ(cos->decor_at({4, 4}), 4);
    // The broken entry at this cell does not occupy it, and the broken lamp entries do not use up
    // the lamp.
    EXPECT_TRUE(cos->decor_place("decor_moon_lamp", {1, 1}));
    EXPECT_EQ(cos->pity(), 0);
}

TEST_F(CosmeticsFixture, TitlesAvatarsAndHostileHeroIds) {
    EXPECT_EQ(cos->title_text(), "Seedling");
    EXPECT_EQ(cos->title_text("title_gardener"), "Green Thumb");
    EXPECT_EQ(cos->title_text("hat_crown"), "");
    EXPECT_EQ(cos->title_text("nope"), "");

    // The file check is passed in, so both outcomes can be tried without files on disk.
    auto all_exist = [](std::string_view) { return true; };
    auto none_exist = [](std::string_view) { return false; };
    EXPECT_EQ(cos->avatar_path("avatar_tabby", "", all_exist), "assets/avatars/tabby.png");
    // When the avatar's picture is missing, the path turns to the given hero's portrait, which is
    // returned even though the check says that file is missing too.
    EXPECT_EQ(cos->avatar_path("avatar_tabby", "fox", none_exist), "assets/heroes/critters/fox_portrait.png");
    EXPECT_EQ(cos->avatar_path("", "", all_exist), "assets/heroes/critters/hedgehog_portrait.png");
    EXPECT_EQ(cos->avatar_path("avatar_nope", "bunny", all_exist), "assets/heroes/critters/bunny_portrait.png");
    // A hero id from another player's metadata never walks out of the folder.
    const char* hostile[] = {"../../../etc/passwd", "fox/../../x", "a b", "/abs"};
    for (const char* h : hostile)
        EXPECT_EQ(cos->avatar_path("avatar_hero", h, all_exist), "assets/heroes/critters/hedgehog_portrait.png") << h;
    // The stored hero is checked the same way as the passed one. The order is the passed id, then
    // selected_hero, then hedgehog, so ".." with a stored owl gives the owl.
    save->set_value("selected_hero", "../evil");
    EXPECT_EQ(cos->avatar_path("avatar_hero", "", all_exist), "assets/heroes/critters/hedgehog_portrait.png");
    save->set_value("selected_hero", "owl");
    EXPECT_EQ(cos->avatar_path("avatar_hero", "..", all_exist), "assets/heroes/critters/owl_portrait.png");
}

// The game server checks the stall's stock against this list, which it can
// read without the game's code: it must name the catalogue exactly.
TEST(CosmeticCatalog, ThePackagedIdListIsTheCatalogue) {
    std::ifstream in(std::string(FW_SOURCE_ROOT) + "/data/cosmetics/catalog.json");
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, broken text gives a discarded value, which is no object, so the
    // assert below reports it instead of a throw.
    const nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("ids")) << "data/cosmetics/catalog.json";
    std::set<std::string> listed, catalogue;
    for (const auto& id : j["ids"]) listed.insert(id.get<std::string>());
    for (const CosmeticItem& it : cat::items()) catalogue.insert(it.id);
    // Compared as sets, so order and repeats do not matter, but an item added to the table has to
    // be added to the file as well.
    EXPECT_EQ(listed, catalogue);
}

}  // namespace fw::cosmetics_test
