/*
 * Tests the catalogue of game records that is loaded from JSON folders, one folder for each kind.
 * DataTest writes small files under a temporary root, builds Data on them and compares the ids,
 * the fields and the exact warnings that WarningLog caught. The DataFill tests skip the disk and
 * turn parsed text into a record with from_dict, to pin down how values convert and when defaults
 * stay. The last test loads the real packaged files and checks that they agree with each other.
 */
#include "contracts/data.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "support/test_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Collects warnings while alive and keeps the console quiet.
class WarningLog {
public:
    WarningLog() {
        fw::set_log_echo(false);
        // The observer captures `this`, so the object must stay in place until the destructor
        // removes the handle. The text is copied because the view may not outlive the call.
        _handle = fw::add_log_observer([this](fw::LogLevel level, std::string_view message) {
            if (level == fw::LogLevel::WARNING) messages.emplace_back(message);
        });
    }
    ~WarningLog() {
        // Runs before the members are destroyed, so no message can arrive for a list that is gone.
        fw::remove_log_observer(_handle);
        fw::set_log_echo(true);
    }
    size_t count(std::string_view text) const {
        size_t n = 0;
        // Compares the whole text, not a part of it; each match adds 1.
        for (const auto& m : messages) n += m == text;
        return n;
    }
    std::vector<std::string> messages;

private:
    int _handle = 0;
};

// A packaged root of its own for each test.
class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter separates the tests of one process, and the process id separates test
        // programs running side by side.
        static std::atomic<int> counter{0};
        _root = fs::temp_directory_path() /
                ("fw_data_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        // An earlier process with the same id may have left a folder behind.
        fs::remove_all(_root);
        fs::create_directories(_root / "data");
    }
    void TearDown() override { fs::remove_all(_root); }

    void write(const std::string& rel, const std::string& text) {
        fs::path p = _root / "data" / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a catalogue reads it.
        std::ofstream(p) << text;
    }
    fw::Files files() const { return fw::Files(_root, _root / "user"); }

    fs::path _root;
};

TEST_F(DataTest, ObjectAndArrayFilesLoadInFileAndElementOrder) {
    // Written before a_one.json on purpose: the expected order w1, w2, w3 follows the file names,
    // not the order of writing.
    write("weapons/b_list.json", R"([{"id": "w2"}, {"id": "w3"}])");
    write("weapons/a_one.json", R"({"id": "w1", "name_key": "W1"})");
    write("weapons/c_notes.txt", R"({"id": "ignored"})");
    write("weapons/d_backup.json.bak", R"({"id": "ignored_too"})");
    // Created before the catalogue, because Data loads in its constructor and earlier warnings
    // would be missed.
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    EXPECT_EQ(data.ids("weapons"), (std::vector<std::string>{"w1", "w2", "w3"}));
    ASSERT_EQ(data.all("weapons").size(), 3u);
    EXPECT_EQ(data.all("weapons")[0]->name_key, "W1");
    ASSERT_NE(data.weapon("w2"), nullptr);
    // The file gives no kind, so this is the default of the record class.
    EXPECT_EQ(data.weapon("w2")->kind, "projectile");
    // The .txt and .json.bak files are passed over silently; they do not count as bad entries.
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(DataTest, BadElementsWarnOnceEachAndTheRestLoads) {
    // Three of the five elements are bad: the number, the text and the object without an id. Each
    // gives the same warning, so the count is 3.
    write("trinkets/mixed.json", R"([{"id": "t1"}, 5, "charm", {"name_key": "NO_ID"}, {"id": "t2"}])");
    // A file that does not parse counts as one bad entry. Its t3 is lost, but the files after it
    // still load.
    write("trinkets/broken.json", R"({"id": "t3", )");
    write("trinkets/zz_ok.json", R"({"id": "t4"})");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    EXPECT_EQ(data.ids("trinkets"), (std::vector<std::string>{"t1", "t2", "t4"}));
    EXPECT_EQ(log.count("Data: bad entry in trinkets/mixed.json"), 3u);
    EXPECT_EQ(log.count("Data: bad entry in trinkets/broken.json"), 1u);
    EXPECT_EQ(log.messages.size(), 4u);
}

TEST_F(DataTest, LaterDuplicateReplacesInPlace) {
    write("enemies/a.json", R"([{"id": "grumble", "hp": 10}, {"id": "puffbat"}])");
    write("enemies/b.json", R"({"id": "grumble", "hp": 99})");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    // "grumble" keeps its first place although its values now come from b.json. Code that relies
    // on the order of ids sees no change.
    EXPECT_EQ(data.ids("enemies"), (std::vector<std::string>{"grumble", "puffbat"}));
    EXPECT_DOUBLE_EQ(data.enemy("grumble")->hp, 99.0);
    // The author hears of it, with both files and the winner.
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0],
              "Data: enemies id \"grumble\" is defined in enemies/a.json and again in enemies/b.json; the later one, "
              "in b.json, wins");
}

TEST_F(DataTest, LookupsOfMissingKindsAndIdsGiveNothing) {
    write("heroes/h.json", R"({"id": "hedgehog"})");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    EXPECT_TRUE(data.all("gadgets").empty());
    EXPECT_TRUE(data.ids("gadgets").empty());
    // The id exists under heroes, but a lookup stays within the kind it was given.
    EXPECT_EQ(data.get_def("gadgets", "hedgehog"), nullptr);
    EXPECT_FALSE(data.has("gadgets", "hedgehog"));
    EXPECT_EQ(data.hero("nobody"), nullptr);
    EXPECT_TRUE(data.has("heroes", "hedgehog"));
    // Missing folders still give empty kinds.
    EXPECT_TRUE(data.defs.count("bosses"));
    EXPECT_TRUE(data.all("bosses").empty());

    // A record of another class in a kind is not handed out as the kind's class.
    auto odd = std::make_shared<fw::EnemyDef>();
    odd->id = "impostor";
    data.defs["heroes"].put(odd);
    // get_def returns the base record whatever its class, while hero() checks the class and gives
    // null instead of a wrongly typed pointer.
    EXPECT_NE(data.get_def("heroes", "impostor"), nullptr);
    EXPECT_EQ(data.hero("impostor"), nullptr);
}

TEST_F(DataTest, ReloadForgetsInsertedRecordsAndRereadsFiles) {
    write("stages/s.json", R"({"id": "meadow_s1", "index": 1})");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);
    auto generated = std::make_shared<fw::StageDef>();
    generated->id = "gen_1";
    // A record put in by hand goes after the loaded ones and can be listed at once, without a
    // file.
    data.defs["stages"].put(generated);
    EXPECT_EQ(data.ids("stages"), (std::vector<std::string>{"meadow_s1", "gen_1"}));

    // The new file stays unseen until reload(), which starts again from the disk: meadow_s2
    // appears and gen_1 is gone.
    write("stages/t.json", R"({"id": "meadow_s2", "index": 2})");
    data.reload();
    EXPECT_EQ(data.ids("stages"), (std::vector<std::string>{"meadow_s1", "meadow_s2"}));
}

TEST_F(DataTest, ConfigHoldsEachJsonFileByBaseName) {
    write("config/run.json", R"({"stage_count": 5})");
    write("config/list.json", R"([1, 2])");
    write("config/bad.json", "{nope");
    write("config/readme.txt", "words");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    // run and list remain. The broken file leaves no entry behind, and the .txt file is not read
    // as configuration.
    ASSERT_EQ(data.config.size(), 2u);
    EXPECT_EQ(data.config["run"].get("stage_count").as_int(), 5);
    // A config file may hold a list at its top level; unlike the record folders, its elements need
    // no id.
    EXPECT_EQ(data.config["list"].size(), 2u);
    EXPECT_EQ(log.count("Data: bad entry in config/bad.json"), 1u);
}

// --- The fill rule ------------------------------------------------------------

fw::Var json(const char* text) {
    // The result is used without a check, so callers must pass valid JSON.
    return *fw::Var::parse(text);
}

// One row of the conversion table: the JSON object to fill from and the check on the finished
// record. The checks cast to WeaponDef, so the loop that runs them must build that class.
struct FillCase {
    const char* name;
    const char* object;
    std::function<void(const fw::Def&)> check;
};

TEST(DataFill, ConvertsValuesToTheFieldTypes) {
    using namespace fw;
    const std::vector<FillCase> cases = {
        {"whole number truncates", R"({"max_level": 6.9})",
         [](const Def& d) { EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, 6); }},
        {"whole number truncates toward zero", R"({"max_level": -2.7})",
         [](const Def& d) { EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, -2); }},
        {"whole number saturates", R"({"max_level": 1e300})",
         [](const Def& d) { EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, INT64_MAX); }},
        {"numeric text into a whole number", R"({"max_level": "4"})",
         [](const Def& d) { EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, 4); }},
        {"other text keeps the default", R"({"max_level": "lots"})",
         [](const Def& d) { EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, 8); }},
        {"number into text gives its text", R"({"kind": 3, "sfx": 2.5})",
         [](const Def& d) {
             // A whole number turns into text without a decimal part: "3", not "3.0".
             EXPECT_EQ(static_cast<const WeaponDef&>(d).kind, "3");
             EXPECT_EQ(static_cast<const WeaponDef&>(d).sfx, "2.5");
         }},
        {"list into a record keeps the default", R"({"stats": [1, 2], "levels": {"a": 1}})",
         [](const Def& d) {
             const auto& w = static_cast<const WeaponDef&>(d);
             // Wrong container types are refused whole: the list does not become a record with
             // keys 0 and 1, nor the record a list of its values.
             EXPECT_TRUE(w.stats.is_dict() && w.stats.empty());
             EXPECT_TRUE(w.levels.is_array() && w.levels.empty());
         }},
        {"null keeps the default", R"({"kind": null, "max_level": null})",
         [](const Def& d) {
             EXPECT_EQ(static_cast<const WeaponDef&>(d).kind, "projectile");
             EXPECT_EQ(static_cast<const WeaponDef&>(d).max_level, 8);
         }},
        {"script and unknown keys change nothing", R"({"script": "res://w.gd", "colour": "red", "kind": "beam"})",
         [](const Def& d) {
             const auto& w = static_cast<const WeaponDef&>(d);
             EXPECT_EQ(w.kind, "beam");
             // The "script" key is not stored under script_path, and unknown keys such as "colour"
             // are not gathered into params.
             EXPECT_EQ(w.script_path, "");
             EXPECT_TRUE(w.params.empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record lives until the end of this statement, long enough for the check that takes
        // it by reference.
        c.check(*from_dict<WeaponDef>(json(c.object)));
    }
}

TEST(DataFill, FlagsPositionsAndInheritedFields) {
    using namespace fw;
    // A non-zero number sets a flag, and numeric text fills a decimal field just as it fills a
    // whole one.
    auto a = from_dict<AchievementDef>(json(R"({"hidden": 2, "target": "12.5"})"));
    EXPECT_TRUE(a->hidden);
    EXPECT_DOUBLE_EQ(a->target, 12.5);
    EXPECT_FALSE(from_dict<AchievementDef>(json(R"({"hidden": 0})"))->hidden);
    EXPECT_TRUE(from_dict<AchievementDef>(json(R"({"hidden": "true"})"))->hidden);

    // A position can be a pair or a record with x and y. Other values, like the text below, leave
    // it at zero.
    EXPECT_EQ(from_dict<HubBuildingDef>(json(R"({"position": [3, -4]})"))->position, Vec2(3, -4));
    EXPECT_EQ(from_dict<HubBuildingDef>(json(R"({"position": {"x": 1, "y": 2}})"))->position, Vec2(1, 2));
    EXPECT_EQ(from_dict<HubBuildingDef>(json(R"({"position": "left"})"))->position, Vec2());

    // A boss is an enemy with more fields: both sets fill, defaults stay.
    auto b =
        from_dict<BossDef>(json(R"({"id": "brambleking", "hp": 900, "phases": [{"hp_pct": 0.5}], "tags": ["big"]})"));
    EXPECT_EQ(b->id, "brambleking");
    EXPECT_DOUBLE_EQ(b->hp, 900.0);
    // Speed, behavior and seed_drop are missing from the JSON, so these are defaults that filling
    // the other fields must leave alone.
    EXPECT_DOUBLE_EQ(b->speed, 40.0);
    EXPECT_EQ(b->behavior, "chase");
    EXPECT_EQ(b->seed_drop, Var::array({1, 1}));
    EXPECT_EQ(b->phases.size(), 1u);
    EXPECT_EQ(b->tags.size(), 1u);

    // Defaults of list and record fields are not shared between records.
    auto x = std::make_shared<HeroDef>();
    auto y = std::make_shared<HeroDef>();
    // Changes one record's own default. If the two shared it, the hero below would gain max_hp as
    // well.
    x->base_stats["max_hp"] = 120.0;
    EXPECT_TRUE(y->base_stats.empty());
}

// A record class of another module, built the same way as the catalogue's.
class GadgetDef : public fw::Def {
public:
    std::string effect = "pad";
    double radius = 20.0;
    // Lets code that holds just a Def reach the table of the real class.
    const fw::FieldTable& fields() const override { return field_table(); }
    static const fw::FieldTable& field_table() {
        // Built once, at the first call, after the parent's table it points to. Linking to that
        // table is what makes inherited keys such as id and icon fill as well.
        static const fw::FieldTable table(&fw::Def::field_table(), {
                                                                       fw::field("effect", &GadgetDef::effect),
                                                                       fw::field("radius", &GadgetDef::radius),
                                                                   });
        return table;
    }
};

TEST(DataFill, OtherModulesDeriveRecordClassesTheSameWay) {
    auto g = fw::from_dict<GadgetDef>(json(R"({"id": "spring", "effect": "bounce", "icon": "env_spring"})"));
    EXPECT_EQ(g->id, "spring");
    // Not listed in GadgetDef's own table, so it arrives through the parent's.
    EXPECT_EQ(g->icon, "env_spring");
    EXPECT_EQ(g->effect, "bounce");
    // The key is absent, so the member's initial value stays.
    EXPECT_DOUBLE_EQ(g->radius, 20.0);
}

// --- References ---------------------------------------------------------------

TEST_F(DataTest, MissingReferencesAreReportedWithKindAndEntry) {
    // Three faults in one record: the weapon "ember", the achievement "nope" and the parent "zz"
    // do not exist. The empty parent of "a" marks a root and is not reported.
    write("heroes/fox.json", R"({"id": "fox", "start_weapon": "ember", "unlock": {"type": "achievement", "id": "nope"},
                                "tree": [{"id": "a", "parent": ""}, {"id": "b", "parent": "zz"}]})");
    // A valid reference, which must not show up in the list. The weapon "big_beam" names no
    // evolution, and that is accepted too.
    write("heroes/owl.json", R"({"id": "owl", "start_weapon": "beam"})");
    write("weapons/w.json", R"([{"id": "beam", "evolution": "evo_beam"}, {"id": "big_beam"}])");
    write("evolutions/e.json",
          R"({"id": "evo_beam", "weapon": "beam", "trinket": "lens", "result_weapon": "big_beam"})");
    write("containers/c.json", R"({"id": "pod", "loot_table": "loot_pod"})");
    // Empty names for the miniboss and the wave's enemy mean "none". "king" and "ghost" are looked
    // up among both bosses and enemies before they are reported.
    write("stages/s.json", R"({"id": "s1", "miniboss": "", "boss": "king",
                              "timeline": [{"type": "wave", "enemy": ""}, {"type": "spawn", "enemy": "ghost"}]})");
    WarningLog log;
    fw::Files f = files();
    fw::Data data(f);

    // The order matters, as whole lists are compared. It goes by kind: heroes, evolutions, stages,
    // containers, which is neither alphabetical nor the order of writing.
    const std::vector<std::string> expected = {
        "Data: heroes/fox: start_weapon \"ember\" is not in weapons",
        "Data: heroes/fox: unlock \"nope\" is not in achievements",
        "Data: heroes/fox: tree parent \"zz\" is not in its tree",
        "Data: evolutions/evo_beam: trinket \"lens\" is not in trinkets",
        "Data: stages/s1: boss \"king\" is not in bosses or enemies",
        "Data: stages/s1: timeline enemy \"ghost\" is not in enemies or bosses",
        "Data: containers/pod: loot_table \"loot_pod\" is not in loot_tables",
    };
    EXPECT_EQ(data.missing_references(), expected);
    // Checked after the call above, so it also shows that asking for the list again logs nothing
    // new.
    EXPECT_EQ(log.messages, expected);  // reported once, by the load
}

// --- The packaged catalogue ---------------------------------------------------

TEST(DataPackaged, LoadsWithoutWarnings) {
    WarningLog log;
    // The user folder is a fresh temporary path, so files from a real installation cannot affect
    // the result.
    fw::Files f(FW_SOURCE_ROOT, fw::test::unique_temp_path("fw_data_test_user"));
    fw::Data data(f);
    // Compared with an empty list instead of using empty(), so a failure prints the warnings
    // themselves.
    EXPECT_EQ(log.messages, std::vector<std::string>{});

    for (const char* id : {"bee", "bunny", "fox", "frog", "hedgehog", "mouse", "owl", "snail"}) {
        SCOPED_TRACE(id);
        auto hero = data.hero(id);
        // Stops the test here, since the checks below go through the pointer.
        ASSERT_NE(hero, nullptr);
        EXPECT_NE(data.weapon(hero->start_weapon), nullptr);
        EXPECT_FALSE(hero->skill.get("effects").empty());
        EXPECT_FALSE(hero->tree.empty());
    }
    // At least this hero must be open from the start, while the frog has to be earned.
    EXPECT_EQ(data.hero("hedgehog")->unlock.get("type").as_string(), "default");
    EXPECT_NE(data.hero("frog")->unlock.get("type").as_string(), "default");
    for (const char* id : {"pod", "crate", "acorn_chest", "golden_hive"}) {
        SCOPED_TRACE(id);
        auto c = data.container(id);
        ASSERT_NE(c, nullptr);
        // Follows the link from the container to its loot table, so a renamed table shows up here
        // with the container's id.
        EXPECT_NE(data.loot_table(c->loot_table), nullptr);
    }

    // Every weapon kind is represented, and every enemy tier the director picks.
    std::set<std::string> kinds, tiers;
    // The cast relies on the packaged records of this folder being WeaponDefs; the next line does
    // the same for enemies.
    for (const auto& d : data.all("weapons")) kinds.insert(static_cast<const fw::WeaponDef&>(*d).kind);
    for (const auto& d : data.all("enemies")) tiers.insert(static_cast<const fw::EnemyDef&>(*d).tier);
    for (const char* k :
         {"projectile", "boomerang", "lob", "area", "beam", "melee", "chain", "trail", "orbit", "aura", "summon"}) {
        EXPECT_TRUE(kinds.count(k)) << k;
    }
    for (const char* t : {"normal", "elite", "miniboss"}) EXPECT_TRUE(tiers.count(t)) << t;
    for (const char* map : {"meadow", "mushroom", "shore", "frost", "candy"})
        EXPECT_NE(data.biome(map), nullptr) << map;
}

}  // namespace
