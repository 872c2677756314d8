/*
 * Drives the codex through game events and reads the result back from the profile. Weapon, trinket
 * and critter events mark item ids as seen, a run's start marks its hero, and a run's end adds a
 * record to the history. The codex works on the save and clock of the base fixture, so start()
 * must run before a test emits anything. The record builder is static and is checked without a
 * codex.
 */
#include "meta/codex.hpp"

#include <gtest/gtest.h>

#include <string>

#include "meta_fixture.hpp"

namespace fw::meta_test {
namespace {

class CodexRecorder : public MetaFixture {
protected:
    // boot() comes first because the codex is built on the save it creates. The clock is read
    // through the fixture's now, so a test can move time later.
    void start() {
        boot();
        codex = std::make_unique<Codex>(events, *save, nullptr, [this] { return now; });
    }
    // The codex goes first, while the save and events it was built on still exist.
    ~CodexRecorder() override { codex.reset(); }
    std::unique_ptr<Codex> codex;
};

TEST_F(CodexRecorder, MarksWhatWasHeldAndTheHeroesThatStarted) {
    start();
    events.weapon_added.emit("acorn", 1);
    events.weapon_evolved.emit("acorn", "oak_cannon");
    events.trinket_added.emit("pebble", 1);
    events.critter_added.emit("frog");
    events.critter_added.emit("");  // an empty id is ignored
    events.run_started.emit("fox", "solo", 9);
    EXPECT_EQ(profile().get("seen_items"),
              Var::dict({{"acorn", true}, {"oak_cannon", true}, {"pebble", true}, {"frog", true}}));
    EXPECT_EQ(profile().get("codex_heroes"), Var::dict({{"fox", true}}));

    // Marking twice changes nothing and leaves the profile clean.
    save->save_profile();
    // The save just before cleared the dirty flag, so a needless write by this repeat would show.
    codex->see_item("acorn");
    EXPECT_FALSE(save->is_dirty());
}

TEST_F(CodexRecorder, RunRecordsTakeTheirFieldsWithFallbacks) {
    // When both spellings are present, time_s wins over time (125.5, not 3) and win over won
    // (false in the third case). A time that is not a number counts as 0, and a missing mode as
    // "solo".
    const struct {
        const char* result;
        double time;
        bool win;
        const char* mode;
    } cases[] = {
        {R"({"time_s": 125.5, "time": 3, "win": true})", 125.5, true, "solo"},
        {R"({"time": 80, "won": true, "mode": "daily"})", 80.0, true, "daily"},
        {R"({"won": true, "win": false})", 0.0, false, "solo"},
        {R"({"time": "long"})", 0.0, false, "solo"},
    };
    for (const auto& c : cases) {
        const Var r = Codex::run_record(json(c.result), 1234, Var::dict({{"acorn", 2}, {"spoon", 1}}));
        EXPECT_DOUBLE_EQ(r.get("time").as_real(), c.time) << c.result;
        EXPECT_EQ(r.get("win").as_bool(), c.win) << c.result;
        EXPECT_EQ(r.get("mode").as_string(), c.mode) << c.result;
        EXPECT_EQ(r.get("t").as_int(), 1234);
        EXPECT_EQ(r.get("hero").as_string(), "");
        EXPECT_EQ(r.get("stage").as_int(), 0);
        // The ids are kept in order and the levels 2 and 1 are dropped.
        EXPECT_EQ(r.get("weapons"), Var::array({"acorn", "spoon"}));
    }
}

TEST_F(CodexRecorder, TheFiftyFirstRunDropsTheOldestAndTheHistoryIsWrittenAtOnce) {
    start();
    for (int i = 1; i <= 51; ++i) {
        now = SATURDAY_NOON + i;
        events.run_ended.emit(Var::dict({{"stage", i}, {"hero", "fox"}}));
    }
    const Var history = profile().get("run_history");
    ASSERT_EQ(history.size(), Codex::HISTORY_MAX);
    EXPECT_EQ(history.at(0).get("stage").as_int(), 51);
    EXPECT_EQ(history.at(0).get("t").as_int(), SATURDAY_NOON + 51);
    // Newest first: stage 51 sits at index 0 and stage 2 at index 49, so stage 1 was pushed out.
    EXPECT_EQ(history.at(49).get("stage").as_int(), 2);
    EXPECT_FALSE(save->is_dirty());
}

}  // namespace
}  // namespace fw::meta_test
