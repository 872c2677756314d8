/*
 * Compares the reward, colour, translation and safe-margin helpers with expected results. The free
 * functions are called directly, while UiText is tested over a Translations object that the
 * fixture fills with one small table. The fixture's Def starts with only an id, and its test
 * changes the keys step by step, so the order of those lines matters.
 */
#include "ui/ui_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "contracts/defs.hpp"
#include "engine/text/translations.hpp"
#include "ui/ui_tokens.hpp"

using fw::Var;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(UiText, RewardText) {
    struct Case {
        Var reward;
        const char* text;
    };
    // A missing amount counts as 1 and a missing type as gold. Items and chests show a count only
    // above 1, so 3 gives "x3" while 1 gives the bare name; NaN also ends as a bare "Chest".
    const Case cases[] = {
        {Var::dict({{"type", "gold"}, {"amount", 250.0}}), "250 gold"},
        {Var::dict({{"type", "gems"}, {"amount", 5}}), "5 gems"},
        {Var::dict({{"type", "seeds"}}), "1 seeds"},
        {Var::dict({{"amount", 40}}), "40 gold"},
        {Var::dict({{"type", "bp_xp"}, {"amount", 120}}), "120 BP XP"},
        {Var::dict({{"type", "item"}, {"id", "golden_bell"}, {"amount", 1}}), "Golden Bell"},
        {Var::dict({{"type", "item"}, {"id", "golden_bell"}, {"amount", 3}}), "Golden Bell x3"},
        {Var::dict({{"type", "chest"}, {"amount", 2}}), "Chest x2"},
        {Var::dict({{"type", "chest"}, {"amount", NaN}}), "Chest"},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::reward_text(c.reward), c.text) << c.reward.dump();
}

TEST(UiText, ColoursFromTextAndRarity) {
    // to_hex(false) leaves out the alpha digits. The leading # is optional on input.
    EXPECT_EQ(fw::color_of("#ff8000").to_hex(false), "ff8000");
    EXPECT_EQ(fw::color_of("ff8000").to_hex(false), "ff8000");
    EXPECT_EQ(fw::color_of("not a colour", fw::Color::BLACK), fw::Color::BLACK);
    EXPECT_EQ(fw::color_of(""), fw::Color::WHITE);
    EXPECT_EQ(fw::rarity_color("epic"), fw::UiTokens::RARITY_EPIC);
    EXPECT_EQ(fw::rarity_color("bogus"), fw::UiTokens::RARITY_COMMON);
}

struct UiTextTranslated : ::testing::Test {
    // Has to come before text, which is built from it. SetUp adds the table later and text still
    // finds the entries.
    fw::Translations translations;
    fw::UiText text{translations};
    fw::Def record;

    void SetUp() override {
        translations.add_table(
            "en",
            Var::dict({{"UI_GOLD", "Gold"}, {"item_bell", "Bell of Dawn"}, {"item_bell_desc", "Rings at dawn."}}));
        record.id = "golden_bell";
    }
};

TEST_F(UiTextTranslated, TrOr) {
    EXPECT_EQ(text.tr_or("UI_GOLD", "x"), "Gold");
    EXPECT_EQ(text.tr_or("UI_MISSING", "Fallback"), "Fallback");
    EXPECT_EQ(text.tr_or("", "Empty"), "Empty");
}

TEST_F(UiTextTranslated, DefNameAndDesc) {
    EXPECT_EQ(text.def_name(nullptr, "Nobody"), "Nobody");
    // Unlike def_name, a null record gives an empty description even when a fallback is passed.
    EXPECT_EQ(text.def_desc(nullptr, "Nothing"), "");

    // The name is chosen in order: the translated key, then the given fallback, then the id made
    // readable, as golden_bell becomes "Golden Bell".
    record.name_key = "item_missing";
    EXPECT_EQ(text.def_name(&record), "Golden Bell");
    EXPECT_EQ(text.def_name(&record, "Given"), "Given");
    record.name_key = "";
    EXPECT_EQ(text.def_name(&record), "Golden Bell");
    record.name_key = "item_bell";
    EXPECT_EQ(text.def_name(&record, "Given"), "Bell of Dawn");

    EXPECT_EQ(text.def_desc(&record, "none"), "none");
    record.desc_key = "item_bell_desc";
    EXPECT_EQ(text.def_desc(&record), "Rings at dawn.");
}

TEST(UiText, SafeMargins) {
    // Scale is 540 / 1080 = 0.5. The top inset 96 becomes 48; the bottom one is 2400 - (96 + 2240)
    // = 64 and becomes 32.
    fw::DisplayFacts phone{"Android", {1080, 2400}, fw::Rect2(0, 96, 1080, 2240), {1080, 2400}};
    // A 540 px wide viewport on a 1080 px window halves everything.
    EXPECT_EQ(fw::safe_margins(phone, 540), (fw::SafeMargins{0, 48, 0, 32}));

    // One horizontal factor for all four sides, and negative insets count as none.
    fw::DisplayFacts landscape{"iOS", {2000, 1000}, fw::Rect2(-10, 0, 1900, 950), {2000, 1000}};
    // Scale is 1000 / 2000 = 0.5. Right is 2000 - (-10 + 1900) = 110, giving 55; bottom is 1000 -
    // 950 = 50, giving 25; left is -10, so 0.
    EXPECT_EQ(fw::safe_margins(landscape, 1000), (fw::SafeMargins{0, 0, 55, 25}));

    // The same numbers gave insets on Android, so here the platform name alone turns them off.
    for (const char* p : {"Windows", "macOS", "Linux", "Web"}) {
        fw::DisplayFacts desk{p, {1080, 2400}, fw::Rect2(0, 96, 1080, 2240), {1080, 2400}};
        EXPECT_EQ(fw::safe_margins(desk, 540), fw::SafeMargins{}) << p;
    }
    // A window of zero width leaves no scale to compute, so the result is no margins instead of a
    // division by zero.
    fw::DisplayFacts no_window{"Android", {0, 0}, fw::Rect2(0, 96, 1080, 2240), {1080, 2400}};
    EXPECT_EQ(fw::safe_margins(no_window, 540), fw::SafeMargins{});
    fw::DisplayFacts no_screen{"Android", {1080, 2400}, fw::Rect2(0, 96, 1080, 2240), {0, 0}};
    EXPECT_EQ(fw::safe_margins(no_screen, 540), fw::SafeMargins{});

    EXPECT_TRUE(fw::is_web("Web"));
    EXPECT_FALSE(fw::is_web("Linux"));
}

}  // namespace
