// The hero select screen over a small catalogue: which hero it opens on, its
// three tabs, the unlock button by price and purse, and Play, which stores
// the hero and leads on to the stage select.

#include "menus/hero_select.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/save.hpp"
#include "engine/rng/rng.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "heroes/hero_spells.hpp"
#include "heroes/heroes.hpp"
#include "menus/menu_services.hpp"
#include "meta/meta.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

// The texts shown under `node`, labels and buttons alike, in tree order.
void texts_under(const Node* node, std::vector<std::string>& out) {
    // A node's own text comes before those of its children, which gives the fixed order that the
    // whole-list comparisons below depend on.
    if (auto* l = dynamic_cast<const Label*>(node)) out.push_back(l->text());
    if (auto* b = dynamic_cast<const Button*>(node)) out.push_back(b->text());
    for (size_t i = 0; i < node->get_child_count(); ++i) texts_under(node->get_child(i), out);
}
// Accepts null and returns an empty list, whereas the recursive overload needs a real node.
std::vector<std::string> texts_under(const Node* node) {
    std::vector<std::string> out;
    if (node) texts_under(node, out);
    return out;
}
// Matches a whole text, not a part of one.
bool shows(const Node* node, const std::string& text) {
    const std::vector<std::string> all = texts_under(node);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Depth-first search for the first button with exactly this caption. Null is accepted and gives
// null, so the result of a find_child that found nothing can be passed straight in.
Button* button_under(Node* node, const std::string& text) {
    if (auto* b = dynamic_cast<Button*>(node); b && b->text() == text) return b;
    for (size_t i = 0; node && i < node->get_child_count(); ++i)
        if (Button* found = button_under(node->get_child(i), text)) return found;
    return nullptr;
}

// Sets up the screen with a real save, meta and Heroes over four heroes, one for each way of being
// unlocked: free, gold, gems and achievement.
class HeroSelectTest : public test::RunScreenFixture {
protected:
    // The hero file has to be written before boot(), and Heroes and MenuServices are built after
    // it because they take the objects it leaves ready.
    HeroSelectTest() {
        // The hedgehog is free and has a full kit; the others cost gold,
        // gems or an achievement.
        folder.write_data("heroes/h.json", R"([
            {"id": "hedgehog", "name_key": "HERO_HEDGEHOG", "desc_key": "HERO_HEDGEHOG_DESC",
             "base_stats": {"max_hp": 120, "move_speed": 90}, "start_weapon": "acorn_toss",
             "skill": {"id": "roll", "cooldown": 6.5},
             "style": {"tag_key": "TAG_TANK", "tagline_key": "TAGLINE", "mech": {"name_key": "MECH", "desc_key": "MECH_DESC"}},
             "skins": [{"id": "hedgehog_default", "unlock": {"type": "default"}},
                       {"id": "hedgehog_gold", "name_key": "SKIN_GOLD", "unlock": {"type": "gold", "cost": 100}}],
             "spells": [{"id": "a"}, {"id": "b"}, {"id": "c"}, {"id": "d"}, {"id": "e", "unlock_level": 5}]},
            {"id": "fox", "name_key": "HERO_FOX", "unlock": {"type": "gold", "cost": 300}},
            {"id": "owl", "unlock": {"type": "gems", "cost": 20}},
            {"id": "otter", "unlock": {"type": "achievement", "id": "first_blood"}}])");
        // Only some keys get a text. The gaps are deliberate test ground: the hedgehog's default
        // skin has no name key and is shown by its id.
        translations.add_table("en", Var::dict({{"HERO_HEDGEHOG", "Bramble"},
                                                {"HERO_HEDGEHOG_DESC", "Rolls into trouble."},
                                                {"TAG_TANK", "Tank"},
                                                {"TAGLINE", "Spiky and proud"},
                                                {"UI_CLASS_MECH", "Class"},
                                                {"MECH", "Quills"},
                                                {"MECH_DESC", "Hits back"},
                                                {"SKIN_GOLD", "Golden Quills"}}));
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
        boot();
        heroes = std::make_unique<Heroes>(Heroes::Services{events, *game, *data, *save, *meta, spells, nullptr});
        menus = std::make_unique<MenuServices>(*services);
        menus->heroes = heroes.get();
    }
    // Taken down from the user to the used: the screens hold `menus`, and `menus` points to
    // `heroes`.
    ~HeroSelectTest() override {
        clear_tree();
        menus.reset();
        heroes.reset();
    }

    // Clears the tree before showing the new screen, so a pointer from an earlier open() must not
    // be used afterwards.
    HeroSelectScreen* open(Var args = Var::dict()) {
        clear_tree();
        return show(std::make_unique<HeroSelectScreen>(*menus), std::move(args));
    }
    // The tab buttons of the details, in order.
    static Button* tab_button(HeroSelectScreen& s, const std::string& caption) {
        // Looks under "Tabs" only, so a button with the same caption elsewhere on the screen
        // cannot be picked up.
        return button_under(s.find_child("Tabs"), caption);
    }
    // Reads the saved choice itself, not Heroes::loadout, which would fill free slots and hide
    // that fewer than three were picked.
    std::vector<std::string> loadout(const std::string& hero) const {
        std::vector<std::string> out;
        const Var list = save->get_value("spell_loadout").get(hero);
        for (size_t i = 0; i < list.size(); ++i) out.push_back(list.at(i).as_string());
        return out;
    }

    // Declared before `spells`, which is built with a reference to it.
    Rng rng;
    HeroSpells spells{rng};
    std::unique_ptr<Heroes> heroes;
    std::unique_ptr<MenuServices> menus;
    std::vector<std::string> toasts;
};

TEST_F(HeroSelectTest, OpensOnTheAskedHeroElseTheSelectedOneElseTheFirst) {
    struct Case {
        Var args;
        const char* selected_hero;
        const char* shown;
    };
    // An asked hero that exists wins; an unknown one falls through, here past an empty selection
    // to the first in the catalogue. The saved selection counts even when that hero is locked, as
    // the owl is.
    const Case cases[] = {
        {Var::dict({{"hero", "fox"}}), "", "fox"},
        {Var::dict({{"hero", "nobody"}}), "", "hedgehog"},
        {Var::dict(), "owl", "owl"},
        {Var::dict(), "", "hedgehog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Has to be stored before open(), which decides on the hero.
        save->set_value("selected_hero", c.selected_hero);
        HeroSelectScreen* s = open(c.args);
        EXPECT_EQ(s->selected(), c.shown);
        EXPECT_EQ(s->tab(), 0);
        // One strip button per catalogue hero; a locked one reads "Locked".
        ASSERT_EQ(s->hero_buttons.size(), 4u);
        EXPECT_TRUE(shows(s->hero_buttons[0], "Bramble"));
        EXPECT_TRUE(shows(s->hero_buttons[1], "Locked"));
    }
}

TEST_F(HeroSelectTest, TheTabsShowInformationSkinsAndSpellsAndAPickReturnsToInformation) {
    HeroSelectScreen* s = open(Var::dict({{"hero", "hedgehog"}}));
    // Information: tagline and mechanic, the stats in record order, weapon
    // and skill with its whole seconds.
    const std::vector<std::string> info = texts_under(s->tab_panel);
    // The whole list is compared, so an extra or missing line fails too. The cooldown of 6.5 is
    // cut to 6, not rounded up, and the weapon's name is made from its id, acorn_toss.
    EXPECT_EQ(info, (std::vector<std::string>{"Spiky and proud", "Class: Quills - Hits back", "Max Hp: 120",
                                              "Move Speed: 90", "Weapon: Acorn Toss", "Skill: roll (6s)"}));
    EXPECT_TRUE(shows(s, "Tank"));
    EXPECT_TRUE(shows(s, "Rolls into trouble."));
    EXPECT_TRUE(shows(s, "Hero Lv 1"));

    ASSERT_NE(tab_button(*s, "Skins"), nullptr);
    // Emitting the signal runs the same handler as a click.
    tab_button(*s, "Skins")->pressed.emit();
    EXPECT_EQ(s->tab(), 1);
    // The free skin is owned and worn ("*"); the other shows its price.
    EXPECT_EQ(texts_under(s->tab_panel), (std::vector<std::string>{"*", "hedgehog_d", "Use", "Golden Qui", "100 g"}));

    tab_button(*s, "Spells")->pressed.emit();
    EXPECT_EQ(s->tab(), 2);
    ASSERT_NE(s->spells_heading, nullptr);
    // Nothing chosen yet, although a run would fill the three slots itself.
    EXPECT_EQ(s->spells_heading->text(), "Pick 3 spells (0/3)");
    // Spell e needs hero level 5 and the hero is at level 1, so the button names the level and is
    // disabled.
    Button* locked = button_under(s->tab_panel, "e  Hero Lv 5");
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->disabled());

    // A hero whose record has no stats, weapon, skins or spells: empty tabs.
    s->pick("fox");
    // The Spells tab was open; picking a hero goes back to the first tab.
    EXPECT_EQ(s->tab(), 0);
    // The weapon line stays, with nothing after its label, while stats and skill leave no line at
    // all.
    EXPECT_EQ(texts_under(s->tab_panel), std::vector<std::string>{"Weapon: "});
    tab_button(*s, "Skins")->pressed.emit();
    EXPECT_TRUE(texts_under(s->tab_panel).empty());
    tab_button(*s, "Spells")->pressed.emit();
    EXPECT_EQ(texts_under(s->tab_panel), std::vector<std::string>{"Pick 3 spells (0/3)"});
}

TEST_F(HeroSelectTest, SpellsToggleUpToThreeAndSkinsAreBoughtOnlyWithTheGold) {
    HeroSelectScreen* s = open(Var::dict({{"hero", "hedgehog"}}));
    s->set_tab(2);
    // Each toggle is saved at once, in the order of picking, with no separate confirm step.
    for (const char* id : {"a", "b", "c"}) s->toggle_spell(id);
    EXPECT_EQ(loadout("hedgehog"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(s->spells_heading->text(), "Pick 3 spells (3/3)");
    ASSERT_NE(button_under(s->tab_panel, "a  ON"), nullptr);
    // A fourth spell is refused with a toast and pushes none of the three out. Toggling a chosen
    // one removes it and keeps the order of the rest.
    s->toggle_spell("d");
    EXPECT_EQ(toasts, std::vector<std::string>{"3 spells max"});
    EXPECT_EQ(loadout("hedgehog"), (std::vector<std::string>{"a", "b", "c"}));
    s->toggle_spell("a");
    EXPECT_EQ(loadout("hedgehog"), (std::vector<std::string>{"b", "c"}));

    s->set_tab(1);
    toasts.clear();
    // 60 gold against a price of 100: nothing is spent and no skin is stored as worn.
    save->add_currency("gold", 60);
    s->use_skin("hedgehog_gold");
    EXPECT_EQ(toasts, std::vector<std::string>{"Not enough gold"});
    EXPECT_TRUE(save->get_value("equipped_skin").get("hedgehog").is_null());
    EXPECT_EQ(save->get_currency("gold"), 60);

    save->add_currency("gold", 60);
    // The purse now holds 120, so 20 remain. One press both buys the skin and puts it on.
    button_under(s->tab_panel, "100 g")->pressed.emit();
    EXPECT_EQ(save->get_currency("gold"), 20);
    EXPECT_EQ(save->get_value("equipped_skin").get("hedgehog").as_string(), "hedgehog_gold");
    // Redrawn: both are owned now and the star has moved.
    EXPECT_EQ(texts_under(s->tab_panel), (std::vector<std::string>{"hedgehog_d", "Use", "*", "Golden Qui", "Use"}));
}

TEST_F(HeroSelectTest, TheUnlockButtonWaitsForTheCurrencyAndTurnsIntoPlay) {
    HeroSelectScreen* s = open(Var::dict({{"hero", "fox"}}));
    // One gold short of the price of 300, to test the border: 299 keeps the button disabled, 300
    // enables it.
    save->add_currency("gold", 299);
    // Picking the same hero again redraws the details, so the button is judged by the new purse.
    s->pick("fox");
    ASSERT_NE(s->action_button, nullptr);
    EXPECT_EQ(s->action_button->text(), "Unlock 300 gold");
    EXPECT_TRUE(s->action_button->disabled());
    // Pressed anyway (by a tool, say): refused, nothing spent.
    s->unlock();
    EXPECT_EQ(toasts, std::vector<std::string>{"Not enough gold"});
    EXPECT_FALSE(save->is_hero_unlocked("fox"));
    EXPECT_EQ(save->get_currency("gold"), 299);

    save->add_currency("gold", 1);
    s->pick("fox");
    ASSERT_FALSE(s->action_button->disabled());
    s->action_button->pressed.emit();
    EXPECT_TRUE(save->is_hero_unlocked("fox"));
    EXPECT_EQ(save->get_currency("gold"), 0);
    // Drawn again: the fox can be played now.
    ASSERT_NE(s->action_button, nullptr);
    // `action_button` is read from the screen again, because the redraw after the unlock may have
    // replaced the button.
    EXPECT_EQ(s->action_button->text(), "Play");

    // Gems read as gems; an achievement shows what is still missing.
    s->pick("owl");
    EXPECT_EQ(s->action_button->text(), "Unlock 20 gems");
    EXPECT_TRUE(s->action_button->disabled());
    s->pick("otter");
    // An achievement cannot be paid for, so there is no button to press and only the line of text
    // remains.
    EXPECT_EQ(s->action_button, nullptr);
    ASSERT_NE(s->unlock_line, nullptr);
    EXPECT_EQ(s->unlock_line->text(), "Unlock: achievement first_blood (0/0)");
    // An owned hero has no unlock at all.
    s->pick("hedgehog");
    EXPECT_EQ(s->unlock_line, nullptr);
    EXPECT_EQ(s->action_button->text(), "Play");
}

TEST_F(HeroSelectTest, PlayStoresTheHeroAndLeadsToTheStageSelectAndTheTreeButtonToItsTree) {
    save->add_currency("gold", 300);
    // Unlocks the fox through Meta, without the screen, so that it opens with Play as its action.
    ASSERT_TRUE(meta->try_unlock_hero("fox"));
    HeroSelectScreen* s = open(Var::dict({{"hero", "fox"}}));
    ASSERT_NE(s->action_button, nullptr);
    // Drops what was recorded up to here, so that the count of 1 below belongs to this press
    // alone.
    navigations.clear();
    s->action_button->pressed.emit();
    // The choice goes two ways: into the save, which decides the hero on a later opening, and into
    // the arguments for the next screen.
    EXPECT_EQ(save->get_value("selected_hero").as_string(), "fox");
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "stage_select");
    EXPECT_EQ(navigations[0].args.get("hero").as_string(), "fox");

    navigations.clear();
    // The fixture only records navigations, so the screen is still there after Play and can be
    // used for the second button.
    Button* tree_button = button_under(s, "Upgrade Tree");
    ASSERT_NE(tree_button, nullptr);
    tree_button->pressed.emit();
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "hero_tree");
    EXPECT_EQ(navigations[0].args.get("hero").as_string(), "fox");
}

}  // namespace
}  // namespace fw
