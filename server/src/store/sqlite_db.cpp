// The embedded backend: one SQLite file in the data folder, in WAL mode so
// that readers never wait for the writer.

#include <sqlite3.h>

#include <mutex>
#include <string>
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

class SqliteConn : public Conn {
public:
    // `writers` is shared by every connection of one database: writers of
    // this process queue on it instead of on SQLite's busy handler, which
    // sleeps in steps of milliseconds.
    SqliteConn(const std::string& path, std::mutex& writers) : _writers(writers) {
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

private:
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

class SqliteDb : public Db {
public:
    explicit SqliteDb(std::string path) : _path(std::move(path)) {}
    std::unique_ptr<Conn> connect() override { return std::make_unique<SqliteConn>(_path, _writers); }
    std::string_view backend() const override { return "sqlite"; }

private:
    std::string _path;
    std::mutex _writers;
};

}  // namespace

std::unique_ptr<Db> open_sqlite(const std::string& path) {
    auto db = std::make_unique<SqliteDb>(path);
    db->connect();  // fails here, at start-up, when the file cannot be opened
    return db;
}

}  // namespace fw::server
