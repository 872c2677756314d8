// The run scene over the packaged catalogue, with art and sprites: it makes
// the ground and entity views in their layers and hands the terrain the
// ground's biome.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "art/art_fixture.hpp"
#include "art/entity_view.hpp"
#include "art/ground_view.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/view_world.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/elevation_map.hpp"
#include "core/game.hpp"
#include "engine/scene/scene_tree.hpp"
#include "run/run_scene.hpp"
#include "support/test_folder.hpp"

namespace fw {
namespace {

using testing_art::NoProgression;

class RunSceneViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Echo is off while the services are built, and comes back on at the end so that later
        // messages are seen.
        set_log_echo(false);
        user = test::unique_temp_path("fw_run_views_test");
        // Anything left at this path is cleared first, so the test starts from an empty user
        // folder.
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        // Packaged data is read from the source tree, while user files go to the temporary folder.
        // Data, textures and art all read through this object, so it is made first.
        files = std::make_unique<Files>(FW_SOURCE_ROOT, user);
        data = std::make_unique<Data>(*files);
        textures = std::make_unique<TextureCache>(*files, testing_art::fake_decode);
        art_lib = std::make_unique<ArtLib>(*files, *textures);
        art = std::make_unique<RunArt>(*art_lib);
        sprites = std::make_unique<Sprites>(*art_lib);
        game = std::make_unique<Game>(events, tree, progression, nullptr, data.get());
        set_log_echo(true);
    }
    // Members are destroyed in reverse order, so the tree, declared above the services, would
    // outlive them. A scene still in it would then hold pointers to art, sprites and game that are
    // gone.
    void TearDown() override {
        // The scene holds the services below: it goes first.
        if (scene) tree.root()->remove_child(scene);
        std::filesystem::remove_all(user);
    }

    RunScene* open() {
        RunSceneServices rs(events, *game, *data, elevation, rng);
        rs.art = art.get();
        rs.sprites = sprites.get();
        auto made = std::make_unique<RunScene>(rs);
        // The arguments are set before add_child(), so the scene has its hero and seed by the time
        // it joins the tree.
        made->args = Var::dict({{"hero", Var("hedgehog")}, {"seed", Var(int64_t{99})}});
        set_log_echo(false);
        scene = tree.root()->add_child(std::move(made));
        set_log_echo(true);
        return scene;
    }

    std::filesystem::path user;
    // Owned by the tree. It stays null until open(), which is why TearDown checks it.
    RunScene* scene = nullptr;
    Events events;
    SceneTree tree;
    NoProgression progression;
    Elevation elevation;
    Rng rng{5};
    std::unique_ptr<Files> files;
    std::unique_ptr<Data> data;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ArtLib> art_lib;
    std::unique_ptr<RunArt> art;
    std::unique_ptr<Sprites> sprites;
    std::unique_ptr<Game> game;
};

TEST_F(RunSceneViewsTest, TheViewsSitInTheirLayersAndTheTerrainTakesTheGroundsBiome) {
    RunScene* s = open();
    ASSERT_NE(s, nullptr);
    GroundView* ground = s->ground();
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(s->view(), nullptr);
    EXPECT_EQ(ground->get_parent()->name(), WorldAPI::LAYER_GROUND);
    EXPECT_EQ(s->view()->get_parent()->name(), WorldAPI::LAYER_ENTITIES);
    EXPECT_EQ(ground->r, s);
    EXPECT_EQ(s->view()->r, s);

    EXPECT_EQ(ground->stage_idx, 1);
    ASSERT_NE(ground->tex, nullptr);
    const StageDef* st = s->director().stage();
    ASSERT_NE(st, nullptr);
    // A stage may name a biome the catalogue does not have. The ground then reports an empty id,
    // so the expected value is worked out by the same lookup instead of being read from the stage
    // alone.
    const std::string want = data->biome(st->biome) ? st->biome : std::string();
    EXPECT_EQ(ground->biome_id(), want);
    EXPECT_EQ(s->biome(), ground->biome_id());
    // The terrain syncs on every tick, with or without a hero.
    s->tick(1.0 / 60.0);
    ASSERT_NE(elevation.cur(), nullptr);
    // The terrain's map must carry the id the ground settled on, the empty one included, or
    // heights and picture would come from different biomes.
    EXPECT_EQ(elevation.cur()->biome(), ground->biome_id());
}

}  // namespace
}  // namespace fw
