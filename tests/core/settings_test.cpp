/*
 * Drives Settings against a real settings file in a temporary user folder and reads the effects
 * back from the audio buses, the translations and a list of frame caps. A test usually writes a
 * file or leaves it out, builds a Settings with make(), calls start() to load and apply, then
 * changes values with set_value. The fixture's stored() parses the file anew, so what was written
 * is checked apart from what Settings holds in memory. The journal and the on_apply callback pin
 * the order of a change: announce, apply, write.
 */
#include "core/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "engine/audio/audio_buses.hpp"
#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/text/translations.hpp"

namespace fw {
// Readable failure messages for values (internal to this test file).
static void PrintTo(const Var& v, std::ostream* os) {
    *os << v.dump();
}
}  // namespace fw

namespace fs = std::filesystem;
using fw::AudioBuses;
using fw::Settings;
using fw::Var;

namespace {

// A user folder of its own per test, the real packaged root, and doubles for
// the platform: a recorded frame cap, plain bus state and translation tables.
struct SettingsTest : ::testing::Test {
    fs::path user_dir;
    fw::Events events;
    // Has no user folder until SetUp assigns the real one; a test that swaps it again must do so
    // before make().
    fw::Files files{FW_SOURCE_ROOT, ""};
    AudioBuses buses;
    fw::Translations translations;
    std::vector<int> fps_caps;
    std::vector<std::string> journal;  // order of announcement, application and write
    std::vector<std::string> warnings;
    // Runs inside the frame cap hook, so a test can look at the file at the moment settings are
    // applied. Empty means nothing extra happens.
    std::function<void()> on_apply;
    int log_handle = 0;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id together keep tests that run at the same time in separate
        // processes out of each other's folder.
        user_dir =
            fs::temp_directory_path() / (std::string("fw_settings_") + info->name() + "_" + std::to_string(::getpid()));
        // A folder left by an aborted run would otherwise supply stored values to a test that
        // expects none.
        fs::remove_all(user_dir);
        files = fw::Files(FW_SOURCE_ROOT, user_dir);
        fw::set_log_echo(false);
        // The observer captures this, so TearDown must remove it before the fixture goes away.
        // Only messages of exactly WARNING level are kept.
        log_handle = fw::add_log_observer([this](fw::LogLevel level, std::string_view msg) {
            if (level == fw::LogLevel::WARNING) warnings.emplace_back(msg);
        });
    }
    void TearDown() override {
        fw::remove_log_observer(log_handle);
        fw::set_log_echo(true);
        fs::remove_all(user_dir);
    }

    // The hooks point at the fixture's own members, which is how tests see the effects. The frame
    // cap hook is called once per application, so the length of fps_caps also counts how often
    // settings were applied.
    Settings make() {
        fw::SettingsHooks hooks{&translations, &buses, [this](int fps) {
                                    fps_caps.push_back(fps);
                                    journal.push_back("apply");
                                    if (on_apply) on_apply();
                                }};
        return Settings(events, files, hooks);
    }

    void write_file(const std::string& text) { ASSERT_TRUE(files.write_user(Settings::FILE_NAME, text)); }

    // What the file on disk holds for key (null when absent or no file).
    Var stored(const std::string& key) const {
        fw::ConfigFile cfg;
        // Without a file the parser stays empty and the lookup gives null, the same answer as for
        // an absent key.
        if (auto text = files.read_user(Settings::FILE_NAME)) cfg.parse(*text);
        return cfg.get_value(Settings::SECTION, key);
    }

    // Looks for the key anywhere in a warning's text, not as a whole word, and over all warnings
    // since SetUp.
    bool warned_about(const std::string& key) const {
        for (const auto& w : warnings)
            if (w.find(key) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST_F(SettingsTest, MissingOrUnreadableFileLeavesDefaultsAndApplies) {
    for (bool unreadable : {false, true}) {
        SCOPED_TRACE(unreadable ? "unreadable" : "missing");
        fs::remove_all(user_dir);
        // A directory in the file's place exists but cannot be read as a file, which gives the
        // unreadable case without touching permissions.
        if (unreadable) fs::create_directories(user_dir / Settings::FILE_NAME);
        fps_caps.clear();
        // Bus and locale are moved off their defaults first; otherwise the checks below would pass
        // even if start() applied nothing.
        buses.set_volume_db(AudioBuses::MASTER, -10);
        buses.set_mute(AudioBuses::MASTER, true);
        translations.set_locale("de");

        Settings s = make();
        s.start();
        EXPECT_EQ(s.values, Settings::defaults());
        // The keys come as a list, so this also pins their order.
        EXPECT_EQ(s.values.as_dict().keys(), Settings::defaults().as_dict().keys());
        EXPECT_EQ(s.get_value("music"), Var(0.8));
        // quality has no default of its own, so the caller's fallback is returned; bindings, asked
        // for without one, gives null.
        EXPECT_EQ(s.get_value("quality", "auto"), Var("auto"));
        EXPECT_TRUE(s.get_value("bindings").is_null());
        EXPECT_EQ(fps_caps, std::vector<int>{60});
        EXPECT_EQ(translations.locale(), "en");
        EXPECT_DOUBLE_EQ(buses.volume_db(AudioBuses::MASTER), 0.0);
        EXPECT_FALSE(buses.is_muted(AudioBuses::MASTER));
    }
}

TEST_F(SettingsTest, MasterVolumeBecomesDecibelsAndMute) {
    Settings s = make();
    s.start();
    struct Case {
        Var master;
        double db;
        bool muted;
    };
    // The level is 20 * log10(master): 0.001 gives -60 dB and still counts as silent, while 0.002
    // gives about -54 dB and is audible. Zero has no logarithm and lands on the floor of -80 dB.
    // The last two rows pass integers, which must act like reals.
    const Case cases[] = {
        {0.0, -80.0, true},   {0.5, 20.0 * std::log10(0.5), false},
        {0.001, -60.0, true}, {0.002, 20.0 * std::log10(0.002), false},
        {1.0, 0.0, false},    {0, -80.0, true},
        {1, 0.0, false},
    };
    for (const Case& c : cases) {
        // One Settings runs through all rows, so a mute must also be lifted again: 0.0 mutes and
        // the following 0.5 has to unmute.
        s.set_value("master", c.master);
        EXPECT_NEAR(buses.volume_db(AudioBuses::MASTER), c.db, 1e-9) << c.master.to_text();
        EXPECT_EQ(buses.is_muted(AudioBuses::MASTER), c.muted) << c.master.to_text();
    }
    s.set_value("master", 0.5);
    EXPECT_NEAR(buses.volume_db(AudioBuses::MASTER), -6.02, 0.01);
    // Only the master bus follows this setting.
    EXPECT_DOUBLE_EQ(buses.volume_db(AudioBuses::MUSIC), 0.0);
}

TEST_F(SettingsTest, BatterySaverCapsAtThirtyAndRestoresTheCap) {
    Settings s = make();
    s.start();
    s.set_value("fps_cap", 120);
    s.set_value("battery_saver", true);
    s.set_value("fps_cap", 60);  // still capped while the saver is on
    s.set_value("fps_cap", 120);
    s.set_value("battery_saver", false);
    // In order: 60 from start(), 120 as set, 30 when the saver goes on, 30 for each of the two
    // changes under it, and 120 once it is off.
    EXPECT_EQ(fps_caps, (std::vector<int>{60, 120, 30, 30, 30, 120}));
    EXPECT_EQ(stored("battery_saver"), Var(false));
    // The file keeps the player's own choice of 120, never the 30 in force, which is why the cap
    // can be restored.
    EXPECT_EQ(stored("fps_cap"), Var(120));
}

TEST_F(SettingsTest, MusicChangeIsAnnouncedAndWrittenButNotApplied) {
    Settings s = make();
    s.start();
    std::vector<std::pair<std::string, Var>> heard;
    events.setting_changed.connect([&](const std::string& key, const Var& value) { heard.emplace_back(key, value); });
    buses.set_volume_db(AudioBuses::MASTER, -3.0);  // apply would reset this
    // Drops the 60 recorded by start(), so that an empty list later proves that nothing was
    // applied.
    fps_caps.clear();

    s.set_value("music", 0.3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "music");
    EXPECT_EQ(heard[0].second, Var(0.3));
    EXPECT_TRUE(fps_caps.empty());
    EXPECT_DOUBLE_EQ(buses.volume_db(AudioBuses::MASTER), -3.0);
    EXPECT_EQ(stored("music"), Var(0.3));
    // Every write holds every key, not just the changed one.
    EXPECT_EQ(stored("joystick_opacity"), Var(0.8));
}

TEST_F(SettingsTest, ChangeIsAnnouncedThenAppliedThenWritten) {
    Settings s = make();
    s.start();
    // Puts 90 into the file, a value that differs from both the default 60 and the coming 120, so
    // the checks below can tell an old file from a new one.
    s.set_value("fps_cap", 90);
    journal.clear();
    // The connection is kept because its checks hold only for the step from 90 to 120; it must be
    // cut before the language changes.
    fw::Connection checks = events.setting_changed.connect([&](const std::string& key, const Var&) {
        journal.push_back("emit");
        // The store already holds the new value; the file does not yet.
        EXPECT_EQ(s.get_value(key), Var(120));
        EXPECT_EQ(stored("fps_cap"), Var(90));
    });
    on_apply = [&] { EXPECT_EQ(stored("fps_cap"), Var(90)) << "written before apply"; };

    s.set_value("fps_cap", 120);
    // The journal has no entry for the write. Its place at the end follows from the file still
    // holding 90 during both steps and 120 afterwards.
    EXPECT_EQ(journal, (std::vector<std::string>{"emit", "apply"}));
    EXPECT_EQ(fps_caps.back(), 120);
    EXPECT_EQ(stored("fps_cap"), Var(120));

    // Language takes the same path and reaches the translations.
    checks.disconnect();
    // By now the file holds 120, so the old callback's check for 90 would fail on the next
    // application.
    on_apply = nullptr;
    events.setting_changed.connect([&](const std::string&, const Var&) { journal.push_back("emit"); });
    journal.clear();
    s.set_value("language", "fr");
    EXPECT_EQ(journal, (std::vector<std::string>{"emit", "apply"}));
    EXPECT_EQ(translations.locale(), "fr");
    EXPECT_EQ(stored("language"), Var("fr"));
}

TEST_F(SettingsTest, StoredValuesOverwriteDefaultsAndForeignKeysSurvive) {
    // The second music entry sits in another section and must not replace the 0.4.
    write_file(
        "[settings]\n"
        "language = \"fr\"\n"
        "music = 0.4\n"
        "bindings = {\"move_left\":{\"k\":[65,0],\"p\":[13]}}\n"
        "quality = \"low\"\n"
        "[other]\n"
        "music = 0.1\n");
    Settings s = make();
    s.start();
    EXPECT_EQ(translations.locale(), "fr");
    EXPECT_EQ(s.get_value("music"), Var(0.4));
    EXPECT_EQ(s.get_value("quality", "auto"), Var("low"));
    Var bindings = s.get_value("bindings");
    ASSERT_TRUE(bindings.is_dict());
    EXPECT_EQ(bindings.get("move_left").get("k").at(0).as_int(), 65);
    // Defaults keep their places; keys without a default follow them.
    std::vector<std::string> keys = s.values.as_dict().keys();
    // The two extra keys are bindings and quality, which are in the file but not among the
    // defaults. They keep the file's order, so bindings is second to last.
    ASSERT_EQ(keys.size(), Settings::defaults().size() + 2);
    EXPECT_EQ(keys.front(), "language");
    EXPECT_EQ(keys[keys.size() - 2], "bindings");

    // Changing one value rewrites the whole file; the second Settings shows that bindings came
    // through that write and the next read.
    s.set_value("sfx", 0.5);
    Settings again = make();
    again.start();
    EXPECT_EQ(again.get_value("bindings"), bindings);
    // Key codes must come back as integers; a round trip that turned 13 into 13.0 would be caught
    // here.
    EXPECT_TRUE(again.get_value("bindings").get("move_left").get("p").at(0).is_int());
    EXPECT_EQ(again.get_value("sfx"), Var(0.5));

    // Taking a key out of the record and saving drops it from the file.
    again.values.as_dict().erase("bindings");
    again.save_settings();
    EXPECT_TRUE(stored("bindings").is_null());
    EXPECT_EQ(stored("quality"), Var("low"));
}

TEST_F(SettingsTest, WrongTypedStoredValuesKeepTheirDefaults) {
    // The garbage line stands in the middle on purpose: sfx and the keys after it must still be
    // read.
    write_file(
        "[settings]\n"
        "music = \"loud\"\n"
        "fps_cap = \"abc\"\n"
        "haptics = [1]\n"
        "language = 5\n"
        "left_handed = 1\n"
        "this line is garbage\n"
        "sfx = 1\n"
        "screenshake = 0.5\n"
        "reduced_motion = true\n"
        "ui = \"a volume is a number\"\n"
        "quality = [\"anything goes without a default\"]\n");
    Settings s = make();
    s.start();
    struct Case {
        const char* key;
        Var expected;
        bool warned;
    };
    // An integer is accepted where a real is expected and stays an integer, as sfx shows, but 1 is
    // no substitute for a bool. ui has no default yet is still held to being a number, so its text
    // is dropped and null remains. quality has neither a default nor such a rule and takes any
    // type.
    const Case cases[] = {
        {"music", 0.8, true},         {"fps_cap", 60, true},
        {"haptics", true, true},      {"language", "en", true},
        {"left_handed", false, true}, {"sfx", 1, false},
        {"screenshake", 0.5, false},  {"reduced_motion", true, false},
        {"ui", Var(), true},          {"quality", Var::array({"anything goes without a default"}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.get_value(c.key), c.expected) << c.key;
        EXPECT_EQ(warned_about(c.key), c.warned) << c.key;
    }
    EXPECT_EQ(fps_caps, std::vector<int>{60});
    EXPECT_EQ(translations.locale(), "en");
}

TEST_F(SettingsTest, VolumesAreClampedWhenReadAndWhenSet) {
    // master is not a number and ends at 1.0; 4.0 and 1e308 are cut to 1.0, and minus infinity is
    // raised to 0.0.
    write_file(
        "[settings]\n"
        "fps_cap = 1e30\n"
        "master = nan\n"
        "music = 4.0\n"
        "sfx = -inf\n"
        "ui = 1e308\n");
    Settings s = make();
    s.start();
    // Not a volume: kept, and its reader saturates.
    EXPECT_EQ(s.get_value("fps_cap"), Var(1e30));
    // Converting 1e30 to int directly would be undefined behaviour in C++, so the value has to be
    // limited to INT_MAX before it reaches the hook.
    EXPECT_EQ(fps_caps, std::vector<int>{INT_MAX});
    struct Case {
        const char* key;
        double level;
    };
    for (const Case& c : {Case{"master", 1.0}, Case{"music", 1.0}, Case{"sfx", 0.0}, Case{"ui", 1.0}}) {
        EXPECT_EQ(s.get_value(c.key), Var(c.level)) << c.key;
        EXPECT_TRUE(warned_about(c.key)) << c.key;
    }
    EXPECT_DOUBLE_EQ(buses.volume_db(AudioBuses::MASTER), 0.0);
    EXPECT_FALSE(buses.is_muted(AudioBuses::MASTER));

    const double inf = std::numeric_limits<double>::infinity();
    // Paired by index with given below: minus infinity becomes 0.0, infinity 1.0, -3.0 becomes 0.0
    // and 1e308 becomes 1.0.
    const Case set_cases[] = {{"master", 0.0}, {"music", 1.0}, {"sfx", 0.0}, {"ui", 1.0}};
    const double given[] = {-inf, inf, -3.0, 1e308};
    for (size_t i = 0; i < std::size(set_cases); ++i) {
        s.set_value(set_cases[i].key, given[i]);
        EXPECT_EQ(s.get_value(set_cases[i].key), Var(set_cases[i].level)) << set_cases[i].key;
        // The clamped level is what reaches the file, not the number passed in.
        EXPECT_EQ(stored(set_cases[i].key), Var(set_cases[i].level)) << set_cases[i].key;
    }
    EXPECT_TRUE(buses.is_muted(AudioBuses::MASTER));
    // A level that is no number changes nothing.
    s.set_value("music", std::nan(""));
    s.set_value("music", "loud");
    // Neither the NaN nor the text replaces the 1.0 left by the loop above.
    EXPECT_EQ(s.get_value("music"), Var(1.0));
    s.set_value("fps_cap", -1e30);
    EXPECT_EQ(fps_caps.back(), INT_MIN);
}

TEST_F(SettingsTest, ByteOrderMarkIsSkippedAndLanguageMustBeALocaleName) {
    // The three leading bytes are the UTF-8 byte order mark. The language is well formed as text,
    // so only the check on locale names can turn it down.
    write_file("\xEF\xBB\xBF[settings]\nlanguage = \"../../../etc/passwd\"\nmusic = 0.25\n");
    Settings s = make();
    s.start();
    // The mark does not hide the section: the stored music is read.
    EXPECT_EQ(s.get_value("music"), Var(0.25));
    EXPECT_EQ(s.get_value("language"), Var("en"));
    EXPECT_TRUE(warned_about("language"));
    EXPECT_EQ(translations.locale(), "en");

    struct Case {
        const char* name;
        bool locale;
    };
    // A short lower case language code may be followed by a separator and a further part. A
    // dangling separator, a slash, upper case in the first part and an overlong part are refused.
    const Case cases[] = {{"en", true},   {"pt_BR", true}, {"zh-Hans", true},      {"fil", true},
                          {"", false},    {"e", false},    {"EN", false},          {"english", false},
                          {"en_", false}, {"en/x", false}, {"en-123456789", false}};
    for (const Case& c : cases) EXPECT_EQ(Settings::is_locale_name(c.name), c.locale) << c.name;

    s.set_value("language", "fr");
    EXPECT_EQ(translations.locale(), "fr");
    s.set_value("language", "a/../../b");
    // A refused name leaves the previous language in place, in memory and on disk, rather than
    // falling back to the default.
    EXPECT_EQ(s.get_value("language"), Var("fr"));
    EXPECT_EQ(stored("language"), Var("fr"));
}

TEST_F(SettingsTest, FailedWriteKeepsValuesInMemory) {
    // The user folder's path runs through a regular file, so no write can succeed.
    fs::create_directories(user_dir);
    ASSERT_TRUE(fw::write_file_atomic(user_dir / "blocker", "x"));
    files = fw::Files(FW_SOURCE_ROOT, user_dir / "blocker");
    Settings s = make();
    s.start();
    int heard = 0;
    events.setting_changed.connect([&](const std::string&, const Var&) { ++heard; });
    // The write fails, but the announcement, the value in memory and the bus level all stand;
    // nothing is rolled back.
    s.set_value("master", 0.5);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(s.get_value("master"), Var(0.5));
    EXPECT_NEAR(buses.volume_db(AudioBuses::MASTER), -6.02, 0.01);
    EXPECT_FALSE(s.save_settings());
    EXPECT_TRUE(warned_about(Settings::FILE_NAME));
}
