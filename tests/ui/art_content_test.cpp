// The packaged art against everything that names it: the run's enemy, boss
// and effect tables, the catalogue's enemies, bosses, critters and weapons,
// the pack icons, the heroes' spell and ultimate icons, the maps' pictures,
// the plateau decoration, the meadow sheets and the ground props. Each must
// exist with the layout its reader expects.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "art/art_lib.hpp"
#include "art/meadow_dress.hpp"
#include "art/run_art.hpp"
#include "art/terrain_art.hpp"
#include "contracts/data.hpp"
#include "contracts/defs.hpp"
#include "core/elevation_map.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/texture_cache.hpp"
#include "engine/sdl/image_io.hpp"
#include "ui/run_icons.hpp"

namespace fw {
namespace {

// Reads the art through the game's own loaders from the source tree, so a name fails here as it
// would in play. The members build on one another in the order they are declared: textures on
// files, art on both, run_art on art.
class ArtContentTest : public ::testing::Test {
protected:
    void SetUp() override { set_log_echo(false); }
    void TearDown() override { set_log_echo(true); }

    TextureRef file(const std::string& path) { return art.load_texture(path); }
    // An id missing from the manifest, an entry without "tex" and a picture that does not load all
    // come back as null, so callers need one check.
    TextureRef manifest_tex(const std::string& id) {
        art.load_manifest();
        auto it = art.manifest().find(id);
        if (it == art.manifest().end()) return nullptr;
        auto f = it->second.find("tex");
        return f == it->second.end() ? nullptr : file(f->second);
    }
    // Four square frames a row, two rows.
    static void expect_walker_sheet(const TextureRef& t, const std::string& what) {
        // This leaves only the helper, not the test that called it, so the remaining sheets are
        // still checked after a missing one.
        ASSERT_TRUE(t) << what;
        EXPECT_EQ(t->width() % 4, 0) << what;
        // Four frames across and two down make the sheet twice as wide as high: 192 by 96 holds
        // eight 48-px frames.
        EXPECT_EQ(t->height() * 2, t->width()) << what;
    }

    Files files{FW_SOURCE_ROOT, std::filesystem::temp_directory_path()};
    TextureCache textures{files, [](std::string_view bytes) { return load_png_bytes(bytes); }};
    ArtLib art{files, textures};
    RunArt run_art{art};
    Data data{files};
};

TEST_F(ArtContentTest, EnemyAndBossTablesHaveSheetsOfTheirLayout) {
    std::vector<std::string> enemies = RunArt::enemy_keys();
    // Not taken from the key table, but held to the same walker layout.
    enemies.push_back("grumble");
    for (const std::string& key : enemies) expect_walker_sheet(run_art.enemy_sheet("enemy_" + key), key);
    for (const std::string& key : RunArt::boss_keys()) {
        const TextureRef sheet = run_art.enemy_sheet("boss_" + key);
        expect_walker_sheet(sheet, key);
        // 48-px frames, but for the one boss whose size needs 40 to stay a whole multiple.
        if (sheet) {
            EXPECT_TRUE(sheet->width() == 4 * 48 || sheet->width() == 4 * 40) << key;
        }
    }
}

TEST_F(ArtContentTest, EveryDrawnEnemySizeIsAWholeMultipleOfItsFrame) {
    int checked = 0;
    for (const char* kind : {"enemies", "bosses"})
        for (const auto& def : data.all(kind)) {
            const auto e = std::dynamic_pointer_cast<const EnemyDef>(def);
            ASSERT_TRUE(e) << def->id;
            // A record without a sprite name goes by its own id.
            const std::string sprite = e->sprite.empty() ? e->id : e->sprite;
            const TextureRef sheet = run_art.enemy_sheet(sprite);
            ASSERT_TRUE(sheet) << e->id << " (" << sprite << ")";
            // The flags affect the body radius, and through it the drawn size. Records from the
            // boss table get flag 1 outright; the others take theirs from the tier.
            const int flags = std::string_view(kind) == "bosses" ? 1 : RunArt::tier_flags(e->tier);
            const double px = RunArt::enemy_px(sheet.get(), RunArt::body_radius(e->radius, flags));
            const double frame = sheet->width() / 4.0;
            // A sprite drawn 96 px wide from 48-px frames leaves 0 and passes; 100 px would leave
            // 4 and scale its pixels unevenly.
            EXPECT_EQ(std::fmod(px, frame), 0.0) << e->id << " drawn " << px << " over " << frame << "-px frames";
            ++checked;
        }
    // Guards against empty tables, with which the loops above would pass without checking
    // anything.
    EXPECT_GT(checked, 30);
}

TEST_F(ArtContentTest, BossRecordsIconsResolveThroughTheManifest) {
    // A boss's icon is a manifest id and not a file path.
    for (const auto& def : data.all("bosses")) EXPECT_TRUE(manifest_tex(def->icon)) << def->id << " " << def->icon;
}

TEST_F(ArtContentTest, EffectSheetsAreOneRowOfSquareFrames) {
    for (const FxSheetInfo& f : RunArt::fx_sheets()) {
        const TextureRef t = run_art.fx(f.key);
        ASSERT_TRUE(t) << f.key;
        // Six frames on a sheet 32 px high, for example, must be 192 px wide.
        EXPECT_EQ(t->width(), f.frames * t->height()) << f.key;
    }
}

TEST_F(ArtContentTest, CrittersWeaponsAndPackIconsExist) {
    int critters = 0;
    for (const auto& def : data.all("critters")) {
        const TextureRef t = manifest_tex("critter_" + def->id);
        ASSERT_TRUE(t) << def->id;
        EXPECT_EQ(t->width(), 32) << def->id;  // 16-px art at the heroes' 2x
        ++critters;
    }
    EXPECT_GE(critters, 5);
    int weapons = 0;
    for (const auto& def : data.all("weapons")) {
        const TextureRef t = file("assets/icons/weapon_" + def->id + ".png");
        ASSERT_TRUE(t) << def->id;
        EXPECT_EQ(t->width(), 16);
        ++weapons;
    }
    EXPECT_GE(weapons, 24);
    // The spell bar and the ultimate button look their icons up in assets/icons.
    for (const auto& d : data.all("heroes")) {
        const auto* hero = dynamic_cast<const HeroDef*>(d.get());
        ASSERT_TRUE(hero);
        // The ultimate's icon comes first, then one for each spell; they share a folder and a
        // size.
        std::vector<std::string> icons{hero->ultimate.get("icon").as_string()};
        for (const Var& s : hero->spells.as_array()) icons.push_back(s.get("icon").as_string());
        for (const std::string& icon : icons) {
            const TextureRef t = file("assets/icons/" + icon + ".png");
            ASSERT_TRUE(t) << hero->id << " " << icon;
            EXPECT_EQ(t->width(), 16) << icon;
        }
    }
    // The stage select shows each map's picture, a colour swatch only without it.
    for (const auto& d : data.all("biomes")) {
        const TextureRef t = file("assets/ui/stages/" + d->id + ".png");
        ASSERT_TRUE(t) << d->id;
        // The pictures have one fixed size, so a map added to the biomes needs art of exactly 110
        // by 70.
        EXPECT_EQ(t->width(), 110) << d->id;
        EXPECT_EQ(t->height(), 70) << d->id;
    }
    for (std::string_view id : RunIcons::pack_art_ids()) {
        const TextureRef t = file("assets/icons/pack/" + std::string(id) + ".png");
        ASSERT_TRUE(t) << id;
        EXPECT_EQ(t->width(), 16) << id;
    }
}

TEST_F(ArtContentTest, TerrainMeadowAndGroundArtIsComplete) {
    for (const BiomeProfile& p : biome_profiles())
        for (std::string_view name : p.deco)
            EXPECT_TRUE(file("assets/props/" + std::string(name) + ".png")) << p.name << " " << name;

    TerrainArt terrain(TerrainArt::loader_of(art));
    for (const BiomeProfile& p : biome_profiles()) {
        const TextureRef relief = file(TerrainArt::RELIEF);
        ASSERT_TRUE(relief);
        // The relief picture stacks one band per terrain set, counted from 0, so a profile using
        // set 2 needs a picture at least three bands high.
        EXPECT_GE(relief->height(), (p.set + 1) * TerrainArt::BAND_H) << p.name;
    }
    const MeadowArt* meadow = terrain.meadow();
    ASSERT_TRUE(meadow);
    for (const MeadowDress::Sprite& s : MeadowDress::sprites()) {
        const Image& sheet = meadow->sheets[static_cast<size_t>(s.sheet)]->image();
        // The source rectangle is in floating point and is cut to whole pixels for the image
        // functions.
        const PixelRect r{int(s.src.position.x), int(s.src.position.y), int(s.src.size.x), int(s.src.size.y)};
        // The right and bottom edges are checked before the region is cut out, and a failure ends
        // the test, so a cut reaching past the sheet is not read.
        ASSERT_LE(r.x + r.w, sheet.width()) << s.name;
        ASSERT_LE(r.y + r.h, sheet.height()) << s.name;
        // An empty used rectangle means the region holds nothing to draw: the coordinates lie on
        // the sheet but miss the art.
        EXPECT_FALSE(sheet.get_region(r).used_rect().w == 0) << s.name << " is blank";
    }
    // Five stages with four variants each make 20 names, from prop_1_0 to prop_5_3.
    for (int stage = 1; stage <= 5; ++stage)
        for (int v = 0; v < 4; ++v) EXPECT_TRUE(manifest_tex(format("prop_%d_%d", stage, v))) << stage << v;
    EXPECT_TRUE(manifest_tex("hazard_thorns"));
}

}  // namespace
}  // namespace fw
