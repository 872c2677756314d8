/*
 * Checks that a texture cache decodes a packaged file once and reuses the result until told to
 * forget it, remembers failed files, keeps generated textures under keys apart from file paths,
 * and cuts a sheet into atlas cells. The fixture writes small files under a temporary root, and
 * its tests build their own Files and TextureCache over that root. Counting the decoder's calls
 * tells a cached answer from a fresh decode. The atlas test needs no files and works on a blank
 * sheet in memory.
 */
#include "engine/render/texture_cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log/log.hpp"
#include "engine/sdl/image_io.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

// A packaged root in a temporary folder, and a decoder that reads a tiny
// text format ("img W H"), counting its calls.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() / ("fw_texcache_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that ended before TearDown may have left files under the same name.
        fs::remove_all(root);
        fs::create_directories(root / "assets/sprites");
        write("assets/sprites/slime.img", "img 4 2");
        write("assets/sprites/broken.img", "not an image");
        // The setting is not tied to the fixture object, so TearDown has to turn it back on for
        // later tests.
        set_log_echo(false);
    }
    void TearDown() override {
        set_log_echo(true);
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Opening it truncates, so a second write replaces the content. The parent folder
    // must already exist.
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }

    // The decoder points back to the fixture, so a cache that uses it must not outlive the test
    // body.
    ImageDecoder decoder() {
        return [this](std::string_view bytes) -> std::optional<Image> {
            ++decodes;
            int w = 0, h = 0;
            // A string_view need not end in a zero byte, which sscanf relies on, hence the copy.
            // Both numbers must parse: "not an image" matches none and gives nullopt.
            if (std::sscanf(std::string(bytes).c_str(), "img %d %d", &w, &h) != 2) return std::nullopt;
            return Image::create(w, h, Color::WHITE);
        };
    }

    fs::path root;
    int decodes = 0;
};

TEST_F(TextureCacheTest, LoadsOncePerPathAndKeepsThePath) {
    Files files(root, root / "user");
    TextureCache cache(files, decoder());
    EXPECT_FALSE(cache.is_cached("assets/sprites/slime.img"));
    TextureRef t = cache.get("assets/sprites/slime.img");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 4);
    EXPECT_EQ(t->height(), 2);
    EXPECT_FALSE(t->is_generated());
    EXPECT_EQ(t->path(), "assets/sprites/slime.img");
    EXPECT_EQ(cache.get("assets/sprites/slime.img"), t);
    EXPECT_EQ(decodes, 1);
    EXPECT_TRUE(cache.is_cached("assets/sprites/slime.img"));

    // forget reads the file again, and sees its new content.
    write("assets/sprites/slime.img", "img 8 8");
    // Without this call the cache would still answer with the 4 by 2 texture, although the file
    // has changed.
    cache.forget("assets/sprites/slime.img");
    EXPECT_EQ(cache.get("assets/sprites/slime.img")->width(), 8);
    EXPECT_EQ(decodes, 2);
}

TEST_F(TextureCacheTest, ExistenceAndFailures) {
    Files files(root, root / "user");
    TextureCache cache(files, decoder());
    struct Case {
        const char* path;
        bool exists;
        bool loads;
    };
    const Case cases[] = {
        {"assets/sprites/slime.img", true, true},
        {"assets/sprites/broken.img", true, false},  // there, but not an image
        {"assets/sprites/ghost.img", false, false},
        {"assets/sprites", false, false},  // a folder is no texture
        {"../outside.img", false, false},  // never leaves the packaged root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(cache.exists(c.path), c.exists);
        EXPECT_EQ(cache.get(c.path) != nullptr, c.loads);
        // Whatever the reason for the failure, the caller gets something to draw.
        EXPECT_EQ(cache.get_or_placeholder(c.path) != nullptr, true);
    }
    // A failed file is remembered: asking again does not decode again.
    const int before = decodes;
    EXPECT_EQ(cache.get("assets/sprites/broken.img"), nullptr);
    EXPECT_EQ(decodes, before);
}

TEST_F(TextureCacheTest, GeneratedTexturesAndPlaceholders) {
    Files files(root, root / "user");
    TextureCache cache(files, decoder());
    int made = 0;
    auto make = [&] {
        ++made;
        return Image::create(3, 3, {0, 1, 0});
    };
    TextureRef g = cache.generated("disc:green", make);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->is_generated());
    EXPECT_EQ(cache.generated("disc:green", make), g);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(cache.find_generated("disc:green"), g);
    EXPECT_FALSE(cache.exists("disc:green"));  // keys are not file paths
    // An empty image from the maker gives null, and nothing is stored under the key.
    EXPECT_EQ(cache.generated("nothing", [] { return Image{}; }), nullptr);
    EXPECT_FALSE(cache.has_generated("nothing"));

    TextureRef p = cache.get_or_placeholder("assets/missing.img");
    EXPECT_EQ(p, cache.placeholder());
    EXPECT_EQ(p->width(), TextureCache::PLACEHOLDER_SIZE);
    EXPECT_EQ(p->image().get_pixel(0, 0).to_rgba8(), TextureCache::PLACEHOLDER_COLOR.to_rgba8());
    // Another colour and size give a texture of their own, not the default one.
    EXPECT_NE(cache.placeholder({1, 0, 0}, 8), p);
    EXPECT_EQ(cache.placeholder({1, 0, 0}, 8)->width(), 8);

    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_NE(cache.generated("disc:green", make), g);
}

TEST_F(TextureCacheTest, DecodesPngThroughTheSdlLoader) {
    Image img = Image::create(5, 3, {1, 0, 0});
    ASSERT_TRUE(save_png(img, root / "assets/red.png"));
    Files files(root, root / "user");
    TextureCache cache(files, [](std::string_view bytes) { return load_png_bytes(bytes); });
    TextureRef t = cache.get("assets/red.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->image(), img);
}

TEST(TextureCacheAtlas, GridCellsRowByRowWithMarginAndSpacing) {
    TextureRef sheet = Texture::from_image(Image::create(20, 12));
    // 20 wide, margin 1, 4 px cells 2 apart: x = 1, 7, 13 (19 would overflow).
    auto cells = atlas_grid(sheet, 4, 4, 1, 2);
    // Downwards, 7 + 4 = 11 still fits in 12, while a third row would start at 13.
    ASSERT_EQ(cells.size(), 6u);  // two rows: y = 1, 7
    EXPECT_EQ(cells[0].region, Rect2(1, 1, 4, 4));
    EXPECT_EQ(cells[2].region, Rect2(13, 1, 4, 4));
    EXPECT_EQ(cells[3].region, Rect2(1, 7, 4, 4));
    EXPECT_EQ(cells[5].texture, sheet);

    EXPECT_EQ(atlas_grid(sheet, 5, 4).size(), 12u);  // 4 x 3, exact fit
    EXPECT_TRUE(atlas_grid(sheet, 0, 4).empty());
    EXPECT_TRUE(atlas_grid(sheet, 21, 4).empty());
    EXPECT_TRUE(atlas_grid(nullptr, 4, 4).empty());

    DrawList list;
    // Cell 4 is the second in the second row, so its source starts at x = 7, y = 7.
    cells[4].draw(list, {10, 10, 8, 8}, Color::WHITE, true);
    // A region without a texture adds no command, so the list stays at one.
    AtlasRegion{}.draw(list, {0, 0, 1, 1});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.commands()[0].src, Rect2(7, 7, 4, 4));
    EXPECT_TRUE(list.commands()[0].flip_h);
}

}  // namespace
}  // namespace fw
