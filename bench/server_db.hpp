#pragma once
// A game-server database of its own for a benchmark: a SQLite file in a
// scratch folder, or (when FWS_TEST_PG_URL names a cluster's admin database,
// as scripts/with_pg.sh sets it) a PostgreSQL database made for the run;
// removed or dropped afterwards. Migrated and opened with a store, or, for a
// benchmark that starts a server on it, just a url and a folder.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>
#include <string>

#include "store/db.hpp"
#include "store/schema.hpp"
#include "store/store.hpp"

namespace fw::bench {

inline int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct ServerDb {
    std::string url;  // empty: the backend is not available here
    std::string admin_url;
    std::string pg_name;
    std::filesystem::path dir;  // scratch folder of this backend's run
    std::unique_ptr<fw::server::Pool> pool;
    std::unique_ptr<fw::server::Store> store;

    // `tag` names the file or database ("mail", "profile", ...); `accounts`
    // accounts "acct1"... (usernames "player1"...) are made in it.
    ServerDb(const std::string& backend, const std::string& tag, int64_t accounts = 0)
        : ServerDb(backend, tag, true, accounts) {}

    // The database made but left empty and closed, for a server to migrate.
    static ServerDb unopened(const std::string& backend, const std::string& tag) {
        return ServerDb(backend, tag, false, 0);
    }

    ~ServerDb() {
        store.reset();
        pool.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        if (pg_name.empty()) return;
        try {
            pqxx::connection c(admin_url);
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + pg_name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    ServerDb(const ServerDb&) = delete;
    ServerDb& operator=(const ServerDb&) = delete;
    bool ok() const { return store != nullptr; }
    bool postgresql() const { return !pg_name.empty(); }

private:
    ServerDb(const std::string& backend, const std::string& tag, bool open, int64_t accounts) {
        // One folder a backend, so that neither's end removes the other's.
        dir = std::filesystem::temp_directory_path() /
              ("fw_" + tag + "_bench_" + backend + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (backend == "sqlite") {
            url = (dir / "bench.db").string();
        } else {
            const char* admin = std::getenv("FWS_TEST_PG_URL");
            if (!admin || !*admin) return;
            admin_url = admin;
            pg_name = "fws_" + tag + "_bench" + std::to_string(::getpid());
            pqxx::connection c(admin_url);
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + pg_name);
            tx.exec("CREATE DATABASE " + pg_name);
            url = admin_url.substr(0, admin_url.rfind('/') + 1) + pg_name;
        }
        if (!open) return;
        pool = std::make_unique<fw::server::Pool>(fw::server::open_db(url));
        fw::server::migrate(*pool, wall_ms());
        store = std::make_unique<fw::server::Store>(*pool, wall_ms);
        // The counting query yields its first row even for a count of 0.
        if (accounts <= 0) return;
        pool->transaction([accounts](fw::server::Conn& c) {
            c.exec(
                "WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $1)"
                " INSERT INTO accounts (id, username, username_key, created)"
                " SELECT 'acct' || g, 'player' || g, 'player' || g, 0 FROM n",
                {accounts});
            return true;
        });
    }
};

}  // namespace fw::bench
