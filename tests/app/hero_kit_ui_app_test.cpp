// The hero kit's interface in the App: the fallback spell controls (only
// without the main HUD; readiness, layout, casts only in play, haptics only
// for accepted casts), the ultimate cut-in, and the loadout screen played
// through pointer clicks.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "core/stats.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "heroes/class_mechanic.hpp"
#include "heroes/hero_spell_button.hpp"
#include "heroes/hero_spell_hud.hpp"
#include "heroes/heroes.hpp"
#include "heroes/loadout_picker.hpp"
#include "heroes/ult_cutin.hpp"
#include "menus/home_screen.hpp"
#include "meta/meta.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"
#include "ui/overlay.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

struct Nav {
    std::string screen;
    Var args;
};

template <class T>
T* find_under(Node& n) {
    if (auto* t = dynamic_cast<T*>(&n)) return t;
    for (size_t i = 0; i < n.get_child_count(); ++i)
        if (T* t = find_under<T>(*n.get_child(i))) return t;
    return nullptr;
}

// What a spell cell reads: its lines, one after the other.
std::string cell_text(Node& n) {
    std::string out;
    if (auto* l = dynamic_cast<Label*>(&n)) out += l->text() + "\n";
    for (size_t i = 0; i < n.get_child_count(); ++i) out += cell_text(*n.get_child(i));
    return out;
}

class HeroKitUiTest : public ::testing::Test {
protected:
    HeroKitUiTest() : folder("fw_hero_kit_ui") {
        app = test::headless_app(folder.user());
        app->events().navigate.connect([this](const std::string& s, const Var& a) { navs.push_back({s, a}); });
        app->events().haptic_request.connect([this](const std::string&) { ++haptics; });
        app->events().sfx_request.connect([this](const std::string& name, Vec2) { sounds.push_back(name); });
        frames(3);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->loop().iteration(DT);
    }
    void click(const Control& c) {
        const Vec2 at = c.global_rect().center();
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, true));
        app->input().parse_input(InputEvent::mouse_button(MouseButton::LEFT, at, false));
        frames(1);
    }
    Player* run(const std::string& hero) {
        app->events().navigate.emit("run", Var::dict({{"hero", hero}, {"mode", "solo"}, {"seed", 4}}));
        frames(30);
        Player* p = app->game().player();
        return p && p->hero_id() == hero ? p : nullptr;
    }
    LoadoutPicker* picker(const Var& args = Var::dict()) {
        app->events().navigate.emit("heroes", args);
        frames(3);
        return dynamic_cast<LoadoutPicker*>(app->router().current());
    }
    void level_up(const std::string& hero, int64_t level) {
        int64_t xp = 0;
        for (int64_t l = app->meta().hero_level(hero); l < level; ++l) xp += Meta::hero_xp_needed(l);
        app->meta().add_hero_xp(hero, xp);
        ASSERT_EQ(app->meta().hero_level(hero), level);
    }

    test::TestFolder folder;
    std::unique_ptr<App> app;
    std::vector<Nav> navs;
    std::vector<std::string> sounds;
    int haptics = 0;
};

TEST_F(HeroKitUiTest, TheFallbackSpellControlsComeOnlyWithoutTheMainHud) {
    Player* p = run("fox");
    ASSERT_TRUE(p);
    ASSERT_TRUE(app->overlay().hud.get());
    EXPECT_FALSE(p->find_child(HeroSpellHud::NAME, false));

    // Without the main HUD, dressing the hero again brings the controls 0.3 s later.
    app->overlay().hud.get()->queue_free();
    frames(1);
    app->heroes().apply_to_player(*p);
    frames(12);
    EXPECT_FALSE(p->find_child(HeroSpellHud::NAME, false));
    frames(8);
    auto* hud = dynamic_cast<HeroSpellHud*>(p->find_child(HeroSpellHud::NAME, false));
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->layer(), 12);
    EXPECT_EQ(hud->ult_button->text, "ULT");
    // A spell without an icon file shows the first two letters of its name.
    EXPECT_EQ(hud->spell_buttons[0]->text.size(), 2u);
}

TEST_F(HeroKitUiTest, TheSpellHudPlacesReadsAndCastsOnlyInPlay) {
    Player* p = run("fox");
    ASSERT_TRUE(p);
    // The main HUD would take the controls away again.
    app->overlay().hud.get()->queue_free();
    frames(1);
    auto* hud = p->add_child(std::make_unique<HeroSpellHud>(app->run_ui(), *p));
    frames(1);

    // Right-handed: the ultimate 46 px from the right and bottom edges, the
    // spells above and to its left; left-handed mirrored to its right.
    EXPECT_EQ(hud->ult_button->centre(), Vec2(594, 314));
    EXPECT_EQ(hud->spell_buttons[0]->centre(), Vec2(594, 244));
    EXPECT_EQ(hud->spell_buttons[1]->centre(), Vec2(538, 270));
    EXPECT_EQ(hud->spell_buttons[2]->centre(), Vec2(520, 322));
    app->settings().set_value("left_handed", true);
    frames(1);
    EXPECT_EQ(hud->ult_button->centre(), Vec2(46, 314));
    EXPECT_EQ(hud->spell_buttons[1]->centre(), Vec2(102, 270));
    EXPECT_DOUBLE_EQ(hud->ult_button->radius(), 30.0);
    EXPECT_DOUBLE_EQ(hud->spell_buttons[0]->radius(), 22.0);

    // 2.5 s left of a 10 s cooldown reads 0.75, through the skill_cd stat.
    const double cd = p->spells.at(0).get("cooldown").as_real(10.0) * p->stat(Stat::SKILL_CD, 1.0);
    p->spell_cd_left[0] = 0.25 * cd;
    EXPECT_NEAR(HeroSpellHud::readiness(*p, 0), 0.75, 1e-9);

    // A refused cast gives no haptic pulse; an accepted one does.
    click(*hud->spell_buttons[0]);
    EXPECT_EQ(haptics, 0);
    p->spell_cd_left[0] = 0.0;
    click(*hud->spell_buttons[0]);
    EXPECT_EQ(haptics, 1);
    EXPECT_GT(p->spell_cd_left[0], 0.0);

    // Outside play (paused, a level-up) nothing casts.
    p->spell_cd_left[1] = 0.0;
    app->game().pause();
    EXPECT_FALSE(hud->cast_spell(1));
    p->ultimate_charge = p->ultimate_cost;
    EXPECT_FALSE(hud->cast_ultimate());
    // Nor do its keys: the pause leaves 2 and R to it, and they do nothing.
    app->input().parse_input(InputEvent::key(Key::KEY_2));
    app->input().parse_input(InputEvent::key(Key::KEY_2, false));
    app->input().parse_input(InputEvent::key(Key::R));
    app->input().parse_input(InputEvent::key(Key::R, false));
    frames(1);
    EXPECT_DOUBLE_EQ(p->spell_cd_left[1], 0.0);
    EXPECT_DOUBLE_EQ(p->ultimate_charge, p->ultimate_cost);
    EXPECT_EQ(haptics, 1);
    app->game().resume();
    EXPECT_TRUE(hud->cast_spell(1));
    EXPECT_EQ(haptics, 2);

    // Two spells: the third button hides and its slot casts nothing.
    p->set_spells(Var::array({p->spells.at(0), p->spells.at(1)}), p->ultimate);
    frames(1);
    EXPECT_FALSE(hud->spell_buttons[2]->visible());
    EXPECT_FALSE(hud->cast_spell(2));
    EXPECT_EQ(haptics, 2);
}

// The class meters that fill with time fill in a played run (standing
// still, unhurt) and stand still while the run is paused.
TEST_F(HeroKitUiTest, TimeFilledClassMetersFillInPlayAndStopWhilePaused) {
    for (const char* hero : {"snail", "bee"}) {
        Player* p = run(hero);
        ASSERT_TRUE(p) << hero;
        auto* mech = dynamic_cast<ClassMechanic*>(p->find_child(ClassMechanic::NAME, false));
        ASSERT_TRUE(mech) << hero;
        const double before = mech->val();
        frames(30);
        EXPECT_GT(mech->val(), before) << hero;
        app->game().pause();
        const double paused = mech->val();
        frames(30);
        EXPECT_DOUBLE_EQ(mech->val(), paused) << hero;
        app->game().resume();
    }
}

TEST_F(HeroKitUiTest, TheUltimateCutInRunsWhilePausedAndIsShortAndStillUnderReducedMotion) {
    Player* p = run("owl");
    ASSERT_TRUE(p);
    p->ultimate_charge = p->ultimate_cost;
    ASSERT_TRUE(p->cast_ultimate());
    UltCutin* cut = find_under<UltCutin>(*app->tree().root());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->layer(), 50);
    EXPECT_EQ(cut->title_label()->text(), app->translations().tr("ULT_OWL"));
    WeakRef<UltCutin> ref(cut);
    app->game().pause();
    frames(20);
    ASSERT_TRUE(ref.get());
    EXPECT_NEAR(ref.get()->elapsed(), 20 * DT, 1e-6);
    frames(40);
    EXPECT_FALSE(ref.get());
    app->game().resume();

    // Reduced motion: no slide and no flash, 0.95 s in all.
    for (double t : {0.0, 0.1, 0.5, 0.9}) {
        const UltCutin::Frame f = UltCutin::frame_at(t, 640.0, true);
        EXPECT_DOUBLE_EQ(f.portrait_x, 0.16 * 640.0) << t;
        EXPECT_DOUBLE_EQ(f.title_x, 0.16 * 640.0 + 130.0) << t;
        EXPECT_DOUBLE_EQ(f.flash, 0.0) << t;
        EXPECT_DOUBLE_EQ(f.band_scale, 1.0) << t;
    }
    app->settings().set_value("reduced_motion", true);
    p->ultimate_charge = p->ultimate_cost;
    ASSERT_TRUE(p->cast_ultimate());
    ref = WeakRef<UltCutin>(find_under<UltCutin>(*app->tree().root()));
    ASSERT_TRUE(ref.get());
    frames(56);
    EXPECT_TRUE(ref.get());
    frames(2);
    EXPECT_FALSE(ref.get());
}

TEST_F(HeroKitUiTest, TheHomeScreensHeroesButtonOpensTheLoadoutScreen) {
    auto* home = dynamic_cast<HomeScreen*>(app->router().current());
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->menu_buttons.contains("hero_select"));
    click(*home->menu_buttons.at("hero_select"));
    frames(3);
    auto* screen = dynamic_cast<LoadoutPicker*>(app->router().current());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->back_screen, "title");
    EXPECT_EQ(screen->next_screen, "stage_select");
}

TEST_F(HeroKitUiTest, TheLoadoutScreenWithoutArgumentsRefusesAFourthSpellAndStartsWithTheDefault) {
    level_up("hedgehog", 3);
    LoadoutPicker* s = picker();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hero_id, "hedgehog");
    EXPECT_EQ(s->back_screen, "hero_select");
    ASSERT_EQ(s->spell_buttons.size(), 8u);
    EXPECT_EQ(s->sel.size(), 3u);

    // A fourth unlocked spell is refused: still 3/3, shown up.
    click(*s->spell_buttons[3]);
    EXPECT_EQ(s->sel.size(), 3u);
    EXPECT_NE(s->pick_label->text().find("(3/3)"), std::string::npos);
    EXPECT_FALSE(s->spell_buttons[3]->is_pressed());
    EXPECT_TRUE(s->spell_buttons[0]->is_pressed());

    // Locked spells say their level and cannot be pressed.
    EXPECT_TRUE(s->spell_buttons[4]->disabled());
    EXPECT_NE(cell_text(*s->spell_buttons[4]).find("\nLv 6\n"), std::string::npos);
    // An open spell's second line is its cooldown.
    const int64_t cd = app->heroes().spells("hedgehog").at(0).get("cooldown").as_int(10);
    EXPECT_NE(cell_text(*s->spell_buttons[0]).find("\n" + std::to_string(cd) + "s\n"), std::string::npos);
    click(*s->spell_buttons[4]);
    EXPECT_EQ(s->sel.size(), 3u);

    // Unchoose all, start: the default loadout is saved and used.
    for (int i = 0; i < 3; ++i) click(*s->spell_buttons[static_cast<size_t>(i)]);
    EXPECT_TRUE(s->sel.empty());
    EXPECT_TRUE(app->save().get_value("spell_loadout").get("hedgehog").empty());
    navs.clear();
    click(*s->start_button);
    ASSERT_FALSE(navs.empty());
    EXPECT_EQ(navs.back().screen, "stage_select");
    EXPECT_EQ(navs.back().args.get("hero").as_string(), "hedgehog");
    const std::vector<std::string> want = app->heroes().loadout("hedgehog");
    const Var saved = app->save().get_value("spell_loadout").get("hedgehog");
    ASSERT_EQ(saved.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(saved.at(i).as_string(), want[i]);
}

TEST_F(HeroKitUiTest, SkinsAreBoughtAtTheirExactPriceAndLockedByLevel) {
    LoadoutPicker* s = picker(Var::dict({{"hero", "hedgehog"}, {"back", "title"}}));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->skin_buttons.size(), 4u);
    // Default equipped; the level skin locked at 5; gold and gems by price.
    EXPECT_TRUE(s->skin_buttons[0]->disabled());
    EXPECT_TRUE(s->skin_buttons[1]->disabled());
    EXPECT_EQ(s->skin_buttons[1]->text(), "Lv 5");
    EXPECT_EQ(s->skin_buttons[2]->text(), "800g");
    EXPECT_EQ(s->skin_buttons[3]->text(), "80gem");

    const auto* before = dynamic_cast<const TextureRect*>(s->find_child("Portrait", true));
    ASSERT_TRUE(before);
    const MaterialRef mat_before = before->material();
    app->save().add_currency("gold", 799 - app->save().get_currency("gold"));
    sounds.clear();
    click(*s->skin_buttons[2]);
    // The button's own click sound comes with it.
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "error"), sounds.end());
    EXPECT_EQ(app->save().get_currency("gold"), 799);
    EXPECT_EQ(app->heroes().equipped_skin("hedgehog"), "hedgehog_default");

    app->save().add_currency("gold", 1);
    sounds.clear();
    click(*s->skin_buttons[2]);
    EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "error"), sounds.end());
    EXPECT_EQ(app->save().get_currency("gold"), 0);
    EXPECT_EQ(app->heroes().equipped_skin("hedgehog"), "hedgehog_moonlit");
    EXPECT_EQ(s->skin_buttons[2]->text(), "HEROES_EQUIPPED");
    EXPECT_TRUE(s->skin_buttons[2]->disabled());
    const auto* after = dynamic_cast<const TextureRect*>(s->find_child("Portrait", true));
    ASSERT_TRUE(after);
    EXPECT_NE(after->material(), mat_before);

    // Once the hero reaches level 5 the level skin can be worn.
    level_up("hedgehog", 5);
    click(*s->spell_buttons[0]);
    EXPECT_EQ(s->skin_buttons[1]->text(), "HEROES_EQUIP");
    click(*s->skin_buttons[1]);
    EXPECT_EQ(app->heroes().equipped_skin("hedgehog"), "hedgehog_sunset");

    navs.clear();
    s->go_back();
    ASSERT_FALSE(navs.empty());
    EXPECT_EQ(navs.back().screen, "title");
    EXPECT_EQ(navs.back().args.get("hero").as_string(), "hedgehog");
}

TEST_F(HeroKitUiTest, ALockedHeroCannotStartButStaysBrowsable) {
    ASSERT_FALSE(app->save().is_hero_unlocked("fox"));
    LoadoutPicker* s = picker(Var::dict({{"hero", "fox"}}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->hero_id, "fox");
    EXPECT_TRUE(s->start_button->disabled());
    EXPECT_EQ(s->start_button->text(), "60gem");
    navs.clear();
    click(*s->start_button);
    s->start();
    EXPECT_TRUE(navs.empty());
    EXPECT_NE(app->meta().selected_hero(), "fox");
    click(*s->spell_buttons[0]);
    EXPECT_EQ(s->sel.size(), 2u);

    // An unknown hero shows the catalogue's first.
    EXPECT_EQ(picker(Var::dict({{"hero", "dragon"}}))->hero_id, app->data().ids("heroes").front());
}

}  // namespace
}  // namespace fw
