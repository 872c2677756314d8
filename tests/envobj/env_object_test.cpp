// The kinds of environment object at work on one machine: who they touch,
// when, and how often.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/scene/point_light_2d.hpp"
#include "envobj/env_fixture.hpp"

namespace fw {
namespace {

using test::EnvMachine;
using test::EnvTest;

constexpr double DT = EnvMachine::DT;

// Rounds to the nearest tick instead of truncating, so a quotient a hair below a whole number
// loses no tick: 0.9 s gives 54. A time between ticks is rounded too, 0.17 s being 10.2 and so 10
// ticks.
int ticks_for(double seconds) {
    return static_cast<int>(std::lround(seconds / DT));
}

// --- The hero inside, or just outside --------------------------------------------

struct HeroCase {
    const char* name;
    const char* record;
    // What the hero shows after one tick inside; `inside` false checks the
    // hero just outside the radius shows nothing.
    std::function<bool(const Player&)> changed;
};

// Runs each record twice, and the same predicate must hold inside and fail outside. The wind at
// angle 90 with force 70 should push by (0, 70); its cosine is not exactly zero in floating point,
// hence the tolerance. The bounce sends the hero along +x, away from the centre, while quicksand
// pulls towards it, so its push has a negative x.
TEST_F(EnvTest, KindsActOnTheHeroOnlyInside) {
    const HeroCase cases[] = {
        {"speed pad", R"({"id":"pad","effect":"speed_pad","cooldown":4,"params":{"mul":1.6,"time":3}})",
         [](const Player& p) { return p.speed_boost == 1.6 && p.speed_boost_left == 3.0; }},
        {"slow", R"({"id":"mud_puddle","effect":"slow","params":{"mul":0.55}})",
         [](const Player& p) { return p.env_mul == 0.55; }},
        {"hide", R"({"id":"grass","effect":"slow","params":{"mul":0.8,"hide":true}})",
         [](const Player& p) { return p.env_hidden && p.env_mul == 0.8; }},
        {"ice", R"({"id":"ice","effect":"ice"})", [](const Player& p) { return p.env_slip == 0.85; }},
        {"push", R"({"id":"wind","effect":"push","params":{"angle":90,"force":70}})",
         [](const Player& p) { return std::abs(p.env_push.y - 70.0) < 1e-9 && std::abs(p.env_push.x) < 1e-9; }},
        {"bounce", R"({"id":"bounce","effect":"bounce","cooldown":2})",
         [](const Player& p) { return p.dash_left == 0.5 && p.iframes_left == 0.8 && p.dash_dir.x == 1.0; }},
        {"shield", R"({"id":"totem","effect":"shield","cooldown":25})",
         [](const Player& p) { return p.shield == 25.0; }},
        {"quicksand", R"({"id":"sand","effect":"quicksand","radius":30})",
         [](const Player& p) { return p.env_push.x < 0.0 && p.env_mul == 0.75; }},
    };
    for (const HeroCase& c : cases) {
        for (const bool inside : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inside ? " inside" : " outside"));
            // A fresh machine for each run keeps a boost or shield from an earlier one out of the
            // check.
            EnvMachine m(folder);
            m.defs({c.record});
            EnvObject* o = m.service->spawn(m.service->defs().front()->id, {0, 0});
            ASSERT_NE(o, nullptr);
            // Just inside or just outside the radius, to the object's right.
            m.hero->set_position({inside ? o->r - 1.0 : o->r + 1.0, 0.0});
            m.ticks(1);
            EXPECT_EQ(c.changed(*m.hero), inside);
        }
    }
}

// --- Enemies: only on the simulating machine, only when the record says so -----------

struct EnemyCase {
    const char* name;
    const char* record;
    // True for the clock and the turret, whose effect on enemies must show with the flag off as
    // well.
    bool regardless;  // touches enemies without affects_enemies
    double enemy_at;  // distance of the enemy from the centre
    std::function<bool(const test::EnvWorld&)> touched;
};

// Tries each kind in all four combinations of host or client and flag on or off. The expected
// result is host && (affects || regardless): a client never touches an enemy, and on the host the
// slow record needs the flag while the turret fires without it.
TEST_F(EnvTest, EnemiesAreTouchedOnlyOnTheHostAndWhenTheRecordAsks) {
    const EnemyCase cases[] = {
        {"slow", R"({"id":"bramble","effect":"slow","params":{"mul":0.6,"dps":4}})", false, 5,
         [](const test::EnvWorld& w) { return w.has_status(7, "slow") && w.hits_on(7) > 0; }},
        {"push", R"({"id":"wind","effect":"push"})", false, 5,
         [](const test::EnvWorld& w) { return !w.pushes.empty(); }},
        {"cage", R"({"id":"cage","effect":"cage","cooldown":12})", false, 5,
         [](const test::EnvWorld& w) { return w.has_status(7, "stun"); }},
        {"spores", R"({"id":"spores","effect":"spores"})", false, 5,
         [](const test::EnvWorld& w) { return w.has_status(7, "poison"); }},
        {"quicksand", R"({"id":"sand","effect":"quicksand"})", false, 5,
         [](const test::EnvWorld& w) { return !w.pushes.empty(); }},
        {"clock", R"({"id":"clock","effect":"clock","cooldown":40})", true, 3900,
         [](const test::EnvWorld& w) { return w.has_status(7, "slow") && !w.has_status(8, "slow"); }},
        {"turret", R"({"id":"turret","effect":"turret"})", true, 100,
         [](const test::EnvWorld& w) { return !w.shots.empty(); }},
    };
    for (const EnemyCase& c : cases) {
        for (const bool host : {true, false}) {
            for (const bool affects : {true, false}) {
                SCOPED_TRACE(std::string(c.name) + (host ? " host" : " client") + (affects ? " affects" : ""));
                EnvMachine m(folder, host ? "solo" : "coop", host);
                Var rec = *Var::parse(c.record);
                // Written into the parsed record before finish, so the flag goes through the same
                // loading path as the other fields. Setting false explicitly also keeps the test
                // independent of the default.
                rec["affects_enemies"] = affects;
                auto def = from_dict<EnvObjectDef>(rec);
                ASSERT_TRUE(def->finish());
                m.service->set_defs({def});
                ASSERT_NE(m.service->spawn(def->id, {0, 0}), nullptr);
                // The distance varies by case: 5 is on top of the object, 100 gives the turret
                // something to aim at, and 3900 is far out but still within the clock's reach.
                m.world->place(7, {c.enemy_at, 0});
                m.world->place(8, {4100, 0});  // beyond the clock's reach
                // The hero stands on the object (the clock needs a player near).
                m.ticks(ticks_for(1.0));
                EXPECT_EQ(c.touched(*m.world), host && (affects || c.regardless));
            }
        }
    }
}

// --- Cycles -------------------------------------------------------------------------

constexpr const char* SPIKES =
    R"({"id":"spike_trap","effect":"spikes","cooldown":3.5,"telegraph":0.8,"affects_enemies":true,
        "params":{"pdmg":8,"active":0.6}})";

// Uid 1 shifts the clock by 0.37 s: with a 3.5 s cycle, 0.6 s active and a
// 0.8 s warning, the first warning starts at t = 1.73, the first active
// window is t in [2.53, 3.13), the second [6.03, 6.63).
TEST_F(EnvTest, CycleHurtsOncePerCycleAlsoOnALateStepIn) {
    EnvMachine m(folder);
    m.defs({SPIKES});
    EnvObject* o = m.service->spawn("spike_trap", {0, 0});
    // The timetable above holds for uid 1 only. The active window closes the 3.5 s cycle, so it
    // starts at 3.5 - 0.6 - 0.37 = 2.53, and the warning starts 0.8 s earlier at 1.73.
    ASSERT_EQ(o->uid, 1);
    m.ticks(ticks_for(1.5));
    EXPECT_EQ(o->phase(), EnvObject::IDLE);
    // Brings the clock from 1.5 s to 2.3 s, inside the warning of [1.73, 2.53). The hero is on the
    // trap all along, so the empty hit list shows that a warning does not hurt.
    m.ticks(ticks_for(0.8));
    EXPECT_EQ(o->phase(), EnvObject::WARNING);
    EXPECT_TRUE(m.world->player_hits.empty());
    // Stays through the whole first window: one hurt.
    m.ticks(ticks_for(1.0));
    EXPECT_EQ(m.world->player_hits.size(), 1u);
    EXPECT_EQ(m.world->player_hits[0].source, "env:spike_trap");
    EXPECT_EQ(m.world->player_hits[0].amount, 8.0);
    // Away until late in the second window, then steps in: hurt once more.
    m.hero->set_position({200, 0});
    // The clock stood at 3.3 s, so this ends at 6.5 s, 0.13 s before the second window closes at
    // 6.63.
    m.ticks(ticks_for(6.5 - 3.3));
    EXPECT_EQ(o->phase(), EnvObject::ACTIVE);
    EXPECT_EQ(m.world->player_hits.size(), 1u);
    m.hero->set_position({0, 0});
    // Runs on to 7.0 s, past the end of the window. The hero stands in it for several ticks but
    // takes a single hit, which brings the total to two.
    m.ticks(ticks_for(0.5));
    EXPECT_EQ(m.world->player_hits.size(), 2u);
}

TEST_F(EnvTest, LightningNeedsAStorm) {
    for (const int storm : {0, 1}) {
        SCOPED_TRACE(storm);
        EnvMachine m(folder);
        m.defs({R"({"id":"rod","effect":"lightning","cooldown":4,"telegraph":0.8,"affects_enemies":true})"});
        m.service->storm_override = storm;
        EnvObject* o = m.service->spawn("rod", {0, 0});
        m.world->place(7, {5, 0});
        // Latched over the run because the phase is sampled tick by tick and may well be idle
        // again at the end.
        bool warned = false;
        // Ten seconds span two full cycles of 4 s, so a strike falls into the run wherever the
        // object's clock starts.
        for (int i = 0; i < ticks_for(10.0); ++i) {
            m.ticks(1);
            warned = warned || o->phase() != EnvObject::IDLE;
        }
        EXPECT_EQ(warned, storm == 1);
        EXPECT_EQ(m.world->hits_on(7) > 0, storm == 1);
        EXPECT_EQ(m.world->player_hits.empty(), storm == 0);
    }
}

TEST_F(EnvTest, RockfallPointIsTheSameOnEveryMachineAndHurtsThere) {
    constexpr const char* ROCK =
        R"({"id":"rockfall","effect":"rockfall","radius":50,"cooldown":3,"telegraph":0.8,"params":{"impact":20}})";
    EnvMachine a(folder);
    EnvMachine b(folder, "coop", false);
    a.defs({ROCK});
    b.defs({ROCK});
    EnvObject* oa = a.service->spawn("rockfall", {100, 50}, 9);
    // The second machine is already one tick old when it spawns its rock, so an impact point that
    // depended on the local spawn moment would differ between the two.
    b.ticks(1);
    EnvObject* ob = b.service->spawn("rockfall", {100, 50}, 9);
    ASSERT_TRUE(oa && ob);
    for (int64_t cycle : {0, 1, 7, 123456}) {
        const Vec2 pa = oa->impact_point(cycle);
        EXPECT_EQ(pa, ob->impact_point(cycle));
        EXPECT_LE(pa.distance_to(oa->position()), 50.0);
    }
    // The hero standing on the next impact point is hurt when it lands.
    a.hero->set_position(oa->impact_point(oa->cycle()));
    a.ticks(ticks_for(3.0));
    ASSERT_FALSE(a.world->player_hits.empty());
    EXPECT_EQ(a.world->player_hits[0].amount, 12.0);
}

// --- Barrels ------------------------------------------------------------------------

TEST_F(EnvTest, BarrelExplosionLightsItsNeighboursInAChain) {
    EnvMachine m(folder);
    m.defs({R"({"id":"barrel","effect":"barrel","radius":10,"params":{"fuse":0.9,"blast":60}})"});
    // With a blast of 60 and gaps of 50, each of the first three barrels reaches its direct
    // neighbour but not the one 100 away. The fourth stands 200 from the third and must stay out
    // of the chain.
    EnvObject* first = m.service->spawn("barrel", {0, 0});
    EnvObject* second = m.service->spawn("barrel", {50, 0});
    EnvObject* third = m.service->spawn("barrel", {100, 0});
    EnvObject* far = m.service->spawn("barrel", {300, 0});
    m.world->place(7, {20, 0});
    // At 12 the hero is beyond the record's radius of 10 and still lights the fuse, so a barrel
    // reacts a little outside its radius.
    m.hero->set_position({12, 0});
    m.ticks(1);
    EXPECT_GT(first->fuse, 0.0);
    // A negative fuse means unlit; a lit one holds the seconds left to burn.
    EXPECT_LT(second->fuse, 0.0);
    // Moved far off so that whatever lights the other barrels is the chain and not the hero.
    m.hero->set_position({0, 400});
    m.ticks(ticks_for(0.9));
    EXPECT_TRUE(first->gone);
    EXPECT_FALSE(second->gone);
    // Lit at 0.15 s in the tick its neighbour went off, and burning since.
    EXPECT_GT(second->fuse, 0.1);
    EXPECT_LE(second->fuse, 0.15);
    EXPECT_LT(third->fuse, 0.0);
    // Checked before the second barrel goes off. The enemy at 20 is also only 30 from that one,
    // inside its blast, so a later count could be higher.
    EXPECT_EQ(m.world->hits_on(7), 1);
    EXPECT_EQ(m.world->hits[0].info.amount, 40.0);
    // A fuse of 0.15 s lasts 9 ticks and this runs 10, so the second barrel is gone afterwards.
    // The next 10 ticks do the same for the third.
    m.ticks(ticks_for(0.17));
    EXPECT_EQ(m.service->object(second->uid), nullptr);
    m.ticks(ticks_for(0.17));
    EXPECT_EQ(m.service->objects().size(), 1u);
    EXPECT_EQ(m.service->object(far->uid), far);
    EXPECT_LT(far->fuse, 0.0);
}

// --- Springs, portals, shrines --------------------------------------------------------

TEST_F(EnvTest, SpringHealsOnlyBelowFullAndSpendsWhatItHealed) {
    EnvMachine m(folder);
    m.defs({R"({"id":"spring","effect":"spring","cooldown":20,"params":{"hps":6,"charge":30}})"});
    EnvObject* o = m.service->spawn("spring", {0, 0});
    m.ticks(ticks_for(2.0));
    EXPECT_EQ(o->charge(), 30.0);
    // Healing 2.5 at 6 per second takes about 0.42 s, so the 2 s below leave time to overspend.
    // Only the 2.5 healed may be charged, 30 - 2.5 = 27.5, and with charge left no cooldown
    // starts.
    m.hero->hp = m.hero->max_hp - 2.5;
    m.ticks(ticks_for(2.0));
    EXPECT_EQ(m.hero->hp, m.hero->max_hp);
    EXPECT_DOUBLE_EQ(o->charge(), 27.5);
    EXPECT_EQ(o->cd, 0.0);
}

TEST_F(EnvTest, PortalSendsTheHeroOverAndNotStraightBack) {
    EnvMachine m(folder);
    m.defs({R"({"id":"portal","effect":"teleport","radius":16,"params":{"pair_dist":360}})"});
    EnvObject* a = m.service->spawn("portal", {0, 0});
    ASSERT_NE(a, nullptr);
    // One spawn call makes both ends of the portal. Each end's link holds the uid of the other,
    // and the pair stands pair_dist apart.
    ASSERT_GT(a->link, 0);
    EnvObject* b = m.service->object(a->link);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->link, a->uid);
    EXPECT_NEAR(b->position().distance_to(a->position()), 360.0, 1e-6);
    // Set to a nonzero level beforehand so the check after the jump shows that the teleport
    // replaced it with the level for the arrival point.
    m.elevation.set_p_hl(4);
    m.ticks(1);
    EXPECT_EQ(m.hero->position(), b->position());
    EXPECT_EQ(m.elevation.p_hl(), m.elevation.hl_reset(b->position()));
    // A record without a cooldown still keeps the arrival closed for a second.
    m.ticks(ticks_for(0.9));
    EXPECT_EQ(m.hero->position(), b->position());
    // Brings the time since the jump to 1.1 s, just past the closed second, so the hero goes back.
    // The first portal is then closed in turn, which keeps him there for the ticks that remain.
    m.ticks(ticks_for(0.2));
    EXPECT_EQ(m.hero->position(), a->position());
}

TEST_F(EnvTest, ShrineGivesOneBuffPerUse) {
    EnvMachine m(folder);
    m.defs({R"({"id":"shrine","effect":"shrine","radius":22,"cooldown":45,"params":{"time":20}})"});
    EnvObject* o = m.service->spawn("shrine", {0, 0});
    // Orb 0 gives the speed boost and orb 1 the might source; the hero has to stand on the orb
    // itself to take it.
    m.hero->set_position(o->orb_pos(0));
    m.ticks(1);
    EXPECT_EQ(m.hero->speed_boost, 1.3);
    EXPECT_EQ(m.hero->speed_boost_left, 20.0);
    EXPECT_EQ(o->cd, 45.0);
    // The other orbs are gone until the cooldown ends.
    for (int i = 0; i < ticks_for(2.0); ++i) {
        // The position is asked for anew on each tick, so the hero stays on orb 1 even if it
        // moves. Two seconds on it give nothing while the 45 s cooldown runs.
        m.hero->set_position(o->orb_pos(1));
        m.ticks(1);
    }
    EXPECT_TRUE(m.service->timed_sources().empty());
    EXPECT_FALSE(m.game->stats->has_source("env_shrine_might"));
    // Ends the cooldown by hand in place of some 43 s of ticks.
    o->cd = 0.0;
    m.hero->set_position(o->orb_pos(1));
    m.ticks(1);
    EXPECT_TRUE(m.game->stats->has_source("env_shrine_might"));
    EXPECT_FALSE(m.game->stats->has_source("env_shrine_magnet"));
}

// --- Campfire revive --------------------------------------------------------------

TEST_F(EnvTest, CampfireReviveClosesTheOffer) {
    EnvMachine m(folder);
    m.defs({R"({"id":"campfire","effect":"campfire","radius":36,"cooldown":30,"params":{"revive":0.5}})"});
    m.service->spawn("campfire", {0, 0});
    int died = 0;
    m.events.player_died.connect([&] { ++died; });
    // Puts the hero by hand into the state of a pending revive offer. No player_died event has
    // been sent at this point, so the counter starts from zero.
    m.hero->hp = 0.0;
    m.hero->dead = true;
    m.hero->awaiting_revive = true;
    m.hero->set_position({20, 0});
    m.ticks(1);
    EXPECT_FALSE(m.hero->dead);
    EXPECT_FALSE(m.hero->awaiting_revive);
    EXPECT_DOUBLE_EQ(m.hero->hp, 0.5 * m.hero->max_hp);
    // The modal's late answers change nothing now.
    m.hero->decline_revive();
    m.hero->revive_with_ad();
    EXPECT_EQ(died, 0);
    EXPECT_FALSE(m.hero->ad_revived);
    EXPECT_DOUBLE_EQ(m.hero->hp, 0.5 * m.hero->max_hp);
}

// --- Mining and loot ----------------------------------------------------------------

TEST_F(EnvTest, GeodeIsMinedOverSeveralVisits) {
    EnvMachine m(folder);
    m.defs({R"({"id":"geode","effect":"geode","radius":14,"params":{"mine":2,"loot":[["gem",2,1],["xp",1,3]]}})"});
    EnvObject* o = m.service->spawn("geode", {0, 0});
    m.ticks(ticks_for(1.2));
    m.hero->set_position({100, 0});
    m.ticks(ticks_for(1.0));
    // The hero was away for a second, yet the 1.2 s mined before are kept.
    EXPECT_NEAR(o->mined(), 1.2, 1e-6);
    m.hero->set_position({17, 0});
    // Adds up to 1.9 s of the 2 s needed, so the geode still stands; the 0.2 s after that make 2.1
    // s and break it. At 17 the hero is outside the radius of 14 but close enough to mine.
    m.ticks(ticks_for(0.7));
    EXPECT_FALSE(o->gone);
    m.ticks(ticks_for(0.2));
    EXPECT_TRUE(o->gone);
    // The loot entries give two gems and one xp, three pickups in record order.
    ASSERT_EQ(m.world->pickups.size(), 3u);
    EXPECT_EQ(m.world->pickups[0].first, "gem");
    EXPECT_EQ(m.world->pickups[2].first, "xp");
    for (const auto& [kind, at] : m.world->pickups) EXPECT_LE(at.length(), 14.0);
}

// Feeds absurd counts into three places, the scatter points, the loot and the summoned wave, and
// expects each to stop at 64. Without a bound the record's 1e9 gold would mean a billion pickups
// in one tick.
TEST_F(EnvTest, CountsFromRecordsAreBounded) {
    EnvMachine m(folder);
    m.defs({R"({"id":"crate","effect":"crate","params":{"scatter":1e12,"loot":[["gold",1e9,1]]}})",
            R"({"id":"cursed_altar","effect":"altar","params":{"count":99999,"mine":0}})"});
    EnvObject* crate = m.service->spawn("crate", {0, 0});
    EXPECT_EQ(crate->scatter_points().size(), 64u);
    m.ticks(1);
    EXPECT_EQ(m.world->pickups.size(), 64u);
    // The altar's summons are picked by the director, so it must be in place before the altar is
    // used.
    m.world->use_director(true);
    m.service->spawn("cursed_altar", {400, 0});
    m.hero->set_position({400, 0});
    m.ticks(2);
    EXPECT_EQ(m.world->spawns.size(), 64u);
}

TEST_F(EnvTest, AltarSummonsElitesThenPaysWhenTheyFall) {
    EnvMachine m(folder);
    m.defs({R"({"id":"cursed_altar","effect":"altar","cooldown":60,
                "params":{"mine":1.2,"count":3,"loot":[["gold",2,10]]}})"});
    m.world->use_director(true);
    // Refusing the elite makes each summon fall back to the normal pick, which is the path under
    // test.
    m.world->refuse = {"brute"};
    EnvObject* o = m.service->spawn("cursed_altar", {0, 0});
    m.ticks(ticks_for(1.3));
    ASSERT_TRUE(o->wave_out());
    ASSERT_EQ(o->wave().size(), 3u);
    // The elite pick failed, so the normal pick came with four times the factor.
    ASSERT_EQ(m.world->spawns.size(), 6u);
    EXPECT_EQ(m.world->spawns[1].first, "slime");
    EXPECT_DOUBLE_EQ(m.world->spawns[1].second.get("hp_mult").as_real(), 6.0);
    EXPECT_EQ(m.world->spawns[1].second.get("flags").as_int(), 4);
    EXPECT_TRUE(m.world->pickups.empty());
    // Only the slimes that were really spawned are in the wave. The altar pays once they are all
    // dead, and its cooldown starts in that same tick.
    for (int32_t id : o->wave()) m.world->kill(id);
    m.ticks(1);
    EXPECT_FALSE(o->wave_out());
    EXPECT_EQ(m.world->pickups.size(), 2u);
    EXPECT_EQ(o->cd, 60.0);
}

// --- Lights ------------------------------------------------------------------------

TEST_F(EnvTest, LightsGlowWithTheNight) {
    EnvMachine m(folder);
    m.defs({R"({"id":"lantern","effect":"lantern","params":{"light":0.9,"light_min":0.1,"light_radius":150}})",
            R"({"id":"crate","effect":"crate"})"});
    // Both objects stand 200 away from the hero, so he neither touches the lantern nor opens the
    // crate while the light is checked.
    EnvObject* lantern = m.service->spawn("lantern", {200, 0});
    ASSERT_NE(lantern->light(), nullptr);
    EXPECT_EQ(m.service->spawn("crate", {-200, 0})->light(), nullptr);
    for (const double night : {0.0, 0.5, 1.0}) {
        // Set before the tick because the tick carries the night over to the light. The energy
        // runs from light_min to light_min plus light: 0.1 by day, 0.55 at half night and 1.0 at
        // full night.
        m.service->night_override = night;
        m.ticks(1);
        EXPECT_NEAR(lantern->light()->energy(), night * 0.9 + 0.1, 1e-9);
    }
}

}  // namespace
}  // namespace fw
