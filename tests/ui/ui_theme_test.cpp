/*
 * Examines the theme that UiTheme builds, using the packaged textures and two fake fonts. The
 * fixture reads images through one TextureCache and gives UiTheme a font loader that records the
 * paths it is asked for. styled() makes a control with that theme and a variation name, and most
 * tests query the control, so lookups pass through the variation and the types it builds on.
 * expect_slice() holds the shared comparison for nine-slice boxes. The last test goes through the
 * paths and slices the theme reports and inspects the pixels themselves.
 */
#include "ui/ui_theme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/sdl/image_io.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/containers.hpp"
#include "engine/ui/label.hpp"
#include "engine/ui/slider.hpp"

using fw::Color;
using fw::Side;
using fw::StyleBoxTexture;
using fw::UiTheme;
using fw::UiTokens;

namespace {

// A glyph source that has exactly the code points it is given, so fallback
// order can be seen in Font::source_for.
class FakeSource : public fw::FontSource {
public:
    FakeSource(std::string name, std::u32string cps) : _name(std::move(name)), _cps(std::move(cps)) {}
    std::string name() const override { return _name; }
    bool has_glyph(char32_t cp) override { return _cps.find(cp) != std::u32string::npos; }
    fw::FaceMetrics metrics(int size) override { return {size, 0}; }
    // Each glyph is half as wide as the size, so at size 16 the pen moves 8 px, the same width as
    // the mask from render_glyph().
    int advance(char32_t, int size) override { return size / 2; }
    int kerning(char32_t, char32_t, int) override { return 0; }
    fw::GlyphMask render_glyph(char32_t, int size, int) override {
        return {fw::Image::create(size / 2, size), 0, size};
    }

private:
    std::string _name;
    std::u32string _cps;
};

// The theme over the real packaged textures.
struct UiThemeTest : ::testing::Test {
    fw::Files files{FW_SOURCE_ROOT, ""};
    // Textures decode to images in memory, which is what lets tests read single pixels back.
    fw::TextureCache cache{files, [](std::string_view bytes) { return fw::load_png_bytes(bytes); }};
    // Both faces have a, b and c, but only display has the star. A letter therefore shows which
    // face comes first, and the star shows that the next one is tried.
    std::shared_ptr<FakeSource> body = std::make_shared<FakeSource>("body", U"abc");
    std::shared_ptr<FakeSource> display = std::make_shared<FakeSource>("display", U"abc\u2605");
    std::vector<std::string> asked;
    // Declared after body, display and asked because the loader uses all three; they are already
    // constructed even if it is called while ui is being built.
    UiTheme ui{cache, [this](std::string_view path) -> std::shared_ptr<fw::FontSource> {
                   asked.emplace_back(path);
                   if (path == UiTokens::FONT_BODY) return body;
                   if (path == UiTokens::FONT_DISPLAY) return display;
                   return nullptr;
               }};

    // Turns off log echo so that messages from these tests do not clutter the output.
    void SetUp() override { fw::set_log_echo(false); }

    // Sets the theme on the control itself, so lookups work without a scene tree or a themed
    // parent. With no variation the plain type's look applies.
    template <class C>
    std::unique_ptr<C> styled(std::string_view variation = {}) {
        auto c = std::make_unique<C>();
        c->set_theme(ui.theme());
        c->set_theme_type_variation(std::string(variation));
        return c;
    }
};

// Gives null both for an empty ref and for a box of another kind. The pointer is borrowed and does
// not keep the box alive; in these tests the theme does.
const StyleBoxTexture* as_texture(const fw::StyleBoxRef& box) {
    return dynamic_cast<const StyleBoxTexture*>(box.get());
}

// The last four numbers are the content margins in the order left, top, right, bottom. Of the
// texture margins only the top one is compared.
void expect_slice(const fw::StyleBoxRef& box, const std::string& path, double margin, double l, double t, double r,
                  double b) {
    const StyleBoxTexture* tex = as_texture(box);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(tex, nullptr) << path;
    ASSERT_NE(tex->texture(), nullptr) << path;
    EXPECT_EQ(tex->texture()->path(), path);
    EXPECT_DOUBLE_EQ(tex->texture_margin(Side::TOP), margin) << path;
    EXPECT_DOUBLE_EQ(tex->content_margin(Side::LEFT), l) << path;
    EXPECT_DOUBLE_EQ(tex->content_margin(Side::TOP), t) << path;
    EXPECT_DOUBLE_EQ(tex->content_margin(Side::RIGHT), r) << path;
    EXPECT_DOUBLE_EQ(tex->content_margin(Side::BOTTOM), b) << path;
}

TEST_F(UiThemeTest, BuiltOnceAndShared) {
    const fw::ThemeRef& first = ui.theme();
    ASSERT_NE(first, nullptr);
    // Comparing the version as well as the pointer catches a second theme() call that keeps the
    // object but fills it again.
    const uint64_t version = first->version();
    EXPECT_EQ(ui.theme().get(), first.get());
    EXPECT_EQ(first->version(), version);
    // One request for the body face and one for the display face, although theme() has run twice
    // by now.
    EXPECT_EQ(asked.size(), 2u);  // fonts are loaded once
    EXPECT_EQ(first->default_font(), ui.font());
    EXPECT_EQ(first->default_font_size(), 16);
}

TEST_F(UiThemeTest, BodyFontFallsBackToDisplayFace) {
    ui.theme();
    const fw::Font& f = *ui.font();
    // The two fakes come first and at least one more source stands behind them.
    ASSERT_GE(f.chain().size(), 3u);
    // source_for() returns an index into chain(), not a source.
    EXPECT_EQ(f.chain()[f.source_for(U'a')]->name(), "body");
    EXPECT_EQ(f.chain()[f.source_for(U'\u2605')]->name(), "display");
    EXPECT_FALSE(ui.font_hd()->ligatures());
    EXPECT_EQ(ui.font_hd()->chain().front()->name(), "display");
}

TEST_F(UiThemeTest, WithoutFontFilesTextStillDraws) {
    // Built without a font loader, so text must come from whatever the theme has by itself. A
    // width above zero shows that glyphs were found.
    UiTheme bare{cache};
    bare.theme();
    ASSERT_NE(bare.font(), nullptr);
    EXPECT_GT(bare.font()->measure("Play").width, 0);
    EXPECT_GT(bare.font_hd()->measure("Play").width, 0);
}

TEST_F(UiThemeTest, ClassicButtons) {
    struct Case {
        const char* variation;
        const char* colour;
    };
    // The empty variation is the plain Button, which wears the blue skin.
    const Case cases[] = {{"", "blue"},
                          {"GreenButton", "green"},
                          {"RedButton", "red"},
                          {"YellowButton", "yellow"},
                          {"GreyButton", "grey"}};
    for (const Case& c : cases) {
        auto b = styled<fw::Button>(c.variation);
        const std::string base = std::string("assets/theme/") + c.colour;
        expect_slice(b->get_theme_stylebox("normal"), base + ".png", 12, 8, 6, 8, 10);
        expect_slice(b->get_theme_stylebox("hover"), base + ".png", 12, 8, 6, 8, 10);
        // Pressing swaps the top and bottom margins from 6 and 10 to 10 and 6. The sum stays 16,
        // so the text drops 4 px while the button keeps its height.
        expect_slice(b->get_theme_stylebox("pressed"), base + "_pressed.png", 12, 8, 10, 8, 6);
        // All colours share the grey texture when disabled, with 8 + 8 = 16 again so that the
        // height does not jump. The modulate below fades it to 60%.
        expect_slice(b->get_theme_stylebox("disabled"), "assets/theme/grey.png", 12, 8, 8, 8, 8);
        EXPECT_EQ(as_texture(b->get_theme_stylebox("disabled"))->modulate(), Color::WHITE.with_alpha(0.6));
        // Keyboard and pad focus shows as a frame that leaves the button visible.
        const auto* focus = dynamic_cast<const fw::StyleBoxFlat*>(b->get_theme_stylebox("focus").get());
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(focus->draw_center());
        EXPECT_GT(focus->border_width(fw::Side::TOP), 0.0);
        EXPECT_GT(focus->border_color().a, 0.0);
        // Text items come from the plain button through the variation.
        EXPECT_EQ(b->get_theme_color("font_color"), Color::WHITE) << c.variation;
        EXPECT_EQ(b->get_theme_color("font_disabled_color"), Color::WHITE.with_alpha(0.55));
        EXPECT_EQ(b->get_theme_color("font_outline_color"), Color::BLACK.with_alpha(0.6));
        EXPECT_EQ(b->get_theme_constant("outline_size"), 2);
        EXPECT_EQ(b->get_theme_font_size("font_size"), 16);
    }
}

TEST_F(UiThemeTest, DesignSystemButtons) {
    struct Case {
        const char* kind;
        const char* family;
        Color text;
    };
    // The kind goes through button_variation(). "icon" shares the secondary textures, and an
    // unknown kind ends up as primary.
    const Case cases[] = {{"primary", "primary", UiTokens::INK_DARK},
                          {"secondary", "secondary", UiTokens::INK},
                          {"ghost", "ghost", UiTokens::INK},
                          {"danger", "danger", UiTokens::INK_DARK},
                          {"success", "success", UiTokens::INK_DARK},
                          {"icon", "secondary", UiTokens::INK},
                          {"no_such_kind", "primary", UiTokens::INK_DARK}};
    for (const Case& c : cases) {
        auto b = styled<fw::Button>(UiTheme::button_variation(c.kind));
        const std::string base = std::string("assets/ui/btn_") + c.family;
        expect_slice(b->get_theme_stylebox("normal"), base + ".png", 8, 10, 6, 10, 10);
        expect_slice(b->get_theme_stylebox("hover"), base + "_hover.png", 8, 10, 6, 10, 10);
        // Margins go from 6 and 10 to 8 and 8: the text drops 2 px and the height stays the same.
        expect_slice(b->get_theme_stylebox("pressed"), base + "_pressed.png", 8, 10, 8, 10, 8);
        expect_slice(b->get_theme_stylebox("disabled"), "assets/ui/btn_disabled.png", 8, 10, 6, 10, 10);
        // Focus is a frame without content margins, so it takes no room from the label.
        expect_slice(b->get_theme_stylebox("focus"), "assets/ui/na_focus.png", 6, 0, 0, 0, 0);
        EXPECT_EQ(b->get_theme_color("font_color"), c.text) << c.kind;
        // Being hovered and pressed at once is a state with its own colour item, so it is looked
        // up separately from the plain font colour.
        EXPECT_EQ(b->get_theme_color("font_hover_pressed_color"), c.text) << c.kind;
        EXPECT_EQ(b->get_theme_color("font_disabled_color"), UiTokens::INK_DIM);
        // The design-system buttons drop the classic outline they would inherit.
        EXPECT_EQ(b->get_theme_constant("outline_size"), 0);
        EXPECT_EQ(b->get_theme_font("font"), ui.font_hd());
        EXPECT_EQ(b->get_theme_font_size("font_size"), UiTokens::TYPE_LABEL);
        EXPECT_EQ(b->get_theme_constant("h_separation"), UiTokens::SPACE_2);
    }
}

TEST_F(UiThemeTest, PanelsOfBothSkins) {
    struct Case {
        std::string variation;
        std::string path;
        double margin;
        double content;
    };
    // margin is the texture border; content is the padding, equal on all four sides. The two are
    // independent: RowPanel and PillPanel both have a border of 4 but pad by 12 and 4.
    std::vector<Case> cases = {
        {"", "assets/theme/brown.png", 12, 10},
        {"InnerPanel", "assets/theme/tan_inlay.png", 10, 8},
        {"DsPanel", "assets/ui/panel.png", 8, 12},
        {"DsDark", "assets/ui/panel_dark.png", 8, 12},
        {"DsCard", "assets/ui/card.png", 8, 12},
        {"DsCardHover", "assets/ui/card_hover.png", 8, 12},
        {"PaperPanel", "assets/ui/paper.png", 8, 12},
        {"ToastPanel", "assets/ui/toast.png", 8, 12},
        {"RowPanel", "assets/ui/row.png", 4, 12},
        {"RowSelected", "assets/ui/row_selected.png", 4, 12},
        {"PillPanel", "assets/ui/pill.png", 4, 4},
        {"ChipPanel", "assets/ui/chip.png", 4, 4},
        {"ScrimPanel", "assets/ui/scrim.png", 8, 12},
        {"AvatarFrame", "assets/ui/na_avatar_frame.png", 10, 5},
        {"FrameLegendary", "assets/ui/frame_legendary.png", 10, 12},
        {"AvatarEvolution", "assets/ui/avatar_evolution.png", 6, 4},
    };
    for (const Case& c : cases) {
        auto p = styled<fw::PanelContainer>(c.variation);
        expect_slice(p->get_theme_stylebox("panel"), c.path, c.margin, c.content, c.content, c.content, c.content);
    }
    // This panel is a flat colour without a texture, so expect_slice() would reject it.
    auto dark = styled<fw::PanelContainer>("DarkPanel");
    // The pointer cast shares ownership, so flat stays valid after the temporary ref is gone.
    auto flat = std::dynamic_pointer_cast<const fw::StyleBoxFlat>(dark->get_theme_stylebox("panel"));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->bg_color(), Color::BLACK.with_alpha(0.55));
    EXPECT_DOUBLE_EQ(flat->corner_radius(fw::Corner::TOP_LEFT), 4);
}

TEST_F(UiThemeTest, HeadingAndLabels) {
    auto plain = styled<fw::Label>();
    EXPECT_EQ(plain->get_theme_color("font_color"), UiTheme::TEXT);
    EXPECT_EQ(plain->get_theme_constant("line_spacing"), 0);

    auto h = styled<fw::Label>("Heading");
    EXPECT_EQ(h->get_theme_font("font"), ui.font_hd());
    EXPECT_EQ(h->get_theme_font_size("font_size"), UiTokens::TYPE_TITLE);
    EXPECT_EQ(h->get_theme_color("font_color"), UiTokens::INK);
    EXPECT_EQ(h->get_theme_color("font_shadow_color"), UiTokens::OUTLINE);
    // The shadow falls one pixel to the right and one down.
    EXPECT_EQ(h->get_theme_constant("shadow_offset_x"), 1);
    EXPECT_EQ(h->get_theme_constant("shadow_offset_y"), 1);
}

TEST_F(UiThemeTest, ControlsOfTheDesignSystem) {
    // Read directly for types that this test does not create as controls.
    const fw::Theme& t = *ui.theme();
    auto slider = styled<fw::HSlider>("DsSlider");
    // Only top and bottom have padding, which makes the track 4 + 4 = 8 px thick; none is added at
    // its ends.
    expect_slice(slider->get_theme_stylebox("slider"), "assets/ui/bar_bg.png", 4, 0, 4, 0, 4);
    auto fill = as_texture(slider->get_theme_stylebox("grabber_area"));
    ASSERT_NE(fill, nullptr);
    // The colour comes from the modulate and not from the texture. DsBar below does the same with
    // SUCCESS.
    EXPECT_EQ(fill->modulate(), UiTokens::ACCENT);
    EXPECT_EQ(slider->get_theme_icon("grabber")->path(), "assets/ui/na_grabber.png");
    EXPECT_EQ(slider->get_theme_icon("grabber_disabled")->path(), "assets/ui/na_grabber_disabled.png");

    // The classic slider's grabber is a solid block made in code.
    auto classic = styled<fw::HSlider>();
    const fw::TextureRef block = classic->get_theme_icon("grabber");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->width(), 14);
    EXPECT_EQ(block->height(), 24);
    // (7, 12) is the middle of the 14 by 24 block. The comparison includes alpha, so the block
    // must be opaque if INK is.
    EXPECT_EQ(block->image().get_pixel(7, 12).to_hex(), UiTokens::INK.to_hex());

    EXPECT_EQ(as_texture(t.stylebox("fill", "DsBar"))->modulate(), UiTokens::SUCCESS);
    EXPECT_EQ(t.font_size("font_size", "DsBar"), UiTokens::TYPE_CAPTION);
    // Items that DsBar does not set itself are looked up on ProgressBar.
    EXPECT_EQ(t.type_variation_base("DsBar"), "ProgressBar");

    EXPECT_EQ(t.icon("checked", "CheckButton")->path(), "assets/ui/na_toggle_on.png");
    EXPECT_EQ(t.icon("unchecked_disabled", "CheckButton")->path(), "assets/ui/na_toggle_off_disabled.png");
    EXPECT_EQ(t.icon("checked", "CheckBox")->path(), "assets/ui/na_check_on.png");
    EXPECT_EQ(t.color("font_selected_color", "TabBar"), UiTokens::INK_DARK);
    EXPECT_EQ(t.color("font_unselected_color", "TabBar"), UiTokens::INK);
    expect_slice(t.stylebox("tab_hovered", "TabBar"), "assets/ui/na_tab_hover.png", 8, 8, 8, 8, 8);
    // Uses the same texture as PaperPanel, but pads by 6 where that panel pads by 12.
    expect_slice(t.stylebox("panel", "TooltipPanel"), "assets/ui/paper.png", 8, 6, 6, 6, 6);
    EXPECT_EQ(t.color("font_color", "TooltipLabel"), UiTokens::INK_DARK);
}

// Every texture the theme names is packaged and decodes, and each nine-slice
// texture is wider and taller than its two borders with a centre that
// stretches cleanly: all rows between the top and bottom borders alike, and
// all columns between the left and right borders alike.
TEST_F(UiThemeTest, PackagedTexturesExistAndSliceCleanly) {
    // Builds the theme first, so that the path and slice lists are read from a finished one.
    ui.theme();
    const auto paths = ui.texture_paths();
    ASSERT_FALSE(paths.empty());
    // EXPECT rather than ASSERT, so one run lists all the textures that are absent or broken.
    for (const std::string& p : paths) {
        EXPECT_TRUE(files.exists(p)) << p;
        EXPECT_TRUE(cache.get(p) != nullptr) << p << " does not decode";
    }
    // The path list has to cover single icons as well as the textures behind style boxes.
    for (const char* loose : {"assets/ui/icon_gem.png", "assets/ui/icon_gold.png"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), loose), paths.end()) << loose;

    for (const fw::SliceUse& s : ui.slices()) {
        const fw::TextureRef tex = cache.get(s.path);
        // Has to stop the test here, as the next line dereferences the texture.
        ASSERT_NE(tex, nullptr) << s.path;
        const fw::Image& img = tex->image();
        const int l = s.margin[0], t = s.margin[1], r = s.margin[2], b = s.margin[3];
        // Strictly greater, so at least one centre pixel remains: borders of 8 and 8 need a width
        // of 17 or more.
        ASSERT_GT(img.width(), l + r) << s.path;
        ASSERT_GT(img.height(), t + b) << s.path;
        bool rows_alike = true, cols_alike = true;
        // Compares each centre row with the first one, row t, over the full width including the
        // side borders. For a height of 24 with borders of 8, rows 9 to 15 are held against row 8.
        // A centre of a single row has nothing to compare and passes.
        for (int y = t + 1; y < img.height() - b && rows_alike; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!(img.get_rgba8(x, y) == img.get_rgba8(x, t))) rows_alike = false;
        // The same for columns, with column l as the reference. The flag in the loop condition
        // stops the scan after the first column that differs.
        for (int x = l + 1; x < img.width() - r && cols_alike; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (!(img.get_rgba8(x, y) == img.get_rgba8(l, y))) cols_alike = false;
        EXPECT_TRUE(rows_alike) << s.path << " has detail between its top and bottom borders";
        EXPECT_TRUE(cols_alike) << s.path << " has detail between its left and right borders";
        // The frame is not empty: a stretched texture must show something.
        EXPECT_FALSE(img.used_rect().is_empty()) << s.path;
    }
}

}  // namespace
