#include "core/spatial_hash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>
#include <tuple>
#include <utility>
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

    // The ids of one cell in order, and the cell's entries.
    std::vector<int32_t> cell(int64_t cx, int64_t cy) {
        std::vector<int32_t> ids;
        hash.for_each_in_cell(cx, cy, [&ids](const SpatialHash::Entry& e) { ids.push_back(e.rec->id); });
        return ids;
    }
    std::vector<SpatialHash::Entry> entries(int64_t cx, int64_t cy) {
        std::vector<SpatialHash::Entry> out;
        hash.for_each_in_cell(cx, cy, [&out](const SpatialHash::Entry& e) { out.push_back(e); });
        return out;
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
    using Ids = std::vector<int32_t>;
    add(1, {10, 10});
    EXPECT_EQ(cell(0, 0), Ids{1});
    EXPECT_TRUE(cell(1, 0).empty());
    // Spawns during the tick: a new cell beyond the bounds, then ones inside
    // them, each found at once along with the old ones and after them.
    add(2, {-500, 300});
    add(3, {50, 10});
    EXPECT_EQ(cell(-13, 7), Ids{2});
    EXPECT_EQ(cell(1, 0), Ids{3});
    add(6, {15, 20});
    add(7, {-490, 310});
    EXPECT_EQ(cell(0, 0), (Ids{1, 6}));
    EXPECT_EQ(scan({0, 0}, 600), (Ids{2, 7, 1, 6, 3}));
    add(8, {12, 12});
    EXPECT_EQ(cell(0, 0), (Ids{1, 6, 8}));
    // Far apart beyond any table: the answers stay the same.
    add(4, {1.0e6, -1.0e6});
    EXPECT_EQ(cell(25000, -25000), Ids{4});
    EXPECT_EQ(cell(-13, 7), (Ids{2, 7}));
    EXPECT_EQ(cell(0, 0), (Ids{1, 6, 8}));
    add(9, {20, 30});
    EXPECT_EQ(scan({0, 0}, 600), (Ids{2, 7, 1, 6, 8, 9, 3}));
    // After a clear, emptied cells hold nothing.
    hash.clear();
    add(5, {-500, 300});
    EXPECT_TRUE(cell(0, 0).empty());
    EXPECT_EQ(cell(-13, 7), Ids{5});
}

TEST_F(SpatialHashTest, EntriesFollowTheirRecordOnlyThroughItsOwnSlot) {
    EnemyState* a = add(1, {10, 10}, 0);
    EnemyState* b = add(2, {20, 20}, 1);
    // A record moved, hurt into dying and resized: the copy keeps the old
    // values (the cell too) until synced through the record's own slot,
    // before the layout (no lookup yet) and after it.
    for (bool laid_out : {false, true}) {
        a->pos = {300, laid_out ? -8.0 : -7.0};
        a->radius = laid_out ? 9.5 : 8.5;
        a->flags |= EnemyState::FLAG_DYING;
        if (laid_out) {
            EXPECT_FALSE(entries(0, 0).at(0).matches_record());
        }
        hash.sync(*a, 1);  // another record's slot changes nothing
        hash.sync(*a, 7);  // nor does a slot never inserted
        if (laid_out) {
            EXPECT_FALSE(entries(0, 0).at(0).matches_record());
        }
        hash.sync(*a, 0);
        const SpatialHash::Entry e = entries(0, 0).at(0);
        EXPECT_TRUE(e.matches_record());
        EXPECT_TRUE(e.is_dying());
        EXPECT_EQ(e.pos, a->pos);
        EXPECT_TRUE(cell(7, -1).empty());
        EXPECT_TRUE(entries(0, 0).at(1).matches_record());
    }
    // A record added after the layout is synced in its cell's chain.
    EnemyState* c = add(3, {30, 30}, 2);
    c->pos = {31, 31};
    hash.sync(*c, 2);
    EXPECT_TRUE(entries(0, 0).at(2).matches_record());
    // After a clear a slot's old place holds another record: nothing moves.
    hash.clear();
    EnemyState* d = add(4, {5, 5}, 3);
    b->pos = {1, 1};
    hash.sync(*b, 1);
    EXPECT_EQ(entries(0, 0).at(0).rec, d);
    EXPECT_EQ(entries(0, 0).at(0).pos, (Vec2{5, 5}));
    // sync_all catches up every entry at once.
    d->pos = {6, 6};
    hash.sync_all();
    EXPECT_TRUE(entries(0, 0).at(0).matches_record());
}

// What a hash holds, cell by cell in scan order: each entry's record and copy.
std::vector<std::tuple<int32_t, double, double, double, int>> layout(SpatialHash& h, const std::vector<Vec2>& at) {
    std::set<std::pair<int64_t, int64_t>> cells;
    for (Vec2 p : at) cells.insert({SpatialHash::cell_of(p.x), SpatialHash::cell_of(p.y)});
    std::vector<std::tuple<int32_t, double, double, double, int>> out;
    for (auto [cx, cy] : cells)
        h.for_each_in_cell(cx, cy, [&out](const SpatialHash::Entry& e) {
            out.emplace_back(e.rec->id, e.pos.x, e.pos.y, e.radius, e.flags);
        });
    return out;
}

TEST(SpatialHashRebuildTest, ARebuildLaysOutThePoolsLiveRecordsAsInsertsInSpawnOrderWould) {
    EnemyPool pool;
    int32_t next_id = 1;
    auto spawn = [&pool, &next_id](Vec2 pos, double radius) {
        const int32_t id = next_id++;
        EnemyState& st = pool.acquire(id);
        st.pos = pos;
        st.radius = radius;
        pool.list(id);
        return id;
    };
    // Cells shared by several records, so that order within a cell shows.
    const std::vector<Vec2> spots{{10, 10}, {50, 5}, {15, 30}, {-20, 70}, {55, 8}, {12, 12}, {-25, 75}};
    for (size_t i = 0; i < spots.size(); ++i) spawn(spots[i], 4.0 + static_cast<double>(i));
    std::vector<Vec2> seen = spots;

    SpatialHash rebuilt;
    auto expect_same_as_inserts = [&](const char* when) {
        SCOPED_TRACE(when);
        rebuilt.rebuild(pool);
        SpatialHash inserted;
        for (PoolHandle h : pool.handles()) inserted.insert(pool.get(h), h.slot);
        EXPECT_EQ(rebuilt.size(), inserted.size());
        EXPECT_EQ(layout(rebuilt, seen), layout(inserted, seen));
        std::vector<EnemyState*> a, b;
        rebuilt.scan({0, 0}, 1.0e9, a);
        inserted.scan({0, 0}, 1.0e9, b);
        EXPECT_EQ(a, b);
    };
    expect_same_as_inserts("first tick");

    // The next ticks start from an older layout: records moved across cells
    // (into cells that held others before), one died, one spawned, and the
    // records of fewer slots are live than before.
    auto move = [&pool, &seen](int32_t id, Vec2 to) {
        pool.find(id)->pos = to;
        seen.push_back(to);
    };
    move(1, {52, 6});
    move(6, {-22, 71});
    pool.retire(3);
    pool.recycle();
    const int32_t fresh = spawn({11, 11}, 3.0);  // takes the dead one's slot
    seen.push_back({11, 11});
    expect_same_as_inserts("after moves, a death and a spawn");
    pool.retire(2);
    pool.retire(5);
    pool.recycle();
    expect_same_as_inserts("with fewer records");
    // Spread beyond any table, and back.
    move(fresh, {1.0e6, -1.0e6});
    expect_same_as_inserts("spread out");
    move(fresh, {13, 13});
    expect_same_as_inserts("back together");
    pool.retire_all();
    pool.recycle();
    expect_same_as_inserts("with no records");
    EXPECT_EQ(rebuilt.size(), 0u);

    // A rebuilt entry follows its record through its slot, and a spawn
    // outside the laid-out cells joins the layout after the others.
    const int32_t a = spawn({14, 14}, 5.0), b = spawn({16, 16}, 5.0);
    rebuilt.rebuild(pool);
    EnemyState* ra = pool.find(a);
    ra->pos = {17, 18};
    rebuilt.sync(*ra, pool.handle(a).slot);
    const int32_t far = spawn({-300, 400}, 5.0);
    rebuilt.insert(pool.find(far), pool.handle(far).slot);
    std::vector<int32_t> ids;
    rebuilt.for_each_in_cell(0, 0, [&ids](const SpatialHash::Entry& e) {
        ids.push_back(e.rec->id);
        EXPECT_TRUE(e.matches_record());
    });
    EXPECT_EQ(ids, (std::vector<int32_t>{a, b}));
    std::vector<EnemyState*> all;
    rebuilt.scan({0, 0}, 1000.0, all);
    EXPECT_EQ(all, (std::vector<EnemyState*>{pool.find(far), ra, pool.find(b)}));
}

TEST_F(SpatialHashTest, NearWalkPassesOverSkippedCellsWithBoundsThatHoldEveryEntry) {
    using Ids = std::vector<int32_t>;
    EnemyState* a = add(1, {10, 10}, 0);
    a->radius = 6.0;
    hash.sync(*a, 0);
    add(2, {30, 35}, 1)->radius = 8.0;  // its copy keeps the default radius until synced
    add(3, {50, 5}, 2);                 // cell (1, 0)
    add(4, {-20, 70}, 3);               // cell (-1, 1)
    add(5, {500, 500}, 4);              // outside the three by three cells
    struct Seen {
        std::vector<int32_t> ids;
        std::vector<SpatialHash::Bounds> bounds;
    };
    // Cells whose box starts right of x = 40 are passed over.
    auto walk = [this](auto skip) {
        Seen seen;
        // The carry counts the entries visited: it must reach the end.
        const size_t n = hash.for_each_around_near(
            0, 0, size_t{0}, [&skip](const SpatialHash::Bounds& b, size_t) { return skip(b); },
            [&seen](SpatialHash::Entry& e, SpatialHash::Bounds& b, size_t visited) {
                seen.ids.push_back(e.rec->id);
                seen.bounds.push_back(b);
                return visited + 1;
            });
        EXPECT_EQ(n, seen.ids.size());
        return seen;
    };
    auto right_of_40 = [](const SpatialHash::Bounds& b) { return !b.wild && b.x0 > 40.0; };
    Seen all = walk([](const SpatialHash::Bounds&) { return false; });
    EXPECT_EQ(all.ids, (Ids{4, 1, 2, 3}));  // the scan order of for_each_around
    const SpatialHash::Bounds cell00 = all.bounds.at(1);
    EXPECT_EQ(cell00.x0, 10.0);
    EXPECT_EQ(cell00.x1, 30.0);
    EXPECT_EQ(cell00.y0, 10.0);
    EXPECT_EQ(cell00.y1, 35.0);
    EXPECT_EQ(cell00.r, 6.0);
    EXPECT_EQ(walk(right_of_40).ids, (Ids{4, 1, 2}));

    // A record moved (and resized) widens its cell when synced, after the
    // layout and for a spawn in the cell's chain; the cell is never narrowed.
    a->pos = {-3, 12};
    a->radius = 9.0;
    hash.sync(*a, 0);
    EnemyState* late = add(6, {39, 1}, 5);
    late->pos = {41, 1};  // a record may leave its cell's square
    hash.sync(*late, 5);
    Seen moved = walk(right_of_40);
    EXPECT_EQ(moved.ids, (Ids{4, 1, 2, 6}));
    const SpatialHash::Bounds widened = moved.bounds.at(1);
    EXPECT_EQ(widened.x0, -3.0);
    EXPECT_EQ(widened.x1, 41.0);
    EXPECT_EQ(widened.y0, 1.0);
    EXPECT_EQ(widened.r, 9.0);
    for (const SpatialHash::Entry& e : entries(0, 0)) EXPECT_TRUE(widened.holds(e));

    // A position that is not a number makes its cell wild: never skipped.
    EnemyState* odd = &records.at(2);  // id 3, cell (1, 0)
    odd->pos = {NAN, 5};
    hash.sync(*odd, 2);
    Seen wild = walk(right_of_40);
    EXPECT_EQ(wild.ids, (Ids{4, 1, 2, 6, 3}));
    EXPECT_TRUE(wild.bounds.back().wild);

    // A rebuild measures the cells afresh.
    hash.clear();
    add(7, {20, 20}, 6);
    Seen fresh = walk([](const SpatialHash::Bounds&) { return false; });
    ASSERT_EQ(fresh.ids, Ids{7});
    EXPECT_EQ(fresh.bounds.at(0).x0, 20.0);
    EXPECT_EQ(fresh.bounds.at(0).x1, 20.0);
}

}  // namespace
}  // namespace fw
