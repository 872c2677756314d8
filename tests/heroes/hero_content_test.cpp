// The packaged heroes carry a whole kit: eight spells of their own with
// effects, an ultimate, a passive, a class mechanic, an owned default skin,
// effect keys the run art knows and English texts for every key.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "art/run_art.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "engine/data/var.hpp"
#include "engine/io/files.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

const std::set<std::string> EFFECT_TYPES = {"nova",    "screen", "dash", "heal",  "shield",
                                            "reflect", "haste",  "buff", "weapon"};

void check_effects(const Var& effects, const std::string& where, std::set<std::string>& types_seen) {
    ASSERT_TRUE(effects.is_array()) << where;
    EXPECT_FALSE(effects.empty()) << where;
    for (const Var& e : effects.as_array()) {
        const std::string type = e.get("type").as_string();
        EXPECT_TRUE(EFFECT_TYPES.count(type)) << where << ": " << type;
        types_seen.insert(type);
        if (e.has("fx")) {
            EXPECT_TRUE(RunArt::is_fx_key(e.get("fx").as_string())) << where << ": " << e.get("fx").as_string();
        }
    }
}

TEST(HeroContent, EveryHeroCarriesAWholeKit) {
    test::TestFolder folder;
    Files packaged(FW_SOURCE_ROOT, folder.user());
    Data data(packaged);
    const std::optional<std::string> en_text = packaged.read("data/i18n/en.json");
    ASSERT_TRUE(en_text);
    const Var en = Var::parse(*en_text).value_or(Var::dict());
    auto has_text = [&](const Var& key) {
        EXPECT_TRUE(en.has(key.as_string())) << "no English text for " << key.as_string();
    };

    std::set<std::string> spell_ids, types_seen;
    ASSERT_EQ(data.defs["heroes"].size(), 8u);
    for (const auto& d : data.defs["heroes"]) {
        const auto* hero = dynamic_cast<const HeroDef*>(d.get());
        ASSERT_TRUE(hero);
        SCOPED_TRACE(hero->id);
        check_effects(hero->skill.get("effects"), "skill", types_seen);

        ASSERT_EQ(hero->spells.size(), 8u);
        const int64_t unlock_levels[] = {1, 1, 1, 3, 6, 10, 15, 20};
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(hero->spells.at(i).get("unlock_level").as_int(1), unlock_levels[i]) << i;
        }
        for (const Var& s : hero->spells.as_array()) {
            const std::string id = s.get("id").as_string();
            EXPECT_TRUE(spell_ids.insert(id).second) << id << " belongs to two heroes";
            const double cd = s.get("cooldown").as_real(0.0);
            EXPECT_TRUE(cd >= 6.0 && cd <= 20.0) << id;
            check_effects(s.get("effects"), id, types_seen);
            has_text(s.get("name_key"));
            has_text(s.get("desc_key"));
        }

        const Var& ult = hero->ultimate;
        check_effects(ult.get("effects"), "ultimate", types_seen);
        const double kills = ult.get("charge_kills").as_real(0.0);
        EXPECT_TRUE(kills >= 80 && kills <= 150);
        bool wide = false;
        for (const Var& e : ult.get("effects").as_array()) {
            const std::string type = e.get("type").as_string();
            wide = wide || type == "screen" || (type == "nova" && e.get("radius").as_real(60.0) >= 200.0);
        }
        EXPECT_TRUE(wide) << "the ultimate strikes neither the screen nor a wide ring";
        has_text(ult.get("name_key"));
        has_text(ult.get("desc_key"));

        const Var& pas = hero->passive;
        EXPECT_FALSE(pas.get("id").as_string().empty());
        EXPECT_TRUE(pas.get("mods").is_array());
        EXPECT_TRUE(pas.has("on_kill") || pas.has("on_hurt"));
        if (pas.has("on_kill")) {
            EXPECT_GE(pas.get("on_kill").get("every").as_real(0.0), 8.0);
            check_effects(pas.get("on_kill").get("effects"), "on_kill", types_seen);
        }
        if (pas.has("on_hurt")) {
            EXPECT_GE(pas.get("on_hurt").get("cd").as_real(0.0), 2.0);
            check_effects(pas.get("on_hurt").get("effects"), "on_hurt", types_seen);
        }
        has_text(pas.get("name_key"));
        has_text(pas.get("desc_key"));

        const Var& mech = hero->style.get("mech");
        const std::string gain = mech.get("gain").as_string();
        EXPECT_TRUE(std::set<std::string>({"move", "still", "safe", "kill", "hurt"}).count(gain)) << gain;
        EXPECT_FALSE(mech.get("per_stack").empty());
        if (mech.has("decay")) {
            EXPECT_TRUE(gain == "kill" || gain == "hurt");
        }
        if (mech.has("burst")) check_effects(mech.get("burst"), "burst", types_seen);
        has_text(mech.get("name_key"));
        has_text(mech.get("desc_key"));
        has_text(hero->style.get("tag_key"));
        has_text(hero->style.get("tagline_key"));

        // The default skin, then one by level 5, one for 800 gold, one for 80 gems.
        ASSERT_EQ(hero->skins.size(), 4u);
        const Var& first = hero->skins.at(0);
        EXPECT_EQ(first.get("id").as_string(), hero->id + "_default");
        EXPECT_EQ(first.get("unlock").get("type").as_string("default"), "default");
        const char* types[] = {"default", "level", "gold", "gems"};
        for (size_t i = 1; i < 4; ++i) {
            const Var& s = hero->skins.at(i);
            EXPECT_EQ(s.get("id").as_string(), hero->id + "_" + s.get("palette").as_string());
            EXPECT_EQ(s.get("unlock").get("type").as_string(), types[i]);
        }
        EXPECT_EQ(hero->skins.at(1).get("unlock").get("level").as_int(), 5);
        EXPECT_EQ(hero->skins.at(2).get("unlock").get("cost").as_int(), 800);
        EXPECT_EQ(hero->skins.at(3).get("unlock").get("cost").as_int(), 80);
        for (const Var& s : hero->skins.as_array()) has_text(s.get("name_key"));
        EXPECT_TRUE(hero->hero_level.has("buffs_per_level"));
    }
    EXPECT_EQ(types_seen, EFFECT_TYPES);

    // The loadout screen's and the spell controls' own texts.
    for (const char* key :
         {"HEROES_BACK", "HEROES_LEVEL", "HEROES_START", "HEROES_PASSIVE", "HEROES_ULT", "HEROES_PICK3",
          "HEROES_LOCKED_LV", "HEROES_SKINS", "HEROES_EQUIPPED", "HEROES_EQUIP", "HUD_ULT"})
        has_text(Var(key));
}

}  // namespace
}  // namespace fw
