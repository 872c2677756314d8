#include "contracts/challenge_seeds.hpp"

#include <gtest/gtest.h>

namespace {

// Known answers the game server must match: noon UTC of each date, around
// the turns of years whose ISO weeks belong to a neighbouring year.
TEST(ChallengeSeeds, DailyAndWeeklySeedsOfKnownDates) {
    struct Case {
        std::time_t t;
        const char* date;
        int64_t daily;
        int64_t weekly;
    };
    const Case cases[] = {
        {1609416000, "2020-12-31", 2049607852, 1752212084}, {1609502400, "2021-01-01", 1358647120, 1752212084},
        {1609675200, "2021-01-03", 1392202358, 1752212084}, {1609761600, "2021-01-04", 1442535215, 1420513020},
        {1735560000, "2024-12-30", 1847506507, 334306424},  {1767009600, "2025-12-29", 2139264230, 655732849},
        {1768478400, "2026-01-15", 660707884, 622177611},   {1798977600, "2027-01-03", 1626386612, 353242838},
        {-43200, "1969-12-31", 1245790999, 1411605086},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::daily_seed(c.t), c.daily) << c.date;
        EXPECT_EQ(fw::weekly_seed(c.t), c.weekly) << c.date;
    }
}

}  // namespace
