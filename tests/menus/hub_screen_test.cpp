// The garden hub: its scale on our canvas, its buildings and windows, the
// harvest with and without the doubling advert, and the placed decor read
// through a fake decor service.

#include "menus/hub_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "menus/hub_decor.hpp"
#include "menus/menu_clock_fixture.hpp"
#include "meta/meta.hpp"
#include "online/notifications.hpp"

namespace fw {
namespace {

// In seconds, the unit of the test clock and of a reminder's delay.
constexpr int64_t HOUR = 3600;

// Keeps the pieces as the untyped records the hub reads, so a test can plant broken ones in list
// directly or go through place() and remove().
class FakeDecor final : public HubDecor {
public:
    Var list = Var::array();
    Var placed() override { return list; }
    // An id other than the lamp and the bench gets no tiles, and so the "ghost" piece counts as
    // unknown.
    std::vector<std::vector<int>> tiles(std::string_view id) const override {
        if (id == "lamp") return {{10}, {22}};
        if (id == "bench") return {{34, 35}};
        return {};
    }
    std::string glow(std::string_view id) const override { return id == "lamp" ? "ffd86b" : ""; }
    TextureRef tile(int) override { return nullptr; }

    // Decor mode: the lamp is free, the bench may stand once.
    std::vector<std::string> owns = {"lamp", "bench"};
    bool premium = false;
    std::vector<std::string> owned() const override { return owns; }
    bool available(std::string_view id) override { return id == "lamp" || (id == "bench" && at_id("bench") < 0); }
    bool owns_premium() const override { return premium; }
    bool occupied(int c, int r) override { return at(c, r) >= 0; }
    // Refuses an unavailable piece or a taken cell and leaves the list alone. Paths, footprints
    // and the grid's edge are not looked at here, so a press there that places nothing was stopped
    // by the hub's own check.
    bool place(std::string_view id, int c, int r) override {
        if (!available(id) || occupied(c, r)) return false;
        list.push_back(Var::dict({{"id", std::string(id)}, {"c", c}, {"r", r}}));
        return true;
    }
    std::string remove(int c, int r) override {
        const int i = at(c, r);
        if (i < 0) return "";
        Array& a = list.as_array();
        std::string id = a[static_cast<size_t>(i)].get("id").as_string();
        a.erase(a.begin() + i);
        return id;
    }

private:
    // Matches the one cell a piece was placed on; the bench's second tile does not count as taken.
    // A record without coordinates reads as -9, a cell the presses here do not reach.
    int at(int c, int r) const {
        for (size_t i = 0; i < list.size(); ++i)
            if (list.at(i).get("c").as_int(-9) == c && list.at(i).get("r").as_int(-9) == r) return static_cast<int>(i);
        return -1;
    }
    int at_id(std::string_view id) const {
        for (size_t i = 0; i < list.size(); ++i)
            if (list.at(i).get("id").as_string() == id) return static_cast<int>(i);
        return -1;
    }
};

// The service gets its plugin as a unique_ptr from a factory, so the log lives outside, in a
// vector that must outlive the plugin. Cancellations are written down too, so comparing the whole
// vector also catches a cancel that was not expected.
class ReminderLog final : public NotificationPlugin {
public:
    explicit ReminderLog(std::vector<std::string>& out) : _out(out) {}
    void schedule(std::string_view title, std::string_view body, int64_t delay_s, int id) override {
        _out.push_back(std::to_string(id) + " " + std::to_string(delay_s) + " " + std::string(title) + " | " +
                       std::string(body));
    }
    void cancel(int id) override { _out.push_back("cancel " + std::to_string(id)); }

private:
    std::vector<std::string>& _out;
};

class HubScreenTest : public test::MenuClockFixture {
protected:
    // The data is written here so that it is in place before a test calls start(). The two
    // buildings have different categories, which lets a test see that a window lists its own
    // category alone.
    HubScreenTest() {
        // Two building levels make 24 gold an hour.
        folder.write_data("hub_buildings/b.json", R"([
            {"id": "well", "name_key": "HUB_WELL", "category": "stats",
             "levels": [{"cost": 100}, {"cost": 300}, {"cost": 900}]},
            {"id": "shrine", "category": "unlocks", "levels": [{"cost": 50}]}])");
        translations.add_table("en", Var::dict({{"HUB_WELL", "Wishing Well"}}));
    }
    // At 640 by 360 the hub runs at scale 1. Each call builds a new screen; a test that opens a
    // second one closes the first before.
    HubScreen* open_hub(Var args = Var::dict()) {
        auto* hub = show(std::make_unique<HubScreen>(*menus, &decor), std::move(args));
        hub->set_size({640.0, 360.0});
        return hub;
    }
    Button* in_window(HubScreen* hub, std::string_view name) const {
        return hub->window_body ? dynamic_cast<Button*>(hub->window_body->find_child(name)) : nullptr;
    }
    FakeDecor decor;
};

// The diorama is 400 by 225 units, so 800 by 450 holds it exactly twice, and 1920 by 1080 would
// hold it four times but stops at 2. A window too small for it, even an empty one, still gets 1,
// as presses are divided by the scale.
TEST(HubLayoutTest, TheDioramaTakesTheLargestWholeScaleUpToTwoThatFits) {
    struct Case {
        Vec2 window;
        int scale;
    };
    for (const Case& c : {Case{{640.0, 360.0}, 1}, Case{{800.0, 450.0}, 2}, Case{{1920.0, 1080.0}, 2},
                          Case{{300.0, 200.0}, 1}, Case{{0.0, 0.0}, 1}}) {
        SCOPED_TRACE(c.window.x);
        EXPECT_EQ(HubScreen::scale_for(c.window), c.scale);
    }
}

TEST(HubLayoutTest, BuildingsAnswerOnTheirFootprintAndTheirNameButNotBeside) {
    struct Case {
        Vec2 p;
        int building;
    };
    // Points are in diorama units, 16 to a cell. The first two lie in cells (2, 1) and (4, 3) of
    // building 0. Its name hangs below the footprint's bottom edge at 64: a point 9 units under
    // that edge still hits, one 11 units under misses.
    const Case cases[] = {{{2 * 16 + 1, 16 + 1}, 0},   {{4 * 16 + 15, 3 * 16 + 15}, 0}, {{3 * 16, 4 * 16 + 9}, 0},
                          {{3 * 16, 4 * 16 + 11}, -1}, {{11 * 16 + 4, 4 * 16 + 4}, 1},  {{22 * 16 + 8, 2 * 16}, 2},
                          {{3 * 16, 10 * 16}, 3},      {{20 * 16, 10 * 16}, 4},         {{8 * 16, 8 * 16}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p.x);
        EXPECT_EQ(HubScreen::building_at(c.p), c.building);
    }
    // Paths, footprints and the harvest cell are never free for decor.
    EXPECT_TRUE(HubScreen::is_path(1, 6));
    EXPECT_TRUE(HubScreen::is_path(12, 13));
    EXPECT_TRUE(HubScreen::is_path(20, 8));
    EXPECT_FALSE(HubScreen::is_path(0, 6));
    EXPECT_FALSE(HubScreen::is_path(12, 4));
}

TEST_F(HubScreenTest, OnOurCanvasPressesMapBackToDioramaUnitsAroundAWholePixelCentre) {
    start();
    HubScreen* hub = open_hub();
    EXPECT_EQ(hub->scale(), 1);
    // The diorama is centred: (640 - 400) / 2 = 120, and (360 - 225) / 2 = 67.5, taken down to 67
    // so that the art starts on a whole pixel.
    EXPECT_EQ(hub->origin(), Vec2(120.0, 67.0));
    EXPECT_EQ(hub->to_diorama({120.0 + 40.0, 67.0 + 20.0}), Vec2(40.0, 20.0));
    hub->set_size({1000.0, 500.0});
    EXPECT_EQ(hub->scale(), 2);
    EXPECT_EQ(hub->origin(), Vec2(100.0, 25.0));
    // The origin comes off first and the scale is divided out after: 180 - 100 = 80, and 80 / 2 =
    // 40. to_screen is the inverse, so the two have to change together.
    EXPECT_EQ(hub->to_diorama({100.0 + 80.0, 25.0 + 40.0}), Vec2(40.0, 20.0));
    EXPECT_EQ(hub->to_screen({40.0, 20.0}), Vec2(180.0, 65.0));
}

TEST_F(HubScreenTest, TheFirstVisitStartsTheClockAndTheBubbleShowsAfterAnHour) {
    start();
    save->set_value("hub", Var::dict({{"well", 2}}));
    HubScreen* hub = open_hub();
    EXPECT_EQ(music.back(), "hub");
    // The first visit stores the present time, so no gold is paid for the time before it.
    EXPECT_EQ(save->get_value("harvest").get("last").as_int(), now);
    EXPECT_FALSE(hub->bubble->visible());
    now += HOUR;
    frame(1.0);
    EXPECT_TRUE(hub->bubble->visible());
    EXPECT_EQ(hub->bubble->text(), "+24");

    // Nothing pending: collecting shows no toast.
    close(hub);
    save->set_value("harvest", Var::dict({{"last", now}}));
    hub = open_hub();
    toasts.clear();
    EXPECT_EQ(hub->collect(false), 0);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(HubScreenTest, TheMoneyLineIsWhereTheCelebrationsSendAHarvestsCoins) {
    start();
    save->set_value("hub", Var::dict({{"well", 2}}));
    HubScreen* hub = open_hub();
    now += HOUR;
    frame(1.0);
    const CelebrationLabels& labels = *hub;
    ASSERT_NE(labels.celebration_money_label(), nullptr);
    EXPECT_EQ(labels.celebration_money_label(), hub->money);
    EXPECT_TRUE(hub->money->is_visible_in_tree());
    EXPECT_EQ(hub->collect(false), 24);
    EXPECT_NE(labels.celebration_money_label()->text().find("24"), std::string::npos);
}

TEST_F(HubScreenTest, TenHoursAwayPayEightHoursAndTheAdvertDoublesThemOnce) {
    start("Linux", 1.0);
    save->set_value("hub", Var::dict({{"well", 2}}));
    save->set_value("harvest", Var::dict({{"last", now}}));
    // Ten hours pass but the pot stops at eight: 8 * 24 = 192, or 384 doubled.
    now += 10 * HOUR;
    HubScreen* hub = open_hub();
    hub->open_harvest();
    ASSERT_NE(hub->collect_button, nullptr);
    EXPECT_EQ(hub->collect_button->text(), "Collect 192");
    EXPECT_EQ(hub->double_button->text(), "Watch ad  x2 (384)");
    EXPECT_FALSE(hub->double_button->disabled());
    const int64_t gold = save->get_currency("gold");
    hub->double_button->activate();
    // While the advert plays "Collect" cannot empty the pot it doubles.
    EXPECT_TRUE(hub->ad_pending());
    EXPECT_TRUE(hub->collect_button->disabled());
    // Neither call may do anything: the button is disabled, and a second collect_doubled() during
    // the advert must not add a payout. If it did, the gold below would rise by more than 384.
    hub->collect_button->activate();
    hub->collect_doubled().detach();
    EXPECT_EQ(save->get_currency("gold"), gold);
    for (int i = 0; i < 30; ++i) frame(0.05);
    EXPECT_EQ(save->get_currency("gold"), gold + 384);
    EXPECT_EQ(toasts.back(), "+384 gold");
    EXPECT_EQ(hub->window, nullptr);
}

TEST_F(HubScreenTest, EveryCollectionSetsTheHarvestReminderEvenWithNothingToCollect) {
    start("Linux", 0.0);
    translations.add_table("en",
                           Var::dict({{"NOTIFY_HARVEST_TITLE", "Harvest ready"},
                                      {"NOTIFY_HARVEST_HUB_BODY", "Your moon garden is overflowing with gold!"}}));
    // Declared before notifications and so destroyed after it, because the plugin inside writes to
    // this vector by reference.
    std::vector<std::string> reminders;
    Notifications notifications(&translations);
    notifications.start([&reminders] { return std::make_unique<ReminderLog>(reminders); });
    menus->notifications = &notifications;
    save->set_value("hub", Var::dict({{"well", 2}}));
    save->set_value("harvest", Var::dict({{"last", now}}));
    HubScreen* hub = open_hub();
    // Id 3 and a delay of 28800 seconds, the eight hours after which the pot is full.
    const std::string due = "3 28800 Harvest ready | Your moon garden is overflowing with gold!";

    EXPECT_EQ(hub->collect(false), 0);
    EXPECT_EQ(reminders, std::vector<std::string>{due});

    now += HOUR;
    const int64_t gold = save->get_currency("gold");
    // detach() lets the task run on with no caller waiting for it, and it has to survive the
    // screen being closed next. One hour is 24 gold, which the advert makes 48.
    hub->collect_doubled().detach();
    close(hub);  // the advert still pays, and still sets the reminder
    for (int i = 0; i < 30; ++i) frame(0.05);
    EXPECT_EQ(save->get_currency("gold"), gold + 48);
    EXPECT_EQ(reminders, (std::vector<std::string>{due, due}));
}

TEST_F(HubScreenTest, UpgradeRowsFollowEveryPurchaseAndTheMarketOpensTheShop) {
    start();
    save->add_currency("gold", 350);
    HubScreen* hub = open_hub();
    hub->tap_building(1);  // the Moon Well: "stats"
    ASSERT_NE(hub->window_body, nullptr);
    auto* row = hub->window_body->find_child("Upgrade_well");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(hub->window_body->find_child("Upgrade_shrine"), nullptr);
    auto* buy = dynamic_cast<Button*>(row->find_child("Buy"));
    EXPECT_EQ(buy->text(), "100 Gold");
    buy->activate();
    EXPECT_EQ(save->hub_level("well"), 1);
    // Looked up again from the window, since a purchase refreshes the rows and the old pointers
    // may be gone.
    buy = dynamic_cast<Button*>(hub->window_body->find_child("Upgrade_well")->find_child("Buy"));
    EXPECT_EQ(buy->text(), "300 Gold");
    EXPECT_TRUE(buy->disabled());  // 250 gold left

    hub->tap_building(2);
    Button* shop = in_window(hub, "Shop");
    ASSERT_NE(shop, nullptr);
    shop->activate();
    EXPECT_EQ(navigations.back().screen, "shop");
    // "back" is the same key the hub itself reads for its lobby button.
    EXPECT_EQ(navigations.back().args, Var::dict({{"back", "hub"}}));
    // Without a hero or clan screen the buildings answer with a toast.
    hub->tap_building(3);
    EXPECT_EQ(toasts.back(), "The Hero Burrows are being dug");
    hub->tap_building(4);
    EXPECT_EQ(toasts.back(), "The Clan Tree is still growing");
}

TEST_F(HubScreenTest, TheMarketLinksTheInboxWithItsCountAndTheEventOnlyWhileOneIsOn) {
    start();
    HubScreen* hub = open_hub();
    hub->tap_building(2);
    // Without the services the market has the shop alone.
    EXPECT_EQ(in_window(hub, "Inbox"), nullptr);
    EXPECT_EQ(in_window(hub, "Event"), nullptr);
    close(hub);

    int64_t unread = 0;
    bool event_on = false;
    std::vector<std::string> opened;
    // The callbacks capture by reference, so each case below changes the two variables and then
    // opens a new hub to see the effect.
    menus->unread_mail = [&] { return unread; };
    menus->open_inbox = [&](const std::string& back) { opened.push_back("inbox:" + back); };
    menus->event_active = [&] { return event_on; };
    menus->open_event = [&](const std::string& back) { opened.push_back("event:" + back); };
    struct Case {
        int64_t unread;
        bool event_on;
        const char* inbox_text;
    };
    for (const Case& c : {Case{0, false, "Inbox"}, Case{3, true, "Inbox (3)"}}) {
        SCOPED_TRACE(c.inbox_text);
        unread = c.unread;
        event_on = c.event_on;
        hub = open_hub();
        hub->tap_building(2);
        Button* inbox = in_window(hub, "Inbox");
        ASSERT_NE(inbox, nullptr);
        EXPECT_EQ(inbox->text(), c.inbox_text);
        EXPECT_EQ(in_window(hub, "Event") != nullptr, c.event_on);
        close(hub);
    }
    // unread and event_on still hold 3 and true from the last case, so both buttons are there to
    // be pressed.
    hub = open_hub();
    hub->tap_building(2);
    in_window(hub, "Inbox")->activate();
    in_window(hub, "Event")->activate();
    EXPECT_EQ(opened, (std::vector<std::string>{"inbox:hub", "event:hub"}));
}

TEST_F(HubScreenTest, LobbyLeadsToTheBackItWasGivenOrTheTitle) {
    start();
    HubScreen* hub = open_hub();
    hub->lobby_button->activate();
    EXPECT_EQ(navigations.back().screen, "title");
    close(hub);
    hub = open_hub(Var::dict({{"back", "results"}}));
    hub->lobby_button->activate();
    EXPECT_EQ(navigations.back().screen, "results");
}

TEST_F(HubScreenTest, DecorOffTheGridOnBrokenCellsOrUnknownIsSkippedAndKept) {
    // The first two are good. The others fail for one reason each: column 25 is past the last, 24;
    // then come a negative column, a fraction, a number given as text, an id without tiles, and a
    // value that is no dictionary.
    decor.list = Var::array(
        {Var::dict({{"id", "lamp"}, {"c", 6}, {"r", 3}}), Var::dict({{"id", "bench"}, {"c", 0}, {"r", 13}}),
         Var::dict({{"id", "lamp"}, {"c", 25}, {"r", 3}}), Var::dict({{"id", "lamp"}, {"c", -1}, {"r", 3}}),
         Var::dict({{"id", "lamp"}, {"c", 2.5}, {"r", 3}}), Var::dict({{"id", "lamp"}, {"c", "4"}, {"r", 3}}),
         Var::dict({{"id", "ghost"}, {"c", 7}, {"r", 3}}), Var(5)});
    start();
    HubScreen* hub = open_hub();
    EXPECT_EQ(hub->decor_drawn(), 2u);
    // Skipped pieces stay in the list: drawing must not delete what the service holds.
    EXPECT_EQ(decor.list.size(), 8u);
    frame(0.05);  // drawn without trouble
}

TEST_F(HubScreenTest, APressNearACritterMakesItHopAndPlaysItsSound) {
    start();
    HubScreen* hub = open_hub();
    std::vector<std::string> sounds;
    events.sfx_request.connect([&sounds](const std::string& s, Vec2) { sounds.push_back(s); });
    HubScreen::Critter& c = hub->critters()[2];
    c.pos = Vec2(200.0, 150.0);
    // This is 5 units across and 8 up, about 9.4 from the critter, and still near enough. A hop_t
    // below 0 means that no hop is running.
    hub->press(Vec2(205.0, 142.0));
    EXPECT_GE(hub->critters()[2].hop_t, 0.0);
    EXPECT_EQ(sounds.back(), "critter");
    hub->press(Vec2(380.0, 220.0));
    EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(HubScreenTest, DecorModePlacesOnFreeGrassPicksUpAndIgnoresEverythingElse) {
    start();
    save->set_value("hub", Var::dict({{"well", 2}}));
    // Two hours are pending, so the bubble has gold to show before and after decor mode, and its
    // hiding is due to the mode alone.
    save->set_value("harvest", Var::dict({{"last", now - 2 * HOUR}}));
    HubScreen* hub = open_hub();
    std::vector<std::string> sounds;
    events.sfx_request.connect([&sounds](const std::string& s, Vec2) { sounds.push_back(s); });
    ASSERT_TRUE(hub->bubble->visible());
    hub->decor_button->activate();
    ASSERT_TRUE(hub->editing());
    EXPECT_TRUE(hub->hint->visible());
    EXPECT_EQ(hub->hint->text(), HubScreen::DECOR_HINT);
    EXPECT_FALSE(hub->bubble->visible()) << "the bubble hides while placing";
    // Finds the button by name each time, because the strip may be filled anew after a change. The
    // frame(0.0) calls give it the chance without letting time pass.
    auto strip_button = [hub](std::string_view name) { return dynamic_cast<Button*>(hub->strip->find_child(name)); };
    ASSERT_NE(strip_button("Decor_lamp"), nullptr);
    ASSERT_NE(strip_button("MoreDecor"), nullptr) << "no premium decor owned";

    // Nothing selected: an open cell takes nothing.
    hub->press(Vec2(2 * 16.0 + 3.0, 12 * 16.0 + 3.0));
    EXPECT_EQ(decor.list.size(), 0u);
    strip_button("Decor_bench")->activate();
    frame(0.0);
    EXPECT_EQ(hub->selected(), "bench");
    EXPECT_TRUE(strip_button("Decor_bench")->is_pressed());
    // Cells are the floor of the point over 16.
    hub->press(Vec2(2 * 16.0 + 15.9, 12 * 16.0 + 0.1));
    ASSERT_EQ(decor.list.size(), 1u);
    // 47.9 / 16 is 2.99, and the floor keeps it in column 2; rounding would put the bench in
    // column 3.
    EXPECT_EQ(decor.list.at(0).get("c").as_int(), 2);
    EXPECT_EQ(decor.list.at(0).get("r").as_int(), 12);
    EXPECT_EQ(sounds.back(), "place");
    EXPECT_EQ(hub->decor_drawn(), 1u);
    frame(0.0);
    EXPECT_TRUE(strip_button("Decor_bench")->disabled()) << "a bench stands once";
    EXPECT_FALSE(strip_button("Decor_lamp")->disabled()) << "a free lamp stands any number of times";

    // Paths, footprints, the harvest cell and outside the grid ignore the press.
    const auto [hc, hr] = HubScreen::HARVEST_CELL;
    strip_button("Decor_lamp")->activate();
    frame(0.0);
    // -3 / 16 has to floor to -1, outside the grid. Cutting toward zero would give column 0, a
    // cell on the grid.
    for (Vec2 p : {Vec2(hc * 16.0 + 8.0, hr * 16.0 + 8.0), Vec2(-3.0, 20.0), Vec2(25 * 16.0 + 1.0, 20.0)}) {
        hub->press(p);
        EXPECT_EQ(decor.list.size(), 1u);
    }
    // One path cell is enough: after the first press c is set to the end, so the outer loop stops
    // as well.
    for (int c = 0; c < HubScreen::GRID_W; ++c)
        for (int r = 0; r < HubScreen::GRID_H; ++r)
            if (HubScreen::is_path(c, r)) {
                hub->press(Vec2(c * 16.0 + 8.0, r * 16.0 + 8.0));
                EXPECT_EQ(decor.list.size(), 1u);
                c = HubScreen::GRID_W;
                break;
            }
    // Buildings and critters do nothing while placing.
    const size_t before = sounds.size();
    hub->tap_building(0);
    EXPECT_EQ(sounds.size(), before);
    EXPECT_EQ(hub->window, nullptr);
    HubScreen::Critter& critter = hub->critters()[0];
    critter.pos = Vec2(200.0, 150.0);
    hub->press(Vec2(205.0, 142.0));
    EXPECT_LT(critter.hop_t, 0.0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "critter"), 0);
    // The press falls in cell (12, 8) with the lamp still selected. If the cell took it, a second
    // press picks it up again, so the list is back to the bench alone in both cases.
    if (decor.list.size() == 2u) hub->press(Vec2(205.0, 142.0));  // the lamp it placed instead
    ASSERT_EQ(decor.list.size(), 1u);

    // A press on a piece picks it up.
    hub->press(Vec2(2 * 16.0 + 8.0, 12 * 16.0 + 8.0));
    EXPECT_EQ(decor.list.size(), 0u);
    EXPECT_EQ(sounds.back(), "ui_back");
    hub->decor_button->activate();
    EXPECT_FALSE(hub->editing());
    EXPECT_FALSE(hub->strip->is_visible_in_tree());
    EXPECT_TRUE(hub->bubble->visible());
    // Changed while decor mode is off, so that entering it again fills the strip with the new
    // answer.
    decor.premium = true;
    hub->set_editing(true);
    frame(0.0);
    EXPECT_EQ(strip_button("MoreDecor"), nullptr) << "premium decor owned: no advert for more";
}

}  // namespace
}  // namespace fw
