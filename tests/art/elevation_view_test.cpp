// The plateau layer through the commands it records, on hand-made terrain and
// hand-made relief images.

#include "art/elevation_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "art/terrain_art.hpp"
#include "art/view_world.hpp"
#include "core/elevation.hpp"
#include "engine/log/log.hpp"

namespace fw {
namespace {

using testing_art::ViewWorld;

// FILL and RIM lie far apart in red and green (0.3 against 0.8, 0.6 against 0.2), so no comparison
// at a tolerance of 0.02 can take one for the other.
constexpr Color FILL{0.3, 0.6, 0.3};
constexpr Color RIM{0.8, 0.2, 0.2};

// A relief image of two bands: the top fill at (40, 24), rim red elsewhere.
Image relief_image() {
    // Two bands of 80 rows each. The top fill's sample point (40, 24) falls in the first
    // rectangle, rows 20 to 29; for band 1 the same point is row 80 + 24 = 104, inside rows 100 to
    // 109. Moving either rectangle off its point turns the sampled fill into rim red.
    Image img = Image::create(128, 160, RIM);
    img.fill_rect({20, 20, 40, 10}, FILL);
    img.fill_rect({20, 100, 40, 10}, FILL);
    return img;
}

// Compares all four channels, alpha included, and a difference of exactly eps already fails. The
// default leaves room for colours that passed through 8-bit pixels, where one step is about 0.004.
bool near_colour(const Color& a, const Color& b, double eps = 0.02) {
    return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps &&
           std::abs(a.a - b.a) < eps;
}

// Runs a real TerrainArt and ElevationView on an image map, a terrain and a clock that the tests
// control. The view keeps hold of elev, art and world, so it is declared after them and destroyed
// before them.
class ElevationViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The echo setting lives outside the fixture, so TearDown has to switch it back on for the
        // tests that run afterwards.
        set_log_echo(false);
        images[TerrainArt::RELIEF] = relief_image();
        images[TerrainArt::RELIEF_DETAIL] = Image::create(96, 64, Color{0.5, 0.5, 0.5});
        // The loader looks in the images map at each call, so an entry counts from the moment it
        // is added. A path without an entry is a missing file, not an error.
        art = std::make_unique<TerrainArt>([this](std::string_view p) -> std::optional<Image> {
            auto it = images.find(std::string(p));
            if (it == images.end()) return std::nullopt;
            return it->second;
        });
        view = std::make_unique<ElevationView>(elev, *art, [this] { return now; });
        view->r = &world;
        // The view covers x 200..840 and y -200..160. At 16 pixels a tile the hand-made plateau
        // covers x 320..511 and y -80..47, so all of it is in sight.
        world.view = {200.0, -200.0, 640.0, 360.0};
    }
    void TearDown() override { set_log_echo(true); }

    // Plateau tiles x 20..31, y -5..2 with a top ramp at columns 24..25, a
    // bottom ramp at 27..28, and a mesa with a top ramp of its own.
    void hand_terrain(const std::string& biome, TileSpan feat = {}) {
        // sync comes first because cur() is dereferenced below; before any sync the view has no
        // terrain map to draw.
        elev.sync(7, 1, biome);
        Chunk c;
        // Chunk (1, 0) spans tiles 14..41 across and -14..13 down, so the plateau, its one-tile
        // margin and the mesa all stay inside the one chunk.
        c.plat = {20, -5, 12, 8};
        c.bounds = c.plat.grown(1);
        c.mesa = {23, -4, 6, 4};
        // The second argument puts the ramp on the top edge (1) or the bottom edge (0), and the
        // third is its left column. The last is 0 for the plateau and 1 for the mesa, one less
        // than the level rim_tile is asked for.
        c.ramps = {Ramp::make(c.plat, 1, 24, 0, 0), Ramp::make(c.plat, 0, 27, 0, 0), Ramp::make(c.mesa, 1, 25, 0, 1)};
        c.feat = feat;
        elev.cur()->put_chunk(1, 0, c);
        // The view touches chunks 0..2 across and 0 down. Those and the neighbours listed here are
        // set empty, so what is drawn comes from the hand-made chunk alone and the counts in the
        // tests stay exact.
        for (int cy = -1; cy <= 1; ++cy)
            for (int cx = -1; cx <= 2; ++cx)
                if (cx != 1 || cy != 0) elev.cur()->put_chunk(cx, cy, Chunk{});
    }

    // Queues a redraw first, so changes made directly to the terrain, puffs or clock show up. The
    // returned list belongs to the view: the next draw() changes what an earlier reference shows.
    const DrawList& draw() {
        view->queue_redraw();
        view->update_draw_list();
        return view->draw_list();
    }

    std::map<std::string, Image> images;
    std::unique_ptr<TerrainArt> art;
    Elevation elev;
    ViewWorld world;
    std::unique_ptr<ElevationView> view;
    double now = 100.0;
};

TEST_F(ElevationViewTest, WithoutATerrainMapNothingIsDrawnNotEvenTheVeil) {
    // No sync has run at this point; the second half covers the other case, a sync while elevation
    // is disabled.
    EXPECT_TRUE(draw().empty());
    elev.set_enabled(false);
    elev.sync(7, 1, "meadow");
    EXPECT_TRUE(draw().empty());
    // An empty draw must not load relief art either.
    EXPECT_EQ(art->image_reads(), 0);
}

TEST_F(ElevationViewTest, ChunkRangeSpansBothCornersAcrossNegativeKeys) {
    // Chunk (0, 0) covers pixels -224 .. 223 on both axes (28-tile chunks centred on the origin).
    struct Case {
        Rect2 view;
        ElevationView::ChunkRange want;
    };
    // Keys must round down, not towards zero: -225 gives (-225 + 224) / 448, just below 0, hence
    // chunk -1. In the last case x runs from -2000 to -1000, which gives -3.96 and -1.73, hence -4
    // and -2. The wanted range reads left, top, right, bottom, both ends included.
    const Case cases[] = {
        {{-100.0, -100.0, 200.0, 200.0}, {0, 0, 0, 0}},
        {{-225.0, -225.0, 2.0, 450.0}, {-1, -1, 0, 1}},
        {{-2000.0, 500.0, 1000.0, 10.0}, {-4, 1, -2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ElevationView::chunk_range(c.view), c.want) << c.view.position.x;
}

TEST_F(ElevationViewTest, RimOpensOverTopRampsButNotOverBottomOnesAndMesaRampsBelongToTheMesa) {
    // rim_tile answers with a relief tile: column 1, 2 or 3 for left, middle or right, and row 0,
    // 1 or 2 for top edge, side or face. (-1, -1) means that no rim is drawn there.
    hand_terrain("meadow");
    const Chunk& c = elev.cur()->chunk_at(1, 0);
    const TileRect& p = c.plat;
    // Top edge: columns 24 and 25 open below the top ramp; 23 keeps its rim.
    EXPECT_EQ(ElevationView::rim_tile(p, 24, p.y, c.ramps, 1), (TileCoords{-1, -1}));
    EXPECT_EQ(ElevationView::rim_tile(p, 25, p.y, c.ramps, 1), (TileCoords{-1, -1}));
    EXPECT_EQ(ElevationView::rim_tile(p, 23, p.y, c.ramps, 1), (TileCoords{2, 0}));
    // The bottom ramp lies on the face row, which keeps its face tiles.
    EXPECT_EQ(ElevationView::rim_tile(p, 27, p.end_y() - 1, c.ramps, 1), (TileCoords{2, 2}));
    // Corners and sides; the mesa's ramp does not open the plateau's rim.
    EXPECT_EQ(ElevationView::rim_tile(p, p.x, p.y, c.ramps, 1), (TileCoords{1, 0}));
    EXPECT_EQ(ElevationView::rim_tile(p, p.end_x() - 1, p.end_y() - 1, c.ramps, 1), (TileCoords{3, 2}));
    EXPECT_EQ(ElevationView::rim_tile(p, p.x, 0, c.ramps, 1), (TileCoords{1, 1}));
    EXPECT_EQ(ElevationView::rim_tile(p, 26, 0, c.ramps, 1), (TileCoords{-1, -1}));  // inner
    // The same tile and ramps asked at both levels: at level 2 the mesa's ramp opens the edge, at
    // level 1 it is passed over and the rim stays.
    EXPECT_EQ(ElevationView::rim_tile(c.mesa, 25, c.mesa.y, c.ramps, 2), (TileCoords{-1, -1}));
    EXPECT_EQ(ElevationView::rim_tile(c.mesa, 25, c.mesa.y, c.ramps, 1), (TileCoords{2, 0}));

    // Drawn: one stair per ramp (three), veil first.
    const DrawList& list = draw();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.commands().front().op, DrawOp::RECT);
    EXPECT_TRUE(near_colour(list.commands().front().color, ElevationView::DIM));
    // Stairs are told apart by size alone, 32 x 16, which is a 16-pixel tile widened to two.
    // Another texture of that size in this layer would break the count.
    int stairs = 0;
    for (const DrawCommand& cmd : list.commands())
        if (cmd.op == DrawOp::TEXTURE_RECT && cmd.texture && cmd.texture->width() == 32 && cmd.texture->height() == 16)
            ++stairs;
    EXPECT_EQ(stairs, 3);
}

TEST_F(ElevationViewTest, DustPuffsRiseGrowFadeAndExpire) {
    hand_terrain("meadow");
    // Each puff is a position, a birth time and a size. The ages are 0.2, 0.4 and 0.1 seconds, and
    // the middle one is already past its life.
    elev.puffs() = {{{300.0, 0.0}, now - 0.2, 4.0}, {{320.0, 0.0}, now - 0.4, 4.0}, {{340.0, 0.0}, now - 0.1, 2.0}};
    const DrawList& list = draw();
    std::vector<DrawCommand> discs;
    for (const DrawCommand& c : list.commands())
        if (c.op == DrawOp::CIRCLE) discs.push_back(c);
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_NEAR(discs[0].rect.position.x, 300.0, 1e-9);
    EXPECT_NEAR(discs[0].rect.position.y, -3.0, 1e-9);
    EXPECT_NEAR(discs[0].rect.size.x, 6.0, 1e-9);
    EXPECT_NEAR(discs[0].color.a, 0.275, 1e-9);
    // Drawing also removes expired puffs from the terrain's own list and keeps the order of the
    // rest.
    ASSERT_EQ(elev.puffs().size(), 2u);
    EXPECT_EQ(elev.puffs()[0].pos.x, 300.0);
    EXPECT_EQ(elev.puffs()[1].pos.x, 340.0);
}

TEST_F(ElevationViewTest, ASecondRunOnTheSameBiomeReadsNoImageAgain) {
    hand_terrain("frost");
    draw();
    const int reads = art->image_reads();
    EXPECT_GT(reads, 0);
    // A second view over the same TerrainArt: the images must be kept there and not in the view. A
    // new view draws on its first update without a queued redraw.
    ElevationView again(elev, *art, [this] { return now; });
    again.r = &world;
    again.update_draw_list();
    EXPECT_EQ(art->image_reads(), reads);
    // Shows that the second view did pick up the biome's art, so the unchanged read count is not
    // just the result of doing nothing.
    EXPECT_EQ(again.art_biome(), "frost");
}

TEST_F(ElevationViewTest, VinesArePinkOnCandyAndGreenElsewhere) {
    struct Case {
        const char* biome;
        Color vine;
    };
    for (const Case& c : {Case{"candy", {1.0, 0.55, 0.8}}, Case{"mushroom", {0.35, 0.7, 0.35}}}) {
        // The feature runs from column 21 up to, not including, 23: two tiles or 32 pixels.
        hand_terrain(c.biome, {21, 23});
        int vines = 0;
        for (const DrawCommand& cmd : draw().commands())
            if (cmd.op == DrawOp::POLYLINE && near_colour(cmd.color, c.vine, 1e-9)) ++vines;
        EXPECT_EQ(vines, 5) << c.biome;  // 32 px wide: floor(32 / 6) vines
    }
}

TEST(TerrainArt, RecolourClearsTheTopFillAndShiftsTheRest) {
    Image band = Image::create(128, 80, Color::from_hsv(0.1, 0.5, 0.8));
    // recolour takes the fill from (40, 24), so this single pixel decides which colours are
    // cleared.
    band.fill_rect({40, 24, 1, 1}, FILL);
    band.fill_rect({0, 0, 1, 1}, FILL.lightened(0.005));  // within 0.03 of the fill: cleared
    band.fill_rect({1, 0, 1, 1}, Color::TRANSPARENT);
    const Image out = TerrainArt::recolour(band, {0.95, 0.5, 2.0});
    EXPECT_EQ(out.get_rgba8(40, 24).a, 0);
    EXPECT_EQ(out.get_rgba8(0, 0).a, 0);
    EXPECT_EQ(out.get_rgba8(1, 0).a, 0);
    // Pixel (5, 5) is outside the three patches and still holds the base colour. Saturation is
    // scaled: 0.5 x 0.5 = 0.25.
    const Color c = out.get_pixel(5, 5);
    EXPECT_NEAR(c.h(), 0.05, 0.01);  // 0.1 + 0.95 wrapped
    EXPECT_NEAR(c.s(), 0.25, 0.01);
    EXPECT_NEAR(c.v(), 1.0, 0.01);  // 0.8 x 2 clamped
}

TEST(TerrainArt, StairShadesByLuminanceAndRepeatsItsMiddle) {
    Image tile = Image::create(16, 16);
    // Every column gets its own grey, black at the left to white at the right, so a column copied
    // from the wrong place shows.
    for (int x = 0; x < 16; ++x) tile.fill_rect({x, 0, 1, 16}, Color{x / 15.0, x / 15.0, x / 15.0});
    const Color face{0.5, 0.4, 0.3}, lip{0.7, 0.6, 0.5}, dark{0.1, 0.1, 0.2};
    const Image shaded = TerrainArt::shade_stair(tile, face, lip, dark);
    EXPECT_TRUE(near_colour(shaded.get_pixel(0, 3), dark));
    EXPECT_TRUE(near_colour(shaded.get_pixel(15, 3), lip.lightened(0.3)));
    const Image wide = TerrainArt::widen_stair(shaded);
    ASSERT_EQ(wide.width(), 32);
    for (int x : {0, 7, 8, 15, 23, 24, 31}) {
        // The outer eight columns on each side stay as they are and the middle sixteen run through
        // source columns 4 to 11 twice: 8 and 16 come from 4, 15 and 23 from 11, while 24 comes
        // from 8.
        const int from = x < 8 ? x : (x >= 24 ? x - 16 : 4 + x % 8);
        EXPECT_EQ(wide.get_rgba8(x, 5), shaded.get_rgba8(from, 5)) << x;
    }
}

TEST(TerrainArt, ReliefSamplesItsColoursAndFallsBackFlatWithoutImages) {
    set_log_echo(false);
    Image band = Image::create(128, 160, RIM);
    band.fill_rect({40, 80 + 24, 1, 1}, FILL);  // band 1's top fill
    // The face colour is read at row 42 of the band, so for set 1 at row 122. The lip is read from
    // a spot left in rim red.
    band.fill_rect({40, 80 + 42, 1, 1}, Color{0.2, 0.4, 0.6});
    TerrainArt art([&](std::string_view p) -> std::optional<Image> {
        if (p == TerrainArt::RELIEF) return band;
        return std::nullopt;
    });
    BiomeProfile set1;
    set1.set = 1;
    const ReliefArt& a = art.relief("b1", set1);
    EXPECT_TRUE(near_colour(a.c_face, Color{0.2, 0.4, 0.6}));
    EXPECT_TRUE(near_colour(a.c_lip, RIM));
    // The stair exists although the loader has no detail image to offer.
    ASSERT_TRUE(a.stair);
    EXPECT_EQ(a.stair->width(), 32);

    // A band past the image's end: flat fills in the default colours.
    BiomeProfile set5;
    // Set 5 would start at row 5 x 80 = 400 of an image 160 rows high.
    set5.set = 5;
    const ReliefArt& flat = art.relief("b5", set5);
    EXPECT_EQ(flat.c_face, ReliefArt::FACE);
    EXPECT_EQ(flat.c_dark, ReliefArt::DARK);
    ASSERT_TRUE(flat.atlas);
    EXPECT_EQ(flat.atlas->width(), 128);
    // Even the flat atlas keeps its top fill transparent, as a recoloured one does.
    EXPECT_EQ(flat.atlas->image().get_rgba8(40, 24).a, 0);
    set_log_echo(true);
}

}  // namespace
}  // namespace fw
