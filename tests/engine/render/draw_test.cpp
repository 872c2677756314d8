/*
 * Records small draw lists, renders them through a headless SDL renderer and compares chosen
 * pixels of the resulting image with colours worked out by hand. In the DrawTest cases data runs
 * from a DrawList, with an optional DrawState for material and canvas colour, through render_list
 * into an Image that is probed by coordinate. The renderer belongs to the fixture, so its
 * statistics and texture cache start afresh in each test. Render target tests draw between
 * begin_target and end_target, then read the result back or use it as a texture. The DrawListTest
 * cases need no renderer: they look at recorded commands, triangle indices and blurred images
 * directly.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "engine/render/blur.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_test_util.hpp"

namespace fw {
namespace {

using test::pixel_near;
using test::render_list;

// What an untouched pixel should read back as: black with full alpha, since the frame itself is
// opaque.
constexpr Rgba8 BLACK{0, 0, 0, 255};
constexpr double PI = std::numbers::pi;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        r = test::headless(32, 32);
        // A fatal failure inside SetUp makes GoogleTest skip the test body, so the tests can
        // dereference r without checking it again.
        ASSERT_NE(r, nullptr);
    }
    std::unique_ptr<SdlRenderer> r;
};

// A 4 x 1 strip: red, green, blue, white.
TextureRef strip4() {
    Image img = Image::create(4, 1);
    img.set_pixel(0, 0, {1, 0, 0});
    img.set_pixel(1, 0, {0, 1, 0});
    img.set_pixel(2, 0, {0, 0, 1});
    img.set_pixel(3, 0, {1, 1, 1});
    return Texture::from_image(img);
}

// With one colour throughout, it does not matter which texel is sampled, so tests using this check
// geometry, modulation or batching and not texture coordinates.
TextureRef solid(const Color& c, int w = 4, int h = 4) {
    return Texture::from_image(Image::create(w, h, c));
}

struct PrimitiveCase {
    const char* name;
    // The callbacks below capture the test's local colour and point list by reference, so a case
    // must not outlive the test body that built it.
    std::function<void(DrawList&)> draw;
    std::vector<std::pair<int, int>> lit;   // pixels that must be the colour
    std::vector<std::pair<int, int>> dark;  // pixels that must stay black
};

TEST_F(DrawTest, PrimitivesCoverTheirPixelsAndNothingElse) {
    const Color c{1.0, 0.5, 0.0};
    // The expected bytes come from the same conversion as the colour, so how 0.5 rounds does not
    // matter here.
    const Rgba8 want = c.to_rgba8();
    // Two bars: x 4 to 20 by y 4 to 10, and x 4 to 10 by y 4 to 24. The dark probe (15, 18) lies
    // inside the bounding box but in the open corner between them.
    const std::vector<Vec2> ell{{4, 4}, {20, 4}, {20, 10}, {10, 10}, {10, 24}, {4, 24}};  // concave "L"
    const std::vector<PrimitiveCase> cases{
        {"filled rect",
         [&](DrawList& l) {
             // Position and size: the rectangle spans 4 to 12 on both axes, so pixel 11 is the
             // last one covered and pixels 3 and 12 are the nearest ones outside.
             l.rect({4, 4, 8, 8}, c);
         },
         {{4, 4}, {11, 11}},
         {{12, 12}, {3, 4}}},
        {"outlined rect, width 2",
         [&](DrawList& l) {
             // The lit probes are the outermost pixels of the 4 to 20 square. Pixel 7 is the
             // fourth one in, past a 2 px border whether that is centred on the edge or lies
             // inside it.
             l.rect({4, 4, 16, 16}, c, false, 2.0);
         },
         {{4, 10}, {19, 10}, {10, 4}, {10, 19}},
         {{12, 12}, {7, 10}, {1, 1}}},
        {"circle",
         [&](DrawList& l) {
             // Pixel (10, 10) is inside the circle's bounding box, but its centre is 5.5 px off on
             // each axis, about 7.8 px away, so it stays dark for a radius of 6. A filled square
             // would light it.
             l.circle({16, 16}, 6, c);
         },
         {{16, 16}, {12, 16}, {16, 20}},
         {{24, 16}, {10, 10}}},
        {"upper half arc",
         [&](DrawList& l) {
             // Y grows downward, so angles from PI to 2 PI pass through the top: at 1.5 PI the
             // point is (16, 6). Width 4 around radius 10 gives a band from 8 to 12, and (9, 9),
             // about 9.2 px out, falls in it.
             l.arc({16, 16}, 10, PI, 2 * PI, 24, c, 4.0);
         },
         {{16, 6}, {9, 9}},
         {{16, 26}, {16, 16}}},
        {"whole ring",
         [&](DrawList& l) {
             // The four probes sit on the axes of the ring. (26, 16) is where angle 0 meets 2 PI,
             // so a gap at the closing joint would show there.
             l.arc({16, 16}, 10, 0, 2 * PI, 32, c, 4.0);
         },
         {{16, 6}, {16, 26}, {6, 16}, {26, 16}},
         {{16, 16}}},
        {"thick line",
         [&](DrawList& l) {
             // A width of 4 centred on y = 16 covers rows 14 to 17, so both outer rows are probed
             // as well as one inside.
             l.line({2, 16}, {30, 16}, c, 4.0);
         },
         {{2, 15}, {16, 17}, {29, 14}},
         {{16, 11}, {16, 20}}},
        {"concave polygon", [&](DrawList& l) { l.polygon(ell, c); }, {{6, 20}, {18, 6}, {6, 6}}, {{15, 18}, {22, 6}}},
        {"triangles",
         [&](DrawList& l) {
             // The long side runs along x + y = 16. The centre of pixel (10, 2) sums to 13 and is
             // inside, that of (12, 12) sums to 25 and is outside.
             const std::vector<Vec2> t{{0, 0}, {16, 0}, {0, 16}};
             l.triangles(t, {}, c);
         },
         {{2, 2}, {10, 2}},
         {{12, 12}, {20, 2}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        DrawList list;
        tc.draw(list);
        // The renderer is shared by all cases, so each render has to start from a black frame: the
        // circle lights (16, 16), and the arc case right after it expects that pixel dark.
        Image img = render_list(*r, list);
        for (auto [x, y] : tc.lit) EXPECT_TRUE(pixel_near(img, x, y, want));
        for (auto [x, y] : tc.dark) EXPECT_TRUE(pixel_near(img, x, y, BLACK));
    }
}

TEST_F(DrawTest, PolylineBlendsPerVertexColoursAlongItsLength) {
    DrawList list;
    const std::vector<Vec2> pts{{0, 16}, {32, 16}};
    const std::vector<Color> cols{{1, 0, 0}, {0, 0, 1}};
    list.polyline_colors(pts, cols, 4.0);
    Image img = render_list(*r, list);
    // Colour follows the pixel centre's share of the 32 px length: 1.5 / 32 is about 0.05 blue,
    // 16.5 / 32 about 0.52, and 30.5 / 32 about 0.95. That is why the ends are tested against 0.1
    // and 0.9 and the middle is allowed 0.06.
    Color left = img.get_pixel(1, 16), mid = img.get_pixel(16, 16), right = img.get_pixel(30, 16);
    EXPECT_GT(left.r, 0.9);
    EXPECT_LT(left.b, 0.1);
    EXPECT_GT(right.b, 0.9);
    EXPECT_LT(right.r, 0.1);
    EXPECT_NEAR(mid.r, 0.5, 0.06);
    EXPECT_NEAR(mid.b, 0.5, 0.06);
}

TEST_F(DrawTest, TextureRectTakesItsSourceRegionAndFlips) {
    auto tex = strip4();
    DrawList list;
    // The source region starts at texel 1 and is two texels wide, so each one fills 8 of the 16
    // destination pixels. Probes at x = 3 and x = 12 fall well inside one texel each.
    list.texture_rect(tex, {0, 0, 16, 8}, {1, 0, 2, 1});                       // green | blue
    list.texture_rect(tex, {0, 16, 16, 8}, {1, 0, 2, 1}, Color::WHITE, true);  // blue | green
    Image img = render_list(*r, list);
    EXPECT_TRUE(pixel_near(img, 3, 4, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_near(img, 12, 4, {0, 0, 255, 255}));
    EXPECT_TRUE(pixel_near(img, 3, 20, {0, 0, 255, 255}));
    EXPECT_TRUE(pixel_near(img, 12, 20, {0, 255, 0, 255}));
    // The destination ends at x = 16, so the parts of the strip outside the source region must not
    // spill over to the right.
    EXPECT_TRUE(pixel_near(img, 20, 4, BLACK));
}

TEST_F(DrawTest, PerCommandTransformAndModulate) {
    auto tex = strip4();
    DrawList list;
    // Rotated a quarter turn about (16, 16): the strip now runs downward.
    Transform2D xf = Transform2D::translation({16, 16}) * Transform2D::rotation(PI / 2);
    // In local space the strip runs along x from 0 to 16, 4 px per texel. The transform takes (x,
    // y) to (16 - y, 16 + x), so it lands on x 14 to 18, y 16 to 32: y = 17 is in the red texel
    // and y = 22 in the green one. With the rotation lost it would cover (24, 17), which is
    // therefore expected black.
    list.texture_rect(tex, xf, {0, -2, 16, 4}, {}, Color{0.5, 0.5, 0.5});
    Image img = render_list(*r, list);
    EXPECT_TRUE(pixel_near(img, 16, 17, {128, 0, 0, 255}));  // first texel, halved
    EXPECT_TRUE(pixel_near(img, 16, 22, {0, 128, 0, 255}));  // second texel, halved
    EXPECT_TRUE(pixel_near(img, 24, 17, BLACK));
}

TEST_F(DrawTest, TiledTextureFollowsTheWorldGrid) {
    Image img2 = Image::create(2, 2);
    img2.set_pixel(0, 0, {1, 0, 0});
    img2.set_pixel(1, 0, {0, 1, 0});
    img2.set_pixel(0, 1, {0, 0, 1});
    img2.set_pixel(1, 1, {1, 1, 1});
    auto tex = Texture::from_image(img2);
    DrawList list;
    // Tiles of 4 x 4 (each texel 2 x 2) anchored at (1, 3): the area starts mid-tile.
    list.texture_tiled(tex, {4, 4, 20, 20}, {1, 3}, Color::WHITE, {4, 4});
    Image img = render_list(*r, list);
    const Rgba8 texel[2][2] = {{{255, 0, 0, 255}, {0, 255, 0, 255}}, {{0, 0, 255, 255}, {255, 255, 255, 255}}};
    // These rows and columns take in both the first and the last pixel of the area (4 and 23)
    // along one axis, and different phases of the 4 px tile.
    for (int y : {4, 6, 9, 15, 22}) {
        for (int x : {4, 5, 10, 17, 23}) {
            // Position relative to the anchor, wrapped to one tile, then halved because a texel is
            // 2 px. Pixel (4, 4) gives (3 % 4) / 2 = 1 and (1 % 4) / 2 = 0, so green; a grid
            // starting at the area's corner would show red there. The probes lie right of and
            // below the anchor, so the remainders are not negative.
            int tx = ((x - 1) % 4) / 2, ty = ((y - 3) % 4) / 2;
            EXPECT_TRUE(pixel_near(img, x, y, texel[ty][tx]));
        }
    }
    EXPECT_TRUE(pixel_near(img, 3, 10, BLACK));
    EXPECT_TRUE(pixel_near(img, 24, 10, BLACK));
}

// Side by side at a zoom that puts their edges between pixels (0.72, as the
// gallery zooms out), neighbouring tiles leave no background between them.
TEST_F(DrawTest, NeighbouringQuadsAtAFractionalZoomLeaveNoSeam) {
    auto tex = solid(Color{0, 1, 0});
    DrawList list;
    const double step = 16.0 * 0.72;  // 11.52 px
    // The edges fall at x = 0.3, 11.82, 23.34 and 34.86. Each quad starts exactly where the one
    // before it ends, so pixels 11 and 23 are shared by two quads.
    for (int i = 0; i < 3; ++i) list.texture_rect(tex, {0.3 + i * step, 2.0 + 0.41, step, 8.0}, {});
    Image img = render_list(*r, list);
    // Starts at 1 because the first quad covers pixel 0 just in part. The limit of 34 keeps to
    // whole pixels of the last quad, and the width check keeps the probe inside the frame. Row 6
    // is well within the quads' height.
    for (int x = 1; x < 34 && x < img.width(); ++x) EXPECT_TRUE(pixel_near(img, x, 6, {0, 255, 0, 255})) << x;
}

TEST_F(DrawTest, ModulationAboveOneBrightensInsteadOfClamping) {
    struct Case {
        // Each product stays below 1, so the right answer is not itself saturated. With the factor
        // cut to 1 the first case would show 0.4, byte 102, where 0.4 x 1.24 = 0.496 gives 126.
        double grey, k;
    } cases[] = {{0.4, 1.24}, {0.4, 1.9}, {0.25, 3.0}, {0.2, 1.4}};
    for (auto [grey, k] : cases) {
        SCOPED_TRACE(::testing::Message() << grey << " x " << k);
        DrawList list;
        list.texture_rect(solid({grey, grey, grey}), {0, 0, 8, 8}, {}, {k, k, k});
        list.rect({16, 0, 8, 8}, {grey * k, 0, 0});  // untextured too
        Image img = render_list(*r, list);
        uint8_t want = to_byte(grey * k);
        EXPECT_TRUE(pixel_near(img, 4, 4, {want, want, want, 255}, 4));
        EXPECT_TRUE(pixel_near(img, 20, 4, {want, 0, 0, 255}, 4));
    }
    // Over-bright translucent: the bright part is weighted by alpha like the rest.
    DrawList list;
    // 0.3 x 2 = 0.6, and half alpha over black leaves 0.3, byte 77. Adding the part above one
    // without its alpha would give 0.15 + 0.3 = 0.45 instead.
    list.texture_rect(solid({0.3, 0.3, 0.3, 1.0}), {0, 0, 8, 8}, {}, {2.0, 2.0, 2.0, 0.5});
    Image img = render_list(*r, list);
    EXPECT_TRUE(pixel_near(img, 4, 4, {77, 77, 77, 255}, 4));
}

TEST_F(DrawTest, HitFlashTurnsRedAboveTwoWhiteKeepingAlpha) {
    Image sprite = Image::create(4, 4, {0.8, 0.1, 0.1, 1.0});
    // Scaled from 4 to 16 px, each texel covers 4 x 4 pixels: this one is probed at (14, 14), and
    // the transparent one set next at (2, 14).
    sprite.set_pixel(3, 3, {0.8, 0.1, 0.1, 0.5});
    sprite.set_pixel(0, 3, Color::TRANSPARENT);
    auto tex = Texture::from_image(sprite);
    auto flash = Material::hit_flash();
    DrawState st;
    // The state takes a raw pointer, so the local reference in flash has to stay alive until the
    // last render that uses st.
    st.material = flash.get();

    DrawList list;
    list.texture_rect(tex, {0, 0, 16, 16}, {}, {2.4, 2.4, 2.4});
    list.texture_rect(tex, {16, 0, 16, 16}, {}, {1.5, 1.0, 1.0});  // brighter, not flashed
    list.rect({0, 20, 8, 8}, {2.1, 0.2, 0.2});                     // untextured draws flash too
    Image img = render_list(*r, list, st);
    EXPECT_TRUE(pixel_near(img, 4, 4, {255, 255, 255, 255}));
    EXPECT_TRUE(pixel_near(img, 14, 14, {128, 128, 128, 255}));  // half alpha white over black
    EXPECT_TRUE(pixel_near(img, 2, 14, BLACK));                  // transparent stays transparent
    // Red at 1.5 is above one but not above two, so the sprite keeps its own hue: green and blue
    // stay at 0.1, byte 26, where a flash would make them 255.
    EXPECT_TRUE(pixel_near(img, 20, 4, {to_byte(0.8 * 1.5), 26, 26, 255}));
    EXPECT_TRUE(pixel_near(img, 4, 24, {255, 255, 255, 255}));

    // Without the material the same modulation is just over-bright.
    Image plain = render_list(*r, list);
    // 0.8 x 2.4 saturates red at 255, while 0.1 x 2.4 = 0.24 gives 61. The same list is reused, so
    // the material alone makes the difference.
    EXPECT_TRUE(pixel_near(plain, 4, 4, {255, 61, 61, 255}));
}

TEST_F(DrawTest, PaletteSwapMapsTonesToTheFourColours) {
    Image body = Image::create(4, 1);
    for (int i = 0; i < 4; ++i) {
        // The greys 0.1, 0.35, 0.6 and 0.85 fall one in each quarter of the range and clear of its
        // edges, so rounding to 8 bits cannot push a tone into the next band.
        double v = 0.1 + 0.25 * i;  // one grey per band, darkest first
        body.set_pixel(i, 0, {v, v, v});
    }
    auto tex = Texture::from_image(body);
    Palette sunset{Color::from_hex("2a1020"), Color::from_hex("8c2f39"), Color::from_hex("e8743b"),
                   Color::from_hex("ffd68a")};
    auto mat = Material::palette_swap(sunset);
    DrawState st;
    st.material = mat.get();
    DrawList list;
    list.texture_rect(tex, {0, 0, 32, 8});
    Image img = render_list(*r, list, st);
    // Four texels over 32 px make 8 px each, so i * 8 + 4 is the middle of texel i.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pixel_near(img, i * 8 + 4, 4, sunset[static_cast<size_t>(i)].to_rgba8()));

    // Parameters by name; a second palette gets a copy of its own.
    auto other = Material::palette_swap(sunset);
    // The result tells whether the name exists. The four colours count from zero, so c3 is the one
    // for the lightest tone, seen at x = 28, and c4 is refused.
    EXPECT_TRUE(other->set_param("c3", Color{0, 1, 0}));
    EXPECT_FALSE(other->set_param("c4", Color{0, 1, 0}));
    st.material = other.get();
    Image img2 = render_list(*r, list, st);
    EXPECT_TRUE(pixel_near(img2, 28, 4, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_near(img2, 4, 4, sunset[0].to_rgba8()));

    // A body material that recolours and flashes: white wins while flashing.
    auto both = Material::palette_swap(sunset, true);
    st.material = both.get();
    // Drawn without modulation the flash is not triggered and the darkest tone maps to the first
    // palette colour. The list below differs from this one just by its 2.4 modulation.
    EXPECT_TRUE(pixel_near(render_list(*r, list, st), 4, 4, sunset[0].to_rgba8()));
    DrawList flashing;
    flashing.texture_rect(tex, {0, 0, 32, 8}, {}, {2.4, 2.4, 2.4});
    EXPECT_TRUE(pixel_near(render_list(*r, flashing, st), 4, 4, {255, 255, 255, 255}));
}

TEST_F(DrawTest, AdditiveBlendingAddsToWhatIsBelow) {
    DrawList list;
    list.rect({0, 0, 16, 16}, {0.6, 0.2, 0.0});
    list.set_blend(BlendMode::ADDITIVE);
    // Alpha scales what is added: half of (0.3, 0.5) is (0.15, 0.25). The rectangles overlap from
    // x = 8 to 16, so the probes at 4, 12 and 20 see the base alone, the sum, and the addition
    // over black.
    list.rect({8, 0, 16, 16}, {0.3, 0.5, 0.0, 0.5});
    Image img = render_list(*r, list);
    EXPECT_TRUE(pixel_near(img, 4, 4, {153, 51, 0, 255}));
    EXPECT_TRUE(pixel_near(img, 12, 4, {to_byte(0.6 + 0.15), to_byte(0.2 + 0.25), 0, 255}));
    EXPECT_TRUE(pixel_near(img, 20, 4, {to_byte(0.15), to_byte(0.25), 0, 255}));

    // A textured rectangle adds too (it takes the renderer's rectangle copy),
    // with its modulation's alpha scaling what it adds.
    auto glow = Texture::create_target(4, 4);
    DrawList fill;
    fill.rect({0, 0, 4, 4}, {0.2, 0.4, 0.0});
    // Fatal on failure, because the draw that follows is meant to land in the target and not in
    // the frame.
    ASSERT_TRUE(r->begin_target(glow, Color::BLACK));
    r->draw_list(fill, {});
    r->end_target();
    DrawList textured;
    textured.rect({0, 0, 16, 16}, {0.6, 0.2, 0.0});
    textured.set_blend(BlendMode::ADDITIVE);
    textured.texture_rect(glow, {0, 0, 16, 8});
    textured.texture_rect(glow, {0, 8, 16, 8}, {}, {1.0, 1.0, 1.0, 0.5});
    Image tex_img = render_list(*r, textured);
    // The full-strength copy gives 0.6 + 0.2 and 0.2 + 0.4. The lower one, at alpha 0.5, adds half
    // as much: 0.7 and 0.4.
    EXPECT_TRUE(pixel_near(tex_img, 4, 4, {to_byte(0.8), to_byte(0.6), 0, 255}));
    EXPECT_TRUE(pixel_near(tex_img, 4, 12, {to_byte(0.7), to_byte(0.4), 0, 255}));
}

TEST_F(DrawTest, AddedRectanglesKeepTheirPlaceAmongOtherDraws) {
    DrawList list;
    list.set_blend(BlendMode::ADDITIVE);
    list.rect({0, 0, 8, 8}, {0.2, 0.0, 0.0});
    list.rect({0, 0, 4, 8}, {0.2, 0.0, 0.0});  // the same colour again, added twice where both lie
    list.rect({4, 0, 8, 8}, {0.0, 0.4, 0.0});
    list.circle({14, 4}, 3, {0.0, 0.0, 0.5});  // added triangles between rectangles
    list.rect({12, 0, 4, 8}, {0.0, 0.0, 0.25});
    list.set_blend(BlendMode::NORMAL);
    // Normal blending makes the order visible. Were the red and green additions moved after this
    // rectangle, (6, 1) would read 0.7 and 0.9 instead of plain grey; were the blue one below
    // moved before it, the blue at (6, 5) would vanish.
    list.rect({6, 0, 1, 8}, {0.5, 0.5, 0.5});  // covers what was added before it
    list.set_blend(BlendMode::ADDITIVE);
    list.rect({6, 4, 1, 4}, {0.0, 0.0, 0.2});
    const Image img = render_list(*r, list);
    const uint8_t q = to_byte(0.2), h = to_byte(0.4), g = to_byte(0.5);
    EXPECT_TRUE(pixel_near(img, 1, 1, {to_byte(0.4), 0, 0, 255}));
    // Pixel 5 lies in the first red rectangle (0 to 8) and the green one (4 to 12) but past the
    // second red (0 to 4), so red counts once here and twice at x = 1.
    EXPECT_TRUE(pixel_near(img, 5, 1, {q, h, 0, 255}));
    EXPECT_TRUE(pixel_near(img, 8, 1, {0, h, 0, 255}));
    EXPECT_TRUE(pixel_near(img, 6, 1, {g, g, g, 255}));
    EXPECT_TRUE(pixel_near(img, 6, 5, {g, g, to_byte(0.7), 255}));
    // Circle and rectangle overlap here: 0.5 + 0.25. The corner pixel (15, 0) is about 3.8 px from
    // the circle's centre, beyond its radius of 3, and gets the rectangle's 0.25 alone.
    EXPECT_TRUE(pixel_near(img, 14, 4, {0, 0, to_byte(0.75), 255}));
    EXPECT_TRUE(pixel_near(img, 15, 0, {0, 0, to_byte(0.25), 255}));
    EXPECT_TRUE(pixel_near(img, 17, 4, BLACK));
}

TEST_F(DrawTest, CanvasMultiplierAppliesAfterTheMaterials) {
    auto flash = Material::hit_flash();
    DrawState st;
    st.material = flash.get();
    // If this were applied before the material, red would be 2.5 x 0.5 = 1.25 and no longer above
    // two, so the first rectangle would not flash.
    st.canvas_modulate = {0.5, 0.5, 1.0};
    DrawList list;
    list.rect({0, 0, 8, 8}, {2.5, 1, 1});  // flashed white, then halved in r and g
    list.rect({8, 0, 8, 8}, {0.8, 0.8, 0.8});
    Image img = render_list(*r, list, st);
    EXPECT_TRUE(pixel_near(img, 4, 4, {128, 128, 255, 255}));
    EXPECT_TRUE(pixel_near(img, 12, 4, {102, 102, 204, 255}));
}

TEST_F(DrawTest, RenderTargetIsDrawnIntoThenUsedAsATexture) {
    auto target = Texture::create_target(8, 8);
    DrawList into;
    into.rect({2, 2, 4, 4}, {0, 1, 0});
    ASSERT_TRUE(r->begin_target(target, Color::BLACK));
    r->draw_list(into, {});
    r->end_target();
    // Read after end_target, once the drawing into the target is complete. The square covers 2 to
    // 6, so (3, 3) is inside it and (0, 0) shows the clear colour.
    auto read = r->read_target(target);
    ASSERT_TRUE(read);
    EXPECT_TRUE(pixel_near(*read, 3, 3, {0, 255, 0, 255}));
    EXPECT_TRUE(pixel_near(*read, 0, 0, BLACK));

    // Blur spreads the square and keeps its total roughly.
    ASSERT_TRUE(r->blur_target(target, 1));
    auto soft = r->read_target(target);
    ASSERT_TRUE(soft);
    // Column 1 was just outside the square, so green there can come from the blur alone. Pixel (3,
    // 3) had lit neighbours on all sides, so its drop below 0.99 shows that the blur reaches
    // further than one pixel.
    EXPECT_GT(soft->get_pixel(1, 3).g, 0.1);
    EXPECT_LT(soft->get_pixel(3, 3).g, 0.99);

    DrawList show;
    show.texture_rect(target, {0, 0, 16, 16});
    Image frame = render_list(*r, show);
    // The 8 px target is drawn at twice its size, so frame pixel 7 shows target pixel 3. The
    // expected colour is what was read back after the blur.
    EXPECT_TRUE(pixel_near(frame, 7, 7, soft->get_rgba8(3, 3)));
    EXPECT_FALSE(r->begin_target(strip4(), Color::BLACK));  // not a target
}

TEST_F(DrawTest, SpritesSharingATextureGoOutInFewCalls) {
    auto a = solid({1, 0, 0}), b = solid({0, 1, 0});
    DrawList same, alternating;
    for (int i = 0; i < 1000; ++i) {
        // Wrapping x at 28 and stepping y once per 40 sprites (integer division, so 0 to 24) keeps
        // each 4 px quad inside the 32 px frame.
        Rect2 dst{double(i % 28), double(i / 40), 4, 4};
        same.texture_rect(a, dst);
        alternating.texture_rect(i % 2 ? a : b, dst);
    }
    render_list(*r, same);
    // The counters describe the latest render alone: after the second list they read 1000, not
    // 1001. Each sprite is two triangles, hence 2000.
    EXPECT_EQ(r->stats().draw_calls, 1u);
    EXPECT_EQ(r->stats().triangles, 2000u);
    render_list(*r, alternating);
    EXPECT_EQ(r->stats().draw_calls, 1000u);  // order is kept: no reordering across textures
}

TEST_F(DrawTest, TextureUpdatesReuploadAndDeadTexturesAreReleased) {
    auto tex = Texture::from_image(Image::create(2, 2, {1, 0, 0}));
    DrawList list;
    list.texture_rect(tex, {0, 0, 8, 8});
    EXPECT_TRUE(pixel_near(render_list(*r, list), 4, 4, {255, 0, 0, 255}));
    // The Texture object stays the same while its pixels change, so a cache that looked at
    // identity alone would keep drawing red. The count of 1 below shows the new upload replaces
    // the old entry.
    tex->set_image(Image::create(2, 2, {0, 0, 1}));
    EXPECT_TRUE(pixel_near(render_list(*r, list), 4, 4, {0, 0, 255, 255}));
    EXPECT_EQ(r->cached_texture_count(), 1u);
    // The recorded command can keep the texture alive as well as tex, so both let go of it.
    // Rendering the now empty list is what gives the renderer the chance to drop the dead entry.
    list.clear();
    tex.reset();
    render_list(*r, list);
    EXPECT_EQ(r->cached_texture_count(), 0u);
}

TEST(DrawListTest, TransformStackAndStateAreRecordedPerCommand) {
    DrawList list;
    auto mat = Material::hit_flash();
    list.push_transform(Transform2D::translation({10, 0}));
    list.push_transform(Transform2D::scaling({2, 2}));
    list.set_material(mat);
    list.rect({1, 1, 1, 1}, Color::WHITE);
    list.pop_transform();
    list.set_material(nullptr);
    list.set_blend(BlendMode::ADDITIVE);
    list.circle({0, 0}, 1, Color::WHITE);
    list.pop_transform();
    list.pop_transform();  // one too many: ignored
    list.line({0, 0}, {1, 1}, Color::WHITE);
    ASSERT_EQ(list.size(), 3u);
    const auto& c = list.commands();
    // The inner transform applies first: (1, 1) scales to (2, 2) and then moves to (12, 2). The
    // opposite order would give (22, 2).
    EXPECT_EQ(c[0].transform.xform({1, 1}), Vec2(12, 2));
    // Material and blend are captured when a command is recorded, so the later
    // set_material(nullptr) leaves the first command as it was.
    EXPECT_EQ(list.material(c[0]).get(), mat.get());
    EXPECT_EQ(c[0].blend, BlendMode::NORMAL);
    // With the scaling popped, the outer translation alone is left: (1, 1) moves to (11, 1).
    EXPECT_EQ(c[1].transform.xform({1, 1}), Vec2(11, 1));
    EXPECT_EQ(list.material(c[1]), nullptr);
    EXPECT_EQ(c[1].blend, BlendMode::ADDITIVE);
    EXPECT_EQ(c[2].transform, Transform2D{});
}

TEST(DrawListTest, TriangulationCoversConcavePolygonsInEitherWinding) {
    std::vector<Vec2> ell{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}};
    for (bool reversed : {false, true}) {
        std::vector<Vec2> pts = ell;
        if (reversed) std::reverse(pts.begin(), pts.end());
        auto tris = triangulate_polygon(pts);
        ASSERT_EQ(tris.size(), 12u);  // n - 2 triangles
        double area = 0;
        for (size_t i = 0; i < tris.size(); i += 3) {
            Vec2 a = pts[tris[i]], b = pts[tris[i + 1]], c = pts[tris[i + 2]];
            // Half the absolute cross product, so the direction in which a triangle winds does not
            // matter. The shape is 4 x 1 plus 1 x 3, area 7. A plain fan from the first point also
            // gives 7 in the listed order, but 16 in the reversed one, because its triangles then
            // reach outside the shape.
            area += std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        }
        EXPECT_DOUBLE_EQ(area, 7.0);
    }
    EXPECT_TRUE(triangulate_polygon({{0, 0}, {1, 1}}).empty());
}

TEST(DrawListTest, BlurKeepsAFlatImageAndSoftensAnEdge) {
    Image flat = Image::create(6, 6, {0.2, 0.4, 0.6, 1.0});
    // Exact equality includes the border pixels, so the blur must not count samples beyond the
    // image as empty, which would darken the rim.
    EXPECT_EQ(blurred(flat, 2), flat);
    Image edge = Image::create(8, 1, Color::TRANSPARENT);
    for (int x = 4; x < 8; ++x) edge.set_pixel(x, 0, {1, 0, 0, 1});
    Image b = blurred(edge, 1);
    // Pixel 3 is the last transparent one and pixel 4 the first opaque one: alpha has to flow
    // across the edge in both directions.
    EXPECT_GT(b.get_pixel(3, 0).a, 0.1);
    EXPECT_LT(b.get_pixel(4, 0).a, 0.95);
    EXPECT_GT(b.get_pixel(3, 0).r, 0.99);  // transparent neighbours lend no black
}

}  // namespace
}  // namespace fw
