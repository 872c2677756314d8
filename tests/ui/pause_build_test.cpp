/*
 * Checks the pause panel's two halves: the stat sheet and the grid of owned items with its detail
 * text. Tests set base stats or put items straight into the game, then call show(), which builds a
 * new panel from the shared services and lays it out. Number formats and detail strings are also
 * tested directly through static functions, without a panel.
 */
#include "ui/pause_build.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/game.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "feedback_fixture.hpp"
#include "ui/run_icons.hpp"
#include "ui/run_ui_services.hpp"

namespace fw {
namespace {

// Hands the game a fresh stat block filled from `bases` each time it is asked, so a test changes
// the field and then starts another run to see the new numbers.
class Tuned : public RunProgression {
public:
    StatBlockRef build_player_stats(const std::string&) override {
        auto b = StatBlock::create();
        b->set_bases(bases);
        return b;
    }
    void record_run(const Var&) override {}
    Var bases = Var::dict();
};

class PauseBuildTest : public test::FeedbackFixture {
protected:
    PauseBuildTest() {
        data.defs["weapons"].put(
            from_dict<WeaponDef>(Var::dict({{"id", "zapper"}, {"max_level", 8}, {"evolution", "evo_storm"}})));
        data.defs["weapons"].put(from_dict<WeaponDef>(Var::dict({{"id", "storm_coil"}, {"max_level", 1}})));
        data.defs["weapons"].put(from_dict<WeaponDef>(Var::dict({{"id", "sling"}, {"max_level", 5}})));
        // Joins the weapon, the trinket and the result: zapper at its top level of 8 with clover
        // owned is the pair that the tile test shows as ready to evolve.
        data.defs["evolutions"].put(from_dict<EvolutionDef>(Var::dict(
            {{"id", "evo_storm"}, {"weapon", "zapper"}, {"trinket", "clover"}, {"result_weapon", "storm_coil"}})));
        data.defs["trinkets"].put(from_dict<TrinketDef>(Var::dict({{"id", "clover"}, {"max_level", 5}})));
        services.data = &data;
        services.icons = &icons;
        services.translations = &translations;
    }
    // The panels were built from services, so they leave before the members declared below are
    // destroyed. Child 0 is taken each time because a removal moves the others down.
    ~PauseBuildTest() override {
        Node* root = tree.root();
        while (root->get_child_count() > 0) root->remove_child(root->get_child(0));
    }

    PauseBuild* show() {
        auto p = std::make_unique<PauseBuild>(services);
        p->set_context(&ctx);
        PauseBuild* raw = tree.root()->add_child(std::move(p));
        // Layout is run by hand since no frame is drawn here; the tile sizes and the centre used
        // for the mouse test depend on it.
        raw->update_layout();
        return raw;
    }
    // Pairs each label with the value at the same index, so STATS and values() must keep the same
    // order and length.
    std::string sheet(const PauseBuild& p) const {
        std::string out;
        for (size_t i = 0; i < PauseBuild::STATS.size(); ++i) {
            out += std::string(PauseBuild::STATS[i].label) + " " + p.values()[i]->text() + "; ";
        }
        return out;
    }

    // Members are built in this order, and it matters: game and icons take the address of data,
    // icons also that of game, and services refers to game.
    Data data{files};
    Tuned progression;
    Game game{events, tree, progression, nullptr, &data};
    RunIcons icons{textures, nullptr, &data, &settings, &translations, &game};
    RunUiServices services{events, game, kit};
};

TEST_F(PauseBuildTest, TheSheetReadsTheHerosStatsWithTheirDefaults) {
    game.start_run("fox", "solo", 5);
    EXPECT_EQ(sheet(*show()),
              "Damage +0%; Area +0%; Cooldown +0%; Speed 80.0; Magnet 40; Luck +0%; Max HP 100; Armor 0; Crit 5%; ");

    // Multipliers show as their distance from 1, so 0.85 gives -15% and 2.0 gives +100%. A chance
    // shows as a plain share: 0.125 is 12.5%, rounded to 13%.
    progression.bases = Var::dict({{"cooldown", 0.85}, {"luck", 2.0}, {"move_speed", 84.75}, {"crit_chance", 0.125}});
    game.start_run("fox", "solo", 5);
    EXPECT_EQ(sheet(*show()),
              "Damage +0%; Area +0%; Cooldown -15%; Speed 84.75; Magnet 40; Luck +100%; Max HP 100; "
              "Armor 0; Crit 13%; ");
}

TEST_F(PauseBuildTest, FormatsFollowTheKindOfStat) {
    struct Case {
        const char* stat;
        double v;
        const char* shown;
    };
    // The edges are rounding and sign. 0.9999 is -0.01% off and must read +0%, not -0%; 84.754 is
    // cut to two decimals, while 80.0 keeps one.
    const Case cases[] = {
        {"dodge", 0.1, "10%"},        {"crit_chance", 0.05, "5%"},  {"max_hp", 99.6, "100"},
        {"armor", 2.4, "2"},          {"damage", 0.9, "-10%"},      {"damage", 1.25, "+25%"},
        {"area", 0.9999, "+0%"},      {"move_speed", 80.0, "80.0"}, {"move_speed", 84.754, "84.75"},
        {"move_speed", 90.5, "90.5"}, {"hp_regen", 0.0, "0.0"},     {"crit_mult", 1.5, "1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(PauseBuild::fmt(c.stat, c.v), c.shown) << c.stat << " " << c.v;
}

TEST_F(PauseBuildTest, AHeroWithoutItemsShowsADashOverAnEmptyGrid) {
    game.start_run("fox", "solo", 5);
    PauseBuild* p = show();
    ASSERT_NE(p->none_label(), nullptr);
    EXPECT_EQ(p->none_label()->text(), "-");
    EXPECT_TRUE(p->tiles().empty());
    EXPECT_EQ(p->detail()->text(), PauseBuild::DETAIL_HINT);

    // The item is added in the middle of a run, and a second panel is built to see it; no new run
    // is needed.
    game.weapons["sling"] = 1;
    EXPECT_EQ(show()->none_label(), nullptr);
}

TEST_F(PauseBuildTest, DetailTextNamesTheLevelTheEvolveNoteAndTheDescription) {
    OwnedItem weapon;
    weapon.name = "Zap Wand";
    weapon.level = 3;
    weapon.max = 8;
    weapon.evo = true;
    weapon.desc = "Chains between foes.";
    EXPECT_EQ(PauseBuild::detail_text(weapon), "Zap Wand  Lv 3/8  - ready to evolve!\nChains between foes.");

    OwnedItem spell;
    spell.name = "Spin";
    // With a maximum of 0 the level part is left out, and an empty description adds no line break.
    spell.max = 0;
    EXPECT_EQ(PauseBuild::detail_text(spell), "Spin");
    spell.desc = "Whirls.";
    EXPECT_EQ(PauseBuild::detail_text(spell), "Spin\nWhirls.");
}

TEST_F(PauseBuildTest, TilesTakeFocusAndFillTheDetailsOnFocusHoverAndPress) {
    game.start_run("fox", "solo", 5);
    game.weapons["zapper"] = 8;
    game.weapons["sling"] = 2;
    game.trinkets["clover"] = 1;
    PauseBuild* p = show();
    ASSERT_EQ(p->tiles().size(), 3u);
    // The indices count on weapons coming first, in the order they were added, with trinkets after
    // them.
    const std::string zapper = PauseBuild::detail_text(p->items()[0]);
    const std::string sling = PauseBuild::detail_text(p->items()[1]);
    const std::string clover = PauseBuild::detail_text(p->items()[2]);
    EXPECT_NE(zapper.find("  - ready to evolve!"), std::string::npos);
    EXPECT_EQ(p->tiles()[0]->self_modulate(), PauseBuild::EVOLVE_TINT);
    EXPECT_EQ(p->tiles()[1]->self_modulate(), Color::WHITE);
    EXPECT_EQ(p->tiles()[1]->tooltip_text(), sling);
    for (Button* t : p->tiles()) EXPECT_EQ(t->size(), (Vec2{PauseBuild::TILE, PauseBuild::TILE}));

    EXPECT_TRUE(p->tiles()[1]->grab_focus());
    EXPECT_EQ(p->detail()->text(), sling);

    // Focus stays with the second tile's turn above, while the pointer enters the third. Each of
    // the three steps picks a tile other than the one on show, so an ignored input would leave the
    // old text and fail.
    send(InputEvent::mouse_motion(p->tiles()[2]->global_rect().center()));
    EXPECT_EQ(p->detail()->text(), clover);

    p->tiles()[0]->activate();
    EXPECT_EQ(p->detail()->text(), zapper);
}

}  // namespace
}  // namespace fw
