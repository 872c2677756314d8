/*
 * Checks the helpers that turn numbers, seconds, patterns and identifiers into display text. The
 * table-driven tests stream the input into the failure message, so a broken row can be told from
 * its neighbours. The helpers are free functions and the tests keep no state between rows, so rows
 * may be added in any order.
 */
#include "engine/text/text_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(TextFormat, FmtNum) {
    struct Case {
        double n;
        const char* text;
    };
    // Below 10000 the fraction is cut, not rounded, so 9999.99 gives "9999". The unit is picked
    // before the decimal is rounded: 999999 is still under a million, and 999.999 thousands prints
    // as "1000.0k". Negative amounts get no unit.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1000"},
        {9999, "9999"},
        {9999.99, "9999"},
        {10000, "10.0k"},
        {12500, "12.5k"},
        {999999, "1000.0k"},
        {1000000, "1.0M"},
        {2500000, "2.5M"},
        {12.9, "12"},
        {-12.9, "-12"},
        {-25000, "-25000"},
        {-2500000, "-2500000"},
        // Not finite or absurd: short and readable, never undefined behaviour.
        {NaN, "0"},
        {INF, "1000000.0M"},
        {1e300, "1000000.0M"},
        {-INF, "-999999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::fmt_num(c.n), c.text) << c.n;
}

TEST(TextFormat, FmtTime) {
    struct Case {
        double s;
        const char* text;
    };
    // Seconds are cut to whole ones, and minutes never fold into hours, so 3600 is "60:00". The
    // ceiling is 9999 * 60 + 59 = 599999 seconds.
    const Case cases[] = {
        {0, "0:00"},       {59.99, "0:59"},     {65.7, "1:05"},        {600, "10:00"}, {3600, "60:00"},
        {-0.5, "0:00"},    {-3600, "0:00"},     {NaN, "0:00"},         {-INF, "0:00"}, {INF, "9999:59"},
        {1e12, "9999:59"}, {599999, "9999:59"}, {599998.5, "9999:58"},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::fmt_time(c.s), c.text) << c.s;
}

TEST(TextFormat, FillNumbersNeverReadsPastItsValues) {
    EXPECT_EQ(fw::fill_numbers("Skip +%d gold (%d)", {30, 2}), "Skip +30 gold (2)");
    EXPECT_EQ(fw::fill_numbers("%s%% done", {40}), "40% done");
    EXPECT_EQ(fw::fill_numbers("Lv %d of %d", {5}), "Lv 5 of ");  // a missing value leaves nothing
    // Conversions other than %d, %s and %% are copied through and use up no value.
    EXPECT_EQ(fw::fill_numbers("odd %x and %", {1}), "odd %x and %");
    // Texts go in the same way and are never read as a pattern themselves.
    EXPECT_EQ(fw::fill_texts("%d heat on %s", {"3", "Meadow"}), "3 heat on Meadow");
    EXPECT_EQ(fw::fill_texts("%s and %s", {"%s%n", "x"}), "%s%n and x");
    EXPECT_EQ(fw::fill_texts("%s %s %s", {"a"}), "a  ");
}

TEST(TextFormat, CapitalizedWords) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A new word starts at underscores, at a capital after a small letter and at a digit after a
    // letter.
    const Case cases[] = {
        {"magnet_acorn", "Magnet Acorn"},
        {"bossRush2", "Boss Rush 2"},
        {"HELLO__world", "Hello World"},
        {"stage10_boss", "Stage 10 Boss"},
        {"", ""},
        {"_x_", "X"},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::capitalized_words(c.in), c.out) << c.in;
}

}  // namespace
