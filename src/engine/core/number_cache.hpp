#pragma once
// NumberCache: computed numbers by name, emptied by marking rather than by
// freeing. Entries keep their storage across `invalidate`, so a warm cache
// that is invalidated often (stats changing on every level-up) looks up and
// refills without allocating.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fw {

class NumberCache {
public:
    // The value stored since the last `invalidate`, or null.
    const double* find(std::string_view name) const {
        auto it = _entries.find(name);
        return it != _entries.end() && it->second.generation == _generation ? &it->second.value : nullptr;
    }
    void store(std::string_view name, double value) {
        auto it = _entries.find(name);
        if (it == _entries.end()) it = _entries.emplace(std::string(name), Entry{}).first;
        it->second = Entry{value, _generation};
    }
    // Every stored value is forgotten.
    void invalidate() { ++_generation; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Entry {
        double value = 0.0;
        uint64_t generation = 0;
    };
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> _entries;
    uint64_t _generation = 1;
};

}  // namespace fw
