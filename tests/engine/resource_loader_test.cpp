/*
 * Checks how registered scenes are prepared, possibly on a background thread, and then built into
 * nodes on the thread that asks for them. The usual path is register_scene, load_threaded_request,
 * polling the status and then load_threaded_get; load does it all in one call and may block. Gate
 * holds a preparation halfway so that a test can look at the loader in the middle of a load, and
 * Built records how often and on which thread the build function ran. Preloading textures is
 * tested as one such preparation.
 */
#include "engine/scene/resource_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"

namespace fw {
namespace {

using namespace std::chrono_literals;

// A preparation the test steps by hand: it reports 0.5, then waits for the
// test to let it finish with the given result.
struct Gate {
    // Guards the fields below, which the test and the preparing thread share.
    std::mutex m;
    std::condition_variable cv;
    // Neither half nor open is ever set back, so a Gate serves a single preparation.
    bool half = false;
    bool open = false;
    bool result = true;
    std::thread::id ran_on;

    // The returned function points back to this Gate, which must stay alive until the preparation
    // has returned.
    ScenePrepare prepare() {
        return [this](LoadJob& job) {
            std::unique_lock lock(m);
            // Written before half is set and under the same lock, so a test can read it without
            // locking once wait_half has returned.
            ran_on = std::this_thread::get_id();
            job.set_progress(0.5);
            half = true;
            cv.notify_all();
            // Cancellation is a flag, not a notification: look at it now and then.
            while (!open && !job.cancelled()) cv.wait_for(lock, 1ms);
            return result;
        };
    }
    void wait_half() {
        std::unique_lock lock(m);
        // The predicate also covers a preparation that got here first, whose notification would
        // otherwise be missed. A failed ASSERT leaves only this helper, and the calling test goes
        // on.
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return half; }));
    }
    // The result is set in the same locked section as open, so the preparation cannot wake up to
    // an old result.
    void release(bool ok) {
        std::lock_guard lock(m);
        result = ok;
        open = true;
        cv.notify_all();
    }
};

// Polls like a frame loop would, with a bound so a hang fails instead.
LoadStatus poll_until_done(ResourceLoader& loader, const std::string& path) {
    // 5000 rounds of at least 1 ms give a load about five seconds. After that IN_PROGRESS is
    // returned, which fails the caller's comparison.
    for (int i = 0; i < 5000; ++i) {
        LoadStatus s = loader.load_threaded_get_status(path);
        if (s != LoadStatus::IN_PROGRESS) return s;
        std::this_thread::sleep_for(1ms);
    }
    return LoadStatus::IN_PROGRESS;
}

// Has no lock: the build functions that fill it are expected to run on the test's own thread.
// Until a build happens, on equals no running thread's id, so a build that never ran cannot pass
// for one on the right thread.
struct Built {
    int count = 0;
    std::thread::id on;
};

// The build function keeps a reference to b, which must outlive its last call, but its own copy of
// the name.
SceneBuild counting_build(Built& b, std::string name = "screen") {
    return [&b, name] {
        ++b.count;
        b.on = std::this_thread::get_id();
        return std::make_unique<Node>(name);
    };
}

TEST(ResourceLoaderTest, BackgroundLoadReportsProgressAndBuildsOnTheCallingThread) {
    ResourceLoader loader;
    Gate gate;
    Built built;
    ASSERT_TRUE(loader.register_scene("scenes/hub/home", counting_build(built, "home"), gate.prepare()));
    EXPECT_EQ(loader.load_threaded_get_status("scenes/hub/home"), LoadStatus::INVALID);  // not requested yet

    ASSERT_TRUE(loader.load_threaded_request("scenes/hub/home"));
    gate.wait_half();
    // Lies outside the range of progress values, so a status call that left it unwritten would
    // show.
    double progress = -1;
    // The gate is still closed, so the preparation cannot move on and the status and progress are
    // certain here.
    EXPECT_EQ(loader.load_threaded_get_status("scenes/hub/home", &progress), LoadStatus::IN_PROGRESS);
    EXPECT_DOUBLE_EQ(progress, 0.5);
    EXPECT_EQ(loader.load_threaded_get("scenes/hub/home"), nullptr);  // never waits
    EXPECT_FALSE(loader.is_cached("scenes/hub/home"));
    EXPECT_NE(gate.ran_on, std::this_thread::get_id());

    gate.release(true);
    EXPECT_EQ(poll_until_done(loader, "scenes/hub/home"), LoadStatus::LOADED);
    // Asked again because poll_until_done does not fetch the progress. The job itself last
    // reported 0.5; being loaded is what makes it 1.0.
    loader.load_threaded_get_status("scenes/hub/home", &progress);
    EXPECT_DOUBLE_EQ(progress, 1.0);
    EXPECT_EQ(built.count, 0);  // nothing built on the loader thread

    auto a = loader.load_threaded_get("scenes/hub/home");
    auto b = loader.load_threaded_get("scenes/hub/home");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), b.get());  // a fresh screen each time
    EXPECT_EQ(a->name(), "home");
    EXPECT_EQ(built.count, 2);
    EXPECT_EQ(built.on, std::this_thread::get_id());
    // Taking screens does not use up the prepared state, so more can be built without a new
    // request.
    EXPECT_TRUE(loader.is_cached("scenes/hub/home"));
}

TEST(ResourceLoaderTest, UnknownPathsAndFailedPreparations) {
    ResourceLoader loader;
    Built built;
    EXPECT_FALSE(loader.register_scene("scenes/ui/none", nullptr));
    EXPECT_FALSE(loader.scene_exists("scenes/ui/none"));
    EXPECT_FALSE(loader.load_threaded_request("scenes/ui/none"));
    EXPECT_EQ(loader.load_threaded_get_status("scenes/ui/none"), LoadStatus::INVALID);
    EXPECT_EQ(loader.load("scenes/ui/none"), nullptr);

    // Raised on the loader's thread and read on this one, hence atomic.
    std::atomic<int> tries{0};
    bool succeed = false;
    ASSERT_TRUE(loader.register_scene("scenes/shop/shop", counting_build(built), [&](LoadJob&) {
        ++tries;
        return succeed;
    }));
    ASSERT_TRUE(loader.scene_exists("scenes/shop/shop"));
    ASSERT_TRUE(loader.load_threaded_request("scenes/shop/shop"));
    EXPECT_EQ(poll_until_done(loader, "scenes/shop/shop"), LoadStatus::FAILED);
    EXPECT_EQ(loader.load_threaded_get("scenes/shop/shop"), nullptr);
    EXPECT_EQ(loader.load("scenes/shop/shop"), nullptr);  // the foreground retry fails too
    // One try came from the background request and one from load. load_threaded_get only reported
    // the failure and did not prepare again.
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(built.count, 0);

    // A later request tries again rather than repeating the old failure.
    succeed = true;
    ASSERT_TRUE(loader.load_threaded_request("scenes/shop/shop"));
    EXPECT_EQ(poll_until_done(loader, "scenes/shop/shop"), LoadStatus::LOADED);
    EXPECT_EQ(tries, 3);

    // A preparation that throws fails its load instead of ending the process.
    set_log_echo(false);
    loader.register_scene("scenes/bad/bad", counting_build(built),
                          [](LoadJob&) -> bool { throw std::runtime_error("disk on fire"); });
    loader.load_threaded_request("scenes/bad/bad");
    EXPECT_EQ(poll_until_done(loader, "scenes/bad/bad"), LoadStatus::FAILED);
    set_log_echo(true);
}

TEST(ResourceLoaderTest, SynchronousLoadPreparesHereOrWaitsForTheBackground) {
    ResourceLoader loader;
    Built built;
    std::thread::id prepared_on;
    loader.register_scene("scenes/run/run", counting_build(built), [&](LoadJob&) {
        prepared_on = std::this_thread::get_id();
        return true;
    });
    auto s = loader.load("scenes/run/run");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(prepared_on, std::this_thread::get_id());
    EXPECT_EQ(built.on, std::this_thread::get_id());
    // A synchronous load leaves the path in the same state as a finished request.
    EXPECT_EQ(loader.load_threaded_get_status("scenes/run/run"), LoadStatus::LOADED);

    // A background preparation in flight: load waits for it, not racing it.
    Gate gate;
    Built other;
    loader.register_scene("scenes/hub/garden", counting_build(other), gate.prepare());
    loader.load_threaded_request("scenes/hub/garden");
    gate.wait_half();
    // load blocks this thread, so another one has to open the gate. Releasing it before the call
    // instead would not show that load waits.
    std::thread opener([&] {
        std::this_thread::sleep_for(20ms);
        gate.release(true);
    });
    auto g = loader.load("scenes/hub/garden");
    // The thread uses gate and must be done before gate goes away; destroying a thread that is
    // still joinable would also end the process.
    opener.join();
    EXPECT_NE(g, nullptr);
    EXPECT_EQ(other.on, std::this_thread::get_id());
}

TEST(ResourceLoaderTest, ForcedSynchronousRequestsFinishBeforeReturning) {
    ResourceLoader loader;
    // With this set, the request runs the preparation itself before it returns, so the status can
    // be read at once without polling.
    loader.set_force_synchronous(true);
    EXPECT_FALSE(loader.threaded());
    Built built;
    std::thread::id prepared_on;
    loader.register_scene("scenes/ui/title", counting_build(built), [&](LoadJob& job) {
        prepared_on = std::this_thread::get_id();
        job.set_progress(0.7);
        return true;
    });
    ASSERT_TRUE(loader.load_threaded_request("scenes/ui/title"));
    EXPECT_EQ(prepared_on, std::this_thread::get_id());
    EXPECT_EQ(loader.load_threaded_get_status("scenes/ui/title"), LoadStatus::LOADED);
    EXPECT_NE(loader.load_threaded_get("scenes/ui/title"), nullptr);
}

TEST(ResourceLoaderTest, ReRegisteringDropsWhatWasPrepared) {
    ResourceLoader loader;
    loader.set_force_synchronous(true);
    Built first, second;
    // No preparation is given, so the request alone is enough to make the scene count as prepared.
    loader.register_scene("scenes/hub/home", counting_build(first));
    loader.load_threaded_request("scenes/hub/home");
    ASSERT_TRUE(loader.is_cached("scenes/hub/home"));
    loader.register_scene("scenes/hub/home", counting_build(second));
    EXPECT_FALSE(loader.is_cached("scenes/hub/home"));
    EXPECT_NE(loader.load("scenes/hub/home"), nullptr);
    // The first request only prepared the scene, so the replaced build function never ran.
    EXPECT_EQ(first.count, 0);
    EXPECT_EQ(second.count, 1);
    EXPECT_TRUE(loader.unregister_scene("scenes/hub/home"));
    EXPECT_EQ(loader.load_threaded_get_status("scenes/hub/home"), LoadStatus::INVALID);
}

TEST(ResourceLoaderTest, DestroyingTheLoaderCancelsARunningPreparation) {
    // Declared outside the block so that it outlives the loader and the preparation that uses it.
    Gate gate;
    {
        ResourceLoader loader;
        loader.register_scene(
            "scenes/slow/slow", [] { return std::make_unique<Node>(); }, gate.prepare());
        loader.load_threaded_request("scenes/slow/slow");
        // Makes sure the preparation is already running when the loader is destroyed; otherwise it
        // might not have started yet.
        gate.wait_half();
    }  // would hang here if the preparation were not told to stop
    SUCCEED();
}

TEST(ResourceLoaderTest, PreloadTexturesFillsTheCacheWithProgress) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("fw_loader_" + std::to_string(getpid()));
    fs::create_directories(root / "assets");
    for (const char* name : {"a", "b", "c", "d"}) std::ofstream(root / "assets" / (std::string(name) + ".img")) << "x";
    Files files(root, root / "user");
    // Accepts any bytes, so the one-letter files load and only a missing file can fail.
    TextureCache cache(files, [](std::string_view) { return Image::create(2, 2, Color::WHITE); });
    // Declared after the cache, so the loader is destroyed first, along with the preparations that
    // fill the cache.
    ResourceLoader loader;
    std::vector<std::string> paths{"assets/a.img", "assets/b.img", "assets/c.img", "assets/d.img"};
    loader.register_scene(
        "scenes/hub/home", [] { return std::make_unique<Node>(); }, preload_textures(cache, paths));
    loader.register_scene(
        "scenes/hub/broken", [] { return std::make_unique<Node>(); },
        preload_textures(cache, {"assets/a.img", "assets/missing.img"}));
    loader.load_threaded_request("scenes/hub/home");
    EXPECT_EQ(poll_until_done(loader, "scenes/hub/home"), LoadStatus::LOADED);
    for (const auto& p : paths) EXPECT_TRUE(cache.is_cached(p)) << p;

    set_log_echo(false);
    // A job made by hand lets the preparation run right here, where its progress can be read
    // afterwards.
    LoadJob job("scenes/hub/broken");
    EXPECT_FALSE(preload_textures(cache, {"assets/a.img", "assets/missing.img", "assets/b.img"})(job));
    // a.img counts as one of three, the second path fails, and b.img is not counted even though it
    // is already cached.
    EXPECT_DOUBLE_EQ(job.progress(), 1.0 / 3.0);  // stopped at the missing one
    loader.load_threaded_request("scenes/hub/broken");
    EXPECT_EQ(poll_until_done(loader, "scenes/hub/broken"), LoadStatus::FAILED);
    set_log_echo(true);
    fs::remove_all(root);
}

}  // namespace
}  // namespace fw
