/*
 * Checks the Seasonal service's rules on a scripted connection: which event is open, what a run
 * earns, what the stall sells, and which event list is in force. The fixture writes a packaged
 * list and boots the game, but a test starts the service itself, so it can first change the file
 * or the saved cache that are read at start. From then on it moves `now`, emits signals or scripts
 * answers, and reads the outcome from the service or the saved profile. Balances are saved per
 * event id under "events", the last server list under "season_cache".
 */
#include "seasonal/seasonal.hpp"

#include <cmath>
#include <limits>

#include "core/save.hpp"
#include "meta/meta.hpp"
#include "modes/modes_fixture.hpp"
#include "support/scripted_calls.hpp"

namespace fw::modes_test {
namespace {

// One event open around the fixture's noon, one 13 days ahead, one 15 days
// ahead (too far to be upcoming).
std::string three_events() {
    const int64_t t = SATURDAY_NOON;
    // Besides one ordinary item, the stall holds the edge cases: cost 0, a negative cost, a cost
    // that is text and a negative limit. The casts below match %lld, as int64_t is not long long
    // on every platform.
    return format(R"({"events": [
      {"id": "spring", "name": "Spring Fair", "start": %lld, "end": %lld, "map": "mushroom",
       "mutator": {"id": "bloom", "name": "Bloom", "desc": "Flowers", "enemy": {"hp": 1.5}, "reward": 1.2},
       "currency": {"id": "petals", "name": "petals", "per_kills": 25, "per_stage": 10, "win": 50},
       "shop": [{"id": "pouch", "name": "Pouch", "cost": 30, "limit": 2, "reward": {"type": "gold", "amount": 100}},
                {"id": "free", "name": "Free", "cost": 0, "reward": {"type": "gems", "amount": 1}},
                {"id": "neg", "cost": -50, "reward": {"type": "gold", "amount": 1}},
                {"id": "word", "cost": "ten", "reward": {"type": "gold", "amount": 1}},
                {"id": "nolimit", "cost": 10, "limit": -3, "reward": {"type": "gold", "amount": 1}}]},
      {"id": "summer", "name": "Summer", "start": %lld, "end": %lld},
      {"id": "autumn", "name": "Autumn", "start": %lld, "end": %lld}
    ]})",
                  static_cast<long long>(t - DAY), static_cast<long long>(t + DAY),
                  static_cast<long long>(t + 13 * DAY), static_cast<long long>(t + 20 * DAY),
                  static_cast<long long>(t + 15 * DAY), static_cast<long long>(t + 30 * DAY));
}

class SeasonalTest : public ModesFixture {
protected:
    // The service is not started here, so that a test can prepare the cache or script answers
    // first.
    void SetUp() override {
        write("modes/maps.json", THREE_MAPS);
        write("seasonal/events.json", three_events());
        boot();
        toasts_conn = events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    void TearDown() override { seasonal.reset(); }

    void start_service() {
        // The clock is read through `now` at each call, so a test moves time by assigning to it.
        seasonal = std::make_unique<Seasonal>(events, *save, *meta, *modes, *files, &calls, [this] { return now; });
        seasonal->start();
    }
    // Reads the saved record directly, because currency() without an argument answers for the
    // active event only.
    Var state(const std::string& id) const { return save->profile().get("events").get(id); }

    test::ScriptedCalls calls;
    std::unique_ptr<Seasonal> seasonal;
    std::vector<std::string> toasts;
    Connection toasts_conn;
};

TEST_F(SeasonalTest, EventBoundsAndUpcomingWindow) {
    start_service();
    EXPECT_EQ(seasonal->active().get("id").as_string(), "spring");
    EXPECT_EQ(seasonal->upcoming().get("id").as_string(), "summer");  // 13 days ahead; 15 is too far
    EXPECT_EQ(seasonal->time_left(seasonal->active()), DAY);

    now = SATURDAY_NOON + DAY;  // the end itself is no longer inside
    EXPECT_TRUE(seasonal->active().empty());
    // active() is empty by now, so the ended event is taken from the full list; its time left
    // stops at 0.
    EXPECT_EQ(seasonal->time_left(seasonal->events().at(0)), 0);
    now = SATURDAY_NOON + 2 * DAY;  // autumn now 13 days ahead, summer still first in list order
    // Summer is now 13 - 2 = 11 days ahead and autumn 15 - 2 = 13, so both lie in the window.
    EXPECT_EQ(seasonal->upcoming().get("id").as_string(), "summer");
}

TEST_F(SeasonalTest, ModeAndMutatorRegisteredThroughModes) {
    start_service();
    const Var m = modes->mutator("bloom");
    ASSERT_FALSE(m.empty());
    // The event's plain text goes into the key fields, as the event list brings its own wording.
    EXPECT_EQ(m.get("name_key").as_string(), "Bloom");
    EXPECT_EQ(m.get("desc_key").as_string(), "Flowers");

    // The event's map even though it is locked, its mutator's modifiers.
    const Var c = cfg("event");
    EXPECT_TRUE(c.get("ok").as_bool());
    EXPECT_EQ(c.get("map").as_string(), "mushroom");
    EXPECT_EQ(c.get("mutator").as_string(), "bloom");
    EXPECT_EQ(c.get("event_id").as_string(), "spring");
    // The file's "enemy" hp and its "reward" end up side by side in the run's modifiers.
    EXPECT_DOUBLE_EQ(c.get("mods").get("hp").as_real(), 1.5);
    EXPECT_DOUBLE_EQ(c.get("mods").get("reward").as_real(), 1.2);

    // Spring is over and summer still 8 days ahead: an upcoming event does not make the mode
    // playable.
    now = SATURDAY_NOON + 5 * DAY;
    EXPECT_FALSE(cfg("event").get("ok").as_bool());
    EXPECT_FALSE(seasonal->play());
}

TEST_F(SeasonalTest, RunEarnsNinetyEightTokensAndReportsWhenOnline) {
    start_service();
    // The reward factor is taken from the active run's modifiers, so the test sets them by hand in
    // place of starting a run.
    modes->active = Var::dict({{"mods", Var::dict({{"reward", 1.2}})}});
    const Var e = seasonal->active();
    const Var result = Var::dict({{"mode_id", "event"},
                                  {"kills", 60},
                                  {"stage", 3},
                                  {"won", true},
                                  {"score", 1234},
                                  {"time", 301.7},
                                  {"hero", "fox"}});
    // 60 kills at 25 per token count as 2 whole tokens, 3 stages give 30 and the win 50; the
    // product is cut to a whole number.
    EXPECT_EQ(seasonal->earned_for(result, e), 98);  // (2 + 30 + 50) x 1.2 = 98.4

    // The signal alone sets off the whole path: earn, save, toast and report.
    events.run_scored.emit(result);
    EXPECT_EQ(seasonal->currency(), 98);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "+98 petals");
    ASSERT_EQ(calls.count("season_report"), 1u);
    const Var& p = calls.calls.back().payload;
    EXPECT_EQ(p.get("event_id").as_string(), "spring");
    // The run's 301.7 s are reported as whole seconds, cut and not rounded.
    EXPECT_EQ(p.get("seconds").as_int(), 301);
    EXPECT_EQ(p.get("kills").as_int(), 60);
    EXPECT_EQ(p.get("hero").as_string(), "fox");

    // Other modes earn nothing; offline there is no report.
    calls.online = false;
    events.run_scored.emit(Var::dict({{"mode_id", "story"}, {"kills", 600}}));
    events.run_scored.emit(result);
    // Tokens are earned offline as well: 98 + 98 = 196, with nothing from the story run's 600
    // kills.
    EXPECT_EQ(seasonal->currency(), 196);
    EXPECT_EQ(calls.count("season_report"), 1u);
}

TEST_F(SeasonalTest, StallLimitsCostsAndSoldOut) {
    start_service();
    ASSERT_TRUE(seasonal->add_currency("spring", 100));
    EXPECT_TRUE(seasonal->buy("pouch"));
    EXPECT_TRUE(seasonal->buy("pouch"));
    EXPECT_FALSE(seasonal->buy("pouch"));  // limit 2 reached
    // 100 - 2 x 30 = 40: the refused third buy took nothing.
    EXPECT_EQ(seasonal->currency(), 40);
    EXPECT_EQ(save->get_currency("gold"), 200);
    EXPECT_EQ(toasts.back().substr(0, 1), "+");

    const Var view = seasonal->shop();
    // The view lists all five items, also those whose cost makes buy() refuse them.
    ASSERT_EQ(view.size(), 5u);
    EXPECT_EQ(view.at(0).get("left").as_int(), 0);
    EXPECT_EQ(view.at(0).get("bought").as_int(), 2);
    // -1 stands for no limit, here because the item has none set.
    EXPECT_EQ(view.at(1).get("left").as_int(), -1);
    EXPECT_EQ(view.at(4).get("left").as_int(), -1);  // a negative limit is no limit

    // A cost below 0 (it would add to the balance) or not a number refuses the buy.
    EXPECT_FALSE(seasonal->buy("neg"));
    EXPECT_FALSE(seasonal->buy("word"));
    EXPECT_EQ(seasonal->currency(), 40);
    EXPECT_TRUE(seasonal->buy("free"));
    // Four buys at 10 use up the 40 petals, so the fifth fails on the balance and not on a limit.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(seasonal->buy("nolimit"));
    EXPECT_FALSE(seasonal->buy("nolimit"));  // balance 0
    EXPECT_FALSE(seasonal->buy("missing"));

    now = SATURDAY_NOON + 5 * DAY;  // no active event
    // This item costs nothing, so only the lack of an active event can refuse it.
    EXPECT_FALSE(seasonal->buy("free"));
}

TEST_F(SeasonalTest, AddCurrencyRoutingAndBadAmounts) {
    start_service();
    EXPECT_TRUE(seasonal->add_currency("petals", 5));          // by currency id
    EXPECT_TRUE(seasonal->add_currency("old_event_gone", 7));  // unknown id: the active event
    // 5 + 7 = 12: both amounts reached spring, the first by its currency id, the second as the
    // fallback.
    EXPECT_EQ(seasonal->currency(), 12);
    // An event in the list gets its own balance even before it starts; only ids the list does not
    // know fall back to the active one.
    EXPECT_TRUE(seasonal->add_currency("summer", 3));
    EXPECT_EQ(state("summer").get("cur").as_int(), 3);

    // Less than one whole token is refused, and NaN and the infinities have to be caught before
    // any conversion, since turning them into an integer is undefined in C++.
    for (double bad : {0.0, -5.0, 0.5, std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(seasonal->add_currency("spring", bad));
    }
    // An empty id is refused outright and does not fall back to the active event as an unknown one
    // does.
    EXPECT_FALSE(seasonal->add_currency("", 10));
    EXPECT_EQ(seasonal->currency(), 12);

    now = SATURDAY_NOON + 5 * DAY;  // no event at all: kept under the id itself
    EXPECT_TRUE(seasonal->add_currency("winter", 4));
    EXPECT_EQ(state("winter").get("cur").as_int(), 4);
}

TEST_F(SeasonalTest, RefreshTakesCleanedServerListAndClock) {
    start_service();
    int changes = 0;
    auto conn = seasonal->changed.connect([&] { ++changes; });
    // Events, stall items and names are all made larger than the service's caps, to show that each
    // is cut.
    Var big = Var::array();
    for (int i = 0; i < 100; ++i) {
        Var shop = Var::array();
        for (int k = 0; k < 200; ++k) shop.push_back(Var::dict({{"id", format("i%d", k)}, {"cost", 1}}));
        big.push_back(Var::dict({{"id", format("e%d", i)},
                                 {"name", std::string(5000, 'x')},
                                 {"shop", shop},
                                 {"start", SATURDAY_NOON + 1000},
                                 {"end", SATURDAY_NOON + 2000}}));
    }
    // Three entries that are no events come first. They must be dropped without using up room
    // under the cap, so that e0 leads a full list.
    Var list = Var::array({Var(7), Var("text"), Var::dict({{"name", "no id"}})});
    for (const Var& e : big.as_array()) list.push_back(e);
    // The server's clock is 1500 s ahead, inside the events' window of 1000 to 2000 s after noon,
    // while the local one is still before it. The malformed "upcoming" must not spoil the rest of
    // the answer.
    calls.answer("season_active", Var::dict({{"events", list}, {"upcoming", "not a list"}, {"now", now + 1500}}));

    // The scripted answer is there at once, so the detached task has finished by the next line.
    seasonal->refresh().detach();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seasonal->offset(), 1500);
    const Var& got = seasonal->events();
    ASSERT_EQ(got.size(), Seasonal::MAX_EVENTS);
    EXPECT_EQ(got.at(0).get("id").as_string(), "e0");
    EXPECT_EQ(got.at(0).get("name").as_string().size(), Seasonal::MAX_NAME_LEN);
    EXPECT_EQ(got.at(0).get("shop").size(), Seasonal::MAX_STALL_ITEMS);
    EXPECT_EQ(seasonal->active().get("id").as_string(), "e0");  // on the server's clock
    EXPECT_EQ(save->profile().get("season_cache").size(), Seasonal::MAX_EVENTS);

    // After a sign-in the refresh goes by the quiet path.
    calls.answer("season_active", Var::dict({{"events", Var::array()}}));
    events.auth_done.emit(false, "");
    // Still the one call from before: a failed sign-in asks for nothing.
    EXPECT_EQ(calls.count("season_active"), 1u);
    events.auth_done.emit(true, "u1");
    ASSERT_EQ(calls.quiet, std::vector<std::string>{"season_active"});
    // An empty list is a valid answer and replaces the old events, unlike the failures below.
    EXPECT_TRUE(seasonal->events().empty());
    changes = 0;

    // A failed or shapeless answer keeps everything.
    calls.fail("season_active");
    seasonal->refresh().detach();
    // Without an "events" list the answer counts as shapeless, even though its "upcoming" is well
    // formed.
    calls.answer("season_active", Var::dict({{"upcoming", Var::array()}}));
    seasonal->refresh().detach();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(seasonal->events().empty());
}

TEST_F(SeasonalTest, CachedListReplacesPackagedOneAtStart) {
    // p shares its dict with the save's profile, so the write below reaches the save. It has to
    // come before start_service(), which reads the cache.
    Var p = save->profile();
    p["season_cache"] =
        Var::array({Var::dict({{"id", "cached"}, {"start", 0}, {"end", SATURDAY_NOON + 10}}), Var::dict({{"id", ""}})});
    start_service();
    // The cached entry with an empty id is dropped, and the three packaged events are not added.
    ASSERT_EQ(seasonal->events().size(), 1u);
    EXPECT_EQ(seasonal->active().get("id").as_string(), "cached");
    // The cached entry has no map or currency; the service fills in defaults.
    EXPECT_EQ(seasonal->active().get("map").as_string(), "meadow");
    EXPECT_EQ(seasonal->active().get("currency").get("per_kills").as_int(), 25);
}

TEST_F(SeasonalTest, ForgettingTheServerListEmptiesTheCacheAndRestoresThePackagedOne) {
    start_service();
    int changes = 0;
    auto conn = seasonal->changed.connect([&] { ++changes; });
    calls.answer(
        "season_active",
        Var::dict(
            {{"events", Var::array({Var::dict({{"id", "old_account"}, {"start", 0}, {"end", SATURDAY_NOON + DAY}})})},
             {"now", now + 900}}));
    seasonal->refresh().detach();
    ASSERT_EQ(seasonal->active().get("id").as_string(), "old_account");
    ASSERT_EQ(save->profile().get("season_cache").size(), 1u);

    seasonal->forget_server_list();
    // One change from the refresh and one from the forgetting.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(save->profile().get("season_cache").empty());
    // The 900 s offset came from the same server, so it goes together with the list.
    EXPECT_EQ(seasonal->offset(), 0);
    ASSERT_EQ(seasonal->events().size(), 3u);
    EXPECT_EQ(seasonal->active().get("id").as_string(), "spring");
}

TEST_F(SeasonalTest, BadPackagedFileWarnsAndLeavesNoEvents) {
    // Text that is no JSON, an "events" that is no list, and 300 nested arrays with no "events" at
    // all.
    for (const std::string& text :
         {std::string("not json"), std::string(R"({"events": 5})"), std::string(300, '[') + std::string(300, ']')}) {
        SCOPED_TRACE(text.substr(0, 20));
        write("seasonal/events.json", text);
        warnings.clear();
        // The old service has to go first: start_service() builds the new one before the
        // assignment frees the old, and both would be alive on the same signals.
        seasonal.reset();
        start_service();
        EXPECT_TRUE(seasonal->events().empty());
        EXPECT_TRUE(seasonal->active().empty());
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("seasonal/events.json"), std::string::npos);
        EXPECT_FALSE(cfg("event").get("ok").as_bool());
    }
}

TEST_F(SeasonalTest, BoardAnswersCappedAndFailuresEmpty) {
    start_service();
    Var records = Var::array();
    // 81 entries with the junk one, more than the service asks for, so the cap must also hold on
    // the answer.
    for (int i = 0; i < 80; ++i) records.push_back(Var::dict({{"rank", i + 1}, {"name", "p"}, {"score", 10}}));
    records.push_back(Var("junk"));
    calls.answer("season_board", Var::dict({{"records", records}, {"me", Var::dict({{"rank", 3}, {"score", 9}})}}));
    Var got;
    auto take = [&](Task<Var> t) {
        // Cleared first, so that an earlier answer cannot pass for the new one.
        got = Var();
        // The task and the target are parameters and not captures: a coroutine keeps its
        // parameters in its own frame, while captures would die with this temporary lambda at the
        // end of the statement.
        [](Task<Var> task, Var& out) -> Task<void> { out = co_await task; }(std::move(t), got).detach();
    };
    take(seasonal->board(seasonal->active()));
    EXPECT_EQ(got.get("records").size(), static_cast<size_t>(Seasonal::BOARD_LIMIT));
    EXPECT_EQ(got.get("me").get("rank").as_int(), 3);
    EXPECT_EQ(calls.calls.back().payload.get("limit").as_int(), 50);

    calls.fail("season_board");
    take(seasonal->board(seasonal->active()));
    // A failure gives an empty dict and not a null value, so callers can read fields from it
    // without a check.
    EXPECT_TRUE(got.is_dict() && got.empty());
    take(seasonal->board(Var::dict()));  // no event: no call at all
    EXPECT_TRUE(got.empty());
    calls.online = false;  // not signed in: no call either
    calls.answer("season_board", Var::dict({{"records", records}}));
    take(seasonal->board(seasonal->active()));
    EXPECT_TRUE(got.empty());
    // Only the first call and the failing one were sent.
    EXPECT_EQ(calls.count("season_board"), 2u);
}

}  // namespace
}  // namespace fw::modes_test
