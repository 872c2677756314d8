#include <benchmark/benchmark.h>

#include <filesystem>

#include "contracts/data.hpp"
#include "engine/log/log.hpp"

// The whole packaged catalogue, as start-up reads it: list, parse, fill,
// reference pass.
static void BM_DataLoadPackaged(benchmark::State& state) {
    fw::set_log_echo(false);
    fw::Files files(FW_SOURCE_ROOT, std::filesystem::temp_directory_path() / "fw_bench_user");
    fw::Data data(files);
    size_t records = 0;
    for (const auto& [kind, map] : data.defs) records += map.size();
    for (auto _ : state) {
        data.reload();
        benchmark::DoNotOptimize(data.defs.size());
    }
    state.counters["records"] = static_cast<double>(records);
    fw::set_log_echo(true);
}
BENCHMARK(BM_DataLoadPackaged)->Unit(benchmark::kMicrosecond);

// A typed lookup, as the run does many times per frame.
static void BM_DataTypedLookup(benchmark::State& state) {
    fw::Files files(FW_SOURCE_ROOT, std::filesystem::temp_directory_path() / "fw_bench_user");
    fw::Data data(files);
    for (auto _ : state) benchmark::DoNotOptimize(data.enemy("grumble"));
}
BENCHMARK(BM_DataTypedLookup);
