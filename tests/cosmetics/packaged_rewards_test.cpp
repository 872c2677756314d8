// The packaged battle pass and achievements are how "bp" and "ach" items are
// reached: each must be granted there under an unlock key that owns() reads.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "cosmetics/catalog.hpp"
#include "engine/data/var.hpp"

namespace fw::cosmetics_test {

namespace {

Var read_json(const std::string& rel) {
    std::ifstream in(std::string(FW_SOURCE_ROOT) + "/" + rel);
    std::stringstream ss;
    ss << in.rdbuf();
    auto v = Var::parse(ss.str());
    return v ? *v : Var();
}

}  // namespace

TEST(PackagedCosmeticRewards, EveryBattlePassAndAchievementItemIsGrantedSomewhere) {
    // Unlock keys the progression writes: "<type>:<id>" for typed rewards,
    // "item:<id>" for achievements' unlock_item.
    std::set<std::string> keys;
    const Var bp = read_json("data/battle_passes/season_1.json");
    ASSERT_TRUE(bp.get("tiers").is_array());
    for (size_t i = 0; i < bp.get("tiers").size(); ++i)
        for (const char* side : {"free", "premium"}) {
            const Var r = bp.get("tiers").at(i).get(side);
            if (r.get("id").is_string()) keys.insert(r.get("type").as_string() + ":" + r.get("id").as_string());
        }
    const Var ach = read_json("data/achievements/achievements.json");
    const Var list = ach.is_array() ? ach : ach.get("achievements");
    ASSERT_TRUE(list.is_array());
    for (size_t i = 0; i < list.size(); ++i) {
        const Var item = list.at(i).get("reward").get("unlock_item");
        if (item.is_string()) keys.insert("item:" + item.as_string());
    }

    int reachable = 0;
    for (const CosmeticItem& it : cosmetic_catalog::items()) {
        if (it.src != CosmeticSource::BATTLE_PASS && it.src != CosmeticSource::ACHIEVEMENT) continue;
        const bool granted = keys.count("item:" + it.id) || keys.count(it.kind + ":" + it.id);
        // The clan bloom frame waits for the clan achievements.
        if (it.id == "frame_clan_bloom") {
            EXPECT_FALSE(granted);
            continue;
        }
        EXPECT_TRUE(granted) << it.id;
        reachable += granted ? 1 : 0;
    }
    EXPECT_EQ(reachable, 14);
}

}  // namespace fw::cosmetics_test
