/*
 * Checks Save against real files in a temporary folder made for each test, with a clock the test
 * can move. The usual path is to put text on disk, load it, change the profile in memory, then
 * write by save_profile, flush or tick and read the file back. The dirty flag links these steps:
 * changes set it, a successful write clears it and a failed one leaves it set. Counters on the
 * load and write events show when Save announced something. The later tests cover cloud merging
 * and the copies kept aside before an unreadable or newer file is overwritten.
 */
#include "core/save.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// A fixed clock value makes time stamps and the start of generated guest ids predictable.
constexpr int64_t NOW = 1700000000;

class SaveTest : public ::testing::Test {
protected:
    SaveTest() {
        std::string tmpl = (fs::temp_directory_path() / "fw_save_XXXXXX").string();
        _dir = fs::path(::mkdtemp(tmpl.data()));
        files = std::make_unique<Files>(_dir / "root", _dir / "user");
        fs::create_directories(_dir / "user");
        // The clock reads the now member on each call, so a test can move time forward after Save
        // has been built.
        save = std::make_unique<Save>(events, *files, [this] { return now; });
        set_log_echo(false);
        // Messages of other levels are dropped, so a test that looks at the first or last entry
        // sees warnings alone. The callback holds this, which ties its life to the fixture.
        _observer = add_log_observer([this](LogLevel level, std::string_view msg) {
            if (level == LogLevel::WARNING) warnings.emplace_back(msg);
        });
        events.save_loaded.connect([this] { ++loaded; });
        events.save_written.connect([this] { ++written; });
    }
    ~SaveTest() override {
        // The observer writes into warnings, so it has to be gone before that member is destroyed.
        remove_log_observer(_observer);
        set_log_echo(true);
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    fs::path user(const std::string& name) const { return _dir / "user" / name; }
    void put(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the test goes on to load it. Binary mode keeps the bytes as given, which the
        // exact comparisons of kept copies need.
        std::ofstream(user(name), std::ios::binary) << text;
    }
    // A file that cannot be read gives a marker text, so a comparison with expected content fails
    // with a clear message instead of a crash.
    std::string get(const std::string& name) const { return read_file(user(name)).value_or("<missing>"); }
    Var stored() const { return Var::parse(get("profile.json")).value_or(Var()); }

    int64_t now = NOW;
    Events events;
    std::unique_ptr<Files> files;
    std::unique_ptr<Save> save;
    std::vector<std::string> warnings;
    int loaded = 0;
    int written = 0;

private:
    fs::path _dir;
    int _observer = 0;
};

// Walks the default keys, so additional keys in p go unnoticed. guest_id is left out because
// loading generates one that differs from the default.
void expect_defaults(const Var& p) {
    Var d = Save::default_profile();
    for (const auto& [key, value] : d.as_dict()) {
        if (key == "guest_id") continue;
        EXPECT_EQ(p.get(key), value) << key;
    }
}

// --- Loading -----------------------------------------------------------------

TEST_F(SaveTest, MissingFileGivesDefaultsWithFreshGuestId) {
    save->load_profile();
    expect_defaults(save->profile());
    std::string gid = save->profile().get("guest_id").as_string();
    // The id is the letter g, the clock value and one to five more digits, for example
    // g170000000042.
    EXPECT_TRUE(std::regex_match(gid, std::regex("g1700000000[0-9]{1,5}"))) << gid;
    // Defaults made for a missing file are not a change worth saving: loading announces itself
    // once but neither marks the profile dirty nor creates a file.
    EXPECT_FALSE(save->is_dirty());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(fs::exists(user("profile.json")));
}

TEST_F(SaveTest, EmptyFileGivesDefaultsAndNothingIsKeptAside) {
    // An empty file is treated like a missing one, not like a broken one: there is no text to
    // rescue, so no copy appears and the profile stays clean.
    put("profile.json", "");
    save->load_profile();
    expect_defaults(save->profile());
    EXPECT_FALSE(save->profile().get("guest_id").as_string().empty());
    EXPECT_FALSE(save->is_dirty());
    EXPECT_FALSE(fs::exists(user("profile.json.bad")));
}

TEST_F(SaveTest, StoredProfileIsLoadedAndKeepsForeignKeys) {
    put("profile.json",
        R"({"version":3,"gold":120,"guest_id":"g42","heroes":{"hedgehog":true,"fox":true},"run_history":[1,2]})");
    save->load_profile();
    EXPECT_EQ(save->get_currency("gold"), 120);
    EXPECT_TRUE(save->is_hero_unlocked("fox"));
    EXPECT_EQ(save->profile().get("guest_id").as_string(), "g42");
    // run_history is not among the default keys, so finding both entries shows that loading fills
    // gaps without filtering out what it does not know.
    EXPECT_EQ(save->get_value("run_history").size(), 2u);
    EXPECT_FALSE(save->is_dirty());
}

TEST_F(SaveTest, UnparsableFileIsKeptAsBadAndDefaultsAreUsed) {
    const std::string texts[] = {
        "{not json at all",
        R"({"version":3,"gold":5000,"gems)",  // cut off mid-write
        "[1, 2, 3]",                          // parses, but is no record
        "\"just text\"",
    };
    for (const auto& text : texts) {
        put("profile.json", text);
        std::error_code ec;
        // The copy from the round before has to go, because a second broken text would otherwise
        // be kept under the next free name, profile.json.bad.2.
        fs::remove(user("profile.json.bad"), ec);
        warnings.clear();
        save->load_profile();
        EXPECT_EQ(get("profile.json.bad"), text);
        EXPECT_EQ(save->get_currency("gold"), 0) << text;
        expect_defaults(save->profile());
        // With the old text safe, the fresh profile is due to replace it.
        EXPECT_TRUE(save->is_dirty());
        ASSERT_FALSE(warnings.empty()) << text;
        EXPECT_NE(warnings.front().find("profile.json.bad"), std::string::npos) << warnings.front();
    }
}

TEST_F(SaveTest, CompleteTempFileIsUsedWhenMainIsMissingOrBroken) {
    const std::string good = R"({"version":3,"gold":77,"guest_id":"gtmp"})";

    // There is no main file here, which is the state left when a write stops after finishing the
    // temporary file but before renaming it.
    put("profile.json.tmp", good);
    save->load_profile();
    EXPECT_EQ(save->get_currency("gold"), 77);
    EXPECT_EQ(save->profile().get("guest_id").as_string(), "gtmp");
    // The recovered copy became the main file.
    EXPECT_EQ(get("profile.json"), good);
    EXPECT_FALSE(fs::exists(user("profile.json.tmp")));

    // Now both files exist and the main one is cut off. Its text still goes to the .bad copy,
    // while the values come from the temporary file: gold is 77, not 1.
    put("profile.json", R"({"gold":1,)");
    put("profile.json.tmp", good);
    save->load_profile();
    EXPECT_EQ(save->get_currency("gold"), 77);
    EXPECT_EQ(get("profile.json.bad"), R"({"gold":1,)");
}

TEST_F(SaveTest, TempFileIsIgnoredWhenMainIsGoodOrTempIsTruncated) {
    // A readable main file wins even if the temporary one holds other values, so gold is 10 and
    // not 99.
    put("profile.json", R"({"version":3,"gold":10})");
    put("profile.json.tmp", R"({"version":3,"gold":99})");
    save->load_profile();
    EXPECT_EQ(save->get_currency("gold"), 10);

    fs::remove(user("profile.json"));
    // The closing brace is missing, so this text does not parse. With no main file either, loading
    // ends at the defaults and gold is 0, not 9.
    put("profile.json.tmp", R"({"version":3,"gold":9)");
    save->load_profile();
    EXPECT_EQ(save->get_currency("gold"), 0);
}

// --- Migration ---------------------------------------------------------------

TEST_F(SaveTest, VersionOneFileMigratesHeroListAndGainsMissingKeys) {
    put("profile.json",
        R"({"version":1,"gold":30,"heroes_unlocked":["fox"],"daily":{"last":"2024-05-01"},"codex_heroes":{"fox":1}})");
    save->load_profile();
    const Var& p = save->profile();
    EXPECT_EQ(p.get("version").as_int(), 3);
    EXPECT_TRUE(save->is_hero_unlocked("fox"));
    // hedgehog is not in the stored list; migration adds it, so that every profile has the default
    // hero.
    EXPECT_TRUE(save->is_hero_unlocked("hedgehog"));
    EXPECT_TRUE(p.get("hero_xp").is_dict());
    EXPECT_EQ(p.get("daily").get("last").as_string(), "2024-05-01");
    // Nested records are completed key by key: last keeps its stored value while the absent streak
    // is filled in with 0.
    EXPECT_EQ(p.get("daily").get("streak"), Var(0));
    EXPECT_EQ(p.get("bp").get("claimed_free"), Var::array());
    EXPECT_EQ(p.get("codex_heroes").get("fox"), Var(1));
    EXPECT_EQ(save->get_currency("gold"), 30);
}

TEST(SaveMigrate, EachOlderVersionComesUpToThree) {
    struct Case {
        const char* name;
        const char* json;
        // Expected keys in their exact order: heroes already in the record, then names from the
        // old list, then hedgehog if it was absent. The second case therefore gives owl, fox,
        // hedgehog.
        std::vector<std::string> heroes;
        bool hero_xp_empty;
    };
    const Case cases[] = {
        {"no version, old list", R"({"heroes_unlocked":["fox","owl"]})", {"fox", "owl", "hedgehog"}, true},
        {"v1 list merges into heroes",
         R"({"version":1,"heroes":{"owl":true},"heroes_unlocked":["fox"]})",
         {"owl", "fox", "hedgehog"},
         true},
        // From version 2 on the old list means nothing.
        {"v2 list ignored", R"({"version":2,"heroes_unlocked":["fox"]})", {"hedgehog"}, true},
        {"v2 keeps hero_xp", R"({"version":2,"hero_xp":{"fox":40}})", {"hedgehog"}, false},
        {"v3 heroes lacking hedgehog", R"({"version":3,"heroes":{"fox":true}})", {"fox", "hedgehog"}, true},
    };
    const Var defaults = Save::default_profile();
    for (const auto& c : cases) {
        // The parse result is dereferenced without a check, so the JSON of each case has to be
        // valid.
        Var p = Save::migrate(*Var::parse(c.json));
        EXPECT_EQ(p.get("version").as_int(), 3) << c.name;
        EXPECT_EQ(p.get("heroes").as_dict().keys(), c.heroes) << c.name;
        EXPECT_EQ(p.get("hero_xp").empty(), c.hero_xp_empty) << c.name;
        for (const auto& [key, def] : defaults.as_dict()) EXPECT_TRUE(p.has(key)) << c.name << " " << key;
    }
}

// Kinds are checked value by value, also inside nested records. In bp the text season falls back
// to 1 while the numeric xp stays 250, so one bad value does not cost its neighbours. Keys unknown
// to the defaults, such as mode_x, pass through.
TEST(SaveMigrate, WrongKindsFallBackToDefaultsOtherKeysStay) {
    Var p = Save::migrate(*Var::parse(
        R"({"version":"three","stats":[1,2],"bp":{"season":"x","xp":250},"gold":"lots","spin":{"used":2},"mode_x":"kept"})"));
    EXPECT_EQ(p.get("version").as_int(), 3);
    EXPECT_TRUE(p.get("stats").is_dict());
    EXPECT_EQ(p.get("bp").get("season"), Var(1));
    EXPECT_EQ(p.get("bp").get("xp"), Var(250));
    EXPECT_EQ(p.get("gold"), Var(0));
    EXPECT_EQ(p.get("spin").get("used"), Var(2));
    EXPECT_EQ(p.get("spin").get("day"), Var(""));
    EXPECT_EQ(p.get("mode_x"), Var("kept"));
    // Not a record at all: a fresh default profile.
    EXPECT_EQ(Save::migrate(Var(5)).get("selected_hero"), Var("hedgehog"));
}

// --- Readers -----------------------------------------------------------------

TEST_F(SaveTest, WrongTypedValuesReadAsAbsentAndWholeNumbersSaturate) {
    // Text is not converted to numbers, so garden reads as 0 and not 3, and a hero counts as
    // unlocked on true alone, not on 1 or "yes". Real numbers lose their fraction, 2.9 becoming 2,
    // and those beyond the 64-bit range stop at its nearest end.
    put("profile.json", R"({"version":3,
        "hub":{"garden":"3","well":2.9,"tower":1e30,"pit":-1e30},
        "heroes":{"hedgehog":true,"fox":1,"owl":"yes"},
        "trees":{"fox":{"n1":"yes","n2":true},"owl":[1]},
        "stats":{"kills":"9","runs":4},
        "best":{"solo":true,"daily":1234.8},
        "gems":1e300})");
    save->load_profile();
    EXPECT_EQ(save->hub_level("garden"), 0);
    EXPECT_EQ(save->hub_level("well"), 2);
    EXPECT_EQ(save->hub_level("tower"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(save->hub_level("pit"), std::numeric_limits<int64_t>::min());
    EXPECT_FALSE(save->is_hero_unlocked("fox"));
    EXPECT_FALSE(save->is_hero_unlocked("owl"));
    EXPECT_FALSE(save->has_tree_node("fox", "n1"));
    EXPECT_TRUE(save->has_tree_node("fox", "n2"));
    EXPECT_FALSE(save->has_tree_node("owl", "n1"));
    EXPECT_DOUBLE_EQ(save->stat_get("kills"), 0.0);
    EXPECT_DOUBLE_EQ(save->stat_get("runs"), 4.0);
    EXPECT_EQ(save->best_score("solo"), 0);
    EXPECT_EQ(save->best_score("daily"), 1234);
    EXPECT_EQ(save->get_currency("gems"), std::numeric_limits<int64_t>::max());
    // The sum stops at the maximum as well; wrapping around would turn a huge balance into a
    // negative one.
    EXPECT_EQ(save->add_currency("gems", 5), std::numeric_limits<int64_t>::max());

    // Writers replace an unusable value instead of building on it.
    save->stat_inc("kills", 2);
    // kills held the text "9", which counts as absent, so the increment starts from 0 and gives 2,
    // not 11.
    EXPECT_DOUBLE_EQ(save->stat_get("kills"), 2.0);
    save->unlock_hero("fox");
    EXPECT_TRUE(save->is_hero_unlocked("fox"));
}

// --- Operations and events ---------------------------------------------------

TEST_F(SaveTest, CurrencyChangesAnnounceTheNewTotal) {
    save->load_profile();
    std::vector<std::pair<std::string, int64_t>> seen;
    events.currency_changed.connect([&](const std::string& kind, int64_t total) { seen.emplace_back(kind, total); });

    EXPECT_EQ(save->add_currency("gold", 3), 3);
    EXPECT_TRUE(save->is_dirty());
    EXPECT_FALSE(save->spend_currency("gold", 5));
    // A negative price is refused, since subtracting it would add currency.
    EXPECT_FALSE(save->spend_currency("gold", -1));
    EXPECT_EQ(save->get_currency("gold"), 3);
    EXPECT_TRUE(save->spend_currency("gold", 3));
    EXPECT_EQ(save->add_currency("gems", -4), -4);  // no floor here: callers decide
    // Adding 3 announces 3 and spending 3 announces 0. The two refused spends leave no entry, so
    // listeners hear of a total only when it was changed.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int64_t>>{{"gold", 3}, {"gold", 0}, {"gems", -4}}));
}

TEST_F(SaveTest, OperationsMarkDirtyOnlyWhenTheyChangeSomething) {
    save->load_profile();
    std::vector<std::string> unlocked;
    events.hero_unlocked.connect([&](const std::string& id) { unlocked.push_back(id); });

    save->unlock_hero("hedgehog");  // already unlocked by default
    // -1 does not beat the current value, so nothing is stored and the profile stays clean.
    save->stat_max("best_time", -1);
    EXPECT_FALSE(save->is_dirty());
    EXPECT_TRUE(unlocked.empty());

    save->unlock_hero("fox");
    save->unlock_hero("fox");
    // Unlocking fox a second time changes nothing and sends no second event.
    EXPECT_EQ(unlocked, std::vector<std::string>{"fox"});
    EXPECT_TRUE(save->is_dirty());

    save->stat_inc("kills");
    // The call above uses the default step of 1, so the sum is 1 + 2.5 = 3.5.
    save->stat_inc("kills", 2.5);
    EXPECT_DOUBLE_EQ(save->stat_get("kills"), 3.5);
    save->stat_max("best_time", 90);
    save->stat_max("best_time", 60);
    EXPECT_DOUBLE_EQ(save->stat_get("best_time"), 90);

    save->set_value("last_map", "bog");
    EXPECT_EQ(save->get_value("last_map"), Var("bog"));
    // The second argument comes back when the key is absent.
    EXPECT_EQ(save->get_value("nothing", 4), Var(4));
}

// --- Writing -----------------------------------------------------------------

TEST_F(SaveTest, WriteStampsTimeAndRoundTrips) {
    save->load_profile();
    save->add_currency("gold", 50);
    save->set_value("spell_loadout", Var::dict({{"fox", Var::array({"dash"})}}));
    // Moving the clock between load and write shows that the stamp is taken at the moment of
    // writing.
    now = NOW + 60;
    ASSERT_TRUE(save->save_profile());
    EXPECT_FALSE(save->is_dirty());
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(fs::exists(user("profile.json.tmp")));
    Var on_disk = stored();
    EXPECT_EQ(on_disk.get("updated").as_int(), NOW + 60);
    // The stamp goes into the live profile too, otherwise the two records would differ in updated.
    EXPECT_EQ(on_disk, save->profile());

    // A second Save on the same files has none of the first one's memory, so what it reports must
    // have come from disk.
    Save other(events, *files, [] { return NOW; });
    other.load_profile();
    EXPECT_EQ(other.get_currency("gold"), 50);
    EXPECT_EQ(other.profile().get("guest_id"), save->profile().get("guest_id"));
}

TEST_F(SaveTest, FailedWriteKeepsOldFileAndDirty) {
    put("profile.json", R"({"version":3,"gold":5})");
    save->load_profile();
    save->add_currency("gold", 1);
    // Save writes the temporary file first and replaces the main one only afterwards, so a failure
    // at this point leaves the old profile whole.
    fs::create_directory(user("profile.json.tmp"));  // the temporary file cannot be opened
    EXPECT_FALSE(save->save_profile());
    EXPECT_TRUE(save->is_dirty());
    EXPECT_EQ(written, 0);
    EXPECT_EQ(get("profile.json"), R"({"version":3,"gold":5})");
}

TEST_F(SaveTest, PathMayPointAnywhere) {
    const std::string own = (user("sim") / "p.json").string();
    fs::create_directories(user("sim"));
    save->set_path(own);
    save->load_profile();
    save->add_currency("gold", 9);
    ASSERT_TRUE(save->save_profile());
    EXPECT_EQ(Var::parse(read_file(own).value_or(""))->get("gold").as_int(), 9);
    // Once the path is set, nothing is written under the default name.
    EXPECT_FALSE(fs::exists(user("profile.json")));
}

TEST_F(SaveTest, AutosaveCountsOnlyUnpausedTime) {
    save->load_profile();
    save->touch();
    // The autosave period is 20 seconds. 199 steps of 0.1 stop just short at 19.9, and the later
    // step of 0.11 takes the sum to 20.01, which triggers the write.
    for (int i = 0; i < 199; ++i) save->tick(0.1, false);  // 19.9 s
    save->tick(500.0, true);                               // paused time never counts
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(fs::exists(user("profile.json")));
    save->tick(0.11, false);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(save->is_dirty());

    // Clean profile: the next period passes without a write.
    save->tick(20.0, false);
    EXPECT_EQ(written, 1);
    // The timer starts over even when a period ends with nothing to write. A change made right
    // after it therefore waits for a whole new period, here 19 + 1 seconds.
    save->add_currency("gold", 1);
    save->tick(19.0, false);
    EXPECT_EQ(written, 1);
    save->tick(1.0, false);
    EXPECT_EQ(written, 2);
}

TEST_F(SaveTest, FlushWritesOnlyWhenDirty) {
    save->load_profile();
    // Having nothing to write counts as success, so a caller can read false as a failed write.
    EXPECT_TRUE(save->flush());
    EXPECT_EQ(written, 0);
    save->stat_inc("runs");
    EXPECT_TRUE(save->flush());
    EXPECT_EQ(written, 1);
    EXPECT_DOUBLE_EQ(stored().get("stats").get("runs").as_real(), 1.0);
}

TEST_F(SaveTest, ResetGivesDefaultsWithoutWriting) {
    save->load_profile();
    save->add_currency("gold", 10);
    ASSERT_TRUE(save->save_profile());
    save->reset();
    expect_defaults(save->profile());
    EXPECT_EQ(save->profile().get("guest_id"), Var(""));
    // Reset works in memory only: the file keeps its 10 gold until the next write, and the dirty
    // flag makes that write due.
    EXPECT_TRUE(save->is_dirty());
    EXPECT_EQ(written, 1);
    EXPECT_EQ(stored().get("gold").as_int(), 10);
}

// --- Cloud copy --------------------------------------------------------------

TEST_F(SaveTest, OlderCloudCopyMergesByMaximum) {
    // The local stamp 2000 is later than the cloud's 1000, so the two are merged instead of one
    // replacing the other. Numbers take the larger value, such as gold 100 from here and gems 9
    // from the cloud, and unlocked heroes are joined.
    put("profile.json", R"({"version":3,"guest_id":"glocal","updated":2000,"gold":100,"gems":1,
        "heroes":{"hedgehog":true,"fox":true},"best":{"solo":500},"hero_xp":{"fox":300},
        "stats":{"kills":10},"selected_hero":"fox","run_history":["local"]})");
    save->load_profile();
    // load_profile has already raised the counter, so it is cleared to count the event from
    // from_cloud alone.
    loaded = 0;
    Var cloud = *Var::parse(R"({"version":3,"updated":1000,"gold":40,"gems":9,"heroes":{"owl":true,"fox":false},
        "best":{"solo":200,"daily":70},"hero_xp":{"fox":100,"owl":50},"stats":{"kills":25,"bad":"x"},
        "achievements":{"first_blood":true},"selected_hero":"owl","run_history":["cloud"]})");
    ASSERT_TRUE(save->from_cloud(cloud));

    EXPECT_EQ(save->get_currency("gold"), 100);
    EXPECT_EQ(save->get_currency("gems"), 9);
    EXPECT_TRUE(save->is_hero_unlocked("fox"));  // local wins where both have the hero
    EXPECT_TRUE(save->is_hero_unlocked("owl"));
    EXPECT_EQ(save->best_score("solo"), 500);
    EXPECT_EQ(save->best_score("daily"), 70);
    EXPECT_DOUBLE_EQ(save->profile().get("hero_xp").get("fox").as_real(), 300);
    EXPECT_DOUBLE_EQ(save->profile().get("hero_xp").get("owl").as_real(), 50);
    EXPECT_DOUBLE_EQ(save->stat_get("kills"), 25);
    // A cloud value that is not a number is left out of the merge and does not create a key.
    EXPECT_FALSE(save->profile().get("stats").has("bad"));
    EXPECT_TRUE(save->profile().get("achievements").has("first_blood"));
    // Choices and lists have no maximum, so the local side is kept for the selected hero and the
    // run history.
    EXPECT_EQ(save->get_value("selected_hero"), Var("fox"));
    EXPECT_EQ(save->get_value("run_history"), Var::array({"local"}));
    EXPECT_EQ(save->profile().get("guest_id"), Var("glocal"));
    EXPECT_EQ(loaded, 1);
    // from_cloud saves the merged profile itself, without waiting for a flush or the autosave.
    EXPECT_EQ(written, 1);
    EXPECT_EQ(stored().get("gems").as_int(), 9);
    EXPECT_FALSE(cloud.get("heroes").has("hedgehog"));  // the caller's record is left alone
}

TEST_F(SaveTest, NewerCloudCopyReplacesTheProfile) {
    put("profile.json", R"({"version":3,"guest_id":"glocal","updated":1000,"gold":100,"run_history":["local"]})");
    save->load_profile();
    // Copying a Var that holds a record shares the record, so this handle shows whether from_cloud
    // changes the contents in place or swaps in a new object.
    Var live = save->profile();
    // Both stamps are 1000, and a tie goes to the cloud. The whole profile is replaced: gold drops
    // from 100 to 5 and run_history disappears. The copy is also migrated, which is how hedgehog
    // gets in.
    ASSERT_TRUE(save->from_cloud(*Var::parse(R"({"version":2,"updated":1000,"gold":5,"guest_id":""})")));
    EXPECT_EQ(save->get_currency("gold"), 5);
    EXPECT_FALSE(save->profile().has("run_history"));
    EXPECT_EQ(save->profile().get("guest_id"), Var("glocal"));
    EXPECT_TRUE(save->is_hero_unlocked("hedgehog"));
    EXPECT_EQ(live.get("gold").as_int(), 5);  // a held profile record stays the live one

    // This stamp lies beyond the test clock, so it still counts as newer if the profile was
    // stamped by a write in between.
    ASSERT_TRUE(save->from_cloud(*Var::parse(R"({"updated":1800000000,"guest_id":"gcloud"})")));
    EXPECT_EQ(save->profile().get("guest_id"), Var("gcloud"));
    // Anything other than a record is refused.
    EXPECT_FALSE(save->from_cloud(Var::array()));
}

TEST_F(SaveTest, ToCloudStampsTimeAndCopiesDeeply) {
    save->load_profile();
    now = NOW + 5;
    Var copy = save->to_cloud();
    EXPECT_EQ(copy.get("updated").as_int(), NOW + 5);
    // A shallow copy would share the nested stats record, and this edit would then change the live
    // profile.
    copy["stats"]["kills"] = 99;
    EXPECT_DOUBLE_EQ(save->stat_get("kills"), 0.0);
}

TEST_F(SaveTest, BrokenProfileStaysUntilItsCopyCanBeMade) {
    put("profile.json", "{broken");
    // A folder in the way of the copy's temporary file makes the copy fail,
    // as a full disk would.
    fs::create_directories(user("profile.json.bad.tmp/in_the_way"));
    save->load_profile();
    // Every write tries the copy again first and, while it fails, leaves the
    // broken file alone and the new state in memory.
    for (int i = 0; i < 3; ++i) {
        // Three rounds add 10 each. The final file holds 30, so failed flushes lose none of the
        // changes made in memory.
        save->add_currency("gold", 10);
        // Clearing here makes the last warning one that this round's flush logged.
        warnings.clear();
        EXPECT_FALSE(save->flush());
        EXPECT_TRUE(save->is_dirty());
        EXPECT_EQ(get("profile.json"), "{broken");
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find("could not be kept aside"), std::string::npos) << warnings.back();
    }
    EXPECT_EQ(written, 0);

    // Room again: the copy is made, then the profile is written.
    fs::remove_all(user("profile.json.bad.tmp"));
    EXPECT_TRUE(save->flush());
    EXPECT_EQ(get("profile.json.bad"), "{broken");
    EXPECT_EQ(stored().get("gold").as_int(), 30);
}

TEST_F(SaveTest, EachBrokenProfileGetsACopyOfItsOwn) {
    const std::string texts[] = {"{first", "{second", "[\"third\""};
    for (const std::string& text : texts) {
        put("profile.json", text);
        save->load_profile();
        // The flush replaces the broken file with a good profile, and the next round breaks it
        // again. Earlier copies are never overwritten: the names go on as .bad, .bad.2 and .bad.3.
        ASSERT_TRUE(save->flush()) << text;
    }
    EXPECT_EQ(get("profile.json.bad"), "{first");
    EXPECT_EQ(get("profile.json.bad.2"), "{second");
    EXPECT_EQ(get("profile.json.bad.3"), "[\"third\"");
}

TEST_F(SaveTest, NewerVersionIsKeptAsItWasBeforeAnyWrite) {
    const std::string text = R"({"version":4,"gold":120,"heroes":["fox"],"future":{"x":1}})";
    put("profile.json", text);
    save->load_profile();
    // The copy is named after the file's own version and exists as soon as loading is done, before
    // anything could overwrite the original.
    EXPECT_EQ(get("profile.json.v4"), text);
    // The warning names both versions.
    bool named = false;
    for (const std::string& w : warnings)
        named = named || (w.find("version 4") != std::string::npos && w.find("version 3") != std::string::npos);
    EXPECT_TRUE(named);
    // What this game understands is played with, and written as its own version.
    EXPECT_EQ(save->get_currency("gold"), 120);
    save->add_currency("gold", 1);
    ASSERT_TRUE(save->flush());
    EXPECT_EQ(stored().get("version").as_int(), Save::VERSION);
    EXPECT_EQ(get("profile.json.v4"), text);

    // While the copy cannot be made, nothing is written over the newer file.
    fs::remove(user("profile.json.v4"));
    // The flush above turned the main file into version 3, so the newer text is put back to start
    // the second half.
    put("profile.json", text);
    fs::create_directories(user("profile.json.v4.tmp/in_the_way"));
    save->load_profile();
    save->add_currency("gold", 1);
    EXPECT_FALSE(save->flush());
    EXPECT_EQ(get("profile.json"), text);
}

TEST_F(SaveTest, DeeplyNestedProfileIsABrokenOne) {
    // The text is balanced JSON, so it is the depth of 200000 arrays that makes it unacceptable. A
    // parser that recursed through all of them could exhaust the stack.
    const std::string text = "{\"gold\":5,\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    put("profile.json", text);
    save->load_profile();
    // The file is rejected as a whole, so gold reads 0 although 5 stands before the deep part.
    EXPECT_EQ(save->get_currency("gold"), 0);
    EXPECT_EQ(get("profile.json.bad"), text);
    EXPECT_TRUE(save->is_dirty());
}

}  // namespace
}  // namespace fw
