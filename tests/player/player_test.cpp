/*
 * Runs a Player through a scene tree in steps of 1/60 s and compares its public fields, the
 * announcements on the event bus and the hits recorded by HeroWorld with worked-out numbers.
 * HeroTest supplies the shared events, game, stats, tree and spawn helpers, and PlayerTest adds a
 * text log of the announcements. Stat bases set on game->stats reach the hero through its queries
 * and its timers, so a test sets them around the spawn as its case needs. Tests with enemies call
 * make_world before they spawn the hero. The packaged-data test at the end builds its own game
 * objects instead and walks through the hero definitions under FW_SOURCE_ROOT.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "critters/critter.hpp"
#include "engine/input/input.hpp"
#include "engine/scene/resource_loader.hpp"
#include "monetize/ads.hpp"
#include "online/remote_flags.hpp"
#include "player/hero_fixture.hpp"
#include "player/player_scene.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw::test {
namespace {

// Handlers connected by log_events capture this fixture and write to its log, so they share one
// list across a whole test. Tests clear that list between phases and look at its front or back to
// check one announcement.
class PlayerTest : public HeroTest {
protected:
    // Options for the advert tests, with everything but the platform left at its default. With
    // them revive_with_ad brings the hero back inside the call, so the revive test can check the
    // result without running a tick.
    static Ads::Options linux_ads() {
        Ads::Options o;
        o.platform = "Linux";
        return o;
    }
    // The hero's announcements in order, with their numbers.
    void log_events() {
        // Each call connects another full set of handlers, so calling it twice without
        // disconnecting would log every announcement twice. Tests call it after the spawn, which
        // keeps the announcements of the set-up out of the log.
        events.player_damaged.connect(
            [this](double a, const std::string& s) { log.push_back("damaged " + fmt(a) + " " + s); });
        events.player_hp_changed.connect(
            [this](double hp, double mx) { log.push_back("hp " + fmt(hp) + "/" + fmt(mx)); });
        events.screen_shake.connect([this](double a, double d) { log.push_back("shake " + fmt(a) + " " + fmt(d)); });
        events.haptic_request.connect([this](const std::string& k) { log.push_back("haptic " + k); });
        events.player_healed.connect([this](double a) { log.push_back("healed " + fmt(a)); });
        events.player_died.connect([this] { log.push_back("died"); });
        events.revive_offered.connect([this] { log.push_back("offered"); });
        events.revived.connect([this] { log.push_back("revived"); });
        events.stats_changed.connect([this] { log.push_back("stats"); });
    }
    // The %g format drops trailing zeros and keeps six significant digits: 97.0 becomes "97" and
    // 0.15 stays "0.15". The expected strings in the tests depend on that.
    static std::string fmt(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    std::vector<std::string> log;
};

// --- Movement ----------------------------------------------------------------

TEST_F(PlayerTest, VelocityEasesTowardTheStickAndSlipsOnIce) {
    struct Case {
        double slip;
        double expected_vx;  // after one tick at move_speed 80
    };
    const Case cases[] = {
        {0.0, 80.0 * (1.0 - std::exp(-20.0 * DT))},
        {0.5, 80.0 * DT * 10.0 * 0.5},
        {0.9, 80.0 * DT * 10.0 * 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        Player& p = spawn();
        p.set_move_vector({3.0, 0.0});  // clamped to length 1
        EXPECT_DOUBLE_EQ(p.move_vector().x, 1.0);
        p.env_slip = c.slip;
        ticks(1);
        EXPECT_NEAR(p.velocity.x, c.expected_vx, 1e-9);
        EXPECT_NEAR(p.position().x, c.expected_vx * DT, 1e-9);
        // Each case needs a hero at rest at the origin, so the old one leaves the tree first. The
        // pointer is cleared because it no longer names a hero in the tree.
        tree.root()->remove_child(player_node);
        player_node = nullptr;
    }
}

// Sixty ticks at rate 20 leave a gap of 80 * exp(-20), under a millionth, so the hero counts as
// being at full speed. Release decays at rate 15: one tick leaves 80 * exp(-0.25), about 62.3.
// Facing must not fall back to zero with the stick, because aim uses it when no enemy is near.
TEST_F(PlayerTest, LettingGoStopsWithTheSlowerRateAndKeepsFacing) {
    Player& p = spawn();
    p.set_move_vector({0.0, -1.0});
    ticks(60);
    EXPECT_NEAR(p.velocity.y, -80.0, 1e-3);
    EXPECT_EQ(p.facing, Vec2(0.0, -1.0));
    p.set_move_vector({});
    ticks(1);
    EXPECT_NEAR(p.velocity.y, -80.0 * std::exp(-15.0 * DT), 1e-6);
    EXPECT_EQ(p.facing, Vec2(0.0, -1.0));
}

// A running dash sets the velocity outright, without the easing of normal movement, so the first
// tick already covers 320 / 60, about 5.33 px. The time left in the dash is itself a source of
// invulnerability: invuln_left is never set here, yet the hit of 50 takes nothing.
TEST_F(PlayerTest, DashMovesAtDashSpeedAndShieldsTheHero) {
    Player& p = spawn();
    p.dash_dir = {0.0, 1.0};
    p.dash_left = 0.25;
    EXPECT_TRUE(p.is_invulnerable());
    ticks(1);
    EXPECT_EQ(p.velocity, Vec2(0.0, 320.0));
    EXPECT_NEAR(p.position().y, 320.0 * DT, 1e-9);
    p.take_damage(DamageInfo::make(50.0, "slime"));
    EXPECT_EQ(p.hp, 100.0);
    // The dash of 0.25 s is 15 ticks and one has already run, so this leaves a tick to spare. The
    // exact zero afterwards shows that the countdown stops there and does not go negative.
    ticks(15);
    EXPECT_EQ(p.dash_left, 0.0);
    EXPECT_FALSE(p.is_invulnerable());
}

// Speed is the stat times the boost times the ground factor: 100 * 1.5 * 0.5 = 75. The boost
// counts only while its timer runs, so with speed_boost still at 1.5 but no time left the result
// is 100 * 0.5 = 50.
TEST_F(PlayerTest, SpeedFollowsBoostGroundAndPush) {
    Player& p = spawn();
    game->stats->set_base(Stat::MOVE_SPEED, 100.0);
    p.speed_boost = 1.5;
    p.speed_boost_left = 1.0;
    p.env_mul = 0.5;
    EXPECT_DOUBLE_EQ(p.speed(), 75.0);
    p.speed_boost_left = 0.0;
    EXPECT_DOUBLE_EQ(p.speed(), 50.0);
    // With no stick input the push alone moves the hero, by 30 / 60 = 0.5 px in one tick. It is
    // not eased in as walking is.
    p.env_push = {30.0, 0.0};
    ticks(1);
    EXPECT_NEAR(p.position().x, 30.0 * DT, 1e-9);
}

TEST_F(PlayerTest, ReadsMovementAndSkillActions) {
    Input input;
    // The input bindings define these with their keys; the hero only reads them.
    for (const char* action : {"move_up", "move_down", "move_left", "move_right", "skill"})
        input.map().add_action(action);
    PlayerServices s = services();
    s.input = &input;
    Player& p = spawn_with(s);
    int used = 0;
    events.skill_used.connect([&](const std::string&) { ++used; });

    // Up is negative y. Two keys held together would give a vector of length 1.41, so it is scaled
    // back to 1 and a diagonal is no faster than a straight line.
    input.action_press("move_right");
    input.action_press("move_up");
    const Vec2 d = p.move_vector();
    EXPECT_NEAR(d.length(), 1.0, 1e-9);
    EXPECT_GT(d.x, 0.0);
    EXPECT_LT(d.y, 0.0);

    // The touch stick wins over the keys.
    p.set_move_vector({-0.5, 0.0});
    EXPECT_EQ(p.move_vector(), Vec2(-0.5, 0.0));

    // Press and release both fall before the tick, yet the skill must still fire: the hero reacts
    // to the press edge, not to the key being down. The edge lasts until end_tick, after which
    // another tick must not use the skill again.
    input.action_press("skill");
    input.action_release("skill");
    ticks(1);
    EXPECT_EQ(used, 1);
    input.end_tick();
    ticks(1);
    EXPECT_EQ(used, 1);
}

// Pausing has to freeze the countdowns as well as the movement. Otherwise a cooldown could be
// waited out, or the immunity after a hit lost, while the game stands still.
TEST_F(PlayerTest, OutsideTheRunningStateNothingMovesOrCountsDown) {
    Player& p = spawn();
    p.set_move_vector({1.0, 0.0});
    p.skill_cd_left = 2.0;
    p.iframes_left = 0.5;
    game->pause();
    ticks(10);
    EXPECT_EQ(p.position(), Vec2{});
    EXPECT_EQ(p.skill_cd_left, 2.0);
    EXPECT_EQ(p.iframes_left, 0.5);
}

// With no enemy in range the aim copies the facing. Enemy 1 at 300 px is too far, so enemy 2 at
// 100 px sets the aim. The tolerance is needed because the stick has moved the hero down by about
// 1 px, which tilts the direction very slightly.
TEST_F(PlayerTest, AimsAtTheNearestEnemyInRange) {
    HeroWorld& w = make_world();
    Player& p = spawn();
    p.set_move_vector({0.0, 1.0});
    ticks(1);
    EXPECT_EQ(p.aim, p.facing);
    w.place(1, {0.0, -300.0});  // out of range
    w.place(2, {-100.0, 0.0});
    ticks(1);
    EXPECT_NEAR(p.aim.x, -1.0, 1e-3);
}

// --- Damage intake -------------------------------------------------------------

TEST_F(PlayerTest, ArmourLeavesAtLeastOneAndAnnouncesInOrder) {
    struct Case {
        double hit;
        double armour;
        double lost;
    };
    for (const Case& c : {Case{3.0, 5.0, 1.0}, Case{20.0, 5.0, 15.0}, Case{7.0, 0.0, 7.0}}) {
        SCOPED_TRACE(c.hit);
        game->stats->set_base(Stat::ARMOR, c.armour);
        Player& p = spawn();
        // Cleared after the stat change and the spawn, so the comparison sees nothing but the
        // hit's own announcements.
        log.clear();
        log_events();
        p.take_damage(DamageInfo::make(c.hit, "slime"));
        EXPECT_EQ(p.hp, 100.0 - c.lost);
        EXPECT_EQ(p.iframes_left, Player::IFRAMES);
        const std::vector<std::string> want = {"damaged " + fmt(c.lost) + " slime",
                                               "hp " + fmt(100.0 - c.lost) + "/100", "shake 3 0.15", "haptic hit"};
        EXPECT_EQ(log, want);
        // The next pass connects its handlers again. Without this, each announcement of a hit
        // would be logged once more per pass and the comparison would fail.
        events.player_damaged.disconnect_all();
        events.player_hp_changed.disconnect_all();
        events.screen_shake.disconnect_all();
        events.haptic_request.disconnect_all();
        tree.root()->remove_child(player_node);
        player_node = nullptr;
    }
}

// The second hit comes in the same tick as the first and is dropped whole. After 37 ticks, about
// 0.617 s, the 0.6 s have passed and the third hit counts.
TEST_F(PlayerTest, ImmunityFramesSwallowTheNextHitUntilTheyRunOut) {
    Player& p = spawn();
    p.take_damage(DamageInfo::make(10.0));
    p.take_damage(DamageInfo::make(10.0));
    EXPECT_EQ(p.hp, 90.0);
    ticks(37);  // a little over 0.6 s
    p.take_damage(DamageInfo::make(10.0));
    EXPECT_EQ(p.hp, 80.0);
}

// Enemy 1 at 30 px is struck back and enemy 2 at 60 px is not, so the reflect radius lies between
// them. The order of the reductions matters: 20 is quartered to 5, the shield takes 2, and 3 reach
// the hit points. With the shield first, (20 - 2) / 4 would cost 4.5.
TEST_F(PlayerTest, ReflectStrikesCloseEnemiesAndQuartersTheHit) {
    HeroWorld& w = make_world();
    w.place(1, {30.0, 0.0});
    w.place(2, {60.0, 0.0});
    Player& p = spawn();
    p.reflect_left = 1.0;
    p.shield = 2.0;
    p.take_damage(DamageInfo::make(20.0, "slime"));
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].id, 1);
    EXPECT_EQ(w.hits[0].info.amount, 45.0);
    EXPECT_EQ(w.hits[0].info.source, "reflect");
    EXPECT_EQ(w.hits[0].info.knockback, 0.0);
    // 20 -> 5 by reflect, then 2 of it into the shield.
    EXPECT_EQ(p.shield, 0.0);
    EXPECT_EQ(p.hp, 97.0);
}

// The shield drops from 30 to 18 and nothing gets through, so the hit grants no immunity and
// announces nothing. A following hit in the same tick would therefore still count.
TEST_F(PlayerTest, AShieldThatSwallowsTheHitLeavesNoTrace) {
    Player& p = spawn();
    p.shield = 30.0;
    log_events();
    p.take_damage(DamageInfo::make(12.0));
    EXPECT_EQ(p.shield, 18.0);
    EXPECT_EQ(p.hp, 100.0);
    EXPECT_EQ(p.iframes_left, 0.0);
    EXPECT_TRUE(log.empty());
}

// A dodge chance of 1 avoids every hit. The last hit lands in the same tick as the two dodged
// ones, which it could not do if a dodge had started immunity frames.
TEST_F(PlayerTest, ADodgeGivesNoInvulnerability) {
    game->stats->set_base(Stat::DODGE, 1.0);
    Player& p = spawn();
    log_events();
    p.take_damage(DamageInfo::make(10.0));
    p.take_damage(DamageInfo::make(10.0));
    EXPECT_EQ(p.hp, 100.0);
    EXPECT_EQ(p.iframes_left, 0.0);
    EXPECT_TRUE(log.empty());
    // Changed only after the log was checked, since a stat change is itself announced and would
    // put a line in it.
    game->stats->set_base(Stat::DODGE, 0.0);
    p.take_damage(DamageInfo::make(10.0));
    EXPECT_EQ(p.hp, 90.0);
}

// --- Death and revives -----------------------------------------------------------

TEST_F(PlayerTest, StatReviveThenAdvertOfferThenDeath) {
    RemoteFlags flags;
    Ads ads(events, flags, linux_ads());
    HeroWorld& w = make_world();
    w.place(5, {150.0, 0.0});
    w.place(6, {250.0, 0.0});
    game->stats->set_base(Stat::REVIVES, 1.0);
    PlayerServices s = services();
    s.ads = &ads;
    Player& p = spawn_with(s);
    log_events();

    p.take_damage(DamageInfo::make(500.0));
    EXPECT_FALSE(p.dead);
    EXPECT_EQ(p.revives_used, 1);
    EXPECT_EQ(p.hp, 50.0);
    EXPECT_EQ(p.invuln_left, 2.0);
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].id, 5);
    EXPECT_EQ(w.hits[0].info.amount, 99999.0);
    EXPECT_EQ(w.hits[0].info.source, "revive");
    EXPECT_EQ(w.hits[0].info.knockback, 200.0);
    EXPECT_EQ(log.back(), "revived");

    ticks(130);  // past the revive invulnerability
    log.clear();
    // While the offer stands the hero already counts as dead, and awaiting_revive tells this state
    // from the final one. The "died" announcement is held back until the offer is declined.
    p.take_damage(DamageInfo::make(500.0));
    EXPECT_TRUE(p.dead);
    EXPECT_TRUE(p.awaiting_revive);
    EXPECT_EQ(log.back(), "offered");
    // A dead hero takes no hits and heals nothing.
    p.heal(10.0);
    EXPECT_EQ(log.back(), "offered");

    p.revive_with_ad();
    EXPECT_FALSE(p.dead);
    EXPECT_TRUE(p.ad_revived);
    EXPECT_EQ(p.hp, 50.0);

    // The advert revive also protects the hero for a while, so the test waits as long as before;
    // otherwise the next hit would be swallowed.
    ticks(130);
    log.clear();
    p.take_damage(DamageInfo::make(500.0));
    EXPECT_TRUE(p.dead);
    EXPECT_FALSE(p.awaiting_revive);
    EXPECT_EQ(log.back(), "died");
    EXPECT_EQ(std::count(log.begin(), log.end(), "offered"), 0);
}

// Ten seconds are 600 ticks. The offer must stand after 599 and be gone after 601, which leaves
// one tick of slack for rounding in the countdown. Running out has the effect of a refusal: the
// hero stays dead and "died" is announced then.
TEST_F(PlayerTest, AnUnansweredOfferDeclinesAfterTenSeconds) {
    RemoteFlags flags;
    Ads ads(events, flags, linux_ads());
    PlayerServices s = services();
    s.ads = &ads;
    Player& p = spawn_with(s);
    log_events();
    p.take_damage(DamageInfo::make(500.0));
    ASSERT_TRUE(p.awaiting_revive);
    ticks(599);
    EXPECT_TRUE(p.awaiting_revive);
    ticks(2);
    EXPECT_FALSE(p.awaiting_revive);
    EXPECT_TRUE(p.dead);
    EXPECT_EQ(log.back(), "died");
}

// An advert service is present but switched off by its flag, so no offer may be made and death is
// announced within the hit itself. The hit points stop at 0 although the hit was 500.
TEST_F(PlayerTest, WithoutAnAdvertTheHeroDiesAtOnce) {
    RemoteFlags flags;
    flags.set(RemoteFlags::ADS, false);
    Ads ads(events, flags, linux_ads());
    PlayerServices s = services();
    s.ads = &ads;
    Player& p = spawn_with(s);
    log_events();
    p.take_damage(DamageInfo::make(500.0));
    EXPECT_TRUE(p.dead);
    EXPECT_FALSE(p.awaiting_revive);
    EXPECT_EQ(p.hp, 0.0);
    EXPECT_EQ(log.back(), "died");
}

// --- Hit points ------------------------------------------------------------------

TEST_F(PlayerTest, MaxHpFollowsItsStat) {
    Player& p = spawn();
    p.hp = 60.0;
    log_events();
    game->stats->set_source("ring", Var::array({stat_mod(Stat::MAX_HP, "add", 20.0)}));
    EXPECT_EQ(p.max_hp, 120.0);
    EXPECT_EQ(p.hp, 80.0);
    // The same source name replaces the earlier modifier instead of adding to it, so the maximum
    // is 100 - 50 = 50 and not 70.
    game->stats->set_source("ring", Var::array({stat_mod(Stat::MAX_HP, "add", -50.0)}));
    EXPECT_EQ(p.max_hp, 50.0);
    EXPECT_EQ(p.hp, 50.0);
    // A change elsewhere only says the stats changed.
    game->stats->set_base(Stat::LUCK, 3.0);
    const std::vector<std::string> want = {"hp 80/120", "stats", "hp 50/50", "stats", "stats"};
    EXPECT_EQ(log, want);
}

// The announced amount is what was really gained: from 95 a heal of 10 reports 5, and at full
// health nothing is reported.
TEST_F(PlayerTest, HealingAndRegenerationInWholePoints) {
    Player& p = spawn();
    log_events();
    p.heal(5.0);  // at full
    EXPECT_TRUE(log.empty());
    p.hp = 95.0;
    p.heal(10.0);
    EXPECT_EQ(p.hp, 100.0);
    EXPECT_EQ(log.front(), "healed 5");

    p.hp = 90.0;
    // At 1.5 points a second each tick gathers 0.025. Fractions are held back until they make a
    // whole point, and the rest carries over, so no regeneration is lost between points.
    game->stats->set_base(Stat::HP_REGEN, 1.5);
    ticks(30);  // 0.75 gathered
    EXPECT_EQ(p.hp, 90.0);
    ticks(20);  // 1.25: one whole point, 0.25 kept
    EXPECT_EQ(p.hp, 91.0);
    ticks(40);  // 0.25 + 1.0
    EXPECT_EQ(p.hp, 92.0);
}

// --- Skill, spells, ultimate -------------------------------------------------------

TEST_F(PlayerTest, BlankHeroSkillHitsAroundAndReadiesOnce) {
    HeroWorld& w = make_world();
    w.place(1, {70.0, 0.0});
    w.place(2, {90.0, 0.0});
    game->stats->set_base(Stat::SKILL_CD, 0.5);
    Player& p = spawn();
    int ready = 0;
    events.skill_ready.connect([&](const std::string& id) {
        EXPECT_EQ(id, "tester");
        ++ready;
    });
    p.use_skill();
    EXPECT_EQ(p.skill_cd_left, 7.5);
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].info.amount, 20.0);
    p.use_skill();  // cooling down
    EXPECT_EQ(w.hits.size(), 1u);
    // 7.5 s are 450 ticks: ready on the 450th, not one later.
    ticks(449);
    EXPECT_EQ(ready, 0);
    ticks(1);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(p.skill_cd_left, 0.0);
    ticks(60);
    EXPECT_EQ(ready, 1);
    p.use_skill();
    EXPECT_EQ(w.hits.size(), 2u);
}

// Stands in for the effect interpreter: it counts the calls and changes nothing on the hero, so
// cooldowns and charge seen in the test come from Player alone.
class CountingCaster : public SpellCaster {
public:
    void cast(Player&, const Var&) override { ++casts; }
    int casts = 0;
};

// A record with effects can be cast only through a SpellCaster. Without one, the skill, the spell
// and the ultimate must each refuse before they touch a cooldown, the charge or an announcement.
// With one, the same three calls each reach the caster once, which gives the count of 3.
TEST_F(PlayerTest, AnEffectListWithoutTheInterpreterStartsNoCooldownAndSpendsNothing) {
    const Var effects = Var::array({Var::dict({{"type", "haste"}, {"mult", 1.6}})});
    const Var skill = Var::dict({{"id", "zoom"}, {"cooldown", 12}, {"effects", effects}});
    const Var spell = Var::dict({{"id", "spark"}, {"cooldown", 5}, {"effects", effects}});
    const Var ult = Var::dict({{"id", "big"}, {"charge", 3}, {"effects", effects}});
    for (const bool with_interpreter : {false, true}) {
        SCOPED_TRACE(with_interpreter);
        CountingCaster caster;
        PlayerServices s = services();
        if (with_interpreter) s.spells = &caster;
        if (player_node) tree.root()->remove_child(player_node);
        Player& p = spawn_with(s, Var::dict({{"id", "tester"}, {"skill", skill}}));
        p.set_spells(Var::array({spell}), ult);
        p.ultimate_charge = 3.0;
        int used = 0, cooling = 0;
        Connection c1 = events.skill_used.connect([&](const std::string&) { ++used; });
        Connection c2 = events.skill_cooldown.connect([&](double, double) { ++cooling; });

        p.use_skill();
        EXPECT_EQ(p.cast_spell(0), with_interpreter);
        EXPECT_EQ(p.cast_ultimate(), with_interpreter);
        ticks(1);
        EXPECT_EQ(caster.casts, with_interpreter ? 3 : 0);
        EXPECT_EQ(used, with_interpreter ? 1 : 0);
        EXPECT_EQ(cooling, with_interpreter ? 1 : 0);
        EXPECT_EQ(p.skill_cd_left > 0.0, with_interpreter);
        EXPECT_EQ(p.spell_cd_left[0] > 0.0, with_interpreter);
        EXPECT_EQ(p.ultimate_charge, with_interpreter ? 0.0 : 3.0);
        // These handlers refer to counters local to this pass, while the event bus lives on into
        // the next. Left connected, they would write to variables that no longer exist.
        c1.disconnect();
        c2.disconnect();
    }
}

// The hit has no source and 5 points of damage, so two that land cost 10. Protection must hold
// through tick 35 and end on tick 36, because a rounding remainder in the countdown would
// otherwise swallow a hit that is due to count.
TEST_F(PlayerTest, PostHitInvulnerabilityEndsOnItsTick) {
    Player& p = spawn();
    DamageInfo hit;
    hit.amount = 5.0;
    p.take_damage(hit);
    // 0.6 s are 36 ticks.
    ticks(35);
    EXPECT_TRUE(p.is_invulnerable());
    ticks(1);
    EXPECT_FALSE(p.is_invulnerable());
    p.take_damage(hit);
    EXPECT_EQ(p.hp, p.max_hp - 10.0);
}

// A loadout keeps the first three spells and drops the fourth. SKILL_CD scales spell cooldowns as
// well: 4 * 2 = 8, and for the record without a cooldown a default of 10 gives 20. Slots outside
// the list, below zero or still cooling return false.
TEST_F(PlayerTest, SpellSlotsAndTheirCooldowns) {
    game->stats->set_base(Stat::SKILL_CD, 2.0);
    Player& p = spawn();
    p.set_spells(Var::array({Var::dict({{"id", "haste"}, {"cooldown", 4}}), Var::dict({{"id", "curl"}}),
                             Var::dict({{"id", "a"}}), Var::dict({{"id", "b"}})}));
    EXPECT_EQ(p.spells.size(), 3u);
    p.set_spells(Var::array({Var::dict({{"id", "haste"}, {"cooldown", 4}}), Var::dict({{"id", "curl"}})}));
    EXPECT_FALSE(p.cast_spell(2));
    EXPECT_FALSE(p.cast_spell(-1));
    EXPECT_TRUE(p.cast_spell(0));
    EXPECT_EQ(p.spell_cd_left[0], 8.0);
    EXPECT_EQ(p.speed_boost_left, 3.0);
    EXPECT_FALSE(p.cast_spell(0));
    EXPECT_TRUE(p.cast_spell(1));
    EXPECT_EQ(p.spell_cd_left[1], 20.0);
}

// Each kill adds 1 charge and the total stops at the cost, so five kills against a cost of 3 leave
// 3 and a ratio of exactly 1. A cast takes the charge back to 0. A hero without an ultimate cannot
// cast however many kills are announced.
TEST_F(PlayerTest, UltimateChargesFromKillsUpToItsCost) {
    Player& p = spawn();
    p.set_spells(Var::array(), Var::dict({{"id", "ultimate_clear"}, {"charge", 3}}));
    EXPECT_EQ(p.ultimate_cost, 3.0);
    EXPECT_FALSE(p.cast_ultimate());
    for (int i = 0; i < 5; ++i) events.enemy_killed.emit(i + 1, "slime", Vec2{}, "pebble");
    EXPECT_EQ(p.ultimate_charge, 3.0);
    EXPECT_EQ(p.ultimate_ratio(), 1.0);
    double shake = 0.0;
    events.screen_shake.connect([&](double a, double) { shake = a; });
    EXPECT_TRUE(p.cast_ultimate());
    EXPECT_EQ(p.ultimate_charge, 0.0);
    EXPECT_EQ(shake, 8.0);

    Player& none = spawn();  // a second hero without an ultimate
    for (int i = 0; i < 200; ++i) events.enemy_killed.emit(i + 1, "slime", Vec2{}, "pebble");
    EXPECT_FALSE(none.cast_ultimate());
}

// --- Loadout and registration -------------------------------------------------------

TEST_F(PlayerTest, StartWeaponThenLevelsAndEvolution) {
    std::vector<std::string> got;
    events.weapon_added.connect([&](const std::string& id, int64_t l) { got.push_back(id + " " + std::to_string(l)); });
    events.weapon_leveled.connect(
        [&](const std::string& id, int64_t l) { got.push_back(id + " " + std::to_string(l)); });
    Player& p = spawn(Var::dict({{"id", "tester"}, {"start_weapon", "pebble"}}));
    ASSERT_EQ(p.weapons.count("pebble"), 1u);
    WeaponBehavior* w = p.weapons["pebble"];
    EXPECT_EQ(w->get_parent(), &p);
    p.add_weapon("pebble");
    p.add_weapon("no_such_weapon");
    EXPECT_EQ(got, (std::vector<std::string>{"pebble 1", "pebble 2"}));
    EXPECT_EQ(w->level(), 2);

    EXPECT_TRUE(p.evolve_weapon("pebble", data->weapon("boulder")));
    EXPECT_EQ(p.weapons.count("pebble"), 0u);
    EXPECT_EQ(p.weapons.at("boulder"), w);
    EXPECT_EQ(w->id(), "boulder");
    EXPECT_FALSE(p.evolve_weapon("pebble", data->weapon("boulder")));
}

// Evolution normally renames the base weapon's object, but the second time the result is already
// carried. The existing boulder must then be kept and the pebble object dropped, or two objects
// would fire as one weapon. Both the hero's list and the run's list have to agree on the count.
TEST_F(PlayerTest, EvolvingTheSameBaseWeaponTwiceLeavesOneWeaponObject) {
    data->defs["trinkets"].put(from_dict<TrinketDef>(Var::dict({{"id", "sling"}, {"max_level", 1}})));
    data->defs["evolutions"].put(from_dict<EvolutionDef>(
        Var::dict({{"id", "evo"}, {"weapon", "pebble"}, {"trinket", "sling"}, {"result_weapon", "boulder"}})));
    Player& p = spawn();
    // Weapon children still in play (queued ones only until the frame ends).
    auto weapon_objects = [&](bool with_queued = false) {
        int n = 0;
        for (size_t i = 0; i < p.get_child_count(); ++i) {
            Node* c = p.get_child(i);
            // The cast filters out children that are not weapons. Queued objects are skipped by
            // default because a deletion takes effect only when the frame ends.
            if (dynamic_cast<WeaponBehavior*>(c) && (with_queued || !c->is_queued_for_deletion())) ++n;
        }
        return n;
    };
    auto pebble_to_max = [&] {
        for (int i = 0; i < 8; ++i) game->grant("weapon", "pebble");
    };
    pebble_to_max();
    game->grant("trinket", "sling");
    game->evolve("pebble");
    ASSERT_EQ(p.weapons.count("boulder"), 1u);
    WeaponBehavior* boulder = p.weapons.at("boulder");

    // The base weapon comes back (from loot) and evolves again.
    pebble_to_max();
    EXPECT_EQ(p.weapons.size(), 2u);
    EXPECT_EQ(weapon_objects(), 2);
    game->evolve("pebble");
    EXPECT_EQ(p.weapons.size(), 1u);
    EXPECT_EQ(p.weapons.at("boulder"), boulder);
    EXPECT_EQ(weapon_objects(), 1);
    // Running one frame carries out the queued deletion. Counting queued objects too then proves
    // that the dropped pebble has really left the tree and is not merely marked.
    tree.frame(DT, DT);
    EXPECT_EQ(weapon_objects(true), 1);
    EXPECT_EQ(game->weapons.size(), 1u);

    // A weapon the hero carries is levelled, never added twice.
    game->grant("weapon", "pebble");
    game->grant("weapon", "pebble");
    EXPECT_EQ(weapon_objects(), 2);
    EXPECT_EQ(p.weapons.at("pebble")->level(), 2);
}

// The unknown id "nope" is skipped and takes no place, so ant, beetle and moth fill the three
// places and gnat is turned away without an announcement.
TEST_F(PlayerTest, CrittersUpToThreeAsChildren) {
    std::vector<std::string> got;
    events.critter_added.connect([&](const std::string& id) { got.push_back(id); });
    Player& p = spawn();
    for (const char* id : {"ant", "nope", "beetle", "moth", "gnat"}) p.add_critter(id);
    EXPECT_EQ(got, (std::vector<std::string>{"ant", "beetle", "moth"}));
    ASSERT_EQ(p.critters.size(), 3u);
    EXPECT_EQ(p.critters[0]->get_parent(), &p);
}

// Game must reach the hero in several ways: as a player, under key 1 in its player list, and as
// the hero through which grants are passed on. All of them have to be empty once the node leaves
// the tree, or the run would keep pointing at a hero that is gone.
TEST_F(PlayerTest, SetupRegistersTheHeroWithTheRunAndLeavingClearsIt) {
    Player* seen = nullptr;
    events.player_spawned.connect([&](Player* pl) { seen = pl; });
    Player& p = spawn();
    EXPECT_EQ(seen, &p);
    EXPECT_EQ(game->player(), &p);
    EXPECT_EQ(game->players.at(1).get(), &p);
    ASSERT_NE(game->hero(), nullptr);
    game->grant("critter", "ant");
    EXPECT_EQ(p.critters.size(), 1u);

    tree.root()->remove_child(player_node);
    player_node = nullptr;
    EXPECT_EQ(game->player(), nullptr);
    EXPECT_EQ(game->hero(), nullptr);
    EXPECT_EQ(game->players.count(1), 0u);
}

TEST_F(PlayerTest, ThePackagedSceneBuildsAPlayer) {
    ResourceLoader loader;
    // Loading in the same call lets the test check the node right away, without waiting for a
    // background load.
    loader.set_force_synchronous(true);
    ASSERT_TRUE(register_player_scene(loader, services()));
    std::unique_ptr<Node> node = loader.load(PLAYER_SCENE);
    ASSERT_NE(dynamic_cast<Player*>(node.get()), nullptr);
}

}  // namespace
}  // namespace fw::test

namespace fw::test {
namespace {

// Checks the game's own definitions instead of invented ones: every hero must set up with its
// start weapon and the maximum its record gives, or 100 where it gives none. Critters are added up
// to Game::MAX_CRITTERS; a broken record among the first ones shows up as a count that is too low.
TEST(PlayerPackaged, EveryHeroStartsWithItsWeaponAndEveryCritterLoads) {
    set_log_echo(false);
    Files files(FW_SOURCE_ROOT, std::filesystem::path(::testing::TempDir()) / "fw_player_packaged");
    Data data(files);
    Events events;
    SceneTree tree;
    PlainStats progression;
    Game game(events, tree, progression, nullptr, &data);
    Rng rng(3);
    // Without this, a failed or empty load would let the loop below pass without checking a single
    // hero.
    ASSERT_FALSE(data.ids("heroes").empty());
    for (const std::string& id : data.ids("heroes")) {
        SCOPED_TRACE(id);
        game.start_run(id);
        Player* p = tree.root()->add_child(std::make_unique<Player>(PlayerServices(events, game, rng)));
        auto hero = data.hero(id);
        // The bases go in before setup, so that the hero starts with its own numbers and the
        // maximum compared below is that of its record.
        game.stats->set_bases(hero->base_stats);
        p->setup(hero, game.stats);
        EXPECT_EQ(p->max_hp, hero->base_stats.get("max_hp").as_real(100.0));
        ASSERT_EQ(p->weapons.size(), 1u);
        EXPECT_EQ(p->weapons.begin()->first, hero->start_weapon);
        for (const std::string& c : data.ids("critters")) p->add_critter(c);
        EXPECT_EQ(p->critters.size(),
                  static_cast<size_t>(std::min<int>(Game::MAX_CRITTERS, data.ids("critters").size())));
        // Leaving the tree takes the hero out of the run, so the next one registers on its own.
        tree.root()->remove_child(p);
    }
    set_log_echo(true);
}

}  // namespace
}  // namespace fw::test
