// The ground layer through the commands it records: the tiled ground, the
// hashed props and the thorns of the hazard rule; and the run scene that
// creates it and follows the stages with it.

#include "art/ground_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/app.hpp"
#include "art/art_fixture.hpp"
#include "art/entity_view.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/view_world.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "contracts/world_api.hpp"
#include "core/elevation.hpp"
#include "core/elevation_map.hpp"
#include "core/game.hpp"
#include "core/run_scene.hpp"
#include "engine/scene/resource_loader.hpp"
#include "engine/scene/scene_tree.hpp"
#include "player/player.hpp"
#include "support/test_folder.hpp"
#include "ui/router.hpp"

namespace fw {
namespace {

using testing_art::NoProgression;
using testing_art::ViewWorld;

class GroundViewTest : public testing_art::ArtFixture {
protected:
    void SetUp() override {
        ArtFixture::SetUp();
        data = std::make_unique<Data>(*files);
        game = std::make_unique<Game>(events, tree, progression);
        sprites = std::make_unique<Sprites>(*art);
        view = std::make_unique<GroundView>(*data, *game, sprites.get());
        view->r = &world;
    }

    void add_biome(const std::string& id, Var palette) {
        auto b = std::make_shared<BiomeDef>();
        b->id = id;
        b->palette = std::move(palette);
        data->defs["biomes"].put(b);
    }

    const DrawList& draw() {
        view->queue_redraw();
        view->update_draw_list();
        return view->draw_list();
    }
    std::vector<DrawCommand> with(const DrawList& list, const TextureRef& t, DrawOp op = DrawOp::TEXTURE_RECT) {
        std::vector<DrawCommand> out;
        for (const DrawCommand& c : list.commands())
            if (c.op == op && c.texture == t) out.push_back(c);
        return out;
    }

    Events events;
    SceneTree tree;
    NoProgression progression;
    ViewWorld world;
    std::unique_ptr<Data> data;
    std::unique_ptr<Game> game;
    std::unique_ptr<Sprites> sprites;
    std::unique_ptr<GroundView> view;
};

TEST_F(GroundViewTest, TheBaseColourComesFromTheStageUnlessTheBiomeHasAPalette) {
    add_biome("empty", Var::array());
    add_biome("candy", Var::array({Var("ff88cc"), Var("112233")}));
    struct Case {
        int64_t stage;
        const char* biome;
        const char* want;
        const char* want_id;
    };
    const Case cases[] = {
        {1, "", "4c8f55", ""},        {2, "", "3f8a6d", ""},
        {5, "", "8a70a8", ""},        {7, "empty", "8a70a8", "empty"},  // past the table: the last stage's colour
        {0, "", "4c8f55", ""},        {3, "candy", "ff88cc", "candy"},
        {4, "nowhere", "6f86a0", ""},  // not in the catalogue: stage colour, no biome
    };
    for (const Case& c : cases) {
        view->set_stage(c.stage, c.biome);
        EXPECT_EQ(view->stage_idx, c.stage);
        EXPECT_EQ(view->biome_id(), c.want_id) << c.stage << " " << c.biome;
        ASSERT_NE(view->tex, nullptr);
        ASSERT_EQ(view->tex->width(), 64);
        ASSERT_EQ(view->tex->height(), 64);
        // The corner pixel row 63 is never specked (specks start below 62).
        EXPECT_EQ(view->tex->image().get_pixel(63, 63).to_hex(false), c.want) << c.stage << " " << c.biome;
    }
}

TEST_F(GroundViewTest, SpecksDependOnTheStageAloneAndUseTheLightAndDarkShades) {
    add_biome("candy", Var::array({Var("ff88cc")}));
    const Color base = Color::from_hex("4d7c8c");
    const Image a = GroundView::make_ground(3, base);
    view->set_stage(3, "candy");
    const Image& b = view->tex->image();
    const Image other = GroundView::make_ground(4, base);
    const Color b_base = Color::from_hex("ff88cc");
    int specked = 0, differs_from_other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool in_a = a.get_pixel(x, y) != a.get_pixel(63, 63);
            const bool in_b = b.get_pixel(x, y) != b.get_pixel(63, 63);
            EXPECT_EQ(in_a, in_b) << x << "," << y;
            if (in_a) {
                ++specked;
                const std::string hex = a.get_pixel(x, y).to_hex(false);
                EXPECT_TRUE(hex == base.lightened(0.12).to_hex(false) || hex == base.darkened(0.14).to_hex(false))
                    << hex;
                const std::string hb = b.get_pixel(x, y).to_hex(false);
                EXPECT_TRUE(hb == b_base.lightened(0.12).to_hex(false) || hb == b_base.darkened(0.14).to_hex(false));
            }
            if (in_a != (other.get_pixel(x, y) != other.get_pixel(63, 63))) ++differs_from_other;
        }
    EXPECT_GT(specked, 90);  // 90 specks of 2 x 2, some overlapping
    EXPECT_GT(differs_from_other, 0);
}

TEST_F(GroundViewTest, NothingIsDrawnBeforeTheFirstStageOrWithoutARunWorld) {
    EXPECT_TRUE(draw().empty());
    view->set_stage(2, "");
    view->r = nullptr;
    EXPECT_TRUE(draw().empty());
}

TEST_F(GroundViewTest, TheGroundTilesOnTheWorldGridAroundTheView) {
    view->set_stage(1, "");
    world.view = Rect2{100.0, -50.0, 640.0, 360.0};
    const auto tiles = with(draw(), view->tex, DrawOp::TEXTURE_TILED);
    ASSERT_EQ(tiles.size(), 1u);
    // Grown by 16: (84, -66); floored to the 64 grid: (64, -128).
    EXPECT_EQ(tiles[0].rect, (Rect2{64.0, -128.0, 672.0 + 128.0, 392.0 + 128.0}));
    EXPECT_EQ(tiles[0].grid_origin, Vec2{});
}

TEST_F(GroundViewTest, PropsLieOnTheHashedGridOfTheStage) {
    const GroundProp p = GroundView::prop(0, 1, 1);
    EXPECT_EQ(p.variant, 1);
    EXPECT_EQ(p.pos, (Vec2{9.0, 105.0}));
    EXPECT_TRUE(GroundView::prop(0, 0, 1).none());

    view->set_stage(1, "");
    world.view = Rect2{0.0, 0.0, 100.0, 100.0};
    const DrawList& list = draw();
    const TextureRef sprite = sprites->tex("prop_1_1");
    const auto at = with(list, sprite);
    ASSERT_FALSE(at.empty());
    EXPECT_TRUE(std::any_of(at.begin(), at.end(), [](const DrawCommand& c) {
        return c.rect == Rect2{9.0, 105.0, 12.0, 12.0};  // a placeholder disc at its own size
    }));
    // Every prop drawn is one the rule places in a cell around the view.
    size_t expected = 0;
    for (int64_t cy = -1; cy <= 1; ++cy)
        for (int64_t cx = -1; cx <= 1; ++cx) expected += GroundView::prop(cx, cy, 1).none() ? 0 : 1;
    size_t drawn = 0;
    for (const DrawCommand& c : list.commands()) drawn += c.op == DrawOp::TEXTURE_RECT ? 1 : 0;
    EXPECT_EQ(drawn, expected);  // stage 1 has no thorns
    // The placeholder's hue follows the stage and variant.
    EXPECT_EQ(sprite->image().get_pixel(6, 6).to_hex(false), GroundView::prop_color(1, 1).to_hex(false));
}

TEST_F(GroundViewTest, ThornsAreTheHazardRuleOfTheRunSeedAlsoWhenDressed) {
    game->run_seed = 7;
    view->set_stage(2, "");
    // Cell (0, 3) of seed 7 on stage 2 holds (150, 609, 29).
    world.view = Rect2{0.0, 576.0, 192.0, 192.0};
    const TextureRef thorns = sprites->tex(GroundView::THORN_SPRITE);
    for (bool dressed : {false, true}) {
        view->dressed = dressed;
        const DrawList& list = draw();
        const auto drawn = with(list, thorns);
        std::vector<Rect2> want;
        for (int64_t cy = 1; cy <= 4; ++cy)
            for (int64_t cx = -2; cx <= 1; ++cx) {
                const Thorn t = GroundView::hazard(cx, cy, 2, 7);
                if (!t.none()) want.push_back({t.x - t.radius, t.y - t.radius, 2 * t.radius, 2 * t.radius});
            }
        ASSERT_EQ(drawn.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(drawn[i].rect, want[i]);
            EXPECT_DOUBLE_EQ(drawn[i].color.a, 0.8);
        }
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const DrawCommand& c) {
            return c.rect == Rect2{121.0, 580.0, 58.0, 58.0};
        }));
        EXPECT_EQ(with(list, view->tex, DrawOp::TEXTURE_TILED).size(), dressed ? 0u : 1u);
        // Dressed: the thorns are all there is.
        if (dressed) {
            EXPECT_EQ(list.size(), drawn.size());
        }
    }
    // A negative cell works too.
    EXPECT_EQ(GroundView::hazard(-2, 1, 2, 7), (Thorn{-228.0, 305.0, 25.0}));
}

// The run scene over the packaged catalogue, with art and sprites: it makes
// both views in their layers and moves the ground with the stages.
class RunSceneViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_echo(false);
        user = test::unique_temp_path("fw_run_views_test");
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        files = std::make_unique<Files>(FW_SOURCE_ROOT, user);
        data = std::make_unique<Data>(*files);
        textures = std::make_unique<TextureCache>(*files, testing_art::fake_decode);
        art_lib = std::make_unique<ArtLib>(*files, *textures);
        art = std::make_unique<RunArt>(*art_lib);
        sprites = std::make_unique<Sprites>(*art_lib);
        game = std::make_unique<Game>(events, tree, progression, nullptr, data.get());
        set_log_echo(true);
    }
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
        made->args = Var::dict({{"hero", Var("hedgehog")}, {"seed", Var(int64_t{99})}});
        set_log_echo(false);
        scene = tree.root()->add_child(std::move(made));
        set_log_echo(true);
        return scene;
    }

    std::filesystem::path user;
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
    const std::string want = data->biome(st->biome) ? st->biome : std::string();
    EXPECT_EQ(ground->biome_id(), want);
    EXPECT_EQ(s->biome(), ground->biome_id());
    // The terrain syncs on every tick, with or without a hero.
    s->tick(1.0 / 60.0);
    ASSERT_NE(elevation.cur(), nullptr);
    EXPECT_EQ(elevation.cur()->biome(), ground->biome_id());
}

// Through the App's own run scene (it has the hero the host tick needs): a
// clear moves the ground to the next stage when that stage begins.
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
        EXPECT_EQ(ground->biome_id(), app.data().biome(st2->biome) ? st2->biome : std::string());
        EXPECT_EQ(s->biome(), ground->biome_id());
    }
    fsys::remove_all(dir);
}

}  // namespace
}  // namespace fw
