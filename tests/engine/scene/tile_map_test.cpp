/*
 * Fills tile maps with cells, negative ones included, and checks the stored tiles, the coordinate
 * conversions, which cells get drawn for a view, and the final pixels. The atlas goes in before
 * the cells, because set_cell() refuses a tile that the atlas lacks. Culling is tested first with
 * a view set by hand, then with a camera in a SceneTree, where frame() marks the draw list stale
 * and the canvas rebuilds it.
 */
#include "engine/scene/tile_map.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/camera_2d.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

// 4 x 2 tiles of 8 px; tile (c, r) is filled with a colour of its own.
TileAtlas test_atlas() {
    Image img = Image::create(32, 16);
    const Color colors[2][4] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}},
                                {{1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0.5, 0.5, 0.5}}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) img.fill_rect({c * 8, r * 8, 8, 8}, colors[r][c]);
    }
    return TileAtlas::from_image(img, 8);
}

TEST(TileMapTest, AtlasCutsWholeTiles) {
    Image img = Image::create(36, 20);  // a partial column and row are left out
    TileAtlas atlas = TileAtlas::from_image(img, 8);
    EXPECT_EQ(atlas.columns(), 4);
    EXPECT_EQ(atlas.rows(), 2);
    EXPECT_EQ(atlas.region({3, 1}), Rect2(24, 8, 8, 8));
    // Columns run from 0 to 3, so column 4 is one past the end. The atlas answers with a rectangle
    // without area instead of failing.
    EXPECT_FALSE(atlas.region({4, 0}).has_area());
    EXPECT_FALSE(atlas.has_tile({-1, 0}));
    EXPECT_TRUE(TileAtlas().is_empty());
}

TEST(TileMapTest, SetGetEraseAcrossNegativeCellsAndChunks) {
    TileMap map;
    map.set_atlas(test_atlas());
    EXPECT_EQ(map.used_rect(), PixelRect{});

    struct Cell {
        int x, y;
        TileCoords tile;
    };
    // Neighbours across the chunk seams at 0 and -1, and far ones.
    const Cell cells[] = {{0, 0, {0, 0}},   {-1, 0, {1, 0}},  {-1, -1, {2, 1}},
                          {15, 16, {3, 1}}, {-17, 3, {1, 1}}, {-1000, 500, {0, 1}}};
    for (const Cell& c : cells) EXPECT_TRUE(map.set_cell(c.x, c.y, c.tile));
    EXPECT_EQ(map.cell_count(), 6u);
    for (const Cell& c : cells) {
        auto got = map.get_cell(c.x, c.y);
        ASSERT_TRUE(got) << c.x << ", " << c.y;
        EXPECT_EQ(*got, c.tile);
    }
    // Both cells lie next to filled ones, so a wrong chunk or a wrong index within a chunk would
    // show up here.
    EXPECT_FALSE(map.get_cell(1, 0));
    EXPECT_FALSE(map.get_cell(-2, -1));
    // Both ends count: x runs from -1000 to 15, which is 1016 cells, and y from -1 to 500, which
    // is 502.
    EXPECT_EQ(map.used_rect(), (PixelRect{-1000, -1, 1016, 502}));

    // Overwriting keeps the count; a tile the atlas lacks changes nothing.
    EXPECT_TRUE(map.set_cell(0, 0, {3, 0}));
    EXPECT_FALSE(map.set_cell(0, 0, {4, 0}));
    EXPECT_FALSE(map.set_cell(5, 5, {-1, 0}));
    EXPECT_EQ(map.get_cell(0, 0), (TileCoords{3, 0}));
    EXPECT_EQ(map.cell_count(), 6u);

    EXPECT_TRUE(map.erase_cell(-1000, 500));
    EXPECT_FALSE(map.erase_cell(-1000, 500));
    EXPECT_FALSE(map.erase_cell(7, 7));
    EXPECT_FALSE(map.get_cell(-1000, 500));
    // The rectangle shrinks once its outermost cell is gone: x now runs from -17 to 15 and y from
    // -1 to 16.
    EXPECT_EQ(map.used_rect(), (PixelRect{-17, -1, 33, 18}));
    EXPECT_EQ(map.cell_count(), 5u);

    map.clear();
    EXPECT_EQ(map.cell_count(), 0u);
    EXPECT_FALSE(map.get_cell(0, 0));
    EXPECT_EQ(map.used_rect(), PixelRect{});
}

TEST(TileMapTest, LocalAndMapCoordinatesFloorTowardNegative) {
    TileMap map;
    map.set_atlas(test_atlas());
    // -0.5 / 8 is -0.06, which floors to -1; truncation would give 0 and make the cells on both
    // sides of the origin share an index. -8.0 sits exactly on an edge and belongs to cell -1,
    // while -8.1 already falls in -2.
    EXPECT_EQ(map.local_to_map({-0.5, 7.9}), (TileCoords{-1, 0}));
    EXPECT_EQ(map.local_to_map({-8.0, -8.1}), (TileCoords{-1, -2}));
    EXPECT_EQ(map.map_to_local({-2, 3}), Vec2(-16, 24));
}

// A 100 x 100 field of cells from (-50, -50), 8 px each.
std::unique_ptr<TileMap> field() {
    auto map = std::make_unique<TileMap>();
    map->set_atlas(test_atlas());
    for (int y = -50; y < 50; ++y) {
        // Masking keeps the column at 0 or 1 for negative cells as well: -3 & 1 is 1, whereas -3 %
        // 2 is -1, a column the atlas lacks.
        for (int x = -50; x < 50; ++x) map->set_cell(x, y, {(x & 1) + 0, y & 1});
    }
    return map;
}

TEST(TileMapTest, DrawsOnlyCellsMeetingTheViewAndItsMargin) {
    struct CullCase {
        const char* name;
        Rect2 view;
        double margin;
        size_t quads;
    };
    // Touching an edge does not count: a view ending at x = 32 leaves out the cell that starts
    // there. The straddling view covers x from -4 to 12, cells -1 to 1, and y from -4 to 4, cells
    // -1 and 0, hence 3 x 2. A margin of 8 adds one cell on each side.
    const CullCase cases[] = {
        {"aligned 4 x 3 cells", {0, 0, 32, 24}, 0.0, 12},
        {"straddling cell edges", {-4, -4, 16, 8}, 0.0, 3 * 2},
        {"one cell of margin", {0, 0, 32, 24}, 8.0, 6 * 5},
        {"partly off the field", {380, 380, 40, 40}, 0.0, 3 * 3},  // cells 47..49 of 47..52
        {"wholly off the field", {1000, 0, 64, 64}, 0.0, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto map = field();
        map->set_cull_margin(tc.margin);
        map->set_cull_rect(tc.view);
        map->update_draw_list();
        EXPECT_EQ(map->draw_list().size(), tc.quads);
        for (const DrawCommand& c : map->draw_list().commands()) {
            EXPECT_EQ(c.op, DrawOp::TEXTURE_RECT);
            EXPECT_TRUE(c.rect.intersects(tc.view.grown(tc.margin)));
        }
    }
}

TEST(TileMapTest, FollowsTheCameraAndRedrawsOnlyWhenTheViewLeavesTheMargin) {
    SceneTree tree;
    auto* map = tree.root()->add_child(field());
    map->set_cull_margin(16.0);
    auto* cam = tree.root()->add_child(std::make_unique<Camera2D>());
    cam->set_viewport_size({64, 48});
    cam->make_current();
    NullRenderer null(64, 48);
    Canvas canvas{{64, 48}};
    canvas.draw(*tree.root(), null);
    // (64 + 32) x (48 + 32) pixels around the origin: 12 x 10 cells.
    EXPECT_EQ(map->draw_list().size(), 120u);
    EXPECT_EQ(map->drawn_cells(), (PixelRect{-6, -5, 12, 10}));

    // Moving inside the margin keeps the list; moving past it rebuilds.
    cam->set_position({10, 0});
    // With the camera at 10 the view spans x from -22 to 42, within the -48 to 48 already drawn.
    // At 40 it reaches 72, past the drawn cells.
    tree.frame(0.016, 0.016);
    EXPECT_FALSE(map->redraw_pending());
    cam->set_position({40, 0});
    tree.frame(0.016, 0.016);
    EXPECT_TRUE(map->redraw_pending());
    canvas.draw(*tree.root(), null);
    EXPECT_EQ(map->drawn_cells().x, -1);  // (40 - 32 - 16) / 8

    // Paused, the map still follows.
    tree.set_pause(true);
    cam->set_position({-300, 0});
    tree.frame(0.016, 0.016);
    EXPECT_TRUE(map->redraw_pending());
}

TEST(TileMapTest, PixelsShowTheRightTilesAtNegativeCellsInOneBatch) {
    auto r = test::headless(32, 32);
    ASSERT_NE(r, nullptr);
    SceneTree tree;
    auto* map = tree.root()->add_child(std::make_unique<TileMap>());
    map->set_atlas(test_atlas());
    map->set_position({16, 16});    // cell (0, 0) starts at the middle of the screen
    map->set_cell(-1, -1, {0, 0});  // red, top-left quarter
    map->set_cell(0, -1, {1, 0});   // green
    map->set_cell(-1, 0, {2, 0});   // blue
    map->set_cell(0, 0, {2, 1});    // white
    map->set_cell(1, 1, {3, 0});    // yellow
    map->erase_cell(1, 1);
    Canvas canvas{{32, 32}};
    canvas.draw(*tree.root(), *r);
    auto img = r->read_pixels();
    ASSERT_TRUE(img);
    // The map's offset of 16 puts cell -1 at pixels 8 to 15 and cell 0 at 16 to 23. Several
    // samples below lie on or beside those borders, so a small shift changes their colour.
    EXPECT_TRUE(test::pixel_near(*img, 10, 10, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(*img, 17, 8, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixel_near(*img, 8, 23, {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixel_near(*img, 23, 23, {255, 255, 255, 255}));
    EXPECT_TRUE(test::pixel_near(*img, 26, 26, {0, 0, 0, 255}));  // erased
    EXPECT_TRUE(test::pixel_near(*img, 4, 4, {0, 0, 0, 255}));
    // The four tiles come from one atlas texture, so they go out in a single draw call.
    EXPECT_EQ(r->stats().draw_calls, 1u);
}

}  // namespace
}  // namespace fw
