#include "perf/haptics.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"

namespace fw {
namespace {

class HapticsTest : public ::testing::Test {
protected:
    void SetUp() override { set_log_echo(false); }
    void TearDown() override { set_log_echo(true); }

    Events events;
    // Nothing is written: the tests only store values in memory.
    Files files{FW_SOURCE_ROOT, ""};
    Settings settings{events, files};
    // The flag makes this a device that can vibrate; without it the object acts as a desktop.
    NullVibrator phone{true};
    Haptics haptics{events, settings, phone};
};

TEST_F(HapticsTest, EventsAndRequestsVibrateForTheirKindsLength) {
    events.haptic_request.emit("hit");  // no entry of its own
    events.haptic_request.emit("error");
    events.haptic_request.emit("light");
    events.player_died.emit();
    events.level_up.emit(2);
    events.weapon_evolved.emit("a", "b");
    events.container_opened.emit("chest", 10, Var::dict());
    events.container_failed.emit("chest", 10);
    events.boss_spawned.emit("king", 7);
    events.boss_defeated.emit("king");
    // "hit" falls back to 20, "error" and the failed container share 90, and the death, the
    // evolution and both boss events share 70.
    EXPECT_EQ(phone.requests, (std::vector<int>{20, 90, 15, 70, 50, 70, 50, 90, 70, 70}));
}

TEST_F(HapticsTest, PlayerHitPassesBothRequestsToTheDevice) {
    // The player's own "hit" request and the service's "medium" come in the same frame.
    events.haptic_request.emit("hit");
    events.player_damaged.emit(3.0, "slime");
    EXPECT_EQ(phone.requests, (std::vector<int>{20, 35}));
}

TEST_F(HapticsTest, FailedBossSpawnDoesNotVibrate) {
    // A boss id of 0 or below marks a failed spawn, while id 7 in the first test vibrates.
    events.boss_spawned.emit("king", 0);
    events.boss_spawned.emit("king", -1);
    EXPECT_TRUE(phone.requests.empty());
}

TEST_F(HapticsTest, SettingOffOrDesktopNeverVibrates) {
    // Changed after the service was built, so the setting must be read at each request.
    settings.values["haptics"] = false;
    events.haptic_request.emit("heavy");
    events.player_died.emit();
    haptics.vibrate("success");
    EXPECT_TRUE(phone.requests.empty());

    NullVibrator desktop;
    Haptics on_desktop(events, settings, desktop);
    for (bool on : {true, false}) {
        settings.values["haptics"] = on;
        // The fixture's own service hears this as well, but it drives the phone, so the desktop's
        // list shows the second service alone.
        events.haptic_request.emit("heavy");
        on_desktop.vibrate("light");
    }
    EXPECT_TRUE(desktop.requests.empty());
}

}  // namespace
}  // namespace fw
