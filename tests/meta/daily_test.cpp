/*
 * Checks the daily features of the meta layer: the UTC calendar, login streak, prize wheel, garden
 * harvest and challenge score. Each test boots a scratch profile, moves the fixture's now, calls
 * the meta layer, and compares return values with the balances, stats and stored state. Catalogue
 * files are written before boot(), and where none is written the built-in calendar and wheel
 * apply. Several tests start in the last second of a Sunday, so that adding one second crosses
 * both a day and a week.
 */
#include <string>
#include <vector>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

// 2024-01-07 (a Sunday) 23:59:59 UTC: the last second of an ISO week.
constexpr int64_t SUNDAY_LAST_SECOND = 1704671999;

class MetaCalendar : public MetaFixture {};

TEST_F(MetaCalendar, DayAndWeekTurnAtMidnightUtc) {
    boot();
    now = SUNDAY_LAST_SECOND;
    EXPECT_EQ(meta->today(), "2024-01-07");
    const std::string week = meta->week_key();
    // Day 0 of the epoch was a Thursday, so adding 3 makes the weeks start on Monday. Here the day
    // is 19729, and 19732 / 7 rounds down to 2818; one second later 19733 / 7 is exactly 2819.
    EXPECT_EQ(week, std::to_string((1704671999 / DAY + 3) / 7));
    now += 1;  // Monday 00:00:00
    EXPECT_EQ(meta->today(), "2024-01-08");
    EXPECT_EQ(meta->week_key(), std::to_string(std::stoll(week) + 1));
    now += 6 * DAY + 23 * HOUR;  // still the same week on Sunday evening
    EXPECT_EQ(meta->week_key(), std::to_string(std::stoll(week) + 1));

    // Dates must be zero-padded: "2024-1-8" is refused like plain garbage. Bad text gives
    // NEVER_DAY and not 0, which is a real day.
    const struct {
        const char* date;
        int64_t day;
    } days[] = {{"1970-01-01", 0},
                {"1970-01-02", 1},
                {"2024-01-08", 1704672000 / DAY},
                {"", Meta::NEVER_DAY},
                {"2024-1-8", Meta::NEVER_DAY},
                {"garbage!!!", Meta::NEVER_DAY}};
    for (const auto& d : days) EXPECT_EQ(Meta::day_number(d.date), d.day) << d.date;
}

class MetaDaily : public MetaFixture {};

TEST_F(MetaDaily, StreakFollowsConsecutiveDaysAndRestartsAfterAGap) {
    boot();
    std::vector<int64_t> claimed_days;
    events.daily_claimed.connect([&](int64_t day, const Var&) { claimed_days.push_back(day); });
    now = SUNDAY_LAST_SECOND;

    EXPECT_EQ(meta->daily_next_day(), 0);
    EXPECT_EQ(meta->claim_daily(), json(R"({"type": "gold", "amount": 100})"));
    EXPECT_EQ(at("daily/streak").as_int(), 1);
    EXPECT_FALSE(meta->daily_can_claim());
    // A second claim on the same date returns an empty reward and pays nothing, as the gold total
    // at the end confirms.
    EXPECT_TRUE(meta->claim_daily().empty());

    // One second is enough for a new claim, because calendar dates count and not 24 hours since
    // the last one.
    now += 1;  // midnight: the next day
    EXPECT_TRUE(meta->daily_can_claim());
    EXPECT_EQ(meta->claim_daily().get("amount").as_int(), 150);
    EXPECT_EQ(at("daily/streak").as_int(), 2);

    // From the 8th to the 10th: the 9th went by unclaimed, so the calendar and the streak both
    // restart.
    now += 2 * DAY;  // a missed day
    EXPECT_EQ(meta->daily_next_day(), 0);
    meta->claim_daily();
    EXPECT_EQ(at("daily/streak").as_int(), 1);
    EXPECT_EQ(claimed_days, (std::vector<int64_t>{0, 1, 0}));
    // 100 + 150 + 100: the claim after the gap pays the first day's reward again.
    EXPECT_EQ(save->get_currency("gold"), 350);
    EXPECT_EQ(save->stat_get("daily_claims"), 3);
    // The best streak keeps its 2 although the current one fell back to 1.
    EXPECT_EQ(save->stat_get("best_streak"), 2);
}

TEST_F(MetaDaily, TheBuiltInCalendarWrapsWhileTheStreakGoesOn) {
    boot();
    Var paid = Var::array();
    // The clock moves after each claim, giving eight claims on eight consecutive days. The
    // calendar has seven entries, so the eighth pays the first again while the streak reads 8.
    for (int i = 0; i < 8; ++i, now += DAY) paid.push_back(meta->claim_daily());
    EXPECT_EQ(paid.at(6), json(R"({"type": "gems", "amount": 30})"));
    EXPECT_EQ(paid.at(7), json(R"({"type": "gold", "amount": 100})"));
    EXPECT_EQ(at("daily/streak").as_int(), 8);
    EXPECT_EQ(save->get_currency("gems"), 5 + 10 + 30);
}

TEST_F(MetaDaily, CatalogueCalendarReplacesTheBuiltInOne) {
    // The second day uses the short form, a currency name with its amount and no type. It must pay
    // 9 gold all the same.
    write("daily_rewards/cal.json", R"({"id": "cal", "days": [{"type": "gems", "amount": 2}, {"gold": 9}]})");
    boot();
    EXPECT_EQ(meta->daily_def().size(), 2u);
    meta->claim_daily();
    now += DAY;
    meta->claim_daily();
    now += DAY;
    meta->claim_daily();  // wraps after two days
    EXPECT_EQ(save->get_currency("gems"), 4);
    EXPECT_EQ(save->get_currency("gold"), 9);
}

TEST_F(MetaDaily, StoredStateOfTheWrongTypeReadsAsNeverClaimed) {
    boot();
    // A dictionary Var shares its contents, so these writes land in the profile itself.
    Var daily = profile()["daily"];
    daily["last"] = 20240106;
    daily["streak"] = "lots";
    EXPECT_TRUE(meta->daily_can_claim());
    EXPECT_EQ(meta->daily_next_day(), 0);
    meta->claim_daily();
    // The unreadable streak counts as 0, and this claim makes it 1.
    EXPECT_EQ(at("daily/streak").as_int(), 1);
}

class MetaSpin : public MetaFixture {};

TEST_F(MetaSpin, OneFreeAndThreeAdSpinsPerUtcDay) {
    boot();
    now = SUNDAY_LAST_SECOND;
    std::vector<Var> done;
    events.spin_done.connect([&](const Var& r) { done.push_back(r); });

    ASSERT_TRUE(meta->spin_available(false));
    const Var first = meta->spin(false);
    ASSERT_TRUE(first.has("index"));
    EXPECT_FALSE(meta->spin_available(false));
    EXPECT_TRUE(meta->spin_available(true));
    EXPECT_TRUE(meta->spin(false).empty());
    // The advert spins have an allowance of their own, untouched by the free spin that is already
    // used up.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(meta->spin(true).empty());
    EXPECT_FALSE(meta->spin_available(true));
    EXPECT_FALSE(meta->spin_available(false));
    EXPECT_EQ(done.size(), 4u);
    EXPECT_EQ(save->stat_get("spins"), 4);

    now += 1;  // midnight
    EXPECT_TRUE(meta->spin_available(false));
    EXPECT_TRUE(meta->spin_available(true));
    // Nothing has been spun on the new day, so it is the availability check that reset the stored
    // counter.
    EXPECT_EQ(at("spin/used").as_int(), 0);
}

TEST_F(MetaSpin, ThePaidRewardIsTheSlotAtTheReturnedIndex) {
    boot();
    const Var wheel = meta->_wheel();
    for (int i = 0; i < 20; ++i, now += DAY) {
        // Balances are read before each spin so that the difference is that spin's payout alone.
        const int64_t gold = save->get_currency("gold"), gems = save->get_currency("gems");
        const Var reward = meta->spin(false);
        const int64_t index = reward.get("index").as_int();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, static_cast<int64_t>(wheel.size()));
        const Var& slot_reward = wheel.at(static_cast<size_t>(index)).get("reward");
        EXPECT_EQ(reward.get("type"), slot_reward.get("type"));
        const std::string type = slot_reward.get("type").as_string();
        if (type == "gold") {
            EXPECT_EQ(save->get_currency("gold") - gold, slot_reward.get("amount").as_int());
        }
        if (type == "gems") {
            EXPECT_EQ(save->get_currency("gems") - gems, slot_reward.get("amount").as_int());
        }
        // The index is added to a copy of the reward. Writing it into the shared slot would alter
        // the wheel for later spins.
        EXPECT_FALSE(slot_reward.has("index"));  // the wheel itself is not changed
    }
}

TEST_F(MetaSpin, RollWalksTheWeightsInOrder) {
    const Var wheel = Meta::DEFAULT_WHEEL();
    const struct {
        double r;
        int64_t slot;
    } rolls[] = {{0.0, 0}, {30.0, 0}, {30.001, 1}, {50.0, 1}, {97.5, 5}, {99.99, 6}, {1e9, 6}};
    for (const auto& roll : rolls) EXPECT_EQ(Meta::wheel_slot_for(wheel, roll.r), roll.slot) << roll.r;
    EXPECT_TRUE(Meta::DEFAULT_WHEEL().at(6).get("reward").get("jackpot").as_bool());
}

TEST_F(MetaSpin, CatalogueLimitsApply) {
    // Two free spins, no advert spins and a single slot, so the index must be 0 and two spins pay
    // 2 gems.
    write("spin_wheels/w.json", R"({"id": "w", "free_per_day": 2, "ad_spins_per_day": 0,
        "slots": [{"reward": {"type": "gems", "amount": 1}}]})");
    boot();
    EXPECT_FALSE(meta->spin_available(true));
    EXPECT_EQ(meta->spin(false).get("index").as_int(), 0);
    EXPECT_FALSE(meta->spin(false).empty());
    EXPECT_TRUE(meta->spin(false).empty());
    EXPECT_EQ(save->get_currency("gems"), 2);
}

class MetaHarvest : public MetaFixture {};

TEST_F(MetaHarvest, GardenLevelsPayWhileAwayUpToTheCap) {
    write("hub_buildings/b.json", R"([{"id": "a", "levels": [{}, {}, {}]}, {"id": "b", "levels": [{}, {}, {}]},
                                      {"id": "lamp", "category": "decor", "levels": [{}, {}, {}, {}]}])");
    boot();
    Var hub = profile()["hub"];
    hub["a"] = 2;
    hub["b"] = 3;
    hub["lamp"] = 4;  // decor grows nothing
    // Levels 2 and 3 of the two garden buildings together yield 60 gold an hour; the lamp's 4
    // levels add nothing.
    EXPECT_DOUBLE_EQ(meta->harvest_rate(), 60.0);

    EXPECT_EQ(meta->harvest_pending(), 0);
    EXPECT_EQ(meta->collect_harvest(), 0);  // the first visit starts the clock
    EXPECT_EQ(save->get_currency("gold"), 0);

    now += 30 * 60;
    EXPECT_EQ(meta->harvest_pending(), 30);
    now += 10 * HOUR;
    // 10.5 hours at 60 would be 630, but the pile stops at 480, eight hours' worth. Collecting
    // with true doubles it to 960.
    EXPECT_EQ(meta->harvest_pending(), 480);
    EXPECT_EQ(meta->collect_harvest(true), 960);
    EXPECT_EQ(save->get_currency("gold"), 960);
    EXPECT_EQ(meta->harvest_pending(), 0);

    now -= 5 * HOUR;  // clock set back: nothing owed, the clock restarts
    EXPECT_EQ(meta->collect_harvest(), 0);
    // The stored time must follow the clock back, or nothing would grow until the old time was
    // reached again.
    EXPECT_EQ(at("harvest/last").as_int(), now);
    EXPECT_EQ(save->get_currency("gold"), 960);
}

class MetaChallenge : public MetaFixture {};

TEST_F(MetaChallenge, BestScorePerUtcDay) {
    boot();
    now = SUNDAY_LAST_SECOND;
    EXPECT_FALSE(meta->challenge_state().get("done").as_bool());
    EXPECT_TRUE(meta->record_challenge(500));
    // Equalling the best is not a new record.
    EXPECT_FALSE(meta->record_challenge(500));
    EXPECT_FALSE(meta->record_challenge(200));
    EXPECT_EQ(meta->challenge_state().get("best").as_int(), 500);
    EXPECT_TRUE(meta->challenge_state().get("done").as_bool());

    now += 1;  // midnight
    EXPECT_EQ(meta->challenge_state().get("best").as_int(), 0);
    EXPECT_FALSE(meta->challenge_state().get("done").as_bool());
    EXPECT_TRUE(meta->record_challenge(500));
    EXPECT_EQ(at("challenge/best").as_int(), 500);
    EXPECT_EQ(at("challenge/day").as_string(), "2024-01-08");
    // Three attempts on the first day and one on the second: those that set no record count too.
    EXPECT_EQ(save->stat_get("challenges_played"), 4);
}

}  // namespace
}  // namespace fw::meta_test
