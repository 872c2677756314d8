// PNG files: headers are read before anything is decoded, and an image that
// claims more pixels than the game decodes is refused with a warning.

#include "engine/sdl/image_io.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/image_header.hpp"

namespace fs = std::filesystem;

namespace {

// A PNG signature and header chunk claiming w x h (the rest of the file is
// whatever follows).
std::string png_head(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    auto u32 = [&](uint32_t v) {
        for (int shift : {24, 16, 8, 0}) s += static_cast<char>((v >> shift) & 0xff);
    };
    u32(13);
    s += "IHDR";
    u32(w);
    u32(h);
    s += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    u32(0);                                       // CRC, never checked this far
    return s;
}

struct Warnings {
    Warnings() {
        fw::set_log_echo(false);
        handle = fw::add_log_observer([this](fw::LogLevel level, std::string_view m) {
            if (level == fw::LogLevel::WARNING) seen.emplace_back(m);
        });
    }
    ~Warnings() {
        fw::remove_log_observer(handle);
        fw::set_log_echo(true);
    }
    std::vector<std::string> seen;
    int handle = 0;
};

TEST(ImageHeader, SizesAreReadFromTheHeaderAndCheckedAgainstTheLimit) {
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"packaged size", png_head(96, 48), false},
        {"largest side", png_head(4096, 1), false},
        {"65535 x 65535", png_head(65535, 65535), true},
        {"one side too long", png_head(4097, 1), true},
        {"width 2^32 - 1", png_head(0xffffffffu, 1), true},
        {"zero width", png_head(0, 16), true},
        {"truncated header", png_head(16, 16).substr(0, 20), true},
        {"not a PNG", std::string("GIF89a\x10\x00\x10\x00", 10), true},
        {"empty", std::string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!fw::png_refusal(c.bytes).empty(), c.refused);
    }
    const auto size = fw::png_header_size(png_head(96, 48));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 96);
    EXPECT_EQ(size->height, 48);
}

TEST(ImageIo, AHugeHeaderIsRefusedBeforeDecodingAndARealImageStillLoads) {
    const fs::path dir = fs::temp_directory_path() / ("fw_image_io_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fw::Image small = fw::Image::create(3, 2, fw::Color(1, 0, 0, 1));
    ASSERT_TRUE(fw::save_png(small, dir / "small.png"));
    const auto loaded = fw::load_png(dir / "small.png");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->width(), 3);
    EXPECT_EQ(loaded->height(), 2);

    // About 17 GB if it were decoded.
    {
        std::string huge = png_head(65535, 65535);
        huge += std::string(64, '\0');
        Warnings w;
        EXPECT_FALSE(fw::load_png_bytes(huge).has_value());
        ASSERT_EQ(w.seen.size(), 1u);
        EXPECT_NE(w.seen[0].find("65535 x 65535"), std::string::npos);
    }
    fs::remove_all(dir);
}

}  // namespace
