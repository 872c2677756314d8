#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/builtin_font.hpp"
#include "engine/render/render_test_util.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "engine/scene/label_2d.hpp"
#include "engine/scene/scene_tree.hpp"

namespace fw {
namespace {

using test::pixel_near;

// The columns and rows holding pixels brighter than black in any channel.
PixelRect ink_rect(const Image& img, int threshold = 60) {
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const Rgba8 p = img.get_rgba8(x, y);
            if (p.r < threshold && p.g < threshold && p.b < threshold) continue;
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
        }
    }
    if (r < 0) return {};
    return {l, t, r - l + 1, b - t + 1};
}

class TextDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        r = test::headless(W, H);
        ASSERT_NE(r, nullptr);
    }
    Label2D* add_label(const std::string& text, Vec2 pos) {
        auto* l = tree.root()->add_child(std::make_unique<Label2D>(text, font, cache));
        l->set_position(pos);
        return l;
    }
    Image frame() {
        canvas.draw(*tree.root(), *r);
        auto img = r->read_pixels();
        return img ? *img : Image{};
    }

    static constexpr int W = 96;
    static constexpr int H = 40;
    std::unique_ptr<SdlRenderer> r;
    SceneTree tree;
    Canvas canvas{{W, H}};
    std::shared_ptr<const Font> font = std::make_shared<const Font>();
    std::shared_ptr<TextCache> cache = std::make_shared<TextCache>();
};

TEST_F(TextDrawTest, AlignmentPlacesInkInsideTheBox) {
    // Box from x 10, 60 wide; the baseline at y 24.
    struct Case {
        TextAlign align;
        double expect_left;  // where the text's advance starts
    };
    auto* label = add_label("HIT", {10, 24});
    label->set_font_size(10);  // built-in face at scale 1: 6 px per glyph
    const int w = label->measure_width();
    ASSERT_EQ(w, 18);
    const std::vector<Case> cases{
        {TextAlign::LEFT, 10.0},
        {TextAlign::CENTER, 10.0 + (60.0 - w) / 2.0},
        {TextAlign::RIGHT, 10.0 + 60.0 - w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        label->set_align(c.align, 60.0);
        const PixelRect ink = ink_rect(frame());
        ASSERT_FALSE(ink.is_empty());
        // Glyph ink is 5 of each 6 columns, so the last glyph leaves a gap.
        EXPECT_NEAR(ink.x, c.expect_left, 1.0);
        EXPECT_NEAR(ink.right(), c.expect_left + w - 1, 1.0);
        // Capitals stand on the baseline: 7 rows above it.
        EXPECT_EQ(ink.bottom(), 24);
        EXPECT_EQ(ink.y, 24 - 7);
    }
}

TEST_F(TextDrawTest, WithoutABoxCenterAndRightAlignOnThePosition) {
    auto* label = add_label("AB", {48, 20});
    label->set_font_size(10);
    label->set_align(TextAlign::CENTER);
    PixelRect ink = ink_rect(frame());
    EXPECT_NEAR(ink.x + (ink.w + 1) / 2.0, 48.0, 1.0);
    label->set_align(TextAlign::RIGHT);
    ink = ink_rect(frame());
    EXPECT_NEAR(ink.right() + 1, 48.0, 1.0);  // the advance, gap included, ends on x
}

TEST_F(TextDrawTest, OutlineGrowsTheInkInTheOutlineColour) {
    auto* label = add_label("I", {20, 24});
    label->set_font_size(10);
    label->set_color({1, 1, 1});
    const PixelRect plain = ink_rect(frame());
    ASSERT_FALSE(plain.is_empty());

    label->set_outline(2, {0, 0, 1});
    const Image img = frame();
    const PixelRect outlined = ink_rect(img, 40);
    EXPECT_EQ(outlined.x, plain.x - 2);
    EXPECT_EQ(outlined.y, plain.y - 2);
    EXPECT_EQ(outlined.right(), plain.right() + 2);
    EXPECT_EQ(outlined.bottom(), plain.bottom() + 2);
    // Left of the stem is outline, the stem itself stays the fill colour.
    EXPECT_TRUE(pixel_near(img, plain.x - 1, plain.y + 3, {0, 0, 255, 255}, 8));
    EXPECT_TRUE(pixel_near(img, plain.x + plain.w / 2, plain.y + 3, {255, 255, 255, 255}, 8));
}

TEST_F(TextDrawTest, ColourTintsAndOverBrightBrightensPlainText) {
    auto* label = add_label("I", {20, 24});
    label->set_font_size(10);
    label->set_color({0.5, 0.25, 0.0});
    Image img = frame();
    const PixelRect ink = ink_rect(img, 30);
    ASSERT_FALSE(ink.is_empty());
    const int sx = ink.x + ink.w / 2, sy = ink.y + 3;
    EXPECT_TRUE(pixel_near(img, sx, sy, {128, 64, 0, 255}));
    // Twice as bright through the modulation, not clamped in the cached image.
    label->set_color({1.0, 0.5, 0.0});
    img = frame();
    EXPECT_TRUE(pixel_near(img, sx, sy, {255, 128, 0, 255}));
}

TEST_F(TextDrawTest, EmptyTextDrawsNothingAndMeasuresZero) {
    auto* label = add_label("", {10, 20});
    EXPECT_EQ(label->measure_width(), 0);
    EXPECT_TRUE(ink_rect(frame()).is_empty());
    EXPECT_FALSE(label->drawn_rect().has_area());
    label->set_text("X");
    EXPECT_FALSE(ink_rect(frame()).is_empty());
}

TEST(TextCacheTest, PlainTextSharesOneTextureAcrossColours) {
    const Font font;
    TextCache cache;
    TextStyle red, blue;
    red.color = {1, 0, 0};
    blue.color = {0, 0, 1};
    const CachedText a = cache.get(font, "hi", red);
    const CachedText b = cache.get(font, "hi", blue);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(a.modulate, red.color);
    EXPECT_EQ(b.modulate, blue.color);
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_EQ(cache.hits(), 1u);

    // Baked colours: an outlined string differs per colour, and per size.
    red.outline_size = blue.outline_size = 1;
    EXPECT_NE(cache.get(font, "hi", red).texture, cache.get(font, "hi", blue).texture);
    TextStyle big = red;
    big.size = 32;
    EXPECT_NE(cache.get(font, "hi", big).texture, cache.get(font, "hi", red).texture);
    EXPECT_EQ(cache.size(), 4u);
}

TEST(TextCacheTest, DropsTheLeastRecentlyUsedString) {
    const Font font;
    TextCache cache(2);
    const TextureRef a = cache.get(font, "a", {}).texture;
    cache.get(font, "b", {});
    EXPECT_EQ(cache.get(font, "a", {}).texture, a);  // a is now the most recent
    cache.get(font, "c", {});                        // evicts b
    EXPECT_EQ(cache.size(), 2u);
    cache.reset_counts();
    cache.get(font, "a", {});
    cache.get(font, "b", {});
    EXPECT_EQ(cache.hits(), 1u);
    EXPECT_EQ(cache.misses(), 1u);
}

TEST(TextCacheTest, DifferentFontsDoNotShareEntries) {
    // Same chain layout, different sources: a hit here would draw the wrong face.
    const Font one, two;
    TextCache cache;
    cache.get(one, "x", {});
    cache.get(two, "x", {});
    EXPECT_EQ(cache.misses(), 2u);
}

TEST(TextCacheTest, DrawTextRecordsOneTexturedRectAtTheAlignedPen) {
    const Font font;
    TextCache cache;
    DrawList list;
    TextDrawStyle style;
    style.size = 10;
    style.align = TextAlign::RIGHT;
    style.width = 100;
    const Rect2 at = draw_text(list, cache, font, {0.4, 30.6}, "OK", style);
    ASSERT_EQ(list.size(), 1u);
    const DrawCommand& c = list.commands()[0];
    EXPECT_EQ(c.op, DrawOp::TEXTURE_RECT);
    EXPECT_EQ(c.rect, at);
    // Pen at 100 - 12, rounded; the image's top is the ascent above the baseline.
    EXPECT_EQ(at.position, Vec2(88, 31 - BuiltinFontSource::ASCENT));
    EXPECT_EQ(draw_text(list, cache, font, {0, 0}, "", style).has_area(), false);
    EXPECT_EQ(list.size(), 1u);
}

}  // namespace
}  // namespace fw
