// The run scene the App builds plays with the enemy behaviours and the elite
// rules: kinds act by their behaviour names, affix spawns get their rules and
// marks, and enemy shots and warnings run with the tree and stop with its pause.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/app.hpp"
#include "core/game.hpp"
#include "enemies/behaviors.hpp"
#include "enemies/elites.hpp"
#include "enemies/enemy_projectile.hpp"
#include "enemies/registry.hpp"
#include "enemies/telegraph.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace fs = std::filesystem;

namespace {

// At 60 steps a second, a speed of 60 units a second comes to exactly 1 unit a step, which the
// shot test relies on.
constexpr double DT = 1.0 / 60.0;

class RunEnemiesTest : public ::testing::Test {
protected:
    RunEnemiesTest() {
        // The process id keeps test processes running side by side out of each other's folders;
        // ids get reused, so whatever is there is wiped first.
        user = fs::temp_directory_path() / ("fw_run_enemies_" + std::to_string(::getpid()));
        fs::remove_all(user);
        fs::create_directories(user);
        fw::AppOptions o;
        o.headless = true;
        fw::set_log_echo(false);
        app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, user));
        fw::set_log_echo(true);
        auto node = app->scenes().load(fw::Main::RUN_SCENE);
        // Taken while the node is still held here; the move below hands ownership to the tree, and
        // this plain pointer stays usable only as long as the App lives.
        scene = dynamic_cast<fw::RunScene*>(node.get());
        scene->args = fw::Var::dict({{"hero", "hedgehog"}, {"seed", 5}});
        app->tree().root()->add_child(std::move(node));
    }
    ~RunEnemiesTest() override {
        // The App goes before its folder, so nothing it owns still uses the files being deleted.
        app.reset();
        fs::remove_all(user);
    }
    fs::path user;
    std::unique_ptr<fw::App> app;
    fw::RunScene* scene = nullptr;
};

TEST_F(RunEnemiesTest, KindsActByTheirBehavioursAndAffixesByTheirRules) {
    ASSERT_TRUE(scene);
    const fw::Vec2 at = scene->player_pos() + fw::Vec2{100, 0};
    const int32_t spit = scene->spawn_enemy("spitcap", at);
    ASSERT_GT(spit, 0);
    const fw::EnemyState* st = scene->enemies().find(spit);
    // typeid on the dereferenced pointer gives the object's exact class, so a class derived from
    // EBRanged would fail here too.
    EXPECT_EQ(typeid(*st->behavior), typeid(fw::EBRanged));
    const int32_t swift =
        scene->spawn_enemy("grumble", at, fw::Var::dict({{"flags", app->elites().flags_for(1, false)}}));
    EXPECT_DOUBLE_EQ(scene->enemies().find(swift)->speed_mul, 1.6);
    ASSERT_TRUE(scene->elite_view());
    // Compares addresses: both must be the very same object, not two equal ones.
    EXPECT_EQ(scene->boss_announcements(), &scene->director().announcements());
}

TEST_F(RunEnemiesTest, ShotsAndWarningsRunWithTheTreeAndStopWithItsPause) {
    ASSERT_TRUE(scene);
    fw::EnemyKit& kit = app->enemy_behaviors().kit();
    // The shot starts 300 units from the hero along y and flies along x, so it cannot reach the
    // hero in the single step that runs.
    const fw::Vec2 from = scene->player_pos() + fw::Vec2{0, 300};
    fw::EnemyProjectile* shot = fw::EnemyProjectile::fire(kit, *scene, from, {1, 0}, 60.0, 1.0);
    fw::Telegraph* warn = fw::Telegraph::show_circle(*scene, from, 30.0, 10.0);
    ASSERT_EQ(scene->enemy_shots().size(), 1u);
    app->tree().tick(DT, DT);
    app->tree().frame(DT, DT);
    EXPECT_NEAR(shot->position().x, from.x + 1.0, 1e-9);
    EXPECT_LT(warn->time, 10.0);
    // Read after one step and compared exactly later: ten steps that ignored the pause would take
    // about 0.17 s off the warning and carry the shot 10 units further.
    const double left = warn->time;
    app->tree().set_pause(true);
    for (int i = 0; i < 10; ++i) {
        app->tree().tick(DT, DT);
        app->tree().frame(DT, DT);
    }
    EXPECT_NEAR(shot->position().x, from.x + 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(warn->time, left);
}

TEST_F(RunEnemiesTest, AShotIsSpentOnTheHeroEvenWhenItCannotHurtIt) {
    ASSERT_TRUE(scene);
    fw::EnemyKit& kit = app->enemy_behaviors().kit();
    fw::Player* hero = scene->player();
    ASSERT_TRUE(hero);
    struct Case {
        const char* guard;
        // A pointer to member, so one loop can set a different timer of the hero for each case.
        double fw::Player::*left;  // null: nothing protects the hero
    };
    const Case cases[] = {{"invuln", &fw::Player::invuln_left},
                          {"iframes", &fw::Player::iframes_left},
                          {"dash", &fw::Player::dash_left},
                          {"none", nullptr}};
    for (const Case& c : cases) {
        // All three timers are cleared so that only this case's guard is active; the 1.0 set next
        // far outlasts the one tick of 1/60.
        hero->invuln_left = hero->iframes_left = hero->dash_left = 0.0;
        if (c.left) hero->*c.left = 1.0;
        const double hp = hero->hp;
        // Fired at the hero's own position with no speed, so they overlap on the first tick
        // without any travel.
        fw::EnemyProjectile::fire(kit, *scene, scene->player_pos(), {1, 0}, 0.0, 5.0);
        // A count of one also shows that the previous case's shot is gone from the list.
        ASSERT_EQ(scene->enemy_shots().size(), 1u);
        // A spent shot leaves the world's list at once (the tick then frees it).
        app->tree().tick(DT, DT);
        EXPECT_TRUE(scene->enemy_shots().empty()) << c.guard;
        if (c.left) {
            EXPECT_DOUBLE_EQ(hero->hp, hp) << c.guard;
        } else {
            EXPECT_LT(hero->hp, hp) << c.guard;
        }
    }
}

}  // namespace
