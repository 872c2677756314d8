#pragma once
// Logging to stdout (info) and stderr (warnings, errors), with observers and
// an optional log file.
//
// Any thread may log; observers are called under a lock, in the logging thread,
// so they must be quick and must not log themselves. Every line knows where it
// was logged (file, line, function), so an error read from a player's log or a
// crash report points at the code that raised it.

#include <cstdarg>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

namespace fw {

enum class LogLevel { INFO, WARNING, ERROR };

using LogObserver = std::function<void(LogLevel, std::string_view message)>;

// One logged line with the place that logged it.
struct LogRecord {
    LogLevel level = LogLevel::INFO;
    std::string_view message;
    std::source_location where;
};
using LogRecordObserver = std::function<void(const LogRecord&)>;

// Adds an observer; returns a handle for remove_log_observer.
int add_log_observer(LogObserver fn);
int add_log_record_observer(LogRecordObserver fn);
void remove_log_observer(int handle);

// Silences the console echo (the observers still hear everything). Tests use it.
void set_log_echo(bool on);

void log_message(LogLevel level, std::string_view message,
                 std::source_location where = std::source_location::current());
void log_info(std::string_view message, std::source_location where = std::source_location::current());
void log_warning(std::string_view message, std::source_location where = std::source_location::current());
void log_error(std::string_view message, std::source_location where = std::source_location::current());

// "src/ui/toast.cpp:42 @ fw::Toast::show()": the file from the source tree's
// own folders on (the build machine's path is noise in a player's log).
std::string log_place(const std::source_location& where);

// --- Log file -----------------------------------------------------------------
struct LogFileOptions {
    // Earlier logs kept beside the current one.
    size_t keep = 5;
    // A log stops growing at this size; one last line says so.
    size_t cap_bytes = size_t{2} << 20;
};
// Starts this run's log file `dir`/`base`. A log left by an earlier run is
// renamed to `base` followed by "." and its time stamp ("fernwhisk.log.
// 20261231-201500"), so the newest sorts last; of those only the newest
// `keep` stay. False (and no file) when the folder cannot be written.
bool open_log_file(const std::filesystem::path& dir, std::string_view base = "fernwhisk.log",
                   LogFileOptions options = {});
// Ends the log file (also done at exit).
void close_log_file();
// The open log file's path, empty when none.
std::filesystem::path log_file_path();

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

}  // namespace fw
