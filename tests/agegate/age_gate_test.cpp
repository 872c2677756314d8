/*
 * Pins the age rule to a fixed current year of 2026 and checks how a typed, set or stored birth
 * year becomes a child status. The gates in one fixture test share a temporary user folder, so a
 * second make() acts as a restart that reads what the first gate left behind.
 */
#include "agegate/age_gate.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/config_file.hpp"
#include "engine/io/files.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

constexpr int YEAR = 2026;

class AgeGateTest : public ::testing::Test {
protected:
    // Replaces the gate of an earlier call and destroys it, so a reference from the previous
    // make() must not be used again.
    AgeGate& make() {
        AgeGate::Options o;
        o.current_year = [] { return YEAR; };
        o.apply_age = [this](bool child) { applied.push_back(child); };
        gate = std::make_unique<AgeGate>(files, o);
        gate->start();
        return *gate;
    }
    void store(int64_t year) {
        ConfigFile f;
        f.set_value(AgeGate::SECTION, AgeGate::KEY, Var(year));
        ASSERT_TRUE(f.save(folder.user() / AgeGate::RECORD_FILE));
    }
    test::TestFolder folder{"fw_agegate"};
    Files files{folder.root(), folder.user()};
    std::unique_ptr<AgeGate> gate;
    std::vector<bool> applied;
};

TEST_F(AgeGateTest, NoYearIsAChild) {
    AgeGate& g = make();
    EXPECT_FALSE(g.known());
    EXPECT_TRUE(g.is_child());
    EXPECT_EQ(g.age(), -1);
    // Headless: no prompt, still a child.
    EXPECT_FALSE(g.show_prompt_if_needed());
    EXPECT_TRUE(g.is_child());
}

TEST_F(AgeGateTest, ChildStatusByCalendarYear) {
    AgeGate& g = make();
    std::vector<bool> heard;
    g.age_set.connect([&](bool child) { heard.push_back(child); });
    ASSERT_TRUE(g.set_birth_year(YEAR - 12));
    EXPECT_TRUE(g.is_child());
    // Only the calendar year counts: 2026 - 2013 = 13 is the first age that is no child, while
    // 2014 gives 12.
    ASSERT_TRUE(g.set_birth_year(YEAR - 13));
    EXPECT_FALSE(g.is_child());
    EXPECT_EQ(g.age(), 13);
    ASSERT_TRUE(g.set_birth_year(YEAR));
    EXPECT_EQ(g.age(), 0);
    EXPECT_TRUE(g.is_child());
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));
    // Equal lists also show that start() without a stored year does not call apply_age; such a
    // call would add an extra first entry.
    EXPECT_EQ(applied, heard);
    // Kept on the device.
    AgeGate& again = make();
    EXPECT_EQ(again.birth_year(), YEAR);
}

TEST(AgeGateRule, FieldAcceptsOnlyAPlausibleWholeYear) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2026", true},  {"1907", true},  {"1906", false}, {"2027", false}, {"", false},
        {"19a0", false}, {"-200", false}, {" 199", false}, {"0", false},    {"+199", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AgeGate::accepts_text(c.text, YEAR), c.ok) << c.text;
}

TEST_F(AgeGateTest, AbsurdStoredYearCountsAsNone) {
    for (int64_t year : {int64_t{YEAR + 1}, int64_t{YEAR - 120}, int64_t{-5}, int64_t{99999999999}}) {
        store(year);
        AgeGate& g = make();
        EXPECT_FALSE(g.known()) << year;
        EXPECT_TRUE(g.is_child()) << year;
    }
    // The limit is 119 years: 1907 is still accepted, 1906 is not.
    store(YEAR - 119);
    EXPECT_TRUE(make().known());
    ASSERT_TRUE(files.write_user(AgeGate::RECORD_FILE, "garbage\n[age]\nbirth_year = \"1990\"\n"));
    EXPECT_FALSE(make().known());
}

TEST_F(AgeGateTest, UnwritableRecordKeepsTheYearForThisRun) {
    // A non-empty folder at the record's own path makes the save fail.
    std::filesystem::create_directories(folder.user() / AgeGate::RECORD_FILE / "blocked");
    AgeGate& g = make();
    EXPECT_FALSE(g.set_birth_year(YEAR + 1));
    ASSERT_TRUE(g.set_birth_year(1990));
    EXPECT_FALSE(g.is_child());
    // Nothing reached the disk, so a new gate starts without a year.
    EXPECT_FALSE(make().known());
}

}  // namespace
}  // namespace fw
