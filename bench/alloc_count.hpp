#pragma once
// The benchmark program's counting operator new (bench/world_content_bench.cpp):
// while counting is on, every allocation adds one.

#include <cstdint>

namespace fw_bench {

void count_allocs(bool on);
int64_t allocs_counted();

}  // namespace fw_bench
