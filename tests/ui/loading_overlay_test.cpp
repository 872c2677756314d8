/*
 * Tests when the loading panel appears and goes away for screen loads, awaited jobs, sign-in and
 * explicit show() calls. Panel timing runs on a manual clock that frame() moves together with the
 * tree, while screen preparation runs on the loader's real thread. Tests that need that thread
 * therefore hold it with a Gate and poll with short real sleeps. Awaited jobs need no thread: they
 * wait on a Signal and finish inside emit().
 */
#include "ui/loading_overlay.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "contracts/events.hpp"
#include "engine/scene/scene_tree.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/widgets.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

// A background preparation that reports half-way, then waits for the test.
struct Gate {
    // Guards open, which the test writes and the loader thread reads.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // The returned function keeps a pointer to this Gate, so the Gate must outlive the
    // preparation. Tests release it and wait for the load before they return.
    ScenePrepare prepare() {
        return [this](LoadJob& job) {
            job.set_progress(0.5);
            // The wait ends on release() or on cancellation. Cancelling does not signal cv, so the
            // loop wakes every millisecond to look for it.
            std::unique_lock lock(m);
            while (!open && !job.cancelled()) cv.wait_for(lock, 1ms);
            return true;
        };
    }
    void release() {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
};

// A job the test ends by hand: emit(7) makes its result 7. It holds the signal by reference, and
// destroying the signal ends the job as cancelled.
Task<int> wait_for_value(Signal<int>& s) {
    co_return co_await wait_signal(s);
}

class LoadingOverlayTest : public ::testing::Test {
protected:
    // Called by each test itself, so it can register scenes or choose headless first. Both lambdas
    // read the fixture at call time, so changing now_ms or reduced later still takes effect. The
    // tree owns the overlay; the member is only a pointer to it.
    void start(bool headless = false) {
        LoadingOverlayOptions o;
        o.headless = headless;
        o.msec_clock = [this] { return now_ms; };
        o.reduced_motion = [this] { return reduced; };
        overlay = tree.root()->add_child(std::make_unique<LoadingOverlay>(events, loader, o));
    }
    // One frame of `seconds` real time; the test clock moves along.
    void frame(double seconds = 0.05) {
        now_ms += static_cast<int64_t>(seconds * 1000.0);
        tree.frame(seconds, seconds);
    }
    // Runs whole steps: 0.2 s at 0.05 makes four frames. The small slack keeps a sum that lands
    // just under the target from adding a fifth.
    void frames(double seconds, double step = 0.05) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) frame(step);
    }
    std::string status() const { return overlay->status_label()->text(); }

    Events events;
    SceneTree tree;
    ResourceLoader loader;
    LoadingOverlay* overlay = nullptr;
    int64_t now_ms = 1000;
    bool reduced = false;
};

TEST_F(LoadingOverlayTest, ASlowScreenLoadShowsThePanelOnlyAfter150Ms) {
    Gate gate;
    loader.register_scene(
        "scenes/hub/shop", [] { return std::make_unique<Node>("shop"); }, gate.prepare());
    start();
    auto load = overlay->load_scene("scenes/hub/shop", "LOADING_RUN");
    // The half-way mark must be in before the test clock moves, or the bar could still show less
    // than 50 when the panel appears.
    ASSERT_TRUE(load.pending());
    // Wait for the loader thread to report its half-way mark.
    for (int i = 0; i < 2000; ++i) {
        double p = 0.0;
        loader.load_threaded_get_status("scenes/hub/shop", &p);
        if (p >= 0.5) break;
        std::this_thread::sleep_for(1ms);
    }

    frame(0.1);   // 100 ms: too early
    frame(0.05);  // exactly 150 ms: still not past the threshold
    EXPECT_FALSE(overlay->is_shown());
    // 160 ms, the first time past the threshold.
    frame(0.01);
    EXPECT_TRUE(overlay->is_shown());
    EXPECT_EQ(status(), "LOADING_RUN");
    EXPECT_FALSE(overlay->indeterminate());
    EXPECT_DOUBLE_EQ(overlay->progress_bar()->value(), 50.0);

    gate.release();
    for (int i = 0; i < 2000 && load.pending(); ++i) {
        // Hardly any test time passes per turn; the real sleep is what gives the loader thread
        // room to finish.
        frame(0.001);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(load.done());
    ASSERT_NE(*load.result(), nullptr);
    EXPECT_EQ((*load.result())->name(), "shop");
    EXPECT_DOUBLE_EQ(overlay->progress_bar()->value(), 100.0);
    EXPECT_FALSE(overlay->is_shown());  // taken back, now fading out
    frames(0.3);
    EXPECT_FALSE(overlay->root()->visible());
}

TEST_F(LoadingOverlayTest, FastCachedAndHeadlessLoadsShowNothing) {
    Gate gate;
    loader.register_scene(
        "scenes/hub/quick", [] { return std::make_unique<Node>("quick"); }, gate.prepare());
    start();
    auto quick = overlay->load_scene("scenes/hub/quick");
    // 100 ms, still under the 150 ms threshold.
    frame(0.1);
    gate.release();
    for (int i = 0; i < 2000 && quick.pending(); ++i) {
        // Zero seconds: the tree can finish the load while the test clock stands at 100 ms.
        // However long the real thread takes, the panel cannot come due.
        frame(0.0);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(quick.done());
    EXPECT_FALSE(overlay->root()->visible());

    // Prepared by now: the second load builds at once.
    auto cached = overlay->load_scene("scenes/hub/quick");
    // Done without a single frame in between.
    ASSERT_TRUE(cached.done());
    EXPECT_NE(*cached.result(), nullptr);
    EXPECT_FALSE(overlay->root()->visible());
}

TEST_F(LoadingOverlayTest, HeadlessLoadsInTheForegroundAndAnUnknownPathGivesNothing) {
    bool prepared = false;
    loader.register_scene(
        "scenes/ui/big", [] { return std::make_unique<Node>("big"); },
        [&](LoadJob&) {
            prepared = true;
            return true;
        });
    // Headless, the preparation runs inside load_scene(), so the task is finished when it returns.
    // An unknown path also finishes at once, with a null result, and does not stay pending.
    start(true);
    auto load = overlay->load_scene("scenes/ui/big");
    ASSERT_TRUE(load.done());
    EXPECT_TRUE(prepared);
    EXPECT_NE(*load.result(), nullptr);
    auto none = overlay->load_scene("scenes/ui/absent");
    ASSERT_TRUE(none.done());
    EXPECT_EQ(*none.result(), nullptr);
    EXPECT_FALSE(overlay->root()->visible());
}

TEST_F(LoadingOverlayTest, DuringShowsOnlyForJobsThatOutlastTheirDelay) {
    start();
    Signal<int> finish;
    auto quick = overlay->during(wait_for_value(finish));
    // 200 ms is under the job's delay, and 350 ms further down is past it. The result is there
    // right after emit(), with no frame needed.
    frames(0.2);
    finish.emit(7);
    ASSERT_TRUE(quick.done());
    EXPECT_EQ(*quick.result(), 7);
    frames(0.5);  // the quick job's timer fires with nothing busy
    EXPECT_FALSE(overlay->is_shown());

    auto slow = overlay->during(wait_for_value(finish), "LOADING_SHOP");
    frames(0.35);
    EXPECT_TRUE(overlay->is_shown());
    EXPECT_EQ(status(), "LOADING_SHOP");
    EXPECT_TRUE(overlay->indeterminate());
    frames(1.65);
    finish.emit(42);
    EXPECT_EQ(*slow.result(), 42);
    EXPECT_FALSE(overlay->is_shown());
    EXPECT_EQ(overlay->busy_count(), 0);
}

// The panel hangs on the count of busy jobs: it goes 2, 1, 0, and only the last step hides it.
TEST_F(LoadingOverlayTest, NestedJobsKeepThePanelUntilBothEnd) {
    start();
    Signal<int> outer_done;
    Signal<int> inner_done;
    auto outer = overlay->during(wait_for_value(outer_done));
    auto inner = overlay->during(wait_for_value(inner_done));
    frames(0.4);
    ASSERT_TRUE(overlay->is_shown());
    inner_done.emit(1);
    EXPECT_TRUE(overlay->is_shown());
    outer_done.emit(2);
    EXPECT_FALSE(overlay->is_shown());
}

TEST_F(LoadingOverlayTest, BusyCountGoesBackDownWhenAJobIsCancelled) {
    start();
    // Cancelling the awaited job, or the awaiting call itself.
    for (bool cancel_job : {true, false}) {
        SCOPED_TRACE(cancel_job ? "job cancelled" : "during cancelled");
        // Optional, so that the signal can be destroyed while the job still waits on it.
        auto finish = std::make_optional<Signal<int>>();
        auto call = overlay->during(wait_for_value(*finish));
        frames(0.4);
        ASSERT_TRUE(overlay->is_shown());
        ASSERT_EQ(overlay->busy_count(), 1);
        if (cancel_job) {
            finish.reset();  // the job can never resume: it ends cancelled
        } else {
            call.cancel();
        }
        EXPECT_TRUE(call.cancelled());
        EXPECT_EQ(overlay->busy_count(), 0);
        EXPECT_FALSE(overlay->is_shown());
        // Lets the fade run out, so the second round starts from a hidden panel.
        frames(0.4);
    }
}

TEST_F(LoadingOverlayTest, AnExplicitShowStaysUntilHide) {
    Gate gate;
    loader.register_scene(
        "scenes/hub/shop", [] { return std::make_unique<Node>("shop"); }, gate.prepare());
    start();
    // Progress is given from 0 to 1 and shown as a percentage, so 0.25 sets the bar to 25. Neither
    // the job nor the load that ends below may take this panel down.
    overlay->show("LOADING", 0.25);
    EXPECT_DOUBLE_EQ(overlay->progress_bar()->value(), 25.0);
    Signal<int> finish;
    auto job = overlay->during(wait_for_value(finish));
    frames(0.4);
    finish.emit(1);
    auto load = overlay->load_scene("scenes/hub/shop");
    gate.release();
    for (int i = 0; i < 2000 && load.pending(); ++i) {
        frame(0.01);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(load.done());
    EXPECT_TRUE(overlay->is_shown());

    // hide during a busy job: up again only when a later delay fires.
    auto busy = overlay->during(wait_for_value(finish));
    overlay->hide();
    EXPECT_FALSE(overlay->is_shown());
    frames(0.4);
    EXPECT_TRUE(overlay->is_shown());
    finish.emit(2);
    EXPECT_FALSE(overlay->is_shown());
}

TEST_F(LoadingOverlayTest, SignInCountsAsABusyJob) {
    start();
    // Going offline without a sign-in under way must not push the count below zero. A repeated
    // "connecting" counts once, so a single "online" brings it back to 0.
    events.online_state_changed.emit("offline");
    EXPECT_EQ(overlay->busy_count(), 0);
    events.online_state_changed.emit("connecting");
    events.online_state_changed.emit("connecting");
    EXPECT_EQ(overlay->busy_count(), 1);
    frames(0.4);
    EXPECT_TRUE(overlay->is_shown());
    EXPECT_EQ(status(), "LOADING_LOGIN");
    events.online_state_changed.emit("online");
    EXPECT_EQ(overlay->busy_count(), 0);
    EXPECT_FALSE(overlay->is_shown());

    // A short sign-in never shows the panel.
    events.online_state_changed.emit("connecting");
    frames(0.2);
    events.online_state_changed.emit("offline");
    frames(0.4);
    EXPECT_FALSE(overlay->is_shown());
}

TEST_F(LoadingOverlayTest, FadesSweepAndReducedMotion) {
    start();
    overlay->show();
    EXPECT_TRUE(overlay->root()->visible());
    EXPECT_LT(overlay->opacity(), 0.5);  // fading in from transparent
    frames(0.2);
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1.0);
    // 4296 / 8 = 537, and 537 mod 100 = 37. The zero-length frame updates the bar without moving
    // the clock off this value.
    now_ms = 4000 + 8 * 37;
    frame(0.0);
    EXPECT_DOUBLE_EQ(overlay->progress_bar()->value(), 37.0);  // the sweep: ms / 8 mod 100
    overlay->hide();
    frame(0.05);
    EXPECT_TRUE(overlay->root()->visible());  // still fading out
    overlay->show();                          // turns back from its current opacity
    EXPECT_GT(overlay->opacity(), 0.0);
    overlay->hide();
    frames(0.3);
    EXPECT_FALSE(overlay->root()->visible());

    // Read live by the overlay. From here on there is no fade either way, and the bar stands full
    // instead of sweeping.
    reduced = true;
    overlay->show();
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1.0);
    frame();
    EXPECT_DOUBLE_EQ(overlay->progress_bar()->value(), 100.0);
    overlay->hide();
    EXPECT_FALSE(overlay->root()->visible());
}

TEST_F(LoadingOverlayTest, TipsRotateEveryThreeAndAHalfSeconds) {
    start();
    overlay->show();
    // The first tip is not assumed, so everything is checked relative to it. There are six: after
    // index 5 comes (5 + 1) % 6 = 0.
    const int first = overlay->tip_index();
    EXPECT_EQ(overlay->tip_label()->text(), LoadingOverlay::TIPS[first]);
    frames(3.5);
    EXPECT_EQ(overlay->tip_index(), first);
    // 3.5 s exactly still shows the first tip; the change comes in the next frame, at 3.55 s.
    frame(0.05);
    EXPECT_EQ(overlay->tip_index(), (first + 1) % 6);
    EXPECT_EQ(overlay->tip_label()->text(), LoadingOverlay::TIPS[(first + 1) % 6]);
}

}  // namespace
}  // namespace fw
