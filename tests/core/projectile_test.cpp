/*
 * Follows a shot from its options to its end by hit, age, raised ground or stage clear. Shots
 * enter the pool as a record of keys, as a plain shot or as a ready record, and the first two must
 * give identical entries. The fixture owns the vector the pool works on, so tests can read and
 * rewrite live shots between ticks, while fake enemies and a fake hero record the hits. Friendly
 * shots look only for enemies and hostile ones only for the hero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/projectiles.hpp"
#include "core/run_rules_fixture.hpp"
#include "core/world_content_fixture.hpp"

namespace fw {
namespace {

constexpr double DT = 1.0 / 60.0;

Vec2 tile(int tx, int ty) {
    return {tx * 16.0 + 8.0, ty * 16.0 + 8.0};
}

class ProjectileTest : public testing::RunRulesTest {
protected:
    // The elevation and the vector are declared above the pool and are therefore built before it
    // takes them.
    ProjectileTest() : pool(*game, elevation, projs) { start(); }

    Proj shot(Vec2 pos, Vec2 vel, int pierce = 0) {
        Proj p;
        p.pos = pos;
        p.vel = vel;
        p.dmg = 5.0;
        p.pierce = pierce;
        p.source = "a_weapon_with_a_long_name";
        return p;
    }
    void ticks(int n, Vec2 player = {}) {
        for (int i = 0; i < n; ++i) pool.update(DT, player, enemies, &hero);
    }

    Elevation elevation;  // no map: flat everywhere
    std::vector<Proj> projs;
    ProjectilePool pool;
    testing::FakeEnemies enemies;
    testing::FakeTarget hero;
};

TEST_F(ProjectileTest, OptionsFillTheRecordWithDefaults) {
    const Proj friendly = ProjectilePool::read_options(Var::dict());
    EXPECT_DOUBLE_EQ(friendly.dmg, 1.0);
    EXPECT_DOUBLE_EQ(friendly.radius, 4.0);
    EXPECT_DOUBLE_EQ(friendly.life, 2.0);
    EXPECT_EQ(friendly.sprite, "proj");
    EXPECT_EQ(friendly.color, Color::WHITE);
    EXPECT_TRUE(friendly.rot);
    EXPECT_EQ(friendly.peer, 1);

    // Being hostile changes the default sprite and tint, which are not given here. The position
    // comes as an array and the velocity as x and y keys, so both spellings of a vector are read.
    const Proj hostile = ProjectilePool::read_options(Var::dict({{"hostile", true},
                                                                 {"pos", Var::array({3.0, 4.0})},
                                                                 {"vel", Var::dict({{"x", 1.0}, {"y", -2.0}})},
                                                                 {"pierce", 2},
                                                                 {"knockback", 40.0},
                                                                 {"rotate", false},
                                                                 {"status", "slow"},
                                                                 {"peer", 2}}));
    EXPECT_EQ(hostile.sprite, "proj_enemy");
    EXPECT_EQ(hostile.color, (Color{1.0, 0.45, 0.55}));
    EXPECT_EQ(hostile.pos, (Vec2{3.0, 4.0}));
    EXPECT_EQ(hostile.vel, (Vec2{1.0, -2.0}));
    EXPECT_EQ(hostile.pierce, 2);
    EXPECT_DOUBLE_EQ(hostile.kb, 40.0);
    EXPECT_FALSE(hostile.rot);
    EXPECT_EQ(hostile.status, "slow");
    EXPECT_EQ(hostile.peer, 2);
}

// What a world is handed when a plain shot goes through the record of keys.
struct RecordingWorld : WorldAPI {
    void fire_projectile(const Var& options) override { fired.push_back(options); }
    std::vector<Var> fired;
};

// Compares with exact equality, doubles included, since both paths should copy the same values and
// not recompute them. A field added to Proj needs a line here, or a difference in it would go
// unnoticed.
void expect_same_record(const Proj& a, const Proj& b) {
    EXPECT_EQ(a.pos, b.pos);
    EXPECT_EQ(a.vel, b.vel);
    EXPECT_EQ(a.dmg, b.dmg);
    EXPECT_EQ(a.radius, b.radius);
    EXPECT_EQ(a.life, b.life);
    EXPECT_EQ(a.pierce, b.pierce);
    EXPECT_EQ(a.hostile, b.hostile);
    EXPECT_EQ(a.sprite, b.sprite);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.kb, b.kb);
    EXPECT_EQ(a.crit, b.crit);
    EXPECT_EQ(a.element, b.element);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.status_time, b.status_time);
    EXPECT_EQ(a.accel, b.accel);
    EXPECT_EQ(a.homing, b.homing);
    EXPECT_EQ(a.spin, b.spin);
    EXPECT_EQ(a.rot, b.rot);
    EXPECT_EQ(a.age, b.age);
    EXPECT_EQ(a.peer, b.peer);
    EXPECT_EQ(a.hit, b.hit);
}

TEST_F(ProjectileTest, APlainShotReadsAsItsRecordOfKeysEvenIntoAUsedRecord) {
    PlainShot shot;
    shot.pos = {12.5, -3.0};
    shot.vel = {0.1 * 230.0, -0.7 * 230.0};
    // The fields set here are the ones a plain shot carries; the rest of the record must come out
    // at the defaults on either path.
    shot.damage = 8.0;
    shot.life = 1.0;
    shot.color = Color{0.8, 0.3, 0.2}.to_hex();
    shot.source = "env:turret_with_a_long_name";
    RecordingWorld world;
    world.fire_plain_shot(shot);
    ASSERT_EQ(world.fired.size(), 1u);
    const Proj by_keys = ProjectilePool::read_options(world.fired[0]);

    // A record that carried every other field of a hostile shot before.
    Proj used = ProjectilePool::read_options(Var::dict({{"hostile", true},
                                                        {"pierce", 3},
                                                        {"sprite", "proj_spike"},
                                                        {"size", 9.0},
                                                        {"knockback", 40.0},
                                                        {"crit", true},
                                                        {"element", "frost"},
                                                        {"status", "slow"},
                                                        {"status_time", 2.0},
                                                        {"accel", 50.0},
                                                        {"homing", 1.5},
                                                        {"spin", 3.0},
                                                        {"rotate", false},
                                                        {"peer", 2}}));
    // Age and the list of enemies already hit build up in flight and have no key above, so they
    // are set by hand. If read_plain left them in a reused record, the new shot would die early
    // and pass through enemies 4 and 5.
    used.age = 0.7;
    used.hit = {4, 5};
    ProjectilePool::read_plain(shot, used);
    expect_same_record(used, by_keys);

    // And through the pool, as a plain shot and as its keys.
    ASSERT_TRUE(pool.fire(shot));
    ASSERT_TRUE(pool.fire(world.fired[0]));
    ASSERT_EQ(projs.size(), 2u);
    expect_same_record(projs[0], projs[1]);
}

TEST_F(ProjectileTest, ShotsBeyondTheLimitAreDropped) {
    EXPECT_EQ(pool.limit(), ProjectilePool::MAX_PROJ);
    // A long life is not needed for the count, as no tick runs; the limit applies at the moment of
    // firing. The refusal is then checked for keys and for a ready record.
    for (size_t i = 0; i < ProjectilePool::MAX_PROJ; ++i) EXPECT_TRUE(pool.fire(Var::dict({{"life", 5.0}})));
    EXPECT_FALSE(pool.fire(Var::dict()));
    EXPECT_FALSE(pool.fire(shot({}, {})));
    EXPECT_EQ(projs.size(), ProjectilePool::MAX_PROJ);
}

TEST_F(ProjectileTest, PierceCountsEnemiesAndNeverHitsOneTwice) {
    for (int pierce : {0, 2}) {
        enemies.list.clear();
        enemies.hits.clear();
        // All five stand on the same spot, so position cannot decide who is hit and the order of
        // the list does.
        for (int32_t id = 1; id <= 5; ++id) enemies.list.push_back({id, {0.0, 0.0}, 6.0, false});
        enemies.list[1].dying = true;  // passed over without using pierce
        ASSERT_TRUE(pool.fire(shot({0.0, 0.0}, {1.0, 0.0}, pierce)));
        ticks(30);  // a slow shot overlaps the same crowd for many ticks
        // A shot hits one enemy more than its pierce: with 2 it takes 1, 3 and 4, passing over the
        // dying 2, and ends before reaching 5. In 30 ticks it moves only 0.5 px, so without its
        // memory of past hits it would spend all its pierce on enemy 1.
        const std::vector<int32_t> want = pierce == 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{1, 3, 4};
        EXPECT_EQ(enemies.hits, want) << "pierce " << pierce;
        EXPECT_TRUE(projs.empty()) << "spent once its pierce ran out";
    }
    EXPECT_DOUBLE_EQ(enemies.last.amount, 5.0);
    EXPECT_EQ(enemies.last.source, "a_weapon_with_a_long_name");
    // The direction is the velocity brought to length 1.
    EXPECT_EQ(enemies.last.dir, (Vec2{1.0, 0.0}));
}

TEST_F(ProjectileTest, HitsNeedTheBodiesToOverlap) {
    // The radii add up to 4 + 6 = 10 px, so enemy 1 is just out of reach and enemy 2 just inside,
    // though it comes second in the list.
    enemies.list = {{1, {10.1, 0.0}, 6.0, false}, {2, {9.9, 0.0}, 6.0, false}};
    ASSERT_TRUE(pool.fire(shot({0.0, 0.0}, {0.0, 0.0}, 5)));
    ticks(1);
    EXPECT_EQ(enemies.hits, (std::vector<int32_t>{2}));
}

TEST_F(ProjectileTest, HomingTurnsAtItsRateOnlyTowardEnemiesInRange) {
    // Pierce is high so that a touch could not end the shot in the middle of the test.
    Proj p = shot({0.0, 0.0}, {100.0, 0.0}, 99);
    p.homing = 3.0;
    p.radius = 1.0;
    // The limit is 170 + 6 = 176 px from the shot, so 200 is ignored and 150 below is followed.
    enemies.list = {{1, {0.0, 200.0}, 6.0, false}};  // beyond 170 px (plus its radius)
    ASSERT_TRUE(pool.fire(p));
    ticks(1);
    EXPECT_EQ(projs[0].vel, (Vec2{100.0, 0.0})) << "nothing in range: straight on";

    enemies.list = {{1, {0.0, 150.0}, 6.0, false}};
    ticks(1);
    // 3.0 / 60 = 0.05 radians in one tick, though the enemy is almost a quarter turn away. The
    // length is checked as well, since steering must not change the speed.
    EXPECT_NEAR(projs[0].vel.angle(), 3.0 * DT, 1e-9) << "turns by at most homing x dt";
    EXPECT_NEAR(projs[0].vel.length(), 100.0, 1e-9);

    // The shortest way round: an enemy just behind-left turns it left.
    projs[0].vel = {100.0, 0.0};
    projs[0].pos = {0.0, 0.0};
    // This enemy lies at about -3.13 radians. A plain difference of angles that was not wrapped
    // could pick the long way round for targets near the half turn, so the sign of the turn is
    // what counts.
    enemies.list = {{1, {-100.0, -1.0}, 6.0, false}};
    ticks(1);
    EXPECT_LT(projs[0].vel.angle(), 0.0);
}

TEST_F(ProjectileTest, AccelerationAndLife) {
    Proj p = shot({0.0, 0.0}, {60.0, 0.0});
    p.accel = 120.0;
    p.life = 0.5;
    ASSERT_TRUE(pool.fire(p));
    ticks(1);
    // The speed is raised first, by 120 / 60 = 2, and the move then uses the new value; the other
    // order would put the shot at 60 x DT.
    EXPECT_NEAR(projs[0].vel.x, 62.0, 1e-9);
    EXPECT_NEAR(projs[0].pos.x, 62.0 * DT, 1e-9);
    EXPECT_NEAR(projs[0].age, DT, 1e-12);
    // A life of 0.5 s is 30 ticks. The shot is checked after 28 and 31, so rounding in the summed
    // age cannot tip the result.
    ticks(27);
    EXPECT_EQ(projs.size(), 1u);
    ticks(3);
    EXPECT_TRUE(projs.empty());
}

TEST_F(ProjectileTest, HostileShotsHitThePlayerAndClearOnStageEnd) {
    Proj h = shot({0.0, 9.0}, {0.0, -60.0});
    h.hostile = true;
    h.kb = 30.0;
    h.radius = 4.0;
    ASSERT_TRUE(pool.fire(h));
    // A second copy far from the hero survives the tick and is left for clear_hostile.
    h.pos = {0.0, 500.0};
    ASSERT_TRUE(pool.fire(h));
    enemies.list = {{1, {0.0, 8.0}, 6.0, false}};  // enemies are not its targets
    ticks(1);                                      // 9 - 1 = 8 px away, inside 4 + 6
    ASSERT_EQ(hero.taken.size(), 1u);
    EXPECT_DOUBLE_EQ(hero.taken[0].amount, 5.0);
    // The hit passes on the shot's direction of travel, so the knockback pushes the hero the way
    // the shot was flying.
    EXPECT_EQ(hero.taken[0].dir, (Vec2{0.0, -1.0}));
    EXPECT_DOUBLE_EQ(hero.taken[0].knockback, 30.0);
    EXPECT_TRUE(enemies.hits.empty());
    ASSERT_EQ(projs.size(), 1u);

    // A friendly shot at rest, added to show that the clearing picks by side and does not empty
    // the pool.
    ASSERT_TRUE(pool.fire(shot({300.0, 0.0}, {0.0, 0.0})));
    pool.clear_hostile();
    ASSERT_EQ(projs.size(), 1u);
    EXPECT_FALSE(projs[0].hostile);
}

TEST_F(ProjectileTest, HigherGroundStopsFriendlyShotsOnly) {
    // A plateau in chunk (1, 0): tiles x 20..31, y -5..2; the player stands on
    // open ground west of it.
    elevation.sync(7, 1, "meadow");
    Chunk c;
    // The left edge is at 20 x 16 = 320 px. The extra tile in the bounds below leaves room around
    // the plateau.
    c.plat = {20, -5, 12, 8};
    c.bounds = c.plat.grown(1);
    elevation.cur()->put_chunk(1, 0, c);
    const Vec2 player = tile(16, -1);
    ASSERT_EQ(elevation.code_at(player), 0);
    // These two checks make sure the ground is laid out as intended, since on flat ground neither
    // shot would be stopped.
    ASSERT_EQ(elevation.code_at(tile(21, -1)), 2);

    const Vec2 vel{600.0, 0.0};  // 10 px a tick: the plateau's edge on the fourth
    // Starts at x = 280 and stands at 310 after three ticks; the fourth brings it to 320, onto
    // ground higher than the player's.
    ASSERT_TRUE(pool.fire(shot(tile(17, -1), vel)));
    Proj hostile = shot(tile(17, -1), vel);
    hostile.hostile = true;
    ASSERT_TRUE(pool.fire(hostile));
    ticks(3, player);
    EXPECT_EQ(projs.size(), 2u) << "still over open ground";
    ticks(1, player);
    ASSERT_EQ(projs.size(), 1u);
    // The hostile twin took the same path at the same speed, so only its side explains why it is
    // still there.
    EXPECT_TRUE(projs[0].hostile);
}

}  // namespace
}  // namespace fw
