/*
 * Checks fw::Image through its public calls: pixel access and bounds, rectangle copies and blends,
 * crops and flips, three resize filters, colour statistics, and PNG saving and loading. Most
 * geometric tests build a source with tagged(), whose pixels encode their own coordinates, run one
 * operation, and compare the result with the tag() of the position each pixel should have come
 * from. Expected bytes are exact where values are copied, and carry a small tolerance where
 * arithmetic rounds. The PNG tests share a fixture that gives each test its own temporary folder.
 */
#include "engine/render/image.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"

namespace {

using fw::Color;
using fw::Image;
using fw::Interpolation;
using fw::PixelRect;
using fw::Rgba8;

// A pixel that names its own position, so a misplaced copy shows at once.
Rgba8 tag(int x, int y) {
    // The coordinates fit a byte up to 25 (10 * 25 + 1 = 251); from 26 on the cast wraps and tags
    // start to lose their meaning, so keep tagged images small. Opaque alpha sets a tag apart from
    // the transparent black of untouched pixels.
    return {static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 1), 200, 255};
}

Image tagged(int w, int h) {
    Image img = Image::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set_rgba8(x, y, tag(x, y));
    return img;
}

// Compares channel by channel with slack, for results that pass through a division or a second
// rounding and may land one step away.
void expect_rgba_near(Rgba8 got, Rgba8 want, int tol = 1) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

TEST(Image, CreateReadWriteAndBounds) {
    Image img = Image::create(3, 2, Color(1.0, 0.5, 0.0, 1.0));
    EXPECT_EQ(img.width(), 3);
    EXPECT_EQ(img.height(), 2);
    EXPECT_FALSE(img.is_empty());
    // Four bytes per pixel without row padding: 3 * 2 * 4 = 24.
    EXPECT_EQ(img.bytes().size(), 24u);
    EXPECT_EQ(img.get_rgba8(2, 1), (Rgba8{255, 128, 0, 255}));

    img.set_pixel(1, 0, Color(0.0, 0.0, 1.0, 0.5));
    EXPECT_EQ(img.get_rgba8(1, 0), (Rgba8{0, 0, 255, 128}));
    // Pixels are stored as bytes, so 0.5 is rounded to 128 and reads back as 128 / 255 = 0.50196,
    // not as the 0.5 that was written.
    EXPECT_NEAR(img.get_pixel(1, 0).a, 128.0 / 255.0, 1e-12);
    // Outside reads transparent black, outside writes are dropped.
    EXPECT_EQ(img.get_rgba8(3, 0), Rgba8{});
    EXPECT_EQ(img.get_rgba8(-1, 1), Rgba8{});
    const Image before = img;
    img.set_rgba8(-1, 0, {1, 2, 3, 4});
    img.set_rgba8(0, 2, {1, 2, 3, 4});
    EXPECT_EQ(img, before);

    EXPECT_TRUE(Image::create(0, 5).is_empty());
    EXPECT_TRUE(Image::create(4, -1).is_empty());
    EXPECT_TRUE(Image().is_empty());
    // A 2 x 2 image needs 16 bytes; a buffer of any other length must be refused rather than
    // padded or read past its end.
    EXPECT_FALSE(Image::from_rgba8(2, 2, std::vector<uint8_t>(15)).has_value());
    auto raw = Image::from_rgba8(1, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->get_rgba8(0, 1), (Rgba8{5, 6, 7, 8}));
}

TEST(Image, FillRectAndBlitClipToBothImages) {
    Image img = Image::create(4, 3, Color::BLACK);
    // The rectangle reaches to column 6 and row 5, so clipping leaves columns 2 to 3 and rows 1 to
    // 2 of the 4 x 3 image.
    img.fill_rect({2, 1, 5, 5}, Color::WHITE);
    EXPECT_EQ(img.get_rgba8(1, 1), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(img.get_rgba8(2, 1), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(img.get_rgba8(3, 2), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(img.get_rgba8(2, 0), (Rgba8{0, 0, 0, 255}));

    // Source rectangle hanging off the source, landing half off the target.
    const Image src = tagged(4, 4);
    Image dst = Image::create(4, 4);
    // Clipped to the source, the rectangle keeps columns 2 to 3 and rows 1 to 2. Each pixel moves
    // by (-3, +1), so source column 3 lands in target column 0, and target (0, 3) holds tag(3, 2).
    // Clipping the left side must advance the source column too, or column 2 would show up here
    // instead.
    dst.blit_rect(src, {2, 1, 5, 2}, -1, 2);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Source (2..3, 1..2) lands at (1..2, 2..3); source column 2 falls off the left.
            const bool copied = x == 0 && y >= 2;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(dst.get_rgba8(x, y), copied ? tag(3, y - 1) : Rgba8{});
        }
    }

    // Copy within one image where source and target overlap.
    Image self = tagged(4, 1);
    // Shifts three pixels right by one over themselves. A plain left-to-right copy would read
    // pixels it had just overwritten and smear tag(0, 0) along the row.
    self.blit_rect(self, {0, 0, 3, 1}, 1, 0);
    EXPECT_EQ(self.get_rgba8(0, 0), tag(0, 0));
    EXPECT_EQ(self.get_rgba8(1, 0), tag(0, 0));
    EXPECT_EQ(self.get_rgba8(2, 0), tag(1, 0));
    EXPECT_EQ(self.get_rgba8(3, 0), tag(2, 0));
}

TEST(Image, BlendRectDrawsOverWithAlpha) {
    struct Case {
        const char* what;
        Rgba8 dst, src, want;
    };
    // Colours are straight, not premultiplied. In the first case 128 / 255 = 0.502 of red leaves
    // 0.498 of blue, which gives 127. When the target is transparent too, the division by the
    // resulting alpha must bring red back to 255 instead of leaving it darkened to 128.
    const Case cases[] = {
        {"half red over opaque blue", {0, 0, 255, 255}, {255, 0, 0, 128}, {128, 0, 127, 255}},
        {"opaque source replaces", {0, 0, 255, 100}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"transparent source keeps", {0, 0, 255, 100}, {255, 255, 255, 0}, {0, 0, 255, 100}},
        {"over transparent keeps the source", {0, 0, 0, 0}, {255, 0, 0, 128}, {255, 0, 0, 128}},
        // a = 0.502 + 0.498 * 0.502 = 0.752; r = 0.502 / 0.752; b = 0.498 * 0.502 / 0.752.
        {"half over half", {0, 0, 255, 128}, {255, 0, 0, 128}, {170, 0, 85, 192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is one pixel wider than the source, so the untouched pixel 0 shows that the
        // blend honours its offset and extent.
        Image dst = Image::create(2, 1);
        dst.set_rgba8(1, 0, c.dst);
        Image src = Image::create(1, 1);
        src.set_rgba8(0, 0, c.src);
        dst.blend_rect(src, src.rect(), 1, 0);
        expect_rgba_near(dst.get_rgba8(1, 0), c.want);
        EXPECT_EQ(dst.get_rgba8(0, 0), Rgba8{});
    }
}

TEST(Image, RegionCropAndFlip) {
    const Image src = tagged(4, 3);
    // Regions are clipped to the image, not padded: from (2, 1) a 4 x 3 source has 2 x 2 pixels
    // left. A region wholly outside gives an empty image.
    Image region = src.get_region({2, 1, 5, 5});
    ASSERT_EQ(region.width(), 2);
    ASSERT_EQ(region.height(), 2);
    EXPECT_EQ(region.get_rgba8(0, 0), tag(2, 1));
    EXPECT_EQ(region.get_rgba8(1, 1), tag(3, 2));
    EXPECT_TRUE(src.get_region({10, 0, 2, 2}).is_empty());

    Image grown = src;
    // Unlike get_region, crop takes the requested size exactly, anchored at the top left: the
    // width grows from 4 to 5 with transparent black while the third row is cut off.
    grown.crop(5, 2);
    ASSERT_EQ(grown.width(), 5);
    ASSERT_EQ(grown.height(), 2);
    EXPECT_EQ(grown.get_rgba8(3, 1), tag(3, 1));
    EXPECT_EQ(grown.get_rgba8(4, 0), Rgba8{});

    Image flipped = tagged(3, 2);
    flipped.flip_x();
    EXPECT_EQ(flipped.get_rgba8(0, 0), tag(2, 0));
    EXPECT_EQ(flipped.get_rgba8(1, 1), tag(1, 1));
    EXPECT_EQ(flipped.get_rgba8(2, 1), tag(0, 1));
    // This flips the already mirrored image, so the two together are a half turn and the corner
    // (0, 0) now holds the pixel from (2, 1).
    flipped.flip_y();
    EXPECT_EQ(flipped.get_rgba8(0, 0), tag(2, 1));
    EXPECT_EQ(flipped.get_rgba8(2, 1), tag(0, 0));
}

TEST(Image, ResizeNearestAndBilinear) {
    const Image src = tagged(2, 2);
    const Image up = src.resized(4, 4, Interpolation::NEAREST);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(up.get_rgba8(x, y), tag(x / 2, y / 2)) << x << "," << y;
    const Image down = tagged(4, 4).resized(2, 2, Interpolation::NEAREST);
    EXPECT_EQ(down.get_rgba8(0, 0), tag(1, 1));  // centre of the 2 x 2 block rounds to its lower-right
    EXPECT_EQ(down.get_rgba8(1, 1), tag(3, 3));

    // Pixel centres map to 0.25 steps; edges clamp.
    Image ramp = Image::create(2, 1, Color::BLACK);
    ramp.set_pixel(1, 0, Color::WHITE);
    const Image wide = ramp.resized(4, 1, Interpolation::BILINEAR);
    // Output x samples the source at (x + 0.5) / 2 - 0.5, giving -0.25, 0.25, 0.75 and 1.25. The
    // outer two clamp to black and white, and the inner two give 0.25 * 255 = 64 and 0.75 * 255 =
    // 191.
    const uint8_t want[] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(wide.get_rgba8(x, 0).r, want[x], 1) << x;

    // A transparent pixel lends no colour to its opaque neighbour.
    Image edge = Image::create(2, 1, Color(1, 0, 0, 0));
    edge.set_pixel(1, 0, Color(0, 0, 1, 1));
    const Image blended = edge.resized(4, 1, Interpolation::BILINEAR);
    // A quarter of opaque blue and three quarters of transparent red: colour must be weighted by
    // alpha to stay pure blue. Averaging the channels separately would give about (191, 0, 64,
    // 64), a red fringe.
    expect_rgba_near(blended.get_rgba8(1, 0), {0, 0, 255, 64});
    expect_rgba_near(blended.get_rgba8(0, 0), {0, 0, 0, 0});

    EXPECT_TRUE(src.resized(0, 3, Interpolation::BILINEAR).is_empty());
}

TEST(Image, ResizeLanczosKeepsFlatColourAndFiltersWhenShrinking) {
    const Color flat(0.2, 0.6, 0.4, 0.8);
    // Widens one axis and shrinks the other. The comparison is exact, so the kernel weights must
    // be normalised to a sum of 1, also at the borders where part of the kernel hangs outside the
    // image.
    const Image plain = Image::create(5, 7, flat).resized(13, 3, Interpolation::LANCZOS);
    ASSERT_EQ(plain.width(), 13);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) EXPECT_EQ(plain.get_rgba8(x, y), flat.to_rgba8()) << x << "," << y;

    // One-pixel stripes shrunk by 3: every output lands on a source pixel
    // centre, so only a kernel widened for shrinking averages the stripes
    // into grey instead of picking black or white.
    Image stripes = Image::create(9, 1, Color::BLACK);
    // Output centres fall on source columns 1, 4 and 7, which are white, black and white.
    // Unwidened sampling would therefore return 255, 0, 255 and miss the bounds below.
    for (int x = 1; x < 9; x += 2) stripes.set_pixel(x, 0, Color::WHITE);
    const Image small = stripes.resized(3, 1, Interpolation::LANCZOS);
    for (int x = 0; x < 3; ++x) {
        EXPECT_GT(small.get_rgba8(x, 0).r, 60) << x;
        EXPECT_LT(small.get_rgba8(x, 0).r, 195) << x;
    }

    // A hard edge enlarged: flat far from the edge, about half-way at it, and
    // the ringing beside it clamped instead of wrapping around the byte.
    Image step = Image::create(8, 1, Color::BLACK);
    step.fill_rect({4, 0, 4, 1}, Color::WHITE);
    const Image big = step.resized(32, 1, Interpolation::LANCZOS);
    EXPECT_EQ(big.get_rgba8(0, 0).r, 0);
    EXPECT_EQ(big.get_rgba8(31, 0).r, 255);
    // The source edge at x = 4 lies between output columns 15 and 16, so their mean is mid grey.
    // Columns 13 to 18 are left out of the two loops below because the transition happens there.
    EXPECT_NEAR((big.get_rgba8(15, 0).r + big.get_rgba8(16, 0).r) / 2.0, 127.5, 8.0);
    for (int x = 0; x < 13; ++x) EXPECT_LT(big.get_rgba8(x, 0).r, 40) << x;
    for (int x = 19; x < 32; ++x) EXPECT_GT(big.get_rgba8(x, 0).r, 215) << x;
}

TEST(Image, UsedRectAverageAndAlphaForms) {
    Image img = Image::create(8, 6);
    EXPECT_TRUE(img.used_rect().is_empty());
    EXPECT_FALSE(img.average_color().has_value());

    img.set_pixel(2, 1, Color(1, 0, 0, 1));
    img.set_pixel(5, 4, Color(0, 0, 1, 1));
    img.set_pixel(6, 2, Color(0, 1, 0, 0.3));  // counts for the box, too faint for the average
    // The box spans columns 2 to 6 and rows 1 to 4 with both ends included, hence a size of 5 x 4.
    EXPECT_EQ(img.used_rect(), (PixelRect{2, 1, 5, 4}));
    auto avg = img.average_color();
    ASSERT_TRUE(avg.has_value());
    EXPECT_NEAR(avg->r, 0.5, 1e-12);
    EXPECT_NEAR(avg->g, 0.0, 1e-12);
    EXPECT_NEAR(avg->b, 0.5, 1e-12);
    EXPECT_EQ(avg->a, 1.0);
    // Every 2nd pixel samples rows 0, 2, 4 and columns 0, 2, 4, 6: only the faint green.
    EXPECT_FALSE(img.average_color(0.5, 2).has_value());
    auto low = img.average_color(0.2, 2);
    ASSERT_TRUE(low.has_value());
    // With the threshold lowered to 0.2 the pixel of alpha 0.3 counts, and its green comes back at
    // full strength rather than scaled by its alpha.
    EXPECT_NEAR(low->g, 1.0, 1e-12);

    Image alpha = Image::create(2, 1);
    alpha.set_rgba8(0, 0, {200, 100, 50, 128});
    alpha.set_rgba8(1, 0, {200, 100, 50, 0});
    alpha.premultiply_alpha();
    EXPECT_EQ(alpha.get_rgba8(0, 0), (Rgba8{100, 50, 25, 128}));
    EXPECT_EQ(alpha.get_rgba8(1, 0), (Rgba8{0, 0, 0, 0}));
    alpha.straighten_alpha();
    // Premultiplying rounds 200 * 128 / 255 to 100, and dividing back gives about 199, so the
    // round trip loses a little and needs the wider tolerance.
    expect_rgba_near(alpha.get_rgba8(0, 0), {200, 100, 50, 128}, 2);
}

class ImagePng : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running at the same time out of
        // each other's files.
        _dir = std::filesystem::temp_directory_path() / ("fw_image_png_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_dir);
        fw::set_log_echo(false);
    }
    void TearDown() override {
        // Switched on again here so that the silence does not carry over into tests that run later
        // in the same process.
        fw::set_log_echo(true);
        std::filesystem::remove_all(_dir);
    }
    std::filesystem::path _dir;
};

TEST_F(ImagePng, SaveAndLoadKeepEveryByte) {
    Image img = tagged(5, 3);
    // Colour under zero alpha, and low colour values under a low alpha, would be lost or rounded
    // if saving or loading went through premultiplied pixels.
    img.set_rgba8(1, 1, {255, 0, 128, 0});
    img.set_rgba8(4, 2, {9, 8, 7, 77});
    const auto path = _dir / "round.png";
    ASSERT_TRUE(fw::save_png(img, path));

    auto loaded = fw::load_png(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, img);

    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The string carries its own length, so zero bytes inside the PNG data do not cut it short.
    auto from_bytes = fw::load_png_bytes(bytes.str());
    ASSERT_TRUE(from_bytes.has_value());
    EXPECT_EQ(*from_bytes, img);
}

TEST_F(ImagePng, FailuresAreValues) {
    EXPECT_FALSE(fw::load_png(_dir / "missing.png").has_value());
    EXPECT_FALSE(fw::load_png_bytes("not an image at all").has_value());
    EXPECT_FALSE(fw::save_png(Image(), _dir / "empty.png"));
    // Saving does not create missing parent folders; it reports false, just as it does for an
    // empty image, which must not leave a file behind either.
    EXPECT_FALSE(fw::save_png(tagged(2, 2), _dir / "no_such_folder" / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(_dir / "empty.png"));
}

}  // namespace
