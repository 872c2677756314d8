// The whole game against a real game server started in the test, as a player
// meets it with FERNWHISK_SERVER set: the start-up sign-in as a guest writes
// the device file, the profile goes to the cloud and comes back, a run's score
// reaches the board through the run's own scoring, and after a restart of
// both (and a new install that keeps only the device file) the account, the
// save and the score are all still there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/app.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "online/online.hpp"
#include "run/run_scene.hpp"
#include "server_app.hpp"
#include "support/test_folder.hpp"
#include "support/test_server.hpp"
#include "ui/results_screen.hpp"

namespace fw {
namespace {

class OnlineAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = test::test_server_config(folder.path(), "online-app-test-secret-0123456789abcdef");
        config.io_threads = 2;
        config.workers = 2;
        start_server();
    }
    void TearDown() override {
        app.reset();
        server.reset();
    }

    void start_server() {
        server = std::make_unique<server::ServerApp>(config);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
        // The same port after a restart, so the game's setting still holds.
        config.port = server->port();
    }

    // The game as a player starts it, pointed at the test's server; a
    // display-less run signs in at start-up only when asked to.
    void boot(const std::filesystem::path& user_dir) {
        const std::string address = "127.0.0.1:" + std::to_string(config.port) + ":http";
        ::setenv("FERNWHISK_SERVER", address.c_str(), 1);
        ::setenv("FERNWHISK_AUTOLOGIN", "1", 1);
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, user_dir));
        set_log_echo(true);
        ::unsetenv("FERNWHISK_SERVER");
        ::unsetenv("FERNWHISK_AUTOLOGIN");
        app->set_display({}, {}, Vec2(640.0, 360.0));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) app->loop().iteration(1.0 / 60.0);
    }
    // Frames until `done` holds, for at most ten seconds of wall time: the
    // answers come from the server's threads.
    bool frames_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    template <class T>
    T finish(Task<T>&& t) {
        EXPECT_TRUE(frames_until([&] { return t.done(); }));
        return t.done() ? *t.result() : T{};
    }
    // The game's own record on a board, as the board lists it (null when absent).
    Var own_record(const std::string& board) {
        Var records = finish(app->online().fetch_leaderboard(board, 20));
        for (size_t i = 0; i < records.size(); ++i)
            if (records.at(i).get("user_id").as_string() == app->online().user_id) return records.at(i);
        return Var();
    }

    test::TestFolder folder{"fw_online_app"};
    server::Config config;
    std::unique_ptr<server::ServerApp> server;
    std::unique_ptr<App> app;
};

TEST_F(OnlineAppTest, TheGameSignsInSavesToTheCloudAndFindsItsRunOnTheBoard) {
    boot(folder.user());
    ASSERT_TRUE(frames_until([&] { return app->online().is_online(); })) << "the start-up sign-in";
    const std::string uid = app->online().user_id;
    EXPECT_FALSE(uid.empty());
    ASSERT_TRUE(std::filesystem::exists(folder.user() / Online::DEVICE_FILE));

    // The profile the player has, in the cloud.
    app->save().add_currency("gold", 4321);
    EXPECT_TRUE(finish(app->online().cloud_push()));

    // A short run from the home screen to its end (Enter presses PLAY on the
    // home screen, then on the world map): the run's scoring sends the score
    // to the board.
    for (int press = 0; press < 2 && !dynamic_cast<RunScene*>(app->router().current()); ++press) {
        app->input().parse_input(InputEvent::key(Key::ENTER, true));
        app->input().parse_input(InputEvent::key(Key::ENTER, false));
        frames(90);
    }
    ASSERT_NE(dynamic_cast<RunScene*>(app->router().current()), nullptr);
    app->game().end_run("death");
    frames(5);
    ASSERT_NE(dynamic_cast<ResultsScreen*>(app->router().current()), nullptr);
    const int64_t best = app->save().best_score("best_run");
    Var mine;
    EXPECT_TRUE(frames_until([&] {
        mine = own_record("best_run");
        return !mine.is_null();
    })) << "the run's score on the board";
    EXPECT_EQ(mine.get("score").as_int(), best);
    EXPECT_EQ(mine.get("name").as_string(), app->online().display_name);
    EXPECT_EQ(mine.get("meta").get("hero").as_string(), app->save().get_value("selected_hero").as_string());

    // Both stop and start again on the same folders: the same account, and
    // the score is still on the board.
    app.reset();
    server.reset();
    start_server();
    boot(folder.user());
    ASSERT_TRUE(frames_until([&] { return app->online().is_online(); }));
    EXPECT_EQ(app->online().user_id, uid);
    EXPECT_EQ(own_record("best_run").get("score").as_int(), best);

    // A new install that kept only the device file gets the save back from
    // the cloud.
    app.reset();
    const std::filesystem::path fresh = folder.path() / "fresh_user";
    std::filesystem::create_directories(fresh);
    std::filesystem::copy_file(folder.user() / Online::DEVICE_FILE, fresh / Online::DEVICE_FILE);
    boot(fresh);
    ASSERT_TRUE(frames_until([&] { return app->online().is_online(); }));
    EXPECT_EQ(app->online().user_id, uid);
    EXPECT_EQ(app->save().get_currency("gold"), 0) << "a new profile before the pull";
    EXPECT_TRUE(finish(app->online().cloud_pull()));
    EXPECT_EQ(app->save().get_currency("gold"), 4321);
    EXPECT_TRUE(std::filesystem::exists(fresh / Save::FILE_NAME)) << "the pulled profile is written";
}

}  // namespace
}  // namespace fw
