// The art builder on small hand-written sources in a scratch folder: every
// kind's image and manifest entry, the errors that name file and line, and
// the packaged sources rebuilding the packaged images and manifest exactly.

#include "tools/art_build.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"

namespace fs = std::filesystem;

namespace fw {
namespace {

// Each test writes small source texts into a scratch `src` folder, runs `art_build` over them into
// `out`, and reads the PNGs and the manifest back from disk to check them. While a test runs, a
// log observer copies error messages into `errors`, which is how the tests see why a build failed.
// The last test uses the same output folder but takes its sources from the checkout and compares
// the result with the art stored there.
class ArtBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_echo(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id together keep parallel runs apart; the folder is emptied first,
        // so a leftover source under the same path can't join the build.
        dir = fs::temp_directory_path() / format("fw_art_build_%s_%d", info->name(), static_cast<int>(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "src");
        fs::create_directories(dir / "out");
        watch = add_log_observer([this](LogLevel level, std::string_view m) {
            // The message arrives as a view, so its text is copied into a string that lasts until
            // the assertions read it.
            if (level == LogLevel::ERROR) errors.emplace_back(m);
        });
    }
    void TearDown() override {
        // Comes off before the fixture is destroyed, since the callback holds `this` and would
        // otherwise write into a dead `errors`.
        remove_log_observer(watch);
        fs::remove_all(dir);
        set_log_echo(true);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // build reads it. Writing the same name again replaces the old text.
    void source(const std::string& name, const std::string& text) { std::ofstream(dir / "src" / name) << text; }
    ArtBuildCounts build(const std::string& sheet = {}) { return art_build(dir / "src", dir / "out", sheet); }
    nlohmann::json manifest() {
        // A missing manifest reads as an empty object, and malformed JSON gives a discarded value
        // instead of throwing.
        return nlohmann::json::parse(read_file(dir / "out/assets/MANIFEST.json").value_or("{}"), nullptr, false);
    }
    std::optional<Image> png(const std::string& rel) { return load_png(dir / "out" / rel); }

    fs::path dir;
    int watch = 0;
    std::vector<std::string> errors;
};

TEST_F(ArtBuildTest, EveryKindBuildsItsImageAndEntry) {
    source("a_boss.txt",
           "kind boss\nname bigone\nid enemy_bigone\nsheet giant_one\nsize 4\npal a ff0000\ngrid front\n"
           ".aa.\naaaa\naaaa\n.aa.\n");
    source("b_fx.txt",
           "kind fx\nname fx_pop\nsize 3\nframes 2\npal a ffffff\ngrid 0\n.a.\naaa\n.a.\ngrid 1\na.a\n...\na.a\n");
    source("c_sprite.txt",
           "kind sprite\nid critter_bug\npath assets/sprites/critter_bug.png\nsize 2\nscale 2\n"
           "pal a 00ff00\ngrid\na.\n.a\n");
    // The fill covers all 8 x 4 pixels first; the 2 x 2 piece then lands with its top left corner
    // at (4, 1).
    source("d_atlas.txt",
           "kind atlas\npath assets/tiles/t.png\nwidth 8\nheight 4\npal a 0000ff\npal b 00ffff\n"
           "fill 0 0 8 4 a\npiece 4 1 2 2\nbb\n.b\n");
    const ArtBuildCounts c = build((dir / "sheet.png").string());
    EXPECT_TRUE(c.ok) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(c.sources, 4);
    EXPECT_EQ(c.images, 5);  // boss still and sheet, effect, sprite, atlas

    const std::optional<Image> boss = png("assets/bosses/giant_one_sheet.png");
    ASSERT_TRUE(boss);
    // A 4 x 4 grid gives a sheet four times as wide and twice as high.
    EXPECT_EQ(boss->width(), 16);
    EXPECT_EQ(boss->height(), 8);
    const std::optional<Image> fx = png("assets/fx/fx_pop.png");
    ASSERT_TRUE(fx);
    // Two frames of 3 pixels lie side by side, so frame 1 starts at x = 3 and its middle column is
    // x = 4.
    EXPECT_EQ(fx->width(), 6);
    EXPECT_EQ(fx->get_rgba8(1, 0).a, 255);  // frame 0's top middle
    EXPECT_EQ(fx->get_rgba8(4, 0).a, 0);    // frame 1's top middle
    const std::optional<Image> spr = png("assets/sprites/critter_bug.png");
    ASSERT_TRUE(spr);
    // Size 2 at scale 2 makes 4 pixels, each grid cell covering 2 x 2. Pixel (1, 1) is still in
    // the filled first cell, while (2, 1) is in the empty cell to its right.
    EXPECT_EQ(spr->width(), 4);
    EXPECT_EQ(spr->get_rgba8(1, 1).a, 255);
    EXPECT_EQ(spr->get_rgba8(2, 1).a, 0);
    const std::optional<Image> atlas = png("assets/tiles/t.png");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->get_pixel(4, 1), (Color{0.0, 1.0, 1.0}));
    EXPECT_EQ(atlas->get_pixel(4, 2), (Color{0.0, 0.0, 1.0}));  // '.' keeps the fill
    const std::optional<Image> sheet = load_png(dir / "sheet.png");
    ASSERT_TRUE(sheet);
    // Just a lower bound, so the sheet's layout can change without breaking the test.
    EXPECT_GE(sheet->height(), 2 * 8);

    const nlohmann::json man = manifest();
    EXPECT_EQ(man["enemy_bigone"]["sheet"], "assets/bosses/giant_one_sheet.png");
    EXPECT_EQ(man["critter_bug"]["tex"], "assets/sprites/critter_bug.png");
}

// An outlined atlas rings each piece, except the pieces marked "flat": tiles
// that must meet their neighbours without a seam.
TEST_F(ArtBuildTest, FlatAtlasPiecesHaveNoOutline) {
    // Both pieces are the same 3 x 3 grid with one centre pixel, at (1, 1) and at (4, 1). The
    // pixel left of each centre, (0, 1) and (3, 1), shows whether a ring was drawn.
    source("t.txt",
           "kind atlas\npath assets/tiles/o.png\nwidth 6\nheight 3\noutline ff0000\npal a 00ff00\n"
           "piece 0 0 3 3\n...\n.a.\n...\npiece 3 0 3 3 flat\n...\n.a.\n...\n");
    ASSERT_EQ(build().failed, 0);
    const std::optional<Image> img = png("assets/tiles/o.png");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->get_pixel(0, 1), (Color{1.0, 0.0, 0.0}));  // ringed
    EXPECT_EQ(img->get_pixel(4, 1), (Color{0.0, 1.0, 0.0}));
    EXPECT_EQ(img->get_rgba8(3, 1).a, 0);  // flat: nothing around it
}

TEST_F(ArtBuildTest, BadSourcesNameTheirFileAndLine) {
    struct Case {
        const char* text;
        const char* want;
    };
    // Source lines count from 1. The piece starts at x = 3 and is 2 wide, reaching 5 in an atlas
    // of width 4. The missing third frame is reported at the `frames` line, not at a grid.
    const Case cases[] = {
        {"kind atlas\npath a.png\nwidth 4\nheight 4\npal a ffffff\npiece 3 0 2 1\naa\n", "bad.txt:6: piece"},
        {"kind enemy\nname e\nsize 3\npal a ffffff\ngrid front\naaa\naa\naaa\n", "bad.txt:7: grid row is 2 wide"},
        {"kind fx\nname f\nsize 1\nframes 3\npal a ffffff\ngrid 0\na\ngrid 1\na\n", "bad.txt:4: 3 frames named"},
        {"kind sprite\npath s.png\nsize 2\npal a ffffff\ngrid\naz\naa\n", "bad.txt:6: 'z' is not in the palette"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so `errors.front()` belongs to this build. Reusing the one file
        // name also keeps a single source in the folder, which is why `failed` must be exactly 1.
        errors.clear();
        source("bad.txt", c.text);
        const ArtBuildCounts counts = build();
        EXPECT_EQ(counts.failed, 1) << c.want;
        EXPECT_FALSE(counts.ok);
        // Must stop the test here, because `front()` on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << c.want;
        EXPECT_NE(errors.front().find(c.want), std::string::npos) << errors.front();
    }
}

TEST_F(ArtBuildTest, PackagedSourcesRebuildThePackagedArtExactly) {
    const fs::path root = FW_SOURCE_ROOT;
    const ArtBuildCounts c = art_build(root / "assets/art_src", dir / "out");
    ASSERT_TRUE(c.ok) << (errors.empty() ? "" : errors.front());
    const nlohmann::json built = manifest();
    const nlohmann::json packaged =
        nlohmann::json::parse(read_file(root / "assets/MANIFEST.json").value_or("{}"), nullptr, false);
    EXPECT_EQ(built, packaged);
    int compared = 0;
    // Every image built, also those packaged beside the code (the home
    // screen's critter sheets).
    for (const auto& it : fs::recursive_directory_iterator(dir / "out")) {
        // The manifest is written below the same folder and is compared separately above.
        if (it.path().extension() != ".png") continue;
        // The path below `out` is also the path below the checkout's root, so one relative path
        // finds both images.
        const fs::path rel = fs::relative(it.path(), dir / "out");
        const std::optional<Image> mine = load_png(it.path());
        const std::optional<Image> theirs = load_png(root / rel);
        ASSERT_TRUE(mine && theirs) << rel;
        EXPECT_TRUE(*mine == *theirs) << rel;
        ++compared;
    }
    // Ties the loop to the builder's own count; without it, an image reported but not found on
    // disk would go unnoticed.
    EXPECT_EQ(compared, c.images);
}

}  // namespace
}  // namespace fw
