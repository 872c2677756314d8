// The profile card call on the server's database: with 100,000 players, each
// with a cloud save and a best-run record, one card is one account row, one
// rank count on the board's index and one stored object.
//
//   fernwhisk_bench --benchmark_filter=ProfileCard
//
// SQLite always; PostgreSQL too when FWS_TEST_PG_URL names a cluster's admin
// database (scripts/with_pg.sh starts a throw-away one), in a database of
// its own that is dropped afterwards.

#include <benchmark/benchmark.h>

#include <pqxx/pqxx>
#include <string>

#include "rpc/profile_calls.hpp"
#include "server_db.hpp"

namespace {

constexpr int64_t PLAYERS = 100'000;

// A cloud save of the size a few hundred runs leave.
const char* SAVE = R"({"ts": 1, "profile": {"stats": {"runs": 120, "wins": 30, "kills": 40000, "best_time_win": 900,)"
                   R"( "bosses_defeated": 44, "best_stage": 5, "best_kills": 1800, "play_time": 72000},)"
                   R"( "hero_xp": {"hedgehog": 9000, "fox": 4000, "frog": 300}, "selected_hero": "fox",)"
                   R"( "achievements": {"first_blood": true, "boss_slayer": true, "gardener": false},)"
                   R"( "cosmetics": {"equipped": {"frame": "frame_gold", "title": "title_sprout"}}, "gold": 5000}})";

struct ProfileDb : fw::bench::ServerDb {
    explicit ProfileDb(const std::string& backend) : ServerDb(backend, "profile", PLAYERS) {
        if (!ok()) return;
        pool->transaction([](fw::server::Conn& c) {
            const std::string players = "WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $1) ";
            c.exec(players +
                       "INSERT INTO board_records (board, owner, username, score, meta, updated)"
                       " SELECT 'best_run', 'acct' || g, 'player' || g, (g * 7919) % 100000, '{}', g FROM n",
                   {PLAYERS});
            c.exec(players +
                       "INSERT INTO objects (collection, object_key, owner, value, read_perm, write_perm, version,"
                       " updated) SELECT 'save', 'profile', 'acct' || g, $2, 1, 1, 1, 0 FROM n",
                   {PLAYERS, std::string(SAVE)});
            return true;
        });
        // A live database is vacuumed and analysed in the background; a bulk
        // load is not, so the planner and the visibility map catch up here.
        if (postgresql()) {
            pqxx::connection c(url);
            pqxx::nontransaction tx(c);
            tx.exec("VACUUM ANALYZE");
        } else {
            pool->transaction([](fw::server::Conn& c) {
                c.exec("ANALYZE", {});
                return true;
            });
        }
    }
};

ProfileDb& db(const std::string& backend) {
    static ProfileDb sqlite("sqlite");
    static ProfileDb postgresql("postgresql");
    return backend == "sqlite" ? sqlite : postgresql;
}

void BM_ProfileCardOf100kPlayers(benchmark::State& state, const std::string& backend) {
    ProfileDb& d = db(backend);
    if (!d.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    int64_t next = 1;
    for (auto _ : state) {
        auto card = fw::server::profile_card(*d.store, nullptr, "acct" + std::to_string(next));
        if (!card || !card->contains("stats")) state.SkipWithError("no card");
        benchmark::DoNotOptimize(card);
        next = (next * 48271) % PLAYERS + 1;
    }
    state.counters["players"] = static_cast<double>(PLAYERS);
}

BENCHMARK_CAPTURE(BM_ProfileCardOf100kPlayers, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProfileCardOf100kPlayers, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);

}  // namespace
