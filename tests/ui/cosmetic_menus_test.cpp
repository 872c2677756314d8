// The results screen reaches the cosmetics through CosmeticMenus: it holds
// the drop card (the home screen's wardrobe is tested with the menus).

#include "ui/cosmetic_menus.hpp"

#include <gtest/gtest.h>

#include "engine/ui/button.hpp"
#include "ui/results_screen.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

// Records what the screens ask of it; the card is a marked control.
class MenusDouble : public CosmeticMenus {
public:
    void add_drop_card(Control* parent) override {
        ++cards;
        if (parent) parent->add_child(std::make_unique<Control>("DropCardDouble"));
    }
    void open_wardrobe(Node&) override {}

    int cards = 0;
};

class CosmeticMenusTest : public test::RunScreenFixture {
protected:
    // The screens go before the double they borrow.
    ~CosmeticMenusTest() override { clear_tree(); }
    MenusDouble menus;
};

TEST_F(CosmeticMenusTest, TheResultsScreenAddsTheDropCardOnce) {
    boot();
    services->cosmetics = &menus;
    ResultsScreen* r = show(std::make_unique<ResultsScreen>(*services), Var::dict({{"outcome", "death"}}));
    EXPECT_EQ(menus.cards, 1);
    EXPECT_NE(r->find_child("DropCardDouble", true), nullptr);
}

}  // namespace
}  // namespace fw
