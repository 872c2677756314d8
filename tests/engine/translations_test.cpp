/*
 * Checks the lookup of texts by key, with the chosen locale first, then English, then the key
 * itself. Some tests put tables in directly with add_table. The packaged ones write JSON files
 * under a temporary root and let Translations read them through fw::Files. Looked-up texts are
 * also passed to fill_numbers and fill_texts, since a table may hold any percent signs.
 */
#include "engine/text/translations.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/text_format.hpp"

namespace fs = std::filesystem;
using fw::Translations;
using fw::Var;

namespace {

// Silences the log echo for one scope. The destructor runs even when an ASSERT leaves the test
// early. It switches the echo on whatever it was before, so nesting two of these would end the
// silence too soon.
struct QuietLog {
    QuietLog() { fw::set_log_echo(false); }
    ~QuietLog() { fw::set_log_echo(true); }
};

// A packaged root of its own with an English and a French table.
struct TranslationsPackaged : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path root = fs::temp_directory_path() / ("fw_i18n_test_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(root / "data/i18n");
        // The tables differ on purpose: French lacks LOADING to force the English fallback, and xx
        // does not parse. A failed ASSERT here skips the test body, but TearDown still removes the
        // folder.
        ASSERT_TRUE(fw::write_file_atomic(root / "data/i18n/en.json", R"({"UI_GOLD":"Gold","LOADING":"Loading"})"));
        ASSERT_TRUE(fw::write_file_atomic(root / "data/i18n/fr.json", R"({"UI_GOLD":"Or"})"));
        ASSERT_TRUE(fw::write_file_atomic(root / "data/i18n/xx.json", "{ not json"));
    }
    void TearDown() override { fs::remove_all(root); }
};

}  // namespace

TEST(Translations, LookupFallsBackToEnglishThenToTheKey) {
    Translations t;
    t.add_table("en", Var::dict({{"UI_GOLD", "Gold"}, {"UI_GEMS", "Gems"}}));
    t.add_table("de", Var::dict({{"UI_GOLD", "Gold (de)"}}));
    EXPECT_EQ(t.locale(), "en");
    t.set_locale("de");
    EXPECT_EQ(t.locale(), "de");

    struct Case {
        const char* key;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"UI_GOLD", "Gold (de)", true},
        {"UI_GEMS", "Gems", true},
        {"UI_UNKNOWN", "UI_UNKNOWN", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.tr(c.key), c.text) << c.key;
        EXPECT_EQ(t.has_translation(c.key), c.found) << c.key;
    }

    // A locale with no table at all still falls back to English.
    t.set_locale("pt");
    EXPECT_EQ(t.tr("UI_GOLD"), "Gold");
}

TEST(Translations, TextsFillThroughTheSafeFillerWhateverTheirConversions) {
    Translations t;
    // The English table is content too: printf conversions in it are text.
    t.add_table("en", Var::dict({{"GOLD_N", "%d gold"}, {"BAD", "%s%s%s%n %x %.1f%%"}, {"NAMED", "Hello %s"}}));
    t.add_table("de", Var::dict({{"GOLD_N", "%s Gold"}, {"NAMED", "Hallo %s, %s!"}}));
    struct Case {
        const char* locale;
        std::string got;
        const char* want;
    };
    // The rows call tr while the array is being built, so the locale must be set before each array
    // and not before the loops.
    t.set_locale("en");
    // In BAD the first %s takes the 7, the other two find no value and vanish, %n, %x and %.1f
    // stay as they are, and %% becomes one percent sign.
    const Case en[] = {
        {"en", fw::fill_numbers(t.tr("GOLD_N"), {5}), "5 gold"},
        {"en", fw::fill_numbers(t.tr("BAD"), {7}), "7%n %x %.1f%"},
        {"en", fw::fill_texts(t.tr("NAMED"), {"%s%n"}), "Hello %s%n"},
        {"en", fw::fill_numbers(t.tr("NO_SUCH_KEY"), {1}), "NO_SUCH_KEY"},
    };
    t.set_locale("de");
    const Case de[] = {
        {"de", fw::fill_numbers(t.tr("GOLD_N"), {5}), "5 Gold"},
        {"de", fw::fill_texts(t.tr("NAMED"), {"Pip"}), "Hallo Pip, !"},
    };
    for (const Case& c : en) EXPECT_EQ(c.got, c.want) << c.locale;
    for (const Case& c : de) EXPECT_EQ(c.got, c.want) << c.locale;
}

TEST(Translations, BadTablesKeepWhatIsUsable) {
    QuietLog quiet;
    Translations t;
    EXPECT_FALSE(t.add_table("en", Var::array({"x"})));
    // The result is false because B and C are not texts, yet A and D are still stored. False
    // therefore does not mean that nothing was added.
    EXPECT_FALSE(t.add_table("en", Var::dict({{"A", "a"}, {"B", 5}, {"C", Var::dict()}, {"D", "d"}})));
    EXPECT_EQ(t.tr("A"), "a");
    EXPECT_EQ(t.tr("D"), "d");
    EXPECT_FALSE(t.has_translation("B"));
    // Adding again replaces equal keys and keeps the others.
    EXPECT_TRUE(t.add_table("en", Var::dict({{"A", "a2"}})));
    EXPECT_EQ(t.tr("A"), "a2");
    EXPECT_EQ(t.tr("D"), "d");
}

TEST_F(TranslationsPackaged, LoadsEnglishAtOnceAndOtherLocalesWhenChosen) {
    QuietLog quiet;
    // Translations gets a pointer to files and still needs it when a locale is chosen later, so
    // files is declared first and outlives it.
    fw::Files files(root, root / "user");
    Translations t(&files);
    EXPECT_TRUE(t.has_locale("en"));
    EXPECT_FALSE(t.has_locale("fr"));
    EXPECT_EQ(t.tr("UI_GOLD"), "Gold");

    t.set_locale("fr");
    EXPECT_TRUE(t.has_locale("fr"));
    EXPECT_EQ(t.tr("UI_GOLD"), "Or");
    EXPECT_EQ(t.tr("LOADING"), "Loading");

    // A broken or missing file leaves the English fallback working.
    t.set_locale("xx");
    EXPECT_EQ(t.tr("UI_GOLD"), "Gold");
    EXPECT_FALSE(t.load_packaged("zz"));
    EXPECT_FALSE(t.load_file("zz", root / "data/i18n/zz.json"));
}

TEST_F(TranslationsPackaged, ListsThePackagedTablesWhetherLoadedOrNot) {
    QuietLog quiet;
    ASSERT_TRUE(fw::write_file_atomic(root / "data/i18n/notes.txt", "not a table"));
    fw::Files files(root, root / "user");
    const Translations t(&files);
    // The list goes by file name and not by content: the broken xx table is in it, notes.txt is
    // not.
    EXPECT_EQ(t.packaged_locales(), (std::vector<std::string>{"en", "fr", "xx"}));
    EXPECT_TRUE(Translations().packaged_locales().empty());
}

TEST(Translations, ShippedEnglishTableHasTheKeysInUse) {
    // The packaged root is the source tree itself, so renaming one of these keys in the real
    // English table fails this test.
    fw::Files files(FW_SOURCE_ROOT, fs::temp_directory_path());
    Translations t(&files);
    for (const char* key : {"UI_GOLD", "UI_GEMS", "LOADING", "LOADING_RUN"}) EXPECT_TRUE(t.has_translation(key)) << key;
}
