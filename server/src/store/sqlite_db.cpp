// The embedded backend: one SQLite file in the data folder, in WAL mode so
// that readers never wait for the writer.
//
// Durability: synchronous=NORMAL. A commit is in the log (the OS's cache)
// before its caller answers, so a crash of the server loses nothing; the
// log is synced by each checkpoint, so an OS crash or power cut can undo
// only the commits since the last one, never corrupt the file.

#include <pthread.h>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "store/db.hpp"

namespace fw::server {
namespace {

DbError sqlite_error(sqlite3* db, int rc, std::string_view what) {
    int ext = db ? sqlite3_extended_errcode(db) : rc;
    DbError::Kind kind = DbError::Kind::Other;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) kind = DbError::Kind::Busy;
    if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) kind = DbError::Kind::Unique;
    return DbError(kind, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}

class Checkpointer;

class SqliteConn : public Conn {
public:
    // `writers` is shared by every connection of one database: writers of
    // this process queue on it instead of on SQLite's busy handler, which
    // sleeps in steps of milliseconds. Commits tell `checkpointer` (if any)
    // how long the log has grown.
    SqliteConn(const std::string& path, std::mutex& writers, Checkpointer* checkpointer) : _writers(writers) {
        int rc = sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            DbError e = sqlite_error(_db, rc, "open " + path);
            sqlite3_close(_db);
            _db = nullptr;
            throw e;
        }
        sqlite3_busy_timeout(_db, 5000);
        exec("PRAGMA journal_mode=WAL", {});
        exec("PRAGMA synchronous=NORMAL", {});
        exec("PRAGMA foreign_keys=ON", {});
        // Takes the place of SQLite's own checkpoint at commit.
        if (checkpointer) sqlite3_wal_hook(_db, &SqliteConn::wal_written, checkpointer);
    }
    ~SqliteConn() override {
        for (auto& [sql, stmt] : _cache) sqlite3_finalize(stmt);
        sqlite3_close(_db);
    }

    Rows exec(std::string_view sql, const Params& params) override {
        sqlite3_stmt* stmt = prepare(sql);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (size_t i = 0; i < params.size(); ++i) {
            std::string name = "$" + std::to_string(i + 1);
            int idx = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (idx == 0) continue;
            const Param& p = params[i];
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(p)) {
                rc = sqlite3_bind_null(stmt, idx);
            } else if (auto* n = std::get_if<int64_t>(&p)) {
                rc = sqlite3_bind_int64(stmt, idx, *n);
            } else if (auto* d = std::get_if<double>(&p)) {
                rc = sqlite3_bind_double(stmt, idx, *d);
            } else {
                const auto& s = std::get<std::string>(p);
                rc = sqlite3_bind_text(stmt, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) throw sqlite_error(_db, rc, "bind");
        }
        Rows out;
        const int cols = sqlite3_column_count(stmt);
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                DbError e = sqlite_error(_db, rc, "step");
                sqlite3_reset(stmt);
                throw e;
            }
            auto& row = out.rows.emplace_back();
            row.reserve(cols);
            for (int c = 0; c < cols; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(t, sqlite3_column_bytes(stmt, c)));
                }
            }
        }
        out.affected = sqlite3_changes(_db);
        sqlite3_reset(stmt);
        return out;
    }

    void begin() override {
        std::unique_lock lock(_writers);
        exec("BEGIN IMMEDIATE", {});
        _lock = std::move(lock);
        _in_txn = true;
    }
    void commit() override {
        exec("COMMIT", {});
        _in_txn = false;
        _lock = {};
    }
    void rollback() override {
        _in_txn = false;
        std::unique_lock lock = std::move(_lock);
        exec("ROLLBACK", {});
    }
    bool in_transaction() const override { return _in_txn; }
    sqlite3* handle() const { return _db; }

private:
    static int wal_written(void* checkpointer, sqlite3*, const char*, int frames);

    sqlite3_stmt* prepare(std::string_view sql) {
        std::string key(sql);
        auto it = _cache.find(key);
        if (it != _cache.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(_db, key.c_str(), static_cast<int>(key.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) throw sqlite_error(_db, rc, "prepare");
        _cache.emplace(std::move(key), stmt);
        return stmt;
    }

    sqlite3* _db = nullptr;
    std::mutex& _writers;
    std::unique_lock<std::mutex> _lock;
    bool _in_txn = false;
    std::unordered_map<std::string, sqlite3_stmt*> _cache;
};

// Copies the log back into the database file on a thread of its own.
// SQLite would otherwise do it inside the COMMIT of whichever writer crossed
// its threshold: a sync of the log and one of the database with the writers'
// lock held, so on a busy disk every other writer waited behind it for tens
// to hundreds of milliseconds. Here the copies run beside the writers
// (PASSIVE); the writers are held back only to let the log start again from
// its head now and then, and to empty a log file that grew past its limit
// because readers kept the copies from finishing (TRUNCATE).
class Checkpointer {
public:
    Checkpointer(const std::string& path, std::mutex& writers, const SqliteOptions& options)
        : _wal_path(path + "-wal"), _writers(writers), _options(options), _conn(path, writers, nullptr) {
        _thread = std::thread([this] { run(); });
        pthread_setname_np(_thread.native_handle(), THREAD_NAME);  // for top -H, and the tests look for it
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_one();
        _thread.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // From each commit: `frames` is the log's length after it.
    void written(int frames) {
        int copied = _copied.load();
        // A log shorter than what was copied has started again from its head.
        if (frames < copied) {
            _copied.compare_exchange_strong(copied, 0);
            copied = 0;
        }
        if (frames - copied < _options.checkpoint_frames) return;
        {
            std::lock_guard lock(_mutex);
            if (_due) return;
            _due = true;
        }
        _wake.notify_one();
    }

private:
    static constexpr const char* THREAD_NAME = "fws-checkpoint";
    static constexpr int RESTART_WAIT_MS = 10;
    static constexpr int TRUNCATE_WAIT_MS = 100;

    void run() {
        std::unique_lock lock(_mutex);
        while (!_stop) {
            _wake.wait_for(lock, _options.checkpoint_every, [this] { return _due || _stop; });
            if (_stop) break;
            _due = false;
            lock.unlock();
            checkpoint();
            lock.lock();
        }
    }

    void checkpoint() {
        int log = 0;
        int copied = 0;
        // The long copy and its syncs, beside the writers. Busy only while
        // another process checkpoints: the next round copies.
        if (passive(&log, &copied) != SQLITE_OK) return;
        std::error_code ec;
        const auto size = std::filesystem::file_size(_wal_path, ec);
        const auto now = std::chrono::steady_clock::now();
        const bool too_long = !ec && static_cast<int64_t>(size) > _options.wal_limit_bytes && now >= _next_truncate;
        if (!too_long && log < _options.restart_frames) return;
        // The log starts again from its head only once a checkpoint has
        // copied all of it and no reader is left in it, and the writers did
        // not stop for the copy above. So what they wrote meanwhile (a few
        // commits) is copied with them held back, waiting briefly for the
        // readers; the next writer then starts the log again. That costs
        // the writers two short syncs, so it is done once in several
        // checkpoints, not at each.
        std::lock_guard writers(_writers);
        sqlite3_busy_timeout(_conn.handle(), too_long ? TRUNCATE_WAIT_MS : RESTART_WAIT_MS);
        const int rc = sqlite3_wal_checkpoint_v2(
            _conn.handle(), nullptr, too_long ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART, &log, &copied);
        if (rc == SQLITE_OK)
            _copied.store(copied);
        else if (too_long)
            _next_truncate = now + _options.checkpoint_every;  // a reader stayed in the log
    }

    int passive(int* log, int* copied) {
        const int rc = sqlite3_wal_checkpoint_v2(_conn.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, log, copied);
        if (rc == SQLITE_OK) _copied.store(*copied);
        return rc;
    }

    std::string _wal_path;
    std::mutex& _writers;
    SqliteOptions _options;
    SqliteConn _conn;             // used by the thread only
    std::atomic<int> _copied{0};  // frames of the log in the database at the last checkpoint
    std::chrono::steady_clock::time_point _next_truncate{};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _due = false;
    bool _stop = false;
    std::thread _thread;
};

int SqliteConn::wal_written(void* checkpointer, sqlite3*, const char*, int frames) {
    static_cast<Checkpointer*>(checkpointer)->written(frames);
    return SQLITE_OK;
}

class SqliteDb : public Db {
public:
    SqliteDb(std::string path, const SqliteOptions& options)
        : _path(std::move(path)), _checkpointer(_path, _writers, options) {}
    std::unique_ptr<Conn> connect() override { return std::make_unique<SqliteConn>(_path, _writers, &_checkpointer); }
    std::string_view backend() const override { return "sqlite"; }

private:
    std::string _path;
    std::mutex _writers;
    Checkpointer _checkpointer;  // last, so its thread stops before the rest goes
};

}  // namespace

std::unique_ptr<Db> open_sqlite(const std::string& path, const SqliteOptions& options) {
    // Fails here, at start-up, when the file cannot be opened: the
    // checkpointer opens its connection first.
    return std::make_unique<SqliteDb>(path, options);
}

}  // namespace fw::server
