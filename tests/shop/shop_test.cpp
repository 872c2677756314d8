// The market stall against a real game server started in the test, and its
// screen.

#include "shop/shop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cosmetics/cosmetics.hpp"
#include "meta/profile_values.hpp"
#include "online/remote_calls.hpp"
#include "shop/ui/shop_screen.hpp"
#include "support/live_gateway.hpp"
#include "support/node_texts.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

constexpr int64_t NOON = 1704542400;  // 2024-01-06 12:00 UTC

// Has no "amount", so tests that need a gold slot to grant something set it themselves.
Var slot(std::string id, std::string type, std::string item, int64_t price, std::string currency = "gold") {
    return Var::dict({{"slot", std::move(id)},
                      {"type", std::move(type)},
                      {"id", std::move(item)},
                      {"price", price},
                      {"currency", std::move(currency)},
                      {"discount", 0},
                      {"personal", false},
                      {"bought", false}});
}

class ShopFixture : public RunScreenFixture {
protected:
    ShopFixture() {
        // fox_frost is not unlocked by default, which makes it the skin a test can buy. The data
        // has to be written before boot().
        folder.write_data("heroes/h.json", R"([{"id": "fox", "name_key": "HERO_FOX",
            "skins": [{"id": "fox_default", "unlock": {"type": "default"}}, {"id": "fox_frost"}]},
            {"id": "hedgehog", "name_key": "HERO_HEDGEHOG"}])");
        translations.add_table("en",
                               Var::dict({{"SHOP_NEW_STOCK", "New stock in %s"}, {"SHOP_ENDS_IN", "Ends in %s"}}));
        boot();
        cosmetics = std::make_unique<Cosmetics>(events, *save, Cosmetics::Options{});
    }
    ~ShopFixture() override {
        // The screen refers to the shop and the shop to the cosmetics, so they go in that order.
        clear_tree();
        shop.reset();
        cosmetics.reset();
    }
    // Calling this again stands for a later start of the game: the new Shop knows only what the
    // save and the user folder kept. The old one is dropped first so that two never run side by
    // side. With null calls the shop has no server.
    void make_shop(RemoteCalls* calls) {
        shop.reset();
        shop = std::make_unique<Shop>(Shop::Services{events, *save, *meta, cosmetics.get(), ads.get(), calls,
                                                     data.get(), folder.user(), [this] { return now; }});
    }
    template <class T>
    T run(Task<T> t) {
        // At most 200 frames of 0.05 s, so a task that hangs fails the test after 10 s of game
        // time.
        for (int i = 0; i < 200 && t.pending(); ++i) frame(0.05);
        EXPECT_TRUE(t.done());
        // The default value keeps the test going after the failed check above, without reading a
        // result that is not there.
        return t.done() ? *t.result() : T{};
    }

    int64_t now = NOON;
    std::unique_ptr<Cosmetics> cosmetics;
    std::unique_ptr<Shop> shop;
};

// Against the real server, with a stock of its own: a skin of the test's
// catalogue, a cosmetic and gold.
class ShopServerTest : public ShopFixture {
protected:
    void SetUp() override {
        // The stock has to be in place before the server starts. Its daily list has seven entries
        // for the six slots the stall shows.
        std::filesystem::create_directories(folder.path() / "server");
        std::ofstream(folder.path() / "server" / "shop_stock.json") << R"({"daily": [
            {"type": "skin", "id": "fox_frost", "price": 300, "currency": "gold"},
            {"type": "gold", "amount": 100, "price": 1, "currency": "gems"},
            {"type": "gold", "amount": 200, "price": 2, "currency": "gems"},
            {"type": "gold", "amount": 300, "price": 3, "currency": "gems", "discount": 10},
            {"type": "gold", "amount": 400, "price": 4, "currency": "gems"},
            {"type": "gold", "amount": 500, "price": 5, "currency": "gems"},
            {"type": "gold", "amount": 600, "price": 6, "currency": "gems"}],
          "featured": [{"type": "cosmetic", "id": "hat_crown", "price": 50, "currency": "gems"},
            {"type": "gold", "amount": 5000, "price": 60, "currency": "gems"},
            {"type": "gold", "amount": 7000, "price": 70, "currency": "gems"}]})";
        ASSERT_TRUE(live.start());
        calls = std::make_unique<OnlineCalls>(live.online);
        make_shop(calls.get());
        // From milliseconds to seconds: the shop then counts its days and countdowns on the
        // server's clock and not from NOON.
        now = live.server->context().now_ms() / 1000;
    }
    // calls and live belong to this class and are destroyed before the base destructor runs, so
    // the shop that uses them must go here.
    void TearDown() override { shop.reset(); }
    template <class T>
    T finish(Task<T> t) {
        // Goes through the gateway, because the answers come from a real server and not from
        // frames alone.
        return live.finish(std::move(t));
    }

    LiveGateway live{events, folder.path(), "shop-test-secret-0123456789abcdef0123"};
    std::unique_ptr<OnlineCalls> calls;
};

TEST_F(ShopServerTest, TheServersStallIsBoughtFromAndSeenBoughtOnAnotherDevice) {
    Var d = finish(shop->fetch());
    ASSERT_EQ(d.get("slots").size(), 6u) << d.dump();
    EXPECT_EQ(d.get("featured").size(), 3u);
    EXPECT_TRUE(shop->can_refresh());
    // The only thing the player does not own is the personal slot.
    const Var skin = d.get("slots").at(0).deep_copy();
    EXPECT_TRUE(skin.get("personal").as_bool());
    EXPECT_EQ(skin.get("id").as_string(), "fox_frost");
    // The test's hero file gives the skin no name, so it is made from the id.
    EXPECT_EQ(shop->item_name(skin), "Fox Frost");
    EXPECT_EQ(Shop::price_text(skin), "300 gold");

    // Not enough gold: nothing changes.
    save->add_currency("gold", -save->get_currency("gold"));
    save->add_currency("gold", 299);
    EXPECT_FALSE(finish(shop->buy(skin)));
    EXPECT_EQ(save->get_currency("gold"), 299);
    EXPECT_FALSE(meta->owns_skin("fox_frost"));

    // Now exactly 300: a balance equal to the price is enough and leaves 0.
    save->add_currency("gold", 1);
    EXPECT_TRUE(finish(shop->buy(skin)));
    EXPECT_EQ(save->get_currency("gold"), 0);
    EXPECT_TRUE(meta->owns_skin("fox_frost"));
    EXPECT_TRUE(shop->data().get("slots").at(0).get("bought").as_bool());
    EXPECT_FALSE(finish(shop->buy(shop->data().get("slots").at(0)))) << "bought: not again";
    // The server kept it: the next fetch (any device) says bought.
    Var again = finish(shop->fetch());
    EXPECT_TRUE(again.get("slots").at(0).get("bought").as_bool());

    // The cosmetic of the featured row is granted through the cosmetics.
    for (const Var& s : again.get("featured").as_array()) {
        if (s.get("type").as_string() != "cosmetic") continue;
        save->add_currency("gems", 50);
        EXPECT_TRUE(finish(shop->buy(s)));
        EXPECT_TRUE(cosmetics->owns("hat_crown"));
    }
}

TEST_F(ShopServerTest, OneRefreshAfterAnAdvertThenNone) {
    // Copied deeply so that the comparison below is with the old stock, whatever the refresh does
    // to the shop's data.
    const Var before = finish(shop->fetch()).get("slots").deep_copy();
    EXPECT_TRUE(finish(shop->refresh()));
    EXPECT_NE(shop->data().get("slots"), before);
    EXPECT_FALSE(shop->can_refresh());
    EXPECT_FALSE(finish(shop->refresh()));
    // The refused second refresh must be stopped before the advert, or the player would watch one
    // for nothing.
    EXPECT_EQ(ad_log, (std::vector<std::string>{"ad_prompt_shown", "ad_watched"})) << "only one advert";
}

TEST_F(ShopFixture, OfflineTheSameDaysCopyIsShownAndAnotherDaysIsNot) {
    ScriptedCalls calls;
    Var gold = slot("g", "gold", "", 10, "gems");
    gold["amount"] = 100;
    calls.answer("shop_get", Var::dict({{"slots", Var::array({gold})},
                                        {"featured", Var::array()},
                                        {"day", NOON / 86400},
                                        {"resets_in", 3600},
                                        {"featured_resets_in", 90000},
                                        {"can_refresh", true}}));
    make_shop(&calls);
    run(shop->fetch());
    EXPECT_TRUE(shop->data().get("can_refresh").as_bool());
    // A later start, offline, 600 s on: the copy counts down from 3000 s.
    calls.online = false;
    // A fresh Shop, so what it shows can only come from the cache file.
    make_shop(&calls);
    now += 600;
    Var d = run(shop->fetch());
    ASSERT_EQ(d.get("slots").size(), 1u);
    EXPECT_EQ(meta_values::whole(d.get("resets_in")), 3000);
    EXPECT_EQ(meta_values::whole(d.get("featured_resets_in")), 89400);
    // The copy itself says true, but a refresh needs the server, so offline the answer is turned
    // to false.
    EXPECT_FALSE(d.get("can_refresh").as_bool());
    EXPECT_FALSE(shop->can_refresh());
    EXPECT_EQ(calls.count("shop_get"), 1u) << "offline, nothing is sent";
    // Noon plus the 600 s from above plus 12 h is ten minutes past midnight.
    now += 12 * 3600;  // the next UTC day: yesterday's stock is not shown
    EXPECT_TRUE(run(shop->fetch()).empty());
}

TEST_F(ShopFixture, SlotsThatGrantNothingOrCannotBePaidAreRefusedBeforePaying) {
    make_shop(nullptr);
    // Plenty of both currencies, so that no refusal below can be due to the balance.
    save->add_currency("gold", 1000);
    save->add_currency("gems", 1000);
    Var gold = slot("g", "gold", "", 10);
    gold["amount"] = 0;
    Var half = slot("h", "skin", "fox_frost", 0);
    // slot() takes a whole price, so the fractional one is set afterwards.
    half["price"] = 2.5;
    // In order: an unknown type, a skin and a cosmetic that do not exist, a negative price, an
    // unknown currency, gold without an amount, and a fractional price.
    const Var cases[] = {slot("a", "emote", "wave", 10),
                         slot("b", "skin", "no_such_skin", 10),
                         slot("c", "cosmetic", "no_such", 10),
                         slot("d", "skin", "fox_frost", -5),
                         slot("e", "skin", "fox_frost", 5, "acorns"),
                         gold,
                         half};
    for (const Var& c : cases) {
        EXPECT_FALSE(shop->sellable(c)) << c.dump();
        // buy() has to refuse by itself; it cannot count on the caller having asked sellable()
        // first.
        EXPECT_FALSE(run(shop->buy(c))) << c.dump();
    }
    EXPECT_EQ(save->get_currency("gold"), 1000);
    EXPECT_EQ(save->get_currency("gems"), 1000);
    // The control case: a well-formed slot sells, even with no server connected.
    EXPECT_TRUE(run(shop->buy(slot("f", "skin", "fox_frost", 10))));
    EXPECT_EQ(save->get_currency("gold"), 990);
}

TEST_F(ShopFixture, NamesAndAnIdentitySwitchEmptiesTheCache) {
    ScriptedCalls calls;
    make_shop(&calls);
    Var gold = slot("g", "gold", "", 10);
    gold["amount"] = 250;
    EXPECT_EQ(shop->item_name(gold), "250 gold");
    EXPECT_EQ(shop->item_name(slot("c", "cosmetic", "hat_crown", 1)), "Royal Crown");
    // This skin is in no hero's list, so the name comes from the id: split at the underscores,
    // each word capitalised.
    EXPECT_EQ(shop->item_name(slot("s", "skin", "owl_midnight_blue", 1)), "Owl Midnight Blue");

    // Signing in before the fetch makes player-one the owner of the cached stock.
    events.auth_done.emit(true, "player-one");
    calls.answer("shop_get", Var::dict({{"slots", Var::array({gold})}, {"day", NOON / 86400}, {"resets_in", 100}}));
    run(shop->fetch());
    ASSERT_TRUE(std::filesystem::exists(folder.user() / Shop::CACHE_FILE));
    events.auth_done.emit(true, "player-one");  // the same player again keeps it
    EXPECT_EQ(shop->data().get("slots").size(), 1u);
    make_shop(nullptr);  // a later start, then another player signs in
    // This Shop never saw player-one sign in, yet it has to notice that the cache belongs to
    // someone else.
    events.auth_done.emit(true, "player-two");
    EXPECT_FALSE(std::filesystem::exists(folder.user() / Shop::CACHE_FILE));
    // With null calls the fetch could only have used the cache, so an empty answer shows that
    // nothing of it is left.
    EXPECT_TRUE(run(shop->fetch()).empty());
}

class StallScreenTest : public ShopFixture {
protected:
    // Needs make_shop() first, as the screen takes a reference to *shop.
    MarketStallScreen* open() {
        clear_tree();
        return show(std::make_unique<MarketStallScreen>(*services, *shop, nullptr));
    }
    ScriptedCalls calls;
};

TEST_F(StallScreenTest, TimeLeftTexts) {
    // From one day on only days and hours are shown, below that h:mm:ss; negative times read as
    // zero. 90061 s is 86400 + 3600 + 61, so 1d 1h, and 3725 s is 3600 + 2 x 60 + 5, so 1:02:05.
    const struct {
        int64_t s;
        const char* text;
    } cases[] = {{90061, "1d 1h"},    {3725, "1:02:05"}, {86400, "1d 0h"},
                 {86399, "23:59:59"}, {0, "0:00:00"},    {-5, "0:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(MarketStallScreen::time_left(c.s), c.text) << c.s;
}

TEST_F(StallScreenTest, CountdownsBoughtSlotsAndTheNextDaysFetch) {
    // Three daily slots, one for each label checked below: bought, personal and discounted.
    Var bought = slot("b", "gold", "", 10, "gems");
    bought["amount"] = 100;
    bought["bought"] = true;
    Var personal = slot("p", "skin", "fox_frost", 300);
    personal["personal"] = true;
    Var sale = slot("s", "gold", "", 5, "gems");
    sale["amount"] = 50;
    sale["discount"] = 20;
    const Var answer = Var::dict({{"slots", Var::array({bought, personal, sale})},
                                  {"featured", Var::array({slot("f", "skin", "fox_frost", 90, "gems")})},
                                  {"day", NOON / 86400},
                                  {"resets_in", 3725},
                                  {"featured_resets_in", 90061},
                                  {"can_refresh", true}});
    calls.answer("shop_get", answer);
    make_shop(&calls);
    MarketStallScreen* s = open();
    EXPECT_EQ(s->title_text, "Market Stall");
    EXPECT_EQ(s->back_to, "hub");
    frame();
    EXPECT_EQ(calls.count("shop_get"), 1u);
    EXPECT_EQ(s->countdown_label->text(), "New stock in 1:02:05");
    EXPECT_EQ(s->weekly_label->text(), "Ends in 1d 1h");
    EXPECT_TRUE(s->refresh_button->visible());
    EXPECT_TRUE(shows(*s->grid, "Owned"));
    EXPECT_TRUE(shows(*s->grid, "For you"));
    EXPECT_TRUE(shows(*s->grid, "-20%"));
    EXPECT_TRUE(shows(*s->grid, "300 gold"));
    EXPECT_TRUE(shows(*s->featured_row, "90 gems"));

    // One second after the daily stock changed, the screen fetches again.
    calls.answer("shop_get", answer);
    now += 3725;
    frame();
    // With the countdown at exactly zero nothing is fetched yet; the clock has to pass the target.
    EXPECT_EQ(calls.count("shop_get"), 1u);
    now += 1;
    frame();
    EXPECT_EQ(calls.count("shop_get"), 2u);
}

TEST_F(StallScreenTest, AClosedStallIsFetchedAgainAtMostOnceAMinute) {
    calls.online = false;
    make_shop(&calls);
    MarketStallScreen* s = open();
    frame();
    EXPECT_TRUE(shows(*s->grid, MarketStallScreen::CLOSED));
    // With no stock there is no time to count down to, so the retry cannot depend on the daily
    // target.
    EXPECT_FALSE(s->daily_target().has_value());
    EXPECT_FALSE(s->refresh_button->visible());
    // The screen's own counter is used because offline no call reaches `calls`.
    const int first = s->fetches();
    // Only frames pass and `now` stands still, so the wait between attempts is measured in frame
    // time.
    for (int i = 0; i < 30 * 20; ++i) frame(0.05);  // 30 s
    EXPECT_EQ(s->fetches(), first);
    // 620 frames are 31 s, which makes 61 s in all: just past the minute, and one more attempt.
    for (int i = 0; i < 31 * 20; ++i) frame(0.05);  // past the minute
    EXPECT_EQ(s->fetches(), first + 1);
}

}  // namespace
}  // namespace fw::test
