/*
 * Drives the enemy simulation through a small world and checks spawning, movement, contact hits,
 * statuses, bosses, loot and spatial queries. The fixture registers a few enemy definitions, and
 * each test spawns from them by id, advances the world in ticks and reads the live record back
 * through `rec(id)`. Outcomes that leave the record, such as kills, damage numbers and drops, are
 * caught through event connections or the world's own logs. Tests often set `speed_mul` to 0 or
 * remove the player, so that a single mechanism accounts for what changes. Expected numbers follow
 * from the definitions in the constructor, so changing one of those moves the results of many
 * tests.
 */
#include "core/enemy_sim.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "enemy_sim_fixture.hpp"

namespace fw::testing {
namespace {

// One definition per tier: `grumble` is untiered, `brute` elite, `warden` a miniboss and `king` a
// boss. `king` carries three phases and summons on entering the second, where one of the two
// summon entries names an enemy that is not registered.
class EnemySimTest : public EnemyWorldTest {
protected:
    EnemySimTest() {
        enemy("grumble", Var::dict({{"hp", 10}, {"speed", 60}, {"damage", 5}, {"radius", 6}, {"xp", 2}}));
        enemy("brute",
              Var::dict({{"tier", "elite"}, {"hp", 100}, {"radius", 8}, {"xp", 3}, {"seed_drop", Var::array({2, 4})}}));
        enemy("warden", Var::dict({{"tier", "miniboss"}, {"hp", 400}, {"radius", 12}}));
        boss("king",
             Var::dict({{"hp", 1000},
                        {"radius", 20},
                        {"knockback_resist", 0.5},
                        {"reward", Var::dict({{"gold", 100}, {"gems", 5}})},
                        {"phases",
                         Var::array({Var::dict({{"hp_pct", 1.0}}),
                                     Var::dict({{"hp_pct", 0.66},
                                                {"summon", Var::array({Var::dict({{"enemy", "grumble"}, {"count", 2}}),
                                                                       Var::dict({{"enemy", "nobody"}})})}}),
                                     Var::dict({{"hp_pct", 0.33}})})}}));
        // The player far from the spawns unless a test moves it.
        world->sim.set_player({{0, 0}});
    }
    // `opts` overrides what the definition gives, for this one spawn. The result is an id rather
    // than a reference, so tests look the record up again after each step.
    int32_t spawn(const std::string& id, Vec2 pos, Var opts = Var::dict()) { return world->sim.spawn(id, pos, opts); }
};

// The body radius is not the definition's radius: it is scaled by tier. `grumble` goes from 6 to
// 10.5 (x1.75), `warden` from 12 to 24 (x2) and `king` from 20 to 45 (x2.25). `brute` gets 1.75 x
// 1.25 x 8 = 17.5, which stays below the elite ceiling of 21.3.
TEST_F(EnemySimTest, SpawnSetsTierFlagsBodyRadiusAndHealth) {
    struct Case {
        const char* id;
        int flags;
        double radius;
        double max_hp;
    };
    const Case cases[] = {
        {"grumble", 0, 10.5, 10},
        {"brute", EnemyState::FLAG_ELITE, std::min(1.75 * 1.25 * 8, 21.3), 100},
        {"warden", EnemyState::FLAG_MINIBOSS, 24, 400},
        {"king", EnemyState::FLAG_BOSS, 45, 1000},
    };
    for (const Case& c : cases) {
        int32_t id = spawn(c.id, {100, 0});
        ASSERT_GT(id, 0) << c.id;
        EXPECT_EQ(rec(id).flags, c.flags) << c.id;
        EXPECT_DOUBLE_EQ(rec(id).radius, c.radius) << c.id;
        EXPECT_DOUBLE_EQ(rec(id).max_hp, c.max_hp) << c.id;
        // A fresh enemy starts with its contact cooldown already running, so it cannot hurt the
        // player in the tick it appears. The animation clock is random in [0, 3), hence bounds
        // instead of a value.
        EXPECT_DOUBLE_EQ(rec(id).contact_cd, 0.3);
        EXPECT_GE(rec(id).anim, 0.0);
        EXPECT_LT(rec(id).anim, 3.0);
    }
    // `hp_mult` scales the maximum, 10 x 2 = 20, while `hp` sets the current health as it is,
    // without the multiplier: 7 stays 7.
    int32_t hurt = spawn("grumble", {0, 0}, Var::dict({{"hp_mult", 2.0}, {"hp", 7.0}, {"speed_mul", 0.5}}));
    EXPECT_DOUBLE_EQ(rec(hurt).max_hp, 20.0);
    EXPECT_DOUBLE_EQ(rec(hurt).hp, 7.0);
    EXPECT_DOUBLE_EQ(rec(hurt).speed_mul, 0.5);
    EXPECT_EQ(spawn("nobody", {0, 0}), WorldAPI::NO_ID);
    // Ids grow and are never reused.
    EXPECT_EQ(hurt, 5);
}

// No `hp_mult` is passed, so the director's value applies: 10 x 1.45 = 14.5. The stage clock is
// put at 0 so that the figure is the one for the start of the stage.
TEST_F(EnemySimTest, StageHealthMultiplierIsTheDefaultOfSpawns) {
    world->director.load_stage(2, "");  // generated: difficulty 1.45
    game->stage_time = 0.0;
    EXPECT_DOUBLE_EQ(rec(spawn("grumble", {0, 0})).max_hp, 14.5);
}

// The cap is filled exactly, so the next plain spawn is the first one refused. A forced spawn, a
// tiered definition and a tier flag passed in the options each get past it, which means the live
// count can exceed `ENEMY_CAP`.
TEST_F(EnemySimTest, CapRefusesOnlyUntieredUnforcedSpawns) {
    for (int i = 0; i < Game::ENEMY_CAP; ++i) ASSERT_GT(spawn("grumble", {double(i), 0}), 0);
    EXPECT_EQ(spawn("grumble", {0, 0}), WorldAPI::NO_ID);
    EXPECT_GT(spawn("grumble", {0, 0}, Var::dict({{"force", true}})), 0);
    EXPECT_GT(spawn("brute", {0, 0}), 0);
    EXPECT_GT(spawn("grumble", {0, 0}, Var::dict({{"flags", EnemyState::FLAG_ELITE}})), 0);
}

// The enemy stands 2 px from the player and cannot move, so the cooldown alone decides when it
// hits. The first wait is 0.3 s, or 18 ticks, so nothing has happened after 17 and one hit has
// landed after 19.
TEST_F(EnemySimTest, FreshEnemyWaitsBeforeContactThenHitsEveryCooldown) {
    world->director.load_stage(1, "");
    int32_t id = spawn("grumble", {2, 0}, Var::dict({{"speed_mul", 0.0}}));
    ticks(17);  // 0.283 s
    EXPECT_TRUE(world->hero.hits.empty());
    ticks(2);
    ASSERT_EQ(world->hero.hits.size(), 1u);
    const DamageInfo& hit = world->hero.hits[0];
    EXPECT_DOUBLE_EQ(hit.amount, 5.0 * world->director.damage_mult());
    EXPECT_EQ(hit.source, "grumble");
    EXPECT_DOUBLE_EQ(hit.knockback, 60.0);
    // The direction points from the enemy at x = 2 towards the player at x = 0, so the knockback
    // pushes the player away from the enemy.
    EXPECT_NEAR(hit.dir.x, -1.0, 1e-9);
    // A hit restarts the cooldown at 0.7 s. The tolerance accepts the value both before and after
    // one further tick of 1/60 s is taken off.
    EXPECT_NEAR(rec(id).contact_cd, 0.69, 0.011);
    // That makes 59 ticks in all. The second hit is due on tick 18 + 42 = 60, so it is still
    // missing here and has landed four ticks later.
    ticks(40);
    EXPECT_EQ(world->hero.hits.size(), 1u);
    ticks(4);
    EXPECT_EQ(world->hero.hits.size(), 2u);
}

// One enemy touches the player and another burns 300 px away, so the two kinds of wait are
// measured in the same run without affecting each other.
TEST_F(EnemySimTest, WaitsOfWholeTicksEndOnThatTickAtTheSimulationRate) {
    // Sums of 1/60 s miss 0.3, 0.5 and 0.7 in floating point; the waits
    // still end on ticks 18, 30 and 18 + 42.
    world->director.load_stage(1, "");
    int32_t toucher = spawn("grumble", {2, 0}, Var::dict({{"speed_mul", 0.0}}));
    int32_t burning = spawn("grumble", {0, 300}, Var::dict({{"speed_mul", 0.0}}));
    world->sim.apply_status(burning, "burn", 2.0);
    std::vector<int64_t> contact_ticks, burn_ticks;
    events.enemy_damaged.connect([&](int64_t id, const DamageInfo&, double) {
        if (id == burning) burn_ticks.push_back(world->ticks);
    });
    // Stepping one tick at a time and comparing the hit count before and after gives the exact
    // tick of each contact hit, which a bulk `ticks(70)` would hide.
    for (int i = 0; i < 70; ++i) {
        const size_t before = world->hero.hits.size();
        ticks(1);
        if (world->hero.hits.size() > before) contact_ticks.push_back(world->ticks);
    }
    EXPECT_EQ(contact_ticks, (std::vector<int64_t>{18, 60}));
    EXPECT_EQ(burn_ticks, (std::vector<int64_t>{30, 60}));
    EXPECT_TRUE(world->sim.is_alive(toucher));
}

// Both statuses become due on tick 30, and with 2 hp the first one to deal damage kills. The
// source of the kill therefore shows which status was processed first, and running both orders
// rules out a fixed one.
TEST_F(EnemySimTest, StatusesTickInTheOrderTheyWereAppliedSoTheFirstGetsTheKill) {
    struct Case {
        const char* first;
        const char* second;
    };
    // Alphabetical order would credit "burn" both times.
    for (const Case& c : {Case{"poison", "burn"}, Case{"burn", "poison"}}) {
        SCOPED_TRACE(c.first);
        int32_t id = spawn("grumble", {0, 300}, Var::dict({{"speed_mul", 0.0}, {"hp", 2.0}}));
        world->sim.apply_status(id, c.first, 3.0);
        world->sim.apply_status(id, c.second, 3.0);
        ASSERT_EQ(rec(id).status.size(), 2u);
        // Status entries can be reached by position as well as by name, and position follows the
        // order of application.
        EXPECT_EQ(rec(id).status.at(0).first, c.first);
        std::string killer;
        Connection conn =
            events.enemy_killed.connect([&](int64_t dead, const std::string&, Vec2, const std::string& source) {
                if (dead == id) killer = source;
            });
        ticks(30);
        EXPECT_FALSE(world->sim.is_alive(id));
        EXPECT_EQ(killer, std::string("status:") + c.first);
        // The callback holds references to `id` and `killer`, which die with this iteration. Left
        // connected, it would read and write dead variables during the next one.
        conn.disconnect();
    }
}

// With the local player absent, a remote peer is hit by the same contact rule. Twenty ticks cover
// the hit at tick 18 but not the next at tick 60, so 5 damage lands once: 4 - 5 = -1. The health
// is left below zero rather than clamped, and the peer is marked down.
TEST_F(EnemySimTest, PeerInReachLosesHpAndGoesDown) {
    world->sim.set_player({{0, 0}, /*present=*/false});
    RemotePeer peer;
    peer.peer = 2;
    peer.pos = {500, 0};
    peer.hp = 4.0;
    world->remotes()[2] = peer;
    spawn("grumble", {500, 3}, Var::dict({{"speed_mul", 0.0}}));
    ticks(20);
    EXPECT_DOUBLE_EQ(world->remotes()[2].hp, -1.0);
    EXPECT_TRUE(world->remotes()[2].down);
}

// Sixty ticks are one second. Unslowed, the enemy would cover 60 px; at 10% it covers 6, from -200
// to -194. The frozen one must not move at all, hence the exact comparison.
TEST_F(EnemySimTest, StatusEffectsSlowStopAndTickDamage) {
    int32_t slow = spawn("grumble", {0, -200});
    int32_t frozen = spawn("grumble", {0, 200});
    world->sim.apply_status(slow, "slow", 5.0, 1.0);
    world->sim.apply_status(frozen, "freeze", 5.0);
    ticks(60);
    // Speed 60 toward the player: a slow of power 1 leaves 10%.
    EXPECT_NEAR(rec(slow).pos.y, -194.0, 1e-6);
    EXPECT_DOUBLE_EQ(rec(frozen).pos.y, 200.0);
    // Knockback still moves a frozen enemy.
    world->sim.apply_knockback(frozen, {1, 0}, 60);
    ticks(1);
    EXPECT_GT(rec(frozen).pos.x, 0.0);
}

// Burn deals 2 damage per half second. Applying it again keeps the larger time and the larger
// power, so the weaker second call changes nothing.
TEST_F(EnemySimTest, BurnTicksEveryHalfSecondAndStopsWhenItRunsOut) {
    int32_t id = spawn("grumble", {0, 300}, Var::dict({{"speed_mul", 0.0}}));
    std::vector<std::pair<double, std::string>> hits;
    events.enemy_damaged.connect([&](int64_t, const DamageInfo& info, double dealt) {
        hits.emplace_back(dealt, info.source + "/" + info.element);
    });
    world->sim.apply_status(id, "burn", 1.0);
    world->sim.apply_status(id, "burn", 0.5, 0.5);  // never shortens nor weakens
    EXPECT_DOUBLE_EQ(rec(id).status["burn"].time, 1.0);
    EXPECT_DOUBLE_EQ(rec(id).status["burn"].power, 1.0);
    // Steps of 1/8 s add up exactly.
    for (int i = 0; i < 3; ++i) world->tick(*game, 0.125);
    EXPECT_TRUE(hits.empty());
    world->tick(*game, 0.125);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0], (std::pair<double, std::string>{2.0, "status:burn/burn"}));
    // At 1.0 s the second tick is due, but the status runs out in that tick.
    for (int i = 0; i < 6; ++i) world->tick(*game, 0.125);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_TRUE(rec(id).status.empty());
    EXPECT_DOUBLE_EQ(rec(id).hp, 8.0);
}

// The three hard controls leave no entry on the boss, but a slow does, so its single entry is the
// slow. The miniboss holds all three side by side.
TEST_F(EnemySimTest, BossesIgnoreHardControlButMinibossesDoNot) {
    int32_t king = spawn("king", {0, 300});
    int32_t warden = spawn("warden", {0, -300});
    for (const char* s : {"freeze", "stun", "sleep"}) {
        world->sim.apply_status(king, s, 2.0);
        world->sim.apply_status(warden, s, 2.0);
    }
    world->sim.apply_status(king, "slow", 2.0, 0.5);
    world->sim.apply_status(king, "burn", 0.0);  // no duration, no entry
    EXPECT_EQ(rec(king).status.size(), 1u);
    EXPECT_EQ(rec(warden).status.size(), 3u);
}

// The player is at the origin, so the length of the position is the distance from the player. The
// ring is half the diagonal of a 640 x 360 view plus 32 px, about 399, so the enemy comes back
// just outside the corners of the view.
TEST_F(EnemySimTest, StragglersReappearNearTheViewButBossesStay) {
    int32_t far = spawn("grumble", {1000, 0});
    int32_t king = spawn("king", {1000, 0});
    ticks(1);
    const double ring = Vec2{640, 360}.length() * 0.5 + 32.0;
    EXPECT_NEAR(rec(far).pos.length(), ring, 1e-6);
    EXPECT_GT(rec(king).pos.x, 900.0);
}

// The second phase begins at or below 66% of 1000 hp. Damage of 339 leaves 661, just above it, and
// 2 more leave 659, just below. A tick follows each change, because the test expects the phase
// only once the simulation has advanced.
TEST_F(EnemySimTest, BossPhasesFollowHealthNeverFallBackAndSummon) {
    int32_t king = spawn("king", {0, 300}, Var::dict({{"speed_mul", 0.0}}));
    ticks(1);
    EXPECT_EQ(rec(king).phase, 0);
    world->sim.damage(king, DamageInfo::make(339));  // 0.661
    ticks(1);
    EXPECT_EQ(rec(king).phase, 0);
    world->sim.damage(king, DamageInfo::make(2));  // 0.659
    ticks(1);
    EXPECT_EQ(rec(king).phase, 1);
    // Two grumbles 40 px away; the unknown summon spawns nothing.
    EXPECT_EQ(world->sim.count(), 3);
    // The summons may already have moved by the time they are read, so the distance is allowed to
    // be off by 1 px, the length of one tick at speed 60.
    for (int32_t id : world->enemies().ids())
        if (id != king) {
            EXPECT_NEAR(rec(id).pos.distance_to({0, 300}), 40.0, 1.0);
        }
    rec(king).hp = 900;  // healed: the phase stays
    ticks(1);
    EXPECT_EQ(rec(king).phase, 1);
    // 100 hp is 10%, below the last threshold of 33%. Health is written straight into the record,
    // which shows that the phase is worked out from current health and not from damage events.
    rec(king).hp = 100;
    ticks(1);
    EXPECT_EQ(rec(king).phase, 2);
}

// One hit has to reach every output: the return value, the damage number at the enemy's position,
// the flash, the knockback and the status it carries.
TEST_F(EnemySimTest, DamageReportsCritsKnockbackAndStatus) {
    int32_t id = spawn("grumble", {0, 300});
    std::vector<std::tuple<Vec2, double, bool>> numbers;
    events.damage_number.connect([&](Vec2 p, double a, bool c) { numbers.emplace_back(p, a, c); });
    DamageInfo hit = DamageInfo::make(3, "wand", {0, 2}, 30, true);
    hit.status = "chill";
    hit.status_time = 2.0;
    EXPECT_DOUBLE_EQ(world->sim.damage(id, hit), 3.0);
    EXPECT_EQ(numbers, (std::vector<std::tuple<Vec2, double, bool>>{{{0, 300}, 3.0, true}}));
    EXPECT_DOUBLE_EQ(rec(id).flash, 0.05);
    // The hit direction {0, 2} is normalised before the strength of 30 is applied; otherwise the
    // result would be {0, 60}.
    EXPECT_EQ(rec(id).kb, (Vec2{0, 30}));
    EXPECT_DOUBLE_EQ(rec(id).status["chill"].time, 2.0);
    // An id that belongs to no enemy deals 0 and raises no damage number, so callers may hold on
    // to ids that have gone stale.
    EXPECT_EQ(world->sim.damage(999, hit), 0.0);
    EXPECT_EQ(numbers.size(), 1u);
}

TEST_F(EnemySimTest, KnockbackOnBossesIsScaledByResistAndBossFactor) {
    int32_t king = spawn("king", {0, 300});
    int32_t warden = spawn("warden", {0, 300});
    int32_t grumble = spawn("grumble", {0, 300});
    for (int32_t id : {king, warden, grumble}) world->sim.apply_knockback(id, {3, 4}, 100);
    EXPECT_NEAR(rec(king).kb.x, 0.6 * 100 * 0.5 * 0.1, 1e-9);
    EXPECT_NEAR(rec(warden).kb.y, 0.8 * 100 * 0.1, 1e-9);
    EXPECT_NEAR(rec(grumble).kb.length(), 100.0, 1e-9);
    // Decays by 9 per second.
    world->sim.set_player({{0, 0}, false});
    rec(grumble).contact_cd = 10;
    ticks(1);
    EXPECT_NEAR(rec(grumble).kb.length(), 100.0 * (1.0 - 9.0 / 60.0), 1e-9);
}

// Both callbacks write to the same list, so its order also shows that `enemy_killed` comes before
// `elite_killed`.
TEST_F(EnemySimTest, KillingAnEliteScoresAndAlwaysDropsBigLoot) {
    int32_t id = spawn("brute", {0, 300});
    std::vector<int64_t> killed;
    std::vector<std::string> elites;
    events.enemy_killed.connect([&](int64_t k, const std::string&, Vec2, const std::string& src) {
        killed.push_back(k);
        elites.push_back(src);
    });
    events.elite_killed.connect([&](const std::string& def, Vec2) { elites.push_back(def); });
    const int64_t score = game->score;
    world->sim.damage(id, DamageInfo::make(500, "axe"));
    world->sim.damage(id, DamageInfo::make(500, "axe"));  // dying: nothing more
    EXPECT_EQ(killed, (std::vector<int64_t>{id}));
    EXPECT_EQ(elites, (std::vector<std::string>{"axe", "brute"}));
    EXPECT_EQ(game->kills, 1);
    EXPECT_EQ(game->score - score, 50 + 50);
    EXPECT_FALSE(world->sim.is_alive(id));
    ASSERT_GE(world->drops.size(), 4u);
    // An elite multiplies what its definition gives: 3 xp becomes 12 (x4), and the seed range 2 to
    // 4 becomes 6 to 12 (x3).
    EXPECT_EQ(world->drops.front(), (Drop{"xp", 12}));
    EXPECT_EQ(world->drops[1].kind, "seed");  // drop chance 1 for big enemies
    EXPECT_GE(world->drops[1].amount, 6);
    EXPECT_LE(world->drops[1].amount, 12);
    // Gold and the magnet are read from the back, since other drops may fall between the seeds and
    // them.
    const Drop& gold = world->drops[world->drops.size() - 2];
    EXPECT_EQ(gold.kind, "gold");
    EXPECT_GE(gold.amount, 5);
    EXPECT_LE(gold.amount, 15);
    EXPECT_EQ(world->drops.back(), (Drop{"magnet", 1}));
}

// Forty kills per run make it very unlikely that two different seeds give the same drops by
// chance. `start_run` reseeds the generator, and the drop log is cleared so each result covers its
// own run.
TEST_F(EnemySimTest, DropsComeFromTheRunGenerator) {
    auto roll = [&](int64_t seed) {
        game->start_run("fox", "solo", seed);
        world->drops.clear();
        for (int i = 0; i < 40; ++i) world->sim.damage(spawn("grumble", {0, 300}), DamageInfo::make(99));
        return world->drops;
    };
    auto a = roll(5);
    auto b = roll(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, roll(6));
    // The unseeded generator is not touched by drops.
    Rng before = global_rng;
    world->sim.kill(spawn("grumble", {0, 300}), "x");
    before.randf();  // the spawn's animation clock, nothing more
    EXPECT_EQ(global_rng.state(), before.state());
}

// The timeline starts a boss and then a miniboss at time 0, so one tick brings in both.
// `boss_id()` must still name `king`: the reward and the defeat event below belong to that
// definition.
TEST_F(EnemySimTest, BossKillPaysRewardAndTellsTheDirector) {
    stage(Var::dict({{"id", "s5"},
                     {"index", 5},
                     {"duration", 1.0},
                     {"boss", "king"},
                     {"timeline", Var::array({Var::dict({{"t", 0.0}, {"type", "boss"}}),
                                              Var::dict({{"t", 0.0}, {"type", "miniboss"}, {"enemy", "warden"}})})}}));
    world->director.load_stage(5, "");
    ticks(1);
    const int64_t boss = world->director.boss_id();
    ASSERT_GT(boss, 0);
    int defeats = 0;
    events.boss_defeated.connect([&](const std::string& def) {
        EXPECT_EQ(def, "king");
        ++defeats;
    });
    const int64_t gold = game->gold, gems = game->gems;
    world->sim.damage(static_cast<int32_t>(boss), DamageInfo::make(1e9));
    EXPECT_EQ(game->gold - gold, 100);
    EXPECT_EQ(game->gems - gems, 5);
    EXPECT_EQ(defeats, 1);
    EXPECT_TRUE(world->director.boss_dead());
}

// Two bodies of radius 10.5 overlap whenever their centres are less than 21 px apart, so the pair
// 4 px apart is pushed outwards. The other pair shares one point, which gives no direction to push
// along, and it stays together.
TEST_F(EnemySimTest, SeparationPushesOverlapsApartButNotCoincidentPairs) {
    world->sim.set_player({{0, 0}, false});
    int32_t a = spawn("grumble", {200, 100}, Var::dict({{"speed_mul", 0.0}}));
    int32_t b = spawn("grumble", {204, 100}, Var::dict({{"speed_mul", 0.0}}));
    int32_t c = spawn("grumble", {-200, 100}, Var::dict({{"speed_mul", 0.0}}));
    int32_t d = spawn("grumble", {-200, 100}, Var::dict({{"speed_mul", 0.0}}));
    ticks(3);  // every id gets its separation turn
    EXPECT_GT(rec(b).pos.x - rec(a).pos.x, 4.0);
    EXPECT_EQ(rec(c).pos, rec(d).pos);
}

// The bodies at x = 85 and x = -85 are placed so that the search radius touches each at exactly
// its edge, 74.5 + 10.5 = 85. That tests the boundary as inclusive and makes the two equally near.
TEST_F(EnemySimTest, QueriesFilterByDistanceKeepScanOrderAndSkipTheDead) {
    world->sim.set_player({{0, 0}, false});
    int32_t a = spawn("grumble", {85, 0});   // cell (2, 0)
    int32_t b = spawn("grumble", {-85, 0});  // cell (-3, 0): first in scan order
    int32_t c = spawn("grumble", {0, 200});  // out of range
    int32_t dead = spawn("grumble", {5, 0});
    world->sim.despawn(dead);
    // Containers draw their ids from the same sequence as enemies, so a mixed result list stays
    // unambiguous.
    Cont box;
    box.id = world->sim.take_id();
    box.pos = {0, 80};
    world->conts().push_back(box);
    // No tick runs in this test, so the spatial hash has to be rebuilt by hand before the queries
    // can see the new positions.
    world->sim.rebuild_hash();
    const double r = 85 - 10.5;  // reaches both bodies exactly
    EXPECT_EQ(world->sim.query_radius({0, 0}, r), (std::vector<int32_t>{b, a}));
    EXPECT_EQ(world->sim.query_radius({0, 0}, r, WorldAPI::MASK_ENEMY | WorldAPI::MASK_CONTAINER),
              (std::vector<int32_t>{b, a, box.id}));
    EXPECT_EQ(world->sim.query_nearest({0, 0}, r), b);  // tie: first scanned
    // The box is nearer but outside the plain radius.
    EXPECT_EQ(world->sim.query_nearest({0, 0}, r, WorldAPI::MASK_ENEMY | WorldAPI::MASK_CONTAINER), b);
    EXPECT_EQ(world->sim.query_nearest({0, 60}, 40, WorldAPI::MASK_ENEMY | WorldAPI::MASK_CONTAINER), box.id);
    EXPECT_EQ(world->sim.query_nearest({0, 0}, 10), WorldAPI::NO_ID);
    // The rectangle holds its left and top edges, grown by the body radius.
    EXPECT_EQ(world->sim.query_rect({-74.5, -10, 149, 300}), (std::vector<int32_t>{b, c}));
    EXPECT_EQ(world->sim.query_rect({-74.5, -10, 149.01, 20}), (std::vector<int32_t>{b, a}));
    // The screen-wide clear still finds everything, in scan order.
    EXPECT_EQ(world->sim.query_radius({0, 0}, 9999), (std::vector<int32_t>{b, c, a}));
    EXPECT_DOUBLE_EQ(world->sim.entity_hp_ratio(a), 1.0);
    EXPECT_DOUBLE_EQ(world->sim.entity_hp_ratio(dead), 0.0);
}

// Hiding works by distance: from 30 px the player is still found, but from about 200 px the enemy
// gets a point 48 px from itself instead. A visible peer takes precedence over wandering.
TEST_F(EnemySimTest, HiddenPlayerIsLostAndEnemiesWander) {
    world->sim.set_player({{0, 0}, true, false, /*hidden=*/true});
    EXPECT_EQ(world->sim.nearest_player_pos({30, 0}), (Vec2{0, 0}));
    const Vec2 far{200, 10};
    const Vec2 wander = far + Vec2::from_angle(3.0) * 48.0;
    EXPECT_EQ(world->sim.nearest_player_pos(far), wander);
    RemotePeer peer;
    peer.pos = {300, 0};
    world->remotes()[2] = peer;
    EXPECT_EQ(world->sim.nearest_player_pos(far), (Vec2{300, 0}));
}

}  // namespace
}  // namespace fw::testing
