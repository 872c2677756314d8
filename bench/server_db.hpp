#pragma once
// A game-server database of its own for a benchmark: a SQLite file in a
// temporary folder, or (when FWS_TEST_PG_URL names a cluster's admin
// database, as scripts/with_pg.sh sets it) a PostgreSQL database made for the
// run; both migrated, and removed or dropped afterwards.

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

struct ServerDb {
    std::string url;
    std::string admin_url;
    std::string pg_name;
    std::filesystem::path dir;
    std::unique_ptr<fw::server::Pool> pool;
    std::unique_ptr<fw::server::Store> store;

    // `tag` names the file or database ("mail", "profile", ...).
    ServerDb(const std::string& backend, const std::string& tag) {
        if (backend == "sqlite") {
            dir = std::filesystem::temp_directory_path() / ("fw_" + tag + "_bench_" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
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
        pool = std::make_unique<fw::server::Pool>(fw::server::open_db(url));
        fw::server::migrate(*pool, wall_ms());
        store = std::make_unique<fw::server::Store>(*pool, wall_ms);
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
};

}  // namespace fw::bench
