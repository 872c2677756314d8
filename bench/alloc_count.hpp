#pragma once
// Heap allocations made by this benchmark program so far (every operator
// new counts one), for figures of allocations per step.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace fw_bench {

uint64_t allocations();

// Runs `step` once per benchmark iteration, timed, and gives the heap
// allocations it made per call.
template <class Step>
double timed_allocations_per_step(benchmark::State& state, Step&& step) {
    const uint64_t before = allocations();
    int64_t steps = 0;
    for (auto _ : state) {
        step();
        ++steps;
    }
    return static_cast<double>(allocations() - before) / static_cast<double>(std::max<int64_t>(steps, 1));
}

}  // namespace fw_bench
