#pragma once
// Notifications: local reminders the device shows after a delay, such as the
// free spin waiting or the garden's gold piling up.
//
// The reminders go through a platform plugin found at start; without one
// every request is ignored, so the game never depends on a platform having
// notifications. An id names a reminder: scheduling an id again is up to the
// plugin (the desktop one replaces the pending reminder).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace fw {

class Translations;

// What a platform offers to show a titled reminder after a delay.
class NotificationPlugin {
public:
    virtual ~NotificationPlugin() = default;
    virtual void schedule(std::string_view title, std::string_view body, int64_t delay_s, int id) = 0;
    // Takes back the pending reminder of an id; nothing when none is pending.
    virtual void cancel(int id) = 0;
};

class Notifications {
public:
    struct Reminder {
        int id;
        std::string_view title_key;
        std::string_view body_key;
        int64_t delay_s;
    };
    // Scheduled whenever the game leaves the screen; id 3 is also the garden
    // hub's harvest reminder.
    static constexpr std::array<Reminder, 3> DEFAULT_REMINDERS{{
        {1, "NOTIFY_SPIN_TITLE", "NOTIFY_SPIN_BODY", 86400},
        {2, "NOTIFY_DAILY_TITLE", "NOTIFY_DAILY_BODY", 86400},
        {3, "NOTIFY_HARVEST_TITLE", "NOTIFY_HARVEST_BODY", 28800},
    }};

    using FindPlugin = std::function<std::unique_ptr<NotificationPlugin>()>;

    // `translations` may be null (the keys are then sent as they are); it must
    // outlive the service.
    explicit Notifications(const Translations* translations);

    // Looks up the platform's plugin; an empty finder or a null answer leaves
    // the service without one.
    void start(const FindPlugin& find_plugin);
    bool has_plugin() const { return _plugin != nullptr; }

    // Texts are sent as given (already translated); a negative delay counts
    // as now.
    void schedule(int id, std::string_view title, std::string_view body, int64_t delay_s);
    void schedule_defaults();
    // The defaults are for a player who is away: back in the game, they are
    // taken back so that none pops up while playing.
    void cancel_defaults();

    // Both hooks of the application: going to the background (and the
    // system's back request) schedules, coming back cancels.
    void on_background() { schedule_defaults(); }
    void on_foreground() { cancel_defaults(); }

private:
    const Translations* _translations = nullptr;
    std::unique_ptr<NotificationPlugin> _plugin;
};

}  // namespace fw
