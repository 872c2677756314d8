/*
 * Builds a migrated, pre-filled store for one backend and takes it apart again. The constructor
 * settles a database URL, opens the pool on it, migrates the schema, builds the store on that pool
 * and inserts the accounts, in that order, since each step needs the one before. Callers check
 * ok() before they touch the pool or store, as both stay null without a PostgreSQL URL.
 */
#pragma once
// A server database for the store's benchmarks: SQLite in a scratch folder
// always, PostgreSQL when FWS_TEST_PG_URL names a cluster's admin database
// (scripts/with_pg.sh starts a throw-away one), in a database of its own
// that is dropped afterwards. It holds `accounts` accounts "acct1"...

#include <unistd.h>

#include <chrono>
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

struct BenchDb {
    std::string admin_url;
    std::string pg_name;
    std::filesystem::path dir;
    std::unique_ptr<fw::server::Pool> pool;
    std::unique_ptr<fw::server::Store> store;

    // The tag and process id name the database, so two live instances in one process need
    // different tags.
    BenchDb(const std::string& backend, const std::string& tag, int64_t accounts) {
        std::string url;
        if (backend == "sqlite") {
            dir = std::filesystem::temp_directory_path() / ("fw_" + tag + "_bench_" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            url = (dir / "bench.db").string();
        } else {
            const char* admin = std::getenv("FWS_TEST_PG_URL");
            if (!admin || !*admin) return;
            admin_url = admin;
            pg_name = "fws_" + tag + std::to_string(::getpid());
            pqxx::connection c(admin_url);
            // PostgreSQL refuses CREATE and DROP DATABASE inside a transaction block, hence the
            // nontransaction.
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + pg_name);
            tx.exec("CREATE DATABASE " + pg_name);
            // Swaps the part after the last slash: ".../admin" becomes ".../fws_clan42".
            url = admin_url.substr(0, admin_url.rfind('/') + 1) + pg_name;
        }
        pool = std::make_unique<fw::server::Pool>(fw::server::open_db(url));
        fw::server::migrate(*pool, wall_ms());
        store = std::make_unique<fw::server::Store>(*pool, wall_ms);
        pool->transaction([accounts](fw::server::Conn& c) {
            // With $1 = 3 the recursion yields 1, 2, 3 and stops, as 3 < 3 fails.
            c.exec(
                "WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $1)"
                " INSERT INTO accounts (id, username, username_key, created)"
                " SELECT 'acct' || g, 'player' || g, 'player' || g, 0 FROM n",
                {accounts});
            return true;
        });
    }
    ~BenchDb() {
        // The store refers to the pool, so it goes first; both go before their database is
        // removed.
        store.reset();
        pool.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        if (pg_name.empty()) return;
        try {
            pqxx::connection c(admin_url);
            pqxx::nontransaction tx(c);
            // FORCE ends sessions still connected, which would otherwise block the drop.
            tx.exec("DROP DATABASE IF EXISTS " + pg_name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    bool ok() const { return store != nullptr; }
};

}  // namespace fw::bench
