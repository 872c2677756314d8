/*
 * Checks the design tokens: motion durations that depend on a setting, and fixed values for
 * colours, rarities and type steps. The fixed values are static and need no fixture. Durations go
 * through a UiTokens object built over Settings, so the fixture supplies Events, Files and a user
 * folder of its own. Tests change the setting through settings and expect the next call on tokens
 * to reflect it.
 */
#include "ui/ui_tokens.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "contracts/events.hpp"
#include "core/settings.hpp"
#include "engine/io/files.hpp"
#include "engine/log/log.hpp"
#include "support/test_folder.hpp"

namespace fs = std::filesystem;
using fw::UiTokens;

namespace {

struct UiTokensTest : ::testing::Test {
    // Declared first because files is built from it, settings from files, and tokens from
    // settings.
    fs::path user_dir = fw::test::unique_temp_path("fw_ui_tokens_test");
    fw::Events events;
    fw::Files files{FW_SOURCE_ROOT, user_dir};
    fw::Settings settings{events, files};
    UiTokens tokens{settings};

    void SetUp() override {
        fw::set_log_echo(false);
        // Members are already constructed when SetUp runs; this clears anything left at the path
        // before the test body starts.
        fs::remove_all(user_dir);
    }
    void TearDown() override { fs::remove_all(user_dir); }
};

TEST_F(UiTokensTest, DurFollowsReducedMotionAtOnce) {
    EXPECT_FALSE(tokens.reduced());
    EXPECT_DOUBLE_EQ(tokens.dur(UiTokens::MOTION_BASE), 0.15);
    EXPECT_DOUBLE_EQ(tokens.dur(UiTokens::MOTION_SLOW), 0.3);

    // The same tokens object is used before and after, so the base duration has to drop from 0.15
    // to 0 without a rebuild.
    settings.set_value("reduced_motion", true);
    EXPECT_TRUE(tokens.reduced());
    EXPECT_DOUBLE_EQ(tokens.dur(UiTokens::MOTION_BASE), 0.0);
    EXPECT_DOUBLE_EQ(tokens.dur(UiTokens::MOTION_SLOW), 0.0);
    // The toast hold is not a motion and is never passed through dur.
    EXPECT_DOUBLE_EQ(UiTokens::MOTION_TOAST, 2.4);

    settings.set_value("reduced_motion", false);
    EXPECT_DOUBLE_EQ(tokens.dur(UiTokens::MOTION_FAST), 0.08);
}

TEST_F(UiTokensTest, MissingSettingMeansFullMotion) {
    // Erases the key directly instead of calling set_value(), so the setting is truly absent and
    // not merely false.
    settings.values.as_dict().erase("reduced_motion");
    EXPECT_FALSE(tokens.reduced());
    EXPECT_DOUBLE_EQ(tokens.dur(1.5), 1.5);
}

TEST(UiTokens, ColoursComeFromTheirHexValues) {
    EXPECT_EQ(UiTokens::BASE.to_hex(false), "1b1633");
    EXPECT_EQ(UiTokens::SURFACE_HI.to_hex(false), "4a3f8c");
    EXPECT_EQ(UiTokens::PETAL_SHADE.to_hex(false), "b8586a");
    // to_hex() without false appends alpha as two more digits: cc is 204, and 204 / 255 = 0.8. INK
    // below ends in ff, fully opaque.
    EXPECT_EQ(UiTokens::SCRIM.to_hex(), "120e24cc");
    EXPECT_EQ(UiTokens::INK.to_hex(), "f4ecd8ff");
    // Aliased values stay separate tokens with the same colour.
    EXPECT_EQ(UiTokens::INK_DARK, UiTokens::OUTLINE);
    EXPECT_EQ(UiTokens::GOLD, UiTokens::ACCENT);
    EXPECT_EQ(UiTokens::GOLD, UiTokens::RARITY_LEGENDARY);
    EXPECT_EQ(UiTokens::GEM, UiTokens::INFO);
    EXPECT_EQ(UiTokens::RARITY_UNCOMMON, UiTokens::SUCCESS);
}

TEST(UiTokens, RarityTableAndFallback) {
    const char* order[] = {"common", "uncommon", "rare", "epic", "legendary", "evolution"};
    const char* hex[] = {"c8c3d4", "8be37f", "7fb8ff", "c58bff", "ffd86b", "ff9df5"};
    // ASSERT, because the loop below indexes entries 0 to 5.
    ASSERT_EQ(UiTokens::RARITY.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // The position in the table is checked too, not just that the id is present.
        EXPECT_EQ(UiTokens::RARITY[i].id, order[i]);
        EXPECT_EQ(UiTokens::rarity(order[i]).to_hex(false), hex[i]) << order[i];
    }
    EXPECT_EQ(UiTokens::rarity("mythic"), UiTokens::RARITY_COMMON);
    EXPECT_EQ(UiTokens::rarity(""), UiTokens::RARITY_COMMON);
    // Ids match by exact case, so "Epic" is not the rarity "epic".
    EXPECT_FALSE(UiTokens::is_rarity("Epic"));
}

TEST(UiTokens, TypeScaleFacesAndSizes) {
    using fw::FontFace;
    struct Case {
        const char* step;
        int size;
        FontFace face;
    };
    // Only the two body steps use the BODY face, and body_lg is exactly twice the body size, 32
    // against 16.
    const Case cases[] = {{"caption", 10, FontFace::DISPLAY}, {"body", 16, FontFace::BODY},
                          {"label", 20, FontFace::DISPLAY},   {"title", 30, FontFace::DISPLAY},
                          {"display", 40, FontFace::DISPLAY}, {"body_lg", 32, FontFace::BODY}};
    for (const Case& c : cases) {
        EXPECT_EQ(UiTokens::type_face(c.step), c.face) << c.step;
        // Without this flag a step absent from TYPE_FONT would skip its size check and pass
        // unnoticed.
        bool found = false;
        for (const auto& s : UiTokens::TYPE_FONT)
            if (s.name == c.step) {
                found = true;
                EXPECT_EQ(s.size, c.size) << c.step;
            }
        EXPECT_TRUE(found) << c.step;
    }
    EXPECT_EQ(UiTokens::FONT_BODY, "assets/theme/m5x7.ttf");
    EXPECT_EQ(UiTokens::FONT_DISPLAY, "assets/theme/pixelify.ttf");
}

}  // namespace
