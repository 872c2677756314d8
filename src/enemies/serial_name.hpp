#pragma once
// Names for the many short-lived objects of one kind (shots, warnings,
// bursts). A parent renames a child whose name a sibling already has by
// counting up until a name is free, which costs a scan per number tried;
// hundreds of shots all called alike would make every new one slower. A
// serial number makes each name free on the first try.

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

inline std::string serial_name(std::string_view prefix) {
    static uint64_t next = 0;
    return std::string(prefix) + "#" + std::to_string(++next);
}

}  // namespace fw
