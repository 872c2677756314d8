// The run snapshot: the run scene's export and import, and the Resume
// service that writes, deletes and offers it. Real Apps over the packaged
// catalogue, sharing one temporary user folder so a second App can resume.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "modes/modes.hpp"
#include "player/player.hpp"
#include "resume/resume.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace fs = std::filesystem;

namespace {

// Sixty of these steps make one second, so a call with 60 * 40 ticks plays forty seconds of the
// run.
constexpr double DT = 1.0 / 60.0;

// Gives each test a user folder named after the test and the process id, so two test processes do
// not share files. The App and the service can both be replaced inside a test while the folder
// stays.
class RunSnapshotTest : public ::testing::Test {
protected:
    // Clears the folder before use, so a snapshot left by an earlier process with the same id
    // cannot leak into the test.
    RunSnapshotTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        user = fs::temp_directory_path() / (std::string("fw_snap_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(user);
        fs::create_directories(user);
        app = make_app();
    }
    // The service was built on references and pointers into the App, so it has to go first. The
    // folder is removed last, when neither of them is left to use it.
    ~RunSnapshotTest() override {
        resume.reset();
        app.reset();
        fs::remove_all(user);
    }

    // Silences the log only while the App is built. The fixed seed on the App's own generator
    // makes whatever it draws repeat from one test run to the next.
    std::unique_ptr<fw::App> make_app() {
        fw::AppOptions o;
        o.headless = true;
        fw::set_log_echo(false);
        auto a = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, user));
        fw::set_log_echo(true);
        a->rng().seed(4242);
        return a;
    }

    // The arguments are set before the node joins the tree, because the tests expect the run to be
    // started from them by the time this returns. The tree takes ownership, so the returned
    // pointer dies with the node or the App. Null means the loaded scene is no RunScene, which
    // callers must assert against.
    fw::RunScene* open(fw::Var args) {
        auto node = app->scenes().load(fw::Main::RUN_SCENE);
        auto* scene = dynamic_cast<fw::RunScene*>(node.get());
        if (!scene) return nullptr;
        scene->args = args;
        app->tree().root()->add_child(std::move(node));
        return scene;
    }

    // Replaces an earlier service, so a reference returned by a previous call dangles afterwards.
    // The new one is built before the old one is destroyed.
    fw::Resume& make_resume() {
        resume = std::make_unique<fw::Resume>(app->events(), game(), app->files(), &app->data(), &app->translations());
        return *resume;
    }

    // Plays n steps without letting the run stall or end. Invulnerability is topped up before each
    // step so the hero outlives a long run, and waiting level-ups take their first choice. That is
    // a loop because one pick may leave another level-up waiting.
    void ticks(fw::RunScene& s, int n) {
        for (int i = 0; i < n; ++i) {
            if (fw::Player* p = s.player()) p->invuln_left = 1.0;
            while (game().state() == fw::Game::State::LEVELUP && game().choices.size() > 0)
                game().pick_levelup(game().choices.at(0));
            s.tick(DT);
        }
    }

    bool snapshot_exists() const { return fs::exists(user / fw::RunScene::SNAP_PATH); }
    // A failed ASSERT here only returns from this helper. It marks the test as failed, but the
    // caller goes on.
    void write_snapshot(const std::string& text) const {
        ASSERT_TRUE(app->files().write_user(fw::RunScene::SNAP_PATH, text));
    }

    // Looked up through the App on each call, so it follows a replaced App. A reference kept
    // across app.reset() would dangle.
    fw::Game& game() { return app->game(); }

    fs::path user;
    std::unique_ptr<fw::App> app;
    // Null until make_resume is called.
    std::unique_ptr<fw::Resume> resume;
};

// Fields whose saved values a resumed run must come back with.
const char* const KEPT[] = {
    "hero",  "map",     "mode",  "seed",   "stage",     "seeds",    "gold",     "gems",       "xp",      "xp_next",
    "level", "kills",   "score", "opened", "weapons",   "trinkets", "critters", "banished",   "rerolls", "banishes",
    "skips", "revives", "hp",    "pos",    "rng_state", "ev",       "picks",    "stage_time", "run_time"};

// Exports the run, rebuilds the App over the same folder and exports again. The two exports must
// agree, and so must the next random numbers, since equal fields alone would not show that the run
// goes on the same way.
TEST_F(RunSnapshotTest, ARunResumedFromItsSnapshotContinuesIdentically) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}, {"seed", fw::Var(int64_t{9137})}}));
    ASSERT_NE(s, nullptr);
    // Forty seconds of play, long enough for enemies to be on the field; the check below stops the
    // test if there are none.
    ticks(*s, 60 * 40);
    ASSERT_GT(s->enemy_count(), 0);
    // A build and counters the start-up would not give.
    game().grant("trinket", game().offer_pool("trinket").at(0).get("id").as_string());
    game().add_seeds(7);
    // A made-up id that play would not put there, so finding it after the load shows that the list
    // came from the file.
    game().banished.push_back(fw::Var("nobody"));
    // Leaves a pickup on the ground, so that the saved picks have something to hold.
    s->spawn_pickup("gold", s->player_pos() + fw::Vec2(50, 0), 3.0);
    // A fractional value that a double holds exactly, so the comparison also catches hit points
    // rounded to whole numbers.
    s->player()->hp = 41.5;
    // Something drew from the run's generator before the save.
    game().rng.next_u32();

    // Save and export come before the draws below. Each draw moves the generator on, so exporting
    // later would record a different rng_state from the one in the file.
    ASSERT_TRUE(s->save_snapshot());
    const fw::Var saved = s->export_state();
    std::vector<uint32_t> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(game().rng.next_u32());

    // A fresh App, as after the application was killed.
    app.reset();
    // The old App is already gone here, so nothing but the folder carries the run over.
    app = make_app();
    // Names another hero than the saved fox, so a load that listened to the arguments would fail
    // on "hero".
    s = open(fw::Var::dict({{"resume", fw::Var(true)}, {"hero", fw::Var("hedgehog")}}));
    ASSERT_NE(s, nullptr);
    // Exported before a single tick, so time, positions and the generator are still as loaded.
    const fw::Var restored = s->export_state();
    for (const char* key : KEPT) EXPECT_EQ(restored.get(key), saved.get(key)) << key;
    EXPECT_EQ(restored.get("conts").size(), saved.get("conts").size());

    // Enemies: same defs, places, hit points and flags, in spawn order.
    const fw::Var& a = saved.get("enemies");
    const fw::Var& b = restored.get("enemies");
    // Must stop the test on a mismatch, because the loop below indexes both lists by the length of
    // the saved one.
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b.at(i), a.at(i)) << i;

    std::vector<uint32_t> drawn;
    // These eight draws start from the restored state and have to repeat the eight made after the
    // save.
    for (int i = 0; i < 8; ++i) drawn.push_back(game().rng.next_u32());
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(game().state(), fw::Game::State::RUN);
}

// Nine seconds of play stay below the ten-second mark. Five paused seconds must not be added, so
// the timer still reads 9 and not 14, and one more second of play then brings the save.
TEST_F(RunSnapshotTest, OnlyPlayTimeCountsTowardTheTenSecondSave) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}}));
    ASSERT_NE(s, nullptr);
    fw::Resume& r = make_resume();
    for (int i = 0; i < 9; ++i) r.frame(1.0);
    EXPECT_FALSE(snapshot_exists());

    game().pause();
    for (int i = 0; i < 5; ++i) r.frame(1.0);
    EXPECT_FALSE(snapshot_exists());
    EXPECT_DOUBLE_EQ(r.save_timer(), 9.0);

    game().resume();
    // 9 + 1 reaches ten exactly, which is enough to write, and the timer starts again from zero.
    r.frame(1.0);
    EXPECT_TRUE(snapshot_exists());
    EXPECT_DOUBLE_EQ(r.save_timer(), 0.0);
}

// Runs thirty seconds, three times the save interval, and then calls every other way to save in
// turn. The popup count shows that the pause modal is not asked for either.
TEST_F(RunSnapshotTest, ACoopRunIsNeverWritten) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}, {"mode", fw::Var("coop")}}));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(game().mode, "coop");
    fw::Resume& r = make_resume();
    int popups = 0;
    app->events().popup_requested.connect([&](const std::string&, const fw::Var&) { ++popups; });
    for (int i = 0; i < 30; ++i) r.frame(1.0);
    r.save();
    r.on_app_paused();
    r.on_focus_lost();
    r.on_close_request();
    EXPECT_FALSE(snapshot_exists());
    EXPECT_EQ(popups, 0);
}

// Closing saves without a popup, since nobody is left to see it. Losing the focus saves and asks
// for "pause".
TEST_F(RunSnapshotTest, LeavingTheForegroundSavesAndOnlyAPauseOrFocusLossAsksForThePauseModal) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}}));
    ASSERT_NE(s, nullptr);
    fw::Resume& r = make_resume();
    std::vector<std::string> popups;
    app->events().popup_requested.connect([&](const std::string& k, const fw::Var&) { popups.push_back(k); });

    r.on_close_request();
    EXPECT_TRUE(snapshot_exists());
    EXPECT_TRUE(popups.empty());

    // Without this the file from the close request would satisfy the next check, even if losing
    // the focus wrote nothing.
    r.clear();
    r.on_focus_lost();
    EXPECT_TRUE(snapshot_exists());
    EXPECT_EQ(popups, std::vector<std::string>{"pause"});

    // A modal already open is not covered by another.
    r.modal_open = [] { return true; };
    r.on_app_paused();
    // Still the one popup from the lost focus: the open modal held back a second.
    EXPECT_EQ(popups.size(), 1u);
}

TEST_F(RunSnapshotTest, TheSnapshotIsDeletedWhenTheRunEnds) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}}));
    ASSERT_NE(s, nullptr);
    // Nothing is called on the service here. It only has to exist, as it reacts to the end of the
    // run by itself.
    make_resume();
    for (const char* outcome : {"death", "win"}) {
        // The first pass finds the run opened above. The second finds it ended by "death" and
        // needs a new one before it can save.
        if (game().state() != fw::Game::State::RUN) game().start_run("fox", "solo", 5);
        ASSERT_TRUE(s->save_snapshot());
        // Makes sure there is a file to delete, or the check after end_run would pass for nothing.
        ASSERT_TRUE(snapshot_exists());
        game().end_run(outcome);
        EXPECT_FALSE(snapshot_exists()) << outcome;
    }
}

// Each text is tried twice: first by a run scene told to resume, which must fall back to hedgehog
// and seed 77, then by the start-up check, which must delete the file without a prompt.
TEST_F(RunSnapshotTest, AnUnusableSnapshotStartsTheRunFromTheArgumentsAndIsDeletedAtStartUp) {
    const std::string files[] = {
        "{not json",
        "[1, 2, 3]",
        R"({"hero": 5, "seed": "x"})",
        R"({"hero": "", "stage": 3})",
        R"({"hero": "fox", "mode": "coop", "seed": 12})",
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        write_snapshot(text);
        fw::RunScene* s = open(
            fw::Var::dict({{"resume", fw::Var(true)}, {"hero", fw::Var("hedgehog")}, {"seed", fw::Var(int64_t{77})}}));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(game().hero_id, "hedgehog");
        EXPECT_EQ(game().mode, "solo");
        EXPECT_EQ(game().run_seed, 77);
        // One of the texts asks for stage 3, so a load that kept parts of a refused file would
        // show here.
        EXPECT_EQ(game().stage, 1);
        // queue_free only marks the scene; the flush below removes it, so that the next pass does
        // not open a second run beside this one.
        s->queue_free();
        game().end_run("quit");
        app->tree().flush();

        // Written again, so the start-up check has a file to judge whatever the run scene did with
        // the first.
        write_snapshot(text);
        fw::Resume& r = make_resume();
        // One frame as long as the whole delay, so the check happens within this call.
        r.frame(fw::Resume::CHECK_DELAY);
        EXPECT_FALSE(r.prompt_open());
        EXPECT_FALSE(snapshot_exists());
    }
}

// Collects warnings and keeps them off the console.
struct Warnings {
    Warnings() {
        fw::set_log_echo(false);
        // The observer holds a pointer to this object, so a Warnings must stay where it was built
        // until its destructor has run.
        handle = fw::add_log_observer([this](fw::LogLevel level, std::string_view m) {
            if (level == fw::LogLevel::WARNING) seen.emplace_back(m);
        });
    }
    // Unregisters first, so that no later message reaches a destroyed object.
    ~Warnings() {
        fw::remove_log_observer(handle);
        fw::set_log_echo(true);
    }
    bool any(std::string_view part) const {
        for (const std::string& w : seen)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> seen;
    int handle = 0;
};

// All the texts are valid JSON with a known hero, and each breaks a limit: negative, too large,
// zero where at least one is needed, or a fraction for a count. One such number refuses the whole
// file, so not even the fox is kept.
TEST_F(RunSnapshotTest, ASnapshotWithANumberOutOfRangeIsRefusedAndDiscardedWithAWarning) {
    const char* const cases[] = {
        R"({"hero": "fox", "gold": -5})",
        R"({"hero": "fox", "gold": 1e300})",
        R"({"hero": "fox", "seed": 1e300})",
        R"({"hero": "fox", "stage": 9e18})",
        R"({"hero": "fox", "level": 0})",
        R"({"hero": "fox", "xp_next": 0, "xp": 1e15})",
        R"({"hero": "fox", "kills": 2.5})",
        R"({"hero": "fox", "run_time": -1})",
        R"({"hero": "fox", "weapons": {"sword": 1e12}})",
        R"({"hero": "fox", "pos": [1e300, 0]})",
        R"({"hero": "fox", "enemies": [["slime", 1, 2, 3, 1e20]]})",
        R"({"hero": "fox", "picks": [["gold", 1, 2, -7]]})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        {
            // This collector ends with its block. The start-up check below gets a new one, so the
            // first warning cannot stand in for the second.
            Warnings w;
            write_snapshot(text);
            fw::RunScene* s = open(fw::Var::dict(
                {{"resume", fw::Var(true)}, {"hero", fw::Var("hedgehog")}, {"seed", fw::Var(int64_t{77})}}));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(game().hero_id, "hedgehog");
            EXPECT_EQ(game().run_seed, 77);
            EXPECT_EQ(game().gold, 0);
            EXPECT_EQ(game().level, 1);
            // Opening the scene has already removed the refused file, which is why the text is
            // written again for the second half.
            EXPECT_FALSE(snapshot_exists());
            EXPECT_TRUE(w.any("cannot be resumed"));
            s->queue_free();
            game().end_run("quit");
            app->tree().flush();
        }
        Warnings w;
        write_snapshot(text);
        fw::Resume& r = make_resume();
        r.frame(fw::Resume::CHECK_DELAY);
        EXPECT_FALSE(r.prompt_open());
        EXPECT_FALSE(snapshot_exists());
        EXPECT_TRUE(w.any("cannot be resumed"));
    }
}

// Two failures in a row give one warning. A write that succeeds arms the warning again, so the
// third failure brings the count to two.
TEST_F(RunSnapshotTest, AFailedSnapshotWriteIsSaidOnceUntilAWriteGoesThrough) {
    fw::RunScene* s = open(fw::Var::dict({{"hero", fw::Var("fox")}}));
    ASSERT_NE(s, nullptr);
    // A folder where the temporary file should go: nothing can be written.
    const fs::path blocker = user / (std::string(fw::RunScene::SNAP_PATH) + ".tmp");
    // The child folder keeps the blocker from being empty, so a plain remove cannot clear it out
    // of the way.
    auto block = [&] { fs::create_directories(blocker / "x"); };
    block();
    Warnings w;
    EXPECT_FALSE(s->save_snapshot());
    EXPECT_FALSE(s->save_snapshot());
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_NE(w.seen[0].find("could not write run_snapshot.json"), std::string::npos);

    fs::remove_all(blocker);
    EXPECT_TRUE(s->save_snapshot());
    block();
    EXPECT_FALSE(s->save_snapshot());
    EXPECT_EQ(w.seen.size(), 2u);
    EXPECT_TRUE(snapshot_exists());  // the last good snapshot stays
}

// An unknown hero does not refuse the file, unlike a number out of range: the gold of 55 is still
// restored. No hero is passed in the arguments, so hedgehog is the default here.
TEST_F(RunSnapshotTest, ASnapshotNamingAnUnknownHeroResumesWithTheDefaultHero) {
    Warnings w;
    write_snapshot(R"({"hero": "nobody", "seed": 31, "stage": 2, "gold": 55})");
    fw::RunScene* s = open(fw::Var::dict({{"resume", fw::Var(true)}}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(game().hero_id, "hedgehog");
    EXPECT_NE(s->player(), nullptr);
    EXPECT_EQ(game().gold, 55);
    EXPECT_TRUE(w.any("\"nobody\""));
}

// Values of the wrong shape are dropped one by one. "many" leaves the kills at 0, and the unknown
// enemy and the bare 7 add no enemies, while seed, stage and gold still load.
TEST_F(RunSnapshotTest, AWellTypedSnapshotMissingFieldsRestoresWhatItHas) {
    write_snapshot(
        R"({"hero": "fox", "seed": 31, "stage": 2, "kills": "many", "gold": 55, "enemies": [["nobody", 1, 2, 3, 0], 7], "pos": [10]})");
    fw::RunScene* s = open(fw::Var::dict({{"resume", fw::Var(true)}}));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(game().hero_id, "fox");
    EXPECT_EQ(game().run_seed, 31);
    EXPECT_EQ(game().stage, 2);
    EXPECT_EQ(game().gold, 55);
    EXPECT_EQ(game().kills, 0);
    EXPECT_EQ(s->enemy_count(), 0);
}

// Each enemy row holds the def, the place, the hit points and the flags. Flag 1 must come back as
// the director's boss, 2 as its miniboss, and 0 as a plain enemy.
TEST_F(RunSnapshotTest, ARestoredBossAndMinibossAreTheStagesOwnAgain) {
    // Only flags survive in the file; the director must still wait for their
    // defeat, or a last stage whose boss came before the save could never end.
    write_snapshot(R"({"hero": "fox", "seed": 31, "stage": 5, "stage_time": 10,
        "enemies": [["grumble", 50, 0, 5, 0], ["capmother", 80, 0, 400, 2], ["brambleking", 120, 0, 900, 1]]})");
    std::vector<std::string> announced;
    // Connected before the scene opens, so announcements made during the load are not missed.
    app->events().boss_spawned.connect([&](const std::string& def, int64_t) { announced.push_back(def); });
    fw::RunScene* s = open(fw::Var::dict({{"resume", fw::Var(true)}}));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->enemy_count(), 3);

    fw::SpawnDirector& d = s->director();
    ASSERT_GT(d.boss_id(), 0);
    ASSERT_GT(d.miniboss_id(), 0);
    EXPECT_EQ(s->entity_def(static_cast<int32_t>(d.boss_id()))->id, "brambleking");
    EXPECT_EQ(s->entity_def(static_cast<int32_t>(d.miniboss_id()))->id, "capmother");
    // Each brain announces its own record once, the miniboss too; the
    // director's own announcement of its boss then finds it already made.
    EXPECT_EQ(announced, (std::vector<std::string>{"capmother", "brambleking"}));

    // Past the stage's time the boss still holds the stage open; its death ends it.
    game().stage_time = 1e6;
    EXPECT_FALSE(d.stage_over());
    // The test despawns the boss and tells the director itself. The miniboss is never removed, yet
    // the stage is over.
    s->despawn(static_cast<int32_t>(d.boss_id()));
    d.on_enemy_removed(d.boss_id(), fw::EnemyState::FLAG_BOSS, "brambleking");
    EXPECT_TRUE(d.stage_over());
}

TEST_F(RunSnapshotTest, TheStartUpCheckOffersAnUnfinishedRunAndItsButtonsAct) {
    const std::string text = R"({"hero": "fox", "mode": "solo", "stage": 3, "run_time": 754.2, "kills": 120})";
    write_snapshot(text);
    fw::Resume& r = make_resume();
    r.frame(1.0);
    EXPECT_FALSE(r.prompt_open());
    // Brings the total to 1.6 seconds, past the delay that the first second alone did not reach.
    r.frame(0.6);
    ASSERT_TRUE(r.prompt_open());
    EXPECT_EQ(r.prompt_title(), "Unfinished run");
    // 754.2 seconds are 12 minutes and 34 seconds, with the fraction dropped. The escaped bytes
    // are the UTF-8 middle dot.
    EXPECT_NE(r.prompt_line().find("Stage 3  \xC2\xB7  12:34  \xC2\xB7  120 kills"), std::string::npos)
        << r.prompt_line();

    // Discard deletes the file.
    r.discard();
    EXPECT_FALSE(r.prompt_open());
    EXPECT_FALSE(snapshot_exists());

    // Resume asks for the run screen with the resume flag and keeps the file.
    write_snapshot(text);
    // A new service, because the start-up check of the first one is spent. It also leaves r
    // dangling, so the lines below go through the resume member.
    make_resume().frame(2.0);
    ASSERT_TRUE(resume->prompt_open());
    std::string screen;
    fw::Var args;
    app->events().navigate.connect([&](const std::string& sc, const fw::Var& a) { screen = sc, args = a; },
                                   fw::CONNECT_FIRST);
    resume->accept();
    EXPECT_FALSE(resume->prompt_open());
    EXPECT_EQ(screen, "run");
    EXPECT_TRUE(args.get("resume").as_bool());
    EXPECT_TRUE(snapshot_exists());
}

}  // namespace
