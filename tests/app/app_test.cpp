#include "app/app.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "app/command_line.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "cosmetics/paper_doll.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/combat_vfx.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
#include "growth/growth.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"
#include "weapons/weapon_behavior.hpp"

namespace fs = std::filesystem;

namespace {

using TempDir = fw::test::TestFolder;

fw::AppOptions headless_options() {
    fw::AppOptions o;
    o.headless = true;
    return o;
}

// A headless App over `user` once a frog's run (seed 3) has its hero.
std::unique_ptr<fw::App> frog_run(const TempDir& user) {
    fw::set_log_echo(false);
    auto app = std::make_unique<fw::App>(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    app->events().navigate.emit("run", fw::Var::dict({{"hero", "frog"}, {"seed", 3}}));
    for (int i = 0; i < 120 && !app->game().player(); ++i) app->loop().iteration(1.0 / 60.0);
    return app;
}

}  // namespace

TEST(CommandLine, ParsesOptionsAndToolArguments) {
    auto cl = fw::parse_command_line(std::vector<std::string>{"--headless", "--frames=30", "--tool=BalanceSim", "--",
                                                              "runs=5", "hero=fox", "note=a=b"});
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 30u);
    EXPECT_EQ(cl.tool, "BalanceSim");
    EXPECT_EQ(cl.tool_args.get("runs").as_string(), "5");
    EXPECT_EQ(cl.tool_args.get("note").as_string(), "a=b");
    EXPECT_EQ(cl.tool_args.as_dict().keys(), (std::vector<std::string>{"runs", "hero", "note"}));
}

TEST(CommandLine, TakesTheFirstInviteLinkAsTheLaunchLink) {
    auto cl = fw::parse_command_line(
        std::vector<std::string>{"--headless", "fernwhisk://invite/AB12?clan=c1", "fernwhisk://invite/ZZ"});
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_EQ(cl.launch_link, "fernwhisk://invite/AB12?clan=c1");
    // Anything else that is no option stays an error.
    cl = fw::parse_command_line(std::vector<std::string>{"https://play.example.net/i/AB12"});
    EXPECT_EQ(cl.errors.size(), 1u);
    EXPECT_TRUE(cl.launch_link.empty());
}

TEST(CommandLine, RejectsBadInput) {
    for (const char* bad : {"--frames=0", "--frames=-3", "--frames=12x", "--tool=", "--fullscreen"}) {
        auto cl = fw::parse_command_line(std::vector<std::string>{bad});
        EXPECT_EQ(cl.errors.size(), 1u) << bad;
    }
    auto cl = fw::parse_command_line(std::vector<std::string>{"--tool=X", "--", "=oops"});
    EXPECT_EQ(cl.errors.size(), 1u);
    cl = fw::parse_command_line(std::vector<std::string>{"--tool=X", "--", "save-theme", "shot=/tmp/a.png"});
    EXPECT_TRUE(cl.errors.empty());
    EXPECT_EQ(cl.tool_args.get("save-theme").as_string(), "true");
}

TEST(App, KeepsTheLaunchLinkUntilItCanBeRedeemed) {
    TempDir user;
    fw::AppOptions options = headless_options();
    options.launch_link = "fernwhisk://invite/abc12?clan=c9";
    fw::set_log_echo(false);
    fw::App app(options, fw::Files(FW_SOURCE_ROOT, user.user()));
    for (int i = 0; i < 3; ++i) app.loop().iteration(1.0 / 60.0);
    fw::set_log_echo(true);
    EXPECT_EQ(app.growth().launch_link(), options.launch_link);
    // No server here: the code waits for a sign-in, stored for the next start.
    EXPECT_EQ(app.growth().pending_link().get("code").as_string(), "ABC12");
    EXPECT_EQ(app.growth().session_days(), 1);
    EXPECT_TRUE(fs::exists(user.user() / fw::Growth::STATE_FILE));
}

TEST(App, StartsServicesRunsFramesAndQuits) {
    TempDir user;
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    // The catalogue is complete before anything else runs.
    EXPECT_NE(app.data().hero("hedgehog"), nullptr);
    EXPECT_EQ(app.settings().get_value("language").as_string(), "en");

    int closes = 0;
    app.close_requested.connect([&] { ++closes; });
    EXPECT_EQ(app.run(25), 0);
    EXPECT_EQ(app.tree().frames_drawn(), 25u);
    // Headless frames are lockstep: one tick per frame.
    EXPECT_EQ(app.tree().ticks_done(), 25u);
    EXPECT_EQ(closes, 1);
}

TEST(App, QuitRequestEndsTheLoopWithItsCode) {
    TempDir user;
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    int closes = 0;
    app.close_requested.connect([&] { ++closes; });
    app.tree().process_frame.connect([&] {
        if (app.tree().frames_drawn() == 9) app.request_quit(3);
    });
    EXPECT_EQ(app.run(1000), 3);
    EXPECT_EQ(app.tree().frames_drawn(), 10u);
    EXPECT_EQ(closes, 1);
}

TEST(App, RunThroughTheWiredServicesPaysIntoTheProfile) {
    TempDir user;
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    const int64_t gold_before = app.save().get_currency("gold");

    fw::Var seen;
    app.events().run_ended.connect([&](const fw::Var& result) { seen = result; });
    app.game().start_run("fox", "solo", 7);
    app.game().pause();
    EXPECT_TRUE(app.tree().is_paused());
    app.game().resume();
    for (int i = 0; i < 4; ++i) app.game().next_stage();
    app.game().end_run("win");

    ASSERT_TRUE(seen.is_dict());
    EXPECT_EQ(seen.get("hero").as_string(), "fox");
    EXPECT_EQ(seen.get("stage").as_int(), 5);
    EXPECT_TRUE(seen.get("rewards").is_dict());
    EXPECT_GT(app.save().get_currency("gold"), gold_before);
}

TEST(App, RunStateKnowsTheCatalogue) {
    TempDir user;
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    app.game().start_run("hedgehog", "solo", 11);
    // With the catalogue the offers name real weapons and trinkets, not only
    // the stat fallbacks.
    bool named_item = false;
    app.events().levelup_choices.connect([&](const fw::Var& choices) {
        for (const fw::Var& c : choices.as_array()) {
            const std::string type = c.get("type").as_string();
            if (type == "weapon" || type == "trinket") named_item = true;
        }
    });
    app.game().add_xp(50);
    EXPECT_TRUE(named_item);
}

// The effect layers reach the run: the spawned hero gets its movement juice
// and its style, and the hero's weapons hand their blasts to the combat
// effects.
TEST(App, EffectLayersAreWiredIntoTheRun) {
    TempDir user;
    std::unique_ptr<fw::App> run = frog_run(user);
    fw::App& app = *run;
    fw::Player* player = app.game().player();
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->find_child("MoveJuice", false), nullptr);
    fw::HeroVfx& hv = *app.fx().hero_vfx();
    EXPECT_EQ(hv.hero(), "frog");
    EXPECT_EQ(hv.body(), static_cast<const fw::EffectBody*>(player));
    EXPECT_EQ(app.fx().hero_col("a").to_rgba8(), fw::Color::from_hex("4cc76a").to_rgba8());

    // A weapon added now carries the blast hook.
    player->add_weapon("quill");
    auto it = player->weapons.find("quill");
    ASSERT_NE(it, player->weapons.end());
    ASSERT_TRUE(static_cast<bool>(it->second->services().boom));
    const size_t before = app.fx().combat_vfx()->effects().size();
    it->second->services().boom({0.0, 0.0}, 30.0, fw::Color::WHITE);
    EXPECT_EQ(app.fx().combat_vfx()->effects().size(), before + 1);
}

// The gear walks on the body's own clock: on every frame of a walk the head
// gear is lifted exactly when the body sheet's walk frame lifts the body
// (its second and fourth frames), so a hat does not bounce off the head.
TEST(App, PaperDollBobsOnTheBodysWalkFrames) {
    TempDir user;
    std::unique_ptr<fw::App> app = frog_run(user);
    fw::Player* player = app->game().player();
    ASSERT_NE(player, nullptr);
    auto* doll = dynamic_cast<fw::PaperDoll*>(player->find_child("PaperDoll", false));
    ASSERT_NE(doll, nullptr);
    app->game().trinkets["golden_bell"] = 1;
    app->events().trinket_added.emit("golden_bell", 1);
    int checked = 0, lifted = 0;
    for (int i = 0; i < 60; ++i) {
        player->invuln_left = 99.0;
        player->stick = {1.0, 0.0};
        app->loop().iteration(1.0 / 60.0);
        if (app->tree().is_paused() || player->velocity.length_squared() <= 4.0 ||
            player->recoil.length_squared() > 0.0)
            continue;
        // The body's walk frame, as its drawing picks it; frames too near a
        // change of walk frame are left out (the doll reads whole milliseconds).
        const double f = app->tree().process_time() * 8.0;
        if (f - std::floor(f) < 0.02 || f - std::floor(f) > 0.98) continue;
        const int row = static_cast<int>(std::floor(f)) % 4;
        const double y = doll->sprite(fw::PaperDoll::HEAD)->position().y - fw::PaperDoll::head_anchor("frog", 3).y;
        EXPECT_EQ(y, row % 2 == 1 ? -2.0 : 0.0) << "frame " << i << " walk frame " << row;
        ++checked;
        lifted += row % 2;
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(lifted, 5);
}
