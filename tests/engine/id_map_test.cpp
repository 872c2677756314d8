// The sorted id map answers as an unordered map would, and storage it keeps
// after a clear or an erase never answers for an id it no longer holds.

#include "engine/core/id_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

#include "engine/rng/rng.hpp"

namespace fw {
namespace {

TEST(IdMap, AnswersAsAnUnorderedMapThroughInsertsErasesAndClears) {
    IdMap<double, int32_t> map;
    std::unordered_map<int32_t, double> ref;
    Rng rng(7);
    for (int step = 0; step < 4000; ++step) {
        const int32_t id = static_cast<int32_t>(rng.randi_range(-40, 40));
        const int64_t op = rng.randi_range(0, 99);
        if (op < 55) {
            map[id] = step;
            ref[id] = step;
        } else if (op < 60) {
            const double cut = step - 300.0;
            map.erase_if([cut](const auto& e) { return e.second < cut; });
            std::erase_if(ref, [cut](const auto& e) { return e.second < cut; });
        } else if (op < 61) {
            map.clear();
            ref.clear();
        } else if (op < 65) {
            // A read through operator[] makes a zero entry, in both.
            EXPECT_EQ(map[id], ref[id]);
        }
        ASSERT_EQ(map.size(), ref.size()) << "step " << step;
        ASSERT_EQ(map.count(id), ref.count(id)) << "step " << step << " id " << id;
        if (auto it = ref.find(id); it != ref.end()) {
            ASSERT_NE(map.find(id), map.end());
            EXPECT_EQ(map.find(id)->second, it->second);
        }
    }
    // Every entry, in id order, matches the reference.
    int32_t last = INT32_MIN;
    for (const auto& [id, value] : map) {
        EXPECT_GT(id, last);
        last = id;
        ASSERT_EQ(ref.count(id), 1u);
        EXPECT_EQ(ref.at(id), value);
    }
}

TEST(IdMap, ReusedStorageStartsEveryNewEntryFresh) {
    IdMap<double> map;
    for (int64_t id = 0; id < 50; ++id) map[id] = 9.0;
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.find(3), map.end());
    EXPECT_EQ(map[3], 0.0) << "a new entry is value-initialised, not the old one's value";
    map.erase_if([](const auto&) { return true; });
    EXPECT_EQ(map.count(3), 0u);
    EXPECT_EQ(map[7], 0.0);
}

}  // namespace
}  // namespace fw
