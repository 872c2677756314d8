/*
 * Steps one CombatWeapon at a time through short frames and checks when it fires, what it strikes
 * and how long its shots live. Each test writes a small JSON record, usually through rec(), places
 * foes in the double world and compares the recorded hits with the weapon's own counters. Timing
 * is counted in frames of 1/60 s, so the frame counts, speeds and distances of a test belong
 * together. A long cooldown such as 50 keeps a second firing out of the measured time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/elevation.hpp"
#include "weapon_fixture.hpp"

using namespace fw;
using fw::test::WeaponRig;

namespace {

// The stats and params texts are pasted in as they are, so each must be a JSON object. rec("aura")
// gives id "w_aura", and tests compare that "w_" + kind id with the fired event and the damage
// source.
std::string rec(const std::string& kind, const std::string& stats = "{}", const std::string& params = "{}") {
    return R"({"id": "w_)" + kind + R"(", "kind": ")" + kind + R"(", "sfx": "zap", "stats": )" + stats +
           R"(, "params": )" + params + "}";
}

}  // namespace

// The second foe is nearer (50 px against 100), so the shot must go straight along -y at the full
// speed of 200.
TEST(WeaponFire, FirstShotAfterHalfASecondAtTheNearestEnemy) {
    WeaponRig rig;
    rig.world.add({100.0, 0.0});
    rig.world.add({0.0, -50.0});
    auto& w = rig.make(rec("projectile", R"({"speed": 200})"));
    std::vector<std::string> fired, sounds;
    rig.events.projectile_fired.connect([&](const std::string& id, Vec2) { fired.push_back(id); });
    rig.events.sfx_request.connect([&](const std::string& name, Vec2) { sounds.push_back(name); });

    // 29 frames are 0.483 s, just short of the half second.
    rig.frames(29);
    EXPECT_EQ(w.shot_count(), 0u);
    EXPECT_EQ(w.shots, 0);
    rig.frames(1);  // the thirtieth frame ends the half second
    ASSERT_EQ(w.shot_count(), 1u);
    EXPECT_EQ(w.shots, 1);
    EXPECT_NEAR(w.shot_vel(0).x, 0.0, 1e-9);
    EXPECT_NEAR(w.shot_vel(0).y, -200.0, 1e-9);
    EXPECT_EQ(fired, std::vector<std::string>{"w_projectile"});
    EXPECT_EQ(sounds, std::vector<std::string>{"zap"});
    EXPECT_DOUBLE_EQ(w.fire_timer(), 1.0);  // the cooldown, set after this frame's fall
}

// Neighbouring shots lie 0.2 rad apart and the fan is centred on the aim: three shots give -0.2, 0
// and 0.2, two give -0.1 and 0.1. An amount below one still fires a single shot.
TEST(WeaponFire, AmountSpreadsShotsAroundTheAim) {
    struct Case {
        double amount;
        std::vector<double> angles;
    };
    const Case cases[] = {{3.0, {-0.2, 0.0, 0.2}}, {0.7, {0.0}}, {2.0, {-0.1, 0.1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        WeaponRig rig;
        rig.world.add({100.0, 0.0});
        auto& w = rig.make(rec("projectile", R"({"amount": )" + std::to_string(c.amount) + "}"));
        rig.arm();
        rig.frames(1);
        ASSERT_EQ(w.shot_count(), c.angles.size());
        std::vector<double> got;
        for (size_t i = 0; i < w.shot_count(); ++i) got.push_back(w.shot_vel(i).angle());
        // Sorted, so the test does not depend on the order in which the fan is filled.
        std::sort(got.begin(), got.end());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.angles[i], 1e-9);
    }
}

TEST(WeaponFire, KindsThatNeedATargetRetrySoonAndStaySilent) {
    for (const char* kind : {"projectile", "boomerang", "lob", "beam", "melee"}) {
        SCOPED_TRACE(kind);
        WeaponRig rig;
        rig.world.add({900.0, 0.0});  // out of every range
        // Both signals raise the same counter, so zero means that neither was sent.
        int events = 0;
        rig.events.projectile_fired.connect([&](const std::string&, Vec2) { ++events; });
        rig.events.sfx_request.connect([&](const std::string&, Vec2) { ++events; });
        // A cooldown of 3 is far from the retry delay, so the timer shows which of the two was
        // set.
        auto& w = rig.make(rec(kind, R"({"cooldown": 3})"));
        rig.arm();
        rig.frames(1);
        // An attempt that finds no target still counts in shots, while shot_count holds the live
        // shots in the pool.
        EXPECT_EQ(w.shots, 1);
        EXPECT_EQ(w.shot_count(), 0u);
        EXPECT_EQ(events, 0);
        EXPECT_DOUBLE_EQ(w.fire_timer(), CombatWeapon::RETRY);
        EXPECT_TRUE(rig.world.hits.empty());
    }
}

// Facing starts along +x. Going from (0, 0) to (0, 5) turns it to +y, and each move is followed by
// a frame before the facing is read.
TEST(WeaponFire, AimsAlongTheLastMovementWithoutATarget) {
    WeaponRig rig;
    auto& w = rig.make(rec("trail"));
    EXPECT_EQ(w.facing(), Vec2(1.0, 0.0));
    rig.frames(1);
    w.set_position({0.0, 5.0});
    rig.frames(1);
    EXPECT_NEAR(w.facing().y, 1.0, 1e-9);
    w.set_position({0.05, 5.0});  // too small a step to count
    rig.frames(1);
    EXPECT_NEAR(w.facing().y, 1.0, 1e-9);
}

TEST(WeaponKinds, EveryKindStrikesAnEnemyItReaches) {
    struct Case {
        const char* kind;
        Vec2 foe;
        int frames;
    };
    // The frame counts leave room for travel: at a speed of 150 a projectile covers 60 px in 0.4
    // s, or 24 frames, so 40 is enough. Kinds that strike on the spot get two or three.
    const Case cases[] = {
        {"projectile", {60.0, 0.0}, 40}, {"boomerang", {60.0, 0.0}, 40}, {"lob", {60.0, 0.0}, 40},
        {"area", {80.0, 0.0}, 40},       {"beam", {100.0, 0.0}, 2},      {"melee", {30.0, 10.0}, 2},
        {"chain", {50.0, 0.0}, 2},       {"trail", {10.0, 0.0}, 3},      {"orbit", {40.0, 0.0}, 3},
        {"aura", {30.0, 0.0}, 2},        {"summon", {60.0, 0.0}, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        WeaponRig rig;
        // Without crits the amount must be exactly the record's 9.
        rig.stats->set_base(Stat::CRIT_CHANCE, 0.0);
        const int32_t near = rig.world.add(c.foe);
        const int32_t far = rig.world.add({1500.0, 1500.0});
        // The knockback stat multiplies the parameter of the same name: 1 x 20 gives the 20
        // expected below.
        rig.make(rec(c.kind, R"({"damage": 9, "knockback": 1})",
                     R"({"status": "slow", "status_time": 1.5, "element": "ice", "knockback": 20})"));
        rig.weapon->set_owner_peer(2);
        rig.arm();
        rig.frames(c.frames);
        // Must stop the test on failure, because front() on an empty hit list is undefined.
        ASSERT_GE(rig.world.hits_on(near), 1);
        EXPECT_EQ(rig.world.hits_on(far), 0);
        const DamageInfo& info = rig.world.hits.front().info;
        EXPECT_DOUBLE_EQ(info.amount, 9.0);
        EXPECT_EQ(info.source, std::string("w_") + c.kind);
        EXPECT_EQ(info.owner_peer, 2);
        EXPECT_EQ(info.element, "ice");
        EXPECT_EQ(info.status, "slow");
        EXPECT_DOUBLE_EQ(info.knockback, 20.0);
        ASSERT_FALSE(rig.world.statuses.empty());
        EXPECT_EQ(rig.world.statuses.front().name, "slow");
        EXPECT_DOUBLE_EQ(rig.world.statuses.front().time, 1.5);
    }
}

// With a sure crit the damage is 4 x 3 = 12. The push is the stat times the parameter, so a
// missing stat gives 0 x 500 = 0.
TEST(WeaponKinds, CritsAndKnockbackFollowStatsAndRecord) {
    WeaponRig rig;
    rig.stats->set_base(Stat::CRIT_CHANCE, 1.0);
    rig.stats->set_base(Stat::CRIT_MULT, 3.0);
    rig.world.add({20.0, 0.0});
    // No "knockback" stat: the parameter alone pushes nothing.
    rig.make(rec("aura", R"({"damage": 4})", R"({"knockback": 500})"));
    rig.arm();
    rig.frames(1);
    ASSERT_EQ(rig.world.hits.size(), 1u);
    EXPECT_TRUE(rig.world.hits[0].info.crit);
    EXPECT_DOUBLE_EQ(rig.world.hits[0].info.amount, 12.0);
    EXPECT_DOUBLE_EQ(rig.world.hits[0].info.knockback, 0.0);
    // The hit direction points from the weapon to the foe, as a unit vector.
    EXPECT_NEAR(rig.world.hits[0].info.dir.x, 1.0, 1e-9);

    // Without a stat block the defaults apply (crit 0.05, x1.5), knockback 1 x 60.
    WeaponRig bare;
    bare.world.add({20.0, 0.0});
    bare.make(rec("aura", R"({"damage": 4, "knockback": 1})"), 1, false);
    int crits = 0;
    for (int i = 0; i < 400; ++i) {
        // The timer is cleared before each frame, so the aura need not wait out its cooldown and
        // 400 frames give a large sample.
        bare.arm();
        bare.frames(1);
    }
    for (const auto& h : bare.world.hits) {
        crits += h.info.crit;
        EXPECT_DOUBLE_EQ(h.info.amount, h.info.crit ? 6.0 : 4.0);
        EXPECT_DOUBLE_EQ(h.info.knockback, 60.0);
    }
    // 400 strikes at a chance of 0.05 give about 20 crits; the wide bounds leave room for the
    // spread around that.
    EXPECT_GT(crits, 5);
    EXPECT_LT(crits, 50);
}

// A shot strikes pierce + 1 foes and is then spent. Equal distinct and total counts show that no
// foe was struck twice by the same shot.
TEST(WeaponKinds, PierceDecidesHowManyEnemiesAShotStrikes) {
    for (int pierce : {0, 2}) {
        SCOPED_TRACE(pierce);
        WeaponRig rig;
        for (double x : {40.0, 60.0, 80.0, 100.0, 120.0}) rig.world.add({x, 0.0});
        // 120 frames are 2 s, well inside the cooldown, so only one shot is ever measured.
        rig.make(rec("projectile", R"({"cooldown": 50, "pierce": )" + std::to_string(pierce) + "}"));
        rig.arm();
        rig.frames(120);
        EXPECT_EQ(rig.world.distinct_hit(), pierce + 1);
        EXPECT_EQ(static_cast<int>(rig.world.hits.size()), pierce + 1);
        EXPECT_EQ(rig.weapon->shot_count(), 0u);
    }
}

// The way back may strike a foe already struck on the way out, but each leg does so once. The
// first 30 frames take the boomerang past the foe at 40 px, and the next 100 bring it home.
TEST(WeaponKinds, BoomerangStrikesOnceOutAndOnceBackThenReturns) {
    WeaponRig rig;
    const int32_t id = rig.world.add({40.0, 0.0});
    auto& w = rig.make(rec("boomerang", R"({"cooldown": 50})"));
    rig.arm();
    rig.frames(30);
    EXPECT_EQ(rig.world.hits_on(id), 1);
    rig.frames(100);
    EXPECT_EQ(rig.world.hits_on(id), 2);
    EXPECT_EQ(w.shot_count(), 0u);  // caught within 10 px of the weapon
}

TEST(WeaponKinds, BoomerangTurnsBackAtACliffAndShotsStop) {
    Elevation elev;
    elev.sync(7, 1, "meadow");
    Chunk c;
    // The plateau is given in tiles of 16 px, so its left edge lies at 20 x 16 = 320 px. The
    // start, the middle of tile (16, -3), is at x = 264, which leaves 56 px of open ground.
    c.plat = {20, -5, 12, 8};
    c.bounds = c.plat.grown(1);
    elev.cur()->put_chunk(1, 0, c);
    const Vec2 start{16 * 16.0 + 8.0, -3 * 16.0 + 8.0};
    // Checks the terrain before any weapon is involved, so a mistake in the chunk setup fails here
    // and not as a strange flight.
    ASSERT_TRUE(elev.shot_blocked({22 * 16.0 + 8.0, start.y}, start));
    ASSERT_FALSE(elev.shot_blocked(start + Vec2{20.0, 0.0}, start));

    for (const char* kind : {"boomerang", "projectile"}) {
        SCOPED_TRACE(kind);
        WeaponRig rig;
        // This foe stands on the plateau at x = 464. It draws the aim along +x, and the cliff must
        // keep it from being struck.
        rig.world.add(start + Vec2{200.0, 0.0});
        auto s = rig.services();
        s.elevation = &elev;
        // Built by hand because make() uses plain services() without an elevation. The elevation
        // is declared outside the loop and so outlives each rig.
        rig.weapon = std::make_unique<CombatWeapon>(s);
        rig.weapon->setup(fw::test::weapon_def(rec(kind, R"({"cooldown": 50, "speed": 200})")), 1, rig.stats);
        rig.weapon->set_position(start);
        rig.arm();
        double farthest = 0.0;
        bool turned = false;
        for (int i = 0; i < 80; ++i) {
            rig.frames(1);
            // The shot may end in any frame, and shot_pos(0) needs a live one.
            if (rig.weapon->shot_count() == 0) break;
            farthest = std::max(farthest, rig.weapon->shot_pos(0).x - start.x);
            // Remembered across frames, since the returning boomerang may already be caught when
            // the loop ends.
            turned = turned || rig.weapon->shot_mode(0) == CombatWeapon::M_BOOM_BACK;
        }
        // The limit is 320 - 264 + 8 = 64 px. At 200 px/s a shot moves about 3.3 px a frame, so it
        // may overstep the edge by two frames at most.
        EXPECT_LT(farthest, 20 * 16.0 - start.x + 8.0);  // never deep into the plateau
        if (std::string(kind) == "boomerang") {
            EXPECT_TRUE(turned);
        } else {
            EXPECT_EQ(rig.weapon->shot_count(), 0u);
        }
        EXPECT_TRUE(rig.world.hits.empty());
    }
}

// The flight time is distance over speed: 75 / 150 = 0.5 s, or 30 frames. The two checks fall at
// frames 21 and 36, on either side of the landing.
TEST(WeaponKinds, LobThrowsEveryShotAtTheOneEnemyInRange) {
    WeaponRig rig;
    const int32_t id = rig.world.add({75.0, 0.0});
    auto& w = rig.make(rec("lob", R"({"amount": 3, "speed": 150, "cooldown": 50})"));
    int fired = 0;
    rig.events.projectile_fired.connect([&](const std::string&, Vec2) { ++fired; });
    rig.arm();
    rig.frames(1);
    ASSERT_EQ(w.shot_count(), 3u);
    // One event for the whole volley, not one per shot.
    EXPECT_EQ(fired, 1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.shot_mode(i), CombatWeapon::M_BLAST);
        // For a blast in flight the aux value holds the landing point, here the foe's position for
        // all three.
        EXPECT_EQ(w.shot_aux(i), Vec2(75.0, 0.0));
        EXPECT_NEAR(w.shot_life(i), 0.5, 1e-9);
    }
    rig.frames(20);
    EXPECT_EQ(rig.world.hits_on(id), 0);  // no hit in flight
    rig.frames(15);
    EXPECT_EQ(rig.world.hits_on(id), 3);
    EXPECT_EQ(w.shot_count(), 0u);
}

// Unlike the kinds that need a target, this one fires into an empty world. Its blasts stand still
// at a distance from 30 up to 120 px around the weapon's own position, not around the origin.
TEST(WeaponKinds, AreaWithoutEnemiesStillDropsBlastsAroundTheHero) {
    WeaponRig rig;
    int sounds = 0;
    rig.events.sfx_request.connect([&](const std::string&, Vec2) { ++sounds; });
    auto& w = rig.make(rec("area", R"({"amount": 6})"));
    w.set_position({10.0, 10.0});
    rig.arm();
    rig.frames(1);
    ASSERT_EQ(w.shot_count(), 6u);
    EXPECT_EQ(sounds, 1);
    for (size_t i = 0; i < w.shot_count(); ++i) {
        const double d = w.shot_pos(i).distance_to({10.0, 10.0});
        EXPECT_GE(d, 30.0);
        EXPECT_LT(d, 120.0);
        EXPECT_EQ(w.shot_vel(i), Vec2{});
    }
}

TEST(WeaponKinds, BeamMeleeAndChainReachOnlyWhereTheyShould) {
    {  // A beam passes through a line of enemies and misses one beside it.
        WeaponRig rig;
        for (double x : {30.0, 90.0, 150.0}) rig.world.add({x, 0.0});
        // At 40 px beside the line this foe is no farther along the beam than the others, so only
        // the beam's width can spare it.
        const int32_t side = rig.world.add({90.0, 40.0});
        rig.make(rec("beam"));
        rig.arm();
        rig.frames(1);
        EXPECT_EQ(rig.world.distinct_hit(), 3);
        EXPECT_EQ(rig.world.hits_on(side), 0);
        EXPECT_EQ(rig.world.hits.size(), 3u);  // once per beam
    }
    {  // A slash strikes its arc (and anything closer than 12 px), never behind.
        // The nearest enemy stands on the weapon, so the swing goes along the
        // facing (+x).
        WeaponRig rig;
        // Its direction from the weapon is a zero vector, which gives no angle to swing along.
        rig.world.add({0.0, 0.0});
        const int32_t front = rig.world.add({40.0, 0.0});
        const int32_t behind = rig.world.add({-40.0, 0.0});
        const int32_t close = rig.world.add({-8.0, 0.0});
        rig.make(rec("melee"));
        rig.arm();
        rig.frames(1);
        EXPECT_EQ(rig.world.hits_on(front), 1);
        EXPECT_EQ(rig.world.hits_on(behind), 0);
        EXPECT_EQ(rig.world.hits_on(close), 1);
    }
    {  // A second slash of the same firing turns around.
        // The foes stand opposite each other at the same distance, so the result is the same
        // whichever one the first slash picks.
        WeaponRig rig;
        const int32_t front = rig.world.add({40.0, 0.0});
        const int32_t behind = rig.world.add({-40.0, 0.0});
        rig.make(rec("melee", R"({"amount": 2})"));
        rig.arm();
        rig.frames(1);
        EXPECT_EQ(rig.world.hits_on(front), 1);
        EXPECT_EQ(rig.world.hits_on(behind), 1);
    }
    {  // "jumps" 3 and pierce 1: at most five enemies of a row of eight.
        // The first strike, three jumps and one more from pierce make 1 + 3 + 1 = 5, so three of
        // the foes, which stand 40 px apart, stay untouched.
        WeaponRig rig;
        for (int i = 0; i < 8; ++i) rig.world.add({30.0 + 40.0 * i, 0.0});
        rig.make(rec("chain", R"({"pierce": 1})"));
        rig.arm();
        rig.frames(1);
        EXPECT_EQ(rig.world.distinct_hit(), 5);
        EXPECT_EQ(rig.world.hits.size(), 5u);
        EXPECT_EQ(rig.world.hits_on(1), 1);  // nearest first
    }
}

TEST(WeaponKinds, TrailZonesStrikeAboutEveryTickAndExpire) {
    WeaponRig rig;
    const int32_t id = rig.world.add({5.0, 0.0});
    auto& w = rig.make(rec("trail", R"({"cooldown": 1, "duration": 1})"));
    rig.arm();
    rig.frames(1);
    ASSERT_EQ(w.shot_count(), 1u);
    EXPECT_EQ(w.shot_mode(0), CombatWeapon::M_ZONE);
    // The drop interval is shorter than the cooldown stat: a cooldown of 1 gives 0.35 s.
    EXPECT_NEAR(w.fire_timer(), 0.35, 1e-9);
    w.set_position({5000.0, 0.0});  // walk away: only the first zone covers the enemy
    rig.frames(60);
    EXPECT_GE(rig.world.hits_on(id), 3);
    EXPECT_LE(rig.world.hits_on(id), 4);
    // Zones keep dropping every 0.35 s and each lasts 3 s: the pool stays small.
    rig.frames(300);
    // 3 / 0.35 is about 8.6, so nine zones or so can be alive together. By now 6 s have passed,
    // and the first ones must have expired.
    EXPECT_LE(w.shot_count(), 10u);
    for (size_t i = 0; i < w.shot_count(); ++i) EXPECT_LT(w.shot_age(i), w.shot_life(i));
}

// The re-hit delay belongs to the enemy, not to the orbiter: two orbiters touching one foe land a
// single hit per 0.5 s. Frame 29 is at 0.483 s and frame 32 at 0.533 s, on either side of the
// delay.
TEST(WeaponReHit, OrbitersShareOneClockPerEnemy) {
    WeaponRig rig;
    // Two orbiters of radius 40 stand at +-40 on x at angle 0; a big hit
    // radius makes one enemy at the centre-top touch both at once.
    const int32_t id = rig.world.add({0.0, 0.0});
    // Speed 0 holds the orbiters in place, so both touch the foe in every frame.
    auto& w = rig.make(rec("orbit", R"({"amount": 2, "speed": 0})", R"({"radius": 50, "hit_every": 0.5})"));
    rig.frames(1);
    EXPECT_EQ(rig.world.hits_on(id), 1);
    rig.frames(28);  // 29 frames < 0.5 s
    EXPECT_EQ(rig.world.hits_on(id), 1);
    rig.frames(3);
    EXPECT_EQ(rig.world.hits_on(id), 2);
    // Orbiters strike without a firing, so the attempt counter stays at zero.
    EXPECT_EQ(w.shots, 0);
    EXPECT_EQ(w.hit_clock().size(), 1u);
}

TEST(WeaponReHit, OldHitTimesAreForgottenAtCleanup) {
    WeaponRig rig;
    const int32_t id = rig.world.add({40.0, 0.0});
    auto& w = rig.make(rec("orbit", R"({"speed": 0})"));
    rig.frames(1);
    EXPECT_EQ(w.hit_clock().count(id), 1u);
    // With no foes left, no new hit can refresh the entry, and its age alone decides.
    rig.world.foes.clear();
    rig.frames(200);  // past 3 s: the hit, now older than 2 s, is dropped
    EXPECT_TRUE(w.hit_clock().empty());
}

TEST(WeaponKinds, SummonedMinionsChaseHitAndFollowTheirCount) {
    WeaponRig rig;
    const int32_t id = rig.world.add({80.0, 0.0});
    auto& w = rig.make(rec("summon", R"({"amount": 2, "speed": 100})"));
    rig.frames(1);
    ASSERT_EQ(w.minions().size(), 2u);
    EXPECT_NEAR(w.minions()[0].x, 70.0 / 60.0, 1e-9);  // 0.7 x speed toward the enemy
    rig.frames(120);
    // The 80 px at 70 px/s take about 1.14 s of the 2.02 s run. The upper bound comes to 1 + 4 + 1
    // = 6, as 2.02 / 0.45 is cut to 4.
    EXPECT_GE(rig.world.hits_on(id), 2);
    // Hits of both minions share the re-hit clock: at most one per 0.45 s.
    EXPECT_LE(rig.world.hits_on(id), 1 + static_cast<int>(121 / 60.0 / 0.45) + 1);
    EXPECT_EQ(w.shots, 0);

    rig.world.foes.clear();
    // Five seconds are enough for the minions to walk home from where the foe stood and settle on
    // the ring.
    rig.frames(300);
    for (const Vec2& m : w.minions()) EXPECT_NEAR(m.length(), 22.0, 1.0);  // idle ring
}

TEST(WeaponEvolve, AnotherKindDropsShotsAndMinionsTheSameKindKeepsThem) {
    {
        WeaponRig rig;
        rig.world.add({200.0, 0.0});
        // Level 5 needs no level steps in the record; it is there to show that evolving keeps the
        // level.
        auto& w = rig.make(rec("projectile", R"({"cooldown": 50, "amount": 2})"), 5);
        rig.arm();
        rig.frames(1);
        ASSERT_EQ(w.shot_count(), 2u);
        w.evolve(fw::test::weapon_def(R"({"id": "big", "kind": "projectile"})"));
        EXPECT_EQ(w.shot_count(), 2u);
        EXPECT_EQ(w.level(), 5);
        w.evolve(fw::test::weapon_def(R"({"id": "ring", "kind": "orbit"})"));
        EXPECT_EQ(w.shot_count(), 0u);
        EXPECT_EQ(w.kind(), CombatWeapon::Kind::ORBIT);
        // Orbiters do not live in the shot pool, so it stays empty after a frame of the new kind
        // as well.
        rig.frames(1);
        EXPECT_EQ(w.shot_count(), 0u);
    }
    {
        WeaponRig rig;
        auto& w = rig.make(rec("summon", R"({"amount": 3})"));
        rig.frames(1);
        ASSERT_EQ(w.minions().size(), 3u);
        w.evolve(fw::test::weapon_def(R"({"id": "legion", "kind": "summon", "stats": {"amount": 3}})"));
        // No frame has run since the evolution, so this shows what evolve itself keeps, not what
        // the next update refills.
        EXPECT_EQ(w.minions().size(), 3u);
        w.evolve(fw::test::weapon_def(R"({"id": "ring", "kind": "aura"})"));
        EXPECT_TRUE(w.minions().empty());
    }
}

// Two seconds of steady fire let the pool grow to its working size. Ten more must not enlarge it,
// which holds only if the places of finished shots are taken again.
TEST(WeaponPool, FinishedShotsLeaveRoomThatLaterShotsReuse) {
    WeaponRig rig;
    rig.world.add({1000.0, 0.0});
    rig.world.add({200.0, 0.0});
    auto& w = rig.make(rec("projectile", R"({"cooldown": 0.1, "amount": 3, "speed": 600})", R"({"range": 400})"));
    rig.frames(120);
    const size_t cap = w.shot_capacity();
    EXPECT_GT(cap, 0u);
    const size_t queries = static_cast<size_t>(rig.world.queries);
    rig.frames(600);
    EXPECT_EQ(w.shot_capacity(), cap);
    // Shows that the weapon was still searching for foes during the long run, so the steady
    // capacity does not come from an idle weapon.
    EXPECT_GT(static_cast<size_t>(rig.world.queries), queries);
    EXPECT_LE(w.shot_count(), cap);
    EXPECT_LE(w.effects().size(), CombatWeapon::MAX_EFFECTS + 16);
}

// With a null world the update does not even advance the clock. The timer is at zero, so a weapon
// that ignored the missing world would fire in the first frame.
TEST(WeaponFire, NothingHappensWithoutARunWorld) {
    WeaponRig rig;
    rig.world.add({50.0, 0.0});
    auto s = rig.services();
    s.world = nullptr;
    CombatWeapon w(s);
    w.setup(fw::test::weapon_def(rec("projectile")), 1, rig.stats);
    w.set_fire_timer(0.0);
    for (int i = 0; i < 60; ++i) w.update(1.0 / 60.0);
    EXPECT_EQ(w.shots, 0);
    EXPECT_EQ(w.shot_count(), 0u);
    EXPECT_DOUBLE_EQ(w.clock(), 0.0);
}
