// Profile and settings writes killed at random moments (SIGKILL, so nothing
// of the writer runs afterwards) always leave files that load with the
// previous or the new contents: never a broken file, never an older value.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fs = std::filesystem;

namespace {

// Writes the profile and the settings over and over, each time with the next
// counter value, until it is killed. One byte on `ready` says the writes
// begin, so the kills land among them however slow the build is.
[[noreturn]] void write_forever(const fw::Files& files, int64_t from, int ready) {
    alarm(10);  // never outlives a parent that failed to kill it
    fw::set_log_echo(false);
    fw::Events events;
    fw::Save save(events, files);
    save.load_profile();
    fw::Settings settings(events, files);
    settings.load_settings();
    const char byte = 1;
    if (write(ready, &byte, 1) != 1) _exit(1);
    for (int64_t n = from;; ++n) {
        save.set_value("write_n", fw::Var(n));
        save.save_profile();
        settings.values["write_n"] = fw::Var(n);
        settings.save_settings();
    }
}

TEST(WriteKill, ProfileAndSettingsWritesKilledAtRandomLoadTheirLastOrNewContents) {
    const fs::path user = fs::temp_directory_path() / ("fw_write_kill_" + std::to_string(::getpid()));
    fs::remove_all(user);
    fs::create_directories(user);
    const fw::Files files(FW_SOURCE_ROOT, user);
    std::mt19937 rng(20261231);
    std::uniform_int_distribution<int> delay_us(0, 20000);

    std::vector<std::string> warnings;
    fw::set_log_echo(false);
    const int handle = fw::add_log_observer([&](fw::LogLevel level, std::string_view m) {
        if (level == fw::LogLevel::WARNING) warnings.emplace_back(m);
    });

    int64_t profile_n = 0, settings_n = 0;
    int kills_after_writes = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) write_forever(files, std::max(profile_n, settings_n) + 1, pipe_fds[1]);
        char byte = 0;
        const ssize_t got = read(pipe_fds[0], &byte, 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        usleep(static_cast<useconds_t>(delay_us(rng)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(got, 1) << "the writer never started";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        fw::Events events;
        fw::Save save(events, files);
        save.load_profile();
        const int64_t p = save.get_value("write_n").as_int(0);
        fw::Settings settings(events, files);
        settings.load_settings();
        const int64_t s = settings.values.get("write_n").as_int(0);
        EXPECT_GE(p, profile_n);
        EXPECT_GE(s, settings_n);
        if (p > profile_n) ++kills_after_writes;
        profile_n = p;
        settings_n = s;
        EXPECT_TRUE(files.user_exists("profile.json") || files.user_exists("profile.json.tmp"));
        EXPECT_FALSE(files.user_exists("profile.json.bad")) << "a killed write left a broken profile";
    }
    fw::remove_log_observer(handle);
    fw::set_log_echo(true);
    for (const std::string& w : warnings) EXPECT_EQ(w.find("kept aside"), std::string::npos) << w;
    // The kills landed among the writes, not all before the first one.
    EXPECT_GT(kills_after_writes, 5);
    EXPECT_GT(settings_n, 0);
    fs::remove_all(user);
}

}  // namespace
