/*
 * Checks how enemies, heroes, projectiles, pickups, shadows and effects are sized, coloured and
 * cut into frames. The static rules are called directly on blank sheets, where just the size of
 * the image matters, and the generated strips are read pixel by pixel. The fixture tests write
 * images into a file store, build a RunArt over it and compare texture references: equal
 * references mean that the cache handed out the same texture. Order matters in those tests, since
 * a failed sheet lookup is remembered and an image must exist before a RunArt first asks for it.
 */
#include "art/run_art.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "art/art_fixture.hpp"
#include "contracts/defs.hpp"
#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "perf/perf.hpp"

namespace fw {
namespace {

using testing_art::ArtFixture;

class RunArtTest : public ArtFixture {};

// The flags are bits: 1 boss, 2 miniboss, 4 elite, so the last case is a boss that is also elite.
// Growth must level off with size: a miniboss of radius 10 gets 20, but one of radius 20 gets 32
// and not 40.
TEST(RunArtRules, BodyRadiusByTier) {
    struct Case {
        double r;
        int flags;
        double want;
    } cases[] = {
        {6, 0, 10.5}, {12, 0, 16}, {10, 4, 21.3}, {4, 4, 8.75}, {10, 2, 20}, {20, 2, 32}, {20, 1, 45}, {30, 1 | 4, 48},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RunArt::body_radius(c.r, c.flags), c.want) << c.r << " " << c.flags;
    EXPECT_EQ(RunArt::tier_flags("boss"), 1);
    EXPECT_EQ(RunArt::tier_flags("miniboss"), 2);
    EXPECT_EQ(RunArt::tier_flags("elite"), 4);
    EXPECT_EQ(RunArt::tier_flags("normal"), 0);
}

TEST(RunArtRules, DrawnSizeSnapsToHalfFrames) {
    // Frames of this sheet are 32 px, so sizes move in steps of 16: the cases want 2, 3 or 4 half
    // frames. Radius 1 still gets a whole frame.
    const TextureRef sheet = Texture::from_image(Image::create(128, 64));
    struct Case {
        double radius;
        double want;
    } cases[] = {{10.5, 32}, {16, 48}, {16.2, 48}, {17, 64}, {1, 32}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RunArt::enemy_px(sheet.get(), c.radius), c.want) << c.radius;
    // Without a sheet there are no frames to snap to: radius 10 gives three times itself, 30,
    // while radius 4 gives 18 and not 12, so small bodies stay visible.
    EXPECT_DOUBLE_EQ(RunArt::enemy_px(nullptr, 4), 18);
    EXPECT_DOUBLE_EQ(RunArt::enemy_px(nullptr, 10), 30);
}

TEST(RunArtRules, EnemyAndHeroFrames) {
    const TextureRef sheet = Texture::from_image(Image::create(128, 64));
    // Same clock, different result: moving uses row 1 and has reached column 2, standing uses row
    // 0 and is still at column 1.
    const Rect2 moving = RunArt::enemy_rect(*sheet, true, 0.3);
    const Rect2 standing = RunArt::enemy_rect(*sheet, false, 0.3);
    EXPECT_EQ(moving.position, (Vec2{64, 32}));
    EXPECT_EQ(moving.size, (Vec2{32, 32}));
    EXPECT_EQ(standing.position, (Vec2{32, 0}));

    // Both sheets have 16 px cells with one column for each facing. Five rows leave room for an
    // idle row below the four walk rows, four rows do not.
    const TextureRef five = Texture::from_image(Image::create(64, 80));
    const TextureRef four = Texture::from_image(Image::create(64, 64));
    // Columns run down, up, left, right, and y grows downwards. The larger part of the facing
    // decides, so (-3, 1) is left at x = 32. A tie such as (1, 1) and no facing at all both give
    // down.
    struct Case {
        Vec2 facing;
        double want_x;
    } cases[] = {{{1, 1}, 0}, {{-3, 1}, 32}, {{0, 0}, 0}, {{2, -1}, 48}, {{0, -1}, 16}};
    for (const Case& c : cases) EXPECT_EQ(RunArt::hero_rect(*five, c.facing, false, 0).position.x, c.want_x);
    EXPECT_EQ(RunArt::hero_rect(*five, {0, 1}, true, 0.3).position.y, 32);   // walk row 2
    EXPECT_EQ(RunArt::hero_rect(*five, {0, 1}, false, 0.5).position.y, 64);  // idle row 4
    EXPECT_EQ(RunArt::hero_rect(*four, {0, 1}, false, 0.5).position.y, 0);   // no row 4 to show
}

TEST(RunArtRules, PhaseTintClampsThePhase) {
    // A phase outside the range takes the nearest end. White leaves the colours of the sprite
    // unchanged.
    EXPECT_EQ(RunArt::phase_tint(-2), Color::WHITE);
    EXPECT_EQ(RunArt::phase_tint(1), (Color{1.12, 1.0, 0.85}));
    EXPECT_EQ(RunArt::phase_tint(9), (Color{1.4, 0.7, 0.95}));
}

TEST(RunArtRules, ProjectileStyleFromKindWeaponAndParams) {
    WeaponDef w;
    w.id = "bubble";
    w.kind = "projectile";
    ProjStyle s = RunArt::proj_style(w);
    EXPECT_EQ(s.shape, "bubble");
    EXPECT_EQ(s.impact, "white");
    // The trail is optional, so an explicit false is told apart from a style that does not say.
    EXPECT_EQ(s.trail, std::optional<bool>(false));

    // fx may be a single word or a dictionary. A word goes where it fits: "thunder" sets the
    // impact and "leaf" the shape. A dictionary names the fields itself. Each assignment replaces
    // all params, so nothing carries over from the one before.
    w.params = Var::dict({{"fx", "thunder"}});
    EXPECT_EQ(RunArt::proj_style(w).impact, "thunder");
    w.params = Var::dict({{"fx", "leaf"}});
    EXPECT_EQ(RunArt::proj_style(w).shape, "leaf");
    w.params = Var::dict({{"fx", Var::dict({{"blast", "ice"}, {"trail", true}})}});
    s = RunArt::proj_style(w);
    EXPECT_EQ(s.blast, "ice");
    EXPECT_EQ(s.trail, std::optional<bool>(true));

    WeaponDef melee;
    melee.id = "thornwhip";
    melee.kind = "melee";
    s = RunArt::proj_style(melee);
    EXPECT_EQ(s.shape, "fang");
    EXPECT_EQ(s.melee, "slash");

    WeaponDef odd;
    odd.id = "custom";
    odd.kind = "not_a_kind";
    EXPECT_EQ(RunArt::proj_style(odd).shape, "dart");  // the projectile row
}

TEST(RunArtStrips, EveryShapeIsFourSquareFramesWithAnOutline) {
    for (const std::string& shape : RunArt::shapes()) {
        const Image img = RunArt::make_strip(shape, Color{0.3, 0.6, 0.9}, 16);
        ASSERT_EQ(img.width(), 64) << shape;
        ASSERT_EQ(img.height(), 16) << shape;
        bool drawn = false, outlined = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                drawn |= img.get_rgba8(x, y).a > 0;
                // Compared as stored bytes, since the outline colour has been rounded to 8 bits in
                // the image.
                outlined |= img.get_rgba8(x, y) == RunArt::OUTLINE.to_rgba8();
            }
        EXPECT_TRUE(drawn) << shape;
        // The orb's soft halo keeps every clear pixel away from its solid core.
        EXPECT_EQ(outlined, shape != "sparkle" && shape != "orb") << shape;
    }
    // An unknown shape gives a blank strip of the usual size, so code that cuts it into four
    // frames still works.
    const Image none = RunArt::make_strip("no_such_shape", Color::WHITE, 16);
    EXPECT_EQ(none.width(), 64);
    EXPECT_TRUE(none.used_rect().is_empty());
}

TEST(RunArtStrips, OutlineNeverSpreadsAcrossFramesOrFromOutline) {
    // Outline pixels are never outlined in turn, so the corners of a frame,
    // two pixels from the coin's edge, stay clear.
    const Image img = RunArt::make_strip("coin", Color{0.5, 0.5, 0.5}, 16);
    for (int f = 0; f < 4; ++f) {
        EXPECT_NE(img.get_rgba8(f * 16, 0), RunArt::OUTLINE.to_rgba8());
        EXPECT_NE(img.get_rgba8(f * 16 + 15, 15), RunArt::OUTLINE.to_rgba8());
    }
}

TEST(RunArtStrips, ChestOpensOverItsFrames) {
    const Color c{0.62, 0.4, 0.2};
    const Image img = RunArt::make_strip("chest", c, 16);
    // The parts of the chest are told apart by exact colour, so these must equal the drawn colours
    // byte for byte.
    const Rgba8 lock = Color{1.0, 0.85, 0.3}.to_rgba8(), glow = Color{1.0, 0.92, 0.45}.to_rgba8(),
                spark = Color{1.0, 1.0, 0.7}.to_rgba8();
    const auto count = [&](int f, Rgba8 p) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) n += img.get_rgba8(f * 16 + x, y) == p;
        return n;
    };
    // Frame 0 is shut and shows the lock but no glow. Frame 3 is open and shows glow and sparks
    // where the lock is gone.
    EXPECT_GT(count(0, lock), 0);
    EXPECT_EQ(count(0, glow), 0);
    EXPECT_EQ(count(3, lock), 0);
    EXPECT_GT(count(3, glow), 0);
    EXPECT_GT(count(3, spark), 0);
    // The lid is raised in frame 3: its top row sits higher than in frame 0.
    const auto top = [&](int f) {
        for (int y = 0; y < 16; ++y)
            if (img.get_rgba8(f * 16 + 8, y) == c.lightened(0.15).to_rgba8()) return y;
        return -1;
    };
    EXPECT_LT(top(3), top(0));
}

TEST_F(RunArtTest, StripsAndPickupsAreCached) {
    RunArt ra(*art);
    const TextureRef a = ra.strip("orb", Color{1, 0, 0}, 16);
    EXPECT_EQ(ra.strip("orb", Color{1, 0, 0}, 16), a);
    // Shape, colour and size together identify a strip, so changing the colour alone must give
    // another texture.
    EXPECT_NE(ra.strip("orb", Color{0, 1, 0}, 16), a);
    EXPECT_EQ(ra.strip("orb", Color{1, 0, 0}, 8)->height(), 8);
    EXPECT_TRUE(a->is_generated());

    // The amount sets size and colour, and a limit belongs to the step above it: 4.9 gives 8 px, 5
    // gives 10 px. The white passed in has no effect on xp, as the result must be the cached gem
    // strip in the step's own colour.
    struct Case {
        double amount;
        int px;
        Color color;
    } xp[] = {{4.9, 8, {0.45, 0.85, 1.0}}, {5, 10, {0.5, 1.0, 0.55}}, {20, 12, {1.0, 0.5, 0.9}}};
    for (const Case& c : xp) {
        const TextureRef t = ra.pickup("xp", c.amount, Color::WHITE);
        EXPECT_EQ(t->height(), c.px) << c.amount;
        EXPECT_EQ(t, ra.strip("gem", c.color, c.px));
    }
    EXPECT_EQ(ra.pickup("heal", 1, Color::WHITE)->height(), 11);
    const TextureRef odd = ra.pickup("rune", 1, Color{0, 0, 1});
    EXPECT_EQ(odd->height(), 10);
    EXPECT_EQ(ra.pickup("rune", 1, Color{1, 0, 0}), odd);  // keeps the first colour
    EXPECT_EQ(ra.sparkle()->height(), 8);
}

TEST_F(RunArtTest, ShadowIsASoftOvalAndFollowsTheQualitySwitch) {
    const Image s = RunArt::make_shadow();
    ASSERT_EQ(s.width(), 16);
    ASSERT_EQ(s.height(), 8);
    // Opaque in the middle, fainter towards the rim and clear in the corners.
    EXPECT_EQ(s.get_rgba8(8, 4).a, to_byte(0.32));
    EXPECT_EQ(s.get_rgba8(1, 4).a, to_byte(0.18));
    EXPECT_EQ(s.get_rgba8(0, 0).a, 0);

    Events events;
    Settings settings(events, *files);
    Perf perf(events, settings);
    RunArt ra(*art, &perf);
    DrawList list;
    ra.draw_shadow(list, {100, 50}, 20);
    ASSERT_EQ(list.size(), 1u);
    // Centred on the given point: 100 - 20 / 2 = 90 and 50 - 8 / 2 = 46.
    EXPECT_EQ(list.commands()[0].rect.position, (Vec2{90, 46}));
    EXPECT_EQ(list.commands()[0].rect.size, (Vec2{20, 8}));
    // RunArt holds a pointer to perf, so the switch works on one that already exists. The list is
    // not cleared, so a size of still 1 means that nothing was added.
    perf.shadows = false;
    ra.draw_shadow(list, {100, 50}, 20);
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(RunArtTest, DrawStripWrapsFramesAndDrawFxPlaysByProgress) {
    RunArt ra(*art);
    DrawList list;
    RunArt::draw_strip(list, ra.strip("orb", Color::WHITE, 16), -1, {10, 10}, 32);
    ASSERT_EQ(list.size(), 1u);
    // Frame -1 wraps round to frame 3 of 4, which starts at 3 * 16 = 48. The 32 px square is
    // centred on (10, 10), so it starts at 10 - 16 = -6.
    EXPECT_EQ(list.commands()[0].src.position.x, 48);
    EXPECT_EQ(list.commands()[0].rect.position, (Vec2{-6, -6}));

    list.clear();
    ra.draw_fx(list, "explosion", {0, 0}, 0.5, 32);
    EXPECT_TRUE(list.empty());  // no sheet: nothing drawn
    image("assets/fx/fx_explosion_sprite_sheet.png", 90, 10);
    // A new RunArt, because the first one has already looked for this sheet and found none.
    RunArt fresh(*art);
    fresh.draw_fx(list, "explosion", {0, 0}, 1.0, 20);
    ASSERT_EQ(list.size(), 1u);
    // Progress 1.0 would be frame 9 of 0 to 8, so it is held at 8, and 8 * 10 = 80. Drawing a 10
    // px frame at 20 px gives the scale of 2.
    EXPECT_EQ(list.commands()[0].src.position.x, 80);  // the last of nine frames
    EXPECT_DOUBLE_EQ(list.commands()[0].transform.get_scale().x, 2.0);
}

TEST_F(RunArtTest, SheetsResolveThroughTablesFoldersAndTheManifest) {
    // Three different widths, so the width of a result tells which file it came from.
    image("assets/enemies/na_larva_sheet.png", 64, 32);
    image("assets/bosses/na_giant_bamboo_sheet.png", 128, 64);
    image("assets/odd_sheet.png", 96, 48);
    put("assets/MANIFEST.json", R"({"enemy_na_slime": {"sheet": "assets/odd_sheet.png"}})");
    RunArt ra(*art);
    EXPECT_EQ(ra.enemy_sheet("enemy_sporeling")->width(), 64);
    EXPECT_EQ(ra.enemy_sheet("boss_brambleking")->width(), 128);
    EXPECT_EQ(ra.enemy_sheet("enemy_grumble")->width(), 96);  // the fallback entry's sheet
    // Has to be asked before the image below is written, as the remembered failure is what the
    // second check is about.
    EXPECT_FALSE(ra.enemy_sheet("boss_capmother"));
    image("assets/bosses/na_giant_slime_sheet.png", 64, 32);
    EXPECT_FALSE(ra.enemy_sheet("boss_capmother"));  // a missing sheet stays missing

    image("assets/heroes/critters/fox_dirs.png", 64, 80);
    image("assets/heroes/critters/fox.png", 16, 16);
    // Height 80 shows that the sheet with the facings was taken and not the 16 px picture beside
    // it. The three spellings of the id lead to one texture.
    EXPECT_EQ(ra.hero_sheet_id("hero_fox")->height(), 80);
    EXPECT_EQ(ra.hero_sheet_id("critters/fox"), ra.hero_sheet_id("fox"));
    // Goes from a hero's small picture to its sheet by the texture itself, so it must be loaded
    // through `art`. An unrelated texture of the same size has no sheet.
    EXPECT_EQ(ra.hero_sheet(art->load_texture("assets/heroes/critters/fox.png")), ra.hero_sheet_id("fox"));
    EXPECT_FALSE(ra.hero_sheet(Texture::from_image(Image::create(16, 16))));
    EXPECT_FALSE(ra.hero_sheet(nullptr));
}

}  // namespace
}  // namespace fw
