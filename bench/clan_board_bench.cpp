// The weekly clan board over 10,000 clans: an index on the week's kept sums
// answers the top 50 without reading every clan, and a run's kills and seeds
// add to the reporter's clan week in one upsert.
//
//   fernwhisk_bench --benchmark_filter=Clan
//
// SQLite always; PostgreSQL too when FWS_TEST_PG_URL names a cluster's admin
// database (scripts/with_pg.sh starts a throw-away one).

#include <benchmark/benchmark.h>

#include <string>

#include "server_db.hpp"

namespace {

constexpr int64_t CLANS = 10'000;

using ClanDb = fw::bench::ServerDb;

// One leader an account, each clan with a week of its own sums.
ClanDb& db(const std::string& backend) {
    static auto fill = [](ClanDb& d) {
        if (!d.ok()) return;
        const int64_t week = fw::server::Store::week_start(fw::bench::wall_ms() / 1000);
        d.pool->transaction([&](fw::server::Conn& c) {
            const char* numbers = "WITH RECURSIVE n(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM n WHERE g < $1) ";
            c.exec(std::string(numbers) +
                       "INSERT INTO groups_ (id, name, name_key, description, open, max_count, creator, created)"
                       " SELECT 'clan' || g, 'Clan ' || g, 'clan ' || g, '', 1, 30, 'acct' || g, 0 FROM n",
                   {CLANS});
            c.exec(std::string(numbers) +
                       "INSERT INTO group_members (group_id, user_id, state, updated)"
                       " SELECT 'clan' || g, 'acct' || g, 0, 0 FROM n",
                   {CLANS});
            c.exec(std::string(numbers) +
                       "INSERT INTO clan_weeks (group_id, week, kills, seeds)"
                       " SELECT 'clan' || g, $2, (g * 7919) % 100003, g % 977 FROM n",
                   {CLANS, week});
            return true;
        });
    };
    static ClanDb sqlite("sqlite", "clan", CLANS);
    static ClanDb postgresql("postgresql", "clan", CLANS);
    static bool filled = (fill(sqlite), fill(postgresql), true);
    (void)filled;
    return backend == "sqlite" ? sqlite : postgresql;
}

void BM_ClanBoardOf10kClans(benchmark::State& state, const std::string& backend) {
    ClanDb& d = db(backend);
    if (!d.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    const int64_t week = fw::server::Store::week_start(fw::bench::wall_ms() / 1000);
    for (auto _ : state) {
        auto board = d.store->clan_board(week, 50);
        if (board.size() != 50) state.SkipWithError("the board lost clans");
        benchmark::DoNotOptimize(board);
    }
    state.counters["clans"] = static_cast<double>(CLANS);
}

void BM_ClanWeekAddsARun(benchmark::State& state, const std::string& backend) {
    ClanDb& d = db(backend);
    if (!d.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    int64_t next = 1;
    for (auto _ : state) {
        d.store->add_clan_week("acct" + std::to_string(next), 120, 14);
        next = next % CLANS + 1;
    }
}

BENCHMARK_CAPTURE(BM_ClanBoardOf10kClans, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClanWeekAddsARun, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClanBoardOf10kClans, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClanWeekAddsARun, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);

}  // namespace
