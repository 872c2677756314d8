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

#include <memory>
#include <string>

#include "rpc/live_calls.hpp"
#include "server_app.hpp"
#include "server_db.hpp"

namespace {

using fw::server::Json;

constexpr int64_t RECORDS = 100'000;
const std::string EVENT = "lantern_festival";

struct LiveServer {
    fw::bench::ServerDb db;
    std::unique_ptr<fw::server::ServerApp> app;
    fw::server::Account me;

    explicit LiveServer(const std::string& backend) : db(fw::bench::ServerDb::unopened(backend, "live")) {
        if (db.url.empty()) return;
        fw::server::Config c;
        c.host = "127.0.0.1";
        c.port = 0;
        c.data_dir = (db.dir / "data").string();
        c.db_url = db.url;
        c.secret = "live-bench-secret-0123456789abcdef0123";
        c.content_dir = FW_SOURCE_ROOT;
        c.log_level = "error";
        c.io_threads = 1;
        c.workers = 2;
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
        // A live database is kept vacuumed and analysed by the engine itself;
        // a bulk load straight before measuring is not.
        if (backend == "postgresql") store.pool().lease()->exec("VACUUM ANALYZE board_records", {});
    }
    ~LiveServer() { app.reset(); }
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
BENCHMARK_CAPTURE(BM_SeasonBoardWithMeOver100k, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShopGet, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);

}  // namespace
