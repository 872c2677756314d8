/*
 * Checks reminders at three levels: the service that decides what to schedule, the desktop plugin
 * that turns a request into commands, and the helpers that find and run programs. The service is
 * given a plugin that writes each request down as text, so whole sequences can be compared with
 * expected lines. The desktop plugin gets a fake lookup and a fake runner, so its tests inspect
 * argument lists and start no program. The helper tests do use real files and processes, and one
 * of them changes PATH for a moment.
 */
#include "online/notifications.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/translations.hpp"
#include "online/desktop_notifier.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// What the service asked of its plugin, one line per request.
struct Requests {
    // Kept outside the plugin because the service owns the plugin, while the test still has to
    // read the lines.
    std::vector<std::string> lines;
};

// Holds a reference to the record, so the `Requests` must outlive the service that owns this
// plugin.
class RecordingPlugin : public NotificationPlugin {
public:
    explicit RecordingPlugin(Requests& out) : _out(out) {}
    void schedule(std::string_view title, std::string_view body, int64_t delay_s, int id) override {
        // Id 3 with delay 28800 becomes "schedule 3 28800 Harvest ready | Gold!", so one string
        // comparison covers id, delay and both texts.
        _out.lines.push_back("schedule " + std::to_string(id) + " " + std::to_string(delay_s) + " " +
                             std::string(title) + " | " + std::string(body));
    }
    void cancel(int id) override { _out.lines.push_back("cancel " + std::to_string(id)); }

private:
    Requests& _out;
};

// Loads the real language file, so rewording a default reminder there also means changing the
// expected lines below.
Translations packaged_english() {
    Translations t;
    EXPECT_TRUE(t.load_file("en", std::string(FW_SOURCE_ROOT) + "/data/i18n/en.json"));
    return t;
}

TEST(Notifications, WithoutAPluginEveryRequestIsIgnored) {
    // There are two ways to have no plugin: no finder at all, and a finder that returns null.
    // Calling an empty `std::function` throws, so `start` has to test it first.
    for (const bool empty_finder : {true, false}) {
        Notifications n(nullptr);
        int looked_up = 0;
        Notifications::FindPlugin find;
        if (!empty_finder)
            find = [&looked_up]() -> std::unique_ptr<NotificationPlugin> {
                ++looked_up;
                return nullptr;
            };
        n.start(find);
        EXPECT_FALSE(n.has_plugin());
        EXPECT_EQ(looked_up, empty_finder ? 0 : 1);
        // These calls have no expectation of their own; the test passes if they return without a
        // plugin to talk to.
        n.schedule(3, "t", "b", 10);
        n.on_background();
        n.on_foreground();
    }
}

TEST(Notifications, BackgroundSchedulesTheThreeDefaultsEveryTimeAndReturnCancelsThem) {
    const Translations english = packaged_english();
    Requests req;
    Notifications n(&english);
    n.start([&req] { return std::make_unique<RecordingPlugin>(req); });
    ASSERT_TRUE(n.has_plugin());

    // Going to the background twice with no return between them must send the three requests
    // again, not skip them as already pending.
    n.on_background();
    n.on_background();
    n.on_foreground();
    // The delays are seconds: 86400 is 24 hours and 28800 is 8 hours.
    const std::vector<std::string> defaults{
        "schedule 1 86400 Spin ready | Your free dream spin is ready!",
        "schedule 2 86400 Daily challenge | A new daily challenge awaits.",
        "schedule 3 28800 Harvest ready | Your garden has gold to collect.",
    };
    std::vector<std::string> expected = defaults;
    expected.insert(expected.end(), defaults.begin(), defaults.end());
    // One return cancels each id once, although each was scheduled twice, so the full list is 3 +
    // 3 + 3 lines.
    expected.insert(expected.end(), {"cancel 1", "cancel 2", "cancel 3"});
    EXPECT_EQ(req.lines, expected);
}

TEST(Notifications, ScheduleSendsItsTextsAsGivenAndANegativeDelayAsNow) {
    Requests req;
    Notifications n(nullptr);
    n.start([&req] { return std::make_unique<RecordingPlugin>(req); });
    n.schedule(3, "Harvest ready", "Gold!", 28800);
    // The delay -1 is raised to 0, while the "-1 s" in the body is plain text and stays.
    n.schedule(7, "Now", "-1 s", -1);
    EXPECT_EQ(req.lines,
              (std::vector<std::string>{"schedule 3 28800 Harvest ready | Gold!", "schedule 7 0 Now | -1 s"}));
}

// --- The desktop plugin ------------------------------------------------------

using Argv = std::vector<std::string>;

// Both callbacks capture `this`, so the machine must stay in place and outlive the notifier it
// hands out.
struct FakeMachine {
    std::map<std::string, std::string> installed{{"systemd-run", "/usr/bin/systemd-run"},
                                                 {"systemctl", "/usr/bin/systemctl"},
                                                 {"notify-send", "/usr/bin/notify-send"}};
    std::vector<Argv> ran;
    // The answer given for every command, so false makes the stop fail as well as the timer.
    bool succeed = true;

    std::unique_ptr<DesktopNotifier> find() {
        return DesktopNotifier::find(
            [this](std::string_view name) -> std::optional<std::string> {
                auto it = installed.find(std::string(name));
                if (it == installed.end()) return std::nullopt;
                return it->second;
            },
            [this](const Argv& argv) {
                ran.push_back(argv);
                return succeed;
            });
    }
};

TEST(DesktopNotifier, OnlyWhereAllItsProgramsAreInstalled) {
    // Removes one program at a time, which shows that each of the three is required by itself.
    for (const char* missing : {"systemd-run", "systemctl", "notify-send"}) {
        FakeMachine m;
        m.installed.erase(missing);
        EXPECT_EQ(m.find(), nullptr) << missing;
    }
    FakeMachine m;
    EXPECT_NE(m.find(), nullptr);
    EXPECT_TRUE(m.ran.empty()) << "looking up runs nothing";
    // A missing lookup function counts as nothing installed, even with a working runner.
    EXPECT_EQ(DesktopNotifier::find(nullptr, [](const Argv&) { return true; }), nullptr);
}

// A schedule runs two commands, a stop and then a start, and a cancel runs one stop: 2 + 2 + 1
// makes the five commands checked below.
TEST(DesktopNotifier, AReminderIsAUserTimerThatReplacesThePendingOneOfItsId) {
    FakeMachine m;
    auto plugin = m.find();
    ASSERT_NE(plugin, nullptr);
    plugin->schedule("Spin ready", "Your free dream spin is ready!", 86400, 1);
    plugin->schedule("Spin ready", "Again", 0, 1);
    plugin->cancel(2);

    // Both units are named because the timer is the wait and the service is the notify-send run it
    // starts; either may still hold the name.
    const Argv stop1{"/usr/bin/systemctl",          "--user", "--quiet", "stop", "fernwhisk-reminder-1.timer",
                     "fernwhisk-reminder-1.service"};
    // The texts travel as environment variables, and systemd, not a shell, fills in the two
    // placeholders at the end. Collecting the unit and dropping the elapsed timer free the name
    // for the next reminder of this id.
    const Argv run1{"/usr/bin/systemd-run",
                    "--user",
                    "--quiet",
                    "--collect",
                    "--unit=fernwhisk-reminder-1",
                    "--on-active=86400s",
                    "--timer-property=RemainAfterElapse=no",
                    "--setenv=FERNWHISK_TITLE=Spin ready",
                    "--setenv=FERNWHISK_BODY=Your free dream spin is ready!",
                    "/usr/bin/notify-send",
                    "--app-name=Fernwhisk",
                    "--",
                    "${FERNWHISK_TITLE}",
                    "${FERNWHISK_BODY}"};
    // Stops the test if the count differs, since the lines below index into the list.
    ASSERT_EQ(m.ran.size(), 5u);
    EXPECT_EQ(m.ran[0], stop1);
    EXPECT_EQ(m.ran[1], run1);
    EXPECT_EQ(m.ran[2], stop1) << "the pending reminder of the id is stopped first";
    EXPECT_EQ(m.ran[3][5], "--on-active=1s") << "a timer needs a delay above 0";
    EXPECT_EQ(m.ran[3][8], "--setenv=FERNWHISK_BODY=Again");
    EXPECT_EQ(m.ran[4][4], "fernwhisk-reminder-2.timer");
}

TEST(DesktopNotifier, TextsNeverBecomeOptionsOrCommands) {
    FakeMachine m;
    m.succeed = false;  // a failing timer is logged, nothing more
    auto plugin = m.find();
    ASSERT_NE(plugin, nullptr);
    plugin->schedule("--help", "$(rm -rf ~); ${HOME}\nsecond line", 60, 3);
    // The stop has already reported failure here, yet the timer is still requested, so there are
    // two commands.
    ASSERT_EQ(m.ran.size(), 2u);
    const Argv& run = m.ran[1];
    EXPECT_EQ(run[7], "--setenv=FERNWHISK_TITLE=--help");
    // The line break became a space, while the shell syntax stays literal text.
    EXPECT_EQ(run[8], "--setenv=FERNWHISK_BODY=$(rm -rf ~); ${HOME} second line");
    // The texts reach notify-send only through the two variables, after "--".
    const Argv tail(run.end() - 3, run.end());
    EXPECT_EQ(tail, (Argv{"--", "${FERNWHISK_TITLE}", "${FERNWHISK_BODY}"}));
    // Positions 7 and 8 are the two variable settings, the only places where the text may appear.
    for (size_t i = 0; i < run.size(); ++i) {
        if (i != 7 && i != 8) {
            EXPECT_EQ(run[i].find("rm -rf"), std::string::npos) << i;
        }
    }
}

// --- Running programs ----------------------------------------------------------

TEST(RunProgram, ArgumentsArePassedAsTheyAreAndTheExitStatusCounts) {
    EXPECT_TRUE(run_program({"/usr/bin/test", "a b;", "=", "a b;"}, 5.0)) << "one argument, not split by a shell";
    EXPECT_FALSE(run_program({"/usr/bin/test", "a", "=", "b"}, 5.0));
    // A program that cannot be started gives false, the same answer as a failing exit status.
    EXPECT_FALSE(run_program({"/no/such/program"}, 5.0));
    EXPECT_FALSE(run_program({}, 5.0));
    // The program would need 5 s and is allowed 0.2 s.
    EXPECT_FALSE(run_program({"/bin/sleep", "5"}, 0.2)) << "killed at its deadline";
}

TEST(RunProgram, FindsOnlyExecutableFilesOnThePath) {
    test::TestFolder folder{"fw_find_program"};
    const std::filesystem::path bin = folder.path() / "bin";
    // Folders normally carry execute permission too, so a check of permission bits alone would
    // accept this one.
    std::filesystem::create_directories(bin / "a-folder");
    std::ofstream(bin / "runnable") << "#!/bin/sh\n";
    std::ofstream(bin / "plain") << "text\n";
    ::chmod((bin / "runnable").c_str(), 0755);
    ::chmod((bin / "plain").c_str(), 0644);

    const char* old = std::getenv("PATH");
    // Copied, because the pointer from `getenv` may no longer be valid once `setenv` changes the
    // variable.
    const std::string saved = old ? old : "";
    ::setenv("PATH", ("/nonexistent::" + bin.string()).c_str(), 1);
    // The search has to get past a folder that does not exist and an empty entry before it reaches
    // `bin`. The results are collected first and checked after PATH is restored, so no expectation
    // runs with the changed value.
    const auto runnable = find_program_on_path("runnable");
    const auto plain = find_program_on_path("plain");
    const auto dir = find_program_on_path("a-folder");
    const auto slash = find_program_on_path("bin/runnable");
    ::setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(runnable, (bin / "runnable").string());
    EXPECT_EQ(plain, std::nullopt);
    EXPECT_EQ(dir, std::nullopt);
    EXPECT_EQ(slash, std::nullopt);
}

}  // namespace
}  // namespace fw
