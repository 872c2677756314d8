// Environment objects in the wired game: the service steps ahead of the run,
// reads the run's director, and fills the field around the hero.

#include <gtest/gtest.h>

#include <memory>

#include "app/app.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "envobj/env_objects.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

TEST(EnvObjectsInTheGame, ObjectsAppearAroundTheHeroFromTheRunsDirector) {
    test::TestFolder folder("fw_envobj_app");
    AppOptions o;
    o.headless = true;
    set_log_echo(false);
    App app(o, Files(FW_SOURCE_ROOT, folder.user()));
    set_log_echo(true);
    app.set_display({}, {}, Vec2(640.0, 360.0));

    // Its fixed step comes before the router's screens (the run and its hero).
    EnvObjects& env = app.env_objects();
    EXPECT_LT(env.get_index(), app.router().get_index());
    EXPECT_EQ(env.defs().size(), 28u);

    app.events().navigate.emit("run", Var::dict());
    for (int i = 0; i < 60 * 3; ++i) app.loop().iteration(1.0 / 60.0);
    auto* run = dynamic_cast<RunScene*>(app.router().current());
    ASSERT_NE(run, nullptr);
    const WorldAPI& world = *run;
    ASSERT_NE(world.director(), nullptr);
    EXPECT_EQ(world.director()->stage(), 1);
    EXPECT_EQ(env.biome(), world.director()->biome());

    ASSERT_FALSE(env.objects().empty());
    EXPECT_LE(static_cast<int>(env.objects().size()), env.cap_for(1));
    const Vec2 hero = app.game().player()->position();
    for (const auto& [uid, ref] : env.objects()) {
        ASSERT_NE(ref.get(), nullptr);
        EXPECT_GE(ref.get()->def->min_stage, 1);
        EXPECT_LT(ref.get()->position().distance_to(hero), EnvObjects::PLACE_MAX + 400.0);
        EXPECT_EQ(ref.get()->get_parent()->get_parent(), run);  // in the run's ground layer
    }

    // The run ends: its objects go with it.
    app.game().end_run("death");
    for (int i = 0; i < 10; ++i) app.loop().iteration(1.0 / 60.0);
    EXPECT_TRUE(env.objects().empty());
}

}  // namespace
}  // namespace fw
