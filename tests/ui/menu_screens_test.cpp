// The small menu screens: how to play, boot splash, credits, collection and
// codex.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "art/art_lib.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "core/save.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/rng/hash.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"
#include "ui/boot_credits.hpp"
#include "ui/collection_screen.hpp"
#include "ui/feedback_fixture.hpp"
#include "ui/run_screen_fixture.hpp"
#include "ui/tutorial_screen.hpp"

namespace fw {
namespace {

// Shows one menu screen at a time in the run screen fixture and drives it as a player would, by
// activating buttons, letting frame time pass or going back. What happened is read from the label
// texts, the save and the list of recorded navigations. Tests with data of their own write it
// before boot(), and the save and services are used only after it. Tab contents are compared as
// one string in which each label's text ends with a semicolon, so order and completeness are
// checked together.
class MenuScreensTest : public test::RunScreenFixture {
protected:
    // Of the tutorial pages only the first and the last have a text here, as those are the two
    // whose wording is compared.
    MenuScreensTest() {
        translations.add_table("en", Var::dict({{"TUT_1", "Move."},
                                                {"TUT_6", "Win."},
                                                {"UI_NEXT", "Next"},
                                                {"UI_GOT_IT", "Got it!"},
                                                {"UI_CODEX", "Codex"}}));
    }
    // Gives null both when no node has the name and when the node is of another type, so one null
    // check covers both cases.
    template <class T = Button>
    static T* find(Node* in, std::string_view name) {
        return dynamic_cast<T*>(in->find_child(name));
    }
    // Tabs are chosen by their position in the row, counted from 0. The function returns void
    // because ASSERT needs that, and a failed ASSERT leaves only this helper, not the calling
    // test.
    static void press_tab(Node* s, size_t i) {
        Node* row = s->find_child("Tabs");
        ASSERT_NE(row, nullptr);
        auto* b = dynamic_cast<Button*>(row->get_child(i));
        ASSERT_NE(b, nullptr);
        b->activate();
    }
    // Takes the finished screen out of the tree before another is shown. Callers do not use the
    // old pointer afterwards.
    void close(Node* s) { tree.root()->remove_child(s); }
};

TEST_F(MenuScreensTest, HowToPlayPagesThroughSixTextsThenMovesOnWithItsArguments) {
    boot();
    // The screen has to hand on the whole dictionary, "next" included, so the hero chosen earlier
    // reaches the following screen.
    const Var args = Var::dict({{"next", "world_map"}, {"hero", "fox"}});
    TutorialScreen* s = show(std::make_unique<TutorialScreen>(*services, *save), args);
    EXPECT_EQ(s->title_text, "How to play");
    EXPECT_FALSE(s->show_currency);
    auto* text = find<Label>(s, "PageText");
    Button* next = find(s, "Next");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(text->text(), "1/6  Move.");
    EXPECT_EQ(next->text(), "Next");
    // Five presses lead from page 1 to page 6. The sixth press, below, is the one that finishes.
    for (int i = 0; i < 5; ++i) next->activate();
    EXPECT_EQ(text->text(), "6/6  Win.");
    EXPECT_EQ(next->text(), "Got it!");
    EXPECT_TRUE(navigations.empty());
    // The flag must not be written before the last press. A value that was never set is not a
    // bool, which tells it apart from a stored false.
    EXPECT_FALSE(save->get_value("tutorial_done").is_bool());
    next->activate();
    EXPECT_EQ(save->get_value("tutorial_done"), Var(true));
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "world_map");
    EXPECT_EQ(navigations[0].args, args);
    next->activate();  // gone already: no second navigation
    EXPECT_EQ(navigations.size(), 1u);
    close(s);

    // Without "next": the hero select.
    s = show(std::make_unique<TutorialScreen>(*services, *save));
    // The same six presses: five turn pages and the last one leaves.
    for (int i = 0; i < 6; ++i) find(s, "Next")->activate();
    EXPECT_EQ(navigations.back().screen, "hero_select");
}

TEST_F(MenuScreensTest, BootFadesFillsAndOpensItsNextScreenWithoutArguments) {
    boot();
    BootScreen* s = show(std::make_unique<BootScreen>(*services), Var::dict({{"next", "hub"}, {"x", 1}}));
    EXPECT_FALSE(s->show_back);
    EXPECT_EQ(s->back_button, nullptr);
    // At 0.2 s the column is half faded in, as with an even fade over 0.4 s. The bar runs on its
    // own length of 0.9 s and stands at 0.2 / 0.9, about 0.22.
    frame(0.2);
    EXPECT_NEAR(s->column()->modulate().a, 0.5, 1e-9);
    EXPECT_NEAR(s->bar()->value() / s->bar()->max_value(), 0.2 / 0.9, 1e-9);
    frame(0.2);
    // The frames now add up to 0.2 + 0.2 + 0.5 = 0.9 s, which is exactly a full bar.
    frame(0.5);
    EXPECT_NEAR(s->bar()->value(), s->bar()->max_value(), 1e-9);
    EXPECT_TRUE(navigations.empty());  // 0.9 s: the short hold is still to come
    // At 1.15 s the hold is over, so it lasts no longer than 0.25 s after the bar has filled.
    frame(0.25);
    ASSERT_EQ(navigations.size(), 1u);
    EXPECT_EQ(navigations[0].screen, "hub");
    // "x" was passed in and must not come out: the next screen gets an empty dictionary.
    EXPECT_EQ(navigations[0].args, Var::dict());
    // A further second must not open the next screen again.
    frame(1.0);
    EXPECT_EQ(navigations.size(), 1u);
    close(s);

    s = show(std::make_unique<BootScreen>(*services));
    EXPECT_EQ(s->next(), "title");
}

TEST_F(MenuScreensTest, CreditsListThirteenFixedLinesAndGoBackWhereTheyCameFrom) {
    boot();
    ASSERT_EQ(CreditsScreen::LINES().size(), 13u);
    EXPECT_EQ(CreditsScreen::LINES()[0], "Fernwhisk: Quiet Orchard Keepers");
    CreditsScreen* s = show(std::make_unique<CreditsScreen>(*services), Var::dict({{"back", "settings"}}));
    EXPECT_EQ(s->title_text, "Credits");
    EXPECT_FALSE(s->show_currency);
    Node* lines = s->find_child("Lines");
    ASSERT_NE(lines, nullptr);
    size_t shown = 0;
    // Counts only labels, because the column also holds the notice band, which is not a credits
    // line.
    for (size_t i = 0; i < lines->get_child_count(); ++i) shown += dynamic_cast<Label*>(lines->get_child(i)) ? 1 : 0;
    EXPECT_EQ(shown, 13u);
    // Notices keep below the title line, in the band left under it.
    auto* title_line = dynamic_cast<Label*>(lines->get_child(0));
    ASSERT_NE(title_line, nullptr);
    EXPECT_DOUBLE_EQ(s->title_area_bottom(), title_line->global_rect().end().y);
    EXPECT_EQ(lines->get_child(1)->name(), "NoticeBand");
    // The target comes from the "back" argument. The second screen below is shown without one and
    // returns to the title.
    s->go_back();
    EXPECT_EQ(navigations.back().screen, "settings");
    close(s);
    s = show(std::make_unique<CreditsScreen>(*services));
    s->go_back();
    EXPECT_EQ(navigations.back().screen, "title");
}

TEST_F(MenuScreensTest, CollectionFallsBackToItsOwnListsAndLeadsToTheCodex) {
    boot();
    // The bestiary maps an enemy's id to the number defeated, and an id without an entry counts as
    // 0.
    save->set_value("bestiary", Var::dict({{"grumblet", 4}}));
    CollectionScreen* s = show(std::make_unique<CollectionScreen>(*services, nullptr));
    EXPECT_EQ(s->title_text, "Collection");
    const std::string bestiary = test::label_texts(s->column());
    // Twelve fallback enemies; only the defeated one is named.
    EXPECT_NE(bestiary.find("Grumblet;Defeated: 4;"), std::string::npos);
    EXPECT_NE(bestiary.find("???;Defeated: 0;"), std::string::npos);
    // An enemy not yet defeated must not give its name away anywhere in the tab.
    EXPECT_EQ(bestiary.find("Fluffbit"), std::string::npos);

    press_tab(s, 1);
    const std::string awards = test::label_texts(s->column());
    // rfind with position 0 returning 0 means that the text starts with this line, so the count
    // stands above the entries.
    EXPECT_EQ(awards.rfind("0 / 6 unlocked;", 0), 0u) << awards;
    EXPECT_NE(awards.find("Seed Saver;Collect 1000 seeds;"), std::string::npos);

    press_tab(s, 2);
    const std::string items = test::label_texts(s->column());
    // The next heading follows the notice directly, so an empty section shows that single line and
    // no masked entries.
    EXPECT_NE(items.find("Weapons;Nothing discovered yet;Trinkets;"), std::string::npos) << items;

    find(s, "Codex")->activate();
    EXPECT_EQ(navigations.back().screen, "codex");
    // The codex is told where it was opened from, so its back button returns here.
    EXPECT_EQ(navigations.back().args, Var::dict({{"back", "collection"}}));
}

TEST_F(MenuScreensTest, HiddenAchievementsStayMaskedWhileTheirBarFills) {
    folder.write_data("achievements/a.json", R"([{"id": "owl", "name_key": "ACH_OWL", "desc_key": "ACH_OWL_D",
                                                  "stat": "play_time", "target": 100, "hidden": true}])");
    boot();
    // 40 of the target of 100: the bar takes the plain stat and target as value and maximum, not a
    // fraction. Only the name and description are masked.
    save->stat_inc("play_time", 40);
    CollectionScreen* s = show(std::make_unique<CollectionScreen>(*services, nullptr));
    press_tab(s, 1);
    EXPECT_NE(test::label_texts(s->column()).find("???;Hidden;"), std::string::npos);
    auto* bar = find<ProgressBar>(s->column(), "Progress");
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->value(), 40.0);
    EXPECT_DOUBLE_EQ(bar->max_value(), 100.0);
}

TEST_F(MenuScreensTest, CodexShowsRunsStatsAndAFreshBestiary) {
    // With a data file present its two enemies are the whole list, hence "0 / 2" below.
    folder.write_data("enemies/e.json", R"([{"id": "grumble"}, {"id": "mope"}])");
    boot();
    CodexScreen* s = show(std::make_unique<CodexScreen>(*services, nullptr), Var::dict({{"back", "collection"}}));
    EXPECT_EQ(s->title_text, "Codex");
    EXPECT_EQ(s->find_child("Codex"), nullptr);  // no button to itself
    EXPECT_EQ(test::label_texts(s->column()).rfind("Discovered 0 / 2;???;Not yet met;???;Not yet met;", 0), 0u)
        << test::label_texts(s->column());

    press_tab(s, 3);
    EXPECT_EQ(test::label_texts(s->column()), "No runs yet. Finished runs appear here (last 50).;");
    // The first run has every field: 754 s is shown as 12:34, since 12 x 60 + 34 = 754, and 12500
    // kills as 12.5k. The second leaves most out, so the missing numbers read 0 and the heat part
    // is dropped. Its hero is unknown and appears under the bare id.
    Var history = Var::array({Var::dict({{"t", 1704542400},
                                         {"hero", "fox"},
                                         {"mode", "daily"},
                                         {"win", true},
                                         {"stage", 4},
                                         {"time", 754.0},
                                         {"kills", 12500},
                                         {"score", 900},
                                         {"level", 9},
                                         {"heat", 2}}),
                              Var::dict({{"t", 0}, {"hero", "gone_hero"}, {"mode", "solo"}, {"win", false}})});
    save->set_value("run_history", history);
    // Pressing the tab that is already open has to build it again, or the new history would not
    // show.
    press_tab(s, 3);
    EXPECT_EQ(test::label_texts(s->column()),
              "WIN  Swift Fox  ·  daily  ·  2024-01-06 12:00;"
              "Stage 4  ·  12:34  ·  Lv 9  ·  12.5k kills  ·  score 900  ·  heat 2;"
              "END  gone_hero  ·  solo  ·  1970-01-01 00:00;"
              "Stage 0  ·  0:00  ·  Lv 0  ·  0 kills  ·  score 0;");

    // 3725 s is 62 x 60 + 5 and reads 62:05, so minutes run past 60 instead of turning into hours.
    save->stat_inc("play_time", 3725);
    // A stat the save holds under an unfamiliar name still gets a row, labelled with its id and a
    // capital first letter.
    save->stat_inc("zany_score", 7);
    press_tab(s, 4);
    EXPECT_EQ(find<Label>(s->column()->find_child("Stat_play_time"), "Value")->text(), "62:05");
    EXPECT_EQ(find<Label>(s->column()->find_child("Stat_best_time"), "Value")->text(), "0:00");
    Node* extra = s->column()->find_child("Stat_zany_score");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(test::label_texts(extra), "Zany_score;7;");
    s->go_back();
    EXPECT_EQ(navigations.back().screen, "collection");
}

// The pictures of a codex tab, in order.
void pictures_under(Node* node, std::vector<CanvasItem*>& out) {
    // A node is added before its children are visited, so the pictures come out in the order of
    // the entries on the tab.
    if (auto* c = dynamic_cast<CanvasItem*>(node); c && node->name() == "Picture") out.push_back(c);
    for (size_t i = 0; i < node->get_child_count(); ++i) pictures_under(node->get_child(i), out);
}
// The one textured command a picture draws.
const DrawCommand* picture_draw(CanvasItem& picture) {
    // Asks for a redraw and builds the list at once, so the commands can be read without running a
    // frame.
    picture.queue_redraw();
    picture.update_draw_list();
    // The returned pointer leads into the picture's own draw list, so it is good only until the
    // picture is redrawn or its screen closed.
    for (const DrawCommand& c : picture.draw_list().commands())
        if (c.op == DrawOp::TEXTURE_RECT) return &c;
    return nullptr;
}

TEST_F(MenuScreensTest, CodexBestiaryShowsTheRunsOwnSheetStandingStill) {
    // The run draws the puffbat from its sheet (four square frames across,
    // idle row first); the mope has no sheet and keeps the stand-in disc.
    folder.write_data("enemies/e.json", R"([{"id": "bat", "sprite": "puffbat"}, {"id": "mope"}])");
    const std::filesystem::path sheet = folder.root() / "assets/enemies/bramble_bat_sheet.png";
    std::filesystem::create_directories(sheet.parent_path());
    // The file needs no real image data: the cache below gets a decoder that knows this marker and
    // answers with a blank 64 x 32 picture, four frames of 16 across and two rows down.
    std::ofstream(sheet, std::ios::binary) << "IMG";
    TextureCache cache(files, [](std::string_view bytes) -> std::optional<Image> {
        if (!bytes.starts_with("IMG")) return std::nullopt;
        return Image::create(64, 32, Color::WHITE);
    });
    ArtLib art(files, cache);
    RunArt run_art(art);
    Sprites sprites(art);
    boot();
    services->run_art = &run_art;
    // The unmet round comes first because the bestiary entry written in the second round stays in
    // the save.
    for (const bool met : {false, true}) {
        SCOPED_TRACE(met);
        if (met) save->set_value("bestiary", Var::dict({{"bat", 3}, {"mope", 1}}));
        CodexScreen* s = show(std::make_unique<CodexScreen>(*services, &sprites));
        std::vector<CanvasItem*> pictures;
        pictures_under(s->column(), pictures);
        // One picture per enemy, in the order of the data file: the bat first, then the mope.
        ASSERT_EQ(pictures.size(), 2u);
        const DrawCommand* bat = picture_draw(*pictures[0]);
        ASSERT_NE(bat, nullptr);
        ASSERT_NE(bat->texture, nullptr);
        EXPECT_EQ(bat->texture->path(), "assets/enemies/bramble_bat_sheet.png");
        // The first idle frame: the top-left 16 x 16 of the 64 x 32 sheet.
        EXPECT_EQ(bat->src, Rect2(0.0, 0.0, 16.0, 16.0));
        // Not met yet: a black silhouette.
        EXPECT_EQ(bat->color, met ? Color::WHITE : Color(0.0, 0.0, 0.0, 0.85));
        const DrawCommand* mope = picture_draw(*pictures[1]);
        ASSERT_NE(mope, nullptr);
        ASSERT_NE(mope->texture, nullptr);
        // A texture loaded from a file carries its path, so an empty path shows that this one was
        // made in code.
        EXPECT_TRUE(mope->texture->path().empty()) << "the generated stand-in";
        close(s);
    }
    // run_art is a local of this test, while the services belong to the fixture and live on, so
    // the pointer is cleared before it would dangle.
    services->run_art = nullptr;
}

// The hue is the hash's remainder by 100 as a fraction, from 0.00 to 0.99: a remainder of 37 gives
// 0.37. An id thus keeps its colour between runs, but two ids with the same remainder would share
// one.
TEST_F(MenuScreensTest, EntryColoursComeFromTheSharedTextHash) {
    const Color a = CollectionScreen::id_color("grumble", 0.5, 0.8);
    EXPECT_EQ(a, Color::from_hsv(static_cast<double>(text_seed_hash("grumble") % 100) / 100.0, 0.5, 0.8));
    EXPECT_NE(a, CollectionScreen::id_color("mope", 0.5, 0.8));
}

}  // namespace
}  // namespace fw
