// The mailbox on the server's database: a broadcast to 100,000 accounts is
// one stored message however many players there are, and a player's first
// list after it makes that player's row and answers the list.
//
//   fernwhisk_bench --benchmark_filter=Mail
//
// SQLite always; PostgreSQL too when FWS_TEST_PG_URL names a cluster's admin
// database (scripts/with_pg.sh starts a throw-away one), in a database of
// its own that is dropped afterwards.

#include <benchmark/benchmark.h>

#include <string>

#include "server_db.hpp"

namespace {

constexpr int64_t ACCOUNTS = 100'000;

// One database per backend for the run.
fw::bench::ServerDb& db(const std::string& backend) {
    static fw::bench::ServerDb sqlite("sqlite", "mail", ACCOUNTS);
    static fw::bench::ServerDb postgresql("postgresql", "mail", ACCOUNTS);
    return backend == "sqlite" ? sqlite : postgresql;
}

void BM_MailBroadcastTo100kAccounts(benchmark::State& state, const std::string& backend) {
    fw::bench::ServerDb& d = db(backend);
    if (!d.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.store->mail_send("", "Festival", "The team", "Enjoy the festival",
                                                    R"([{"type":"gold","amount":100}])", 0));
    }
    state.counters["accounts"] = static_cast<double>(ACCOUNTS);
}

// Each list is a new player's first one after the broadcasts: it makes the
// player's rows and reads the list and the unread count.
void BM_MailListAfterBroadcast(benchmark::State& state, const std::string& backend) {
    fw::bench::ServerDb& d = db(backend);
    if (!d.ok()) {
        state.SkipWithError("no PostgreSQL (FWS_TEST_PG_URL unset)");
        return;
    }
    int64_t next = 1;
    for (auto _ : state) {
        auto listed = d.store->mail_list("acct" + std::to_string(next));
        benchmark::DoNotOptimize(listed);
        next = next % ACCOUNTS + 1;
    }
}

BENCHMARK_CAPTURE(BM_MailBroadcastTo100kAccounts, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MailListAfterBroadcast, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MailBroadcastTo100kAccounts, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_MailListAfterBroadcast, postgresql, std::string("postgresql"))->Unit(benchmark::kMillisecond);

}  // namespace
