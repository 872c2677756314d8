/*
 * Drives a Perf node with a hand-set clock, refresh rate and weather hook, and checks which
 * quality tier it settles on and which limits follow from it. The node goes through its probe as
 * run_at moves the clock and the scene tree on together, so the frame rate it measures is the one
 * the test picked. Settings carry the choice in and the result out: tests write "quality" or
 * "quality_auto" and read the stored tier back. Run starts travel over the shared Events object
 * and can open a further probe.
 */
#include "perf/perf.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// A user folder per test, a settable monotonic clock and refresh rate, and a
// count of weather stops.
class PerfTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_echo(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep test processes that run side by side out of each
        // other's folder; the removal below clears what an earlier run with the same id left
        // behind.
        user_dir =
            fs::temp_directory_path() / (std::string("fw_perf_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(user_dir);
        files = std::make_unique<Files>(FW_SOURCE_ROOT, user_dir);
        settings = std::make_unique<Settings>(events, *files);
    }
    void TearDown() override {
        fs::remove_all(user_dir);
        set_log_echo(true);
    }

    PerfPlatform platform(bool display = true) {
        PerfPlatform p;
        p.has_display = display;
        // The callbacks read the fixture's fields when called, so a test can change refresh or the
        // clock after the Perf exists. They hold a pointer to the fixture and must not outlive it.
        p.refresh_rate = [this] { return refresh; };
        // The cut to whole milliseconds happens on reading only. clock_ms keeps its fractions, so
        // steps of 21.74 ms at 46 fps do not add up to a wrong rate.
        p.now_ms = [this] { return static_cast<int64_t>(clock_ms); };
        p.stop_weather = [this] { ++weather_stops; };
        return p;
    }

    // Adds a Perf to the tree, which starts the start-up probe.
    Perf* start(bool display = true) {
        // The tree owns the node; the returned pointer is good until queue_free and the next
        // flush.
        return tree.root()->add_child(std::make_unique<Perf>(events, *settings, platform(display)));
    }

    // Frames at a steady rate for a while of the monotonic clock.
    void run_at(double fps, double seconds) {
        const double step = 1000.0 / fps;
        for (double t = 0.0; t < seconds * 1000.0; t += step) {
            // The clock moves before the frame, so the node sees the time at which that frame
            // ends.
            clock_ms += step;
            tree.frame(step / 1000.0, step / 1000.0);
        }
    }

    fs::path user_dir;
    Events events;
    std::unique_ptr<Files> files;
    std::unique_ptr<Settings> settings;
    SceneTree tree;
    double clock_ms = 1000.0;
    double refresh = 60.0;
    int weather_stops = 0;
};

TEST_F(PerfTest, ChosenTierSetsEveryLimitAndNeverProbes) {
    struct Case {
        const char* quality;
        bool reduced;
        const char* tier;
        double particles;
        int numbers, enemies, projectiles;
        bool flags;
    };
    // Reduced effects scale only the particle share, by 0.4: 1.0 becomes 0.4 and 0.35 becomes
    // 0.14. Counts and flags stay those of the tier.
    const Case cases[] = {
        {"high", false, "high", 1.0, 150, 400, 450, true},  {"low", false, "low", 0.35, 40, 180, 220, false},
        {"low", true, "low", 0.14, 40, 180, 220, false},    {"high", true, "high", 0.4, 150, 400, 450, true},
        {"ultra", false, "high", 1.0, 150, 400, 450, true},  // not a tier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quality) + (c.reduced ? " reduced" : ""));
        settings->values["quality"] = c.quality;
        settings->values["reduced_effects"] = c.reduced;
        Perf* perf = start();
        EXPECT_EQ(perf->tier, c.tier);
        EXPECT_NEAR(perf->particles, c.particles, 1e-9);
        EXPECT_EQ(perf->damage_numbers, c.numbers);
        EXPECT_EQ(perf->enemies, c.enemies);
        EXPECT_EQ(perf->projectiles, c.projectiles);
        EXPECT_EQ(perf->weather, c.flags);
        EXPECT_EQ(perf->shadows, c.flags);
        EXPECT_EQ(perf->light, c.flags);
        // Under "auto" a run start opens a probe; a tier chosen by hand has to keep it shut.
        events.run_started.emit("fox", "solo", 1);
        EXPECT_FALSE(perf->probing());
        // The old node must be gone before the next case, or two of them would react to the same
        // events.
        perf->queue_free();
        tree.flush();
    }
}

TEST_F(PerfTest, AutoProbeDropsToLowBelowThreeQuartersOfTheTarget) {
    struct Case {
        int cap;
        bool battery;
        double refresh, fps;
        const char* tier;
    };
    // The limit is 0.75 of the target: 45 for 60 fps, 90 for 120 and 22.5 for the 30 that battery
    // saver aims at. With a cap of 120 and no known refresh rate, 50 fps passes because the limit
    // is 45, not 90.
    const Case cases[] = {
        {60, false, 60, 44, "low"},  {60, false, 60, 46, "high"},  {60, true, 60, 22, "low"},
        {60, true, 60, 23, "high"},  {120, false, 120, 89, "low"}, {120, false, 120, 91, "high"},
        {120, false, 0, 50, "high"},  // unknown refresh counts as 60
        {0, false, 0, 44, "low"},     // uncapped counts as 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cap) + (c.battery ? " battery " : " ") + std::to_string(c.fps));
        // An earlier case may have stored "low" here, and a remembered drop keeps the probe from
        // starting.
        settings->values["quality_auto"] = "high";
        settings->values["fps_cap"] = c.cap;
        settings->values["battery_saver"] = c.battery;
        refresh = c.refresh;
        Perf* perf = start();
        ASSERT_TRUE(perf->probing());
        run_at(c.fps, 4.2);  // skips 1 s, measures 3 s
        EXPECT_FALSE(perf->probing());
        EXPECT_NEAR(perf->measured_fps, c.fps, 0.5);
        EXPECT_EQ(perf->tier, c.tier);
        EXPECT_EQ(settings->get_value("quality_auto").as_string(), c.tier);
        perf->queue_free();
        tree.flush();
    }
}

TEST_F(PerfTest, FramesBeforeTheWindowAreNotCounted) {
    Perf* perf = start();
    // A stutter during the skipped second does not count against the device.
    run_at(5, 0.99);
    run_at(60, 3.2);
    EXPECT_EQ(perf->tier, "high");
    EXPECT_NEAR(perf->measured_fps, 60.0, 0.5);
}

TEST_F(PerfTest, DropIsRememberedUntilAutoIsChosenAgain) {
    Perf* first = start();
    run_at(30, 4.2);
    ASSERT_EQ(first->tier, "low");
    EXPECT_EQ(first->enemies, 180);
    first->queue_free();
    tree.flush();

    // The next launch reads the stored settings back.
    Settings reloaded(events, *files);
    reloaded.start();
    // This Perf never enters the tree, so the tier checked next was already picked in its
    // constructor.
    Perf second(events, reloaded, platform());
    EXPECT_EQ(second.tier, "low");
    events.run_started.emit("fox", "solo", 1);
    EXPECT_FALSE(second.probing());

    reloaded.set_value("quality", "auto");
    EXPECT_EQ(second.tier, "high");
    EXPECT_EQ(reloaded.get_value("quality_auto").as_string(), "high");
    // A third Settings reads the file, which shows that the reset reached the disk and not just
    // the object in memory.
    Settings stored(events, *files);
    stored.load_settings();
    EXPECT_EQ(stored.get_value("quality_auto").as_string(), "high");
    events.run_started.emit("fox", "solo", 2);
    EXPECT_TRUE(second.probing());
}

TEST_F(PerfTest, TierWithoutWeatherStopsItAtOnce) {
    Perf* perf = start();
    EXPECT_EQ(weather_stops, 0);
    settings->set_value("quality", "low");
    EXPECT_EQ(weather_stops, 1);
    EXPECT_FALSE(perf->weather);
    settings->set_value("quality", "high");
    // Going back to a tier with weather must not call the hook again, so the count stays at 1.
    EXPECT_EQ(weather_stops, 1);
    EXPECT_TRUE(perf->weather);
}

TEST_F(PerfTest, WithoutDisplayNothingProbes) {
    Perf* perf = start(false);
    EXPECT_FALSE(perf->probing());
    events.run_started.emit("fox", "solo", 1);
    EXPECT_FALSE(perf->probing());
    // 10 fps is far below the limit of 45, so a probe running by mistake would drop the tier.
    run_at(10, 8);
    EXPECT_EQ(perf->tier, "high");
    EXPECT_EQ(perf->measured_fps, 0.0);
}

TEST_F(PerfTest, RunStartProbesAgainWithItsOwnWindow) {
    Perf* perf = start();
    run_at(60, 4.2);
    ASSERT_FALSE(perf->probing());
    events.run_started.emit("fox", "solo", 1);
    ASSERT_TRUE(perf->probing());
    run_at(40, 4.0);  // still inside the 2 s skip + 5 s window
    EXPECT_TRUE(perf->probing());
    EXPECT_EQ(perf->tier, "high");
    // Now 7.2 s have passed, beyond the 7 s window, and 40 fps is judged against 45.
    run_at(40, 3.2);
    EXPECT_EQ(perf->tier, "low");
}

}  // namespace
}  // namespace fw
