#include "engine/log/log.hpp"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace fw {

namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogObserver>> observers;
    int next_handle = 1;
    bool echo = true;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

int add_log_observer(LogObserver fn) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int h = s.next_handle++;
    s.observers.emplace_back(h, std::move(fn));
    return h;
}

void remove_log_observer(int handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.observers, [handle](const auto& p) { return p.first == handle; });
}

void set_log_echo(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

void log_message(LogLevel level, std::string_view message) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        FILE* out = level == LogLevel::INFO ? stdout : stderr;
        const char* prefix = level == LogLevel::INFO ? "" : level == LogLevel::WARNING ? "WARNING: " : "ERROR: ";
        std::fprintf(out, "%s%.*s\n", prefix, static_cast<int>(message.size()), message.data());
        std::fflush(out);
    }
    for (auto& [h, fn] : s.observers) fn(level, message);
}

void log_info(std::string_view message) {
    log_message(LogLevel::INFO, message);
}
void log_warning(std::string_view message) {
    log_message(LogLevel::WARNING, message);
}
void log_error(std::string_view message) {
    log_message(LogLevel::ERROR, message);
}

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

}  // namespace fw
