#pragma once
// A database for one server benchmark and backend: a SQLite file in a
// scratch folder, or a database of its own on the PostgreSQL cluster whose
// admin database FWS_TEST_PG_URL names (scripts/with_pg.sh starts a
// throw-away one). Both go again when it ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <string>

namespace fw::bench {

class BenchDb {
public:
    BenchDb(const std::string& backend, const std::string& tag) {
        dir = std::filesystem::temp_directory_path() / ("fw_" + tag + "_" + backend + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (backend == "sqlite") {
            url = (dir / "bench.db").string();
            return;
        }
        const char* admin = std::getenv("FWS_TEST_PG_URL");
        if (!admin || !*admin) return;
        _admin = admin;
        _name = "fws_" + tag + std::to_string(::getpid());
        pqxx::connection c(_admin);
        pqxx::nontransaction tx(c);
        tx.exec("DROP DATABASE IF EXISTS " + _name);
        tx.exec("CREATE DATABASE " + _name);
        url = _admin.substr(0, _admin.rfind('/') + 1) + _name;
    }
    ~BenchDb() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (_name.empty()) return;
        try {
            pqxx::connection c(_admin);
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + _name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    BenchDb(const BenchDb&) = delete;
    BenchDb& operator=(const BenchDb&) = delete;

    std::string url;  // empty: the backend is not available here
    std::filesystem::path dir;

private:
    std::string _admin;
    std::string _name;
};

}  // namespace fw::bench
