#include "engine/rng/hash.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Literal answers pin the algorithms shared with other peers and the server.
TEST(Hash, StringHashKnownAnswers) {
    struct Case {
        const char* text;
        uint32_t hash;
        int64_t seed_hash;
    };
    const Case cases[] = {
        {"", 2166136261U, 18652613},  // top bit set: the mask matters
        {"a", 3826002220U, 1678518572},
        {"enemy_slime", 3795318212U, 1647834564},
        {"fernwhisk-2026-01-15", 2808191532U, 660707884},
        {"fernwhisk-wk-2026-W03", 622177611U, 622177611},
        {"h\xc3\xa9llo", 1252296000U, 1252296000},  // UTF-8 bytes, not characters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::string_hash(c.text), c.hash) << c.text;
        EXPECT_EQ(fw::text_seed_hash(c.text), c.seed_hash) << c.text;
    }
}

TEST(Hash, TupleHashKnownAnswersAndOrder) {
    struct Case {
        std::vector<int64_t> values;
        uint32_t hash;
    };
    const Case cases[] = {
        {{}, 2654435769U},
        {{0}, 3793791033U},
        {{1, 2}, 1689351241U},
        {{2, 1}, 4068634520U},
        {{1, 2, 0}, 3681842906U},
        {{-1}, 3725219404U},
        {{12345, -7, 3, 0, -2}, 3696739566U},
        {{INT64_MAX, INT64_MIN}, 847998453U},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::tuple_hash(c.values), c.hash) << ::testing::PrintToString(c.values);

    // The list form is the same function as the span form.
    EXPECT_EQ(fw::tuple_hash({12345, -7, 3, 0, -2}), 3696739566U);
    // Order and trailing zeros both change the result, so (x, y) and (y, x)
    // chunks, or a tuple and its padded form, never share scenery.
    EXPECT_NE(fw::tuple_hash({1, 2}), fw::tuple_hash({2, 1}));
    EXPECT_NE(fw::tuple_hash({1, 2}), fw::tuple_hash({1, 2, 0}));
    EXPECT_NE(fw::tuple_hash({}), fw::tuple_hash({0}));
}

TEST(Hash, TupleHashSpreadsNeighbouringTiles) {
    // Scenery uses the low bits (AND 65535, mod 23): neighbouring tiles must
    // not fall into a pattern there.
    int hits = 0;
    constexpr int SIDE = 100;
    for (int64_t y = 0; y < SIDE; ++y)
        for (int64_t x = 0; x < SIDE; ++x) hits += (fw::tuple_hash({x, y, 42}) & 65535U) % 23 == 0;
    EXPECT_NEAR(hits, SIDE * SIDE / 23.0, 80.0);
}

TEST(Hash, DateAndWeekTexts) {
    struct Case {
        std::time_t t;
        const char* date;
        const char* week;
    };
    // Noon UTC unless noted; the ISO week of a date may belong to the
    // neighbouring year.
    const Case cases[] = {
        {1609416000, "2020-12-31", "2020-W53"}, {1609502400, "2021-01-01", "2020-W53"},
        {1609675200, "2021-01-03", "2020-W53"}, {1609761600, "2021-01-04", "2021-W01"},
        {1735560000, "2024-12-30", "2025-W01"}, {1767009600, "2025-12-29", "2026-W01"},
        {1768478400, "2026-01-15", "2026-W03"}, {1798977600, "2027-01-03", "2026-W53"},
        {-43200, "1969-12-31", "1970-W01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fw::utc_date_text(c.t), c.date);
        EXPECT_EQ(fw::iso_week_text(c.t), c.week) << c.date;
    }

    // The day turns at midnight UTC, also before the epoch.
    EXPECT_EQ(fw::utc_date_text(1609459199), "2020-12-31");
    EXPECT_EQ(fw::utc_date_text(1609459200), "2021-01-01");
    EXPECT_EQ(fw::utc_date_text(-1), "1969-12-31");
    EXPECT_EQ(fw::utc_date_text(0), "1970-01-01");
    // Sunday 23:59:59 and Monday 00:00:00 are in different weeks.
    EXPECT_EQ(fw::iso_week_text(1609718399), "2020-W53");
    EXPECT_EQ(fw::iso_week_text(1609718400), "2021-W01");
}

TEST(Hash, IsoWeekRecord) {
    const fw::IsoWeek last = fw::iso_week(1609675200);   // 2021-01-03, Sunday
    const fw::IsoWeek first = fw::iso_week(1609761600);  // 2021-01-04, Monday
    EXPECT_EQ(last.year, 2020);
    EXPECT_EQ(last.week, 53);
    EXPECT_EQ(first.year, 2021);
    EXPECT_EQ(first.week, 1);
    EXPECT_EQ(first.key, "2021-W01");
    // The running index steps by one across the year boundary: the Thursday
    // of 2020-W53 is day 18627 since the epoch.
    EXPECT_EQ(last.index, 18627 / 7);
    EXPECT_EQ(first.index, last.index + 1);
    // Before the epoch the index keeps counting down.
    EXPECT_EQ(fw::iso_week(-7 * 86400).index, fw::iso_week(0).index - 1);
}

}  // namespace
