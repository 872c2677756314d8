// Elite affixes: flags, spawn, shield, contact, kill rewards, the frost aura
// and the per-run view, on the host and on a co-op client.

#include "enemies/elites.hpp"

#include "enemies_fixture.hpp"

namespace fw::testing {
namespace {

// Plugs one set of elite rules into both the simulation and the director, and records what the
// view announces. The brute's round numbers (100 hit points, 8 damage, 3 xp, speed 40) are the
// base for the values the tests expect. The view does its work only when a test steps it, so
// effects seen before that come from the rules alone.
class ElitesTest : public EnemiesTest {
protected:
    ElitesTest() : rules(*game, events) {
        world->sim.set_elites(&rules);
        world->director.set_elites(&rules);
        kind("brute", "chase", Var::dict(), Var::dict({{"hp", 100.0}, {"damage", 8.0}, {"xp", 3.0}, {"speed", 40.0}}));
        // A fresh stat block, so that the frost aura is the only thing that changes the move
        // speed.
        game->stats = StatBlock::create();
        view = std::make_unique<EliteView>(rules, *world);
        events.elite_spawned.connect([this](int64_t id, const std::string&, const std::string& affix, bool champ) {
            spawned.push_back({id, affix, champ});
        });
        events.announce.connect([this](const std::string& t) { announced.push_back(t); });
    }
    // Drops the view while the rules and both recording vectors still exist. Left to member order,
    // the vectors would go first, as they are declared after it.
    ~ElitesTest() override { view.reset(); }

    // The affix and rank travel only in the packed flags given to the spawn, the same number a
    // saved or co-op record carries.
    int32_t elite(int affix, bool champion = false, Vec2 at = {200, 0}) {
        return spawn("brute", at, Var::dict({{"flags", rules.flags_for(affix, champion)}}));
    }
    // Looks the number up by name, so only the flags test depends on the order of the affixes. An
    // unknown name gives -1.
    int32_t affix_index(const char* name) {
        for (size_t i = 0; i < Elites::AFFIXES.size(); ++i)
            if (Elites::AFFIXES[i] == name) return static_cast<int32_t>(i);
        return -1;
    }
    // Gives 0 unless the aura source holds exactly one entry, so two stacked slows would show up
    // as 0 and not as a bigger slow.
    double move_pct() const {
        const Var src = game->stats->source(Elites::AURA_SOURCE);
        return src.is_array() && src.size() == 1 ? src.at(0).get("value").as_real() : 0.0;
    }

    struct Spawned {
        int64_t id;
        std::string affix;
        bool champion;
    };
    Elites rules;
    std::unique_ptr<EliteView> view;
    std::vector<Spawned> spawned;
    std::vector<std::string> announced;
};

TEST_F(ElitesTest, FlagsPackTheAffixAndSevenReadsAsNone) {
    // 180 is 128 + 48 + 4. Bits 4 to 6 hold 3, one more than the affix index 2, and the other two
    // bits mark the elite and the champion.
    EXPECT_EQ(rules.flags_for(2, true), 180);
    EnemyState st;
    st.flags = 180;
    EXPECT_EQ(Elites::affix(st), 2);
    EXPECT_EQ(Elites::AFFIXES[2], "splitter");
    EXPECT_EQ(st.affix(), 2);
    // 112 fills all three affix bits. Taken as index plus one it would mean affix 6, which has to
    // read as -1 and not index past the names.
    st.flags = EnemyState::FLAG_ELITE | 112;  // number 7: from a file or a co-op byte, never made here
    EXPECT_EQ(Elites::affix(st), -1);
    EXPECT_EQ(st.affix(), -1);
    EXPECT_EQ(Elites::affix_key(5), "AFFIX_FROST");
    // Such a record is still an elite for the rewards, with no affix rules.
    const int32_t id = spawn("brute", {100, 0}, Var::dict({{"flags", EnemyState::FLAG_ELITE | 112}}));
    view->step(0.016);
    EXPECT_TRUE(spawned.empty());
    EXPECT_FALSE(rec(id).data.has("tier"));
}

TEST_F(ElitesTest, AShieldTakesHitsBeforeHitPoints) {
    const int32_t id = elite(affix_index("shielded"));
    EXPECT_DOUBLE_EQ(rec(id).data.get("shield").as_real(), 50.0);
    DamageInfo hit;
    hit.amount = 30.0;
    world->damage(id, hit);
    EXPECT_DOUBLE_EQ(rec(id).data.get("shield").as_real(), 20.0);
    EXPECT_DOUBLE_EQ(rec(id).hp, 100.0);
    world->damage(id, hit);
    // The second hit of 30 meets a shield of 20: the shield goes to -10 and those 10 points come
    // off the hit points. A shield at or below zero counts as used up, so the third hit costs the
    // full 30.
    EXPECT_DOUBLE_EQ(rec(id).data.get("shield").as_real(), -10.0);
    EXPECT_DOUBLE_EQ(rec(id).hp, 90.0);
    world->damage(id, hit);
    EXPECT_DOUBLE_EQ(rec(id).hp, 60.0);
}

TEST_F(ElitesTest, ASwiftChampionIsFasterAndLargerFromItsFirstTick) {
    // An elite without an affix is the yardstick. Both start 200 from the player on different
    // axes, so one tick moves each straight inward and the ratio of the distances is the ratio of
    // the speeds.
    const int32_t plain = spawn("brute", {200, 0}, Var::dict({{"flags", EnemyState::FLAG_ELITE}}));
    const int32_t id = elite(affix_index("swift"), true, {0, 200});
    EXPECT_DOUBLE_EQ(rec(id).speed_mul, 1.6);
    EXPECT_DOUBLE_EQ(rec(id).radius, rec(plain).radius * 1.3);
    EXPECT_EQ(rec(id).data.get("tier").as_string(), "champion");
    EXPECT_EQ(rec(id).data.get("affixes").size(), 2u);
    EXPECT_EQ(rec(id).data.get("affixes").at(0).as_string(), "ELITE_CHAMPION");
    EXPECT_EQ(rec(id).data.get("affixes").at(1).as_string(), "AFFIX_SWIFT");
    const Vec2 a = rec(id).pos, b = rec(plain).pos;
    world->tick(*game);
    EXPECT_NEAR(a.distance_to(rec(id).pos) / b.distance_to(rec(plain).pos), 1.6, 1e-6);
}

TEST_F(ElitesTest, AVampireHealsOnEachContactHit) {
    const int32_t id = elite(affix_index("vampiric"), false, {3, 0});
    rec(id).hp = 50.0;
    // With the cooldown at zero and the brute 3 away from the player, the contact hit falls in the
    // very next tick.
    rec(id).contact_cd = 0.0;
    world->tick(*game);
    ASSERT_FALSE(world->hero.hits.empty());
    EXPECT_NEAR(rec(id).hp, 62.0, 1e-9);
    // The same gain of 12 would make 107, so this shows the heal stopping at max_hp.
    rec(id).hp = 95.0;
    rec(id).contact_cd = 0.0;
    world->tick(*game);
    EXPECT_DOUBLE_EQ(rec(id).hp, 100.0);
}

TEST_F(ElitesTest, ASplitterLeavesThreeWeakFasterCopiesPastTheCap) {
    const int32_t id = elite(affix_index("splitter"));
    world->sim.kill(id, "test");
    ASSERT_EQ(world->sim.count(), 3);
    for (int32_t c : world->enemies().ids()) {
        EXPECT_DOUBLE_EQ(rec(c).max_hp, 15.0);
        EXPECT_DOUBLE_EQ(rec(c).speed_mul, 1.2);
        // The copies carry no affix, so killing one does not split it again.
        EXPECT_EQ(rec(c).affix(), -1);
        EXPECT_NEAR(rec(c).pos.distance_to({200, 0}), 14.0, 1e-9);
    }
}

TEST_F(ElitesTest, TheExplosiveBlastIsWarnedAndStrictlyInside56) {
    struct Case {
        double d;
        bool hit;
    };
    // The edge itself is outside: a target at exactly 56.0 is spared and one at 55.9 is hit. The
    // hero stands on the x axis and the peer on the y axis at the same distance, so one blast
    // tests both.
    const Case cases[] = {{56.0, false}, {55.9, true}};
    for (const Case& c : cases) {
        world->hero.hits.clear();
        const int32_t id = elite(affix_index("explosive"), false, {300, 0});
        player_at({300 + c.d, 0});
        RemotePeer peer;
        peer.pos = {300, c.d};
        // Fewer hit points than the blast's 20 damage, so a hit shows as the peer going down.
        peer.hp = 10.0;
        world->remotes()[2] = peer;
        world->sim.kill(id, "test");
        auto w = warnings();
        ASSERT_EQ(w.size(), 1u);
        EXPECT_DOUBLE_EQ(w[0]->radius, 56.0);
        EXPECT_NEAR(w[0]->total, 0.9, 1e-9);
        EXPECT_TRUE(world->hero.hits.empty());
        // 60 frames make one second, past the 0.9 second warning. Only warnings are stepped here,
        // so the brute can't add a contact hit.
        for (int f = 0; f < 60; ++f) frame();
        ASSERT_EQ(world->hero.hits.size(), c.hit ? 1u : 0u) << c.d;
        EXPECT_EQ(world->remotes()[2].down, c.hit) << c.d;
        if (c.hit) {
            EXPECT_DOUBLE_EQ(world->hero.hits[0].amount, 20.0);
            EXPECT_EQ(world->hero.hits[0].source, "elite_blast");
            EXPECT_DOUBLE_EQ(world->hero.hits[0].knockback, 120.0);
        }
    }
}

TEST_F(ElitesTest, KillRewardsAndTheFreeHiveForChampions) {
    std::vector<std::string> opened;
    events.container_opened.connect([&](const std::string& id, int64_t, const Var&) { opened.push_back(id); });
    struct Case {
        bool champion;
        double xp;
        int gold_factor;
        size_t hives;
    };
    const Case cases[] = {{false, 18.0, 1, 0}, {true, 48.0, 3, 1}};
    for (const Case& c : cases) {
        kit_world->pickups.clear();
        const int64_t seeds = game->seeds;
        const int32_t id = elite(affix_index("frost"), c.champion);
        world->sim.kill(id, "test");
        ASSERT_EQ(kit_world->pickups.size(), 2u);
        EXPECT_EQ(kit_world->pickups[0], (Drop{"xp", c.xp}));
        EXPECT_EQ(kit_world->pickups[1].kind, "gold");
        const double gold = kit_world->pickups[1].amount;
        // Gold is rolled from 10 to 25 and then multiplied, so a champion drops a multiple of 3
        // between 30 and 75.
        EXPECT_EQ(static_cast<int64_t>(gold) % c.gold_factor, 0);
        EXPECT_GE(gold, 10.0 * c.gold_factor);
        EXPECT_LE(gold, 25.0 * c.gold_factor);
        // The list is not cleared between cases, so this is a running total. It works because the
        // plain elite comes first and opens none.
        EXPECT_EQ(opened.size(), c.hives);
        EXPECT_GE(game->seeds, seeds);  // the hive is free (its loot may even add seeds)
    }
    EXPECT_EQ(opened, std::vector<std::string>{"golden_hive"});
}

TEST_F(ElitesTest, TwoFrostElitesSlowOnceAndTheSlowEndsWhenTheyLeave) {
    const int32_t a = elite(affix_index("frost"), false, {40, 0});
    const int32_t b = elite(affix_index("frost"), false, {0, 40});
    view->step(0.016);
    EXPECT_TRUE(view->cold());
    EXPECT_DOUBLE_EQ(move_pct(), -0.3);
    // One slow of 30 percent takes 80 to 56, however many frost elites are near.
    EXPECT_DOUBLE_EQ(game->stats->get_stat(Stat::MOVE_SPEED), 80.0 * 0.7);
    // Only one of the two leaves, so the other must keep the slow going.
    rec(a).pos = {200, 0};
    view->step(0.016);
    EXPECT_TRUE(view->cold());
    rec(b).pos = {70, 0};  // exactly 70: outside
    view->step(0.016);
    EXPECT_FALSE(view->cold());
    EXPECT_FALSE(game->stats->has_source(Elites::AURA_SOURCE));
    // The view never leaves the slow behind.
    rec(b).pos = {10, 0};
    view->step(0.016);
    ASSERT_TRUE(game->stats->has_source(Elites::AURA_SOURCE));
    // The view takes its stat source away when destroyed. The fixture's own reset then finds an
    // empty pointer and does nothing.
    view.reset();
    EXPECT_FALSE(game->stats->has_source(Elites::AURA_SOURCE));
}

TEST_F(ElitesTest, TheViewAnnouncesEachAffixEnemyOnceAndChampionsLoudly) {
    std::vector<std::string> sounds;
    events.sfx_request.connect([&](const std::string& s, Vec2) { sounds.push_back(s); });
    const int32_t e = elite(affix_index("vampiric"));
    const int32_t c = elite(affix_index("explosive"), true, {0, 300});
    view->step(0.016);
    // The second step is the point: it must not announce the same enemies again.
    view->step(0.016);
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_EQ(spawned[0].id, e);
    EXPECT_EQ(spawned[0].affix, "vampiric");
    EXPECT_FALSE(spawned[0].champion);
    EXPECT_EQ(spawned[1].affix, "explosive");
    EXPECT_TRUE(spawned[1].champion);
    EXPECT_EQ(sounds, std::vector<std::string>{"boss_intro"});
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_NE(announced[0].find("AFFIX_EXPLOSIVE"), std::string::npos);
    auto w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_DOUBLE_EQ(w[0]->radius, 3.0 * rec(c).radius);
    EXPECT_EQ(rec(e).data.get("affix").as_string(), "AFFIX_VAMPIRIC");
    EXPECT_EQ(rec(e).data.get("tier").as_string(), "elite");
    // Gone and forgotten; on the host no blast picture of its own.
    world->despawn(c);
    view->step(0.016);
    EXPECT_FALSE(view->seen(c));
    // The one warning left is the champion's entrance ring, which no frame has advanced. A second
    // would mean the host had drawn a client's blast.
    EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(ElitesTest, ACoopClientPicturesTheBlastOfAVanishedExplosiveElite) {
    // Switched after the rules and the view were built, so they have to look at the game's mode
    // while running and not keep it from construction.
    game->mode = "coop";
    game->is_host = false;
    // The client's enemies come from the host's snapshot: records with flags only.
    EnemyState& st = world->enemies().acquire(500);
    st.def = data->enemy("brute");
    st.pos = {80, 10};
    st.flags = rules.flags_for(affix_index("explosive"), false);
    world->enemies().list(500);
    view->step(0.016);
    EXPECT_TRUE(view->seen(500));
    EXPECT_TRUE(warnings().empty());
    // The record is gone by the next step, so the view must place the blast from the position and
    // affix it remembered.
    world->enemies().retire(500);
    view->step(0.016);
    auto w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_DOUBLE_EQ(w[0]->radius, 56.0);
    EXPECT_EQ(w[0]->position(), (Vec2{80, 10}));
    // With no callback the warning is only a picture: the hero stands at its centre for a full
    // second and takes no hit, because damage is the host's business.
    EXPECT_FALSE(static_cast<bool>(w[0]->done));
    player_at({80, 10});
    for (int f = 0; f < 60; ++f) frame();
    EXPECT_TRUE(world->hero.hits.empty());
}

}  // namespace
}  // namespace fw::testing
