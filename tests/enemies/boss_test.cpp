// The boss brain, its warnings and the enemy shots.

#include "enemies/boss.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "enemies_fixture.hpp"

namespace fw::testing {
namespace {

// Length of one tick. The tests turn seconds into tick counts with it: 1.2 s is 72 ticks and 3.5 s
// is 210.
constexpr double DT = 1.0 / 60.0;

// Gives each test helpers that build bosses from phase and attack lists, and keeps a record of the
// boss events they raise. step() ticks the brains and frame() runs the warnings, so a test can let
// a warning end without the boss acting further.
class BossTest : public EnemiesTest {
protected:
    BossTest() {
        enemy("bit");
        enemy("imp");
        // The handlers are connected before any boss exists, because a boss announces itself and
        // enters phase 0 while it spawns. Connected later, they would miss both events.
        events.boss_phase_changed.connect([this](int64_t, int64_t p) { phases_seen.push_back(p); });
        events.boss_spawned.connect([this](const std::string&, int64_t id) { spawned.push_back(id); });
        events.boss_defeated.connect([this](const std::string& d) { defeated.push_back(d); });
        // The "mini:" prefix lets one list show which of the two defeat signals fired.
        events.miniboss_defeated.connect([this](const std::string& d) { defeated.push_back("mini:" + d); });
    }
    // A boss whose phases are the given list; speed 0 keeps it where it spawns.
    int32_t make_boss(const std::string& id, Var phases, Var extra = Var::dict()) {
        // behavior and phases are always overwritten, while hp, damage and speed are only filled
        // in when the caller left them out.
        extra["behavior"] = "boss";
        extra["phases"] = phases;
        if (!extra.has("hp")) extra["hp"] = 100.0;
        if (!extra.has("damage")) extra["damage"] = 10.0;
        if (!extra.has("speed")) extra["speed"] = 0.0;
        boss(id, extra);
        // Summon distances are measured from this point, so it has to match the {100, 0} used in
        // the summon test.
        return spawn(id, {100, 0});
    }
    // Builds one phase entry. Further keys such as "summon" come in through more; hp_pct and
    // attacks replace any values it holds under those names.
    static Var phase(double pct, Var attacks = Var::array(), Var more = Var::dict()) {
        more["hp_pct"] = pct;
        more["attacks"] = attacks;
        return more;
    }
    // The default cooldown of 2.5 s, added to a busy time of 1.0 s, gives the 210 ticks expected
    // between attacks.
    static Var attack(const std::string& id, Var params = Var::dict(), double cooldown = 2.5) {
        return Var::dict({{"id", id}, {"params", params}, {"cooldown", cooldown}});
    }
    // Ticks until the boss starts its next attack; the ticks it took.
    int until_attack(int32_t id, int limit = 1000) {
        // "ai" moves on whenever an attack starts, also with a list of one attack, so a change
        // from this value marks the start.
        const int64_t ai = rec(id).data.get("ai").as_int();
        for (int n = 1; n <= limit; ++n) {
            step();
            // Being alive is checked first, so the record of a dead boss is not read. Death also
            // ends the wait and returns the tick count.
            if (!world->is_alive(id) || rec(id).data.get("ai").as_int() != ai) return n;
        }
        // The limit passed without an attack; the default of 1000 ticks is about 16.7 s.
        return -1;
    }
    // Removes warnings and shots only. Enemies stay, so a test that loops over cases must also
    // despawn its boss.
    void clear_world() {
        for (Telegraph* t : warnings()) world->remove_child(t);
        for (EnemyProjectile* s : shots()) world->remove_child(s);
    }

    // Phase indices in order of arrival. The boss id is dropped, so phases of several bosses in
    // one test would mix here.
    std::vector<int64_t> phases_seen;
    std::vector<int64_t> spawned;
    std::vector<std::string> defeated;
};

TEST_F(BossTest, OnlyTheDeepestPhaseReachedIsEnteredAndNeverLeft) {
    const Var phases = Var::array(
        {phase(1.0),
         phase(0.6, Var::array(), Var::dict({{"summon", Var::array({Var::dict({{"enemy", "bit"}, {"count", 2}})})}})),
         phase(0.3)});
    const int32_t id = make_boss("king", phases);
    EXPECT_EQ(rec(id).phase, 0);
    // 20 of 100 hp is 0.2, which is below both 0.6 and 0.3, so a single tick has to jump from
    // phase 0 to phase 2.
    rec(id).hp = 20.0;
    step();
    EXPECT_EQ(rec(id).phase, 2);
    // The 0 was sent at the spawn; the missing 1 shows that a skipped phase is not announced
    // either.
    EXPECT_EQ(phases_seen, (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(world->sim.count(), 1);  // phase 1's summons never came
    rec(id).hp = 100.0;                // healing keeps the phase
    step(3);
    EXPECT_EQ(rec(id).phase, 2);

    const int32_t half = make_boss("half", Var::array({phase(1.0), phase(0.5)}));
    rec(half).hp = 50.0;  // 0.5 <= 0.5
    step();
    EXPECT_EQ(rec(half).phase, 1);
}

TEST_F(BossTest, AttacksCycleStartLateAndRestartWithEachPhase) {
    const Var attacks = Var::array({attack("ring"), attack("aimed"), attack("fan")});
    const int32_t id = make_boss("king", Var::array({phase(1.0, attacks), phase(0.5, attacks)}));
    // 1.2 s after the spawn.
    EXPECT_NEAR(until_attack(id), 72, 1);
    auto last_warning = [&] {
        auto w = warnings();
        return w.empty() ? std::pair<int, double>{-1, 0.0}
                         : std::pair<int, double>{
                               static_cast<int>(w.back()->shape),
                               w.back()->shape == Telegraph::Shape::LINE ? w.back()->width : w.back()->radius};
    };
    using P = std::pair<int, double>;
    const int circle = static_cast<int>(Telegraph::Shape::CIRCLE);
    const int line = static_cast<int>(Telegraph::Shape::LINE);
    EXPECT_EQ(last_warning(), (P{circle, 36.0}));
    // Busy 1.0 s then the 2.5 s cooldown: 3.5 s to the next.
    EXPECT_NEAR(until_attack(id), 210, 1);
    EXPECT_EQ(last_warning(), (P{line, 8.0}));
    until_attack(id);
    EXPECT_EQ(last_warning(), (P{line, 40.0}));
    // The fourth attack is the ring again: the list wraps around after its third entry.
    until_attack(id);
    EXPECT_EQ(last_warning(), (P{circle, 36.0}));
    // A new phase: 1.2 s of idle after what is still busy, from the first attack.
    step(70);
    // The 70 ticks just run outlast the ring's busy time of 1.0 s (60 ticks). None of it is left
    // to add to the idle time, so the wait measured below is 1.2 s alone.
    rec(id).hp = 40.0;
    step();
    EXPECT_EQ(rec(id).phase, 1);
    // The new phase starts its list from the beginning; had the old position carried on, the aimed
    // line would come next instead of the ring.
    EXPECT_EQ(rec(id).data.get("ai").as_int(), 0);
    const int n = until_attack(id);
    EXPECT_NEAR(n, 72, 1);
    EXPECT_EQ(last_warning(), (P{circle, 36.0}));
}

TEST_F(BossTest, EachAttackWarnsAndLands) {
    struct Case {
        const char* id;
        Var params;
        int warnings;
        double warn_time;  // of the first warning
        int shots;         // after every warning ended
        int blasts;        // area hits on a hero standing at the warned place
        double busy;
    };
    // A burst fires three volleys, so a count of 10 gives 30 shots. Rain has one warning and one
    // blast per drop. An unknown id warns of nothing and fires nothing, yet still keeps the boss
    // busy for 1.0 s.
    const Case cases[] = {
        {"ring", Var::dict({{"count", 12}}), 1, 0.7, 12, 0, 1.0},
        {"aimed", Var::dict({{"shots", 3}}), 1, 0.7, 3, 0, 1.0},
        {"fan", Var::dict({{"count", 7}}), 1, 0.7, 7, 0, 1.0},
        {"cross", Var::dict(), 1, 0.7, 12, 0, 1.0},
        {"slam", Var::dict({{"radius", 60}}), 1, 0.9, 8, 1, 1.0},
        {"rain", Var::dict({{"drops", 6}}), 6, 0.7, 0, 6, 1.9},
        {"burst", Var::dict({{"count", 10}}), 1, 0.7, 30, 0, 1.0},
        {"charge", Var::dict(), 1, 0.7, 0, 0, 1.3},
        {"bogus", Var::dict(), 0, 0.0, 0, 0, 1.0},
    };
    for (const Case& c : cases) {
        // The counts below are totals for the whole world, so whatever the previous case left must
        // go first.
        clear_world();
        world->hero.hits.clear();
        player_at({0, 0});
        const int32_t id =
            make_boss(std::string("b_") + c.id, Var::array({phase(1.0, Var::array({attack(c.id, c.params)}))}),
                      Var::dict({{"speed", 10.0}}));
        until_attack(id);
        // Read on the very tick the attack began, before another step can count it down.
        EXPECT_NEAR(EBBoss::busy(rec(id)), c.busy, 1e-9) << c.id;
        auto w = warnings();
        ASSERT_EQ(static_cast<int>(w.size()), c.warnings) << c.id;
        if (c.warnings) {
            EXPECT_NEAR(w[0]->total, c.warn_time, 1e-9) << c.id;
        }
        // Rain drops fall around the hero, so it stands under each one in turn.
        for (int f = 0; f < 120; ++f) {
            // The hero is moved before the frame that may end the warning, since the blast lands
            // in that frame. Moving afterwards would leave it one drop behind.
            auto left = warnings();
            if (!left.empty() && std::string(c.id) == "rain") player_at(left.front()->position());
            frame();
        }
        EXPECT_EQ(static_cast<int>(shots().size()), c.shots) << c.id;
        EXPECT_EQ(blasts(), c.blasts) << c.id;
        if (std::string(c.id) == "aimed") {
            auto s = shots();
            // The volley is staggered by speed: the first of three shots flies at 85 and the last
            // at 127.5.
            EXPECT_NEAR(s[0]->vel.length(), 85.0, 1e-9);
            EXPECT_NEAR(s[2]->vel.length(), 85.0 * 1.5, 1e-9);
        }
        if (std::string(c.id) == "charge") {
            // The frames ended the warning but did not tick the brain. This step is what turns the
            // warned dash into velocity: speed 10 x 5 = 50.
            step();
            EXPECT_NEAR(rec(id).vel.length(), 50.0, 1e-9);  // speed x 5 along the warned line
        }
        world->despawn(id);
    }
}

TEST_F(BossTest, SummonPutsTheFourthOnTheFirstsSpot) {
    const int32_t id = make_boss(
        "mother",
        Var::array({phase(1.0, Var::array({attack("summon", Var::dict({{"count", 4}, {"enemy", "imp"}}))}))}));
    until_attack(id);
    std::vector<Vec2> at;
    // Leaves out the boss itself. Using at[0] and at[3] as the first and fourth summons relies on
    // ids() listing them in spawn order.
    for (int32_t e : world->enemies().ids())
        if (e != id) at.push_back(rec(e).pos);
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NEAR(at[3].distance_to(at[0]), 0.0, 1.0);
    EXPECT_NEAR(at[0].distance_to({100, 0}), 28.0, 1.0);
    // Summoning takes effect at once, without a warning, and has a shorter busy time than the
    // other attacks.
    EXPECT_TRUE(warnings().empty());
    EXPECT_NEAR(EBBoss::busy(rec(id)), 0.6, 1e-9);
}

TEST_F(BossTest, SpiralFiresEveryEighthTickWhileTheBossMoves) {
    const int32_t id = make_boss(
        "spinner",
        Var::array({phase(1.0, Var::array({attack("spiral", Var::dict({{"duration", 1.0}, {"arms", 2}}))}))}));
    until_attack(id);
    EXPECT_TRUE(EBBoss::spiral_running(rec(id)));
    // The tick that starts the spiral fires nothing; the first volley comes with the next one.
    EXPECT_TRUE(shots().empty());
    step();
    auto first = shots();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NEAR(first[0]->vel.angle(), 0.35, 1e-9);
    // The second arm points the opposite way. The remainder folds the difference into -pi to pi,
    // so it is near 0 whether the angle is reported as 0.35 + pi or as 0.35 - pi.
    EXPECT_NEAR(std::remainder(first[1]->vel.angle() - 0.35 - std::numbers::pi, 2 * std::numbers::pi), 0.0, 1e-9);
    // Ticks 2 to 8 stay silent and tick 9 fires the second volley.
    step(7);
    EXPECT_EQ(shots().size(), 2u);
    step();
    EXPECT_EQ(shots().size(), 4u);
    step(60);
    EXPECT_FALSE(EBBoss::spiral_running(rec(id)));
    // One volley on the first tick, then one per eight ticks up to 1 s.
    EXPECT_EQ(shots().size(), 16u);
}

TEST_F(BossTest, DeathDuringAWarningStillLandsAtTheWarnedPlace) {
    struct Case {
        const char* attack;
        int shots;
    };
    // No params are given here, so these are the default counts; the fan's is 12.
    const Case cases[] = {{"ring", 12}, {"aimed", 3}, {"fan", 12}, {"charge", 0}};
    for (const Case& c : cases) {
        clear_world();
        const int32_t id =
            make_boss(std::string("d_") + c.attack, Var::array({phase(1.0, Var::array({attack(c.attack)}))}),
                      Var::dict({{"speed", 30.0}}));
        until_attack(id);
        ASSERT_EQ(warnings().size(), 1u);
        // Kept as a copy of the place, since both the warning and the boss are gone by the time
        // the shots are compared with it.
        const Vec2 warned = warnings()[0]->position();
        world->sim.kill(id, "test");
        EXPECT_FALSE(defeated.empty());
        step();  // the record goes back to the pool: a new enemy may take it
        const int32_t other = spawn("imp", {300, 300});
        // 60 frames are 1.0 s, enough for the 0.7 s warning to run out after the boss has died.
        for (int f = 0; f < 60; ++f) frame();
        auto s = shots();
        ASSERT_EQ(static_cast<int>(s.size()), c.shots) << c.attack;
        for (EnemyProjectile* shot : s) EXPECT_NEAR(shot->position().distance_to(warned), 0.0, 1e-9) << c.attack;
        // The charge's warning ends after its boss is gone. It must not write a dash into a record
        // that now belongs to another enemy; a missing key reads as 0 here.
        EXPECT_EQ(rec(other).data.get("dash_x").as_real(0.0), 0.0) << c.attack;
        // The dead boss starts nothing more.
        clear_world();
        // 5 s is longer than the 3.5 s between two attacks, so a brain still running would have
        // shown itself.
        step(300);
        EXPECT_TRUE(warnings().empty()) << c.attack;
        EXPECT_TRUE(shots().empty()) << c.attack;
        world->despawn(other);
    }
}

TEST_F(BossTest, CountsFromParamsAreClampedTo64) {
    struct Case {
        const char* attack;
        const char* key;
        double value;
        int warnings;
        int shots;  // once the boss has ticked and every warning ended
        int enemies;
    };
    // 100 is cut to 64 and -5 is raised to 0. The limit holds per volley, so a burst gives 3 x 64
    // = 192 shots. A ring of 0 still shows its warning.
    const Case cases[] = {
        {"ring", "count", 100, 1, 64, 0}, {"ring", "count", -5, 1, 0, 0},     {"aimed", "shots", 100, 1, 64, 0},
        {"fan", "count", 100, 1, 64, 0},  {"burst", "count", 100, 1, 192, 0}, {"spiral", "arms", 100, 0, 64, 0},
        {"rain", "drops", 100, 64, 0, 0}, {"summon", "count", 100, 0, 0, 64}, {"summon", "count", -5, 0, 0, 0},
    };
    player_at({0, -1000});  // out of the shots' way
    for (const Case& c : cases) {
        clear_world();
        const std::string label = std::string(c.attack) + " " + c.key + "=" + std::to_string(c.value);
        const int32_t id = make_boss(
            std::string("n_") + c.attack,
            Var::array({phase(1.0, Var::array({attack(c.attack, Var::dict({{c.key, c.value}, {"enemy", "imp"}}))}))}));
        // Taken after the boss has spawned, so the difference counts its summons alone. It also
        // absorbs the imps left by an earlier case, as only the boss is despawned.
        const int before = world->sim.count();
        until_attack(id);
        EXPECT_EQ(static_cast<int>(warnings().size()), c.warnings) << label;
        EXPECT_EQ(world->sim.count() - before, c.enemies) << label;
        step();  // the spiral's first volley
        // Runs only where a single warning has to end before its shots appear. The spiral and the
        // summons have no warning, and rain leaves no shots to count.
        for (int f = 0; f < 60 && c.warnings == 1; ++f) frame();
        EXPECT_EQ(static_cast<int>(shots().size()), c.shots) << label;
        world->despawn(id);
    }
    // A phase's own summons.
    const int before = world->sim.count();
    make_boss("crowd",
              Var::array({phase(1.0, Var::array(),
                                Var::dict({{"summon", Var::array({Var::dict({{"enemy", "bit"}, {"count", 100}}),
                                                                  Var::dict({{"enemy", "imp"}, {"count", -5}})})}}))}));
    // One boss, 64 bits and no imps. The summons of phase 0 arrive within the spawn itself, so no
    // step is needed.
    EXPECT_EQ(world->sim.count() - before, 1 + 64);
}

TEST_F(BossTest, AStunnedMinibossStillEntersItsPhase) {
    const Var phases = Var::array(
        {phase(1.0),
         phase(0.5, Var::array(), Var::dict({{"summon", Var::array({Var::dict({{"enemy", "imp"}, {"count", 3}})})}}))});
    const int32_t id = make_boss("moth", phases, Var::dict({{"tier", "miniboss"}}));
    // 0.5 s is 30 ticks, so the 10 ticks below all fall inside the stun.
    world->apply_status(id, "stun", 0.5);
    rec(id).hp = 40.0;
    step(10);
    EXPECT_EQ(rec(id).phase, 0);  // the world leaves it to the brain
    int n = 10;
    // The bound of 100 ends the loop if the phase is never entered; the check on n then fails
    // instead of the test hanging.
    while (rec(id).phase == 0 && n < 100) {
        step();
        ++n;
    }
    EXPECT_NEAR(n, 30, 1);  // the first tick the stun no longer holds it
    EXPECT_EQ(rec(id).phase, 1);
    EXPECT_EQ(phases_seen, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(world->sim.count(), 4);
    // Entering the phase set the timer to 1.2 s, and that same tick already took one DT off it.
    EXPECT_NEAR(EBUtil::timer(rec(id), "atk"), 1.2 - DT, 1e-9);
    world->sim.kill(id, "test");
    EXPECT_EQ(defeated, (std::vector<std::string>{"mini:moth"}));
}

TEST_F(BossTest, EachBossIsAnnouncedOnceWhoeverAsksFirst) {
    const int32_t id = make_boss("king", Var::array({phase(1.0)}));
    EXPECT_EQ(spawned, (std::vector<int64_t>{id}));
    // The director asks after the spawn returns: it must stay quiet.
    EXPECT_FALSE(world->director.announcements().claim_spawn(id));
    world->sim.kill(id, "test");  // the brain, then the director's removal hook
    EXPECT_EQ(defeated, (std::vector<std::string>{"king"}));
    // A boss without phases still moves and is announced, but never attacks.
    const int32_t bare = make_boss("bare", Var::array());
    EXPECT_EQ(spawned.size(), 2u);
    // 400 ticks are about 6.7 s, far beyond the 1.2 s after which a boss with attacks would begin.
    step(400);
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(shots().empty());
    EXPECT_EQ(rec(bare).phase, 0);
}

TEST_F(BossTest, ShotsTurnSpeedUpAndAreSpentOnTouch) {
    EnemyKit& kit = registry->kit();
    player_at({1000, 1000});
    ShotOpts turning;
    turning.turn = 1.0;
    EnemyProjectile* t = EnemyProjectile::fire(kit, *world, {0, 0}, {1, 0}, 60.0, 4.0, turning);
    ShotOpts fast;
    fast.accel = 30.0;
    EnemyProjectile* a = EnemyProjectile::fire(kit, *world, {0, 50}, {1, 0}, 60.0, 4.0, fast);
    EXPECT_EQ(world->enemy_shots().size(), 2u);
    for (int i = 0; i < 60; ++i) {
        t->step(DT);
        a->step(DT);
    }
    // After 60 ticks, or 1 s, a turn of 1.0 has rotated the shot by 1 radian without changing its
    // speed, and an accel of 30 has raised 60 to 90.
    EXPECT_NEAR(t->vel.angle(), 1.0, 1e-9);
    EXPECT_NEAR(t->vel.length(), 60.0, 1e-9);
    EXPECT_NEAR(a->vel.length(), 90.0, 1e-9);

    // Closer than radius + 6: one hit, then gone, whatever the hero did with it.
    struct Case {
        double gap;
        bool hit;
    };
    // The limit here is 10 and it is strict: a gap of 9.99 hits, exactly 10.0 misses. The shot has
    // speed 0, so the gap stays as set.
    const Case cases[] = {{9.99, true}, {10.0, false}};
    for (const Case& c : cases) {
        world->hero.hits.clear();
        player_at({c.gap, 0});
        EnemyProjectile* s = EnemyProjectile::fire(kit, *world, {0, 0}, {0, 1}, 0.0, 4.0);
        s->step(DT);
        // The second step shows that a shot which has already hit does not hit again.
        s->step(DT);
        EXPECT_EQ(world->hero.hits.size(), c.hit ? 1u : 0u) << c.gap;
        EXPECT_EQ(s->spent(), c.hit) << c.gap;
        if (c.hit) {
            EXPECT_EQ(world->hero.hits[0].source, "enemy_proj");
        }
    }
    EXPECT_FALSE(live<SpellFx>().empty());  // the hit burst
    // Life runs out.
    EnemyProjectile* old = EnemyProjectile::fire(kit, *world, {500, 500}, {1, 0}, 10.0, 4.0);
    for (int i = 0; i < 301; ++i) old->step(DT);
    EXPECT_TRUE(old->spent());
}

// A spent shot is the next one fired: it flies, hits and lists itself like a
// newly made one; with the store of spares full the rest are freed as before.
TEST_F(BossTest, ASpentShotIsFiredAgainAsANewOne) {
    EnemyKit& kit = registry->kit();
    player_at({1000, 1000});
    // These options differ from the defaults so that any value surviving reuse shows up below,
    // where the reused shot is compared with a new one.
    ShotOpts odd;
    odd.radius = 7.0;
    odd.life = 0.05;
    odd.color = {0.2, 0.9, 0.3, 1.0};
    odd.accel = 30.0;
    odd.turn = 1.0;
    odd.sprite = "orb";
    EnemyProjectile* first = EnemyProjectile::fire(kit, *world, {0, 0}, {1, 0}, 60.0, 9.0, odd);
    // Four ticks are about 0.067 s, just past the life of 0.05 s.
    for (int i = 0; i < 4; ++i) first->step(DT);
    ASSERT_TRUE(first->spent());
    EXPECT_EQ(first->get_parent(), nullptr);
    EXPECT_TRUE(world->enemy_shots().empty());
    EXPECT_EQ(world->spare_shot_count(), 1u);

    EnemyProjectile* again = EnemyProjectile::fire(kit, *world, {0, 0}, {0, 1}, 90.0, 4.0);
    // The call above took the only spare, so this one has to make a new shot. That gives a true
    // reference for the comparisons.
    EnemyProjectile* fresh = EnemyProjectile::fire(kit, *world, {0, 0}, {0, 1}, 90.0, 4.0);
    EXPECT_EQ(again, first);
    EXPECT_NE(fresh, again);
    EXPECT_EQ(world->spare_shot_count(), 0u);
    EXPECT_FALSE(again->spent());
    EXPECT_EQ(again->get_parent(), world.get());
    EXPECT_NE(again->name(), fresh->name());
    ASSERT_EQ(world->enemy_shots().size(), 2u);
    EXPECT_EQ(world->enemy_shots()[0].get(), again);
    EXPECT_EQ(shots().size(), 2u);
    EXPECT_EQ(again->age, fresh->age);
    EXPECT_EQ(again->life, fresh->life);
    EXPECT_EQ(again->radius, fresh->radius);
    EXPECT_EQ(again->accel, fresh->accel);
    EXPECT_EQ(again->turn, fresh->turn);
    EXPECT_EQ(again->color, fresh->color);
    EXPECT_EQ(again->shape, fresh->shape);
    EXPECT_EQ(again->source, fresh->source);
    for (int i = 0; i < 30; ++i) {
        again->step(DT);
        fresh->step(DT);
    }
    EXPECT_EQ(again->position(), fresh->position());
    EXPECT_EQ(again->vel, fresh->vel);
    // Both reach the hero on the same tick.
    world->hero.hits.clear();
    // Places the hero 3 units ahead on the flight path, well inside the touching distance, so both
    // shots must hit on their next step.
    player_at(fresh->position() + Vec2{0.0, 3.0});
    again->step(DT);
    fresh->step(DT);
    ASSERT_EQ(world->hero.hits.size(), 2u);
    EXPECT_EQ(world->hero.hits[0].source, "enemy_proj");
    EXPECT_EQ(world->hero.hits[0].amount, world->hero.hits[1].amount);
    EXPECT_EQ(world->spare_shot_count(), 2u);

    player_at({1000, 1000});
    std::vector<EnemyProjectile*> many;
    // The <= fires one shot more than the store can hold. All are fired before any expires;
    // otherwise early ones would be reused and the store would never overflow.
    for (size_t i = 0; i <= WorldAPI::MAX_SPARE_SHOTS; ++i)
        many.push_back(EnemyProjectile::fire(kit, *world, {0, 0}, {1, 0}, 10.0, 1.0, odd));
    EXPECT_EQ(world->spare_shot_count(), 0u);
    // Ticks are the outer loop, so the shots age together and run out on the same tick, in firing
    // order. The last one therefore finds the store full.
    for (int i = 0; i < 4; ++i)
        for (EnemyProjectile* s : many) s->step(DT);
    EXPECT_EQ(world->spare_shot_count(), WorldAPI::MAX_SPARE_SHOTS);
    EXPECT_EQ(many.front()->get_parent(), nullptr);
    EXPECT_TRUE(many.back()->spent());
    // The surplus shot is queued for deletion rather than destroyed on the spot, so it can still
    // be read here.
    EXPECT_TRUE(many.back()->is_queued_for_deletion());
    EXPECT_TRUE(shots().empty());
    EXPECT_TRUE(world->enemy_shots().empty());
}

TEST_F(BossTest, AWarningOfNoTimeIsFullAndActsOnce) {
    int runs = 0;
    Telegraph* t = Telegraph::show_circle(*world, {0, 0}, 20.0, 0.0, [&] { ++runs; });
    // A duration of 0 must read as complete at once, before any step, and not as the result of 0
    // divided by 0.
    EXPECT_DOUBLE_EQ(t->progress(), 1.0);
    t->step(DT);
    t->step(DT);
    // Two steps past the end still run the action a single time.
    EXPECT_EQ(runs, 1);
    Telegraph* half = Telegraph::show_line(*world, {0, 0}, {0, 1}, 100, 10, 1.0);
    half->step(0.5);
    EXPECT_DOUBLE_EQ(half->progress(), 0.5);
    // A line warning is turned to face its direction: {0, 1} is a quarter turn.
    EXPECT_NEAR(half->rotation(), std::numbers::pi / 2, 1e-9);
}

}  // namespace
}  // namespace fw::testing
