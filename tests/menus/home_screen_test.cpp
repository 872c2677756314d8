// The home screen's parts that need no App: the hero's art scale, the party
// slots, the wardrobe button, and the world map's layout scale.

#include "menus/home_screen.hpp"

#include <gtest/gtest.h>

#include "core/save.hpp"
#include "engine/render/font.hpp"
#include "engine/text/text_format.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "menus/hero_select.hpp"
#include "menus/menu_services.hpp"
#include "menus/stage_select.hpp"
#include "menus/world_map.hpp"
#include "meta/meta.hpp"
#include "online/online.hpp"
#include "ui/cosmetic_menus.hpp"
#include "ui/run_screen_fixture.hpp"
#include "ui/ui_mock.hpp"

namespace fw {
namespace {

// A height of 40 gives 112 / 40 = 2.8 and so 2; 200 gives 0.56, which floors to 0 and is raised to
// 1. A height of 0 has no quotient and must answer 1 as well.
TEST(HeroStageTest, IdleArtIsScaledByWholeStepsAndTallArtIsNeverHidden) {
    struct Case {
        double frame_h;
        int scale;
    };
    // floor(112 / H), but at least 1: art over 112 px high stays drawn.
    for (const Case& c : {Case{16.0, 7}, Case{40.0, 2}, Case{112.0, 1}, Case{200.0, 1}, Case{0.0, 1}}) {
        SCOPED_TRACE(c.frame_h);
        EXPECT_EQ(HeroStage::art_scale(c.frame_h), c.scale);
    }
}

// party_names walks a map from peer id to shown name and user id, so the names come out in order
// of id. The second argument is the local player's id, which is left out.
TEST(HomePartyTest, SlotsShowOtherPlayersButNotTheLocalOneOrBlockedOnes) {
    using Peers = std::map<int64_t, std::pair<std::string, std::string>>;
    // The block test gets the user id, not the shown name: "Bully" goes because of "u_bad".
    const HomeScreen::BlockedFn blocked = [](const std::string& user) { return user == "u_bad"; };
    // Alone: three "+".
    const auto alone = HomeScreen::party_names(Peers{{1, {"me", "u_me"}}}, 1, blocked, "Friend");
    EXPECT_TRUE(alone.empty());
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(HomeScreen::slot_text(alone, i), "+");

    // Four others: the first three fill the slots; a member without a name
    // reads as the word given; a blocked one is left out.
    const Peers four = {{1, {"me", "u_me"}},     {2, {"Ann", "u_a"}}, {3, {"", "u_b"}},
                        {4, {"Bully", "u_bad"}}, {5, {"Cid", "u_c"}}, {6, {"Dee", "u_d"}}};
    // Ids 1 and 4 drop out, which leaves 2, 3, 5 and 6. The list is not cut to the number of
    // slots: "Dee" is in it, though the three slots end before her.
    const auto names = HomeScreen::party_names(four, 1, blocked, "Friend");
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Friend", "Cid", "Dee"}));
    EXPECT_EQ(HomeScreen::slot_text(names, 0), "Ann");
    EXPECT_EQ(HomeScreen::slot_text(names, 1), "Friend");
    EXPECT_EQ(HomeScreen::slot_text(names, 2), "Cid");
    // Without a block list everybody else is shown.
    EXPECT_EQ(HomeScreen::party_names(four, 1, {}, "Friend").size(), 5u);
}

// The limit is eight characters, counted as code points of UTF-8 and not as bytes. "Bartholomew"
// has eleven and loses three; nine two-byte letters keep eight, which is 16 bytes.
TEST(HomePartyTest, LongNamesAreCutAtCharactersNeverInsideOne) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Bartholomew", "Bartholo"},
        // Eight two-byte letters and more: byte 8 would be inside the fifth.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        // Four-byte characters.
        {"\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f"
         "\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1",
         "\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f\x90\xb1\xf0\x9f"
         "\x90\xb1\xf0\x9f\x90\xb1"},
        {"Short", "Short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(HomeScreen::slot_text({c.name}, 0), c.shown);
    }
    // A broken byte counts as one character and never leaks out as a half.
    EXPECT_EQ(cut_chars("ab\xff"
                        "cd",
                        3),
              "ab\xef\xbf\xbd");
}

// The expected values are the smaller of width / 800 and height / 450, held at 1 at most. 1000 by
// 450 gives 1.25 and 1 and stays at 1; 1600 by 300 gives 2 and 0.667 and follows the height. A
// window without a size must answer 1, not 0.
TEST(WorldMapLayoutTest, TheBaseLayoutShrinksToFitButNeverGrows) {
    struct Case {
        Vec2 window;
        double scale;
    };
    for (const Case& c : {Case{{640.0, 360.0}, 0.8}, Case{{800.0, 450.0}, 1.0}, Case{{1000.0, 450.0}, 1.0},
                          Case{{1600.0, 300.0}, 300.0 / 450.0}, Case{{0.0, 0.0}, 1.0}}) {
        SCOPED_TRACE(c.window.x);
        EXPECT_DOUBLE_EQ(ModesWorldMap::scale_for(c.window), c.scale);
    }
    // A wider layout moves the right-hand controls right, the left ones stay.
    EXPECT_EQ(ModesWorldMap::shifted({640.0, 398.0}, {1000.0, 450.0}), Vec2(840.0, 398.0));
    EXPECT_EQ(ModesWorldMap::shifted({16.0, 44.0}, {1000.0, 450.0}), Vec2(16.0, 44.0));
}

// A whole number counts even when stored as a real, as 2.0 does, but 2.5, the text "3", an empty
// Var and a negative number fall back to 0. A number past the end goes to the last entry instead:
// 99 in a list of 5 becomes 4.
TEST(StageSelectTest, TheRememberedMapIsAWholeIndexInsideTheList) {
    struct Case {
        Var last;
        int64_t index;
    };
    const Case cases[] = {{Var(2), 2}, {Var(2.0), 2}, {Var(2.5), 0}, {Var("3"), 0},
                          {Var(), 0},  {Var(-3), 0},  {Var(99), 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last.dump());
        EXPECT_EQ(StageSelectScreen::remembered_index(c.last, 5), c.index);
    }
    // In an empty list the last index would be -1, so 0 has to win. It points at no entry there,
    // so a caller must check the list itself.
    EXPECT_EQ(StageSelectScreen::remembered_index(Var(3), 0), 0);
}

TEST(UiMockTest, WithoutRecordsTheBuiltInMapsAndOnlyTheFirstIsOpen) {
    const UiMock mock(nullptr, nullptr, nullptr);
    const std::vector<std::string> maps = mock.biome_ids();
    ASSERT_EQ(maps.size(), UiMock::BIOMES().size());
    EXPECT_EQ(std::count(maps.begin(), maps.end(), UiMock::RUSH_BIOME), 0);
    EXPECT_TRUE(mock.biome_unlocked(0));
    // One before the start, the second map, and one past the end: an index out of range has to
    // read as locked.
    for (int64_t i : {int64_t{-1}, int64_t{1}, static_cast<int64_t>(maps.size())}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(mock.biome_unlocked(i));
    }
    EXPECT_FALSE(mock.hero_ids().empty());
}

// A step counts when the parent is found in the list. c goes to b and then a, which makes 2; d
// names a parent that is not there and stays at 0, so its child e gets 1. x and y name each other,
// and without the bound that walk would not end.
TEST(HeroTreeTest, DepthCountsParentStepsStopsAtAMissingParentAndIsBoundedOnACycle) {
    const Var nodes = Var::parse(R"([
        {"id": "a"}, {"id": "b", "parent": "a"}, {"id": "c", "parent": "b"},
        {"id": "d", "parent": "gone"}, {"id": "e", "parent": "d"},
        {"id": "x", "parent": "y"}, {"id": "y", "parent": "x"}])")
                          .value();
    struct Case {
        size_t index;
        int depth;
    };
    for (const Case& c :
         {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{4, 1}, Case{5, HeroTreeScreen::MAX_DEPTH}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(HeroTreeScreen::depth_of(nodes, c.index), c.depth);
    }
}

TEST(HeroTreeTest, TheDemoTreeIsThreeChainsOfThree) {
    const Var demo = HeroTreeScreen::demo_tree();
    ASSERT_EQ(demo.size(), 9u);
    std::vector<int> per_depth(3, 0);
    for (size_t i = 0; i < demo.size(); ++i) {
        EXPECT_EQ(demo.at(i).get("id").as_string(), "mock" + std::to_string(i));
        const int d = HeroTreeScreen::depth_of(demo, i);
        // A fatal check, because d is used as an index into the three counters on the next line.
        ASSERT_LT(d, 3);
        ++per_depth[static_cast<size_t>(d)];
    }
    EXPECT_EQ(per_depth, (std::vector<int>{3, 3, 3}));
}

// Records what the home screen asks of the cosmetics.
class WardrobeDouble : public CosmeticMenus {
public:
    void add_drop_card(Control*) override {}
    void open_wardrobe(Node& parent) override { wardrobe_parent = &parent; }
    Node* wardrobe_parent = nullptr;
};

class HomeScreenTest : public test::RunScreenFixture {
protected:
    // The tree is emptied in this body because wardrobe, a member of this class, is destroyed
    // before the base class destructor runs, and a screen must not outlive the double it was
    // given.
    ~HomeScreenTest() override { clear_tree(); }
    WardrobeDouble wardrobe;
};

// Both screens are built from the same menus object while services->cosmetics changes in between.
// The button is looked for right after show(), so the pointer has to be set or cleared before that
// call.
TEST_F(HomeScreenTest, WithRecordsTheHeroIsNamedAndStyleOpensTheWardrobeWhenThereIsOne) {
    boot();
    save->set_value("selected_hero", "fox");
    MenuServices menus(*services);
    services->cosmetics = &wardrobe;
    HomeScreen* home = show(std::make_unique<HomeScreen>(menus));
    EXPECT_EQ(home->hero(), "fox");
    ASSERT_NE(home->hero_name_label, nullptr);
    EXPECT_EQ(home->hero_name_label->text(), "Swift Fox");
    ASSERT_TRUE(home->menu_buttons.contains("wardrobe"));
    home->menu_buttons.at("wardrobe")->pressed.emit();
    EXPECT_EQ(wardrobe.wardrobe_parent, home);
    EXPECT_EQ(home->party_slots.size(), static_cast<size_t>(HomeScreen::PARTY_SLOTS));
    tree.root()->remove_child(home);

    services->cosmetics = nullptr;
    save->set_value("selected_hero", "");
    HomeScreen* bare = show(std::make_unique<HomeScreen>(menus));
    EXPECT_FALSE(bare->menu_buttons.contains("wardrobe"));
    // No hero chosen: the first of the catalogue.
    EXPECT_EQ(bare->hero(), "hedgehog");
    // PLAY goes to the world map.
    navigations.clear();
    bare->play();
    ASSERT_FALSE(navigations.empty());
    EXPECT_EQ(navigations.back().screen, "world_map");
}

// A name passes two limits: it is cut to eight characters, "guest_aea847" to "guest_ae", and then
// gets a font size at which that text fits the slot.
TEST_F(HomeScreenTest, APartnersNameIsSizedToFitItsSlot) {
    boot();
    Online online(events);
    online.set_roster(1, true, {{1, {"Wren", "u_me"}}, {2, {"guest_aea847", "u_2"}}, {3, {"Bo", "u_3"}}});
    services->online = &online;
    MenuServices menus(*services);
    HomeScreen* home = show(std::make_unique<HomeScreen>(menus));
    ASSERT_EQ(home->party_slots.size(), 3u);
    struct Case {
        size_t slot;
        const char* text;
    };
    for (const Case& c : {Case{0, "guest_ae"}, Case{1, "Bo"}, Case{2, "+"}}) {
        SCOPED_TRACE(c.text);
        Button* slot = home->party_slots[c.slot];
        EXPECT_EQ(slot->text(), c.text);
        const int size = slot->get_theme_font_size("font_size");
        FontRef font = slot->get_theme_font("font");
        ASSERT_TRUE(font);
        // The whole text, inside the slot's frame, fits the slot's width.
        StyleBoxRef frame = slot->get_theme_stylebox("normal");
        ASSERT_TRUE(frame);
        EXPECT_EQ(slot->size().x, 64.0);
        // The frame's minimum width is the room its margins take, so the text has less than the
        // full 64 to itself.
        EXPECT_LE(frame->minimum_size().x + font->measure(c.text, size).width, slot->size().x);
        EXPECT_GE(size, 11);
        EXPECT_LE(size, 28);
    }
    // A short name and "+" keep the slot's size; the long one is smaller.
    EXPECT_EQ(home->party_slots[2]->get_theme_font_size("font_size"), 28);
    EXPECT_LT(home->party_slots[0]->get_theme_font_size("font_size"), 28);
    // menus and online are locals and die at the end of this body, before the fixture's destructor
    // empties the tree, so the screen built on them has to go first.
    clear_tree();
}

TEST_F(HomeScreenTest, TheQuestsWindowClaimsADoneQuestOnceAndTheBadgeShowsItWasReady) {
    boot();
    const Var views = meta->quests();
    ASSERT_GE(views.size(), 2u);
    // The first quest done before the screen is built: its button gets " !".
    save->stat_inc(views.at(0).get("stat").as_string(), views.at(0).get("target").as_real());
    MenuServices menus(*services);
    HomeScreen* home = show(std::make_unique<HomeScreen>(menus));
    ASSERT_TRUE(home->menu_buttons.contains("quests"));
    EXPECT_TRUE(home->menu_buttons.at("quests")->text().ends_with(" !"));

    home->open_quests();
    ASSERT_NE(home->quests_body, nullptr);
    ASSERT_EQ(home->quests_body->get_child_count(), views.size());
    // The claim button is expected as the last child of a row. If that child is something else the
    // cast gives null, which is how a claimed row is told apart. A row needs at least one child.
    auto claim_of = [home](size_t row) -> Button* {
        Node* r = home->quests_body->get_child(row);
        return dynamic_cast<Button*>(r->get_child(r->get_child_count() - 1));
    };
    Button* first = claim_of(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->disabled());
    // Done quests only: a quest still under way cannot be claimed.
    for (size_t i = 1; i < views.size(); ++i)
        if (Button* b = claim_of(i); b && !views.at(i).get("done").as_bool(false)) {
            EXPECT_TRUE(b->disabled()) << i;
        }

    const int64_t gold = save->get_currency("gold");
    // Claiming fills the body again, so first and the rows found earlier belong to the old
    // contents and are not used after this line.
    first->pressed.emit();
    EXPECT_TRUE(meta->quests().at(0).get("claimed").as_bool(false));
    EXPECT_EQ(save->get_currency("gold"), gold + views.at(0).get("reward").get("gold").as_int(0));
    // The body is filled again: the claimed row says so and has no button.
    ASSERT_EQ(home->quests_body->get_child_count(), views.size());
    EXPECT_EQ(claim_of(0), nullptr);
    EXPECT_FALSE(meta->claim_quest(views.at(0).get("id").as_string())) << "a quest pays once";
}

}  // namespace
}  // namespace fw
