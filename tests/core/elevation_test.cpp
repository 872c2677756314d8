/*
 * Checks the terrain heights that Elevation reports and the chunks that ElevationMap generates.
 * Many cases run on a hand-made chunk, put over a generated one once sync has created the map, so
 * that expected positions, codes and waypoints follow from known tiles. The generator cases sweep
 * seeds and biomes and check shape rules instead. The player's height is state inside Elevation,
 * set by set_p_hl and changed by move_player, while an enemy carries its height in its own record.
 * The last cases cover how sync replaces the map and what the rules answer without one.
 */
#include "core/elevation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "contracts/events.hpp"

namespace fw {
namespace {

// The pixel centre of a tile.
Vec2 tile(int tx, int ty) {
    // A tile is 16 px wide, so tile (21, -1) gives (344, -8), 8 px away from each edge.
    return {tx * 16.0 + 8.0, ty * 16.0 + 8.0};
}

// Every tile code of a chunk, row by row.
std::vector<int> chunk_codes(const ElevationMap& map, int cx, int cy) {
    std::vector<int> codes;
    // A chunk is 28 tiles wide and centred on its index times 28: chunk 0 holds tiles -14..13 and
    // chunk 1 holds 14..41. The upper bound is exclusive, so neighbours share no tile.
    for (int ty = cy * 28 - 14; ty < cy * 28 + 14; ++ty)
        for (int tx = cx * 28 - 14; tx < cx * 28 + 14; ++tx) codes.push_back(map.code(tx, ty));
    return codes;
}

// Joins the codes of a square of chunks around the origin in a fixed order, so that two maps can
// be compared as vectors. Radius 3 gives 7 x 7 chunks of 784 codes, 38416 in all.
std::vector<int> area_codes(const ElevationMap& map, int radius) {
    std::vector<int> all;
    for (int cy = -radius; cy <= radius; ++cy)
        for (int cx = -radius; cx <= radius; ++cx) {
            auto c = chunk_codes(map, cx, cy);
            all.insert(all.end(), c.begin(), c.end());
        }
    return all;
}

// One hand-made plateau in chunk (1, 0), whose tiles run 14..41 by -14..13:
//
//   plateau tiles x 20..31, y -5..2 (bottom row y = 2 is the face)
//   mesa    tiles x 23..28, y -4..-1 (bottom row y = -1 is its face)
//   ramp A  code 1, bottom side, tiles (24..25, 2)      outer (400, 58)  inner (400, 22)
//   ramp B  code 1, left side,   tiles (19, -2..-1)     outer (294, -16) inner (330, -16)
//   ramp C  code 3, top of mesa, tiles (25..26, -5)
//   ledge   columns 28..29 of the bottom row
class ElevationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // This has to come first, because cur() is null until sync has made a map.
        elev.sync(7, 1, "meadow");
        Chunk c;
        c.plat = {20, -5, 12, 8};
        // The plateau plus a ring one tile wide, tiles 19..32 by -6..3. Ramp B lies in that ring,
        // outside the plateau rectangle itself.
        c.bounds = c.plat.grown(1);
        c.mesa = {23, -4, 6, 4};
        // The last argument is the level the ramp starts from, and the code is twice that plus
        // one: 1, 1 and 3. The waypoints lie 10 px beyond the ramp's two ends: ramp B covers x 304
        // to 320, so outer is 294 and inner 330, with y = -16 in the middle of its two tiles.
        c.ramps = {Ramp::make(c.plat, 0, 24, 0, 0), Ramp::make(c.plat, 3, 0, -2, 0), Ramp::make(c.mesa, 1, 25, 0, 1)};
        // Spans are half open: column 30 is plain face again.
        c.ledge = {28, 30};
        elev.cur()->put_chunk(1, 0, c);
    }

    // The record belongs to no pool, and its flags keep their defaults, so a test that needs a
    // boss sets them afterwards.
    EnemyState enemy(int32_t id, Vec2 pos, int elev_code) {
        EnemyState st;
        st.id = id;
        st.pos = pos;
        st.elev = elev_code;
        return st;
    }

    Elevation elev;
};

// Codes 0 to 4 equal the height of an actor on them, while a wall gives the level at its foot:
// plateau face 101 and ledge 201 give 0, mesa face 102 gives 2. A ramp wins over the face it cuts
// through, as tile (25, 2) shows.
TEST_F(ElevationFixture, TileCodesAndTheHeightOfAnActorStandingThere) {
    struct Case {
        const char* what;
        Vec2 pos;
        int code;
        int height;
    };
    const Case cases[] = {
        {"open ground", tile(16, 5), 0, 0},
        {"ring around the plateau", tile(32, 0), 0, 0},
        {"plateau top", tile(21, -1), 2, 2},
        {"plateau face", tile(21, 2), 101, 0},
        {"drop ledge", tile(28, 2), 201, 0},
        {"ledge end is face again", tile(30, 2), 101, 0},
        {"bottom ramp over the face", tile(25, 2), 1, 1},
        {"left ramp in the ring", tile(19, -1), 1, 1},
        {"mesa top", tile(24, -3), 4, 4},
        {"mesa face", tile(24, -1), 102, 2},
        {"mesa ramp", tile(26, -5), 3, 3},
        {"origin chunk", tile(0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(elev.code_at(c.pos), c.code) << c.what;
        EXPECT_EQ(elev.hl_reset(c.pos), c.height) << c.what;
    }
}

TEST(ElevationMap, SameSeedStageAndBiomeGiveTheSameTerrainWhateverTheOrderOfGeneration) {
    ElevationMap a(12345, 2, "frost");
    ElevationMap b(12345, 2, "frost");
    // Generate b's chunks from the far corner first: laziness must not matter.
    for (int cy = 3; cy >= -3; --cy)
        for (int cx = 3; cx >= -3; --cx) b.chunk_at(cx, cy);
    // Map a is filled from chunk (-3, -3) upwards, the reverse of b, so a random stream shared
    // between chunks would show up here as a difference.
    const auto codes = area_codes(a, 3);
    EXPECT_EQ(codes, area_codes(b, 3));
    // Two flat maps would be equal as well, so the comparison means something only if some tile is
    // raised.
    EXPECT_GT(std::count_if(codes.begin(), codes.end(), [](int c) { return c != 0; }), 0);

    // Changing any one of the three changes the map.
    EXPECT_NE(codes, area_codes(ElevationMap(12346, 2, "frost"), 3));
    EXPECT_NE(codes, area_codes(ElevationMap(12345, 3, "frost"), 3));
    EXPECT_NE(codes, area_codes(ElevationMap(12345, 2, "shore"), 3));
}

TEST(ElevationMap, UnknownBiomeUsesMeadowButStillSeedsByItsOwnId) {
    ElevationMap odd(99, 1, "no_such_biome");
    ElevationMap meadow(99, 1, "meadow");
    EXPECT_EQ(odd.prof().name, "meadow");
    // Profile, seed and stage are the same for both maps, so a difference in tiles can come only
    // from the biome id.
    EXPECT_NE(area_codes(odd, 2), area_codes(meadow, 2));
}

// Shape rules of generated chunks over many seeds and biomes.
TEST(ElevationMap, GeneratedChunksKeepTheirShapeRules) {
    // Totals over 5 biomes, 6 seeds and 49 chunks, 1470 chunks in all. The checks below are
    // skipped where a feature is absent, so a generator that made none would pass without the
    // minimum counts at the end.
    int plateaus = 0, mesas = 0, ledges = 0;
    for (const char* biome : {"meadow", "shore", "frost", "mushroom", "candy"}) {
        const BiomeProfile& prof = biome_profile(biome);
        for (int64_t seed = 1; seed <= 6; ++seed) {
            ElevationMap map(seed, 1, biome);
            // The chunk around the origin stays flat. Other tests use points in it, such as (100,
            // 100), as plain ground.
            EXPECT_FALSE(map.chunk_at(0, 0).has_plateau());
            for (int cy = -3; cy <= 3; ++cy)
                for (int cx = -3; cx <= 3; ++cx) {
                    const Chunk& c = map.chunk_at(cx, cy);
                    if (!c.has_plateau()) continue;
                    ++plateaus;
                    const TileRect& p = c.plat;
                    SCOPED_TRACE(std::string(biome) + " seed " + std::to_string(seed) + " chunk " + std::to_string(cx) +
                                 "," + std::to_string(cy));
                    EXPECT_GE(p.w, prof.w_min);
                    EXPECT_LE(p.w, prof.w_max);
                    EXPECT_GE(p.h, prof.h_min);
                    EXPECT_LE(p.h, prof.h_max);
                    // Three tiles stay free between plateau and chunk edge, so chunk 1 allows x
                    // from 17 and end_x up to 39. The ring in bounds then still ends two tiles
                    // inside the chunk, and a tile's own chunk is enough to tell whether it lies
                    // in a ring.
                    EXPECT_GE(p.x, cx * 28 - 14 + 3);
                    EXPECT_LE(p.end_x(), cx * 28 + 14 - 3);
                    EXPECT_GE(p.y, cy * 28 - 14 + 3);
                    EXPECT_LE(p.end_y(), cy * 28 + 14 - 3);
                    EXPECT_EQ(c.bounds, p.grown(1));

                    int low0 = 0, low1 = 0;
                    for (const Ramp& r : c.ramps) {
                        const TileRect& served = r.low == 0 ? p : c.mesa;
                        // A ramp may cut into the edge row or lie in the ring outside it, hence
                        // the grown rectangle. Its first and last tile stand for the whole ramp,
                        // since both shapes are rectangles.
                        EXPECT_TRUE(served.grown(1).has(r.rect.x, r.rect.y));
                        EXPECT_TRUE(served.grown(1).has(r.rect.end_x() - 1, r.rect.end_y() - 1));
                        EXPECT_EQ(r.code, 2 * r.low + 1);
                        (r.low == 0 ? low0 : low1)++;
                    }
                    // Larger plateaus get more ramps. The division truncates: 12 x 8 = 96 tiles
                    // give 2 + 0 = 2, 180 give 2 + 1 = 3, and 200 or more give the maximum of 4.
                    EXPECT_EQ(low0, std::clamp(2 + (p.w * p.h - 100) / 50, 2, 4));
                    if (!c.mesa.empty()) {
                        ++mesas;
                        EXPECT_EQ(low1, 2);
                        EXPECT_TRUE(p.has(c.mesa.x, c.mesa.y));
                        EXPECT_TRUE(p.has(c.mesa.end_x() - 1, c.mesa.end_y() - 1));
                    } else {
                        EXPECT_EQ(low1, 0);
                        EXPECT_TRUE(c.mfeat.none());
                    }
                    // Ledge and face feature keep a tile apart, and neither sits on a bottom ramp.
                    if (!c.ledge.none()) {
                        ++ledges;
                        EXPECT_EQ(c.ledge.end - c.ledge.start, 2);
                        // end_y() is exclusive, so the bottom row, which holds the ledge, is one
                        // less.
                        EXPECT_EQ(map.code(c.ledge.start, p.end_y() - 1), 201);
                    }
                    if (!c.feat.none() && !c.ledge.none()) {
                        // Ends are exclusive, so the extra 1 demands a free column: beside a ledge
                        // {28, 30} a feature must have an end of 27 or less, or start at 31 or
                        // more.
                        EXPECT_TRUE(c.feat.end <= c.ledge.start - 1 || c.feat.start >= c.ledge.end + 1);
                    }
                    for (const Ramp& r : c.ramps) {
                        if (r.side != 0 || r.low != 0) continue;
                        for (const TileSpan* s : {&c.ledge, &c.feat}) {
                            if (!s->none()) {
                                EXPECT_TRUE(s->end <= r.rect.x - 1 || s->start >= r.rect.end_x() + 1);
                            }
                        }
                    }
                }
        }
    }
    // The sample is large enough to exercise every branch.
    EXPECT_GT(plateaus, 100);
    EXPECT_GT(mesas, 5);
    EXPECT_GT(ledges, 20);
}

// Each case repeats a 2 px step 40 times, 80 px in all, enough to cross a ramp or to press against
// a wall. The player's height decides along with the tile what is passable, which is why a player
// of height 0 on plateau tiles can walk out over the face.
TEST_F(ElevationFixture, PlayerWalksOnlyWhereTheTerrainLetsThem) {
    struct Case {
        const char* what;
        Vec2 start;
        int hl;
        Vec2 step;
        int end_code;
        int end_hl;
    };
    const Case cases[] = {
        {"ground cannot climb a face", {344.0, 56.0}, 0, {0.0, -2.0}, 0, 0},
        {"ground climbs the bottom ramp", {400.0, 56.0}, 0, {0.0, -2.0}, 2, 2},
        {"ground climbs the left ramp", {280.0, -16.0}, 0, {2.0, 0.0}, 2, 2},
        {"plateau cannot walk off a face", {344.0, 24.0}, 2, {0.0, 2.0}, 2, 2},
        {"plateau walks down the ramp", {400.0, 24.0}, 2, {0.0, 2.0}, 0, 0},
        {"below a ledge cannot walk up", {456.0, 56.0}, 0, {0.0, -2.0}, 0, 0},
        {"plateau cannot climb the mesa face", {392.0, 24.0}, 2, {0.0, -2.0}, 2, 2},
        {"stuck inside a plateau walks out", {344.0, 0.0}, 0, {0.0, 2.0}, 0, 0},
    };
    for (const Case& c : cases) {
        elev.set_p_hl(c.hl);
        Vec2 pos = c.start;
        // Each step starts from the position the last one returned. The bottom ramp case would
        // reach y = 56 - 80 = -24, a mesa tile, but the mesa face stops it first, so it ends on
        // code 2.
        for (int i = 0; i < 40; ++i) pos = elev.move_player(pos, c.step);
        EXPECT_EQ(elev.code_at(pos), c.end_code) << c.what;
        EXPECT_EQ(elev.p_hl(), c.end_hl) << c.what;
        EXPECT_FALSE(elev.dropping()) << c.what;
    }
}

TEST_F(ElevationFixture, LedgeDropTakesAThirdOfASecondAndLandsBelow) {
    Events events;
    std::vector<std::pair<double, double>> shakes;
    events.screen_shake.connect([&](double a, double d) { shakes.emplace_back(a, d); });
    // This instance gets an event sink and a clock fixed at 2.5, the value expected later as the
    // birth time of a puff. events is declared before it and so outlives it.
    Elevation e(Elevation::Hooks{&events, nullptr, [] { return 2.5; }});
    e.sync(7, 1, "meadow");
    *e.cur() = *elev.cur();

    e.set_p_hl(2);
    const Vec2 start{456.0, 24.0};  // plateau top, just above the ledge
    ASSERT_EQ(e.code_at(start), 2);
    // The step aims at y = 34, inside the ledge row from 32 to 48, and that starts the drop.
    Vec2 pos = e.move_player(start, {0.0, 10.0});
    EXPECT_EQ(pos, start);  // the drop starts; the player stays put this tick
    EXPECT_TRUE(e.dropping());
    // The height changes at take-off and not on landing, so the player counts as being on the
    // ground during the whole fall.
    EXPECT_EQ(e.p_hl(), 0);
    EXPECT_EQ(e.puffs().size(), 2u);

    const Vec2 land{456.0, 56.0};  // middle of the row under the ledge
    int ticks = 0;
    bool lifted = false;
    // The cap ends the loop even if the drop never finishes.
    while (e.dropping() && ticks < 100) {
        pos = e.move_player(pos, {50.0, 50.0});  // steps are ignored mid-drop
        ++ticks;
        // y grows downwards, so a y below the straight line's value means the player is lifted
        // into an arc. At tick 10 the line is at 24 + 32 x 0.52, about 40.7.
        if (e.dropping() && pos.y < start.y + (land.y - start.y) * (ticks / 60.0 / 0.32)) lifted = true;
    }
    EXPECT_EQ(ticks, 20);  // 0.32 s at 60 ticks per second, to the next whole tick
    EXPECT_TRUE(lifted);
    EXPECT_EQ(pos, land);
    EXPECT_EQ(e.code_at(pos), 0);
    // Two puffs come from the take-off and six more by the landing.
    EXPECT_EQ(e.puffs().size(), 8u);
    EXPECT_EQ(e.puffs().back().born, 2.5);
    ASSERT_EQ(shakes.size(), 1u);
    EXPECT_EQ(shakes[0], std::make_pair(1.5, 0.08));

    // A step down onto the ledge from the ground side does not start a drop.
    e.set_p_hl(0);
    e.move_player({456.0, 60.0}, {0.0, 1.0});
    EXPECT_FALSE(e.dropping());
}

// A blocked diagonal step keeps its sideways part. A straight push has none, so it turns by 90
// degrees at full length: 3 px to the right for an even id, to the left for an odd one.
TEST_F(ElevationFixture, EnemyBlockedHeadOnSlidesOrSidestepsByItsIdParity) {
    struct Case {
        const char* what;
        int32_t id;
        Vec2 step;
        Vec2 moved;
    };
    // A step of 3 px up would put the centre at y = 49, still short of the face, which ends at 48.
    // The block therefore comes from the body's extent around its centre.
    const Vec2 at{344.0, 52.0};  // ground, just under the plateau face
    const Case cases[] = {
        {"diagonal slides along the face", 3, {3.0, -3.0}, {347.0, 52.0}},
        {"even id sidesteps clockwise", 4, {0.0, -3.0}, {347.0, 52.0}},
        {"odd id sidesteps the other way", 5, {0.0, -3.0}, {341.0, 52.0}},
        {"away from the face moves freely", 5, {0.0, 3.0}, {344.0, 55.0}},
    };
    for (const Case& c : cases) {
        EnemyState st = enemy(c.id, at, 0);
        EXPECT_EQ(elev.move_enemy(st, c.step), c.moved) << c.what;
        EXPECT_EQ(st.elev, 0) << c.what;
    }

    // Bosses and minibosses ignore the terrain and take the height of where they land.
    for (int flag : {EnemyState::FLAG_BOSS, EnemyState::FLAG_MINIBOSS}) {
        EnemyState boss = enemy(6, at, 0);
        boss.flags = flag;
        // The 40 px lead straight through the face to tile (21, 0), plateau top, where the height
        // 2 comes from.
        EXPECT_EQ(elev.move_enemy(boss, {0.0, -40.0}), Vec2(344.0, 12.0));
        EXPECT_EQ(boss.elev, 2);
    }

    // Up the bottom ramp the height code follows: 0, then 1 on the ramp, then 2.
    EnemyState climber = enemy(8, {400.0, 56.0}, 0);
    std::vector<int> heights;
    for (int i = 0; i < 20; ++i) {
        // move_enemy writes the new height into the record but returns the position, which the
        // caller has to store. Twenty steps lead from y = 56 to 16, through the ramp row from 32
        // to 48.
        climber.pos = elev.move_enemy(climber, {0.0, -2.0});
        // Only changes are kept, so the list shows the order of heights and would reveal a skipped
        // ramp or a flicker between levels.
        if (heights.empty() || heights.back() != climber.elev) heights.push_back(climber.elev);
    }
    EXPECT_EQ(heights, (std::vector<int>{0, 1, 2}));
}

// route takes the walker's position and height, then the target's, and returns the next point to
// head for. A climber is sent to the outer end until it is close, as at x = 285, 9 px from 294,
// and then to the inner end. On a ramp the target's height picks the end: inner to climb, outer to
// descend.
TEST_F(ElevationFixture, RoutesLeadThroughTheCheapestRamp) {
    const Vec2 none = EnemyState::NO_WAYPOINT;
    struct Case {
        const char* what;
        Vec2 p;
        int hl;
        Vec2 t;
        int th;
        Vec2 expect;
    };
    const Case cases[] = {
        {"ground to plateau in another chunk: outer of the left ramp",
         {100.0, -16.0},
         0,
         {340.0, -16.0},
         2,
         {294.0, -16.0}},
        {"within 14 px of the entry: the inner point", {285.0, -16.0}, 0, {340.0, -16.0}, 2, {330.0, -16.0}},
        {"target near the bottom ramp picks it", {400.0, 150.0}, 0, {400.0, 0.0}, 2, {400.0, 58.0}},
        {"target on a ramp counts as its lower level", {100.0, -16.0}, 0, {312.0, -16.0}, 1, none},
        {"both on the ground", {100.0, -16.0}, 0, {500.0, 100.0}, 0, none},
        {"plateau to ground: leaves by the own chunk's ramp", {340.0, -16.0}, 2, {100.0, -16.0}, 0, {294.0, -16.0}},
        {"same plateau", {340.0, -16.0}, 2, {480.0, 0.0}, 2, none},
        {"on a ramp toward the plateau", {312.0, -16.0}, 1, {340.0, 0.0}, 2, {330.0, -16.0}},
        {"on a ramp toward the ground", {312.0, -16.0}, 1, {100.0, 0.0}, 0, {294.0, -16.0}},
        {"on an odd code with no ramp under it", {100.0, 100.0}, 1, {340.0, 0.0}, 2, none},
    };
    for (const Case& c : cases) EXPECT_EQ(elev.route(c.p, c.hl, c.t, c.th), c.expect) << c.what;
}

// Routing happens when id plus tick is a multiple of 4, so for id 5 only tick 3 of those used here
// qualifies. The turn toward a stored waypoint happens on other ticks too.
TEST_F(ElevationFixture, SteerTurnsTowardTheWaypointOnItsRoutingTicks) {
    EnemyState st = enemy(5, {100.0, -16.0}, 0);
    st.target_pos = {340.0, -16.0};
    st.vel = {0.0, 40.0};

    elev.steer(st, 2);  // (5 + 2) is not a multiple of 4: no routing yet
    EXPECT_FALSE(st.has_waypoint());
    EXPECT_EQ(st.vel, Vec2(0.0, 40.0));

    elev.steer(st, 3);
    ASSERT_TRUE(st.has_waypoint());
    // The waypoint has the enemy's own y, so the velocity (0, 40) has to become (40, 0).
    EXPECT_EQ(st.elev_wp, Vec2(294.0, -16.0));
    EXPECT_NEAR(st.vel.x, 40.0, 1e-9);  // same speed, toward the ramp
    EXPECT_NEAR(st.vel.y, 0.0, 1e-9);

    // Between routings the waypoint is kept even though the target moved.
    st.target_pos = {100.0, 100.0};
    st.vel = {0.0, 10.0};
    elev.steer(st, 4);
    EXPECT_EQ(st.elev_wp, Vec2(294.0, -16.0));
    EXPECT_NEAR(st.vel.x, 10.0, 1e-9);

    // A standing enemy is not turned; a boss is never routed.
    st.vel = {};
    elev.steer(st, 5);
    EXPECT_EQ(st.vel, Vec2{});
    EnemyState boss = enemy(4, {100.0, -16.0}, 0);
    boss.flags = EnemyState::FLAG_BOSS;
    boss.target_pos = {340.0, -16.0};
    // Id 4 at tick 0 is a routing tick, so it is the boss flag and not the timing that leaves the
    // waypoint unset.
    elev.steer(boss, 0);
    EXPECT_FALSE(boss.has_waypoint());
}

// A shot stops at terrain above the shooter's level, and a ramp counts as its lower level: code 3
// stops a shot from the ground but not one from the plateau. Faces and the ledge count as the
// level they lead up to, unlike the height of an actor on them, so 101 stops a ground shot and 102
// a plateau shot.
TEST_F(ElevationFixture, HigherGroundStopsShotsAndGivesCrits) {
    const Vec2 ground{100.0, 100.0}, plateau{340.0, -16.0}, mesa{392.0, -40.0};
    struct Case {
        const char* what;
        Vec2 at;
        Vec2 shooter;
        bool blocked;
    };
    const Case cases[] = {
        {"ground shooter, plateau top", tile(21, -1), ground, true},
        {"ground shooter, plateau face", tile(21, 2), ground, true},
        {"ground shooter, ledge", tile(28, 2), ground, true},
        {"ground shooter, lower ramp", tile(25, 2), ground, false},
        {"ground shooter, upper ramp", tile(26, -5), ground, true},
        {"ground shooter, mesa", tile(24, -3), ground, true},
        {"ground shooter, ground", tile(16, 5), ground, false},
        {"plateau shooter, plateau top", tile(30, 0), plateau, false},
        {"plateau shooter, plateau face", tile(21, 2), plateau, false},
        {"plateau shooter, upper ramp", tile(26, -5), plateau, false},
        {"plateau shooter, mesa", tile(24, -3), plateau, true},
        {"plateau shooter, mesa face", tile(24, -1), plateau, true},
        {"mesa shooter, mesa", tile(25, -3), mesa, false},
    };
    for (const Case& c : cases) EXPECT_EQ(elev.shot_blocked(c.at, c.shooter), c.blocked) << c.what;

    EXPECT_EQ(elev.crit_bonus(plateau), Elevation::HIGH_CRIT);
    EXPECT_EQ(elev.crit_bonus(mesa), Elevation::HIGH_CRIT);
    // The mesa ramp starts at plateau level and earns the bonus, while the plateau ramp counts as
    // ground and earns none.
    EXPECT_EQ(elev.crit_bonus(tile(26, -5)), Elevation::HIGH_CRIT);
    EXPECT_EQ(elev.crit_bonus(tile(25, 2)), 0.0);
    EXPECT_EQ(elev.crit_bonus(ground), 0.0);
}

TEST_F(ElevationFixture, ContactReachesOnlyAcrossOneHeightStep) {
    EXPECT_FALSE(elev.near(0, 2));  // ground enemy under a player on the plateau
    EXPECT_TRUE(elev.near(1, 2));   // enemy on the ramp
    EXPECT_TRUE(elev.near(2, 2));
    EXPECT_FALSE(elev.near(4, 2));
    // Lower ground is tinted darker: 0.9 at height 0, 0.95 on the ramp, plain white at 4.
    EXPECT_EQ(elev.tint(0), Color(0.9, 0.9, 0.94));
    EXPECT_EQ(elev.tint(1), Color(0.95, 0.95, 0.97));
    EXPECT_EQ(elev.tint(4), Color::WHITE);
}

TEST_F(ElevationFixture, SpawnsAvoidWallsAndRaisedGroundNearThePlayer) {
    Rng rng(3);
    const Vec2 player{100.0, 100.0};
    // Comparing the state shows that a clear yes or no uses no random number. An extra draw would
    // shift every later result of the same generator.
    const uint64_t before = rng.state();
    for (Vec2 wall : {tile(21, 2), tile(28, 2), tile(25, 2), tile(26, -5), tile(24, -1)})
        EXPECT_FALSE(elev.spawn_ok(wall, player, rng));
    EXPECT_TRUE(elev.spawn_ok(tile(16, 5), player, rng));
    EXPECT_EQ(rng.state(), before);  // decided without a draw

    // Raised ground within 260 px of the player is refused outright.
    EXPECT_FALSE(elev.spawn_ok({340.0, -16.0}, {200.0, 100.0}, rng));
    // ...and in the player's own chunk while the player stands on raised ground.
    const Vec2 same_chunk_player{232.0, 200.0};
    // tile(31, 1) is (504, 24), about 324 px from this player, so the distance rule does not apply
    // and the player's height is what refuses the spot.
    elev.set_p_hl(2);
    EXPECT_FALSE(elev.spawn_ok(tile(31, 1), same_chunk_player, rng));
    EXPECT_EQ(rng.state(), before);
    elev.set_p_hl(0);

    // Otherwise one draw accepts about half of them.
    int accepted = 0;
    // An even chance accepts about 1000 of 2000 with a spread near 22, and the fixed seed gives
    // the same count on each run.
    for (int i = 0; i < 2000; ++i) accepted += elev.spawn_ok(tile(31, 1), same_chunk_player, rng) ? 1 : 0;
    EXPECT_NE(rng.state(), before);
    EXPECT_GT(accepted, 900);
    EXPECT_LT(accepted, 1100);
}

// The box test against its meaning: a body's box is clear exactly when none
// of its tiles lies in the grown plateau of the chunk holding that tile. The
// sweep crosses a corner of four chunks off the origin, with plateaus, at
// every pixel and at radii whose edges fall on and between tile lines.
TEST(ElevationBoxClear, MatchesItsTilesAcrossChunkEdgesAndPlateauBounds) {
    Elevation elev;
    elev.sync(12345, 2, "frost");
    const ElevationMap& map = *elev.cur();
    // The reference answer, found tile by tile. The box is wider than it is tall: radius 5 reaches
    // 5 px sideways but 3 px up and down.
    auto tiles_clear = [&map](Vec2 pos, double r) {
        const int tx0 = ElevationMap::tile_of(pos.x - r), tx1 = ElevationMap::tile_of(pos.x + r);
        const int ty0 = ElevationMap::tile_of(pos.y - 0.6 * r), ty1 = ElevationMap::tile_of(pos.y + 0.6 * r);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                const Chunk& c = map.chunk(ElevationMap::key_of_tile(tx, ty));
                if (c.has_plateau() && c.bounds.has(tx, ty)) return false;
            }
        return true;
    };
    // This is -672, the left edge of tile -42, which is the first tile of chunk -1.
    const double corner = -1.5 * 28 * 16;  // where chunks -2 and -1 meet, on both axes
    int clear = 0, blocked = 0, wrong = 0;
    Vec2 a_blocked_box;
    for (double r : {0.0, 2.5, 5.0, 6.0})
        for (double y = corner - 260.0; y <= corner + 260.0; y += 1.0)
            for (double x = corner - 260.0; x <= corner + 260.0; x += 1.0) {
                const bool want = tiles_clear({x, y}, r);
                // wrong counts each mismatch, but only the first five are reported.
                if (elev.box_clear({x, y}, r) != want && ++wrong <= 5)
                    ADD_FAILURE() << "box at (" << x << ", " << y << ") radius " << r;
                if (!want) a_blocked_box = {x, y};
                ++(want ? clear : blocked);
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(clear, 0);
    EXPECT_GT(blocked, 10000);

    // A chunk made by hand replaces what was known of the old one.
    const int cx = ElevationMap::chunk_of_tile(ElevationMap::tile_of(a_blocked_box.x));
    const int cy = ElevationMap::chunk_of_tile(ElevationMap::tile_of(a_blocked_box.y));
    elev.cur()->put_chunk(cx, cy, Chunk{});
    EXPECT_TRUE(elev.box_clear(a_blocked_box, 6.0));

    // Coordinates no tile holds end in the clamped edge tiles, as before.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // tiles_clear relies on the same tile_of, so this checks that both agree on such input, not
    // that the answer has a fixed value.
    for (Vec2 odd : {Vec2{nan, 0.0}, Vec2{0.0, nan}, Vec2{1e300, -1e300}, Vec2{-inf, inf}, Vec2{1.7e10, 3.0}})
        EXPECT_EQ(elev.box_clear(odd, 5.0), tiles_clear(odd, 5.0)) << odd.x << ", " << odd.y;
}

TEST(ElevationSync, KeepsTheMapUntilSeedStageOrBiomeChange) {
    Elevation e;
    EXPECT_EQ(e.cur(), nullptr);
    e.sync(1, 1, "meadow");
    const ElevationMap* first = e.cur();
    ASSERT_NE(first, nullptr);
    e.sync(1, 1, "meadow");
    EXPECT_EQ(e.cur(), first);
    // One generated chunk marks this map, so a count of 0 after the next sync shows a replacement.
    // The pointer could not prove it, since a new map may get the old address.
    e.cur()->chunk_at(2, 2);
    EXPECT_EQ(e.cur()->generated_chunks(), 1u);
    e.sync(1, 2, "meadow");
    EXPECT_NE(e.cur(), nullptr);
    EXPECT_EQ(e.cur()->stage(), 2);
    EXPECT_EQ(e.cur()->generated_chunks(), 0u);
    e.sync(1, 2, "candy");
    EXPECT_EQ(e.cur()->biome(), "candy");
    e.clear();
    EXPECT_EQ(e.cur(), nullptr);
}

TEST(ElevationSync, NewMapResetsThePlayerAndEnemiesWhereTheyStand) {
    // A plateau-top tile of the map that stage 2 will get.
    const ElevationMap probe(5, 2, "meadow");
    // Seed, stage and biome alone decide the terrain, so probe shows the tiles that e will have at
    // stage 2. The scan covers chunks 1..3 by 0..2, and found ends both loops at the first hit.
    Vec2 raised{};
    bool found = false;
    for (int ty = -14; ty < 70 && !found; ++ty)
        for (int tx = 14; tx < 98 && !found; ++tx)
            if (probe.code(tx, ty) == 2) {
                raised = tile(tx, ty);
                found = true;
            }
    ASSERT_TRUE(found);

    Elevation e;
    e.sync(5, 1, "meadow");
    Chunk c;
    c.plat = {20, -5, 12, 8};
    c.bounds = c.plat.grown(1);
    c.ledge = {28, 30};
    e.cur()->put_chunk(1, 0, c);
    e.set_p_hl(2);
    e.move_player({456.0, 24.0}, {0.0, 10.0});
    ASSERT_TRUE(e.dropping());

    EnemyPool enemies;
    // up is still used after the next acquire, so the test counts on the pool keeping its records
    // in place.
    EnemyState& up = enemies.acquire(1);
    up.pos = raised;
    up.elev_wp = {1.0, 1.0};
    enemies.list(1);
    EnemyState& down = enemies.acquire(2);
    down.pos = {0.0, 0.0};
    down.elev = 4;
    enemies.list(2);

    // The start of the drop already lowered the height to 0. Without raising it again, the check
    // after sync would prove nothing.
    e.set_p_hl(2);
    // The player and the enemies are measured anew on the new map: the origin chunk is flat and
    // gives 0, the raised tile gives 2, and the waypoint from the old map is dropped.
    e.sync(5, 2, "meadow", Vec2{0.0, 0.0}, &enemies);
    EXPECT_FALSE(e.dropping());
    EXPECT_EQ(e.p_hl(), 0);
    EXPECT_EQ(up.elev, 2);
    EXPECT_FALSE(up.has_waypoint());
    EXPECT_EQ(down.elev, 0);
}

TEST(ElevationSync, WithoutAMapEveryRuleAnswersFlatGround) {
    Elevation e;
    // sync is where a map is made, so disabling has to come before it. Without a map, moves apply
    // whole and near accepts even heights 0 and 4.
    e.set_enabled(false);
    e.sync(1, 1, "meadow");
    EXPECT_EQ(e.cur(), nullptr);
    Rng rng(1);
    EnemyState st;
    st.pos = {5.0, 5.0};
    st.vel = {10.0, 0.0};
    st.target_pos = {400.0, 0.0};
    EXPECT_EQ(e.code_at({340.0, -16.0}), 0);
    EXPECT_EQ(e.move({0.0, 0.0}, {3.0, 4.0}, 2, 5.0), Vec2(3.0, 4.0));
    EXPECT_EQ(e.move_player({0.0, 0.0}, {3.0, 4.0}), Vec2(3.0, 4.0));
    EXPECT_EQ(e.move_enemy(st, {1.0, 1.0}), Vec2(6.0, 6.0));
    e.steer(st, 0);
    EXPECT_FALSE(st.has_waypoint());
    EXPECT_TRUE(e.spawn_ok({340.0, -16.0}, {340.0, -16.0}, rng));
    EXPECT_FALSE(e.shot_blocked({340.0, -16.0}, {0.0, 0.0}));
    EXPECT_EQ(e.crit_bonus({340.0, -16.0}), 0.0);
    EXPECT_TRUE(e.near(0, 4));
    EXPECT_EQ(e.tint(0), Color::WHITE);

    e.set_enabled(true);
    // These are the arguments of the earlier sync, so a call made while disabled must not count as
    // having built their map.
    e.sync(1, 1, "meadow");
    EXPECT_NE(e.cur(), nullptr);
}

}  // namespace
}  // namespace fw
