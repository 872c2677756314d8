// art_build on planted sources: stills and sheets of pieces land at their
// paths, and a source that names a path outside assets/ is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/image_io.hpp"
#include "support/test_folder.hpp"
#include "tools/tool.hpp"

namespace fw {
int tool_art_build(App& app, const ToolArgs& args);
}

namespace {

namespace fs = std::filesystem;

class ArtBuildTest : public ::testing::Test {
protected:
    ArtBuildTest() {
        fs::create_directories(src());
        fs::create_directories(out());
        fw::AppOptions o;
        o.headless = true;
        fw::set_log_echo(false);
        app = std::make_unique<fw::App>(o, fw::Files(FW_SOURCE_ROOT, folder.user()));
    }
    ~ArtBuildTest() override {
        app.reset();
        fw::set_log_echo(true);
    }
    fs::path src() const { return folder.path() / "src"; }
    fs::path out() const { return folder.path() / "out"; }
    void write(const std::string& name, const std::string& text) const { std::ofstream(src() / name) << text; }
    int build() {
        return fw::tool_art_build(*app,
                                  fw::ToolArgs(fw::Var::dict({{"src", src().string()}, {"out", out().string()}})));
    }
    std::optional<fw::Image> image(const std::string& rel) const {
        std::ifstream in(out() / rel, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return fw::load_png_bytes(bytes);
    }

    fw::test::TestFolder folder{"fw_art_build_test"};
    std::unique_ptr<fw::App> app;
};

TEST_F(ArtBuildTest, StillsAndPieceSheetsLandAtTheirPaths) {
    write("a.txt",
          "kind still\nname a\nsize 4\noutline none\npath assets/x/a.png\npal r ff0000\ngrid front\n"
          "rr..\nrr..\n....\n....\n");
    write("b.txt",
          "kind pieces\nname b\nsize 2\ncolumns 3\nrows 2\npath assets/x/b.png\npal g 00ff00\n"
          "grid flat:0\ngg\ngg\ngrid tile:4\ng.\n..\n");
    ASSERT_EQ(build(), 0);
    auto a = image("assets/x/a.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 4);
    EXPECT_EQ(a->get_pixel(1, 1).to_hex(false), "ff0000");
    EXPECT_EQ(a->get_rgba8(2, 0).a, 0);  // no outline
    auto b = image("assets/x/b.png");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width(), 6);
    EXPECT_EQ(b->height(), 4);
    EXPECT_EQ(b->get_pixel(1, 1).to_hex(false), "00ff00");
    // Cell 4 is column 1 of row 1, outlined around its one pixel.
    EXPECT_EQ(b->get_pixel(2, 2).to_hex(false), "00ff00");
    EXPECT_NE(b->get_rgba8(3, 2).a, 0);
    EXPECT_EQ(b->get_rgba8(4, 0).a, 0);
}

TEST_F(ArtBuildTest, SourcesThatWouldWriteOutsideAssetsOrOffTheSheetFail) {
    const char* bad[] = {
        "kind still\nname a\nsize 2\npath ../evil.png\npal r ff0000\ngrid front\nrr\nrr\n",
        "kind still\nname a\nsize 2\npath assets/../../evil.png\npal r ff0000\ngrid front\nrr\nrr\n",
        "kind pieces\nname b\nsize 2\ncolumns 2\nrows 1\npath assets/b.png\npal g 00ff00\ngrid tile:9\ngg\ngg\n",
    };
    for (const char* text : bad) {
        for (const auto& e : fs::directory_iterator(src())) fs::remove(e.path());
        write("bad.txt", text);
        EXPECT_EQ(build(), 1) << text;
    }
    EXPECT_FALSE(fs::exists(folder.path() / "evil.png"));
}

}  // namespace
