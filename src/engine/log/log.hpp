#pragma once
// Logging to stdout (info) and stderr (warnings, errors), with observers.
//
// Any thread may log; observers are called under a lock, in the logging thread,
// so they must be quick and must not log themselves.

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace fw {

enum class LogLevel { INFO, WARNING, ERROR };

using LogObserver = std::function<void(LogLevel, std::string_view message)>;

// Adds an observer; returns a handle for remove_log_observer.
int add_log_observer(LogObserver fn);
void remove_log_observer(int handle);

// Silences the console echo (the observers still hear everything). Tests use it.
void set_log_echo(bool on);

void log_message(LogLevel level, std::string_view message);
void log_info(std::string_view message);
void log_warning(std::string_view message);
void log_error(std::string_view message);

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

}  // namespace fw
