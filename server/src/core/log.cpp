/*
 * Writes log records as single text lines to standard error. Log::write drops records below the
 * level, stamps the rest with UTC time to the millisecond and passes the message and the field
 * values through quoted; keys are written as they are.
 */
#include "core/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace fw::server {
namespace {

// Blanks, quotes, "=", control characters and an empty value force quotes; a backslash alone does
// not. Control characters become blanks, so a newline in a value can't split the record.
std::string quoted(std::string_view v) {
    bool plain = !v.empty();
    for (char c : v)
        if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20) plain = false;
    if (plain) return std::string(v);
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The cast above keeps UTF-8 bytes, negative where char is signed, from landing here.
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* level_name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warn:
            return "warn";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

}  // namespace

// An unknown name leaves the level as it was.
void Log::set_level(std::string_view level) {
    if (level == "debug") _level = LogLevel::Debug;
    if (level == "info") _level = LogLevel::Info;
    if (level == "warn") _level = LogLevel::Warn;
    if (level == "error") _level = LogLevel::Error;
}

void Log::write(LogLevel l, std::string_view msg, Fields fields) {
    if (!enabled(l)) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char ts[64];
    std::snprintf(ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    std::string line = std::string("ts=") + ts + " level=" + level_name(l) + " msg=" + quoted(msg);
    for (const auto& [k, v] : fields) line += " " + std::string(k) + "=" + quoted(v);
    line += "\n";
    // The line is already complete, so threads wait for each other only during output and their
    // lines don't mix.
    std::lock_guard lock(_mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace fw::server
