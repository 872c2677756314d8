/*
 * Checks timers and tweens, both alone and driven by the scene tree. In the tree tests, Rig feeds
 * fixed frames to the main loop, which advances the tree, and the timers and tweens report back
 * through lambdas that write to locals of the test. The step tests need no tree: they call
 * custom_step by hand, so each expected value follows from the sum of the steps so far. Pause and
 * time scale are set on the tree and stay in force until changed, so the order of the stages
 * within a test matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/main_loop.hpp"
#include "engine/core/vec2.hpp"
#include "engine/scene/easing.hpp"
#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/scene/timer.hpp"
#include "engine/scene/tween.hpp"

namespace {

using fw::MainLoop;
using fw::Node;
using fw::SceneTree;
using fw::Tween;

constexpr double FRAME = 1.0 / 60.0;

// The loop is built from the tree, so the tree must be declared first: members are constructed in
// that order and destroyed in reverse.
struct Rig {
    SceneTree tree;
    MainLoop loop{tree};
    void run_seconds(double seconds) {
        // Adding 0.5 rounds to the nearest frame, as a quotient just under a whole number would
        // otherwise lose one. 0.51 s is 30.6 frames and runs 31.
        int frames = static_cast<int>(seconds / FRAME + 0.5);
        for (int i = 0; i < frames; ++i) loop.iteration(FRAME);
    }
};

TEST(TimerTree, GameTimeRealTimeAndPause) {
    struct Case {
        const char* what;
        bool process_always;
        bool in_physics;
        bool ignore_scale;
        double scale;
        bool paused;
        double fires_after;  // real seconds, or < 0 for never within 3 s
    };
    // Game time needs 1.0 / scale real seconds, hence 2.0 at half speed, while a timer that
    // ignores the scale stays at 1.0.
    const Case cases[] = {
        {"game time", true, false, false, 1.0, false, 1.0},
        {"game time, half speed", true, false, false, 0.5, false, 2.0},
        {"real time, half speed", true, false, true, 0.5, false, 1.0},
        {"physics, half speed", true, true, false, 0.5, false, 2.0},
        {"physics real time, half speed", true, true, true, 0.5, false, 1.0},
        {"paused, keeps running", true, false, false, 1.0, true, 1.0},
        {"paused, pausable", false, false, false, 1.0, true, -1.0},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps the pause, the scale and old timers from leaking into the
        // next one.
        Rig rig;
        rig.tree.set_time_scale_effects(c.scale);
        rig.tree.set_pause(c.paused);
        auto timer = rig.tree.create_timer(1.0, c.process_always, c.in_physics, c.ignore_scale);
        double fired_at = -1.0;
        // process_time serves as the real clock here: at half speed it is expected to read 2.0
        // when a one-second timer fires.
        timer->timeout.connect([&] { fired_at = rig.tree.process_time(); });
        // 180 frames are the 3 seconds after which a row counts as never firing. The loop ends
        // early once fired_at is set.
        for (int i = 0; i < 180 && fired_at < 0.0; ++i) rig.loop.iteration(FRAME);
        if (c.fires_after < 0.0) {
            EXPECT_LT(fired_at, 0.0) << c.what;
            EXPECT_DOUBLE_EQ(timer->time_left(), 1.0) << c.what;
        } else {
            // Time moves in whole frames, so the firing can only be pinned down to about a frame.
            EXPECT_NEAR(fired_at, c.fires_after, 1.5 * FRAME) << c.what;
        }
    }
}

TEST(TimerNode, RepeatsOneShotAndAutostart) {
    Rig rig;
    auto* repeat = rig.tree.root()->add_child(std::make_unique<fw::Timer>("repeat"));
    auto* once = rig.tree.root()->add_child(std::make_unique<fw::Timer>("once"));
    int repeats = 0, onces = 0;
    repeat->timeout.connect([&] { ++repeats; });
    once->timeout.connect([&] { ++onces; });
    EXPECT_TRUE(repeat->is_stopped());
    repeat->start(0.25);
    once->set_one_shot(true);
    once->start(0.5);
    EXPECT_NEAR(once->time_left(), 0.5, 1e-12);
    // 1.05 s is 63 frames. The repeating timer is due every 15, so its fourth firing falls on
    // frame 60, with three frames to spare against rounding.
    rig.run_seconds(1.05);
    EXPECT_EQ(repeats, 4);
    EXPECT_EQ(onces, 1);
    EXPECT_TRUE(once->is_stopped());
    EXPECT_EQ(once->time_left(), 0.0);
    repeat->stop();
    rig.run_seconds(0.5);
    EXPECT_EQ(repeats, 4);

    auto auto_timer = std::make_unique<fw::Timer>("auto");
    // All settings are made before the timer enters the tree, because autostart has it running by
    // the time add_child returns. Ownership moves to the tree, and the raw pointer is used from
    // then on.
    auto_timer->set_autostart(true);
    auto_timer->set_wait_time(0.1);
    auto_timer->set_process_callback(fw::Timer::ProcessCallback::PHYSICS);
    auto* a = rig.tree.root()->add_child(std::move(auto_timer));
    EXPECT_FALSE(a->is_stopped());
    int autos = 0;
    a->timeout.connect([&] { ++autos; });
    // The run is a little longer than five periods of 0.1 s, so the fifth firing does not hang on
    // the last tick.
    rig.run_seconds(0.51);
    EXPECT_EQ(autos, 5);

    fw::Timer bad("bad");
    bad.set_wait_time(0.0);
    EXPECT_DOUBLE_EQ(bad.wait_time(), 1.0) << "a non-positive wait time is refused";
}

TEST(TimerNode, PausesWithTreeUnlessAlwaysAndCanIgnoreScale) {
    Rig rig;
    auto* pausable = rig.tree.root()->add_child(std::make_unique<fw::Timer>("pausable"));
    auto* always = rig.tree.root()->add_child(std::make_unique<fw::Timer>("always"));
    auto* real = rig.tree.root()->add_child(std::make_unique<fw::Timer>("real"));
    always->set_process_mode(Node::ProcessMode::ALWAYS);
    real->set_ignore_time_scale(true);
    pausable->start(1.0);
    always->start(1.0);
    rig.tree.set_pause(true);
    rig.run_seconds(0.5);
    EXPECT_NEAR(pausable->time_left(), 1.0, 1e-9);
    EXPECT_NEAR(always->time_left(), 0.5, 1e-9);

    rig.tree.set_pause(false);
    rig.tree.set_time_scale_effects(0.5);
    // Starting again refills the time left to a full second. Half a real second at half speed then
    // takes 0.25 from this timer and 0.5 from the one that ignores the scale.
    pausable->start(1.0);
    real->start(1.0);
    rig.run_seconds(0.5);
    EXPECT_NEAR(pausable->time_left(), 0.75, 1e-9);
    EXPECT_NEAR(real->time_left(), 0.5, 1e-9);
}

TEST(TweenEasing, CurvesKeepTheirEnds) {
    using fw::Ease;
    using fw::Trans;
    // A curve added to the enum has to be added here by hand to be covered.
    const Trans all[] = {Trans::LINEAR, Trans::SINE, Trans::QUAD, Trans::CUBIC,   Trans::QUART, Trans::QUINT,
                         Trans::EXPO,   Trans::CIRC, Trans::BACK, Trans::ELASTIC, Trans::BOUNCE};
    for (Trans t : all) {
        for (Ease e : {Ease::IN, Ease::OUT, Ease::IN_OUT, Ease::OUT_IN}) {
            EXPECT_NEAR(fw::easing::ease(t, e, 0.0), 0.0, 1e-9);
            EXPECT_NEAR(fw::easing::ease(t, e, 1.0), 1.0, 1e-9);
            if (e == Ease::IN_OUT || e == Ease::OUT_IN) {
                EXPECT_NEAR(fw::easing::ease(t, e, 0.5), 0.5, 1e-9) << "the two halves meet in the middle";
            }
            // Nearly at the ends the curve must be nearly at the ends too (no jumps).
            EXPECT_NEAR(fw::easing::ease(t, e, 1.0 - 1e-8), 1.0, 0.01)
                << static_cast<int>(t) << "/" << static_cast<int>(e);
            EXPECT_NEAR(fw::easing::ease(t, e, 1e-8), 0.0, 0.01) << static_cast<int>(t) << "/" << static_cast<int>(e);
        }
    }
    // Easing in gives 0.5 * 0.5 = 0.25. Easing out is the mirror image, 1 - 0.25 = 0.75.
    EXPECT_NEAR(fw::easing::ease(Trans::QUAD, Ease::IN, 0.5), 0.25, 1e-12);
    EXPECT_NEAR(fw::easing::ease(Trans::QUAD, Ease::OUT, 0.5), 0.75, 1e-12);
    EXPECT_LT(fw::easing::ease(Trans::BACK, Ease::IN, 0.2), 0.0) << "back pulls away first";
    EXPECT_GT(fw::easing::ease(Trans::BACK, Ease::OUT, 0.8), 1.0) << "and overshoots on the way out";
    EXPECT_DOUBLE_EQ(fw::easing::ease(Trans::SINE, Ease::IN, 2.0), 1.0) << "progress is clamped";
}

TEST(TweenSteps, SequenceParallelAndChain) {
    Tween tween;
    std::vector<std::string> log;
    double x = 0.0, y = 0.0;
    fw::Vec2 v;
    // The first step holds two tweeners, since parallel() puts the next one beside this one. The
    // step lasts as long as the longer of them, 1.0 s, although the vector is done after 0.5 s.
    tween.tween_property<double>([&](const double& value) { x = value; }, 0.0, 10.0, 1.0);
    tween.parallel().tween_property<fw::Vec2>([&](const fw::Vec2& value) { v = value; }, fw::Vec2{0, 0},
                                              fw::Vec2{4, -8}, 0.5);
    tween.tween_callback([&] { log.push_back("after first step"); });
    // From here on tweeners share a step by default, so the method and the interval run together.
    // chain() then opens a new step for the last callback, which puts the end at 1.0 + 2.0 = 3.0
    // s.
    tween.set_parallel();
    tween.tween_method<double>([&](double value) { y = value; }, 100.0, 0.0, 1.0);
    tween.tween_interval(2.0);
    tween.chain().tween_callback([&] { log.push_back("end"); });
    int finished = 0;
    tween.finished.connect([&] { ++finished; });

    // A quarter of a second is a quarter of the way for x but half of the way for the shorter
    // vector tweener.
    tween.custom_step(0.25);
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_DOUBLE_EQ(v.x, 2.0);
    EXPECT_DOUBLE_EQ(v.y, -4.0);
    tween.custom_step(0.5);
    EXPECT_EQ(v, (fw::Vec2{4, -8})) << "the shorter parallel tweener lands exactly on its end";
    EXPECT_DOUBLE_EQ(x, 7.5);
    EXPECT_TRUE(log.empty()) << "the step waits for its longest tweener";
    // 0.5 more: the first step ends at 1.0 and the leftover 0.25 flows on.
    tween.custom_step(0.5);
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_EQ(log, (std::vector<std::string>{"after first step"}));
    EXPECT_DOUBLE_EQ(y, 75.0);
    // The total is now 2.0 s: the method has had its full second, and the interval has one more to
    // go.
    tween.custom_step(0.75);
    EXPECT_DOUBLE_EQ(y, 0.0);
    EXPECT_EQ(log.size(), 1u) << "the interval runs in parallel with the method and is longer";
    EXPECT_TRUE(tween.is_valid());
    // The interval ends exactly here. The callback takes no time, so it and the finished signal
    // both come within this same call.
    tween.custom_step(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"after first step", "end"}));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(tween.is_valid());
    // Stepping a finished tween returns false and must not emit finished a second time.
    EXPECT_FALSE(tween.custom_step(1.0));
    EXPECT_EQ(finished, 1);
}

TEST(TweenSteps, DelayEaseAndFromReadAtStart) {
    Tween tween;
    double pos = 5.0;
    tween.tween_interval(1.0);
    // This form takes a getter instead of a start value. The getter is read when the step begins,
    // not when the tween is built, so the start will be 7.0 and not 5.0.
    tween.tween_property<double>([&] { return pos; }, [&](const double& p) { pos = p; }, 15.0, 1.0)
        .set_trans(fw::Trans::QUAD)
        .set_ease(fw::Ease::IN)
        .set_delay(0.5);
    tween.custom_step(0.9);
    pos = 7.0;  // moved by someone else before the step begins
    // The 0.1 completes the interval and the 0.5 uses up the delay, which leaves the tweener at
    // progress zero.
    tween.custom_step(0.1 + 0.5);
    EXPECT_DOUBLE_EQ(pos, 7.0) << "the delay has passed, nothing moved yet";
    tween.custom_step(0.5);
    // Halfway through, the quadratic ease in stands at 0.25, so the value is 7 + (15 - 7) * 0.25 =
    // 9.
    EXPECT_DOUBLE_EQ(pos, 7.0 + 8.0 * 0.25);
    tween.custom_step(0.5);
    EXPECT_DOUBLE_EQ(pos, 15.0);
}

TEST(TweenSteps, LoopsAndKill) {
    Tween looped;
    int calls = 0, loops_seen = 0;
    looped.tween_interval(0.1);
    looped.tween_callback([&] { ++calls; });
    looped.set_loops(3);
    looped.loop_finished.connect([&](int n) { loops_seen = n; });
    // 0.25 s covers two loops of 0.1 s and leaves 0.05 s inside the third.
    looped.custom_step(0.25);
    EXPECT_EQ(calls, 2) << "leftover time runs into the next loop";
    // Far more time than the third loop needs: the loop limit ends the tween, and the surplus
    // causes no further calls.
    looped.custom_step(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(loops_seen, 3);
    EXPECT_FALSE(looped.is_valid());

    Tween forever;
    // Zero means endless. One step of 10 s must then run all 10 / 0.5 = 20 loops, not just one per
    // call.
    forever.set_loops(0);
    forever.tween_interval(0.5);
    forever.tween_callback([&] { ++calls; });
    calls = 0;
    forever.custom_step(10.0);
    EXPECT_EQ(calls, 20);
    EXPECT_TRUE(forever.is_running());
    forever.kill();
    EXPECT_FALSE(forever.is_running());
    forever.custom_step(10.0);
    EXPECT_EQ(calls, 20);

    Tween spin;  // endless and taking no time: must not hang
    spin.set_loops(0);
    spin.tween_callback([&] { ++calls; });
    // The callback-only loop never uses up the step's time, so the tween gives up, returns false
    // and becomes invalid.
    EXPECT_FALSE(spin.custom_step(FRAME));
    EXPECT_FALSE(spin.is_valid());
}

TEST(TweenTree, RunsEachFrameAndFollowsPauseModes) {
    Rig rig;
    double stop_value = 0.0, process_value = 0.0, real_value = 0.0;
    auto stop = rig.tree.create_tween();
    stop->set_pause_mode(fw::TweenPauseMode::STOP);
    stop->tween_property<double>([&](const double& v) { stop_value = v; }, 0.0, 1.0, 1.0);
    auto process = rig.tree.create_tween();
    process->set_pause_mode(fw::TweenPauseMode::PROCESS);
    process->tween_property<double>([&](const double& v) { process_value = v; }, 0.0, 1.0, 1.0);
    auto real = rig.tree.create_tween();
    // This tween keeps the default pause mode and is bound to no node, which is what the paused
    // stage below relies on.
    real->set_ignore_time_scale().set_process_mode(fw::TweenProcessMode::PHYSICS);
    real->tween_property<double>([&](const double& v) { real_value = v; }, 0.0, 1.0, 1.0);

    rig.tree.set_pause(true);
    rig.run_seconds(0.25);
    EXPECT_DOUBLE_EQ(stop_value, 0.0);
    EXPECT_NEAR(process_value, 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(real_value, 0.0) << "an unbound tween stops with the tree by default";

    rig.tree.set_pause(false);
    rig.tree.set_time_scale_effects(0.5);
    // Half a real second at half speed adds 0.25 to the scaled tweens, so the one that ran through
    // the pause goes from 0.25 to 0.5.
    rig.run_seconds(0.5);
    EXPECT_NEAR(stop_value, 0.25, 1e-9);
    EXPECT_NEAR(process_value, 0.5, 1e-9);
    EXPECT_NEAR(real_value, 0.5, 1.0 / 60) << "real time, counted in whole ticks";

    rig.tree.set_time_scale_effects(1.0);
    // The process tween needs only half of this second. It must stop on exactly 1.0 and not run
    // past it.
    rig.run_seconds(1.0);
    EXPECT_FALSE(process->is_valid());
    EXPECT_DOUBLE_EQ(process_value, 1.0);
    EXPECT_FALSE(rig.tree.create_tween()->custom_step(0.0)) << "a tween without steps is dropped";
}

TEST(TweenTree, BoundTweenPausesAndDiesWithItsNode) {
    Rig rig;
    Node* owner = rig.tree.root()->add_child(std::make_unique<Node>("owner"));
    int ticks = 0;
    auto tween = owner->create_tween();
    tween->set_loops(0);
    // A one-frame interval makes the endless loop tick once per frame, so 0.1 s gives 6 ticks.
    // Without it the loop would take no time and the tween would be ended.
    tween->tween_interval(FRAME);
    tween->tween_callback([&] { ++ticks; });
    rig.run_seconds(0.1);
    EXPECT_EQ(ticks, 6);

    rig.tree.set_pause(true);
    rig.run_seconds(0.1);
    EXPECT_EQ(ticks, 6) << "a pausable node pauses its tween";
    // The tree is still paused. Only the node's mode changes, and the bound tween follows it.
    owner->set_process_mode(Node::ProcessMode::ALWAYS);
    rig.run_seconds(0.1);
    EXPECT_EQ(ticks, 12);

    // The owner pointer must not be used after the next iteration. The tween handle stays usable
    // and reports that it is no longer valid.
    owner->queue_free();
    rig.loop.iteration(FRAME);
    EXPECT_FALSE(tween->is_valid());
    rig.run_seconds(0.1);
    EXPECT_EQ(ticks, 12) << "freed by the first flush of the frame, before tweens step";
    EXPECT_FALSE(tween->custom_step(1.0));

    // A node outside the tree still hands back a tween object, but one that is invalid from the
    // start.
    EXPECT_FALSE(Node("outside").create_tween()->is_valid());
}

}  // namespace
