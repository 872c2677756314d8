/*
 * Schedules and stops reminders by running external programs, and holds the helpers that locate
 * and run them. find() builds a notifier only from a complete set of programs, and
 * find_installed() supplies it with the PATH search and the process runner. No list of pending
 * reminders is kept here: the unit name derived from the id is the only link between schedule()
 * and a later cancel(), even across game sessions. run_program() blocks its thread until the
 * program ends or its time is up.
 */
#include "online/desktop_notifier.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/log/log.hpp"

// POSIX leaves this declaration to the program. The child needs the game's environment, as the
// "--user" tools find the user's service manager through it.
extern char** environ;

namespace fw {

namespace {

// The service manager refuses environment values with control characters;
// a reminder is one line anyway.
std::string one_line(std::string_view text) {
    std::string out(text);
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative
    // and be blanked. "a\nb" becomes "a b".
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::string unit_of(int id) {
    return std::string(DesktopNotifier::UNIT_PREFIX) + std::to_string(id);
}

}  // namespace

DesktopNotifier::DesktopNotifier(std::string systemd_run, std::string systemctl, std::string notify_send, Runner run)
    : _systemd_run(std::move(systemd_run)),
      _systemctl(std::move(systemctl)),
      _notify_send(std::move(notify_send)),
      _run(std::move(run)) {}

std::unique_ptr<DesktopNotifier> DesktopNotifier::find(const FindProgram& find_program, Runner run) {
    // Calling an empty std::function would throw, so both are checked first.
    if (!find_program || !run) return nullptr;
    auto systemd_run = find_program("systemd-run");
    auto systemctl = find_program("systemctl");
    auto notify_send = find_program("notify-send");
    if (!systemd_run || !systemctl || !notify_send) return nullptr;
    return std::make_unique<DesktopNotifier>(std::move(*systemd_run), std::move(*systemctl), std::move(*notify_send),
                                             std::move(run));
}

std::unique_ptr<NotificationPlugin> DesktopNotifier::find_installed() {
    // Each run may take up to five seconds, and schedule() makes two of them.
    auto plugin =
        find(find_program_on_path, [](const std::vector<std::string>& argv) { return run_program(argv, 5.0); });
    if (plugin) log_info("Reminders: desktop timers through systemd-run and notify-send");
    return plugin;
}

void DesktopNotifier::schedule(std::string_view title, std::string_view body, int64_t delay_s, int id) {
    // Must come first: systemd-run refuses a unit name that is still loaded.
    cancel(id);
    // "--collect" and "RemainAfterElapse=no" let finished units unload, which frees the name for
    // reuse. Id 3 with delay 0 gives "--unit=fernwhisk-reminder-3" and "--on-active=1s", since
    // delays below one second are raised to one.
    const std::string unit = unit_of(id);
    // "${NAME}" stays one argument when the timer's service expands it, and
    // the "--" keeps a text starting with a dash from being an option.
    const std::vector<std::string> argv{
        _systemd_run,
        "--user",
        "--quiet",
        "--collect",
        "--unit=" + unit,
        "--on-active=" + std::to_string(std::max<int64_t>(1, delay_s)) + "s",
        "--timer-property=RemainAfterElapse=no",
        "--setenv=" + std::string(TITLE_ENV) + "=" + one_line(title),
        "--setenv=" + std::string(BODY_ENV) + "=" + one_line(body),
        _notify_send,
        "--app-name=Fernwhisk",
        "--",
        "${" + std::string(TITLE_ENV) + "}",
        "${" + std::string(BODY_ENV) + "}",
    };
    if (!_run(argv)) log_warning("Reminders: could not schedule reminder " + std::to_string(id));
}

void DesktopNotifier::cancel(int id) {
    // Stopping a unit that is not loaded fails harmlessly.
    const std::string unit = unit_of(id);
    // Both units are named because the timer is what waits, while the service exists once the
    // timer has fired.
    _run({_systemctl, "--user", "--quiet", "stop", unit + ".timer", unit + ".service"});
}

std::optional<std::string> find_program_on_path(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        const size_t colon = rest.find(':');
        // Without a colon the count is npos, so the last folder is taken whole. "/usr/bin::/bin"
        // yields "/usr/bin", an empty entry that is skipped, then "/bin".
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::string candidate = std::string(dir) + "/" + std::string(name);
            struct stat st {};
            // Folders can pass the X_OK test too, hence the check for a regular file.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

bool run_program(const std::vector<std::string>& argv, double timeout_s) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of the arguments by this null. The other pointers borrow from
    // argv, which outlives the call.
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly and does not report through errno.
    if (err != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A program ended by a signal counts as a failure, like a non-zero exit status.
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        // After the kill, the blocking waitpid collects the child so that no zombie process stays
        // behind.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace fw
