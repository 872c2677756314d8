#pragma once
// Heap allocations made by this benchmark program so far (every operator
// new counts one), for figures of allocations per step.

#include <cstdint>

namespace fw_bench {

uint64_t allocations();

}  // namespace fw_bench
