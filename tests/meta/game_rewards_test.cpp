// Game with the real progression rules: the end of a run pays its rewards
// before anyone hears of it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "core/save.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_tree.hpp"
#include "meta/meta.hpp"
#include "meta/meta_progression.hpp"

namespace fw {
namespace {

// The whole end of a run with the real progression rules: rewards are paid
// into the profile and present in the record that run_ended hands out.
class GameWithMetaTest : public ::testing::Test {
protected:
    GameWithMetaTest() {
        namespace fs = std::filesystem;
        set_log_echo(false);
        std::string tmpl = (fs::temp_directory_path() / "fw_game_XXXXXX").string();
        dir = fs::path(::mkdtemp(tmpl.data()));
        fs::create_directories(dir / "root" / "data");
        fs::create_directories(dir / "user");
        files = std::make_unique<Files>(dir / "root", dir / "user");
        data = std::make_unique<Data>(*files);
        save = std::make_unique<Save>(events, *files, [] { return int64_t{1700000000}; });
        save->load_profile();
        meta = std::make_unique<Meta>(events, *data, *save, [] { return int64_t{1700000000}; });
        progression = std::make_unique<MetaProgression>(*meta);
        game = std::make_unique<Game>(events, tree, *progression);
    }
    ~GameWithMetaTest() override {
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        set_log_echo(true);
    }

    std::filesystem::path dir;
    Events events;
    SceneTree tree;
    std::unique_ptr<Files> files;
    std::unique_ptr<Data> data;
    std::unique_ptr<Save> save;
    std::unique_ptr<Meta> meta;
    std::unique_ptr<MetaProgression> progression;
    std::unique_ptr<Game> game;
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
    EXPECT_TRUE(std::filesystem::exists(dir / "user" / "profile.json"));

    // Quitting from a menu afterwards pays nothing more.
    game->end_run("quit");
    EXPECT_EQ(save->get_currency("gold"), gold_before + 264);
}

}  // namespace
}  // namespace fw
