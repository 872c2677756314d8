#pragma once
// The allocation counter of the benchmark program: the counting operator new
// lives in world_content_bench.cpp; any benchmark may switch it on around the
// code it measures.

#include <atomic>
#include <cstdint>

namespace fw_bench {

extern std::atomic<bool> g_counting;
extern std::atomic<int64_t> g_allocs;

}  // namespace fw_bench
