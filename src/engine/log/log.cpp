/*
 * Delivers a logged message to the console, the log file and two lists of observers, in that order
 * and under one mutex. The shared state lives in a single object, and the three shorthand
 * functions end in log_message, which holds the lock for the whole delivery. The mutex is not
 * recursive, so code that already holds it must not call a function here that locks. Opening a log
 * file closes the previous one, sets aside and prunes earlier logs, and then installs the new
 * handle under the lock.
 */
#include "engine/log/log.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace fw {

namespace {
// Lets a unique_ptr own a C FILE, so resetting or replacing the pointer closes the file.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogObserver>> observers;
    std::vector<std::pair<int, LogRecordObserver>> record_observers;
    // Shared by both observer lists, so a handle is unique across the two and removal need not
    // know the kind.
    int next_handle = 1;
    bool echo = true;
    std::unique_ptr<FILE, FileCloser> file;
    std::filesystem::path file_path;
    size_t file_bytes = 0;
    size_t file_cap = 0;
    bool file_capped = false;
};
LogState& state() {
    // Built on first use, so logging from another static's initialiser finds it ready.
    static LogState s;
    return s;
}

const char* level_prefix(LogLevel level) {
    return level == LogLevel::INFO ? "" : level == LogLevel::WARNING ? "WARNING: " : "ERROR: ";
}

std::string utc_stamp(const char* fmt) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    // strftime returns 0 when the text does not fit the buffer, which gives an empty stamp.
    const size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

// The caller must hold the mutex, since the byte count and the cap flag change here.
void write_file_line(LogState& s, LogLevel level, std::string_view message, const std::source_location& where) {
    if (!s.file || s.file_capped) return;
    std::string line = "[" + utc_stamp("%H:%M:%S") + "] " + level_prefix(level);
    if (level != LogLevel::INFO) line += log_place(where) + ": ";
    line.append(message);
    line += '\n';
    // Checked before writing: with a cap of 100 and 90 bytes written, a 10-byte line still fits,
    // while an 11-byte line is replaced by the note. The note itself may run past the cap; the
    // flag then drops later lines.
    if (s.file_bytes + line.size() > s.file_cap) {
        // One short note so a reader knows the rest is missing, not lost silently.
        line = "[" + utc_stamp("%H:%M:%S") + "] log capped at " + std::to_string(s.file_cap) + " bytes\n";
        s.file_capped = true;
    }
    std::fwrite(line.data(), 1, line.size(), s.file.get());
    // Flushed line by line: after a crash the tail must already be on disk.
    std::fflush(s.file.get());
    s.file_bytes += line.size();
}
}  // namespace

int add_log_observer(LogObserver fn) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int h = s.next_handle++;
    s.observers.emplace_back(h, std::move(fn));
    return h;
}

int add_log_record_observer(LogRecordObserver fn) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int h = s.next_handle++;
    s.record_observers.emplace_back(h, std::move(fn));
    return h;
}

void remove_log_observer(int handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.observers, [handle](const auto& p) { return p.first == handle; });
    std::erase_if(s.record_observers, [handle](const auto& p) { return p.first == handle; });
}

void set_log_echo(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

std::string log_place(const std::source_location& where) {
    std::string_view file = where.file_name();
    // The last of the tree's own top folders in the path starts the name.
    size_t cut = std::string_view::npos;
    // The rightmost match wins: "/home/src/fw/tests/a.cpp" has "/src/" at 5 and "/tests/" at 12,
    // so the name becomes "tests/a.cpp". With no match the path stays whole.
    for (std::string_view top : {"/src/", "/server/", "/tools/", "/tests/", "/bench/"}) {
        const size_t at = file.rfind(top);
        if (at != std::string_view::npos && (cut == std::string_view::npos || at > cut)) cut = at;
    }
    if (cut != std::string_view::npos) file.remove_prefix(cut + 1);
    std::string out(file);
    out += ':' + std::to_string(where.line()) + " @ " + where.function_name();
    return out;
}

void log_message(LogLevel level, std::string_view message, std::source_location where) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        FILE* out = level == LogLevel::INFO ? stdout : stderr;
        // A string_view need not end in a zero byte, so its length is passed along.
        std::fprintf(out, "%s%.*s\n", level_prefix(level), static_cast<int>(message.size()), message.data());
        std::fflush(out);
    }
    write_file_line(s, level, message, where);
    for (auto& [h, fn] : s.observers) fn(level, message);
    if (!s.record_observers.empty()) {
        // The record borrows the message text, so an observer that keeps it beyond the call must
        // copy it.
        const LogRecord record{level, message, where};
        for (auto& [h, fn] : s.record_observers) fn(record);
    }
}

void log_info(std::string_view message, std::source_location where) {
    log_message(LogLevel::INFO, message, where);
}
void log_warning(std::string_view message, std::source_location where) {
    log_message(LogLevel::WARNING, message, where);
}
void log_error(std::string_view message, std::source_location where) {
    log_message(LogLevel::ERROR, message, where);
}

bool open_log_file(const std::filesystem::path& dir, std::string_view base, LogFileOptions options) {
    namespace fs = std::filesystem;
    // Must run before the lock below is taken, as it locks the same mutex. It also means that a
    // failed open leaves no log file active.
    close_log_file();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path current = dir / std::string(base);
    if (fs::exists(current, ec)) {
        // Two starts within one second get a counter, so no log replaces another.
        const std::string stem = std::string(base) + "." + utc_stamp("%Y%m%d-%H%M%S");
        fs::path rotated = dir / stem;
        for (int n = 1; fs::exists(rotated, ec) && n < 1000; ++n) rotated = dir / (stem + "-" + std::to_string(n));
        fs::rename(current, rotated, ec);
        if (ec) fs::remove(current, ec);
    }
    std::vector<std::string> earlier;
    const std::string prefix = std::string(base) + ".";
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && entry.is_regular_file(ec)) earlier.push_back(name);
    }
    // The stamp has fixed-width fields with the year first, so names from different seconds sort
    // by age.
    std::sort(earlier.begin(), earlier.end());
    // With 7 earlier logs and keep = 5, indexes 0 and 1 are removed. Adding keep on the left
    // avoids an unsigned wrap when there are fewer logs than that.
    for (size_t i = 0; i + options.keep < earlier.size(); ++i) fs::remove(dir / earlier[i], ec);

    std::unique_ptr<FILE, FileCloser> f(std::fopen(current.c_str(), "wb"));
    if (!f) return false;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.file = std::move(f);
    s.file_path = current;
    s.file_bytes = 0;
    s.file_cap = options.cap_bytes;
    s.file_capped = false;
    return true;
}

void close_log_file() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.file.reset();
    s.file_path.clear();
}

std::filesystem::path log_file_path() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.file_path;
}

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up the copy so that args is still fresh for the
    // second pass.
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte is the terminator, which lands on the string's own closing zero.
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
