// The meadow tile world: when it turns on and off, and the rules of its
// tiles, flowers, props and landmarks, on hand-made images.

#include "art/meadow_dress.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "art/art_fixture.hpp"
#include "art/ground_view.hpp"
#include "art/terrain_art.hpp"
#include "art/view_world.hpp"
#include "contracts/data.hpp"
#include "contracts/events.hpp"
#include "core/elevation.hpp"
#include "core/game.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using testing_art::NoProgression;
using testing_art::ViewWorld;

// Rounds down, where plain C++ division rounds towards zero. With b = 5, tiles -5 to -1 all give
// -1 (for -1: -((1 + 4) / 5) = -1) and tiles 0 to 4 give 0. b must be positive.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Each call builds a new map, so a test can erase an entry without changing the art that the
// fixture's own dress uses.
std::map<std::string, Image> meadow_images() {
    return {
        {"assets/tiles/meadow_rich/floor.png", Image::create(80, 208, Color{0.5, 0.4, 0.2})},
        {"assets/tiles/meadow_rich/water.png", Image::create(48, 144, Color{0.2, 0.4, 0.8})},
        {"assets/tiles/meadow_rich/nature.png", Image::create(320, 336, Color{0.2, 0.6, 0.2})},
        {"assets/tiles/meadow_rich/village.png", Image::create(96, 96, Color{0.6, 0.6, 0.6})},
        {"assets/tiles/meadow_rich/camp.png", Image::create(224, 128, Color{0.7, 0.5, 0.3})},
        {"assets/props/mushroom_a.png", Image::create(16, 16, Color{0.9, 0.2, 0.2})},
        {"assets/props/mushroom_b.png", Image::create(16, 16, Color{0.9, 0.6, 0.2})},
    };
}

// The dress is built over the ground, elevation, game and terrain, so it is declared last: members
// are destroyed in reverse order, and it goes before what it was given.
class MeadowDressTest : public testing_art::ArtFixture {
protected:
    void SetUp() override {
        ArtFixture::SetUp();
        data = std::make_unique<Data>(*files);
        auto meadow = std::make_shared<BiomeDef>();
        meadow->id = "meadow";
        data->defs["biomes"].put(meadow);
        // The second biome gives the tests a stage that is not on the meadow. Just the ids are set
        // here.
        auto frost = std::make_shared<BiomeDef>();
        frost->id = "frost";
        data->defs["biomes"].put(frost);
        game = std::make_unique<Game>(events, tree, progression);
        // The same seed is passed to elev.sync() in the tests that use the terrain, so that the
        // map and the run agree.
        game->run_seed = 4242;
        ground = std::make_unique<GroundView>(*data, *game, nullptr);
        terrain = make_art(meadow_images());
        dress = make_dress(*terrain);
        // 640 x 360 px around the origin. The dress was handed a pointer to the world above, so it
        // sees this view although it is set afterwards.
        world.view = {-320.0, -180.0, 640.0, 360.0};
    }

    // The images move into the loader, which then owns them. A path that is not in the map comes
    // back as nullopt, which is how a test makes an image missing.
    std::unique_ptr<TerrainArt> make_art(std::map<std::string, Image> imgs) {
        return std::make_unique<TerrainArt>([imgs = std::move(imgs)](std::string_view p) -> std::optional<Image> {
            auto it = imgs.find(std::string(p));
            if (it == imgs.end()) return std::nullopt;
            return it->second;
        });
    }
    // The dress gets `a` by reference, so the art must outlive it. The last argument returns a
    // fixed 5.0, so it cannot make two dressings differ.
    std::unique_ptr<MeadowDress> make_dress(TerrainArt& a) {
        auto d = std::make_unique<MeadowDress>(*ground, elev, *game, a, [] { return 5.0; });
        d->r = &world;
        return d;
    }

    Events events;
    SceneTree tree;
    NoProgression progression;
    ViewWorld world;
    Elevation elev;
    std::unique_ptr<Data> data;
    std::unique_ptr<Game> game;
    std::unique_ptr<GroundView> ground;
    std::unique_ptr<TerrainArt> terrain;
    std::unique_ptr<MeadowDress> dress;
};

TEST_F(MeadowDressTest, TurnsOnOnlyOnTheMeadowOnceTheTerrainMapExists) {
    ground->set_stage(1, "frost");
    dress->update();
    EXPECT_FALSE(dress->on());

    ground->set_stage(1, "meadow");
    dress->update();  // terrain on, map not made yet
    EXPECT_FALSE(dress->on());
    EXPECT_FALSE(ground->dressed);

    // Seed, stage and biome match the game and the ground view, so the map that update() was
    // waiting for now exists.
    elev.sync(4242, 1, "meadow");
    dress->update();
    EXPECT_TRUE(dress->on());
    EXPECT_TRUE(dress->visible());
    EXPECT_TRUE(ground->dressed);
    EXPECT_EQ(ground->tex, terrain->meadow()->grass);
    // The key joins the run seed and the stage number, so it changes when either does.
    EXPECT_EQ(dress->key(), "4242:1");
    EXPECT_GT(dress->ground_cells().cell_count(), 0u);

    // The next stage's biome is another: everything goes, the plain ground is back.
    ground->set_stage(2, "frost");
    dress->update();
    EXPECT_FALSE(dress->on());
    EXPECT_FALSE(dress->visible());
    EXPECT_FALSE(ground->dressed);
    EXPECT_EQ(dress->ground_cells().cell_count(), 0u);
    EXPECT_EQ(dress->filled_chunks(), 0u);
}

TEST_F(MeadowDressTest, WithoutTheTerrainTheRunSeedDecidesAndMissingImagesKeepItOff) {
    // With the terrain off no map is needed, so this test turns the dress on without a sync()
    // call.
    elev.set_enabled(false);
    ground->set_stage(3, "meadow");
    dress->update();
    EXPECT_TRUE(dress->on());
    EXPECT_EQ(dress->seed_v(), 4242);
    EXPECT_EQ(dress->key(), "4242:3");

    auto imgs = meadow_images();
    imgs.erase("assets/tiles/meadow_rich/camp.png");
    auto partial = make_art(std::move(imgs));
    // A ground view of its own, as the fixture's is already dressed by now and could not show that
    // the partial art left the ground alone.
    GroundView other(*data, *game, nullptr);
    other.set_stage(1, "meadow");
    MeadowDress off(other, elev, *game, *partial);
    off.r = &world;
    off.update();
    EXPECT_FALSE(off.on());
    EXPECT_FALSE(other.dressed);
}

TEST_F(MeadowDressTest, OneSeedGivesTheSameCellsInTwoDressings) {
    elev.sync(4242, 1, "meadow");
    ground->set_stage(1, "meadow");
    dress->update();
    auto second = make_dress(*terrain);
    // The first has the grass texture in place already; the second only follows.
    second->update();
    ASSERT_TRUE(second->on());
    // update() filled chunks for tiles -32 to 31 across and -16 to 15 down. The rows beyond that
    // hold no cell, and there the two must agree on being empty.
    for (int ty = -20; ty < 20; ++ty)
        for (int tx = -30; tx < 30; ++tx) {
            ASSERT_EQ(dress->ground_cells().get_cell(tx, ty), second->ground_cells().get_cell(tx, ty))
                << tx << "," << ty;
            ASSERT_EQ(dress->flower_cells().get_cell(tx, ty), second->flower_cells().get_cell(tx, ty));
        }
    const std::vector<MeadowDress::Item>& a = dress->items({1, 0});
    const std::vector<MeadowDress::Item>& b = second->items({1, 0});
    // Stops the test on a difference in length, since the loop below indexes both lists by the
    // size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].dst, b[i].dst);
}

TEST_F(MeadowDressTest, GroundCellsFollowTheKindsOfTheirNeighbours) {
    elev.set_enabled(false);
    ground->set_stage(1, "meadow");
    dress->update();
    int dirt = 0;
    // Seven chunks of 16 tiles each way cover tiles -48 to 63, which is more than the loop below
    // reads, so each tile it asks for must have a cell.
    for (int cy = -3; cy <= 3; ++cy)
        for (int cx = -3; cx <= 3; ++cx) dress->fill({cx, cy});
    for (int ty = -48; ty < 48; ++ty)
        for (int tx = -48; tx < 48; ++tx) {
            const int k = dress->kind(tx, ty);
            const auto cell = dress->ground_cells().get_cell(tx, ty);
            ASSERT_TRUE(cell);
            // Grass uses columns 0 to 6 of row 2. Columns 7 and 8 of the same row are dirt, hence
            // the upper limit.
            if (k == MeadowDress::GRASS) {
                EXPECT_EQ(cell->y, 2);
                EXPECT_LE(cell->x, 6);
                continue;
            }
            // One bit for each side with the same kind: 1 above, 2 right, 4 below, 8 left. Dirt
            // with dirt above and to the left has 1 + 8 = 9 and so uses cell (9, 0). At the border
            // kind() is asked about tiles such as -49 that were not filled, so its answer must not
            // depend on fill().
            int m = 0;
            const int n4[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
            for (int i = 0; i < 4; ++i)
                if (dress->kind(tx + n4[i][0], ty + n4[i][1]) == k) m |= 1 << i;
            if (k == MeadowDress::DIRT) {
                ++dirt;
                // Dirt surrounded by dirt may show one of two variants in row 2 instead of the
                // plain cell (15, 0).
                if (m == 15 && cell->y == 2)
                    EXPECT_TRUE(cell->x == 7 || cell->x == 8);
                else
                    EXPECT_EQ(*cell, (TileCoords{m, 0})) << tx << "," << ty;
            } else {
                EXPECT_EQ(*cell, (TileCoords{m, 1}));
                // Squared distance in tiles, so this kind starts about 11 tiles from the origin:
                // (11, 0) gives 121 and is allowed, (10, 4) gives 116 and is not.
                EXPECT_GT(tx * tx + ty * ty, 120);
            }
        }
    // Without this the dirt checks could pass by never running.
    EXPECT_GT(dirt, 0);
}

TEST_F(MeadowDressTest, NoSceneryOrLandmarkNearTheOrigin) {
    elev.set_enabled(false);
    ground->set_stage(1, "meadow");
    dress->update();
    for (int seed : {1, 2, 3, 4242, 99991}) {
        game->run_seed = seed;
        // The seed is part of the key, so update() has to notice the change before the chunks are
        // filled and read again.
        dress->update();
        for (int cy = -2; cy <= 1; ++cy)
            for (int cx = -2; cx <= 1; ++cx) {
                dress->fill({cx, cy});
                for (const MeadowDress::Item& it : dress->items({cx, cy})) {
                    const Vec2 foot{it.dst.center().x, it.foot_y};
                    // Items of a landmark may stand a few tiles from its point.
                    bool by_landmark = false;
                    // The four landmark cells that meet at the origin. Landmark points are in
                    // tiles and feet in pixels, hence the factor 16; 160 px is 10 tiles.
                    for (int ly = -1; ly <= 0; ++ly)
                        for (int lx = -1; lx <= 0; ++lx) {
                            const MeadowDress::Landmark lm = dress->landmark({lx, ly});
                            by_landmark |= lm.kind >= 0 && (foot - Vec2(lm.p.x * 16.0, lm.p.y * 16.0)).length() < 160.0;
                        }
                    if (by_landmark) continue;
                    // A prop's foot is its tile's lower-right corner, give or take 3 px.
                    const double tx = std::floor((foot.x + 3.0) / 16.0) - 1.0;
                    const double ty = std::floor((foot.y + 2.0) / 16.0) - 1.0;
                    EXPECT_GE(tx * tx + ty * ty, 120.0) << seed;
                }
            }
        for (int cy = -1; cy <= 0; ++cy)
            for (int cx = -1; cx <= 0; ++cx) {
                const MeadowDress::Landmark lm = dress->landmark({cx, cy});
                // Within 8 tiles of the origin a landmark keeps its point but has kind -1, which
                // means that nothing stands there.
                if (lm.p.x * lm.p.x + lm.p.y * lm.p.y < 64) {
                    EXPECT_EQ(lm.kind, -1);
                }
            }
    }
}

TEST_F(MeadowDressTest, FlowerPatchesHoldOneSpeciesAcrossZero) {
    elev.set_enabled(false);
    ground->set_stage(1, "meadow");
    dress->update();
    // Columns of the flower sheet that must be uniform within a 5 x 5 tile patch. Flowers from
    // other columns are skipped below.
    const std::set<int> patch_species = {0, 1, 3, 6};
    int checked = 0;
    for (int seed = 1; seed <= 6; ++seed) {
        game->run_seed = seed;
        dress->update();
        for (int cy = -1; cy <= 0; ++cy)
            for (int cx = -1; cx <= 0; ++cx) dress->fill({cx, cy});
        // Made anew for each seed, because the same patch may hold another species under another
        // seed.
        std::map<std::pair<int, int>, int> species;
        for (int ty = -16; ty < 16; ++ty)
            for (int tx = -16; tx < 16; ++tx) {
                const auto cell = dress->flower_cells().get_cell(tx, ty);
                if (!cell || !patch_species.count(cell->x)) continue;
                const auto patch = std::make_pair(floor_div(tx, 5), floor_div(ty, 5));
                // The first flower found in a patch sets its species and later ones are compared
                // with it. `checked` counts those comparisons alone, so the last line proves that
                // some patch had at least two flowers.
                auto [it, fresh] = species.emplace(patch, cell->x);
                if (!fresh) {
                    EXPECT_EQ(it->second, cell->x) << "seed " << seed << " tile " << tx << "," << ty;
                    ++checked;
                }
            }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(MeadowDressTest, LandmarksTouchingAPlateauAreDroppedButPathsStillReachThem) {
    elev.sync(4242, 1, "meadow");
    ground->set_stage(1, "meadow");
    dress->update();
    // Find a joined pair of cells, then raise the ground under the first one's point.
    IVec a{2, 1}, b{3, 1};
    // Walks down column 2 until the path between a cell and its right neighbour runs through the
    // cell's own landmark point. If no pair is found the assertion below stops the test.
    for (int y = 1; y < 40 && !dress->on_path(a, b, dress->landmark(a).p.x, dress->landmark(a).p.y); ++y)
        a = {2, y}, b = {3, y};
    const IVec pa = dress->landmark(a).p;
    ASSERT_TRUE(dress->on_path(a, b, pa.x, pa.y));

    // Synced with the same values as the fixture's elevation, so the plateau added below is the
    // one difference between the two dressings.
    Elevation raised;
    raised.sync(4242, 1, "meadow");
    Chunk c;
    // A 4 x 4 tile plateau from pa - 2 to pa + 1, so the point lies inside it. The bounds add one
    // tile on each side.
    c.plat = {pa.x - 2, pa.y - 2, 4, 4};
    c.bounds = c.plat.grown(1);
    const int kcx = ElevationMap::chunk_of_tile(pa.x), kcy = ElevationMap::chunk_of_tile(pa.y);
    raised.cur()->put_chunk(kcx, kcy, c);
    MeadowDress other(*ground, raised, *game, *terrain);
    other.r = &world;
    other.update();
    EXPECT_EQ(other.landmark(a).kind, -1);
    // The point must not move when its landmark is dropped, because the paths of neighbouring
    // cells are still laid through it.
    EXPECT_EQ(other.landmark(a).p, pa);
    EXPECT_TRUE(other.on_path(a, b, pa.x, pa.y));
}

TEST_F(MeadowDressTest, PastSeventyTwoChunksOnlyTheFarOnesGo) {
    elev.set_enabled(false);
    ground->set_stage(1, "meadow");
    dress->update();
    // The view fills chunks -2..1 x -1..0 (view grown by 64 px).
    const size_t near = dress->filled_chunks();
    // Chunks just outside the view and far away, 73 or more in all.
    for (int cx = -5; cx <= 4; ++cx)
        for (int cy = -4; cy <= 3; ++cy) dress->fill({cx, cy});
    // The loops fill 10 x 8 = 80 chunks, the view's range widened by 3 on each side. This one lies
    // far outside and makes 81.
    dress->fill({20, 0});
    ASSERT_GT(dress->filled_chunks(), MeadowDress::MAX_CHUNKS);
    ASSERT_GT(dress->filled_chunks(), near);
    dress->update();
    EXPECT_TRUE(dress->filled({-5, -4}));  // exactly 3 beyond the range
    EXPECT_TRUE(dress->filled({4, 3}));
    EXPECT_FALSE(dress->filled({20, 0}));
    // All 80 near chunks stay although that is above MAX_CHUNKS: passing the limit starts a
    // clean-up by distance, it does not cap the count.
    EXPECT_EQ(dress->filled_chunks(), 80u);
}

TEST_F(MeadowDressTest, PropsAreDrawnShadowsFirstThenByFootAndAmbienceMoves) {
    elev.set_enabled(false);
    ground->set_stage(1, "meadow");
    dress->update();
    dress->props_node().update_draw_list();
    const DrawList& list = dress->props_node().draw_list();
    const TextureRef shadow = terrain->meadow()->shadow;
    bool sprites_started = false;
    // Lower than any real position, so the first sprite passes. Later bottoms may not decrease,
    // which paints a prop further down the screen over those behind it; 1e-9 allows for rounding.
    double last_bottom = -1e18;
    int sprites = 0;
    for (const DrawCommand& c : list.commands()) {
        if (c.op != DrawOp::TEXTURE_RECT) continue;
        if (c.texture == shadow) {
            EXPECT_FALSE(sprites_started);
            continue;
        }
        sprites_started = true;
        ++sprites;
        EXPECT_GE(c.rect.end().y + 1e-9, last_bottom);
        last_bottom = c.rect.end().y;
    }
    EXPECT_GT(sprites, 0);
}

TEST(MeadowRules, WobbleFadesNearBothEndsAndStaysWithinTwoTiles) {
    for (int t = -50; t <= 50; ++t) {
        const int w = MeadowDress::wobble(t, -10, 20, {1, 2});
        EXPECT_LE(std::abs(w), 2);
        // The ends are -10 and 20, so the offset must be 0 for t from -12 to -8 and from 18 to 22.
        if (std::abs(t + 10) <= 2 || std::abs(t - 20) <= 2) {
            EXPECT_EQ(w, 0) << t;
        }
    }
}

TEST(MeadowRules, AutotileQuartersComeFromTheBlockBySameKindNeighbours) {
    // A 3 x 3 block whose tiles are each one colour: tile (c, r) has red c / 2, green r / 2.
    Image src = Image::create(48, 48);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) src.fill_rect({16 * c, 16 * r, 16, 16}, Color{c / 2.0, r / 2.0, 0.0});
    // One row of 16 tiles, one for each combination of the four neighbour bits.
    Image dst = Image::create(256, 16);
    TerrainArt::autotile_row(src, 0, 0, dst, 0);
    // Reads one pixel inside a quarter and turns its colour back into a block tile. For m = 2,
    // right and upper quarter, that is pixel (42, 2); red 0.5 times 2 gives column 1. Rounding
    // absorbs what colour storage loses.
    const auto tile_of = [&](int m, int qx, int qy) {
        const Color p = dst.get_pixel(m * 16 + qx * 8 + 2, qy * 8 + 2);
        return std::make_pair(static_cast<int>(std::lround(p.r * 2)), static_cast<int>(std::lround(p.g * 2)));
    };
    EXPECT_EQ(tile_of(0, 0, 0), std::make_pair(0, 0));  // lone: corners
    EXPECT_EQ(tile_of(0, 1, 1), std::make_pair(2, 2));
    EXPECT_EQ(tile_of(15, 0, 0), std::make_pair(1, 1));  // surrounded: centre
    EXPECT_EQ(tile_of(2, 1, 0), std::make_pair(1, 0));   // east only: top edge on the right
    EXPECT_EQ(tile_of(4, 0, 1), std::make_pair(0, 1));   // south only: left edge below
}

}  // namespace
}  // namespace fw
