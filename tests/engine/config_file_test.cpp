/*
 * Tests ConfigFile as a typed text store: sections of key and value lines that can be set,
 * encoded, saved, loaded and parsed again. The central promise is that a value comes back with the
 * same type, value and order, which expect_same_typed checks down through nested arrays and dicts.
 * The rest covers input that is not well formed, where a bad line costs that line and not the
 * file, and names or paths that must be refused. Files go to one shared scratch folder, so tests
 * need distinct file names.
 */
#include "engine/io/config_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "support/test_folder.hpp"

namespace fs = std::filesystem;
using fw::ConfigFile;
using fw::Var;
using fw::VarType;

namespace {

// Silences log echo for one scope. The destructor turns it back on even when an ASSERT leaves the
// test early. It does not remember the earlier state, so an inner QuietLog would end the silence
// of an outer one.
struct QuietLog {
    QuietLog() { fw::set_log_echo(false); }
    ~QuietLog() { fw::set_log_echo(true); }
};

// One scratch folder for the whole program, removed when it exits.
fs::path temp_path(const std::string& name) {
    static const fw::test::TestFolder folder("fw_config_test");
    return folder.path() / name;
}

// Same value and same kind at every level: a whole number must not come back
// as a real (or the reverse), which deep equality alone would not notice.
void expect_same_typed(const Var& a, const Var& b, const std::string& where) {
    // The type check comes first because the branches below read b as the type found in a. A
    // failed ASSERT returns from this call alone; the caller carries on with its next value.
    ASSERT_EQ(a.type(), b.type()) << where;
    if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << where;
        for (size_t i = 0; i < a.size(); ++i)
            expect_same_typed(a.at(i), b.at(i), where + "[" + std::to_string(i) + "]");
    } else if (a.is_dict()) {
        // Key lists are compared in order, so a dict that came back sorted would fail. It also
        // ensures that b has each key looked up below.
        ASSERT_EQ(a.as_dict().keys(), b.as_dict().keys()) << where;
        for (const auto& [k, v] : a.as_dict()) expect_same_typed(v, b.get(k), where + "." + k);
    } else if (a.is_real()) {
        // -0.0 == 0.0 is true, so the sign has to be compared separately.
        EXPECT_EQ(std::signbit(a.as_real()), std::signbit(b.as_real())) << where;
        EXPECT_EQ(a.as_real(), b.as_real()) << where;
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

std::vector<std::pair<std::string, Var>> every_kind_of_value() {
    return {
        {"text", "meadow"},
        {"escaped", "a \"b\"\n\ttab \\ back; # not a comment = still text"},
        {"utf8", "Fernwhisk \xc3\xa9t\xc3\xa9"},
        {"empty_text", ""},
        {"zero", 0},
        {"negative", -42},
        {"int_max", std::numeric_limits<int64_t>::max()},
        {"int_min", std::numeric_limits<int64_t>::min()},
        {"real", 0.8},
        {"whole_real", 1.0},
        {"negative_zero", -0.0},
        {"awkward_real", 0.1 + 0.2},
        {"huge_real", 1e300},
        {"tiny_real", 5e-324},
        {"yes", true},
        {"no", false},
        {"nothing", Var()},
        {"list", Var::array({1, 2.5, "x", Var::array({true}), Var()})},
        {"empty_list", Var::array()},
        {"record",
         Var::dict({{"zeta", 1}, {"alpha", Var::dict({{"k", Var::array({65, 0})}, {"p", Var::array({13})}})}})},
        {"empty_record", Var::dict()},
    };
}

}  // namespace

TEST(ConfigFile, EveryValueKindSurvivesSaveAndLoad) {
    ConfigFile out;
    auto values = every_kind_of_value();
    for (const auto& [k, v] : values) ASSERT_TRUE(out.set_value("settings", k, v)) << k;
    // A second section, so that the order of sections is checked after loading as well.
    ASSERT_TRUE(out.set_value("other", "x", 1));
    fs::path path = temp_path("round_trip.cfg");
    ASSERT_TRUE(out.save(path));

    ConfigFile in;
    ASSERT_TRUE(in.load(path));
    EXPECT_EQ(in.sections(), (std::vector<std::string>{"settings", "other"}));
    std::vector<std::string> keys;
    for (const auto& [k, v] : values) {
        keys.push_back(k);
        ASSERT_TRUE(in.has_section_key("settings", k)) << k;
        expect_same_typed(v, in.get_value("settings", k), k);
    }
    EXPECT_EQ(in.section_keys("settings"), keys);
    // Writing what was read gives the same text: nothing drifts between saves.
    EXPECT_EQ(in.to_text(), out.to_text());
}

TEST(ConfigFile, NonFiniteRealsRoundTrip) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        std::optional<Var> back = ConfigFile::decode_value(ConfigFile::encode_value(d));
        ASSERT_TRUE(back && back->is_real()) << d;
        // NaN never equals itself, so it needs its own check.
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(back->as_real()));
        else
            EXPECT_EQ(back->as_real(), d);
    }
}

TEST(ConfigFile, ValuesAreWrittenInReadableTypedForm) {
    const std::pair<Var, const char*> cases[] = {
        {Var("a \"b\"\n"), R"("a \"b\"\n")"},
        {Var(60), "60"},
        {Var(1.0), "1.0"},
        {Var(0.8), "0.8"},
        {Var(true), "true"},
        {Var(), "null"},
        {Var::dict({{"k", Var::array({65, 0})}}), R"({"k":[65,0]})"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ConfigFile::encode_value(value), text);

    ConfigFile cfg;
    cfg.set_value("settings", "language", "en");
    cfg.set_value("settings", "fps_cap", 60);
    // Pins the exact text: keys in the order they were set, strings quoted and the integer without
    // a decimal point.
    EXPECT_EQ(cfg.to_text(), "[settings]\nlanguage = \"en\"\nfps_cap = 60\n");
}

TEST(ConfigFile, MalformedLinesAreSkippedAndTheRestKept) {
    QuietLog quiet;
    const char* text =
        "; written by hand\n"
        "top = 1\n"
        "\n"
        "[settings]\n"
        "# a comment\n"
        "music = 0.5\r\n"
        "no equals sign here\n"
        "volume = loud\n"
        "broken = \"unterminated\n"
        "empty =\n"
        "junk = 1 2\n"
        " = 3\n"
        "[half a header\n"
        "sfx = 0.25\n"
        "music = 0.75\n"
        "[]\n"
        "  spaced   =   \"kept\"  \n"
        "[other]\n"
        "flag = false\n";
    ConfigFile cfg;
    // False reports that some line was skipped, not that nothing was read; the good lines are in
    // cfg all the same.
    EXPECT_FALSE(cfg.parse(text));
    // A key before any header belongs to the section with the empty name. Neither "[half a header"
    // nor "[]" changes the current section, which is why sfx and spaced are still found under
    // settings.
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"", "settings", "other"}));
    EXPECT_EQ(cfg.get_value("", "top"), Var(1));
    // A repeated key keeps its first place and its last value.
    EXPECT_EQ(cfg.section_keys("settings"), (std::vector<std::string>{"music", "sfx", "spaced"}));
    EXPECT_EQ(cfg.get_value("settings", "music"), Var(0.75));
    EXPECT_EQ(cfg.get_value("settings", "sfx"), Var(0.25));
    EXPECT_EQ(cfg.get_value("settings", "spaced"), Var("kept"));
    EXPECT_EQ(cfg.get_value("other", "flag"), Var(false));

    // True for clean text, which shows that comments do not count as bad lines.
    EXPECT_TRUE(cfg.parse("[settings]\n; fine\nmusic = 0.5\n"));
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"settings"})) << "parse replaces old contents";
}

TEST(ConfigFile, LookupsAndRefusedNames) {
    QuietLog quiet;
    ConfigFile cfg;
    // The third argument comes back when the key or section is absent, here from an empty config.
    EXPECT_EQ(cfg.get_value("settings", "music", 0.8), Var(0.8));
    cfg.set_value("settings", "music", 0.3);
    EXPECT_EQ(cfg.get_value("settings", "missing", "fb"), Var("fb"));
    EXPECT_EQ(cfg.get_value("nosuch", "music", "fb"), Var("fb"));
    EXPECT_TRUE(cfg.section_keys("nosuch").empty());
    EXPECT_TRUE(cfg.erase_section_key("settings", "music"));
    EXPECT_FALSE(cfg.has_section_key("settings", "music"));
    // Erasing the last key leaves its section in place.
    EXPECT_TRUE(cfg.has_section("settings"));

    // Names that could not be read back as written are refused.
    const std::pair<const char*, const char*> bad[] = {
        {"settings", ""},       {"settings", "a=b"},  {"settings", "line\nbreak"}, {"settings", "[x"},
        {"settings", "; note"}, {"settings", " pad"}, {"sec]tion", "key"},         {"two\nlines", "key"},
    };
    for (const auto& [section, key] : bad) EXPECT_FALSE(cfg.set_value(section, key, 1)) << section << "/" << key;
    // A refused key must not leave its section behind, so "sec]tion" does not appear here.
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"settings"}));
}

TEST(ConfigFile, MissingFileLoadsNothingAndBadPathFailsToSave) {
    QuietLog quiet;
    ConfigFile cfg;
    cfg.set_value("settings", "music", 0.3);
    EXPECT_FALSE(cfg.load(temp_path("does_not_exist.cfg")));
    // A failed load still discards what was set before it, which is why music is set again below.
    EXPECT_TRUE(cfg.sections().empty());

    // A regular file stands where the save path needs a folder, so the save fails without
    // depending on permissions.
    fs::path blocker = temp_path("a_regular_file");
    ASSERT_TRUE(fw::write_file_atomic(blocker, "x"));
    cfg.set_value("settings", "music", 0.3);
    EXPECT_FALSE(cfg.save(blocker / "settings.cfg"));
}

TEST(ConfigFile, ByteOrderMarkIsSkippedAndDeepValuesAreRefused) {
    QuietLog quiet;
    ConfigFile cfg;
    // These three bytes are the UTF-8 byte order mark. Left in place, they would keep the first
    // line from starting with a bracket, and music would miss its section.
    EXPECT_TRUE(cfg.parse("\xEF\xBB\xBF[settings]\nmusic = 0.25\n"));
    EXPECT_EQ(cfg.sections(), (std::vector<std::string>{"settings"}));
    EXPECT_EQ(cfg.get_value("settings", "music"), Var(0.25));

    // A value nested past the limit is a line that does not parse; the
    // lines around it are kept.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(ConfigFile::decode_value(deep).has_value());
    const int limit = fw::MAX_JSON_DEPTH;
    // Exactly MAX_JSON_DEPTH nested arrays are still accepted, so the limit itself is allowed.
    EXPECT_TRUE(ConfigFile::decode_value(std::string(limit, '[') + std::string(limit, ']')).has_value());
    EXPECT_FALSE(cfg.parse("[settings]\nsfx = 0.5\nbindings = " + deep + "\nmusic = 0.75\n"));
    EXPECT_EQ(cfg.section_keys("settings"), (std::vector<std::string>{"sfx", "music"}));
}
