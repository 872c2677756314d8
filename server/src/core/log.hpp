#pragma once
// Structured log lines on standard error: time, level, message, then
// key=value fields (values with blanks or quotes are quoted), one line each.

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace fw::server {

enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

class Log {
public:
    using Fields = std::initializer_list<std::pair<std::string_view, std::string>>;
    void set_level(std::string_view level);
    bool enabled(LogLevel l) const { return l >= _level; }
    void write(LogLevel l, std::string_view msg, Fields fields = {});
    void debug(std::string_view msg, Fields f = {}) { write(LogLevel::Debug, msg, f); }
    void info(std::string_view msg, Fields f = {}) { write(LogLevel::Info, msg, f); }
    void warn(std::string_view msg, Fields f = {}) { write(LogLevel::Warn, msg, f); }
    void error(std::string_view msg, Fields f = {}) { write(LogLevel::Error, msg, f); }

private:
    LogLevel _level = LogLevel::Info;
    std::mutex _mutex;
};

}  // namespace fw::server
