#include "heroes/class_mechanic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stats.hpp"
#include "heroes/hero_spells.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

class ClassMechanicTest : public HeroTest {
protected:
    ClassMechanicTest() : spells(rng) {}

    ClassMechanic& attach(Var mech) {
        Player& p = spawn();
        mechanic = p.add_child(std::make_unique<ClassMechanic>(p, std::move(mech), events, &spells));
        return *mechanic;
    }
    // n fixed ticks, the hero stepping `step` pixels along x each tick.
    void run(int n, double step) {
        for (int i = 0; i < n; ++i) {
            player->set_position(player->position() + Vec2{step, 0.0});
            mechanic->tick(DT);
        }
    }
    Var bonus() { return game->stats->source(ClassMechanic::SOURCE); }
    double damage_bonus() {
        const Var b = bonus();
        return b.is_array() && !b.empty() ? b.at(0).get("value").as_real() : 0.0;
    }
    static Var per_stack() { return Var::array({Var::dict({{"stat", "damage"}, {"value", 0.01}})}); }

    HeroSpells spells;
    ClassMechanic* mechanic = nullptr;
};

TEST_F(ClassMechanicTest, TimeGainsFollowMovement) {
    struct Case {
        const char* gain;
        double after_moving;    // 245 ticks on the move
        double after_standing;  // then 63 ticks standing
        int stacks;
    };
    const double moving = 245.0 / 60.0, standing = 63.0 / 60.0;
    const std::vector<Case> cases = {{"move", moving, moving - 2.0 * standing, 1},
                                     {"still", 0.0, standing, 1},
                                     {"safe", moving, moving + standing, 5},
                                     {"odd", 0.0, 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        ClassMechanic& m = attach(Var::dict({{"gain", c.gain}, {"rate", 1.0}, {"per_stack", per_stack()}}));
        run(245, 1.0);
        EXPECT_NEAR(m.val(), c.after_moving, 1e-6);
        run(63, 0.0);
        EXPECT_NEAR(m.val(), c.after_standing, 1e-6);
        EXPECT_NEAR(damage_bonus(), 0.01 * c.stacks, 1e-9);
        tree.root()->remove_child(player_node);
        player_node = nullptr;
        game->stats->remove_source(ClassMechanic::SOURCE);
    }
}

TEST_F(ClassMechanicTest, KillsCountOnlyInsideTheirDistanceAndHitsFillOrEmpty) {
    ClassMechanic& far = attach(Var::dict({{"gain", "kill"}, {"far", 100}, {"per_stack", per_stack()}}));
    events.enemy_killed.emit(1, "grumble", player->position() + Vec2{50, 0}, "w");
    EXPECT_EQ(far.val(), 0.0);
    events.enemy_killed.emit(2, "grumble", player->position() + Vec2{150, 0}, "w");
    EXPECT_EQ(far.val(), 1.0);
    tree.root()->remove_child(player_node);
    player_node = nullptr;
    game->stats->remove_source(ClassMechanic::SOURCE);

    ClassMechanic& hurt = attach(Var::dict({{"gain", "hurt"}, {"per_stack", per_stack()}}));
    events.player_damaged.emit(5.0, "bite");
    EXPECT_EQ(hurt.val(), 1.0);
    tree.root()->remove_child(player_node);
    player_node = nullptr;
    game->stats->remove_source(ClassMechanic::SOURCE);

    ClassMechanic& safe = attach(Var::dict({{"gain", "safe"}, {"per_stack", per_stack()}}));
    run(120, 0.0);
    EXPECT_GT(safe.val(), 1.9);
    events.player_damaged.emit(5.0, "bite");
    EXPECT_EQ(safe.val(), 0.0);
    EXPECT_EQ(damage_bonus(), 0.0);
}

TEST_F(ClassMechanicTest, DecayEmptiesTheMeterAfterQuietSeconds) {
    ClassMechanic& m = attach(Var::dict({{"gain", "hurt"}, {"decay", 2.0}, {"per_stack", per_stack()}}));
    events.player_damaged.emit(5.0, "bite");
    run(110, 0.0);
    EXPECT_EQ(m.val(), 1.0);
    run(20, 0.0);
    EXPECT_EQ(m.val(), 0.0);
}

TEST_F(ClassMechanicTest, AFullMeterEmptiesBeforeItsBurstAndWithoutBurstStaysFull) {
    HeroWorld& w = make_world();
    ClassMechanic& m =
        attach(Var::dict({{"gain", "kill"},
                          {"max", 3},
                          {"per_stack", per_stack()},
                          {"burst", Var::array({Var::dict({{"type", "nova"}, {"radius", 50}, {"damage", 9}})})}}));
    w.place(7, player->position() + Vec2{10, 0});
    int bursts = 0;
    events.sfx_request.connect([&](const std::string& n, Vec2) {
        if (n == "skill") ++bursts;
    });
    for (int i = 0; i < 2; ++i) events.enemy_killed.emit(i, "grumble", player->position(), "w");
    EXPECT_EQ(m.val(), 2.0);
    EXPECT_NEAR(damage_bonus(), 0.02, 1e-12);
    events.enemy_killed.emit(3, "grumble", player->position(), "w");
    EXPECT_EQ(w.hits_on(7), 1);
    EXPECT_EQ(bursts, 1);
    EXPECT_EQ(m.val(), 0.0);
    EXPECT_EQ(damage_bonus(), 0.0);
    tree.root()->remove_child(player_node);
    player_node = nullptr;
    game->stats->remove_source(ClassMechanic::SOURCE);

    ClassMechanic& plain = attach(Var::dict({{"gain", "hurt"}, {"max", 2}, {"per_stack", per_stack()}}));
    for (int i = 0; i < 3; ++i) events.player_damaged.emit(1.0, "bite");
    EXPECT_EQ(plain.val(), 2.0);
    EXPECT_NEAR(damage_bonus(), 0.02, 1e-12);
}

TEST_F(ClassMechanicTest, ABurstThatKillsDoesNotBurstAgainOnTheRefilledKills) {
    // A world whose every hit kills, announcing the kill at once.
    class KillWorld : public HeroWorld {
    public:
        Events* ev = nullptr;
        double damage(int32_t id, const DamageInfo& info) override {
            HeroWorld::damage(id, info);
            ev->enemy_killed.emit(id, "grumble", entity_pos(id), info.source);
            return info.amount;
        }
    };
    auto* w = tree.root()->add_child(std::make_unique<KillWorld>());
    w->ev = &events;
    game->set_world(w);
    world = w;
    ClassMechanic& m =
        attach(Var::dict({{"gain", "kill"},
                          {"max", 2},
                          {"per_stack", per_stack()},
                          {"burst", Var::array({Var::dict({{"type", "nova"}, {"radius", 50}, {"damage", 9}})})}}));
    for (int id = 10; id < 13; ++id) w->place(id, player->position() + Vec2{5.0 * (id - 9), 0});
    events.enemy_killed.emit(1, "grumble", player->position(), "w");
    events.enemy_killed.emit(2, "grumble", player->position(), "w");
    // One burst, three hits: their kills land in the emptied meter and fill
    // it again, and it waits full for the next gain instead of bursting
    // inside its own burst.
    EXPECT_EQ(w->hits.size(), 3u);
    EXPECT_EQ(m.val(), 2.0);
    events.enemy_killed.emit(3, "grumble", player->position(), "w");
    EXPECT_EQ(w->hits.size(), 6u);
}

TEST_F(ClassMechanicTest, AMaxBelowOneReadsAsOne) {
    ClassMechanic& m = attach(Var::dict({{"gain", "hurt"}, {"max", 0}, {"per_stack", per_stack()}}));
    EXPECT_EQ(m.max(), 1.0);
    events.player_damaged.emit(1.0, "bite");
    EXPECT_EQ(m.val(), 1.0);
}

}  // namespace
}  // namespace fw::test
