#pragma once
// CrashLogger: the hook in the log that turns every logged error into a
// crash report. The log may be written from any thread (a scene loading on
// the loader thread), so the hook only formats and appends under its lock,
// holds at most MAX_PENDING reports between two frames and never touches a
// file; the crash reporter takes them on the game thread.

#include <mutex>
#include <vector>

#include "engine/data/var.hpp"
#include "engine/log/log.hpp"

namespace fw {

class CrashLogger {
public:
    static constexpr size_t MAX_PENDING = 50;

    CrashLogger();
    ~CrashLogger();
    CrashLogger(const CrashLogger&) = delete;
    CrashLogger& operator=(const CrashLogger&) = delete;

    // Called for every logged line; warnings and information are ignored.
    void on_log(const LogRecord& record);
    // Hands over the pending reports and empties the list.
    std::vector<Var> take();

private:
    std::mutex _mutex;
    std::vector<Var> _pending;
    int _handle = 0;
};

}  // namespace fw
