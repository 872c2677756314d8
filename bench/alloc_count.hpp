#pragma once
// Heap allocations counted while a measured loop runs (the benchmark
// program's operator new counts only between start and stop).

#include <cstdint>

namespace fw::bench {

void start_counting();
// The allocations since start_counting; counting stops.
int64_t stop_counting();

}  // namespace fw::bench
