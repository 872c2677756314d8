/*
 * Checks that daily and weekly challenges depend on the date and that daily attempts are rationed.
 * The tests move the fixture's fake clock, which the running services read on each call, and then
 * ask Modes for its state again without rebooting. Expected seeds come from reference_seed, so a
 * change to the game's own hash shows up as a mismatch. The last test follows one day's attempts
 * through start, the end of the run and the advert, then steps to the next day.
 */
#include <set>
#include <string>

#include "modes_fixture.hpp"

namespace fw::modes_test {
namespace {

// The seed every client and the game server must agree on, written out here
// independently of the game's own hash: 32-bit FNV-1a of the text, low 31 bits.
int64_t reference_seed(const std::string& text) {
    uint32_t h = 2166136261u;
    // The bytes are taken as unsigned because a negative char would be sign-extended and flip the
    // upper bits of h in the xor. The multiplication is meant to wrap at 32 bits.
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    // Dropping the top bit keeps the seed non-negative, so a remainder such as seed % 3 is a valid
    // list index.
    return static_cast<int64_t>(h & 0x7fffffffu);
}

// Three mutators named after their list position let a test compute the expected id directly from
// the seed.
class ModesChallenges : public ModesFixture {
protected:
    void SetUp() override {
        write("modes/maps.json", THREE_MAPS);
        write("modes/mutators.json", R"([{"id": "m0"}, {"id": "m1"}, {"id": "m2"}])");
        boot();
    }
};

// An ISO week belongs to the year that holds its Thursday. Friday 1 January 2021 falls in the week
// of Thursday 31 December 2020, hence 2020-W53, while Monday 29 December 2025 already belongs to
// 2026-W01. Taking the year from the date itself would give the wrong key, and with it the wrong
// seed.
TEST_F(ModesChallenges, WeeklySeedFollowsTheIsoWeekAcrossNewYear) {
    struct Case {
        int64_t t;
        const char* key;
    } cases[] = {
        {1609459200, "2020-W53"},            // Friday 1 January 2021
        {1609718400 - 1, "2020-W53"},        // the Sunday before, last second
        {1609718400, "2021-W01"},            // Monday 4 January 2021
        {1766966400, "2026-W01"},            // Monday 29 December 2025
        {1767484800 + DAY - 1, "2026-W01"},  // Sunday 4 January 2026, last second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        now = c.t;
        EXPECT_EQ(modes->iso_week().get("key").as_string(), c.key);
        Var w = modes->weekly_info();
        EXPECT_EQ(w.get("week").as_string(), c.key);
        EXPECT_EQ(w.get("seed").as_int(), reference_seed(std::string("fernwhisk-wk-") + c.key));
        const int64_t seed = w.get("seed").as_int();
        EXPECT_EQ(w.get("mutator").as_string(), "m" + std::to_string(seed % 3));
    }
}

TEST_F(ModesChallenges, DailySeedIsTheSameAllDayAndForEveryPlayer) {
    const int64_t midnight = 1704499200;  // 2024-01-06
    now = midnight;
    Var first = modes->daily_state();
    EXPECT_EQ(first.get("day").as_string(), "2024-01-06");
    EXPECT_EQ(first.get("seed").as_int(), reference_seed("fernwhisk-2024-01-06"));
    const int64_t seed = first.get("seed").as_int();
    // The daily divides the seed by 7 before taking the remainder, unlike the weekly, which uses
    // seed % 3 directly.
    EXPECT_EQ(first.get("mutator").as_string(), "m" + std::to_string((seed / 7) % 3));

    // Progress changes nothing of the daily; the weekly map follows the
    // player's own unlocked maps.
    const std::string week_map = modes->weekly_info().get("map").as_string();
    EXPECT_EQ(week_map, "meadow");
    // Clearing meadow unlocks mushroom and clearing mushroom unlocks shore, so the weekly choice
    // grows from one map to three.
    set_cleared("meadow", 1);
    set_cleared("mushroom", 1);
    now = midnight + DAY - 1;
    Var late = modes->daily_state();
    for (const char* key : {"day", "seed", "map", "mutator"}) EXPECT_EQ(late.get(key), first.get(key)) << key;

    std::set<std::string> weekly_maps;
    // Three maps in three consecutive weeks means that no map repeats before the others have had
    // their turn.
    for (int week = 0; week < 3; ++week) {
        now = midnight + week * 7 * DAY;
        weekly_maps.insert(modes->weekly_info().get("map").as_string());
    }
    EXPECT_EQ(weekly_maps, (std::set<std::string>{"meadow", "mushroom", "shore"}));

    now = midnight + DAY;
    EXPECT_EQ(modes->daily_state().get("seed").as_int(), reference_seed("fernwhisk-2024-01-07"));
}

TEST_F(ModesChallenges, OneRankedAttemptAndOneAdvertisedExtraPerDay) {
    auto state = [this] { return modes->daily_state(); };
    // Packs the state into a short text: ranked attempts, extra attempts, then "ad" when an advert
    // may be watched. "10" is a fresh day, "00ad" a spent ranked attempt with the advert on offer,
    // and "01" an extra attempt earned.
    auto left = [&] {
        Var s = state();
        return std::to_string(s.get("ranked_left").as_int()) + std::to_string(s.get("extra_left").as_int()) +
               (s.get("can_watch_ad").as_bool() ? "ad" : "");
    };
    int changes = 0;
    modes->daily_changed.connect([&](const Var&) { ++changes; });
    EXPECT_EQ(left(), "10");

    auto watch = modes->watch_ad_for_daily();  // the ranked attempt is still there
    ASSERT_TRUE(watch.done());
    EXPECT_FALSE(*watch.result());

    modes->select("daily");
    ASSERT_TRUE(modes->start("fox"));
    EXPECT_TRUE(modes->active.get("ranked").as_bool());
    EXPECT_EQ(game->run_seed, state().get("seed").as_int());
    EXPECT_EQ(game->mode, "daily");
    EXPECT_TRUE(modes->daily_ticket.empty());  // offline: no ticket
    game->end_run("death");
    EXPECT_EQ(left(), "00ad");
    // With no attempt left, start must refuse before any run begins.
    EXPECT_FALSE(modes->start("fox"));
    EXPECT_FALSE(game->in_run());

    watch = modes->watch_ad_for_daily();
    ASSERT_TRUE(watch.done());
    EXPECT_TRUE(*watch.result());
    EXPECT_EQ(left(), "01");

    // The extra attempt plays the daily unranked.
    ASSERT_TRUE(modes->start("fox"));
    EXPECT_FALSE(modes->active.get("ranked").as_bool());
    game->end_run("death");
    EXPECT_EQ(left(), "00");
    watch = modes->watch_ad_for_daily();
    ASSERT_TRUE(watch.done());
    EXPECT_FALSE(*watch.result());
    EXPECT_FALSE(modes->start("fox"));
    // The refused starts and refused adverts must not signal a change.
    EXPECT_EQ(changes, 3);  // two attempts and one advert

    now += DAY;
    EXPECT_EQ(left(), "10");
}

}  // namespace
}  // namespace fw::modes_test
