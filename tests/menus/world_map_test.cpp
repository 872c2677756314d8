// The world map's painted art and its fallback, its twinkling stars, and the
// home backdrop's parallax in a window without a size.

#include "menus/world_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "art/art_lib.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "menus/lobby_backdrop.hpp"
#include "menus/menu_services.hpp"
#include "modes/modes.hpp"
#include "online/online.hpp"
#include "ui/run_screen_fixture.hpp"

namespace fw {
namespace {

namespace fs = std::filesystem;

class WorldMapTest : public test::RunScreenFixture {
protected:
    WorldMapTest() {
        boot();
        boot_modes({events, tree, files, [] { return int64_t{1704542400}; }}, online, translations);
        services->modes = modes.get();
        services->art_lib = &art;
        menus = std::make_unique<MenuServices>(*services);
        menus->textures = &art_textures;
    }
    ~WorldMapTest() override {
        clear_tree();
        menus.reset();
    }

    void write_packaged(const std::string& rel, const std::string& text) const {
        const fs::path p = folder.root() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    ModesWorldMap* open() {
        clear_tree();
        art_textures.clear();
        return show(std::make_unique<ModesWorldMap>(*menus));
    }
    static DrawList painted(const ModesWorldMap& map) {
        DrawList list;
        map.paint(list);
        return list;
    }
    // The radii of the night sky's stars: the first circles painted.
    static std::vector<double> star_radii(const DrawList& list) {
        std::vector<double> out;
        for (const DrawCommand& c : list.commands())
            if (c.op == DrawOp::CIRCLE && out.size() < 70) out.push_back(c.rect.size.x);
        return out;
    }

    Online online{events};
    // Any file whose bytes start with "IMG" decodes to a 4 x 4 image.
    TextureCache art_textures{files, [](std::string_view bytes) -> std::optional<Image> {
                                  if (!bytes.starts_with("IMG")) return std::nullopt;
                                  return Image::create(4, 4, Color::WHITE);
                              }};
    ArtLib art{files, art_textures};
    std::unique_ptr<MenuServices> menus;
};

TEST_F(WorldMapTest, ArtThatIsMissingBrokenOrOutsideThePackageLeavesTheNightMap) {
    write_packaged("assets/worldmap/map.png", "IMG");
    write_packaged("assets/worldmap/broken.png", "not an image");
    write_packaged("outside.png", "IMG");
    struct Case {
        const char* what;
        const char* file;  // nullptr: no description file at all
        bool art;
    };
    const Case cases[] = {
        {"no file", nullptr, false},
        {"not JSON", "{texture: ", false},
        {"not an object", R"(["assets/worldmap/map.png"])", false},
        {"no texture", R"({"regions": {}})", false},
        {"texture missing", R"({"texture": "assets/worldmap/none.png"})", false},
        {"texture does not decode", R"({"texture": "assets/worldmap/broken.png"})", false},
        {"texture climbs out", R"({"texture": "assets/../outside.png"})", false},
        {"texture absolute", R"({"texture": "/outside.png"})", false},
        {"texture a number", R"({"texture": 7})", false},
        {"good", R"({"texture": "assets/worldmap/map.png", "regions": {"x": {"grey": "../outside.png"}}})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove(folder.root() / ModesWorldMap::ART_FILE, ec);
        if (c.file) write_packaged(ModesWorldMap::ART_FILE, c.file);
        ModesWorldMap* map = open();
        EXPECT_EQ(map->uses_art(), c.art);
        const DrawList list = painted(*map);
        ASSERT_FALSE(list.empty());
        const DrawCommand& first = list.commands().front();
        EXPECT_EQ(first.op, DrawOp::RECT);
        // Sky blue under the painting, else the night map's dark ground.
        EXPECT_EQ(first.color, Color::from_hex(c.art ? "72bcd4" : "151a33"));
        bool textured = false;
        for (const DrawCommand& cmd : list.commands()) textured = textured || cmd.op == DrawOp::TEXTURE_RECT;
        EXPECT_EQ(textured, c.art);
    }
}

TEST_F(WorldMapTest, StarsTwinkleSmoothlyFromFrameToFrameAndAlikeOnEveryOpening) {
    ModesWorldMap* map = open();
    ASSERT_FALSE(map->uses_art());
    frame(2.0);
    const std::vector<double> before = star_radii(painted(*map));
    ASSERT_EQ(before.size(), 70u);
    // Painting again without time passing changes nothing.
    EXPECT_EQ(star_radii(painted(*map)), before);

    frame(1.0 / 60.0);
    const std::vector<double> after = star_radii(painted(*map));
    ASSERT_EQ(after.size(), 70u);
    // A star's speed is between 1 and 3: in 1/60 s its radius (0.6 + tw,
    // tw = 0.5 + 0.5 sin) moves by at most 0.5 * 3 / 60. A speed drawn anew
    // each frame would jump instead.
    double largest = 0.0;
    for (size_t s = 0; s < before.size(); ++s) {
        const double d = std::abs(after[s] - before[s]);
        EXPECT_LE(d, 0.5 * 3.0 / 60.0 + 1e-9) << "star " << s;
        largest = std::max(largest, d);
    }
    EXPECT_GT(largest, 0.0) << "the stars twinkle";

    // The sky is seeded: another opening at the same clock draws the same stars.
    ModesWorldMap* again = open();
    frame(2.0);
    frame(1.0 / 60.0);
    EXPECT_EQ(star_radii(painted(*again)), after);
}

TEST(LobbyBackdropTest, LayersSwayAndFollowThePointerAndAWindowWithoutSizeCountsAsCentred) {
    struct Case {
        double t;
        Vec2 mouse;
        Vec2 window;
        double depth;
        Vec2 at;
    };
    const double sway = 8.0 * std::sin(0.2 * 10.0);  // at t = 10
    const Case cases[] = {
        // Pointer in the middle, no time: every layer at rest.
        {0.0, {320, 180}, {640, 360}, 1.0, {0, 0}},
        // Pointer at the top left: against it, 12 d across and 4 d down,
        // snapped to even whole numbers.
        {0.0, {0, 0}, {640, 360}, 1.0, {12, 4}},
        {0.0, {0, 0}, {640, 360}, 0.45, {6, 2}},
        {0.0, {0, 0}, {640, 360}, 0.15, {2, 0}},
        {0.0, {640, 360}, {640, 360}, 1.0, {-12, -4}},
        // The slow sway alone.
        {10.0, {320, 180}, {640, 360}, 1.0, {2.0 * std::round(sway / 2.0), 0}},
        // Minimised (no size), or one side zero: no division by it, the
        // pointer counts as centred wherever it was.
        {0.0, {0, 0}, {0, 0}, 1.0, {0, 0}},
        {0.0, {500, 90}, {0, 360}, 1.0, {0, 0}},
        {0.0, {500, 90}, {640, 0}, 0.45, {0, 0}},
        {10.0, {5, 5}, {0, 0}, 1.0, {2.0 * std::round(sway / 2.0), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t << " " << c.mouse.x << "," << c.mouse.y << " in " << c.window.x << "x"
                                        << c.window.y << " depth " << c.depth);
        const Vec2 at = LobbyBackdrop::layer_offset(c.t, c.mouse, c.window, c.depth);
        EXPECT_DOUBLE_EQ(at.x, c.at.x);
        EXPECT_DOUBLE_EQ(at.y, c.at.y);
    }
}

}  // namespace
}  // namespace fw
