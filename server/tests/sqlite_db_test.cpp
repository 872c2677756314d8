// The SQLite backend's log: copied back off the writers' path, bounded in
// size while readers hold it, and nothing committed lost when the process
// dies or the database is closed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "server_fixture.hpp"
#include "store/db.hpp"

namespace fw::server::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Threads of this process running the log copier.
int checkpoint_threads() {
    int n = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "fws-checkpoint") ++n;
    }
    return n;
}

// A scratch folder removed when the test ends, after whatever was opened in it.
struct ScratchDir {
    fs::path path = scratch_dir("wal");
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

int64_t wal_size(const fs::path& db) {
    std::error_code ec;
    const auto size = fs::file_size(db.string() + "-wal", ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

void wait_until_at_most(const fs::path& db, int64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (wal_size(db) > bytes && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
}

int64_t rows_in(Pool& pool) {
    return pool.lease()->exec("SELECT COUNT(*) FROM t").integer(0, 0);
}

void make_table(Pool& pool) {
    pool.transaction([](Conn& c) { c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL)"); });
}

void insert_rows(Pool& pool, int n, size_t bytes) {
    const std::string body(bytes, 'x');
    for (int i = 0; i < n; ++i) pool.transaction([&](Conn& c) { c.exec("INSERT INTO t (body) VALUES ($1)", {body}); });
}

TEST(SqliteDbTest, AHeldReaderLetsTheLogPassItsLimitAndItFallsBackOnceTheReaderGoes) {
    const ScratchDir dir;
    const fs::path path = dir.path / "test.db";
    SqliteOptions o;
    o.checkpoint_frames = 20;
    o.checkpoint_every = 20ms;
    o.restart_frames = 40;
    o.wal_limit_bytes = 256 * 1024;
    Pool pool(open_sqlite(path.string(), o));
    make_table(pool);
    insert_rows(pool, 1, 100);

    // A reader in the middle of a long read: no copy can pass its snapshot,
    // so the log cannot start again and only grows.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT COUNT(*) FROM t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_reset(count);

    insert_rows(pool, 20, 32 * 1024);  // about 700 KB of log
    EXPECT_GT(wal_size(path), o.wal_limit_bytes);
    // Other readers see every commit; the held one keeps its snapshot.
    EXPECT_EQ(rows_in(pool), 21);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    // With no more writes, the copier alone brings the file back under the limit.
    wait_until_at_most(path, o.wal_limit_bytes);
    EXPECT_LE(wal_size(path), o.wal_limit_bytes);
    EXPECT_EQ(rows_in(pool), 21);

    // Sustained writes, 25 times the limit, with no reader in the way.
    insert_rows(pool, 200, 32 * 1024);
    wait_until_at_most(path, o.wal_limit_bytes);
    EXPECT_LE(wal_size(path), o.wal_limit_bytes);
    EXPECT_EQ(rows_in(pool), 221);
}

TEST(SqliteDbTest, TheCopierStopsWithTheDatabaseAndWithTheServer) {
    const ScratchDir dir;
    const fs::path path = dir.path / "test.db";
    const int before = checkpoint_threads();
    {
        SqliteOptions o;
        o.checkpoint_every = std::chrono::hours(1);  // closing must not wait for the next round
        auto pool = std::make_unique<Pool>(open_sqlite(path.string(), o));
        EXPECT_EQ(checkpoint_threads(), before + 1);
        make_table(*pool);
        insert_rows(*pool, 5, 100);
        const auto t0 = std::chrono::steady_clock::now();
        pool.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    }
    EXPECT_EQ(checkpoint_threads(), before);
    // The last connection closed copied everything and took the log away.
    EXPECT_EQ(wal_size(path), -1);
    {
        Pool pool(open_sqlite(path.string()));
        EXPECT_EQ(rows_in(pool), 5);
    }

    Config config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.data_dir = (dir.path / "data").string();
    config.db_url = (dir.path / "server.db").string();
    config.secret = TEST_SECRET;
    config.content_dir = FW_SOURCE_ROOT;
    config.log_level = "error";
    config.io_threads = 1;
    config.workers = 2;
    auto app = std::make_unique<ServerApp>(config);
    std::string error;
    ASSERT_TRUE(app->start(&error)) << error;
    EXPECT_EQ(checkpoint_threads(), before + 1);
    app.reset();
    EXPECT_EQ(checkpoint_threads(), before);
}

// A commit is acknowledged once it is in the log: a process that dies
// before any copy or close leaves it there for the next open to find.
TEST(SqliteDbTest, CommitsSurviveAProcessThatDiesBeforeTheyAreCopied) {
    const ScratchDir dir;
    const fs::path path = dir.path / "test.db";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SqliteOptions o;
        o.checkpoint_frames = 1 << 30;
        o.checkpoint_every = std::chrono::hours(1);
        auto pool = std::make_unique<Pool>(open_sqlite(path.string(), o));  // _exit: never closed
        make_table(*pool);
        insert_rows(*pool, 25, 2000);
        _exit(rows_in(*pool) == 25 ? 0 : 1);
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the writing process did not end";
        }
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(wal_size(path), 0) << "the rows should still be only in the log";
    Pool pool(open_sqlite(path.string()));
    EXPECT_EQ(rows_in(pool), 25);
}

}  // namespace
}  // namespace fw::server::test
