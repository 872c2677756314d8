// The translation check's scan: which texts count as raw keys, and that a
// character no font draws is reported once per pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/line_edit.hpp"
#include "engine/ui/ui_context.hpp"
#include "tools/i18n_verify.hpp"

namespace fw {
namespace {

// A key holds only capitals, digits and underscores, has at least one underscore and does not
// begin with a digit. So HP fails for want of an underscore, 9_LIVES for its first character and
// LV_%d for its percent sign and small letter.
TEST(I18nScan, KeysAreUpperCaseIdentifiersWithAnUnderscore) {
    struct Case {
        const char* text;
        bool key;
    };
    for (const Case& c : {Case{"UI_PLAY", true}, Case{"ERR_404_X", true}, Case{"_HIDDEN", true}, Case{"HP", false},
                          Case{"Ui_PLAY", false}, Case{"9_LIVES", false}, Case{"UI PLAY", false},
                          Case{"UI-PLAY", false}, Case{"", false}, Case{"LV_%d", false}})
        EXPECT_EQ(I18nScan::looks_like_key(c.text), c.key) << c.text;
}

class I18nScanTree : public ::testing::Test {
protected:
    // UI_PLAY is the one key the table knows, so a label with that text shows "Play" and any other
    // key stays raw on screen.
    I18nScanTree() {
        translations.add_table("en", Var::dict({{"UI_PLAY", "Play"}}));
        translations.set_locale("en");
        root.set_context(&ctx);
    }
    ~I18nScanTree() override { set_log_echo(true); }

    template <class T>
    T* add(std::unique_ptr<T> c) {
        // The tree takes ownership; the returned pointer is valid only as long as the root keeps
        // the child.
        return root.add_child(std::move(c));
    }
    std::vector<std::string> scan(I18nScan& s) {
        // Nothing empties reports between calls, so the result holds every report since the test
        // began, not just this scan's.
        s.scan(root, "en", "lobby");
        return reports;
    }

    Translations translations;
    // Keeps the address of translations, so it is declared after it; root, which uses this
    // context, comes later still and is destroyed first.
    UiContext ctx{&translations, {640, 360}};
    Control root{"Root"};
    std::vector<std::string> reports;
};

TEST_F(I18nScanTree, ReportsRawKeysOfVisibleTextsPlaceholdersAndTooltipsOnly) {
    add(std::make_unique<Label>("UI_PLAY"));     // translated: fine
    add(std::make_unique<Label>("UI_MISSING"));  // raw
    add(std::make_unique<Label>("HP"));
    add(std::make_unique<Button>("UI_BACK"));  // raw
    auto field = std::make_unique<LineEdit>();
    field->set_placeholder_text("UI_NAME_HINT");  // raw
    add(std::move(field));
    auto tipped = std::make_unique<Control>("Tipped");
    tipped->set_tooltip_text("UI_TIP");  // raw
    add(std::move(tipped));
    auto hidden = std::make_unique<Control>("Hidden");
    // Only the parent is hidden. The label inside has its own visible flag untouched, so the scan
    // must skip the whole branch.
    hidden->hide();
    hidden->add_child(std::make_unique<Label>("UI_UNSEEN"));
    add(std::move(hidden));

    I18nScan s([this](const std::string& f) { reports.push_back(f); });
    EXPECT_EQ(scan(s), (std::vector<std::string>{"en/lobby raw key UI_MISSING", "en/lobby raw key UI_BACK",
                                                 "en/lobby raw key UI_NAME_HINT", "en/lobby raw key UI_TIP"}));
    EXPECT_EQ(s.fails(), 4);
}

TEST_F(I18nScanTree, AMissingCharacterIsReportedOncePerPassAndTheEllipsisIsSkipped) {
    add(std::make_unique<Label>("Wait\u2026 \uE000 here"));
    // The same character in a different text gives no second report: repeats are judged by
    // character, not by label.
    add(std::make_unique<Label>("\uE000 again"));
    I18nScan s([this](const std::string& f) { reports.push_back(f); });
    EXPECT_EQ(scan(s), (std::vector<std::string>{"en/lobby missing glyph U+E000 in Wait\u2026 \uE000 here"}));

    scan(s);
    EXPECT_EQ(reports.size(), 1u) << "already seen in this pass";
    s.forget();
    scan(s);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(I18nScanTree, TheShownTextIsCutToFortyCharactersNotBytes) {
    // The text is 46 characters long, and U+E000 takes three bytes in UTF-8. A cut at 40
    // characters leaves it and 39 letters; a cut at 40 bytes would leave 37.
    add(std::make_unique<Label>("\uE000" + std::string(45, 'a')));
    I18nScan s([this](const std::string& f) { reports.push_back(f); });
    ASSERT_EQ(scan(s).size(), 1u);
    EXPECT_EQ(reports[0], "en/lobby missing glyph U+E000 in \uE000" + std::string(39, 'a'));
}

}  // namespace
}  // namespace fw
