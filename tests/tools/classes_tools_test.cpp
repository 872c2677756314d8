// ClassesPreview: one 600 x 675 picture, the loadout screen on top and the
// run with its elites from row 338, written only where it is told to.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/app.hpp"
#include "engine/log/log.hpp"
#include "engine/render/image.hpp"
#include "engine/sdl/image_io.hpp"
#include "support/test_folder.hpp"
#include "tools/tool.hpp"

namespace fs = std::filesystem;

namespace fw {
namespace {

TEST(ClassesPreviewTool, WritesTheTwoScreenshotsAsOnePicture) {
    test::TestFolder folder("fw_classes_preview");
    AppOptions o;
    o.headless = true;
    o.image_decoder = [](std::string_view bytes) { return load_png_bytes(bytes); };
    set_log_echo(false);
    auto app = std::make_unique<App>(o, Files(FW_SOURCE_ROOT, folder.user()));
    const fs::path out = folder.path() / "preview.png";
    const ToolInfo* tool = find_tool("ClassesPreview");
    ASSERT_NE(tool, nullptr);
    ::testing::internal::CaptureStdout();
    const int code = tool->run(*app, ToolArgs(Var::dict({{"out", out.string()}})));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    set_log_echo(true);
    EXPECT_EQ(code, 0);
    EXPECT_NE(printed.find("PREVIEW saved\n"), std::string::npos) << printed;
    const std::optional<Image> picture = load_png(out);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 600);
    EXPECT_EQ(picture->height(), 675);
    // Two different screens, not one picture twice.
    const Image top = picture->get_region({0, 0, 600, 337});
    const Image bottom = picture->get_region({0, 338, 600, 337});
    EXPECT_NE(top, bottom);
}

}  // namespace
}  // namespace fw
