/*
 * Drives Heroes through a small two-hero catalogue built in code, checking loadouts, level mods,
 * skins and the dressing of a spawned player. The fixture registers the records, then shares one
 * Save and one Meta with Heroes, so a test changes the profile or the hero's XP and reads the
 * outcome back through Heroes. Values that depend on level or purse are worked out again at each
 * call, which lets a test raise the level and ask once more. The last two tests spawn a real
 * player and use the event bus and run time to set off passives.
 */
#include "heroes/heroes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save.hpp"
#include "core/stats.hpp"
#include "heroes/class_mechanic.hpp"
#include "heroes/hero_spells.hpp"
#include "meta/meta.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

using Ids = std::vector<std::string>;

// Builds a spell record whose one effect is a shield of 1, so a cast shows up as a shield of
// exactly 1. The unlock level is the only part that varies between spells besides the id.
Var spell(const char* id, int64_t unlock) {
    return Var::dict({{"id", id},
                      {"unlock_level", unlock},
                      {"cooldown", 8},
                      {"effects", Var::array({Var::dict({{"type", "shield"}, {"amount", 1}})})}});
}

Var skin(const std::string& id, const char* palette, Var unlock) {
    return Var::dict({{"id", id}, {"palette", palette}, {"unlock", unlock}});
}

// Owns the profile, the progress and the hero record under test. Tests change them directly and
// then question `heroes`, which was given references to the same objects.
class HeroesTest : public HeroTest {
protected:
    // The profile is loaded before anything reads or writes it, and both hero records are in
    // `data` before Heroes is built on top.
    HeroesTest() : save(events, *files), meta(events, *data, save), spells(rng) {
        save.load_profile();
        Var spell_list = Var::array();
        const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        // Three spells are open at level 1, so a new hero can fill three slots; the next ones open
        // at 3, 6, 10, 15 and 20. The loadout tests pick their levels around these steps.
        const int64_t levels[] = {1, 1, 1, 3, 6, 10, 15, 20};
        for (int i = 0; i < 8; ++i) spell_list.push_back(spell(names[i], levels[i]));
        hero = Var::dict({
            {"id", "ace"},
            {"spells", spell_list},
            {"ultimate", Var::dict({{"id", "ace_ult"}, {"charge_kills", 90}, {"effects", Var::array()}})},
            {"skins", Var::array({skin("ace_default", "default", Var::dict({{"type", "default"}})),
                                  skin("ace_mint", "mint", Var::dict({{"type", "level"}, {"level", 5}})),
                                  skin("ace_golden", "golden", Var::dict({{"type", "gold"}, {"cost", 800}})),
                                  skin("ace_frost", "frost", Var::dict({{"type", "gems"}, {"cost", 50}}))})},
            {"hero_level",
             Var::dict({{"buffs_per_level", Var::array({Var::dict({{"stat", "damage"}, {"value", 0.02}})})},
                        {"milestones", Var::array({Var::dict({{"level", 5}, {"mods", Var::array({armor(1)})}}),
                                                   Var::dict({{"level", 10}, {"mods", Var::array({armor(2)})}})})}})},
            {"style", Var::dict({{"mech", Var::dict({{"id", "ace_meter"}, {"gain", "hurt"}})}})},
            {"passive",
             Var::dict(
                 {{"mods", Var::array({armor(3)})},
                  {"on_kill", Var::dict({{"every", 10},
                                         {"effects", Var::array({Var::dict({{"type", "shield"}, {"amount", 1}})})}})},
                  {"on_hurt",
                   Var::dict(
                       {{"cd", 2.0}, {"effects", Var::array({Var::dict({{"type", "reflect"}, {"duration", 1}})})}})}})},
        });
        data->defs["heroes"].put(from_dict<HeroDef>(hero));
        data->defs["heroes"].put(
            from_dict<HeroDef>(Var::dict({{"id", "other"}, {"spells", Var::array({spell("z", 1)})}})));
        heroes = std::make_unique<Heroes>(Heroes::Services{events, *game, *data, save, meta, spells, nullptr});
    }
    static Var armor(double v) { return Var::dict({{"stat", "armor"}, {"op", "add"}, {"value", v}}); }

    // Adds the XP of each step below the target: level 3 takes hero_xp_needed(1) +
    // hero_xp_needed(2). The sum counts from level 1, so call it once on a fresh profile; a second
    // call would add on top of the first and miss the level. A failed ASSERT here leaves only this
    // helper, and the test carries on.
    void set_level(int64_t level) {
        int64_t xp = 0;
        for (int64_t l = 1; l < level; ++l) xp += Meta::hero_xp_needed(l);
        meta.add_hero_xp("ace", xp - 0);
        ASSERT_EQ(meta.hero_level("ace"), level);
    }
    // Writes the profile directly, past set_loadout, so that locked, foreign or repeated ids can
    // be stored as well. It replaces the whole map, dropping other heroes' entries.
    void save_loadout(Var ids) {
        Var all = Var::dict({{"ace", ids}});
        save.set_value("spell_loadout", all);
    }
    // Gives the player the same HeroSpells that Heroes uses; the services copy has to carry it
    // before the spawn for slots to be castable.
    Player& ace() {
        PlayerServices s = services();
        s.spells = &spells;
        return spawn_with(s, hero);
    }

    // Construction follows this order, not the order of the initialiser list: Meta takes `save`,
    // so `save` must stay declared before it. `heroes` comes last and is therefore destroyed
    // first, while what it refers to still exists.
    Save save;
    Meta meta;
    HeroSpells spells;
    Var hero;
    std::unique_ptr<Heroes> heroes;
};

TEST_F(HeroesTest, LoadoutTakesSavedUnlockedOwnSpellsThenFillsInCatalogueOrder) {
    // At level 3 the spells a to d are open and e, which needs 6, is not.
    set_level(3);
    struct Case {
        const char* name;
        Var saved;
        Ids expected;
    };
    // Saved ids are taken in their saved order if they are open, belong to the hero and are not
    // yet in a slot; free slots are then filled from the catalogue. With z, c, c, nope saved, only
    // the first c survives, and a and b fill up.
    const std::vector<Case> cases = {
        {"empty save", Var::array(), {"a", "b", "c"}},
        {"saved order kept", Var::array({"d", "b"}), {"d", "b", "a"}},
        {"locked skipped", Var::array({"b", "a", "e"}), {"b", "a", "c"}},
        {"foreign and repeated skipped", Var::array({"z", "c", "c", "nope"}), {"c", "a", "b"}},
        {"only three", Var::array({"a", "b", "c", "d"}), {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        save_loadout(c.saved);
        EXPECT_EQ(heroes->loadout("ace"), c.expected);
    }
    EXPECT_TRUE(heroes->loadout("nobody").empty());

    int changes = 0;
    events.loadout_changed.connect([&] { ++changes; });
    // Four open spells are given: the fourth is cut before saving, so the profile holds three, and
    // one call raises one change signal.
    heroes->set_loadout("ace", {"d", "c", "a", "b"});
    EXPECT_EQ(heroes->loadout("ace"), (Ids{"d", "c", "a"}));
    EXPECT_EQ(save.profile().get("spell_loadout").get("ace").size(), 3u);
    EXPECT_TRUE(save.is_dirty());
    EXPECT_EQ(changes, 1);
}

// Filling up from the catalogue respects unlock levels too. At level 1 neither x (2) nor y (3) is
// open, so the loadout stays empty instead of holding locked spells.
TEST_F(HeroesTest, AHeroBelowEverySpellsLevelGetsNoSlots) {
    data->defs["heroes"].put(
        from_dict<HeroDef>(Var::dict({{"id", "late"}, {"spells", Var::array({spell("x", 2), spell("y", 3)})}})));
    EXPECT_TRUE(heroes->loadout("late").empty());
    EXPECT_EQ(heroes->loadout_spells("late").size(), 0u);
}

TEST_F(HeroesTest, LevelModsScaleFromLevelOneAndAddReachedMilestones) {
    auto values = [&] {
        std::vector<double> out;
        const Var mods = heroes->level_mods("ace");
        for (const Var& m : mods.as_array()) out.push_back(m.get("value").as_real());
        return out;
    };
    // Level 1 still yields the per-level entry, with 0.02 * (1 - 1) = 0, and no milestone.
    EXPECT_EQ(values(), std::vector<double>{0.0});
    set_level(5);
    const Var mods = heroes->level_mods("ace");
    // Two entries at level 5: the per-level buff of 0.02 * 4 = 0.08 and the level 5 milestone. The
    // level 10 milestone is not reached.
    ASSERT_EQ(mods.size(), 2u);
    // The record's buff names no op; level_mods supplies "pct".
    EXPECT_EQ(mods.at(0).get("op").as_string(), "pct");
    EXPECT_NEAR(mods.at(0).get("value").as_real(), 0.08, 1e-12);
    EXPECT_EQ(mods.at(1).get("stat").as_string(), "armor");
    // A hero without its own table uses the common one.
    EXPECT_EQ(heroes->level_mods("other").size(), meta.hero_level_mods("other").size());
}

TEST_F(HeroesTest, SkinsAreOwnedByRuleBoughtAtTheirPriceAndEquippedOnlyWhenOwned) {
    auto owned = [&](const char* id) { return heroes->skin_owned("ace", heroes->skin("ace", id)); };
    EXPECT_TRUE(owned("ace_default"));
    EXPECT_FALSE(owned("ace_mint"));
    EXPECT_FALSE(owned("ace_golden"));
    EXPECT_FALSE(heroes->equip_skin("ace", "ace_mint"));
    EXPECT_EQ(heroes->equipped_skin("ace"), "ace_default");

    // 40 gems against a price of 50: the refusal must leave both purse and ownership untouched.
    // Ten more make exactly 50, which is enough.
    save.add_currency("gems", 40);
    EXPECT_FALSE(heroes->buy_skin("ace", "ace_frost"));
    EXPECT_EQ(save.get_currency("gems"), 40);
    EXPECT_FALSE(owned("ace_frost"));
    save.add_currency("gems", 10);
    EXPECT_TRUE(heroes->buy_skin("ace", "ace_frost"));
    EXPECT_EQ(save.get_currency("gems"), 0);
    EXPECT_TRUE(owned("ace_frost"));
    EXPECT_TRUE(heroes->buy_skin("ace", "ace_frost"));  // owned: nothing more to pay
    EXPECT_FALSE(heroes->buy_skin("ace", "ace_mint"));  // earned by level, not bought
    EXPECT_FALSE(heroes->buy_skin("ace", "nope"));

    set_level(5);
    EXPECT_TRUE(owned("ace_mint"));
    EXPECT_TRUE(heroes->equip_skin("ace", "ace_mint"));
    // No purchase took place: reaching level 5 alone makes the mint skin owned and wearable.
    EXPECT_EQ(heroes->equipped_skin("ace"), "ace_mint");
    // A saved skin of another hero, or one no longer owned, reads as the default.
    save.set_value("equipped_skin", Var::dict({{"ace", "other_default"}}));
    EXPECT_EQ(heroes->equipped_skin("ace"), "ace_default");
    save.set_value("equipped_skin", Var::dict({{"ace", "ace_golden"}}));
    EXPECT_EQ(heroes->equipped_skin("ace"), "ace_default");
}

TEST_F(HeroesTest, PaletteSkinsGetOneSharedMaterialAndTheDefaultNone) {
    EXPECT_EQ(Heroes::palette_colors("golden").size(), 4u);
    EXPECT_TRUE(Heroes::palette_colors("plain").empty());
    // No drawn golden sprite here: the palette stands in.
    const MaterialRef gold = heroes->skin_material("ace", "ace_golden");
    ASSERT_TRUE(gold);
    // The second request must return the very same material, not an equal copy.
    EXPECT_EQ(heroes->skin_material("ace", "ace_golden"), gold);
    EXPECT_FALSE(heroes->skin_material("ace", "ace_default"));
}

TEST_F(HeroesTest, DressingAddsStatSourcesSpellSlotsAndTheUltimate) {
    // Level 6 opens e and passes the level 5 milestone but not the level 10 one.
    set_level(6);
    save_loadout(Var::array({"e", "a"}));
    const double armor_before = game->stats->get_stat(Stat::ARMOR, 0.0);
    Player& p = ace();
    // Two spells are saved and b fills the third slot.
    ASSERT_EQ(p.spells.size(), 3u);
    EXPECT_EQ(p.spells.at(0).get("id").as_string(), "e");
    EXPECT_EQ(p.ultimate.get("id").as_string(), "ace_ult");
    EXPECT_TRUE(p.ultimate.get("is_ult").as_bool());
    EXPECT_DOUBLE_EQ(p.ultimate_cost, 90.0);
    // Passive armour 3 and the level-5 milestone's 1.
    EXPECT_DOUBLE_EQ(p.stat(Stat::ARMOR, 0.0), armor_before + 4.0);
    // One class mechanic, however often the hero is dressed.
    heroes->apply_to_player(p);
    int meters = 0;
    // Each comparison adds 1 for a direct child with the mechanic's name, so a leftover from the
    // first dressing would make the count 2.
    for (size_t i = 0; i < p.get_child_count(); ++i) meters += p.get_child(i)->name() == ClassMechanic::NAME;
    EXPECT_EQ(meters, 1);
    // The slots cast through the interpreter.
    EXPECT_TRUE(p.cast_spell(0));
    EXPECT_DOUBLE_EQ(p.shield, 1.0);
}

TEST_F(HeroesTest, PassivesFireOnEveryTenthKillAndAtMostOncePerCooldown) {
    Player& p = ace();
    for (int i = 1; i <= 25; ++i) events.enemy_killed.emit(i, "grumble", Vec2{}, "w");
    EXPECT_DOUBLE_EQ(p.shield, 2.0);  // the 10th and the 20th

    std::vector<double> fired;
    // The cooldown is 2 seconds of run time: 6.0 comes 1 second after the firing at 5.0 and is
    // blocked, 7.1 comes 2.1 seconds after and fires. `reflect_left` is cleared before each hit so
    // that only a new firing can raise it.
    for (double t : {5.0, 6.0, 7.1}) {
        game->run_time = t;
        p.reflect_left = 0.0;
        events.player_damaged.emit(1.0, "bite");
        if (p.reflect_left > 0.0) fired.push_back(t);
    }
    EXPECT_EQ(fired, (std::vector<double>{5.0, 7.1}));
    // A time left far ahead by an earlier run does not block the next one.
    game->run_time = 0.5;
    p.reflect_left = 0.0;
    events.player_damaged.emit(1.0, "bite");
    EXPECT_GT(p.reflect_left, 0.0);
}

}  // namespace
}  // namespace fw::test
