/*
 * Runs critters beside a real hero, game and stat block, with a world double that notes hits and
 * pushes. A test puts a small definition into the catalogue, spawns the hero and lets the hero
 * take the critter on by its id; the last two tests also build critters straight from the factory.
 * Time passes by calling a critter's update by hand, so a count of frames stands for a known time.
 * Results are read from the world double, the stat block, the events or the critter itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "critters/critter_factory.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

class CritterTest : public HeroTest {
protected:
    void critter(const std::string& id, const std::string& behavior, Var stats, Var params = Var::dict()) {
        data->defs["critters"].put(from_dict<CritterDef>(
            Var::dict({{"id", id}, {"behavior", behavior}, {"stats", stats}, {"params", params}})));
    }
    Critter& give(const std::string& id) {
        player->add_critter(id);
        // Takes the last entry, so add_critter has to have appended one. The reference is to the
        // critter and not to the list slot, so it stays good when more are added.
        return *player->critters.back();
    }
    void frames(Critter& c, int n, double dt = 1.0 / 60.0) {
        // Only this critter moves on; the hero and its other critters stand still meanwhile.
        for (int i = 0; i < n; ++i) c.update(dt);
    }
};

TEST_F(CritterTest, StatsScaleWithTheForm) {
    critter("glow", "heal", Var::dict({{"cooldown", 6}, {"heal", 3}, {"range", 100}, {"speed", 90}}));
    spawn();
    Critter& c = give("glow");
    // Form 2 carries a factor of 2.2. Heal and radius are multiplied by it and the cooldown is
    // divided, while range and speed stay as given.
    c.form = 2;
    EXPECT_DOUBLE_EQ(c.stat("heal", 0.0), 6.6);
    EXPECT_DOUBLE_EQ(c.stat("cooldown", 0.0), 6.0 / 2.2);
    EXPECT_DOUBLE_EQ(c.stat("radius", 8.0), 8.0 * 2.2);  // defaults scale too
    EXPECT_EQ(c.stat("range", 0.0), 100.0);
    EXPECT_EQ(c.stat("speed", 0.0), 90.0);
}

TEST_F(CritterTest, AHealerAtFormTwoHealsMoreAndMoreOften) {
    make_world();
    critter("glow", "heal", Var::dict({{"cooldown", 6}, {"heal", 3}}));
    spawn();
    Critter& c = give("glow");
    c.form = 2;
    player->hp = 50.0;
    std::vector<double> heals;
    events.player_healed.connect([&](double a) { heals.push_back(a); });
    // The first action comes after 1 s.
    int n = 0;
    // The bound of 70 ends the loop when no heal comes, so a failure shows up as a failed check
    // and not as a hang.
    while (heals.empty() && n < 70) {
        frames(c, 1);
        ++n;
    }
    // Sixty additions of 1/60 may land just under or just over 1 s, hence the one frame of slack.
    EXPECT_NEAR(n, 60, 1);
    ASSERT_EQ(heals.size(), 1u);
    EXPECT_NEAR(heals[0], 6.6, 1e-9);
    EXPECT_EQ(c.flash(), 0.6);
    frames(c, 163);  // 6 / 2.2 = 2.727 s: not yet after 2.717 s
    EXPECT_EQ(heals.size(), 1u);
    // 165 frames since the first heal are 2.75 s, past the 2.727 s cooldown.
    frames(c, 2);
    EXPECT_EQ(heals.size(), 2u);
}

TEST_F(CritterTest, SeedsGrowEveryCritterOneFormAtATime) {
    critter("glow", "heal", Var::dict());
    critter("moth2", "orbit", Var::dict());
    spawn();
    Critter& a = give("glow");
    Critter& b = give("moth2");
    std::vector<std::string> grown;
    // Connected after both critters have joined, so the list holds growth only.
    events.critter_added.connect([&](const std::string& id) { grown.push_back(id); });

    events.seed_collected.emit(100, Vec2{});
    EXPECT_EQ(a.form, 1);
    EXPECT_EQ(b.form, 1);
    // Seeds are not shared out: each critter is credited with the full 100.
    EXPECT_EQ(a.fed, 100);
    EXPECT_EQ(b.fed, 100);
    events.seed_collected.emit(19, Vec2{});
    EXPECT_EQ(a.form, 1);
    // The total counts, not the single gift: 119 stays at form 1 and 120 reaches form 2.
    events.seed_collected.emit(1, Vec2{});
    EXPECT_EQ(a.form, 2);
    events.seed_collected.emit(500, Vec2{});
    EXPECT_EQ(a.form, 2);  // the highest form
    EXPECT_EQ(grown, (std::vector<std::string>{"glow", "moth2", "glow", "moth2"}));
}

TEST_F(CritterTest, PassiveBonusesFollowTheFormAndLeaveWithTheCritter) {
    critter("mag", "collect", Var::dict(), Var::dict({{"feed_needed", 10}}));
    critter("pill", "shield", Var::dict({{"armor", 2}}));
    spawn();
    // Taken from the game and not from the hero, so it can still be read once the hero has left
    // the tree.
    StatBlock& stats = *game->stats;
    Critter& m = give("mag");
    give("pill");
    EXPECT_EQ(stats.get_stat(Stat::MAGNET), 80.0);
    EXPECT_EQ(stats.get_stat(Stat::ARMOR), 2.0);
    m.feed(10);
    EXPECT_EQ(m.form, 1);
    EXPECT_DOUBLE_EQ(stats.get_stat(Stat::MAGNET), 104.0);
    EXPECT_TRUE(stats.has_source("critter:mag"));

    tree.root()->remove_child(player_node);
    // The fixture's destructor hands this pointer to remove_child again, so it must not keep
    // naming the removed hero. Neither the hero nor its critters are used from here on.
    player_node = nullptr;
    EXPECT_FALSE(stats.has_source("critter:mag"));
    EXPECT_FALSE(stats.has_source("critter:pill"));
    EXPECT_EQ(stats.get_stat(Stat::ARMOR), 0.0);
}

TEST_F(CritterTest, AnOrbiterStrikesEachEnemyOncePerCooldown) {
    HeroWorld& w = make_world();
    // The wide radius keeps both enemies in reach all the time, so the number of hits depends on
    // the cooldown alone.
    critter("bug", "orbit", Var::dict({{"damage", 5}, {"radius", 1000}, {"cooldown", 0.5}}));
    w.place(1, {20.0, 0.0});
    w.place(2, {-20.0, 0.0});
    spawn();
    Critter& c = give("bug");
    frames(c, 1);
    EXPECT_EQ(w.hits_on(1), 1);
    EXPECT_EQ(w.hits_on(2), 1);
    EXPECT_EQ(w.hits[0].info.source, "critter:bug");
    EXPECT_EQ(w.hits[0].info.amount, 5.0);
    EXPECT_EQ(w.hits[0].info.knockback, 40.0);
    frames(c, 29);  // 0.5 s after the first touch
    EXPECT_EQ(w.hits_on(1), 1);
    // The first touch fell on frame 1; 31 frames later is 0.517 s, past the gap of 0.5 s.
    frames(c, 2);
    EXPECT_EQ(w.hits_on(1), 2);

    // At form 1 the gap is 0.5 / 1.6.
    c.form = 1;
    w.hits.clear();
    // 0.3125 s is 18.75 frames, so touches come 19 frames apart and three fit into 60.
    frames(c, 60);
    EXPECT_EQ(w.hits_on(1), 3);

    // Set up again as another kind, its touches carry that kind's name and
    // damage, not the kept hit of the first.
    critter("moth", "orbit", Var::dict({{"damage", 7}, {"radius", 1000}, {"cooldown", 0.5}}));
    c.setup(data->critter("moth"), c.stats);
    w.hits.clear();
    // 40 frames are 0.667 s, longer than the 0.5 s gap, so a strike falls due even if the old kind
    // touched just before.
    frames(c, 40);
    ASSERT_FALSE(w.hits.empty());
    EXPECT_EQ(w.hits[0].info.source, "critter:moth");
    // Using form_mult keeps the check valid whichever form the critter has after setup.
    EXPECT_EQ(w.hits[0].info.amount, 7.0 * c.form_mult());
}

TEST_F(CritterTest, AShieldCritterPushesEnemiesAwayFromTheHero) {
    HeroWorld& w = make_world();
    critter("pill", "shield", Var::dict({{"radius", 45}, {"cooldown", 4}, {"damage", 4}}));
    // At 30 this enemy lies inside the radius of 45; the one at 80 must be left alone.
    w.place(1, {30.0, 0.0});
    w.place(2, {80.0, 0.0});
    spawn();
    Critter& c = give("pill");
    // One frame more than the 1 s wait before a first action.
    frames(c, 61);
    ASSERT_EQ(w.pushes.size(), 1u);
    EXPECT_EQ(w.pushes[0], std::make_pair(int32_t{1}, 120.0));
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].info.source, "critter:pill");
    EXPECT_EQ(w.hits[0].info.amount, 4.0);
    frames(c, 200);  // the next push waits for the 4 s cooldown
    EXPECT_EQ(w.pushes.size(), 1u);
}

TEST_F(CritterTest, AHunterChasesTheNearestEnemyAndOthersStayNearTheHero) {
    HeroWorld& w = make_world();
    critter("fly", "follow_attack", Var::dict({{"range", 500}, {"speed", 140}}));
    critter("glow", "heal", Var::dict());
    w.place(1, {300.0, 0.0});
    spawn();
    Critter& hunter = give("fly");
    Critter& healer = give("glow");
    frames(hunter, 120);
    frames(healer, 120);
    EXPECT_LT(hunter.position().distance_to({300.0, 0.0}), 10.0);
    EXPECT_LT(healer.position().length(), 60.0);
}

TEST_F(CritterTest, WithoutAWorldOrAnOwnerNothingHappens) {
    critter("glow", "heal", Var::dict({{"cooldown", 0.1}}));
    spawn();
    Critter& c = give("glow");
    player->hp = 10.0;
    // Two seconds at a 0.1 s cooldown would heal many times over. The timer must stand still as
    // well, so that no action is saved up for when a world appears.
    frames(c, 120);
    EXPECT_EQ(player->hp, 10.0);
    EXPECT_EQ(c.action_timer(), Critter::START_ACTION);

    make_world();
    CritterServices cs(events, *game, rng);
    // Here a world exists, but no hero has taken the critter on.
    auto loose = CritterFactory::create(data->critter("glow"), game->stats, cs);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->name(), "glow");
    frames(*loose, 120);
    EXPECT_EQ(loose->action_timer(), Critter::START_ACTION);
}

TEST_F(CritterTest, TheFactoryHonoursARegisteredBehaviour) {
    class Quiet : public Critter {
    public:
        using Critter::Critter;
        void update(double) override { ++calls; }
        int calls = 0;
    };
    data->defs["critters"].put(from_dict<CritterDef>(Var::dict({{"id", "odd"}, {"script_path", "quiet"}})));
    CritterBehaviorRegistry reg;
    // The key matches the definition's script_path, which is how the factory picks the maker.
    // Without the registry, the same definition does not give a Quiet.
    reg.makers["quiet"] = [](const CritterServices& s) { return std::make_unique<Quiet>(s); };
    CritterServices cs(events, *game, rng);
    auto made = CritterFactory::create(data->critter("odd"), nullptr, cs, &reg);
    ASSERT_NE(dynamic_cast<Quiet*>(made.get()), nullptr);
    auto plain = CritterFactory::create(data->critter("odd"), nullptr, cs);
    EXPECT_EQ(dynamic_cast<Quiet*>(plain.get()), nullptr);
    EXPECT_EQ(CritterFactory::create(nullptr, nullptr, cs), nullptr);
}

}  // namespace
}  // namespace fw::test
