#pragma once
// The one database interface both storage backends implement. Statements are
// written once, in the SQL both engines accept, with parameters numbered $1,
// $2, ...; values come back as text (or null), which keeps the backends thin
// and the callers' parsing in one place.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fw::server {

using Param = std::variant<std::nullptr_t, int64_t, double, std::string>;
using Params = std::vector<Param>;

struct Rows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    int64_t affected = 0;

    bool empty() const { return rows.empty(); }
    size_t size() const { return rows.size(); }
    // Field c of row r as text ("" for null).
    std::string text(size_t r, size_t c) const;
    int64_t integer(size_t r, size_t c) const;
    double real(size_t r, size_t c) const;
    bool is_null(size_t r, size_t c) const;
};

class DbError : public std::runtime_error {
public:
    enum class Kind { Other, Unique, Busy, Connection };
    DbError(Kind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

class Conn {
public:
    virtual ~Conn() = default;
    virtual Rows exec(std::string_view sql, const Params& params = {}) = 0;
    // A write transaction: taken at once, so two writers never deadlock on
    // upgrading their locks.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool in_transaction() const = 0;
};

class Db {
public:
    virtual ~Db() = default;
    virtual std::unique_ptr<Conn> connect() = 0;
    // "sqlite" or "postgresql".
    virtual std::string_view backend() const = 0;
};

// "postgresql://..." (or "postgres://...") opens PostgreSQL; anything else is
// the path of a SQLite file. Throws DbError when the backend is unavailable.
std::unique_ptr<Db> open_db(const std::string& url);

// How the SQLite backend copies its write-ahead log back into the database
// file. That happens on a thread of its own, never inside a writer's commit.
struct SqliteOptions {
    // A commit that leaves this many frames in the log not yet copied wakes
    // the copying thread.
    int checkpoint_frames = 1000;
    // The copy runs at least this often, so a quiet server still syncs its
    // log soon after each commit.
    std::chrono::milliseconds checkpoint_every{1000};
    // A log this long (about 48 MB) is started again from its head; until
    // then it grows. Each start holds the writers for two short syncs, so
    // it is rare.
    int restart_frames = 12000;
    // A log file past this size (readers kept the copies from catching up)
    // is emptied while the writers wait.
    int64_t wal_limit_bytes = int64_t{128} << 20;
};
std::unique_ptr<Db> open_sqlite(const std::string& path, const SqliteOptions& options = {});

// Connections shared by the worker threads: one is leased per request and
// handed back when the lease ends (a broken one is dropped instead).
class Pool {
public:
    explicit Pool(std::unique_ptr<Db> db) : _db(std::move(db)) {}

    class Lease {
    public:
        Lease(Pool& pool, std::unique_ptr<Conn> conn) : _pool(&pool), _conn(std::move(conn)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Conn& operator*() const { return *_conn; }
        Conn* operator->() const { return _conn.get(); }
        void discard() { _conn.reset(); }

    private:
        Pool* _pool;
        std::unique_ptr<Conn> _conn;
    };

    Lease lease();
    std::string_view backend() const { return _db->backend(); }

    // Runs fn(conn) in one transaction, again from the start when the
    // database reports contention (a few times, then the error goes up).
    template <class F>
    auto transaction(F&& fn) -> decltype(fn(std::declval<Conn&>()));

private:
    std::unique_ptr<Db> _db;
    std::mutex _mutex;
    std::vector<std::unique_ptr<Conn>> _idle;
};

template <class F>
auto Pool::transaction(F&& fn) -> decltype(fn(std::declval<Conn&>())) {
    for (int attempt = 0;; ++attempt) {
        Lease conn = lease();
        try {
            conn->begin();
            if constexpr (std::is_void_v<decltype(fn(*conn))>) {
                fn(*conn);
                conn->commit();
                return;
            } else {
                auto result = fn(*conn);
                conn->commit();
                return result;
            }
        } catch (const DbError& e) {
            try {
                if (conn->in_transaction()) conn->rollback();
            } catch (...) {
                conn.discard();
            }
            if (e.kind() == DbError::Kind::Connection) conn.discard();
            if ((e.kind() == DbError::Kind::Busy || e.kind() == DbError::Kind::Connection) && attempt < 5) continue;
            throw;
        } catch (...) {
            try {
                if (conn->in_transaction()) conn->rollback();
            } catch (...) {
                conn.discard();
            }
            throw;
        }
    }
}

}  // namespace fw::server
