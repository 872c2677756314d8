// The title and results screens reach the cosmetics through CosmeticMenus:
// the title offers the wardrobe, the results hold the drop card.

#include "ui/cosmetic_menus.hpp"

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "ui/results_screen.hpp"
#include "ui/run_screen_fixture.hpp"
#include "ui/start_screen.hpp"

namespace fw {
namespace {

// Records what the screens ask of it; the card is a marked control.
class MenusDouble : public CosmeticMenus {
public:
    void add_drop_card(Control* parent) override {
        ++cards;
        if (parent) parent->add_child(std::make_unique<Control>("DropCardDouble"));
    }
    void open_wardrobe(Node& parent) override { wardrobe_parent = &parent; }

    int cards = 0;
    Node* wardrobe_parent = nullptr;
};

class CosmeticMenusTest : public test::RunScreenFixture {
protected:
    // The screens go before the double they borrow.
    ~CosmeticMenusTest() override { clear_tree(); }
    MenusDouble menus;
};

TEST_F(CosmeticMenusTest, TheTitleScreenOpensTheWardrobeAndTheStageSelectionDoesNot) {
    boot();
    services->cosmetics = &menus;
    auto title = std::make_unique<StartScreen>(*services);
    title->is_title = true;
    StartScreen* t = show(std::move(title));
    ASSERT_NE(t->style_button, nullptr);
    EXPECT_EQ(t->style_button->text(), "Style");
    t->style_button->pressed.emit();
    EXPECT_EQ(menus.wardrobe_parent, t);
    tree.root()->remove_child(t);

    StartScreen* select = show(std::make_unique<StartScreen>(*services));
    EXPECT_EQ(select->style_button, nullptr);
    tree.root()->remove_child(select);

    services->cosmetics = nullptr;
    auto bare = std::make_unique<StartScreen>(*services);
    bare->is_title = true;
    StartScreen* b = show(std::move(bare));
    EXPECT_EQ(b->style_button, nullptr);
}

TEST_F(CosmeticMenusTest, TheResultsScreenAddsTheDropCardOnce) {
    boot();
    services->cosmetics = &menus;
    ResultsScreen* r = show(std::make_unique<ResultsScreen>(*services), Var::dict({{"outcome", "death"}}));
    EXPECT_EQ(menus.cards, 1);
    EXPECT_NE(r->find_child("DropCardDouble", true), nullptr);
}

}  // namespace
}  // namespace fw
