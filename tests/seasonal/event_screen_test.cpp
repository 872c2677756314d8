/*
 * Runs the seasonal event screen over a real Seasonal service, with scripted remote answers and a
 * clock the test moves, and checks the texts, buttons and list a player would see. A test hands
 * the service its event list, opens the screen, then changes the balance, the tab or the time.
 * Service changes rebuild the screen's body at once, while the passing of time shows after a
 * frame. The screen refers to the service, so it has to be taken down first.
 */
#include "seasonal/ui/event_screen.hpp"

#include <functional>

#include "online/online.hpp"
#include "seasonal/seasonal.hpp"
#include "support/node_texts.hpp"
#include "support/scripted_calls.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw::test {
namespace {

constexpr int64_t NOON = 1704542400;
constexpr int64_t DAY = 86400;

// The stall's price buttons, in item order.
std::vector<Button*> prices(SeasonalEventScreen& s) {
    // The pointers belong to the screen and go stale when its body is rebuilt, so callers collect
    // them again after a change.
    std::vector<Button*> out;
    walk(*s.list, [&](Node& c) {
        if (auto* b = dynamic_cast<Button*>(&c)) out.push_back(b);
    });
    return out;
}

// Item "a" costs 30 and sells once, "b" costs 500 without a limit: a balance between the two
// enables only the first button.
Var event(int64_t start, int64_t end) {
    return Var::dict({{"id", "fair"},
                      {"name", "Fair"},
                      {"desc", "A fair"},
                      {"start", start},
                      {"end", end},
                      {"currency", Var::dict({{"id", "tix"}, {"name", "tickets"}})},
                      {"shop", Var::array({Var::dict({{"id", "a"},
                                                      {"name", "Pouch"},
                                                      {"cost", 30},
                                                      {"limit", 1},
                                                      {"reward", Var::dict({{"type", "gold"}, {"amount", 5}})}}),
                                           Var::dict({{"id", "b"},
                                                      {"name", "Big"},
                                                      {"cost", 500},
                                                      {"reward", Var::dict({{"type", "gold"}, {"amount", 5}})}})})}});
}

class EventScreenTest : public RunScreenFixture {
protected:
    EventScreenTest() {
        translations.add_table(
            "en",
            Var::dict({{"EVT_STARTS_IN", "Starts in %s"}, {"EVT_ENDS_IN", "Ends in %s"}, {"EVT_OVER", "Event over"}}));
        boot();
        // The modes' clock stays at NOON; only Seasonal reads `now`, so moving it shifts the
        // event's time alone.
        boot_modes({events, tree, files, [] { return NOON; }}, online, translations);
        seasonal = std::make_unique<Seasonal>(events, *save, *meta, *modes, files, &calls, [this] { return now; });
        seasonal->start();
        toast_conn = events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    ~EventScreenTest() override {
        // The screen holds a reference to *seasonal, and Seasonal refers to the base fixture's
        // save, meta and modes, hence this order.
        clear_tree();
        seasonal.reset();
    }
    // Takes down the earlier screen first; the returned pointer is good until the next
    // clear_tree().
    SeasonalEventScreen* open(Var args = Var::dict()) {
        clear_tree();
        return show(std::make_unique<SeasonalEventScreen>(*services, *seasonal), std::move(args));
    }

    int64_t now = NOON;
    Online online{events};
    ScriptedCalls calls;
    std::unique_ptr<Seasonal> seasonal;
    std::vector<std::string> toasts;
    Connection toast_conn;
};

TEST_F(EventScreenTest, CountdownTexts) {
    // Seconds are dropped, minutes too from one day on, and a negative time reads as zero. DAY - 1
    // is 86399 s, so 23h 59m.
    const struct {
        int64_t s;
        const char* text;
    } cases[] = {{0, "00h 00m"},       {59, "00h 00m"}, {3600 * 5 + 60 * 7, "05h 07m"},
                 {DAY - 1, "23h 59m"}, {DAY, "1d 00h"}, {13 * DAY + 3600 * 4, "13d 04h"},
                 {-50, "00h 00m"}};
    for (const auto& c : cases) EXPECT_EQ(SeasonalEventScreen::countdown(c.s), c.text) << c.s;
}

TEST_F(EventScreenTest, ActiveEventStallFollowsBalanceAndLimits) {
    seasonal->use_list(Var::array({event(NOON - DAY, NOON + DAY)}));
    SeasonalEventScreen* s = open(Var::dict({{"back", "hub"}}));
    EXPECT_EQ(s->back_to, "hub");
    EXPECT_EQ(s->title_text, "Fair");
    EXPECT_EQ(s->countdown_label->text(), "Ends in 1d 00h");
    EXPECT_EQ(s->balance_label->text(), "0 tickets");
    EXPECT_FALSE(s->play_button->disabled());
    auto p = prices(*s);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0]->disabled());
    EXPECT_TRUE(shows(*s, "1 left"));

    seasonal->add_currency("tix", 40);  // the body rebuilds on the service's change
    p = prices(*s);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_FALSE(p[0]->disabled());
    EXPECT_TRUE(p[1]->disabled());
    // The buy leaves 40 - 30 = 10 tickets and uses up the limit of 1.
    p[0]->activate();
    EXPECT_TRUE(shows(*s, "sold out"));
    EXPECT_TRUE(prices(*s)[0]->disabled());
    frame();
    EXPECT_EQ(s->balance_label->text(), "10 tickets");

    // The end is exclusive: at exactly NOON + DAY the event no longer runs.
    now = NOON + DAY;  // over while the screen is up
    frame();
    EXPECT_EQ(s->countdown_label->text(), "Event over");
}

TEST_F(EventScreenTest, UpcomingOnlyCountsToTheStartWithPlayOff) {
    seasonal->use_list(Var::array({event(NOON + 13 * DAY, NOON + 20 * DAY)}));
    // 999 would pay for either item, so the disabled buttons below come from the event not having
    // started.
    seasonal->add_currency("fair", 999);
    SeasonalEventScreen* s = open();
    EXPECT_EQ(s->back_to, "title");
    EXPECT_EQ(s->countdown_label->text(), "Starts in 13d 00h");
    EXPECT_TRUE(s->play_button->disabled());
    for (Button* b : prices(*s)) EXPECT_TRUE(b->disabled());
}

TEST_F(EventScreenTest, NoEventShowsOnlyTheNotice) {
    seasonal->use_list(Var::array());
    SeasonalEventScreen* s = open();
    EXPECT_EQ(s->title_text, "Events");
    EXPECT_TRUE(shows(*s, SeasonalEventScreen::NO_EVENT));
    // Without an event no play button is built, so the pointer is null and not merely disabled.
    EXPECT_EQ(s->play_button, nullptr);
}

TEST_F(EventScreenTest, BoardLoadsAndDropsLateAnswers) {
    seasonal->use_list(Var::array({event(NOON - DAY, NOON + DAY)}));
    // The second record has no name, which the board shows as "?".
    const Var answer = Var::dict({{"records", Var::array({Var::dict({{"rank", 1}, {"name", "Ann"}, {"score", 1500}}),
                                                          Var::dict({{"rank", 2}, {"score", 900}})})},
                                  {"me", Var::dict({{"rank", 7}, {"score", 120}})}});
    SeasonalEventScreen* s = open();

    // An answer after another tab was chosen is dropped.
    calls.hold("season_board");
    s->pick_tab(1);
    EXPECT_TRUE(shows(*s->list, "Loading..."));
    s->pick_tab(0);
    // Held calls are numbered from the start of the test: this is the first, and the one released
    // at the end is number 1.
    calls.release(0, answer);
    EXPECT_FALSE(shows(*s->list, "Ann"));
    EXPECT_EQ(prices(*s).size(), 2u);

    calls.answer("season_board", answer);
    s->pick_tab(1);
    EXPECT_TRUE(shows(*s->list, "#1"));
    EXPECT_TRUE(shows(*s->list, "Ann"));
    EXPECT_TRUE(shows(*s->list, "?"));
    EXPECT_TRUE(shows(*s->list, "You: #7  120"));

    calls.fail("season_board");
    s->pick_tab(1);
    EXPECT_TRUE(shows(*s->list, SeasonalEventScreen::NEEDS_CONNECTION));

    // An answer after the screen was left reaches nothing.
    calls.hold("season_board");
    s->pick_tab(1);
    clear_tree();
    // Nothing is left to inspect; the test passes if the late answer does not touch the destroyed
    // screen.
    calls.release(1, answer);
}

TEST_F(EventScreenTest, PlayFailureToastsAndOpenNavigates) {
    seasonal->use_list(Var::array({event(NOON - DAY, NOON + DAY)}));
    SeasonalEventScreen* s = open();
    now = NOON + 2 * DAY;  // ended after the screen was built
    // No frame has run since the clock moved, so the button is still enabled and the service
    // itself has to refuse.
    s->play_button->activate();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "Event not available");

    // The event is over by now, yet open() still navigates to the screen.
    seasonal->open();
    ASSERT_FALSE(navigations.empty());
    EXPECT_EQ(navigations.back().screen, "event");
    EXPECT_EQ(navigations.back().args.get("back").as_string(), "title");
    EXPECT_EQ(navigations.back().args.get("scene").as_string(), Seasonal::SCENE);
}

}  // namespace
}  // namespace fw::test
