#pragma once
// Crash: collects error reports and sends them to the game server. Two
// sources: the log's errors (CrashLogger) and an abnormal-exit flag, a file
// that exists while the app runs in the foreground, so that one left over at
// the next start means the previous run died. Reports are de-duplicated by
// fingerprint, capped per run, kept in a queue file that survives a crash or
// a run without connection, and sent in batches through a quiet call.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/core/object.hpp"
#include "engine/data/var.hpp"
#include "engine/task/task.hpp"

namespace fw {

class CrashLogger;
class Online;

class Crash : public Object {
public:
    static constexpr const char* FOLDER = "crash";
    static constexpr const char* FLAG_FILE = "running.flag";
    static constexpr const char* QUEUE_FILE = "queue.json";
    static constexpr int MAX_PER_SESSION = 20;
    static constexpr size_t QUEUE_MAX = 30;
    static constexpr size_t BATCH = 10;
    static constexpr double FLUSH_EVERY = 20.0;
    static constexpr size_t LOG_TAIL = 5000;
    // Messages and stacks are cut (between code points) so one runaway error
    // cannot fill the queue or the upload.
    static constexpr size_t MESSAGE_MAX = 2000;
    static constexpr size_t STACK_MAX = 4000;
    static constexpr size_t QUEUE_FILE_MAX = size_t{1} << 20;

    struct Options {
        // The user data folder ("crash" and "logs" live in it).
        std::filesystem::path user_dir;
        // The log's base name inside "logs" of the user folder.
        std::string log_base = "fernwhisk.log";
        std::string version;
        std::string engine;
        std::string locale;
        std::string gpu;
        // The path of the running scene, empty when none.
        std::function<std::string()> scene;
        // Unix seconds; the system clock when empty.
        std::function<int64_t()> clock;
        // Seed of the run identifier; 0 draws one.
        uint32_t seed = 0;
        // Whether to hook the log (tests of the queue alone leave it off).
        bool hook_log = true;
    };

    Crash(Online& online, Options options);
    ~Crash() override;
    Crash(const Crash&) = delete;
    Crash& operator=(const Crash&) = delete;

    void start();
    // This run's identifier.
    const std::string& session() const { return _session; }
    // The device record added to every report.
    Var info() const;
    // Adds a report; false when dropped (seen this run, or the cap reached).
    bool add(Var report);
    // One frame: takes the hook's reports and flushes every FLUSH_EVERY s.
    void frame(double dt);
    // Sends one batch; skipped while one is in flight, offline or empty.
    Task<void> flush();
    // The flag follows the foreground: gone while in the background and at
    // close, so an app ended there by the system reports nothing.
    void on_background();
    void on_foreground();
    void on_close();

    const std::deque<Var>& queue() const { return _queue; }
    bool flushing() const { return _flushing; }

    // The tail of the previous run's log: of the entries of `logs` whose
    // names begin with `base`, the current log excluded, the one that sorts
    // last; its last `limit` characters. Empty when none.
    static std::string previous_log_tail(const std::filesystem::path& logs, const std::string& base,
                                         size_t limit = LOG_TAIL);
    static std::string fingerprint(const Var& report);

private:
    std::filesystem::path _dir() const { return _options.user_dir / FOLDER; }
    void _persist();
    void _write_flag();
    void _remove_flag();

    Online& _online;
    Options _options;
    std::string _session;
    std::unique_ptr<CrashLogger> _logger;
    // The queue and, beside it, each entry's number in this run, so a flush
    // removes exactly what it sent even when persisting trimmed the queue.
    std::deque<Var> _queue;
    std::deque<uint64_t> _queue_ids;
    uint64_t _next_id = 1;
    std::set<std::string> _seen;
    int _added = 0;
    double _timer = 0.0;
    bool _flushing = false;
};

}  // namespace fw
