/*
 * Saves a theme to a file and loads it back, checking that no item, pixel or number changes on the
 * way. The main test builds a theme from one texture read from disk and one made in memory, saves
 * it, deletes the source image and loads the result, so whatever the theme needs must be inside
 * the saved file. The second test changes the texture data of an intact theme and expects loading
 * to fail with a message.
 */
#include "ui/theme_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/io/files.hpp"
#include "engine/sdl/image_io.hpp"

namespace fs = std::filesystem;
using fw::Color;
using fw::Corner;
using fw::Side;
using fw::StyleBoxFlat;
using fw::StyleBoxTexture;

namespace {

// Gives each test a folder of its own under the system's temporary directory and removes it
// afterwards.
class ThemeSave : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and the fixture's address keep tests that run side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("fw_theme_save_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(reinterpret_cast<uintptr_t>(this)));
        // Clears whatever an earlier run that stopped halfway may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir / "src" / "assets" / "ui");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A 3 x 2 image whose every pixel differs, so any lossy step or swap shows.
fw::Image pattern() {
    // Pixel (2, 1), for example, becomes 81, 107, 11, 195. The alpha varies by column but never
    // reaches zero, so a step that multiplies colour by alpha would show as well.
    fw::Image img = fw::Image::create(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            img.set_rgba8(x, y, {uint8_t(40 * x + 1), uint8_t(100 * y + 7), uint8_t(x * y + 9), uint8_t(255 - 30 * x)});
    return img;
}

// The sizes are compared too, because a 3 x 2 and a 2 x 3 image hold the same number of bytes.
bool same_pixels(const fw::Image& a, const fw::Image& b) {
    return a.width() == b.width() && a.height() == b.height() && a.bytes() == b.bytes();
}

}  // namespace

TEST_F(ThemeSave, RoundTripEmbedsEachSourceFileOnceAndRestoresItems) {
    const std::string rel = "assets/ui/frame.png";
    ASSERT_TRUE(fw::save_png(pattern(), dir / "src" / rel));
    std::optional<fw::Image> loaded_png = fw::load_png(dir / "src" / rel);
    ASSERT_TRUE(loaded_png);
    // This texture remembers the path it came from, relative to the source folder. The one below
    // is made from pixels alone.
    fw::TextureRef file_tex = fw::Texture::from_file_image(*loaded_png, rel);
    fw::TextureRef made_tex = fw::Texture::from_image(fw::Image::create(2, 2, Color(0.2, 0.4, 0.6, 1.0)));

    fw::Theme theme;
    theme.set_default_font_size(18);
    theme.set_type_variation("GreenButton", "Button");
    theme.set_color("font_color", "Label", Color(0.1, 0.2, 0.3, 0.4));
    theme.set_constant("outline_size", "Button", 3);
    theme.set_font_size("font_size", "GreenButton", 22);
    // The constructor sets all four texture margins to 5, and the next line changes only the top
    // one. Both values are checked after loading.
    auto normal = std::make_shared<StyleBoxTexture>(file_tex, 5);
    normal->set_texture_margin(Side::TOP, 7);
    normal->set_region({1, 0, 2, 2});
    normal->set_modulate(Color(1, 0.5, 0.25, 0.6));
    normal->set_content_margin(Side::LEFT, 9);
    theme.set_stylebox("normal", "GreenButton", normal);
    theme.set_stylebox("hover", "GreenButton", std::make_shared<StyleBoxTexture>(file_tex, 2));
    auto flat = std::make_shared<StyleBoxFlat>(Color(0.3, 0.3, 0.9, 1.0));
    flat->set_border_width(Side::BOTTOM, 4);
    flat->set_corner_radius(Corner::TOP_RIGHT, 6);
    flat->set_shadow_offset({2, -3});
    flat->set_draw_center(false);
    theme.set_stylebox("panel", "PanelContainer", flat);
    theme.set_icon("grabber", "HSlider", file_tex);
    theme.set_icon("checked", "CheckBox", made_tex);

    // The "out" folders do not exist yet, so saving has to create them.
    const fs::path out = dir / "out" / "assets" / "ui" / "fernwhisk_theme.json";
    int reads = 0;
    const fs::path src = dir / "src";
    // The saver asks for a source file's bytes through this callback, which joins the texture's
    // relative path to the source folder and counts the calls.
    ASSERT_TRUE(fw::save_theme_file(theme, out, [&](const fw::Texture& t) {
        ++reads;
        return fw::read_file(src / t.path());
    }));
    EXPECT_EQ(reads, 1);  // three uses of the one file, read once

    std::optional<std::string> text = fw::read_file(out);
    ASSERT_TRUE(text);
    std::optional<fw::Var> data = fw::Var::parse(*text);
    ASSERT_TRUE(data);
    const fw::Var& textures = data->get("textures");
    // Four uses but two textures: the normal box, the hover box and the grabber share the file,
    // and the check mark has its own.
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures.at(0).get("source").as_string(), rel);
    EXPECT_EQ(textures.at(0).get("encoding").as_string(), "png");
    EXPECT_EQ(textures.at(1).get("encoding").as_string(), "rgba8");

    // The source file is gone: the loaded theme must not need it.
    fs::remove_all(src);
    std::string error;
    // Embedded PNG data is decoded by the function passed in, so the loader itself does not depend
    // on an image library.
    fw::ThemeRef back = fw::load_theme_file(
        out, [](std::string_view b) { return fw::load_png_bytes(b); }, &error);
    ASSERT_TRUE(back) << error;

    EXPECT_EQ(back->default_font_size(), 18);
    EXPECT_EQ(back->type_variation_base("GreenButton"), "Button");
    // Compared exactly and not within a tolerance: the saved text must keep every digit a double
    // needs.
    EXPECT_EQ(back->color("font_color", "Label")->a, 0.4);
    EXPECT_EQ(back->constant("outline_size", "Button"), 3);
    EXPECT_EQ(back->font_size("font_size", "GreenButton"), 22);
    EXPECT_EQ(back->item_keys().size(), theme.item_keys().size());

    auto* n = dynamic_cast<const StyleBoxTexture*>(back->stylebox("normal", "GreenButton").get());
    auto* h = dynamic_cast<const StyleBoxTexture*>(back->stylebox("hover", "GreenButton").get());
    ASSERT_TRUE(n && h && n->texture());
    // Pointers are compared here, not pixels: equal but separate copies would fail.
    EXPECT_EQ(n->texture(), h->texture());  // one embedded copy shared
    EXPECT_EQ(n->texture(), back->icon("grabber", "HSlider"));
    // The loaded texture holds its own pixels and no longer names a file.
    EXPECT_TRUE(n->texture()->path().empty());
    EXPECT_TRUE(same_pixels(n->texture()->image(), pattern()));
    EXPECT_EQ(n->texture_margin(Side::TOP), 7);
    EXPECT_EQ(n->texture_margin(Side::LEFT), 5);
    EXPECT_EQ(n->region().position.x, 1);
    EXPECT_EQ(n->region().size.y, 2);
    EXPECT_EQ(n->modulate().b, 0.25);
    EXPECT_EQ(n->content_margin(Side::LEFT), 9);
    // A content margin that was never set reads as -1, and that must survive saving without
    // turning into 0.
    EXPECT_EQ(n->content_margin(Side::RIGHT), -1);
    EXPECT_EQ(h->texture_margin(Side::BOTTOM), 2);

    auto* f = dynamic_cast<const StyleBoxFlat*>(back->stylebox("panel", "PanelContainer").get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bg_color().b, 0.9);
    EXPECT_EQ(f->border_width(Side::BOTTOM), 4);
    // Only the bottom border was set, so a loader that applied one width to all sides would fail
    // here.
    EXPECT_EQ(f->border_width(Side::TOP), 0);
    EXPECT_EQ(f->corner_radius(Corner::TOP_RIGHT), 6);
    EXPECT_EQ(f->shadow_offset().y, -3);
    EXPECT_FALSE(f->draw_center());

    ASSERT_TRUE(back->icon("checked", "CheckBox"));
    EXPECT_TRUE(same_pixels(back->icon("checked", "CheckBox")->image(), made_tex->image()));
}

TEST_F(ThemeSave, DamagedTextureDataIsRefused) {
    fw::Theme theme;
    theme.set_icon("checked", "CheckBox", fw::Texture::from_image(fw::Image::create(2, 2, Color::WHITE)));
    // No file reader is needed, because this texture was made in memory.
    fw::Var data = fw::theme_to_var(theme, {});
    // The unchanged data loads first, which shows that the refusal below comes from the changed
    // bytes alone.
    ASSERT_TRUE(fw::theme_from_var(data, {}));
    data["textures"].as_array()[0]["data"] = "AAAA";  // 3 bytes, not 2 x 2 x 4
    std::string error;
    EXPECT_FALSE(fw::theme_from_var(data, {}, &error));
    EXPECT_FALSE(error.empty());
}
