#include "core/spatial_hash.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace fw {
namespace {

class SpatialHashTest : public ::testing::Test {
protected:
    EnemyState* add(int32_t id, Vec2 pos) {
        EnemyState& st = records.emplace_back();
        st.id = id;
        st.pos = pos;
        hash.insert(&st);
        return &st;
    }
    std::vector<int32_t> scan(Vec2 pos, double radius) {
        std::vector<EnemyState*> out{nullptr};  // scan must empty it first
        hash.scan(pos, radius, out);
        std::vector<int32_t> ids;
        for (EnemyState* st : out) ids.push_back(st->id);
        return ids;
    }

    std::deque<EnemyState> records;
    SpatialHash hash;
};

TEST_F(SpatialHashTest, KeysAreDistinctAcrossTheWholeCellRange) {
    EXPECT_EQ(SpatialHash::key(-32768, -32768), 0);
    EXPECT_EQ(SpatialHash::key(0, 0), 32768LL * 65536 + 32768);
    EXPECT_EQ(SpatialHash::key(-32768, 32767) + 1, SpatialHash::key(-32767, -32768));
    EXPECT_EQ(SpatialHash::cell_of(-0.5), -1);
    EXPECT_EQ(SpatialHash::cell_of(39.99), 0);
    EXPECT_EQ(SpatialHash::cell_of(40.0), 1);
    EXPECT_EQ(SpatialHash::cell_of(1e300), SpatialHash::CELL_MAX);
    EXPECT_EQ(SpatialHash::cell_of(-1e300), SpatialHash::CELL_MIN);
}

TEST_F(SpatialHashTest, ScanGoesColumnsOuterRowsInnerInsertionOrderWithinACell) {
    add(1, {45, 90});    // cell (1, 2)
    add(2, {5, 50});     // cell (0, 1)
    add(3, {50, 5});     // cell (1, 0)
    add(4, {10, 55});    // cell (0, 1), after 2
    add(5, {500, 500});  // far outside the range
    // Centre (40, 40), radius 4: columns and rows floor((40 ± 50) / 40) = -1..2.
    EXPECT_EQ(scan({40, 40}, 4), (std::vector<int32_t>{2, 4, 3, 1}));
}

TEST_F(SpatialHashTest, ScanRangeIncludesThePaddingAndNoDistanceTest) {
    add(1, {0, 0});
    add(2, {125, 0});  // cell 3: floor((0 + 1 + 46) / 40) = 1, out of range
    add(3, {79, 0});   // cell 1, corner of the range: collected without distance test
    EXPECT_EQ(scan({0, 0}, 1), (std::vector<int32_t>{1, 3}));
}

TEST_F(SpatialHashTest, HugeRadiusScansOnlyOccupiedCellsInTheSameOrder) {
    add(1, {900, -900});
    add(2, {-900, 900});
    add(3, {-900, -900});
    // The cost of such a scan (unclamped it would visit half a million
    // cells) is measured by BM_SpatialHashHugeRadius.
    EXPECT_EQ(scan({0, 0}, 9999), (std::vector<int32_t>{3, 2, 1}));
}

TEST_F(SpatialHashTest, ClearEmptiesEveryCell) {
    add(1, {0, 0});
    hash.clear();
    EXPECT_TRUE(scan({0, 0}, 100).empty());
    EXPECT_EQ(hash.size(), 0u);
    add(2, {0, 0});
    EXPECT_EQ(scan({0, 0}, 100), (std::vector<int32_t>{2}));
}

}  // namespace
}  // namespace fw
