/*
 * Checks how an id becomes a texture and which part of that texture is drawn. tex() tries the
 * manifest, then the asset folders, and at last makes a coloured disc, which it keeps for later
 * requests with the same id. src_rect() then picks a frame from the texture's size, the velocity,
 * a clock and the attack flag.
 */
#include "art/sprites.hpp"

#include <gtest/gtest.h>

#include "art/art_fixture.hpp"
#include "engine/rng/hash.hpp"

namespace fw {
namespace {

using testing_art::ArtFixture;

class SpritesTest : public ArtFixture {};

TEST_F(SpritesTest, ManifestFirstThenAssetFoldersThenADisc) {
    put("assets/MANIFEST.json", R"({"enemy_na_slime": {"tex": "assets/slime.png"}})");
    image("assets/slime.png", 20, 20);
    image("assets/sprites/enemies/puff.png", 12, 12);
    image("assets/bosses_gen/boss_big.png", 40, 40);
    Sprites sprites(*art);

    EXPECT_EQ(sprites.tex("enemy_grumble")->width(), 20);  // the enemy fallback entry
    EXPECT_EQ(sprites.tex("puff")->width(), 12);
    EXPECT_EQ(sprites.tex("boss_big")->width(), 40);
    const TextureRef disc = sprites.tex("prop_1_2", Color::WHITE, 12);
    EXPECT_TRUE(disc->is_generated());
    EXPECT_EQ(disc->width(), 12);
}

TEST_F(SpritesTest, FirstRequestDecidesColourAndSize) {
    Sprites sprites(*art);
    const Color red{1, 0, 0};
    const TextureRef first = sprites.tex("proj", red, 8);
    const TextureRef again = sprites.tex("proj", Color{0, 0, 1}, 16);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again->width(), 8);
    EXPECT_EQ(again->image().get_pixel(4, 4).to_rgba8(), red.to_rgba8());
}

TEST_F(SpritesTest, DiscHasACoreARimAndClearCorners) {
    const Color c{0.8, 0.6, 0.2};
    const Image disc = Sprites::disc(c, 16);
    // Row 7 crosses the disc at full width: one dark rim pixel at each end and 14 core pixels
    // between.
    EXPECT_EQ(disc.get_pixel(0, 7).to_rgba8(), c.darkened(0.5).to_rgba8());
    EXPECT_EQ(disc.get_pixel(15, 7).to_rgba8(), c.darkened(0.5).to_rgba8());
    for (int x = 1; x <= 14; ++x) EXPECT_EQ(disc.get_pixel(x, 7).to_rgba8(), c.to_rgba8()) << x;
    for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_EQ(disc.get_rgba8(x, y).a, 0);
}

TEST_F(SpritesTest, DefaultWhiteColoursTheDiscByTheIdHash) {
    Sprites sprites(*art);
    // The remainder by 360 is a hue in degrees: a remainder of 90 gives 0.25. Saturation and value
    // are fixed, so ids differ in hue alone.
    const Color expected = Color::from_hsv((string_hash("critter_moth") % 360) / 360.0, 0.45, 0.95);
    EXPECT_EQ(sprites.tex("critter_moth")->image().get_pixel(8, 8).to_rgba8(), expected.to_rgba8());
    EXPECT_NE(Sprites::id_color("critter_moth"), Sprites::id_color("critter_bee"));
}

TEST(SpritesRect, PicksTheFrameOfEachLayout) {
    const auto tex = [](int w, int h) { return Texture::from_image(Image::create(w, h)); };
    const TextureRef strip = tex(128, 32), grid = tex(64, 64);
    // A 128 x 32 strip has four frames: 0 and 1 for normal movement, 2 and 3 for attacks. A 64 x
    // 64 sheet is a grid of 16 px cells with the facing as column (down, up, left, right) and the
    // clock as row. Other sizes are drawn whole.
    struct Case {
        TextureRef t;
        Vec2 vel;
        double clock;
        bool attacking;
        Rect2 want;
    } cases[] = {
        {strip, {}, 0.4, false, {32, 0, 32, 32}},
        {strip, {}, 0.4, true, {96, 0, 32, 32}},
        {strip, {}, 0.1, true, {64, 0, 32, 32}},
        {tex(24, 24), {}, 0.4, false, {0, 0, 24, 24}},
        {tex(64, 48), {}, 0.4, false, {0, 0, 64, 48}},
        {grid, {-5, 2}, 0.0, false, {32, 0, 16, 16}},
        {grid, {5, 2}, 0.0, false, {48, 0, 16, 16}},
        {grid, {0, -1}, 0.0, false, {16, 0, 16, 16}},
        {grid, {0, 0}, 0.0, false, {0, 0, 16, 16}},
        {grid, {0, 1}, 0.5, false, {0, 48, 16, 16}},  // row floor(3) mod 4
    };
    for (const Case& c : cases) {
        const Rect2 r = Sprites::src_rect(c.t, c.vel, c.clock, c.attacking);
        EXPECT_EQ(r.position, c.want.position) << c.t->width() << "x" << c.t->height() << " clock " << c.clock;
        EXPECT_EQ(r.size, c.want.size);
    }
}

}  // namespace
}  // namespace fw
