/*
 * Drives the main loop over small scene trees and checks how many fixed ticks each frame runs, in
 * what order the callbacks and signals fire, and which time step reaches the nodes. A recording
 * node under the root counts its calls and keeps the last step, so a test can read the outcome
 * after stepping the loop. The order and tick tests pass frame lengths straight to iteration,
 * which keeps them independent of wall time. The run tests hand the loop a clock instead, and the
 * last of them waits on real time.
 */
#include "engine/core/main_loop.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.hpp"
#include "engine/scene/scene_tree.hpp"

namespace {

using fw::MainLoop;
using fw::Node;
using fw::SceneTree;

constexpr double FRAME = 1.0 / 60.0;

// Counts ticks and frames, and keeps the steps it was given.
class Stepper : public Node {
public:
    // Both process flags are switched on here, so a node added to a tree is stepped without
    // further setup. With a null log only the counters and steps are kept.
    explicit Stepper(std::vector<std::string>* log = nullptr) : Node("stepper"), _log(log) {
        set_process(true);
        set_physics_process(true);
    }
    int ticks = 0;
    int frames = 0;
    double last_physics_dt = 0.0;
    double last_process_dt = 0.0;

protected:
    void _physics_process(double dt) override {
        ++ticks;
        last_physics_dt = dt;
        if (_log) _log->push_back("tick");
    }
    void _process(double dt) override {
        ++frames;
        last_process_dt = dt;
        if (_log) _log->push_back("frame");
    }

private:
    // Borrowed, so the vector must outlive the node; the order test declares it before the tree
    // for that reason.
    std::vector<std::string>* _log;
};

TEST(MainLoopOrder, TicksRunBeforeTheFrameAndSignalsFollowTheirWork) {
    std::vector<std::string> log;
    SceneTree tree;
    tree.root()->add_child(std::make_unique<Stepper>(&log));
    tree.physics_frame.connect([&] { log.push_back("physics_frame"); });
    tree.process_frame.connect([&] { log.push_back("process_frame"); });
    tree.frame_drawn.connect([&] { log.push_back("frame_drawn"); });
    MainLoop loop(tree);
    loop.set_before_frame([&] { log.push_back("before"); });
    loop.set_draw([&] { log.push_back("draw"); });

    // At scale 2 one 1/60 s frame is worth two ticks, which shows that physics_frame follows each
    // tick rather than coming once per frame.
    tree.set_time_scale_base(2.0);
    loop.iteration(FRAME);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "tick", "physics_frame", "tick", "physics_frame", "frame",
                                             "process_frame", "draw", "frame_drawn"}));
    EXPECT_EQ(tree.frames_drawn(), 1u);
    EXPECT_EQ(tree.ticks_done(), 2u);
}

TEST(MainLoopTicks, CountFollowsTimeScaleAndCatchUpIsCapped) {
    struct Case {
        const char* what;
        double scale;
        double frame_seconds;
        int frames;
        int expected_ticks;
    };
    // Only whole ticks count: the hit-stop row gathers 60 * 0.02 = 1.2 ticks of time and runs 1,
    // while 120 half frames add up to 60.
    const Case cases[] = {
        {"steady", 1.0, FRAME, 60, 60},
        {"half speed", 0.5, FRAME, 60, 30},
        {"double speed", 2.0, FRAME, 60, 120},
        {"hit-stop", 0.02, FRAME, 60, 1},
        {"frozen", 0.0, FRAME, 60, 0},
        {"120 fps", 1.0, FRAME / 2, 120, 60},
        {"one long stall", 1.0, 1.0, 1, MainLoop::MAX_TICKS_PER_FRAME},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        Stepper* s = tree.root()->add_child(std::make_unique<Stepper>());
        tree.set_time_scale_effects(c.scale);
        MainLoop loop(tree);
        for (int i = 0; i < c.frames; ++i) loop.iteration(c.frame_seconds);
        EXPECT_EQ(s->ticks, c.expected_ticks) << c.what;
        EXPECT_EQ(s->frames, c.frames) << c.what;
        // The frozen row never ticks, so its physics step is still the initial 0.
        if (s->ticks > 0) {
            // The scale changes how many ticks run, not how long a tick is.
            EXPECT_DOUBLE_EQ(s->last_physics_dt, MainLoop::TICK_DT) << c.what;
        }
        // The frame step does stretch with the scale, and the tick cap does not shorten it: the
        // stall row still gets a full second.
        EXPECT_NEAR(s->last_process_dt, c.frame_seconds * c.scale, 1e-12) << c.what;
    }
}

TEST(MainLoopTicks, SurplusAfterAStallIsDropped) {
    SceneTree tree;
    Stepper* s = tree.root()->add_child(std::make_unique<Stepper>());
    MainLoop loop(tree);
    loop.iteration(2.0);
    EXPECT_EQ(loop.ticks_last_frame(), MainLoop::MAX_TICKS_PER_FRAME);
    loop.iteration(FRAME);
    EXPECT_EQ(loop.ticks_last_frame(), 1) << "no backlog carried into the next frame";
    EXPECT_EQ(s->ticks, MainLoop::MAX_TICKS_PER_FRAME + 1);

    // A quarter of a tick is too little to run one, so it shows up as the fraction; this needs the
    // previous frame to have left no remainder.
    loop.iteration(FRAME * 0.25);
    EXPECT_EQ(loop.ticks_last_frame(), 0);
    EXPECT_NEAR(loop.tick_fraction(), 0.25, 1e-9);
}

TEST(MainLoopTicks, ProcessTimeIsRealTime) {
    SceneTree tree;
    MainLoop loop(tree);
    tree.set_time_scale_effects(0.1);
    // 30 frames of 1/60 s make 0.5 s; scaled time would have given 0.05.
    for (int i = 0; i < 30; ++i) loop.iteration(FRAME);
    EXPECT_NEAR(tree.process_time(), 0.5, 1e-9);
}

TEST(MainLoopRun, StopsOnQuitOrFrameLimit) {
    SceneTree tree;
    MainLoop loop(tree);
    fw::FixedFrameClock clock;
    EXPECT_EQ(loop.run(clock, 10), 0);
    EXPECT_EQ(tree.frames_drawn(), 10u);
    EXPECT_EQ(tree.ticks_done(), 10u) << "headless lockstep: one tick per frame";

    tree.process_frame.connect([&] {
        // The drawn count rises after this signal, so 14 is seen during the fifteenth frame. That
        // frame is still finished after quit, hence 15 below.
        if (tree.frames_drawn() == 14) tree.quit(7);
    });
    // No limit is passed, so the handler above is what ends this run.
    EXPECT_EQ(loop.run(clock), 7);
    EXPECT_EQ(tree.frames_drawn(), 15u);
}

TEST(MainLoopRun, RealClockHonoursTheFrameCap) {
    SceneTree tree;
    MainLoop loop(tree);
    loop.set_max_fps(50);
    EXPECT_EQ(loop.max_fps(), 50);
    fw::RealFrameClock clock;
    // The clock measures the frames; the tree sees the same seconds.
    loop.run(clock, 4);
    // A cap of 50 means at least 0.02 s per frame. Only the lower bound is checked, because waits
    // may overshoot.
    EXPECT_GE(tree.process_time(), 4 * 0.02 - 1e-3);
    loop.set_max_fps(-5);
    EXPECT_EQ(loop.max_fps(), 0);
}

}  // namespace
