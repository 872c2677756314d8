// The packaged stage pacing against a player who does nothing clever: the
// hero walks a plain circle and turns down every level-up. The swarm must
// catch such a hero within the first stages, but not in the opening minute.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "core/game.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "run/run_scene.hpp"
#include "ui/router.hpp"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    std::string outcome;
    double time = 0.0;
    int64_t stage = 0;
};

Outcome walk_circles(const fs::path& user, const std::string& hero, int64_t seed, double give_up_s) {
    fw::AppOptions o;
    o.headless = true;
    fw::set_log_echo(false);
    fw::App app(o, fw::Files(FW_SOURCE_ROOT, user));
    fw::set_log_echo(true);
    app.rng().seed(static_cast<uint64_t>(seed));
    auto node = app.scenes().load(fw::Main::RUN_SCENE);
    auto* scene = dynamic_cast<fw::RunScene*>(node.get());
    if (!scene) return {"no run scene"};
    scene->args = fw::Var::dict({{"hero", hero}, {"seed", seed}});
    app.tree().root()->add_child(std::move(node));

    fw::Game& g = app.game();
    g.set_levelup_chooser(true);
    app.tree().set_time_scale_base(4.0);
    // About a 200 px circle at a hero's walking speed.
    constexpr double TURN = 0.5;
    // Each frame is four ticks; the bound only guards against a run that
    // stops advancing.
    const int frames = static_cast<int>(give_up_s * 15.0) + 600;
    for (int f = 0; f < frames && g.state() != fw::Game::State::ENDED && g.run_time < give_up_s; ++f) {
        if (g.state() == fw::Game::State::LEVELUP) {
            // Every offer is turned down, however many times it comes.
            g.skips_left = 1000;
            g.skip_levelup();
        }
        fw::Player* p = scene->player();
        if (!p) break;
        if (p->awaiting_revive) p->decline_revive();
        const double a = TURN * g.run_time;
        p->set_move_vector({std::cos(a), std::sin(a)});
        app.loop().iteration(1.0 / 60.0);
    }
    Outcome out{g.state() == fw::Game::State::ENDED ? g.last_result().get("outcome").as_string() : "alive", g.run_time,
                g.stage};
    return out;
}

TEST(StagePacing, AHeroWalkingCirclesWithoutUpgradesFallsInTheFirstStages) {
    const fs::path user = fs::temp_directory_path() / ("fw_pacing_" + std::to_string(::getpid()));
    // The snail has the most health and armour of the packaged heroes.
    for (const char* hero : {"snail"}) {
        fs::remove_all(user);
        fs::create_directories(user);
        const Outcome r = walk_circles(user, hero, 31, 2 * 180.0 + 30.0);
        EXPECT_EQ(r.outcome, "death") << hero << " at " << r.time << " s";
        EXPECT_LE(r.stage, 2) << hero;
        EXPECT_GT(r.time, 60.0) << hero << ": the opening minute is not a wall";
    }
    fs::remove_all(user);
}

}  // namespace
