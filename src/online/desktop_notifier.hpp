#pragma once
// DesktopNotifier: local reminders on a desktop with a per-user service
// manager. Each reminder is a transient user timer ("systemd-run --user
// --on-active") that runs "notify-send" when it elapses, so it shows even when
// the game has been closed. Programs are started from an argument vector,
// never through a shell, and the texts travel as the timer's environment so
// that nothing in them is read as an option or expanded.
//
// A reminder's unit is named after its id: scheduling an id again first stops
// the pending one, which the new one then replaces.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/notifications.hpp"

namespace fw {

class DesktopNotifier : public NotificationPlugin {
public:
    // Runs one program to its end; true when it exited with status 0.
    using Runner = std::function<bool(const std::vector<std::string>& argv)>;
    // The full path of an installed program, none when it is missing.
    using FindProgram = std::function<std::optional<std::string>(std::string_view name)>;

    static constexpr const char* UNIT_PREFIX = "fernwhisk-reminder-";
    static constexpr const char* TITLE_ENV = "FERNWHISK_TITLE";
    static constexpr const char* BODY_ENV = "FERNWHISK_BODY";

    // Null unless "systemd-run", "systemctl" (which stops a pending timer)
    // and "notify-send" are all installed.
    static std::unique_ptr<DesktopNotifier> find(const FindProgram& find_program, Runner run);
    // `find` over the PATH, running programs for real.
    static std::unique_ptr<NotificationPlugin> find_installed();

    // The programs' full paths; `find` is the way to get them.
    DesktopNotifier(std::string systemd_run, std::string systemctl, std::string notify_send, Runner run);

    void schedule(std::string_view title, std::string_view body, int64_t delay_s, int id) override;
    void cancel(int id) override;

private:
    std::string _systemd_run;
    std::string _systemctl;
    std::string _notify_send;
    Runner _run;
};

// The executable file `name` in one of the PATH's folders; a name with a
// slash is not looked up.
std::optional<std::string> find_program_on_path(std::string_view name);
// Starts argv[0] with the arguments as given (no shell), its output thrown
// away, and waits for it at most `timeout_s`, after which it is killed. True
// when it exited with status 0.
bool run_program(const std::vector<std::string>& argv, double timeout_s);

}  // namespace fw
