// The English texts the menus between runs fill with numbers and names, as
// the screens fill them: each key is in the shipped table (data/i18n/en.json,
// or the modes' own strings, which join the English table at start-up) and
// takes exactly the values its screen passes, so no number is dropped and no
// placeholder is left showing. The texts shown as they are carry none.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/text_format.hpp"
#include "engine/text/translations.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

Translations shipped_english() {
    Translations t;
    const fs::path root(FW_SOURCE_ROOT);
    EXPECT_TRUE(t.load_file("en", root / "data/i18n/en.json"));
    EXPECT_TRUE(t.load_file("en", root / "data/modes/strings.json"));
    t.set_locale("en");
    return t;
}

// %d, %i and %s: what the placeholder filler replaces.
size_t placeholders(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char c = text[i + 1];
        if (c == 'd' || c == 'i' || c == 's') ++n;
        ++i;
    }
    return n;
}

TEST(MenuFormattedTextsTest, EachFilledTextTakesTheValuesItsScreenPasses) {
    const Translations en = shipped_english();
    struct Case {
        const char* key;
        std::vector<std::string> values;  // in the order the screen passes them
        const char* shown;
    };
    const Case cases[] = {
        // World map: the daily's attempts (ranked, extra), the rush's best
        // time as m:ss, the heat label, a cleared map's best score and heat,
        // and a locked map's requirement (the previous map's name).
        {"MODE_DAILY_LEFT", {"1", "2"}, "1 ranked + 2 extra left"},
        {"MODE_RUSH_BEST", {fmt_time(185.0)}, "Best 3:05"},
        {"MODE_HEAT", {"4"}, "Heat 4"},
        {"WM_BEST", {"1234"}, "Best 1234"},
        {"WM_BEST_HEAT", {"2"}, "Heat 2"},
        {"MAP_LOCKED", {"Meadow"}, "Clear Meadow to unlock"},
        // Stage select: the heat row.
        {"STAGE_DREAM_LV", {"3"}, "Dream Lv 3"},
        // Home: the badge's hero level.
        {"UI_LV", {"7"}, "Lv 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(en.has_translation(c.key));
        const std::string pattern = en.tr(c.key);
        EXPECT_EQ(placeholders(pattern), c.values.size()) << pattern;
        std::string filled;
        switch (c.values.size()) {
            case 1:
                filled = fill_texts(pattern, {c.values[0]});
                break;
            case 2:
                filled = fill_texts(pattern, {c.values[0], c.values[1]});
                break;
            default:
                FAIL() << "no case for " << c.values.size() << " values";
        }
        EXPECT_EQ(filled, c.shown);
    }

    // Shown as they are, beside the filled ones: a placeholder in one of
    // these would reach the player raw.
    for (const char* key :
         {"MODE_DAILY_DONE", "MODE_RUSH_DESC",   "MODE_LOCKED_DREAM", "MODE_DAILY",      "MODE_WEEKLY", "MODE_RUSH",
          "MODE_PLAY",       "MODE_BACK",        "MODE_DAILY_AD",     "MODE_STORY_HINT", "WM_TITLE",    "WM_NEW",
          "UI_GOLD",         "UI_GEMS",          "HUB_WEEKLY",        "HUB_DONE",        "UI_CLAIM",    "HUB_GUARDIAN",
          "HUB_FRIEND",      "HUB_INVITE_PARTY", "UI_CLASS_MECH",     "UI_CODEX",        "UI_ON",       "UI_OFF",
          "SET_PRESS_KEY",   "SET_PRESS_BTN",    "UI_HOW_TO_PLAY",    "UI_NEXT",         "UI_GOT_IT"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(en.has_translation(key));
        EXPECT_EQ(placeholders(en.tr(key)), 0u) << en.tr(key);
    }
}

}  // namespace
}  // namespace fw
