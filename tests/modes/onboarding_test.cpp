/*
 * Drives Onboarding on top of the modes fixture, with a scripted network client in place of a
 * server. SetUp writes one map and boots the game; start_funnel then builds the funnel, so
 * whatever a test puts into the save before that call is the player the funnel meets. Runs and bus
 * events become steps in the record's pending list, and flush moves them out in batches. The tests
 * read that list back, along with difficulty and health figures sampled in the middle of a run.
 */
#include "modes/onboarding.hpp"

#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/stats.hpp"
#include "meta/meta.hpp"
#include "modes_fixture.hpp"
#include "support/scripted_calls.hpp"

namespace fw::modes_test {
namespace {

class OnboardingTest : public ModesFixture {
protected:
    // The map file has to exist before boot, which loads the mode data and generates the meadow
    // stages from it.
    void SetUp() override {
        write("modes/maps.json",
              R"([{"id": "meadow", "name_key": "MAP_MEADOW", "order": 1, "boss": "king", "minibosses": ["a", "b"]}])");
        boot();
        toasts_conn = events.toast.connect([this](const std::string& t) { toasts.push_back(t); });
    }
    // Destroys the funnel while the fixture services it was built on still exist.
    void TearDown() override { funnel.reset(); }

    // Builds and launches the funnel as at program start. For a new player who is offline this
    // leaves one pending step, first_launch, which the counts in the tests below include.
    void start_funnel() {
        Onboarding::Services s{events, *save, *game, *data, *modes, &calls, {}, {}};
        // The clock reads the member at call time, so it follows a later change to now.
        s.clock = [this] { return now; };
        // Only frog has a display name here; another id comes back unchanged. The gift toast takes
        // its "Frog" from this.
        s.hero_name = [](std::string_view id) { return id == "frog" ? std::string("Frog") : std::string(id); };
        funnel = std::make_unique<Onboarding>(std::move(s));
        funnel->start();
        funnel->launched();
    }
    Var rec() { return funnel->record(); }
    // Lists pending steps in the order they were recorded. Delivered steps are gone from it, so
    // tests that compare ids stay offline or hold the call.
    std::vector<std::string> step_ids() {
        std::vector<std::string> out;
        for (const Var& r : rec().get("pending").as_array()) out.push_back(r.get("step").as_string());
        return out;
    }
    // Gives 1.0 for a miniboss entry without a scale and -1 for a stage without such an entry, so
    // a missing miniboss can't pass as an untuned one.
    double miniboss_scale() const {
        for (const Var& e : stage("meadow_s1")->timeline.as_array())
            if (e.get("type").as_string() == "miniboss") return e.get("params").get("hp_scale").as_real(1.0);
        return -1.0;
    }
    // Divides the running hero's max_hp by that of freshly built hedgehog stats, so 1.0 means no
    // boost. It holds only for runs played with the hedgehog, as run() does.
    double hp_factor() const {
        return game->stats->get_stat("max_hp", 0.0) / meta->build_player_stats("hedgehog")->get_stat("max_hp", 1.0);
    }
    // Plays one complete run. The sample is taken between start and end because the tuning belongs
    // to the running game and modes->active is emptied when the run ends. The hand-made result is
    // emitted first, and it is the one whose values reach the step's props.
    void run(const char* mode = "solo", Var result = Var::dict({{"stage", 2}, {"won", false}, {"time_s", 95.6}})) {
        game->map_id = "meadow";
        game->start_run("hedgehog", mode, 5);
        observed.push_back(
            {miniboss_scale(), hp_factor(), stage("meadow_s1")->difficulty, modes->active.get("mode").as_string()});
        events.run_ended.emit(result);
        game->end_run("death");
    }
    struct Tune {
        double mb, hp, difficulty;
        std::string mode;
    };

    test::ScriptedCalls calls;
    std::unique_ptr<Onboarding> funnel;
    std::vector<std::string> toasts;
    std::vector<Tune> observed;
    Connection toasts_conn;
};

// The boosts shrink from run to run: miniboss health 0.5 then 0.35, hero health 1.5 then 1.25, and
// both are plain from the third run on. The gift comes at the end of the third counted run.
TEST_F(OnboardingTest, FirstThreeRunsTunedCountedAndGiftAHero) {
    // Offline, the steps stay in the pending list, where step_ids can see them.
    calls.online = false;
    start_funnel();
    const double plain = stage("meadow_s1")->difficulty;
    // Run 1 is the tutorial run here: the difficulty stays.
    run();
    finish_tutorial();
    run();
    run();
    run("coop");  // neither counted nor tuned
    run();
    ASSERT_EQ(observed.size(), 5u);
    EXPECT_EQ(observed[0].mode, "tutorial");
    EXPECT_DOUBLE_EQ(observed[0].mb, 0.5);
    EXPECT_NEAR(observed[0].hp, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(observed[0].difficulty, plain);
    EXPECT_DOUBLE_EQ(observed[1].mb, 0.35);
    EXPECT_NEAR(observed[1].hp, 1.25, 1e-9);
    EXPECT_DOUBLE_EQ(observed[1].difficulty, plain);
    // Index 2 is the third solo run, 3 the coop run and 4 the fourth solo run.
    for (int i : {2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(observed[i].mb, 1.0);
        EXPECT_NEAR(observed[i].hp, 1.0, 1e-9);
    }
    EXPECT_EQ(rec().get("runs").as_int(), 4);
    EXPECT_TRUE(save->is_hero_unlocked("frog"));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "New hero unlocked: Frog!");
    EXPECT_EQ(step_ids(), (std::vector<std::string>{"first_launch", "first_run_start", "first_run_end",
                                                    "second_run_end", "third_run_end", "hero2_unlocked"}));
    // Index 2 is first_run_end. Its time is cut, not rounded: 95.6 becomes 95.
    const Var end1 = rec().get("pending").at(2).get("props");
    EXPECT_EQ(end1, json(R"({"stage": 2, "won": false, "time": 95})"));
    // The steps were written to disk at once.
    EXPECT_FALSE(save->is_dirty());
}

TEST_F(OnboardingTest, VeryFirstNonTutorialRunEasesTheFirstStage) {
    // Finished before the first run, so run 1 is an ordinary one and the difficulty ease applies.
    finish_tutorial();
    start_funnel();
    // Read before the first start, because that start already changes the stage.
    const double plain = stage("meadow_s1")->difficulty;
    run();
    EXPECT_NEAR(observed[0].difficulty, plain * 0.6, 1e-9);
    // Modes regenerates the stages at the next start: the ease is gone.
    run();
    EXPECT_DOUBLE_EQ(observed[1].difficulty, plain);
}

// Owning the frog does not by itself make a veteran, as the next test shows; the saved run count
// is needed too.
TEST_F(OnboardingTest, VeteranNeitherMeasuredNorTuned) {
    save->stat_inc("runs", 3);
    save->unlock_hero("frog");
    start_funnel();
    EXPECT_FALSE(funnel->is_new_player());
    for (int i = 0; i < 3; ++i) run();
    // An empty pending list could also mean that a batch went out, so the steps record is checked
    // as well.
    EXPECT_TRUE(rec().get("pending").empty());
    EXPECT_TRUE(rec().get("steps").empty());
    EXPECT_DOUBLE_EQ(observed[0].mb, 1.0);
    EXPECT_NEAR(observed[0].hp, 1.0, 1e-9);
    EXPECT_TRUE(toasts.empty());
}

// The third run is still recorded, but neither the hero2_unlocked step nor the toast follows it.
TEST_F(OnboardingTest, FrogAlreadyOwnedIsNotGiftedAgain) {
    save->unlock_hero("frog");
    calls.online = false;
    start_funnel();
    for (int i = 0; i < 3; ++i) run();
    EXPECT_EQ(step_ids().back(), "third_run_end");
    EXPECT_TRUE(toasts.empty());
}

TEST_F(OnboardingTest, FortyFiveStepsGoAsFortyThenFive) {
    calls.online = false;
    start_funnel();
    // 44 steps plus first_launch make 45, five more than one batch carries.
    for (int i = 0; i < 44; ++i) funnel->step(format("tutorial_%d", i));
    ASSERT_EQ(rec().get("pending").size(), 45u);
    calls.online = true;
    // One scripted answer for each of the two calls expected. They resolve at once, so the checks
    // can directly follow the detached flush.
    calls.answer("ftue_steps", Var::dict());
    calls.answer("ftue_steps", Var::dict());
    funnel->flush().detach();
    // One flush sends one batch and does not go on to the remaining five.
    ASSERT_EQ(calls.count("ftue_steps"), 1u);
    EXPECT_EQ(calls.calls[0].payload.get("steps").size(), 40u);
    EXPECT_EQ(rec().get("pending").size(), 5u);
    funnel->flush().detach();
    EXPECT_EQ(calls.calls[1].payload.get("steps").size(), 5u);
    EXPECT_TRUE(rec().get("pending").empty());
    funnel->flush().detach();  // nothing pending: no call
    EXPECT_EQ(calls.count("ftue_steps"), 2u);
}

TEST_F(OnboardingTest, FailedAndConcurrentFlushesKeepTheSteps) {
    // Launching offline keeps first_launch from being sent before the failing call is scripted.
    calls.online = false;
    start_funnel();
    calls.online = true;
    calls.fail("ftue_steps");
    funnel->flush().detach();
    EXPECT_EQ(rec().get("pending").size(), 1u);

    // Leaves the next call unanswered until release, which keeps the flush in progress.
    calls.hold("ftue_steps");
    funnel->flush().detach();
    EXPECT_TRUE(funnel->flushing());
    funnel->flush().detach();  // a second flush while one waits sends nothing
    // A step recorded meanwhile triggers no flush either and stays pending.
    funnel->step("tutorial_move");
    // The two calls are the failed one and the held one.
    EXPECT_EQ(calls.count("ftue_steps"), 2u);
    // Success removes just what the batch carried: first_launch goes, while tutorial_move,
    // recorded later, remains.
    calls.release(0, Var::dict());
    EXPECT_FALSE(funnel->flushing());
    EXPECT_EQ(step_ids(), std::vector<std::string>{"tutorial_move"});
}

TEST_F(OnboardingTest, ProfileReplacedMidFlushLosesNothingNew) {
    calls.online = false;
    start_funnel();
    funnel->step("tutorial_move");
    calls.online = true;
    calls.hold("ftue_steps");
    funnel->flush().detach();
    // A cloud pull replaces the pending list while the batch is out: one of
    // the sent records and two the server never saw.
    Var p = save->profile();
    // The batch held first_launch and tutorial_move. The copy of tutorial_move is a separate
    // object, so sent records have to be recognised by content. Dropping the first two entries by
    // count would lose other_a.
    Var pending =
        Var::array({json(R"({"step": "other_a", "t": 1, "props": {}})"), rec().get("pending").at(1).deep_copy(),
                    json(R"({"step": "other_b", "t": 2, "props": {}})")});
    p["onboarding"]["pending"] = pending;
    calls.release(0, Var::dict());
    EXPECT_EQ(step_ids(), (std::vector<std::string>{"other_a", "other_b"}));
}

TEST_F(OnboardingTest, StepsFromTheBus) {
    calls.online = false;
    start_funnel();
    events.tutorial_step.emit("skip");
    events.level_up.emit(2);
    // The second level-up adds nothing, as first_level_up is recorded once.
    events.level_up.emit(3);
    events.navigate.emit("shop", Var::dict());
    game->map_id = "meadow";
    // Started directly instead of through run(), because the stage and miniboss events below need
    // a run that is still open.
    game->start_run("hedgehog", "solo", 1);
    events.stage_started.emit(2);
    events.miniboss_defeated.emit("a");  // run 1: not the run-2 step
    EXPECT_EQ(step_ids(), (std::vector<std::string>{"first_launch", "tutorial_skip", "first_level_up",
                                                    "first_shop_view", "first_run_start", "run1_stage2"}));
    funnel->age_gate_found(false);
    funnel->age_reported();
    funnel->age_reported();
    EXPECT_EQ(step_ids().back(), "age_gate");
}

}  // namespace
}  // namespace fw::modes_test
