#include "core/spatial_hash.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace fw {
namespace {

class SpatialHashTest : public ::testing::Test {
protected:
    EnemyState* add(int32_t id, Vec2 pos, uint32_t slot = SpatialHash::NO_SLOT) {
        EnemyState& st = records.emplace_back();
        st.id = id;
        st.pos = pos;
        hash.insert(&st, slot);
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

namespace fw {
namespace {

TEST_F(SpatialHashTest, CellsFoundAfterInsertsBetweenLookups) {
    add(1, {10, 10});
    ASSERT_NE(hash.cell(0, 0), nullptr);
    EXPECT_EQ(hash.cell(1, 0), nullptr);
    // A spawn during the tick: a new cell beyond the bounds, then one inside
    // them, each found at once along with the old ones.
    add(2, {-500, 300});
    add(3, {50, 10});
    ASSERT_NE(hash.cell(-13, 7), nullptr);
    EXPECT_EQ(hash.cell(-13, 7)->front().rec->id, 2);
    EXPECT_EQ(hash.cell(1, 0)->front().rec->id, 3);
    EXPECT_EQ(hash.cell(0, 0)->size(), 1u);
    EXPECT_EQ(scan({0, 0}, 600), (std::vector<int32_t>{2, 1, 3}));
    // Far apart beyond any table: the answers stay the same.
    add(4, {1.0e6, -1.0e6});
    EXPECT_EQ(hash.cell(25000, -25000)->front().rec->id, 4);
    EXPECT_EQ(hash.cell(-13, 7)->front().rec->id, 2);
    // After a clear, emptied cells hold nothing.
    hash.clear();
    add(5, {-500, 300});
    EXPECT_EQ(hash.cell(0, 0), nullptr);
    EXPECT_EQ(hash.cell(-13, 7)->front().rec->id, 5);
}

TEST_F(SpatialHashTest, EntriesFollowTheirRecordOnlyThroughItsOwnSlot) {
    EnemyState* a = add(1, {10, 10}, 0);
    EnemyState* b = add(2, {20, 20}, 1);
    const SpatialHash::Cell* list = hash.cell(0, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    // A record moved, hurt into dying and resized: the copy keeps the old
    // values (the cell too) until synced.
    a->pos = {300, -7};
    a->radius = 9.5;
    a->flags |= EnemyState::FLAG_DYING;
    EXPECT_FALSE((*list)[0].matches_record());
    hash.sync(*a, 1);  // another record's slot changes nothing
    hash.sync(*a, 7);  // nor does a slot never inserted
    EXPECT_FALSE((*list)[0].matches_record());
    hash.sync(*a, 0);
    EXPECT_TRUE((*list)[0].matches_record());
    EXPECT_TRUE((*list)[0].is_dying());
    EXPECT_EQ((*list)[0].pos, (Vec2{300, -7}));
    EXPECT_EQ(hash.cell(7, -1), nullptr);
    EXPECT_TRUE((*list)[1].matches_record());
    // After a clear a slot's old place holds another record: nothing moves.
    hash.clear();
    EnemyState* c = add(3, {5, 5}, 2);
    b->pos = {1, 1};
    hash.sync(*b, 1);
    EXPECT_EQ(hash.cell(0, 0)->front().rec, c);
    EXPECT_EQ(hash.cell(0, 0)->front().pos, (Vec2{5, 5}));
    // sync_all catches up every entry at once.
    c->pos = {6, 6};
    hash.sync_all();
    EXPECT_TRUE(hash.cell(0, 0)->front().matches_record());
}

}  // namespace
}  // namespace fw
