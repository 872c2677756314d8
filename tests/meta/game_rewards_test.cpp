// Game with the real progression rules: the end of a run pays its rewards
// before anyone hears of it.

#include <gtest/gtest.h>

#include <filesystem>

#include "contracts/events.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "support/progression_stack.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

// The whole end of a run with the real progression rules: rewards are paid
// into the profile and present in the record that run_ended hands out.
class GameWithMetaTest : public ::testing::Test, protected test::ProgressionStack {
protected:
    GameWithMetaTest() {
        set_log_echo(false);
        boot_progression({events, tree, files, [] { return int64_t{1700000000}; }});
    }
    ~GameWithMetaTest() override {
        shut_down();
        set_log_echo(true);
    }

    test::TestFolder folder{"fw_game_rewards"};
    Events events;
    SceneTree tree;
    Files files{folder.root(), folder.user()};
};

TEST_F(GameWithMetaTest, RunEndedHandlersSeeTheRewardsAlreadyPaid) {
    const int64_t gold_before = save->get_currency("gold");
    game->start_run("fox", "solo", 7);
    ASSERT_TRUE(game->stats);
    EXPECT_TRUE(game->stats->has_source("hub"));
    EXPECT_TRUE(game->stats->has_source("herolevel"));

    game->next_stage();
    game->add_gold(10);
    game->add_seeds(20);
    game->kills = 16;

    Var rewards;
    int64_t gold_at_event = -1;
    events.run_ended.connect([&](const Var& r) {
        rewards = r.get("rewards");
        gold_at_event = save->get_currency("gold");
    });
    game->end_run("win");

    ASSERT_TRUE(rewards.is_dict());
    // (gold + seeds / 5 + 25 per stage + 200 for a win), with the default gold gain.
    EXPECT_EQ(rewards.get("gold").as_int(), 10 + 4 + 50 + 200);
    EXPECT_EQ(rewards.get("hero_xp").as_int(), 16 / 8 + 40 + 100);
    EXPECT_EQ(rewards.get("bp_xp").as_int(), 20 + 20 + 50);
    EXPECT_EQ(gold_at_event, gold_before + 264);
    EXPECT_TRUE(std::filesystem::exists(folder.user() / "profile.json"));

    // Quitting from a menu afterwards pays nothing more.
    game->end_run("quit");
    EXPECT_EQ(save->get_currency("gold"), gold_before + 264);
}

}  // namespace
}  // namespace fw
