/*
 * Follows one starter offer from the runs that make it due to the two answers on its card.
 * end_runs() emits the run_ended events that Offers counts, show_card() asks OfferCard::pick for a
 * card and puts it in the tree, and the tests press a button and read the save, the toasts and the
 * Offers state.
 */
#include "ui/offer_card.hpp"

#include "contracts/defs.hpp"
#include "monetize/offers.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

class OfferCardTest : public RunScreenFixture {
protected:
    OfferCardTest() {
        folder.write_data("offers/offers.json", R"([
          {"id": "starter_bundle", "name_key": "OFFER_STARTER_BUNDLE", "kind": "starter", "triggers": ["run_end", "menu"],
           "priority": 100.0, "reward": [{"type": "gold", "amount": 1500}, {"type": "seeds", "amount": 60}],
           "price": {"gems": 40}}])");
        translations.add_table("en", Var::dict({{"OFFER_STARTER_BUNDLE", "Starter Bundle"}}));
        boot();
        Offers::Hooks h;
        // Read anew on each call, so a test moves time on by changing the field.
        h.now = [this] { return now; };
        h.is_child = [] { return false; };
        h.seed = 99;
        offers = std::make_unique<Offers>(events, files, data.get(), h);
        events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    // Cards are built with a reference to offers, so they leave the tree first; offers then goes
    // while the base's events and data still exist.
    ~OfferCardTest() override {
        clear_tree();
        offers.reset();
    }
    OfferCard::Services card_services() {
        OfferCard::Services s{kit, *offers, *save, *meta, &translations, {}, {}};
        s.toast = [this](const std::string& t) { events.toast.emit(t); };
        return s;
    }
    // Gives null when no offer is due in this context. Otherwise the tree owns the card and the
    // caller only borrows it.
    OfferCard* show_card(std::string_view context) {
        auto card = OfferCard::pick(card_services(), context);
        return card ? tree.root()->add_child(std::move(card)) : nullptr;
    }
    void end_runs(int n) {
        for (int i = 0; i < n; ++i) events.run_ended.emit(Var::dict({{"outcome", "death"}}));
    }

    double now = 1.7e9;
    std::unique_ptr<Offers> offers;
    std::vector<std::string> toasts;
};

TEST_F(OfferCardTest, TheStarterComesAfterTheSecondRunAndTakingItPaysGrantsAndEndsIt) {
    end_runs(1);
    EXPECT_EQ(show_card("run_end"), nullptr) << "not before the second run ends";
    end_runs(1);
    OfferCard* card = show_card("run_end");
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(OfferCard::price_text(*data->offer("starter_bundle")), "40 gems");
    EXPECT_EQ(OfferCard::rewards_text(*data->offer("starter_bundle")), "1500 gold, 60 seeds");

    // Not enough gems: nothing is paid or granted and the card stays.
    const int64_t gold = save->get_currency("gold");
    // Takes away the whole balance and adds 39, so the hero is one gem short of the price whatever
    // the save began with.
    save->add_currency("gems", -save->get_currency("gems") + 39);
    card->take_button->activate();
    EXPECT_FALSE(card->answered());
    EXPECT_EQ(toasts.back(), "Not enough gems");
    EXPECT_EQ(save->get_currency("gold"), gold);

    // The refused card was left unanswered and can be pressed again. A balance equal to the price
    // is enough: 40 - 40 leaves 0.
    save->add_currency("gems", 1);
    card->take_button->activate();
    EXPECT_TRUE(card->answered());
    EXPECT_EQ(save->get_currency("gems"), 0);
    EXPECT_EQ(save->get_currency("gold"), gold + 1500);
    EXPECT_EQ(save->profile().get("pending_seeds").as_int(), 60);
    EXPECT_TRUE(offers->counter("starter_done").as_bool());
    frame();  // the card went
    EXPECT_EQ(tree.root()->find_child("OfferCard", true), nullptr);
    // Thirty days of 86400 s and three more runs go by, so the missing card is not a matter of too
    // little time or too few runs.
    now += 30 * 86400.0;
    end_runs(3);
    EXPECT_EQ(show_card("menu"), nullptr) << "never again once taken";
}

TEST_F(OfferCardTest, NotNowTeachesTheArmAndGrantsNothing) {
    end_runs(2);
    OfferCard* card = show_card("menu");
    ASSERT_NE(card, nullptr);
    const std::string arm = offers->bucket("menu") + "#starter_bundle";
    // An arm with no b stored yet reads as 1.0 here, so a first refusal leaves it at 2.0.
    const double b = offers->arm(arm).get("b").as_real(1.0);
    const int64_t gold = save->get_currency("gold");
    card->not_now_button->activate();
    EXPECT_TRUE(card->answered());
    EXPECT_EQ(offers->arm(arm).get("b").as_real(), b + 1.0);
    EXPECT_EQ(save->get_currency("gold"), gold);
    EXPECT_FALSE(offers->counter("starter_done").as_bool());
}

}  // namespace
}  // namespace fw::test
