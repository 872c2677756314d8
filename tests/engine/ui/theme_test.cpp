/*
 * Checks how a control finds its theme values and how style boxes and themed controls turn them
 * into geometry and pixels. The lookup tests build small control trees, attach themes at different
 * depths and ask single controls for values. The drawing tests record into a DrawList, have a
 * headless renderer turn it into an image and probe pixels on both sides of the expected borders.
 * Margins, minimum sizes and texture placement are read straight from the objects, without
 * drawing.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/render_test_util.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/ui_context.hpp"
#include "engine/ui/widgets.hpp"

namespace fw {
namespace {

const Color RED{1, 0, 0, 1};
const Color GREEN{0, 1, 0, 1};
const Color BLUE{0, 0, 1, 1};

TEST(ThemeLookup, VariationsInheritFromTheirBaseAndOverridesWin) {
    auto theme = std::make_shared<Theme>();
    theme->set_color("font_color", "Label", RED);
    theme->set_constant("outline_size", "Label", 2);
    theme->set_font_size("font_size", "Label", 20);
    // Lookup walks this chain from the most specific type down, so BigHeading meets Heading's size
    // of 30 before Label's 20.
    ASSERT_TRUE(theme->set_type_variation("Heading", "Label"));
    ASSERT_TRUE(theme->set_type_variation("BigHeading", "Heading"));
    theme->set_font_size("font_size", "Heading", 30);
    // A cycle is refused.
    EXPECT_FALSE(theme->set_type_variation("Label", "BigHeading"));
    // The refused call must leave the existing chain as it was.
    EXPECT_EQ(theme->type_chain("BigHeading"), (std::vector<std::string>{"BigHeading", "Heading", "Label"}));

    Control root;
    root.set_theme(theme);
    auto* plain = root.add_child(std::make_unique<Label>());
    auto* big = root.add_child(std::make_unique<Label>());
    big->set_theme_type_variation("BigHeading");
    EXPECT_EQ(plain->get_theme_font_size("font_size"), 20);
    EXPECT_EQ(big->get_theme_font_size("font_size"), 30);  // from Heading
    EXPECT_EQ(big->get_theme_color("font_color"), RED);    // from Label
    EXPECT_EQ(big->get_theme_constant("outline_size"), 2);
    // A constant that no theme defines reads as 0, so a caller can't tell it from one set to 0.
    EXPECT_EQ(big->get_theme_constant("missing"), 0);

    big->add_theme_color_override("font_color", GREEN);
    EXPECT_EQ(big->get_theme_color("font_color"), GREEN);
    EXPECT_EQ(plain->get_theme_color("font_color"), RED);
    // An override answers for the control's own types only.
    theme->set_color("font_color", "Button", BLUE);
    EXPECT_EQ(big->get_theme_color("font_color", "Button"), BLUE);
    // Removing the override uncovers the theme's value again; the theme itself was never changed
    // by it.
    big->remove_theme_override(ThemeKind::COLOR, "font_color");
    EXPECT_EQ(big->get_theme_color("font_color"), RED);
}

TEST(ThemeLookup, NearestThemeFirstThenContextDefaultThenFallbacks) {
    // Declared before the controls so that it is destroyed after them, since root keeps a pointer
    // to it.
    UiContext ctx;
    auto outer = std::make_shared<Theme>();
    outer->set_color("font_color", "Label", RED);
    outer->set_constant("separation", "BoxContainer", 7);
    // No theme here names a font size for Label, so this default answers, even though the nearer
    // inner theme is searched first.
    outer->set_default_font_size(12);
    auto inner = std::make_shared<Theme>();
    inner->set_color("font_color", "Label", GREEN);
    ctx.default_theme()->set_constant("outline_size", "Label", 3);

    Control root;
    root.set_context(&ctx);
    root.set_theme(outer);
    auto* mid = root.add_child(std::make_unique<VBoxContainer>());
    auto* sub = mid->add_child(std::make_unique<Control>());
    sub->set_theme(inner);
    auto* label = sub->add_child(std::make_unique<Label>());

    EXPECT_EQ(label->get_theme_color("font_color"), GREEN);
    EXPECT_EQ(mid->get_theme_constant("separation"), 7);  // VBoxContainer falls to BoxContainer
    EXPECT_EQ(label->get_theme_constant("outline_size"), 3);
    EXPECT_EQ(label->get_theme_font_size("font_size"), 12);
    EXPECT_NE(label->get_theme_font("font"), nullptr);
    EXPECT_EQ(label->get_theme_font("font"), ctx.fallback_font());
    // Style boxes have no fallback as fonts do: the result is null when no theme has one.
    EXPECT_EQ(label->get_theme_stylebox("normal"), nullptr);

    auto font = std::make_shared<Font>();
    // Set after the tree was built and the font already looked up once, yet the next lookup must
    // return it, so an earlier answer may not be kept.
    outer->set_default_font(font);
    EXPECT_EQ(label->get_theme_font("font"), font);
}

// --- Style boxes, drawn by the software renderer --------------------------------

Image draw_box(const StyleBox& box, Rect2 r, int w = 32, int h = 32) {
    auto renderer = test::headless(w, h);
    DrawList list;
    // This only records commands; the pixels are made by render_list. Whatever the box leaves
    // uncovered comes out opaque black, which the tests read as nothing drawn.
    box.draw(list, r);
    return test::render_list(*renderer, list);
}

TEST(ThemeStyleBox, FlatFillBorderAndRadius) {
    StyleBoxFlat flat(RED);
    flat.set_border_width_all(2);
    // Has to follow the call for all sides, which would otherwise set the left border back to 2.
    flat.set_border_width(Side::LEFT, 4);
    flat.set_border_color(BLUE);
    // The box covers pixels 4 to 23 both ways, so the left border takes x 4 to 7 and the top
    // border y 4 to 5.
    Image img = draw_box(flat, {4, 4, 20, 20});
    EXPECT_TRUE(test::pixel_near(img, 14, 14, {255, 0, 0, 255}));  // fill
    EXPECT_TRUE(test::pixel_near(img, 6, 14, {0, 0, 255, 255}));   // 4 px left border
    EXPECT_TRUE(test::pixel_near(img, 9, 14, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 14, 5, {0, 0, 255, 255}));  // 2 px top border
    EXPECT_TRUE(test::pixel_near(img, 14, 7, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 2, 2, {0, 0, 0, 255}));  // outside
    // Border widths count as content margins: 20 - 4 - 2 = 14 wide and 20 - 2 - 2 = 16 high.
    EXPECT_EQ(flat.content_rect({0, 0, 20, 20}), Rect2(4, 2, 14, 16));

    StyleBoxFlat round(GREEN);
    round.set_corner_radius_all(8);
    round.set_draw_center(true);
    Image r = draw_box(round, {4, 4, 24, 24});
    EXPECT_TRUE(test::pixel_near(r, 4, 4, {0, 0, 0, 255}));     // the corner is cut
    EXPECT_TRUE(test::pixel_near(r, 16, 4, {0, 255, 0, 255}));  // the edge is not
    EXPECT_TRUE(test::pixel_near(r, 16, 16, {0, 255, 0, 255}));

    StyleBoxFlat ring(GREEN);
    ring.set_draw_center(false);
    ring.set_border_width_all(3);
    ring.set_border_color(RED);
    ring.set_corner_radius_all(4);
    Image g = draw_box(ring, {4, 4, 24, 24});
    EXPECT_TRUE(test::pixel_near(g, 16, 16, {0, 0, 0, 255}));  // no centre
    EXPECT_TRUE(test::pixel_near(g, 16, 5, {255, 0, 0, 255}));
}

TEST(ThemeStyleBox, FlatShadowSitsUnderTheBoxAtItsOffset) {
    StyleBoxFlat flat(RED);
    flat.set_shadow_color({0, 0, 1, 1});
    flat.set_shadow_offset({4, 4});
    // The box covers 4 to 19 and its shadow 8 to 23. (10, 10) lies in both and must show the box,
    // (22, 22) lies in the shadow alone, and (22, 5) is above the shadow and right of the box.
    Image img = draw_box(flat, {4, 4, 16, 16});
    EXPECT_TRUE(test::pixel_near(img, 10, 10, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 22, 22, {0, 0, 255, 255}));
    EXPECT_TRUE(test::pixel_near(img, 22, 5, {0, 0, 0, 255}));
}

TEST(ThemeStyleBox, NineSliceKeepsBordersAndStretchesTheCentre) {
    // 6 x 6: a 2 px red frame around a green centre.
    Image src = Image::create(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            bool edge = x < 2 || y < 2 || x >= 4 || y >= 4;
            src.set_rgba8(x, y, edge ? Rgba8{255, 0, 0, 255} : Rgba8{0, 255, 0, 255});
        }
    auto tex = Texture::from_image(std::move(src));
    // The margin of 2 matches the frame's width, so only the green part is stretched. In the 30 x
    // 20 box that part covers x 2 to 27 and y 2 to 17.
    StyleBoxTexture box(tex, 2);
    Image img = draw_box(box, {0, 0, 30, 20});
    EXPECT_TRUE(test::pixel_near(img, 1, 10, {255, 0, 0, 255}));  // the border stays 2 px
    EXPECT_TRUE(test::pixel_near(img, 2, 10, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 27, 10, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 28, 10, {255, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 15, 18, {255, 0, 0, 255}));

    box.set_draw_center(false);
    box.set_modulate({1, 1, 1, 0.5});
    Image hollow = draw_box(box, {0, 0, 30, 20});
    EXPECT_TRUE(test::pixel_near(hollow, 15, 10, {0, 0, 0, 255}));
    EXPECT_TRUE(test::pixel_near(hollow, 1, 10, {128, 0, 0, 255}, 4));  // tinted at half opacity on black

    // Content margins: the texture margin unless set per side.
    box.set_content_margin(Side::TOP, 6);
    // Only the top was set, so the other sides keep the texture margin of 2: 20 - 6 - 2 = 12 high.
    EXPECT_EQ(box.content_rect({0, 0, 30, 20}), Rect2(2, 6, 26, 12));
    StyleBoxEmpty empty;
    empty.set_content_margin_all(3);
    EXPECT_EQ(empty.minimum_size(), Vec2(6, 6));
}

TEST(ThemeStyleBox, PanelAndProgressBarDrawTheirThemedFrames) {
    auto theme = std::make_shared<Theme>();
    theme->set_stylebox("background", "ProgressBar", std::make_shared<StyleBoxFlat>(BLUE));
    theme->set_stylebox("fill", "ProgressBar", std::make_shared<StyleBoxFlat>(GREEN));
    ProgressBar bar;
    bar.set_theme(theme);
    // Keeps the text from painting over the probed pixels; percentage_text() still answers.
    bar.set_show_percentage(false);
    bar.set_size({20, 8});
    bar.set_value(25);
    EXPECT_DOUBLE_EQ(bar.ratio(), 0.25);
    bar.set_value(500);
    EXPECT_EQ(bar.value(), 100);  // clamped
    bar.set_value(50);
    EXPECT_EQ(bar.percentage_text(), "50%");
    // The bar is in no tree, so nothing else rebuilds its draw list; this has to come after the
    // last value is set. At 50 of 100 the fill covers the left 10 of 20 px, between the two
    // probes.
    bar.update_draw_list();
    auto renderer = test::headless(32, 16);
    Image img = test::render_list(*renderer, bar.draw_list());
    EXPECT_TRUE(test::pixel_near(img, 5, 4, {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixel_near(img, 15, 4, {0, 0, 255, 255}));
}

TEST(ThemeTextureRect, KeepAspectCentredAndIgnoreSize) {
    auto tex = Texture::from_image(Image::create(20, 10));
    TextureRect r(tex);
    EXPECT_EQ(r.combined_minimum_size(), Vec2(20, 10));
    r.set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    // The texture no longer sets a minimum, so layout may make the control smaller than the image.
    EXPECT_EQ(r.combined_minimum_size(), Vec2(0, 0));
    r.set_size({40, 40});
    r.set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    // The smaller of the two scales wins, 40 / 20 = 2 against 40 / 10 = 4, giving 40 x 20 with 10
    // px left above and below.
    EXPECT_EQ(r.drawn_rect(), Rect2(0, 10, 40, 20));
    r.set_stretch_mode(TextureRect::StretchMode::KEEP_CENTERED);
    // No scaling: the 20 x 10 image is only centred, at (40 - 20) / 2 and (40 - 10) / 2.
    EXPECT_EQ(r.drawn_rect(), Rect2(10, 15, 20, 10));
    Rect2 src;
    r.set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_COVERED);
    EXPECT_EQ(r.drawn_rect(&src), Rect2(0, 0, 40, 40));
    // Covering takes the larger scale, 4, which would make the image 80 px wide. Only 40 / 4 = 10
    // source pixels fit across, so 5 are cropped on each side.
    EXPECT_EQ(src, Rect2(5, 0, 10, 10));
}

}  // namespace
}  // namespace fw
