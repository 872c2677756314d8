/*
 * Gathers crash reports, keeps them in a queue on disk and sends them to the online service in
 * batches. A flag file marks a run in progress: start() turns one left by an earlier run into a
 * report, then writes its own, which a normal end removes. New reports go through add(), which
 * cuts, deduplicates and completes them before saving. frame() feeds it from the logger and starts
 * flush() on a timer; sent reports leave the queue after a reply. _queue and _queue_ids run in
 * parallel, so every change must touch both.
 */
#include "crash/crash.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <system_error>
#include <vector>

#include "crash/crash_logger.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/utf8.hpp"
#include "online/online.hpp"

namespace fw {

namespace {
std::string hex(uint32_t v) {
    return format("%x", static_cast<unsigned>(v));
}

// The last `limit` code points of a text, never starting inside one.
std::string utf8_suffix(std::string_view text, size_t limit) {
    size_t count = 0;
    size_t i = text.size();
    while (i > 0 && count < limit) {
        --i;
        // Continuation bytes are passed over without counting, so the loop stops on a character's
        // first byte: with limit 1, "aé" gives the two bytes of "é".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
    }
    return std::string(text.substr(i));
}

// Drops control characters as well as spaces. The cast keeps UTF-8 bytes above 127 from comparing
// as negative and being cut off.
std::string trimmed(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string os_text() {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}
}  // namespace

Crash::Crash(Online& online, Options options) : _online(online), _options(std::move(options)) {
    uint32_t seed = _options.seed;
    if (seed == 0) seed = std::random_device{}();
    const int64_t now = _options.clock ? _options.clock() : static_cast<int64_t>(std::time(nullptr));
    // Mixing in the time gives runs with the same fixed seed different names; seed 5 at clock 3
    // gives "6".
    _session = hex(seed ^ static_cast<uint32_t>(now));
}

Crash::~Crash() {
    // Removed at exit: a normal end is no crash.
    _remove_flag();
}

// Two reports count as the same when kind, the message's start and the stack's first line agree;
// deeper stack lines do not matter. A stack without a newline is used whole.
std::string Crash::fingerprint(const Var& report) {
    const std::string stack = report.get("stack").as_string();
    return report.get("kind").as_string() + "|" + utf8_prefix(report.get("message").as_string_view(), 120) + "|" +
           stack.substr(0, stack.find('\n'));
}

std::string Crash::previous_log_tail(const std::filesystem::path& logs, const std::string& base, size_t limit) {
    std::error_code ec;
    std::vector<std::string> names;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(logs, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != base && name.starts_with(base) && entry.is_regular_file(ec)) names.push_back(name);
    }
    if (names.empty()) return {};
    // Newest means last in name order, so the suffixes after `base` must sort by age.
    const std::string newest = *std::max_element(names.begin(), names.end());
    std::optional<std::string> text = read_file(logs / newest);
    if (!text) return {};
    // Read no more than the tail can use (four bytes a code point at most).
    std::string_view view = *text;
    // For limit 100 this keeps the last 400 bytes. The cut may split a character, but utf8_suffix
    // has its 100 code points before it reaches the stray bytes.
    if (view.size() > limit * 4) view.remove_prefix(view.size() - limit * 4);
    return utf8_suffix(view, limit);
}

// The order matters: the saved queue is loaded first, since add() rewrites the file from memory,
// and the old flag is read before this run's flag replaces it.
void Crash::start() {
    std::error_code ec;
    std::filesystem::create_directories(_dir(), ec);
    // A file that is too large or too deeply nested is ignored before it is parsed. Loaded reports
    // bypass add(), so they do not use up this run's allowance.
    if (std::optional<std::string> text = read_file(_dir() / QUEUE_FILE);
        text && text->size() <= QUEUE_FILE_MAX && json_depth_within(*text)) {
        if (std::optional<Var> q = Var::parse(*text); q && q->is_array()) {
            for (size_t i = 0; i < q->size(); ++i) {
                if (!q->at(i).is_dict()) continue;
                _queue.push_back(q->at(i));
                _queue_ids.push_back(_next_id++);
            }
        }
    }
    if (std::optional<std::string> flag = read_file(_dir() / FLAG_FILE)) {
        Var report = Var::dict({{"kind", "crash"},
                                {"message", "abnormal exit in previous session " + trimmed(*flag)},
                                {"stack", ""},
                                {"log", previous_log_tail(_options.user_dir / "logs", _options.log_base)}});
        add(std::move(report));
    }
    _write_flag();
    if (_options.hook_log) _logger = std::make_unique<CrashLogger>();
    // The log's first line names the run, so a crash report's tail can be
    // matched to the run that died.
    log_info(format("Crash: run %s started", _session.c_str()));
}

Var Crash::info() const {
    return Var::dict({{"version", _options.version.empty() ? std::string("dev") : _options.version},
                      {"engine", _options.engine},
                      {"os", os_text()},
                      {"device", "desktop"},
                      {"gpu", _options.gpu},
                      {"locale", _options.locale},
                      {"scene", _options.scene ? _options.scene() : std::string()},
                      {"session", _session}});
}

bool Crash::add(Var report) {
    if (!report.is_dict()) return false;
    report["message"] = utf8_prefix(report.get("message").as_string_view(), MESSAGE_MAX);
    report["stack"] = utf8_prefix(report.get("stack").as_string_view(), STACK_MAX);
    const std::string print = fingerprint(report);
    // Tested before anything is counted, so repeats do not eat into the session's limit.
    if (_seen.contains(print) || _added >= MAX_PER_SESSION) return false;
    _seen.insert(print);
    ++_added;
    const Var device = info();
    // Fills gaps only: a report that brings its own "scene" keeps it.
    for (const auto& [key, value] : device.as_dict())
        if (!report.has(key)) report[key] = value;
    _queue.push_back(std::move(report));
    _queue_ids.push_back(_next_id++);
    _persist();
    return true;
}

void Crash::_persist() {
    // The oldest reports go first when the queue is too long.
    while (_queue.size() > QUEUE_MAX) {
        _queue.pop_front();
        _queue_ids.pop_front();
    }
    Var arr = Var::array();
    for (const Var& r : _queue) arr.push_back(r);
    // Unwritable: the queue lives in memory only.
    write_file_atomic(_dir() / QUEUE_FILE, arr.dump());
}

void Crash::frame(double dt) {
    if (_logger)
        for (Var& r : _logger->take()) add(std::move(r));
    _timer += dt;
    if (_timer >= FLUSH_EVERY) {
        _timer = 0.0;
        // Not waited for; _flushing turns away a second call while one is still under way.
        flush().detach();
    }
}

Task<void> Crash::flush() {
    if (_flushing || _queue.empty() || !_online.is_online()) co_return;
    _flushing = true;
    const size_t n = std::min(BATCH, _queue.size());
    Var batch = Var::array();
    // Remembers ids, not positions, because the queue can shift during the wait.
    std::set<uint64_t> sent;
    for (size_t i = 0; i < n; ++i) {
        batch.push_back(_queue[i]);
        sent.insert(_queue_ids[i]);
    }
    // Built apart: a braced list inside a coroutine's await trips GCC 12.
    Var payload = Var::dict();
    payload["reports"] = batch;
    std::optional<Var> reply = co_await _online._rpc("crash_report", payload);
    _flushing = false;
    // Without a reply the batch stays queued and a later flush tries it again.
    if (!reply) co_return;
    // Exactly those sent: reports added meanwhile may have pushed some of
    // them out of the queue already.
    for (size_t i = 0; i < _queue.size();) {
        // After an erase the next report slides into place i, so i stays. If 4 and 5 were sent and
        // 7 pushed 4 out meanwhile, 5, 6, 7 shrinks to 6, 7.
        if (sent.contains(_queue_ids[i])) {
            _queue.erase(_queue.begin() + static_cast<std::ptrdiff_t>(i));
            _queue_ids.erase(_queue_ids.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Saves the shorter queue, or the next start would load the sent reports again.
    _persist();
}

void Crash::_write_flag() {
    write_file_atomic(_dir() / FLAG_FILE, _session);
}

// A flag that is already gone is no error, so on_close() followed by the destructor is fine.
void Crash::_remove_flag() {
    std::error_code ec;
    std::filesystem::remove(_dir() / FLAG_FILE, ec);
}

// A process ended while in the background thus leaves no flag and is not reported as a crash.
void Crash::on_background() {
    _remove_flag();
}

void Crash::on_foreground() {
    _write_flag();
}

void Crash::on_close() {
    _remove_flag();
}

}  // namespace fw
