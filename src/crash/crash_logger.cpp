#include "crash/crash_logger.hpp"

#include <string>
#include <utility>

namespace fw {

CrashLogger::CrashLogger() {
    _handle = add_log_record_observer([this](const LogRecord& r) { on_log(r); });
}

CrashLogger::~CrashLogger() {
    remove_log_observer(_handle);
}

void CrashLogger::on_log(const LogRecord& record) {
    if (record.level != LogLevel::ERROR) return;
    std::lock_guard lock(_mutex);
    if (_pending.size() >= MAX_PENDING) return;
    // The place as "file:line @ function" (the compiler's full signature,
    // parameters included); the crash reporter caps both texts.
    std::string stack = log_place(record.where);
    _pending.push_back(Var::dict({{"kind", "error"}, {"message", std::string(record.message)}, {"stack", stack}}));
}

std::vector<Var> CrashLogger::take() {
    std::vector<Var> out;
    std::lock_guard lock(_mutex);
    out.swap(_pending);
    return out;
}

}  // namespace fw
