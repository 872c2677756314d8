/*
 * Checks that reminders are scheduled when the game leaves the screen and cancelled when it
 * returns. A recording plugin, handed to the App through a factory in its options, turns each call
 * into a line of text. The tests drive the App's notify calls and compare those lines in order,
 * clearing them between steps. Without a factory, a headless App has no plugin and the same calls
 * must pass quietly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "online/notifications.hpp"
#include "support/headless_app.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

class RecordingPlugin : public NotificationPlugin {
public:
    // The App owns the plugin, so the lines go into a vector owned by the test, which must outlive
    // the App.
    explicit RecordingPlugin(std::vector<std::string>& out) : _out(out) {}
    void schedule(std::string_view title, std::string_view, int64_t, int id) override {
        _out.push_back("schedule " + std::to_string(id) + " " + std::string(title));
    }
    void cancel(int id) override { _out.push_back("cancel " + std::to_string(id)); }

private:
    std::vector<std::string>& _out;
};

TEST(NotificationsApp, HeadlessTheGameHasNoReminders) {
    test::TestFolder folder{"fw_notify_app_none"};
    auto app = test::headless_app(folder.user());
    EXPECT_FALSE(app->notifications().has_plugin());
    app->notify_background();
    app->notify_foreground();
}

TEST(NotificationsApp, LeavingTheGameSetsTheRemindersAndComingBackTakesThemBack) {
    test::TestFolder folder{"fw_notify_app"};
    std::vector<std::string> requests;
    AppOptions o;
    o.headless = true;
    o.notification_plugin = [&requests] { return std::make_unique<RecordingPlugin>(requests); };
    set_log_echo(false);
    auto app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
    set_log_echo(true);
    ASSERT_TRUE(app->notifications().has_plugin());
    EXPECT_TRUE(requests.empty()) << "nothing is scheduled while the game is on screen";

    // The ids pair the two lists: each reminder set under 1, 2 or 3 is cancelled under the same
    // number.
    const std::vector<std::string> set{"schedule 1 Spin ready", "schedule 2 Daily challenge",
                                       "schedule 3 Harvest ready"};
    const std::vector<std::string> taken_back{"cancel 1", "cancel 2", "cancel 3"};
    app->notify_background();
    EXPECT_EQ(requests, set);
    requests.clear();
    app->notify_foreground();
    EXPECT_EQ(requests, taken_back);
    requests.clear();
    // The reminders were just cancelled, so a back request has to schedule the full set again.
    app->notify_back_request();
    EXPECT_EQ(requests, set) << "the system's back request may be the player leaving";
}

}  // namespace
}  // namespace fw
