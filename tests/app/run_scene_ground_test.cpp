// Through the App's own run scene (it has the hero the host tick needs): a
// clear moves the ground to the next stage when that stage begins.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "art/ground_view.hpp"
#include "contracts/data.hpp"
#include "core/game.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

// Stage 1 is cut short rather than played: its clock jumps to the end and its bosses are killed,
// so the real clear and stage change still run through tick().
TEST(RunSceneGround, TheGroundMovesToTheNextStageAfterAClear) {
    namespace fsys = std::filesystem;
    const fsys::path dir = test::unique_temp_path("fw_run_ground_stage_test");
    fsys::remove_all(dir);
    fsys::create_directories(dir);
    {
        AppOptions o;
        o.headless = true;
        set_log_echo(false);
        App app(o, Files(FW_SOURCE_ROOT, dir));
        app.rng().seed(31);
        auto node = app.scenes().load(Main::RUN_SCENE);
        auto* s = dynamic_cast<RunScene*>(node.get());
        ASSERT_NE(s, nullptr);
        s->args = Var::dict({{"hero", Var("hedgehog")}, {"seed", Var(int64_t{7})}});
        // The tree owns the scene from here; s stays usable only while the scene is in the tree.
        app.tree().root()->add_child(std::move(node));
        set_log_echo(true);
        GroundView* ground = s->ground();
        ASSERT_NE(ground, nullptr);
        ASSERT_NE(s->player(), nullptr);
        EXPECT_EQ(ground->stage_idx, 1);

        Game& g = app.game();
        const StageDef* st = s->director().stage();
        ASSERT_NE(st, nullptr);
        g.stage_time = st->duration;
        // At most 4000 ticks of 1/60 s, about 67 seconds of play, so a stage that never changes
        // fails the assertion below instead of hanging.
        for (int i = 0; i < 4000 && g.stage == 1 && !s->ended(); ++i) {
            for (int64_t id : {s->director().miniboss_id(), s->director().boss_id()})
                if (id > 0 && s->sim().is_alive(static_cast<int32_t>(id)))
                    s->sim().kill(static_cast<int32_t>(id), "test");
            s->player()->invuln_left = 1.0;
            while (g.state() == Game::State::LEVELUP && g.choices.size() > 0) g.pick_levelup(g.choices.at(0));
            s->tick(1.0 / 60.0);
        }
        ASSERT_EQ(g.stage, 2);
        EXPECT_EQ(ground->stage_idx, 2);
        const StageDef* st2 = s->director().stage();
        ASSERT_NE(st2, nullptr);
        // A stage may name a biome the data lacks; the ground is then expected to report an empty
        // id.
        EXPECT_EQ(ground->biome_id(), app.data().biome(st2->biome) ? st2->biome : std::string());
        EXPECT_EQ(s->biome(), ground->biome_id());
    }
    // The inner scope has already destroyed the App, so nothing holds the folder when it goes.
    fsys::remove_all(dir);
}

}  // namespace
}  // namespace fw
