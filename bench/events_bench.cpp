// Cost of event delivery: the run world emits hit and kill events for every
// enemy every frame, so per-emit overhead multiplies quickly.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "contracts/events.hpp"

namespace {

// Stands in for the hit record of enemy_damaged: a few numbers and a text.
struct Hit {
    double amount = 12.5;
    bool crit = false;
    std::string source = "pea_shooter";
    fw::Vec2 dir{1.0, 0.0};
};

void BM_EmitHit(benchmark::State& state) {
    fw::Signal<int64_t, const Hit&, double> sig;
    double sink = 0.0;
    for (int64_t i = 0; i < state.range(0); ++i)
        sig.connect([&sink](int64_t id, const Hit& h, double dealt) { sink += h.amount + dealt + double(id); });
    const Hit hit;
    int64_t id = 0;
    for (auto _ : state) {
        sig.emit(++id, hit, 10.0);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmitHit)->Arg(0)->Arg(1)->Arg(8)->Arg(64);

void BM_EmitEnemyKilled(benchmark::State& state) {
    fw::Events ev;
    int64_t sink = 0;
    for (int64_t i = 0; i < state.range(0); ++i)
        ev.enemy_killed.connect([&sink](int64_t id, const std::string& def, fw::Vec2, const std::string&) {
            sink += id + static_cast<int64_t>(def.size());
        });
    const std::string def = "slime", source = "thorn_whip";
    const fw::Vec2 pos{40.0, 80.0};
    int64_t id = 0;
    for (auto _ : state) {
        ev.enemy_killed.emit(++id, def, pos, source);
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EmitEnemyKilled)->Arg(1)->Arg(8)->Arg(64);

// run_ended: a first-slot writes keys into the shared record and the others read them.
void BM_EmitRunEnded(benchmark::State& state) {
    fw::Events ev;
    int64_t sink = 0;
    ev.run_ended.connect(
        [](const fw::Var& r) {
            fw::Var rec = r;
            rec["score"] = rec.get("kills").as_int() * 10;
            rec["won"] = rec.get("win").as_bool();
        },
        fw::CONNECT_FIRST);
    for (int64_t i = 0; i < state.range(0); ++i)
        ev.run_ended.connect([&sink](const fw::Var& r) { sink += r.get("score").as_int(); });
    fw::Var result = fw::Var::dict({{"outcome", "win"},
                                    {"win", true},
                                    {"hero", "hedgehog"},
                                    {"map", "meadow"},
                                    {"kills", 321},
                                    {"seeds", 40},
                                    {"time_s", 900.0}});
    for (auto _ : state) {
        ev.run_ended.emit(result);
        benchmark::DoNotOptimize(sink);
    }
}
BENCHMARK(BM_EmitRunEnded)->Arg(1)->Arg(8);

// Connecting and cutting again: screens and run objects do this as they come and go.
void BM_ConnectDisconnect(benchmark::State& state) {
    fw::Events ev;
    for (int64_t i = 0; i < 8; ++i) ev.stage_started.connect([](int64_t) {});
    for (auto _ : state) {
        fw::Connection c = ev.stage_started.connect([](int64_t) {});
        ev.stage_started.disconnect(c);
    }
}
BENCHMARK(BM_ConnectDisconnect);

}  // namespace
