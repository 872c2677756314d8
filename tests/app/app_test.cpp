#include "app/app.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/core/main_loop.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "fx/combat_vfx.hpp"
#include "fx/fx.hpp"
#include "fx/hero_vfx.hpp"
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
    fw::set_log_echo(false);
    fw::App app(headless_options(), fw::Files(FW_SOURCE_ROOT, user.user()));
    fw::set_log_echo(true);
    app.events().navigate.emit("run", fw::Var::dict({{"hero", "frog"}, {"seed", 3}}));
    for (int i = 0; i < 120 && !app.game().player(); ++i) app.loop().iteration(1.0 / 60.0);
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
