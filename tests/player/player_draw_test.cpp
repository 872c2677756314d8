// The hero's body on the software renderer: its hit flash and its skin's
// palette, read back as pixels.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "art/art_fixture.hpp"
#include "core/save.hpp"
#include "core/settings.hpp"
#include "engine/render/render_test_util.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/scene/canvas.hpp"
#include "fx/fx.hpp"
#include "player/hero_fixture.hpp"

namespace fw::test {
namespace {

constexpr int SIZE = 32;
// The body square is (-16, -18, 32, 32): at this position it fills the frame.
constexpr Vec2 BODY_ORIGIN{16.0, 18.0};

// Sample points in the body texture: a dark opaque band, a light opaque
// band, a half-transparent light band and a fully transparent band.
constexpr int DARK_X = 2, LIGHT_X = 12, HALF_X = 20, CLEAR_X = 28, ROW = 16;
constexpr Rgba8 DARK{26, 26, 26, 255};
constexpr Rgba8 LIGHT{230, 230, 230, 255};

TextureRef banded_body() {
    Image img = Image::create(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            if (x < 8)
                img.set_rgba8(x, y, DARK);
            else if (x < 16)
                img.set_rgba8(x, y, LIGHT);
            else if (x < 24)
                img.set_rgba8(x, y, {230, 230, 230, 128});
        }
    }
    return Texture::from_image(std::move(img));
}

Rgba8 hex8(const char* hex) {
    return Color::from_hex(hex).to_rgba8();
}

class PlayerDraw : public HeroTest {
protected:
    PlayerDraw() {
        renderer = headless(SIZE, SIZE);
        settings = std::make_unique<Settings>(events, *files);
        save = std::make_unique<Save>(events, *files, [] { return int64_t{1'700'000'000}; });
        save->load_profile();
    }

    // The effects hub, outside the tree: only its hit feel's material is used.
    Fx& make_fx() {
        fx = std::make_unique<Fx>(events, *settings, *game);
        return *fx;
    }

    PlayerServices dressed() {
        PlayerServices s = services();
        s.fx = fx.get();
        s.save = save.get();
        s.art_lib = art_lib.get();
        return s;
    }

    // A hero with the banded body texture set after setup (as the kit
    // service does), placed so its body fills the frame.
    Player& spawn_banded(Var hero_record = Var::dict({{"id", "tester"}})) {
        Player& p = spawn_with(dressed(), std::move(hero_record));
        p.set_body_texture(banded_body());
        p.set_position(BODY_ORIGIN);
        return p;
    }

    Image frame() {
        player->queue_redraw();
        canvas.draw(*tree.root(), *renderer);
        auto img = renderer->read_pixels();
        EXPECT_TRUE(img.has_value());
        return img ? *img : Image{};
    }

    // A hit that lands with nothing in the way, without the post-hit blink so
    // the pixels show only the flash.
    void hit() {
        DamageInfo info;
        info.amount = 5.0;
        player->take_damage(info);
        ASSERT_GT(player->hit_flash_left(), 0.0);
        player->iframes_left = 0.0;
    }

    void equip(const std::string& skin_id, bool bought) {
        save->set_value("equipped_skin", Var::dict({{"tester", skin_id}}));
        if (bought) save->set_value("skins", Var::dict({{skin_id, true}}));
    }

    static Var hero_with_skins() {
        auto skin = [](const char* id, const char* palette, const char* unlock) {
            return Var::dict({{"id", id}, {"palette", palette}, {"unlock", Var::dict({{"type", unlock}})}});
        };
        return Var::dict(
            {{"id", "tester"},
             {"skins", Var::array({skin("tester_sunset", "sunset", "gold"), skin("tester_frost", "frost", "default"),
                                   skin("tester_lvl", "mint", "level"), skin("tester_golden", "golden", "default"),
                                   skin("tester_odd", "plaid", "default")})}});
    }

    std::unique_ptr<SdlRenderer> renderer;
    Canvas canvas{{SIZE, SIZE}};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Save> save;
    std::unique_ptr<Fx> fx;
    std::unique_ptr<TextureCache> textures;
    std::unique_ptr<ArtLib> art_lib;
};

TEST_F(PlayerDraw, PlainBodyDrawsTheTextureUnchanged) {
    ASSERT_NE(renderer, nullptr);
    make_fx();
    spawn_banded();
    EXPECT_EQ(player->body_material(), nullptr);

    const Image img = frame();
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, DARK));
    EXPECT_TRUE(pixel_near(img, LIGHT_X, ROW, LIGHT));
    EXPECT_TRUE(pixel_near(img, HALF_X, ROW, {115, 115, 115, 255}, 4));
    EXPECT_TRUE(pixel_near(img, CLEAR_X, ROW, {0, 0, 0, 255}));
}

TEST_F(PlayerDraw, HitFlashIsWhiteWithAlphaKeptThenRedThenGone) {
    ASSERT_NE(renderer, nullptr);
    make_fx();
    spawn_banded();
    hit();

    // The white phase: a silhouette, with the sprite's own coverage.
    Image img = frame();
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, {255, 255, 255, 255}));
    EXPECT_TRUE(pixel_near(img, LIGHT_X, ROW, {255, 255, 255, 255}));
    EXPECT_TRUE(pixel_near(img, HALF_X, ROW, {128, 128, 128, 255}, 4));
    EXPECT_TRUE(pixel_near(img, CLEAR_X, ROW, {0, 0, 0, 255}));

    // Past the white phase (4 ticks > 0.05 s): a red over-brightening of the
    // sprite, not a silhouette.
    ticks(4);
    img = frame();
    const Rgba8 dark = img.get_rgba8(DARK_X, ROW);
    EXPECT_NEAR(dark.r, 52, 4);
    EXPECT_NEAR(dark.g, 16, 4);

    // After 0.15 s the body is back to plain.
    ticks(6);
    EXPECT_EQ(player->hit_flash_left(), 0.0);
    img = frame();
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, DARK));
}

TEST_F(PlayerDraw, WithoutTheEffectsHubTheWhitePhaseOnlyBrightens) {
    ASSERT_NE(renderer, nullptr);
    spawn_banded();
    hit();
    const Image img = frame();
    // 26 x 2.4: brighter, far from white.
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, {62, 62, 62, 255}, 4));
}

TEST_F(PlayerDraw, DiscOfADarkHeroStillFlashesWhite) {
    ASSERT_NE(renderer, nullptr);
    make_fx();
    Player& p = spawn_with(dressed(), Var::dict({{"id", "tester"}, {"color", "#204060"}}));
    p.set_position(BODY_ORIGIN);
    // Left of the centre, clear of the eye dot that sits toward `facing`.
    EXPECT_TRUE(pixel_near(frame(), 12, 18, hex8("#204060")));
    hit();
    EXPECT_TRUE(pixel_near(frame(), 12, 18, {255, 255, 255, 255}));
}

TEST_F(PlayerDraw, EquippedSkinPaletteRecoloursTheBodyAndStillFlashes) {
    ASSERT_NE(renderer, nullptr);
    make_fx();
    equip("tester_sunset", true);
    spawn_banded(hero_with_skins());
    ASSERT_NE(player->body_material(), nullptr);
    EXPECT_EQ(player->body_material()->param("c0")->to_rgba8(), hex8("#2a1020"));

    // Dark tones take the darkest colour, light tones the lightest.
    Image img = frame();
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, hex8("#2a1020")));
    EXPECT_TRUE(pixel_near(img, LIGHT_X, ROW, hex8("#ffd68a")));
    EXPECT_TRUE(pixel_near(img, CLEAR_X, ROW, {0, 0, 0, 255}));

    // One material carries both: the recoloured body flashes white.
    hit();
    img = frame();
    EXPECT_TRUE(pixel_near(img, DARK_X, ROW, {255, 255, 255, 255}));
    EXPECT_TRUE(pixel_near(img, HALF_X, ROW, {128, 128, 128, 255}, 4));
}

TEST_F(PlayerDraw, EquippedSkinNeedsAnOwnedSkinOfThisHero) {
    struct Case {
        const char* saved;
        bool bought;
        const char* expected;
    };
    const Case cases[] = {
        {"tester_sunset", true, "tester_sunset"},
        {"tester_sunset", false, "tester_default"},  // a gold skin not bought
        {"tester_frost", false, "tester_frost"},     // free skins are owned
        {"tester_lvl", false, "tester_default"},     // no hero levels to check
        {"fox_frost", true, "tester_default"},       // another hero's skin
        {"", false, "tester_default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        save->reset();
        equip(c.saved, c.bought);
        Player p(dressed());
        p.setup(from_dict<HeroDef>(hero_with_skins()), game->stats);
        EXPECT_EQ(p.equipped_skin(), c.expected);
        // The default skin is not a record here: the body stays plain.
        EXPECT_EQ(p.body_material() != nullptr, std::string(c.expected) != "tester_default");
    }
}

TEST_F(PlayerDraw, SkinSpriteReplacesThePaletteAndAnUnknownPaletteIsPlain) {
    // A packaged root with the fake image format of the art tests.
    textures = std::make_unique<TextureCache>(*files, testing_art::fake_decode);
    art_lib = std::make_unique<ArtLib>(*files, *textures);
    Player& p = spawn_banded(hero_with_skins());

    // No drawn sprite for "golden" yet: the golden palette.
    p.apply_skin("tester_golden");
    ASSERT_NE(p.body_material(), nullptr);
    EXPECT_EQ(p.body_material()->param("c3")->to_rgba8(), hex8("#fff6c0"));

    const auto path = dir / "root" / "assets" / "heroes" / "tester_skin_gold.png";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "8 8";
    p.apply_skin("tester_golden");
    EXPECT_EQ(p.body_material(), nullptr);
    ASSERT_NE(p.body_texture(), nullptr);
    EXPECT_EQ(p.body_texture()->width(), 8);

    // A palette name outside the table leaves the body unrecoloured.
    p.apply_skin("tester_odd");
    EXPECT_EQ(p.body_material(), nullptr);
}

}  // namespace
}  // namespace fw::test
