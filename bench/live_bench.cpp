// The server's live-event board with the caller's own rank over 100,000
// records, and the market stall's roll, through the calls' handlers on a
// server started in the process.
//
//   fernwhisk_bench --benchmark_filter='SeasonBoard|ShopGet'
//
// SQLite always; PostgreSQL too when FWS_TEST_PG_URL names a cluster's admin
// database (scripts/with_pg.sh starts a throw-away one), in a database of
// its own that is dropped afterwards.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>
#include <string>

#include "rpc/live_calls.hpp"
#include "server_app.hpp"

namespace {

using fw::server::Json;

constexpr int64_t RECORDS = 100'000;
const std::string EVENT = "lantern_festival";

struct LiveServer {
    std::string admin_url;
    std::string pg_name;
    std::filesystem::path dir;
    std::unique_ptr<fw::server::ServerApp> app;
    fw::server::Account me;

    explicit LiveServer(const std::string& backend) {
        dir = std::filesystem::temp_directory_path() / ("fw_live_bench_" + backend + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fw::server::Config c;
        c.host = "127.0.0.1";
        c.port = 0;
        c.data_dir = (dir / "data").string();
        c.secret = "live-bench-secret-0123456789abcdef0123";
        c.content_dir = FW_SOURCE_ROOT;
        c.log_level = "error";
        c.io_threads = 1;
        c.workers = 2;
        if (backend == "sqlite") {
            c.db_url = (dir / "bench.db").string();
        } else {
            const char* admin = std::getenv("FWS_TEST_PG_URL");
            if (!admin || !*admin) return;
            admin_url = admin;
            pg_name = "fws_live_bench" + std::to_string(::getpid());
            pqxx::connection pc(admin_url);
            pqxx::nontransaction tx(pc);
            tx.exec("DROP DATABASE IF EXISTS " + pg_name);
            tx.exec("CREATE DATABASE " + pg_name);
            c.db_url = admin_url.substr(0, admin_url.rfind('/') + 1) + pg_name;
        }
        app = std::make_unique<fw::server::ServerApp>(c);
        std::string error;
        if (!app->start(&error)) {
            app.reset();
            return;
        }
        auto& store = app->store();
        // Scores spread so that the caller's record sits in the middle.
        store.pool().transaction([](fw::server::Conn& conn) {
            conn.exec(
                "WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $1)"
                " INSERT INTO board_records (board, owner, username, score, meta, updated)"
                " SELECT $2, 'owner' || g, 'player' || g, (g * 7919) % 1000003, '{}', g FROM n",
                {RECORDS, fw::server::season_board_name(EVENT)});
            return true;
        });
        me = store.device_sign_in("bench-device-000001", "Bench", true)->account;
        store.submit_record(fw::server::season_board_name(EVENT), me.id, me.username, 500000, "{}");
    }
    ~LiveServer() {
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (pg_name.empty()) return;
        try {
            pqxx::connection c(admin_url);
            pqxx::nontransaction tx(c);
            tx.exec("DROP DATABASE IF EXISTS " + pg_name + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    bool ok() const { return app != nullptr; }
};

LiveServer& server(const std::string& backend) {
    static LiveServer sqlite("sqlite");
    static LiveServer postgresql("postgresql");
    return backend == "sqlite" ? sqlite : postgresql;
}

void BM_SeasonBoardWithMeOver100k(benchmark::State& state, const std::string& backend) {
    LiveServer& s = server(backend);
    if (!s.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    const Json payload = {{"event_id", EVENT}, {"limit", 50}};
    for (auto _ : state) {
        Json board = fw::server::season_board(s.app->context(), fw::server::RpcCaller{s.me}, payload);
        if (!board.contains("me")) state.SkipWithError("no rank for the caller");
        benchmark::DoNotOptimize(board);
    }
}

void BM_ShopGet(benchmark::State& state, const std::string& backend) {
    LiveServer& s = server(backend);
    if (!s.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    for (auto _ : state) {
        Json stall = fw::server::shop_get(s.app->context(), fw::server::RpcCaller{s.me}, Json::object());
        benchmark::DoNotOptimize(stall);
    }
}

BENCHMARK_CAPTURE(BM_SeasonBoardWithMeOver100k, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShopGet, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeasonBoardWithMeOver100k, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShopGet, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);

}  // namespace
