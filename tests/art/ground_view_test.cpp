// The ground layer through the commands it records: the tiled ground, the
// hashed props and the thorns of the hazard rule.

#include "art/ground_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "art/art_fixture.hpp"
#include "art/entity_view.hpp"
#include "art/run_art.hpp"
#include "art/sprites.hpp"
#include "art/view_world.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/game.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using testing_art::NoProgression;
using testing_art::ViewWorld;

// Runs GroundView on a real catalogue, game and sprite store with no images registered, so props
// and thorns are placeholders. The view is declared last and destroyed first, since it refers to
// the others and holds sprites as a plain pointer.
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

    // Puts a biome straight into the catalogue. Call it before set_stage, which looks the id up
    // and builds the ground texture from what it finds.
    void add_biome(const std::string& id, Var palette) {
        auto b = std::make_shared<BiomeDef>();
        b->id = id;
        b->palette = std::move(palette);
        data->defs["biomes"].put(b);
    }

    // Queues a redraw, so fields set directly on the view or the world take effect. The list is
    // the view's own and changes with the next call.
    const DrawList& draw() {
        view->queue_redraw();
        view->update_draw_list();
        return view->draw_list();
    }
    // The operation matters because the ground is one tiled command while props and thorns are
    // single rectangles.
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
    // The stage is held to the ends of the colour table: 0 gives stage 1's colour and 7 that of
    // stage 5. A known biome with an empty palette keeps its id but not its say over the colour.
    // Of a filled palette the first entry is the base.
    const Case cases[] = {
        {1, "", "4c8f55", ""},        {2, "", "3f8a6d", ""},
        {5, "", "8a70a8", ""},        {7, "empty", "8a70a8", "empty"},  // past the table: the last stage's colour
        {0, "", "4c8f55", ""},        {3, "candy", "ff88cc", "candy"},
        {4, "nowhere", "6f86a0", ""},  // not in the catalogue: stage colour, no biome
    };
    for (const Case& c : cases) {
        view->set_stage(c.stage, c.biome);
        // The stage number itself is stored as given; only the colour lookup is limited.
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
    // Made directly with another base colour than the view's candy ground. Equal speck positions
    // in both show that the colour has no influence on them.
    const Image a = GroundView::make_ground(3, base);
    view->set_stage(3, "candy");
    // A reference into the view's current texture, so no further set_stage may come before the
    // loop is done with it.
    const Image& b = view->tex->image();
    const Image other = GroundView::make_ground(4, base);
    const Color b_base = Color::from_hex("ff88cc");
    int specked = 0, differs_from_other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixel (63, 63) never carries a speck and so stands for the plain ground in each
            // image.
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
            // Counts the pixels that are specked in just one of stages 3 and 4; a single one
            // proves that the pattern changes with the stage.
            if (in_a != (other.get_pixel(x, y) != other.get_pixel(63, 63))) ++differs_from_other;
        }
    // Without overlap it would be 90 x 4 = 360 pixels. The low limit allows for a great deal of
    // overlap.
    EXPECT_GT(specked, 90);  // 90 specks of 2 x 2, some overlapping
    EXPECT_GT(differs_from_other, 0);
}

TEST_F(GroundViewTest, NothingIsDrawnBeforeTheFirstStageOrWithoutARunWorld) {
    EXPECT_TRUE(draw().empty());
    view->set_stage(2, "");
    // The stage is set by now, so the missing world alone must keep the list empty.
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
    // A fixed origin ties the pattern to the world, so the ground doesn't slide when the view
    // moves.
    EXPECT_EQ(tiles[0].grid_origin, Vec2{});
}

TEST_F(GroundViewTest, PropsLieOnTheHashedGridOfTheStage) {
    const GroundProp p = GroundView::prop(0, 1, 1);
    EXPECT_EQ(p.variant, 1);
    EXPECT_EQ(p.pos, (Vec2{9.0, 105.0}));
    EXPECT_TRUE(GroundView::prop(0, 0, 1).none());

    view->set_stage(1, "");
    // The view ends at y = 100 and the known prop starts at 105, so it is drawn only because the
    // view looks a little beyond its edges.
    world.view = Rect2{0.0, 0.0, 100.0, 100.0};
    const DrawList& list = draw();
    // The sprite name is made of the stage and the variant, here both 1.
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
    // The ground is a TEXTURE_TILED command and doesn't enter this count.
    for (const DrawCommand& c : list.commands()) drawn += c.op == DrawOp::TEXTURE_RECT ? 1 : 0;
    EXPECT_EQ(drawn, expected);  // stage 1 has no thorns
    // The placeholder's hue follows the stage and variant.
    EXPECT_EQ(sprite->image().get_pixel(6, 6).to_hex(false), GroundView::prop_color(1, 1).to_hex(false));
}

TEST_F(GroundViewTest, ThornsAreTheHazardRuleOfTheRunSeedAlsoWhenDressed) {
    // Thorns depend on the run's seed as well as the stage, so the seed is fixed before anything
    // is drawn.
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
        // Rows outside, columns inside: the results are compared by index below, so this must be
        // the order in which the view walks the cells.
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
            // The known thorn (150, 609, 29) as a rectangle: 150 - 29 = 121, 609 - 29 = 580, side
            // 2 x 29 = 58. It guards against both sides of the comparison being empty.
            return c.rect == Rect2{121.0, 580.0, 58.0, 58.0};
        }));
        EXPECT_EQ(with(list, view->tex, DrawOp::TEXTURE_TILED).size(), dressed ? 0u : 1u);
        // Dressed: the thorns are all there is.
        if (dressed) {
            // Neither ground nor props are left, but the thorns stay because they are a hazard and
            // not decoration.
            EXPECT_EQ(list.size(), drawn.size());
        }
    }
    // A negative cell works too.
    EXPECT_EQ(GroundView::hazard(-2, 1, 2, 7), (Thorn{-228.0, 305.0, 25.0}));
}

}  // namespace
}  // namespace fw
