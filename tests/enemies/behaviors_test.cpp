// The registry, the helpers and the thirteen behaviours, driven through the
// real enemy simulation.

#include "enemies/behaviors.hpp"

#include <cmath>
#include <numbers>
#include <typeinfo>

#include "enemies/boss.hpp"
#include "enemies_fixture.hpp"

namespace fw::testing {
namespace {

// One simulation step. The frame counts below are seconds times 60, such as 42 frames for 0.7 s.
constexpr double DT = 1.0 / 60.0;

using BehaviorsTest = EnemiesTest;

TEST_F(BehaviorsTest, RegistryMapsEveryNameAndAliasToItsBehaviour) {
    struct Case {
        const char* name;
        // A reference, because type_info cannot be copied.
        const std::type_info& type;
    };
    // The last two rows show the fallback: a name that is not registered, or none at all, gives
    // the plain chase.
    const Case cases[] = {
        {"chase", typeid(EBChase)},       {"swarm", typeid(EBSwarm)},           {"zigzag", typeid(EBZigzag)},
        {"charge", typeid(EBCharge)},     {"ranged", typeid(EBRanged)},         {"orbiter", typeid(EBOrbiter)},
        {"orbit", typeid(EBOrbiter)},     {"splitter", typeid(EBSplitter)},     {"summoner", typeid(EBSummoner)},
        {"tank", typeid(EBTank)},         {"teleporter", typeid(EBTeleporter)}, {"exploder", typeid(EBExploder)},
        {"burrower", typeid(EBBurrower)}, {"elite", typeid(EBElite)},           {"boss", typeid(EBBoss)},
        {"miniboss", typeid(EBBoss)},     {"no_such_thing", typeid(EBChase)},   {"", typeid(EBChase)},
    };
    for (const Case& c : cases) {
        auto b = registry->get_behavior(c.name);
        ASSERT_TRUE(b) << c.name;
        EXPECT_EQ(typeid(*b), c.type) << c.name;
        // All enemies that ask for one name share its object, so whatever belongs to a single
        // enemy has to live in its EnemyState.
        EXPECT_EQ(b.get(), registry->get_behavior(c.name).get()) << "one object per name: " << c.name;
    }
    // Aliases are cached by the name asked: two objects of one kind.
    EXPECT_NE(registry->get_behavior("orbit").get(), registry->get_behavior("orbiter").get());
    EXPECT_NE(registry->get_behavior("boss").get(), registry->get_behavior("miniboss").get());
}

TEST_F(BehaviorsTest, TickOnAnUnsetTimerFiresAtOnceAndCountsDown) {
    EnemyState st;
    // A timer that was never set reads as run out, so a behaviour's first action needs no set-up.
    EXPECT_TRUE(EBUtil::tick(st, "never", DT));
    EBUtil::set_timer(st, "t", 0.05);
    EXPECT_FALSE(EBUtil::tick(st, "t", 0.02));
    EXPECT_FALSE(EBUtil::tick(st, "t", 0.02));
    // Three ticks of 0.02 take 0.05 down to -0.01, and the timer reports on the tick that crosses
    // zero.
    EXPECT_TRUE(EBUtil::tick(st, "t", 0.02));
    // It does not reset itself.
    EXPECT_TRUE(EBUtil::tick(st, "t", 0.02));
    // It keeps counting below zero: 0.05 less four ticks of 0.02 is -0.03. The caller has to set
    // it again after acting.
    EXPECT_NEAR(EBUtil::timer(st, "t"), -0.03, 1e-9);
    // The record's own countdown behaves the same and leaves the named ones alone.
    EXPECT_TRUE(EBUtil::tick(st, DT));
    EBUtil::set_timer(st, 0.05);
    EXPECT_FALSE(EBUtil::tick(st, 0.02));
    EXPECT_FALSE(EBUtil::tick(st, 0.02));
    EXPECT_TRUE(EBUtil::tick(st, 0.02));
    EXPECT_TRUE(EBUtil::tick(st, 0.02));
    EXPECT_NEAR(st.timer, -0.03, 1e-9);
    // The named timer still holds its old value after the ticks on the record's own countdown.
    EXPECT_NEAR(EBUtil::timer(st, "t"), -0.03, 1e-9);
}

TEST_F(BehaviorsTest, ContactBoomReachesExactlyRAndAlwaysShowsItself) {
    struct Case {
        Vec2 player;
        bool present;
        int hits;
    };
    // The edge belongs to the blast: a distance of exactly 30 hits and 30.01 does not.
    const Case cases[] = {
        {{30, 0}, true, 1},     // exactly r
        {{30.01, 0}, true, 0},  // just outside
        {{0, 0}, false, 0},     // no player: burst and shake only
    };
    for (const Case& c : cases) {
        world->hero.hits.clear();
        player_at(c.player);
        kit_world->no_player = !c.present;
        // The particle index moves on whenever particles are made, so a change proves the burst
        // even when nobody was hit.
        const int parts_before = fx->next_part();
        fx->shake(0.0, 0.01);
        EBUtil::contact_boom(registry->kit(), *world, {0, 0}, 30.0, 7.0, "boom");
        // ASSERT, because hits[0] is read next and must exist.
        ASSERT_EQ(static_cast<int>(world->hero.hits.size()), c.hits);
        if (c.hits) {
            EXPECT_EQ(world->hero.hits[0].amount, 7.0);
            EXPECT_EQ(world->hero.hits[0].source, "boom");
            EXPECT_EQ(world->hero.hits[0].knockback, 120.0);
            // The knockback points away from the blast at the origin, toward the player on its
            // right.
            EXPECT_NEAR(world->hero.hits[0].dir.x, 1.0, 1e-9);
        }
        EXPECT_NE(fx->next_part(), parts_before);
        EXPECT_DOUBLE_EQ(fx->shake_amplitude(), 3.0);
    }
}

TEST_F(BehaviorsTest, CountsFromParamsAreClampedTo64) {
    // Both numbers are far beyond anything playable. Without the clamp, one summon would try to
    // spawn a billion enemies.
    kind("horde", "summoner", Var::dict({{"count", 1e9}, {"max", 1e12}, {"minion", "grumble"}}));
    enemy("grumble");
    EnemyState st;
    st.def = data->enemy("horde");
    EXPECT_EQ(EBUtil::p_count(st, "count", 2), 64);
    EXPECT_EQ(EBUtil::clamp_count(-5), 0);
    // NaN has to be caught before the conversion, since turning it into an int is undefined in
    // C++.
    EXPECT_EQ(EBUtil::clamp_count(std::nan("")), 0);
    const int32_t id = spawn("horde", {100, 0});
    rec(id).timer = 0.0;
    step();
    // The summoner itself and its 64 minions.
    EXPECT_EQ(world->sim.count(), 65);
}

TEST_F(BehaviorsTest, ChargerWalksWindsDashesAndRests) {
    // Only the range is given, so the other times and factors checked below are the behaviour's
    // defaults.
    kind("bull", "charge", Var::dict({{"range", 160.0}}), Var::dict({{"speed", 50.0}, {"radius", 6.0}}));
    player_at({0, 0});
    const int32_t id = spawn("bull", {-300, 0});
    EnemyState& st = rec(id);
    st.timer = 0.0;
    step();
    // Out of range: walking at 0.6 x speed, the timer running below zero.
    EXPECT_EQ(st.mode, EnemyState::Mode::WALK);
    // 50 x 0.6, to the right because the player stands there.
    EXPECT_NEAR(st.vel.x, 30.0, 1e-9);
    // 150 is inside the range of 160 and the timer has already run out, so the next step starts
    // the wind-up without delay.
    st.pos = {-150, 0};
    step();
    EXPECT_EQ(st.mode, EnemyState::Mode::WIND);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0]->shape, Telegraph::Shape::LINE);
    EXPECT_DOUBLE_EQ(warnings()[0]->length, 150.0);
    // The warned strip is as wide as the body, twice the radius.
    EXPECT_DOUBLE_EQ(warnings()[0]->width, 2.0 * st.radius);
    EXPECT_NEAR(warnings()[0]->total, 0.7, 1e-9);
    int wind = 0;
    while (st.mode == EnemyState::Mode::WIND) {
        step();
        ++wind;
        // The step that ends the wind-up is left out, since the mode has already changed by then
        // and standing still is only required while winding.
        if (st.mode == EnemyState::Mode::WIND) {
            EXPECT_EQ(st.vel.length(), 0.0);
        }
    }
    // 0.7 s is 42 frames. One frame either way is allowed, because repeated subtraction of 1/60
    // may end just above or just below zero.
    EXPECT_NEAR(wind, 42, 1);
    EXPECT_EQ(st.mode, EnemyState::Mode::DASH);
    step();
    // 50 x 4, the default multiplier.
    EXPECT_NEAR(st.vel.x, 200.0, 1e-9);  // speed x dash_mult along the fixed direction
    // Starts at 1 because the step above was already a dash frame. 27 frames are 0.45 s.
    int dash = 1;
    while (st.mode == EnemyState::Mode::DASH) {
        step();
        ++dash;
    }
    EXPECT_NEAR(dash, 27, 1);
    EXPECT_EQ(st.mode, EnemyState::Mode::REST);
    int rest = 0;
    while (st.mode == EnemyState::Mode::REST) {
        step();
        ++rest;
    }
    EXPECT_NEAR(rest, 60, 1);
    // Compared exactly: the cooldown is set on the step that ends the rest and has not been
    // counted down yet.
    EXPECT_DOUBLE_EQ(st.timer, 2.0);  // the cooldown before the next charge
}

TEST_F(BehaviorsTest, RangedVolleySpreadsAroundTheAim) {
    struct Case {
        double count;
        std::vector<double> angles;
    };
    // The shots lie evenly around the aim, one spread apart: three give -0.25, 0 and 0.25, and a
    // single shot goes straight.
    const Case cases[] = {{3.0, {-0.25, 0.0, 0.25}}, {1.0, {0.0}}};
    for (const Case& c : cases) {
        const std::string id = "spit" + std::to_string(static_cast<int>(c.count));
        kind(id, "ranged", Var::dict({{"count", c.count}, {"spread", 0.25}, {"proj_speed", 90.0}}));
        const int32_t e = spawn(id, {200, 0});
        rec(e).timer = 0.0;
        world->tick(*game);
        const auto fired = shots();
        ASSERT_EQ(fired.size(), c.angles.size());
        for (size_t i = 0; i < fired.size(); ++i) {
            // Aim is toward the hero, straight left (angle pi).
            const double a = std::remainder(fired[i]->vel.angle() - std::numbers::pi, 2.0 * std::numbers::pi);
            // The aim lies at pi, where angles wrap round, so the difference is folded first. A
            // shot at -2.89 differs from pi by -6.03, which folds to the expected 0.25.
            EXPECT_NEAR(a, c.angles[i], 1e-9);
            EXPECT_NEAR(fired[i]->vel.length(), 90.0, 1e-9);
            EXPECT_DOUBLE_EQ(fired[i]->damage, 10.0);
        }
        // The volley has set the default cooldown of 2.2 s again.
        EXPECT_NEAR(rec(e).timer, 2.2, 1e-9);
        // The shots are taken out of the world so that the next case counts only its own.
        for (EnemyProjectile* s : fired) s->queue_free(), world->remove_child(s);
        world->despawn(e);
    }
}

TEST_F(BehaviorsTest, RangedKeepsItsDistanceAndHoldsFireOutOfRange) {
    kind("spitter", "ranged", Var::dict({{"keep", 110.0}}), Var::dict({{"speed", 50.0}}));
    struct Case {
        double x;
        Vec2 vel;
    };
    // Toward beyond keep + 20, away inside keep - 20, strafing between.
    const Case cases[] = {{200, {-50, 0}}, {60, {40, 0}}, {110, {0, 20}}};
    // With keep at 110 the borders are 130 and 90. At 200 it approaches at its full 50, at 60 it
    // backs off at 0.8 x 50 = 40, and at 110 it strafes at 0.4 x 50 = 20.
    for (const Case& c : cases) {
        const int32_t e = spawn("spitter", {c.x, 0});
        // The long timer keeps it from firing, so only the movement is measured.
        rec(e).timer = 5.0;
        world->tick(*game);
        EXPECT_NEAR(rec(e).vel.x, c.vel.x, 1e-9) << c.x;
        EXPECT_NEAR(rec(e).vel.y, c.vel.y, 1e-9) << c.x;
        world->despawn(e);
    }
    const int32_t far = spawn("spitter", {300, 0});
    rec(far).timer = 0.0;
    world->tick(*game);
    EXPECT_TRUE(shots().empty());
    // The timer was not set again, so the enemy is ready to fire as soon as it comes into range.
    EXPECT_LT(rec(far).timer, 0.0);
}

TEST_F(BehaviorsTest, OrbiterClosesToItsMinimumAndTurnsEitherWay) {
    kind("moth", "orbiter", Var::dict({{"radius", 120.0}, {"close", 4.0}, {"min_radius", 110.0}}));
    kind("moth_ccw", "orbiter", Var::dict({{"radius", 120.0}, {"dir", -1.0}}));
    const int32_t cw = spawn("moth", {120, 0});
    const int32_t ccw = spawn("moth_ccw", {120, 0});
    const double a_cw = rec(cw).orbit_angle;
    const double a_ccw = rec(ccw).orbit_angle;
    step(60);
    // One second at 4 pixels per second takes the radius from 120 to 116.
    EXPECT_NEAR(rec(cw).orbit_radius, 116.0, 1e-6);
    EXPECT_GT(rec(cw).orbit_angle, a_cw);
    EXPECT_LT(rec(ccw).orbit_angle, a_ccw);
    step(240);
    // Four more seconds would bring it to 100, but min_radius holds it at 110.
    EXPECT_DOUBLE_EQ(rec(cw).orbit_radius, 110.0);
    // The pull toward the goal is capped at 1.6 x speed.
    EXPECT_LE(rec(cw).vel.length(), 1.6 * 40.0 + 1e-9);
}

TEST_F(BehaviorsTest, SummonerFillsItsSlotsAndFreesDeadOnes) {
    kind("mother", "summoner", Var::dict({{"max", 3.0}, {"count", 2.0}, {"minion", "grumble"}}));
    enemy("grumble");
    const int32_t m = spawn("mother", {100, 0});
    // Clearing the timer makes each call one summoning attempt. The result is the number of
    // children on record afterwards.
    auto summon = [&] {
        rec(m).timer = 0.0;
        world->tick(*game);
        return rec(m).data.get("kids").size();
    };
    EXPECT_EQ(summon(), 2u);
    // The count asks for two, but only one of the three slots is still open.
    EXPECT_EQ(summon(), 3u);
    const int parts = fx->next_part();
    EXPECT_EQ(summon(), 3u);  // full: nothing, yet the spark shows
    EXPECT_NE(fx->next_part(), parts);
    // The three children and the mother.
    EXPECT_EQ(world->sim.count(), 4);
    // The dead child's id stays on record until the next summon, which has to drop it before it
    // can fill the slot.
    world->despawn(static_cast<int32_t>(rec(m).data.get("kids").at(0).as_int()));
    EXPECT_EQ(summon(), 3u);
    EXPECT_EQ(world->sim.count(), 4);
    // A refused spawn is not recorded.
    kind("mother2", "summoner", Var::dict({{"minion", "nobody"}}));
    const int32_t m2 = spawn("mother2", {-100, 0});
    rec(m2).timer = 0.0;
    world->tick(*game);
    // No enemy called "nobody" is defined, so the spawn fails. If the failed id were kept, it
    // would block a slot.
    EXPECT_EQ(rec(m2).data.get("kids").size(), 0u);
}

TEST_F(BehaviorsTest, SplitterLeavesItsChildrenOrNothing) {
    enemy("bit");
    kind("blob", "splitter", Var::dict({{"child", "bit"}, {"count", 3.0}}));
    kind("empty_blob", "splitter", Var::dict({{"child", ""}}));
    const int32_t a = spawn("empty_blob", {50, 0});
    world->sim.kill(a, "test");
    // With no child named, the parent dies without leaving anything.
    EXPECT_EQ(world->sim.count(), 0);
    const int32_t b = spawn("blob", {50, 0});
    world->sim.kill(b, "test");
    EXPECT_EQ(world->sim.count(), 3);
    // The children appear in a ring 8 pixels from where the parent died. The parent is no longer
    // among the ids.
    for (int32_t id : world->enemies().ids()) EXPECT_NEAR(rec(id).pos.distance_to({50, 0}), 8.0, 1e-9);
}

TEST_F(BehaviorsTest, TeleporterLandsNearTheTargetWithTheNewSpotsHeight) {
    kind("blinker", "teleporter", Var::dict({{"blink_radius", 70.0}, {"cooldown", 4.0}}));
    player_at({10, 20});
    const int32_t id = spawn("blinker", {300, 0});
    EnemyState& st = rec(id);
    // Height and waypoint of the old place are planted here. A blink that kept them would have the
    // enemy act on ground it has left.
    st.elev = 3;
    st.elev_wp = {250, 0};
    st.timer = 0.0;
    world->tick(*game);
    EXPECT_NEAR(st.pos.distance_to({10, 20}), 70.0, 2.0);
    EXPECT_EQ(st.elev, elevation.hl_reset(st.pos));
    EXPECT_FALSE(st.has_waypoint());
    EXPECT_NEAR(st.timer, 4.0, 1e-9);
}

TEST_F(BehaviorsTest, ExploderHasThreeEndings) {
    kind("bomb", "exploder", Var::dict({{"trigger", 28.0}, {"fuse", 0.6}, {"radius", 40.0}}),
         Var::dict({{"xp", 5.0}, {"damage", 10.0}}));
    // Taken before the first blast, so the check below shows that blowing itself up does not count
    // as a kill.
    const int64_t kills = game->kills;

    // Its own blast: double damage, removed without a kill or drops.
    const int32_t a = spawn("bomb", {20, 0});
    step();
    // The distance of 20 is inside the trigger of 28, so the first step lights the fuse, stops the
    // bomb and shows the warning.
    EXPECT_TRUE(rec(a).data.get("fuse").as_bool());
    EXPECT_EQ(rec(a).vel.length(), 0.0);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_DOUBLE_EQ(warnings()[0]->radius, 40.0);
    // The fuse of 0.6 s is 36 frames; 40 steps leave some room.
    step(40);
    EXPECT_FALSE(world->is_alive(a));
    ASSERT_EQ(blasts(), 1);
    EXPECT_EQ(world->hero.hits.back().amount, 20.0);
    EXPECT_EQ(game->kills, kills);
    EXPECT_TRUE(world->drops.empty());

    // Killed before its fuse: single damage.
    world->hero.hits.clear();
    // 30 is outside the trigger of 28 but inside the blast radius of 40, so the fuse is unlit and
    // the player is still hit.
    const int32_t b = spawn("bomb", {30, 0});
    world->sim.kill(b, "test");
    ASSERT_EQ(blasts(), 1);
    EXPECT_EQ(world->hero.hits.back().amount, 10.0);

    // Killed during its fuse: no second blast.
    world->hero.hits.clear();
    const int32_t c = spawn("bomb", {20, 0});
    // This step lights the fuse. Without it the kill would repeat the second ending and blast.
    step();
    world->sim.kill(c, "test");
    EXPECT_EQ(blasts(), 0);
}

TEST_F(BehaviorsTest, BurrowerDigsErupsAndWalksAgain) {
    kind("mole", "burrower", Var::dict({{"dig_time", 1.2}, {"cooldown", 4.0}}), Var::dict({{"speed", 20.0}}));
    const int32_t id = spawn("mole", {25, 0});
    EnemyState& st = rec(id);
    // Setting the timer to zero skips each wait, so one tick is enough for each change of mode.
    st.timer = 0.0;
    world->tick(*game);
    EXPECT_EQ(st.mode, EnemyState::Mode::DIG);
    EXPECT_TRUE(EBBurrower::underground(st));
    world->tick(*game);
    // Underground it moves at 50, well above its walking speed of 20.
    EXPECT_NEAR(st.vel.length(), 50.0, 1e-9);
    st.timer = 0.0;
    world->tick(*game);
    EXPECT_EQ(st.mode, EnemyState::Mode::ERUPT);
    EXPECT_EQ(st.vel.length(), 0.0);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_DOUBLE_EQ(warnings()[0]->radius, 30.0);
    // The mole has moved while digging, so the player is placed relative to it, exactly on the
    // edge of the warned circle.
    player_at(st.pos + Vec2{30, 0});
    st.timer = 0.0;
    world->tick(*game);
    EXPECT_EQ(st.mode, EnemyState::Mode::WALK);
    ASSERT_EQ(blasts(), 1);
    EXPECT_EQ(world->hero.hits.back().amount, 15.0);
    EXPECT_NEAR(st.timer, 4.0, 1e-9);
}

TEST_F(BehaviorsTest, TankStompLandsWhereItWasWarned) {
    kind("tank", "tank", Var::dict({{"stomp_radius", 50.0}, {"cooldown", 5.0}}), Var::dict({{"speed", 30.0}}));
    const int32_t id = spawn("tank", {100, 0});
    rec(id).timer = 0.0;
    world->tick(*game);
    ASSERT_EQ(warnings().size(), 1u);
    // Kept now, because the tank has moved on by the time the blast falls.
    const Vec2 at = warnings()[0]->position();
    player_at(at + Vec2{0, 50});
    // The tank walks on; the blast stays where it was warned.
    for (int i = 0; i < 47; ++i) {
        // The tick moves the enemies while frame() lets the warning run down, so both are needed
        // for each frame.
        world->tick(*game);
        frame();
    }
    // After 47 frames, 0.78 s, nothing has fallen. Two more frames pass the 0.8 s mark whichever
    // way the rounding goes.
    EXPECT_EQ(blasts(), 0);
    frame();
    frame();
    ASSERT_EQ(blasts(), 1);
    EXPECT_EQ(world->hero.hits.back().amount, 10.0);
}

TEST_F(BehaviorsTest, StunStopsTimersWhileSlowOnlySlowsMovement) {
    kind("spitter", "ranged", Var::dict({{"keep", 110.0}}), Var::dict({{"speed", 50.0}}));
    struct Case {
        const char* status;
        double timer_after;
        double speed_factor;
    };
    // 30 ticks are half a second, so a running timer goes from 1.0 to 0.5 and an unhindered walk
    // covers 25 pixels. A slowed enemy covers 12.5 with its timer at full pace, while a stunned
    // one keeps both its place and its timer.
    const Case cases[] = {{"stun", 1.0, 0.0}, {"slow", 1.0 - 30 * DT, 0.5}, {"", 1.0 - 30 * DT, 1.0}};
    for (const Case& c : cases) {
        // From 250 the enemy stays beyond keep + 20 = 130 throughout, so it walks straight in and
        // x alone measures the distance.
        const int32_t e = spawn("spitter", {250, 0});
        rec(e).timer = 1.0;
        if (*c.status) world->apply_status(e, c.status, 10.0, 0.5);
        const Vec2 from = rec(e).pos;
        for (int i = 0; i < 30; ++i) world->tick(*game);
        EXPECT_NEAR(rec(e).timer, c.timer_after, 1e-9) << c.status;
        EXPECT_NEAR(from.x - rec(e).pos.x, 50.0 * 0.5 * c.speed_factor, 0.5) << c.status;
        world->despawn(e);
    }
}

TEST_F(BehaviorsTest, EliteModsChangeTheBaseBehaviour) {
    enemy("bit");
    auto elite = [&](const std::string& id, Var mods, Var extra = Var::dict()) {
        Var params = Var::dict({{"base", "chase"}, {"mods", mods}, {"split_child", "bit"}});
        // Entries in extra replace the defaults above when the key is the same.
        for (const auto& [k, v] : extra.as_dict()) params[k] = v;
        kind(id, "elite", params, Var::dict({{"speed", 50.0}, {"damage", 10.0}, {"hp", 100.0}}));
        return spawn(id, {100, 0});
    };
    // fast: 1.4 x; enraged only below 0.4 of max hit points.
    const int32_t fast = elite("e_fast", Var::array({"fast"}));
    // The unknown modifier is ignored; the enemy still moves at its plain 50.
    const int32_t rage = elite("e_rage", Var::array({"enraged", "nonsense"}));
    world->tick(*game);
    EXPECT_NEAR(rec(fast).vel.length(), 70.0, 1e-9);
    EXPECT_NEAR(rec(rage).vel.length(), 50.0, 1e-9);
    // Just below the limit of 0.4 x 100 hit points, which raises the speed to 1.5 x 50 = 75.
    rec(rage).hp = 39.0;
    world->tick(*game);
    EXPECT_NEAR(rec(rage).vel.length(), 75.0, 1e-9);
    world->despawn(fast);
    world->despawn(rage);

    // shielded: 0.4 of max up front, which the elite shield rule spends first.
    const int32_t shield = elite("e_shield", Var::array({"shielded"}));
    EXPECT_DOUBLE_EQ(rec(shield).data.get("shield").as_real(), 40.0);
    world->despawn(shield);

    // volley: a ring of 8 at 70 px/s, 0.6 x damage, 2 s after spawn, then every 3.5 s.
    const int32_t volley = elite("e_volley", Var::array({"volley"}));
    EXPECT_DOUBLE_EQ(EBUtil::timer(rec(volley), "volley"), 2.0);
    // Modifiers keep named timers, apart from the countdown that the base behaviour uses.
    rec(volley).timers["volley"] = 0.0;
    world->tick(*game);
    ASSERT_EQ(shots().size(), 8u);
    EXPECT_NEAR(shots()[0]->vel.length(), 70.0, 1e-9);
    EXPECT_DOUBLE_EQ(shots()[0]->damage, 6.0);
    // The first shot's angle is the enemy's age in radians, so each later ring starts turned. The
    // age is folded because an angle wraps round and an age does not.
    EXPECT_NEAR(shots()[0]->vel.angle(), std::remainder(rec(volley).age, 2 * std::numbers::pi), 1e-9);
    EXPECT_DOUBLE_EQ(EBUtil::timer(rec(volley), "volley"), 3.5);
    world->despawn(volley);

    // vampiric: 3 % of max per second while touching the target, capped.
    const int32_t vamp = elite("e_vamp", Var::array({"vampiric"}));
    rec(vamp).pos = {5, 0};
    rec(vamp).hp = 50.0;
    world->tick(*game);
    // 3 % of 100 hit points per second, for a single step: 0.05.
    EXPECT_NEAR(rec(vamp).hp, 50.0 + 3.0 * DT, 1e-9);
    rec(vamp).hp = 100.0;
    // A second tick at full health must not heal beyond the maximum.
    world->tick(*game);
    EXPECT_DOUBLE_EQ(rec(vamp).hp, 100.0);
    world->despawn(vamp);

    // explosive and splitting on death.
    world->hero.hits.clear();
    const int32_t boom = elite("e_boom", Var::array({"explosive", "splitting"}));
    // Moved from 100 to 40 so that the death blast reaches the player.
    rec(boom).pos = {40, 0};
    world->sim.kill(boom, "test");
    ASSERT_EQ(blasts(), 1);
    EXPECT_EQ(world->hero.hits.back().amount, 10.0);
    // The earlier elites were all despawned, so these three are the bits that split off.
    EXPECT_EQ(world->sim.count(), 3);
}

TEST_F(BehaviorsTest, EliteBaseOfEliteOrNothingReadsAsChase) {
    for (const char* base : {"elite", ""}) {
        const std::string id = std::string("selfish_") + base;
        kind(id, "elite", Var::dict({{"base", base}, {"mods", Var::array({"fast"})}}), Var::dict({{"speed", 50.0}}));
        const int32_t e = spawn(id, {100, 0});
        world->tick(*game);  // would recurse forever if the wrapper wrapped itself
        // 50 x 1.4 toward the player on the left: the fast modifier still applies on top of the
        // chase that stands in for the base.
        EXPECT_NEAR(rec(e).vel.x, -70.0, 1e-9) << base;
        EXPECT_EQ(EBElite::base_name(rec(e)), "chase");
        world->despawn(e);
    }
}

TEST_F(BehaviorsTest, SwarmAndZigzagTurnTheChase) {
    kind("zig", "zigzag", Var::dict({{"amp", 0.5}, {"freq", 2.0}}), Var::dict({{"speed", 50.0}}));
    kind("bee", "swarm", Var::dict(), Var::dict({{"speed", 50.0}}));
    const int32_t z = spawn("zig", {100, 0});
    const int32_t b = spawn("bee", {0, 100});
    world->tick(*game);
    const double zig_turn = std::remainder(rec(z).vel.angle() - std::numbers::pi, 2 * std::numbers::pi);
    // The expected turn uses the age after the tick, the same one the behaviour used.
    EXPECT_NEAR(zig_turn, std::sin(rec(z).age * 2.0) * 0.5, 1e-9);
    EXPECT_NEAR(rec(z).vel.length(), 50.0, 1e-9);
    const EnemyState& bee = rec(b);
    // Two parts add up: a turn stored on the enemy and a sway that depends on its age and its own
    // phase.
    const double expect = bee.swarm_turn + 0.3 * std::sin(2.0 * bee.age + bee.swarm_phase);
    // The player is straight up from (0, 100), an aim of -pi/2, so adding pi/2 leaves only the
    // turn.
    EXPECT_NEAR(std::remainder(bee.vel.angle() + std::numbers::pi / 2, 2 * std::numbers::pi), expect, 1e-9);
    EXPECT_LE(std::abs(bee.swarm_turn), 0.6);
    EXPECT_NE(bee.swarm_turn, 0.0);
}

// The zigzag keeps the last turn it worked out for the next enemy of the
// same kind and age: in any order of kinds and ages, each enemy still turns
// by its own.
TEST_F(BehaviorsTest, ZigzagTurnsEachEnemyByItsOwnAgeAndKind) {
    kind("zig", "zigzag", Var::dict({{"amp", 0.5}, {"freq", 2.0}}), Var::dict({{"speed", 50.0}}));
    kind("zag", "zigzag", Var::dict({{"amp", 0.8}, {"freq", 3.0}}), Var::dict({{"speed", 40.0}}));
    // One shared object thinks for all the rows, so a turn kept from one row is there to be
    // misused in the next.
    auto brain = registry->get_behavior("zigzag");
    struct Case {
        const char* kind;
        double age;
        double amp, freq, speed;
    };
    // The order tests what the kept turn is matched on. Row 2 repeats row 1 and may reuse it, row
    // 3 has the same age but another kind, and row 5 has the same kind but another age. Matching
    // on age or kind alone would fail.
    const Case cases[] = {
        {"zig", 0.25, 0.5, 2.0, 50.0}, {"zig", 0.25, 0.5, 2.0, 50.0}, {"zag", 0.25, 0.8, 3.0, 40.0},
        {"zig", 0.25, 0.5, 2.0, 50.0}, {"zig", 0.75, 0.5, 2.0, 50.0}, {"zag", 0.75, 0.8, 3.0, 40.0},
        {"zag", 0.25, 0.8, 3.0, 40.0},
    };
    int i = 0;
    for (const Case& c : cases) {
        EnemyState st;
        st.def = data->enemy(c.kind);
        st.age = c.age;
        // Each row stands somewhere else, so only the turn can be reused. A kept velocity would
        // point the wrong way.
        st.pos = {10.0 * i, -7.0 * i};
        st.target_pos = {100.0, 30.0};
        brain->think(st, DT, *world);
        const Vec2 want = EBUtil::dir_to(st).rotated(std::sin(c.age * c.freq) * c.amp) * c.speed;
        // Compared exactly, with no tolerance: a reused turn must equal a freshly computed one to
        // the last bit.
        EXPECT_EQ(st.vel, want) << "case " << i << ": " << c.kind << " aged " << c.age;
        ++i;
    }
}

}  // namespace
}  // namespace fw::testing
