#include "heroes/hero_spells.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/stats.hpp"
#include "player/hero_fixture.hpp"
#include "player/skills.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fw::test {
namespace {

// The hero fixture's world, also keeping statuses (the longer time wins, as
// in the real world) and answering a view rectangle.
class SpellWorld : public HeroWorld {
public:
    std::map<int32_t, double> status_time;
    Rect2 view{{-300.0, -200.0}, {600.0, 400.0}};

    void apply_status(int32_t id, const std::string&, double duration, double) override {
        status_time[id] = std::max(status_time[id], duration);
    }
    double damage(int32_t id, const DamageInfo& info) override {
        if (!info.status.empty()) status_time[id] = std::max(status_time[id], info.status_time);
        return HeroWorld::damage(id, info);
    }
    Rect2 view_rect() const override { return view; }
    std::vector<int32_t> query_rect(const Rect2& r, int = MASK_ENEMY) const override {
        std::vector<int32_t> out;
        for (int32_t id : order)
            if (r.has_point(pos.at(id))) out.push_back(id);
        return out;
    }
};

class HeroSpellsTest : public HeroTest {
protected:
    HeroSpellsTest() : spells(rng) {}

    SpellWorld& make_spell_world() {
        sworld = tree.root()->add_child(std::make_unique<SpellWorld>());
        game->set_world(sworld);
        world = sworld;
        return *sworld;
    }
    Player& hero() {
        PlayerServices s = services();
        s.spells = &spells;
        return spawn_with(s);
    }
    void run(Player& p, Var effects, const std::string& source = "test") { spells.run_effects(p, effects, source); }
    void frames(double seconds, double dt = 1.0 / 60.0) {
        for (double t = 0.0; t < seconds - 1e-9; t += dt) tree.frame(dt, dt);
    }
    int weapons_in_tree() {
        int n = 0;
        std::function<void(Node*)> walk = [&](Node* node) {
            for (size_t i = 0; i < node->get_child_count(); ++i) {
                Node* c = node->get_child(i);
                if (dynamic_cast<WeaponBehavior*>(c) && !c->is_queued_for_deletion()) ++n;
                walk(c);
            }
        };
        walk(tree.root());
        return n;
    }

    HeroSpells spells;
    SpellWorld* sworld = nullptr;
};

TEST_F(HeroSpellsTest, NovaHitsInsideItsRadiusAndPushesWithoutDamage) {
    struct Case {
        const char* name;
        Var effect;
        size_t hits;
        size_t pushes;
        double status;
    };
    const std::vector<Case> cases = {
        {"damage", Var::dict({{"type", "nova"}, {"radius", 50}, {"damage", 10}}), 1, 0, 0.0},
        {"knockback only", Var::dict({{"type", "nova"}, {"radius", 50}, {"knockback", 120}}), 0, 1, 0.0},
        {"status only",
         Var::dict({{"type", "nova"}, {"radius", 50}, {"knockback", 0}, {"status", "slow"}, {"status_time", 3}}), 0, 0,
         3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpellWorld& w = make_spell_world();
        w.place(1, {40.0, 0.0});
        w.place(2, {70.0, 0.0});  // outside the radius
        Player& p = hero();
        run(p, Var::array({c.effect}));
        EXPECT_EQ(w.hits.size(), c.hits);
        EXPECT_EQ(w.pushes.size(), c.pushes);
        EXPECT_DOUBLE_EQ(w.status_time[1], c.status);
        EXPECT_EQ(w.hits_on(2) + static_cast<int>(w.status_time.count(2)), 0);
        for (const Hit& h : w.hits) EXPECT_EQ(h.info.source, "test");
        tree.root()->remove_child(player_node);
        player_node = nullptr;
        game->set_world(nullptr);
        tree.root()->remove_child(sworld);
    }
}

TEST_F(HeroSpellsTest, StatusTimesFollowTheDurationStatExceptOnADamagingHit) {
    // (damage, duration stat, status time left)
    const std::vector<std::tuple<double, double, double>> cases = {
        {10.0, 0.5, 2.0}, {10.0, 1.5, 3.0}, {0.0, 0.5, 1.0}, {0.0, 1.5, 3.0}};
    for (auto [damage, du, expected] : cases) {
        SCOPED_TRACE(testing::Message() << "damage " << damage << " duration " << du);
        game->stats->set_base(Stat::DURATION, du);
        SpellWorld& w = make_spell_world();
        w.place(1, {10.0, 0.0});
        Player& p = hero();
        run(p,
            Var::array({Var::dict({{"type", "nova"}, {"damage", damage}, {"status", "burn"}, {"status_time", 2.0}})}));
        EXPECT_DOUBLE_EQ(w.status_time[1], expected);
        tree.root()->remove_child(player_node);
        player_node = nullptr;
        game->set_world(nullptr);
        tree.root()->remove_child(sworld);
    }
}

TEST_F(HeroSpellsTest, ScreenHitsEveryEnemyInViewAndShakes) {
    SpellWorld& w = make_spell_world();
    w.place(1, {250.0, 150.0});
    w.place(2, {900.0, 0.0});
    Player& p = hero();
    int shakes = 0;
    events.screen_shake.connect([&](double, double) { ++shakes; });
    run(p, Var::array({Var::dict({{"type", "screen"}, {"damage", 30}, {"crit", true}})}));
    ASSERT_EQ(w.hits.size(), 1u);
    EXPECT_EQ(w.hits[0].id, 1);
    EXPECT_TRUE(w.hits[0].info.crit);
    EXPECT_DOUBLE_EQ(w.hits[0].info.amount, 30.0 * 1.5);
    EXPECT_EQ(shakes, 1);
}

TEST_F(HeroSpellsTest, DashGoesAwayFromTheAimOverTheTargetAndHitsAlongThePath) {
    SpellWorld& w = make_spell_world();
    w.place(1, {0.0, 30.0});    // the nearest enemy, below
    w.place(2, {-50.0, 5.0});   // on the way back
    w.place(3, {-50.0, 40.0});  // beside the path
    Player& p = hero();
    p.aim = {1.0, 0.0};
    run(p, Var::array(
               {Var::dict({{"type", "dash"}, {"to_target", true}, {"back", true}, {"distance", 96}, {"damage", 5}})}));
    EXPECT_DOUBLE_EQ(p.dash_dir.x, -1.0);
    EXPECT_DOUBLE_EQ(p.dash_left, 96.0 / Player::DASH_SPEED);
    EXPECT_DOUBLE_EQ(p.invuln_left, 96.0 / Player::DASH_SPEED + 0.15);
    EXPECT_EQ(w.hits_on(2), 1);
    EXPECT_EQ(w.hits_on(1) + w.hits_on(3), 0);

    run(p, Var::array({Var::dict({{"type", "dash"}, {"to_target", true}})}));
    EXPECT_NEAR(p.dash_dir.y, 1.0, 1e-9);  // toward the enemy below
}

TEST_F(HeroSpellsTest, SelfEffects) {
    Player& p = hero();  // no world: effects on the hero still apply
    p.hp = 50.0;
    run(p, Var::array({Var::dict({{"type", "heal"}, {"pct", 0.1}, {"flat", 5}}),
                       Var::dict({{"type", "shield"}, {"amount", 20}, {"invuln", 0.7}}),
                       Var::dict({{"type", "reflect"}, {"duration", 2.5}}),
                       Var::dict({{"type", "haste"}, {"mult", 1.6}, {"duration", 3}}),
                       Var::dict({{"type", "haste"}, {"mult", 1.2}}), Var::dict({{"type", "unknown"}})}));
    EXPECT_DOUBLE_EQ(p.hp, 50.0 + 0.1 * p.max_hp + 5.0);
    EXPECT_DOUBLE_EQ(p.shield, 20.0);
    EXPECT_DOUBLE_EQ(p.invuln_left, 0.7);
    EXPECT_DOUBLE_EQ(p.reflect_left, 2.5);
    // A second haste replaces the first, it does not stack.
    EXPECT_DOUBLE_EQ(p.speed_boost, 1.2);
    EXPECT_DOUBLE_EQ(p.speed_boost_left, 2.0);
}

TEST_F(HeroSpellsTest, ARecastBuffRefreshesItsTime) {
    Player& p = hero();
    const Var mod = Var::dict({{"stat", "damage"}, {"op", "add"}, {"value", 1.0}});
    const Var buff = Var::array({Var::dict({{"type", "buff"}, {"duration", 5}, {"mods", Var::array({mod})}})});
    const double base = p.stat(Stat::DAMAGE, 1.0);
    run(p, buff, "rage");
    frames(3.0);
    run(p, buff, "rage");
    frames(4.5);  // 7.5 s after the first cast
    EXPECT_DOUBLE_EQ(p.stat(Stat::DAMAGE, 1.0), base + 1.0);
    frames(0.6);
    EXPECT_DOUBLE_EQ(p.stat(Stat::DAMAGE, 1.0), base);
}

TEST_F(HeroSpellsTest, DelaysCountFromTheCallRunWhilePausedAndSkipADeadHero) {
    Player& p = hero();
    tree.set_pause(true);
    run(p, Var::array({Var::dict({{"type", "shield"}, {"amount", 1}, {"delay", 0.5}}),
                       Var::dict({{"type", "shield"}, {"amount", 10}, {"delay", 1.0}})}));
    frames(0.6);
    EXPECT_DOUBLE_EQ(p.shield, 1.0);
    p.dead = true;
    frames(0.6);
    EXPECT_DOUBLE_EQ(p.shield, 1.0);
    tree.set_pause(false);
}

TEST_F(HeroSpellsTest, TemporaryWeaponsLiveTheirTimeAndShotsGetTwoSecondsMore) {
    make_spell_world();
    Player& p = hero();
    run(p,
        Var::array(
            {Var::dict({{"type", "weapon"}, {"duration", 1.5}, {"weapon", Var::dict({{"kind", "projectile"}})}})}),
        "volley");
    run(p,
        Var::array({Var::dict(
            {{"type", "weapon"}, {"duration", 1.5}, {"anchor", "ahead"}, {"weapon", Var::dict({{"kind", "aura"}})}})}),
        "ring");
    EXPECT_EQ(weapons_in_tree(), 2);
    EXPECT_TRUE(p.weapons.empty());  // never one of the hero's own weapons
    frames(1.55);
    EXPECT_EQ(weapons_in_tree(), 1);  // the aura is gone at its time
    frames(1.9);
    EXPECT_EQ(weapons_in_tree(), 1);
    frames(0.2);
    EXPECT_EQ(weapons_in_tree(), 0);
}

TEST_F(HeroSpellsTest, CastAnnouncesTheSoundAndTheUltimateCutIn) {
    Player& p = hero();
    std::vector<std::string> sounds;
    events.sfx_request.connect([&](const std::string& n, Vec2) { sounds.push_back(n); });
    int cutins = 0;
    spells.set_cutin([&](Player&, const Var&) { ++cutins; });
    spells.cast(p, Var::dict({{"id", "a"}, {"effects", Var::array()}}));
    spells.cast(p, Var::dict({{"id", "b"}, {"is_ult", true}, {"effects", Var::array()}}));
    EXPECT_EQ(sounds, (std::vector<std::string>{"skill", "ultimate"}));
    EXPECT_EQ(cutins, 1);
}

}  // namespace
}  // namespace fw::test
