// The hub's effects drawn headless by the software renderer and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/render_test_util.hpp"
#include "engine/scene/canvas.hpp"
#include "fx/fx_fixture.hpp"
#include "fx/fx_text.hpp"

namespace fw {
namespace {

using test::FxTest;

// Pixels in the box whose brightest channel is above `min`.
int lit(const Image& img, int x0, int y0, int x1, int y1, int min = 40) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba8 p = img.get_rgba8(x, y);
            if (std::max({p.r, p.g, p.b}) > min) ++n;
        }
    }
    return n;
}

TEST_F(FxTest, BurstNumberAndFlashShowInTheDrawnImage) {
    auto renderer = test::headless(96, 64);
    ASSERT_NE(renderer, nullptr);
    make_fx();
    test::FxWorld& w = make_world();
    EnemyState& st = w.add_enemy(1, {0.0, 0.0});
    st.flash = HitFeel::FLASH;

    // A red enemy sprite drawn with the hit feel's colour and material.
    TextureRef red = Texture::from_image(Image::create(10, 10, Color(0.8, 0.1, 0.1, 1.0)));
    auto* enemy = tree.root()->add_child(std::make_unique<test::LambdaItem>(
        [&](DrawList& l) { l.texture_rect(red, Rect2(6, 48, 10, 10), {}, feel().flash_col(st, Color::WHITE)); }));
    enemy->set_material(feel().material());

    fx->_burst({20.0, 16.0}, Color::WHITE, 10, 30.0, 1.0, 1.2);
    fx->damage_number({64.0, 30.0}, 88.0);
    step();
    enemy->queue_redraw();

    Canvas canvas({96, 64});
    canvas.draw(*tree.root(), *renderer);
    auto frame = renderer->read_pixels();
    ASSERT_TRUE(frame);
    const Image& img = *frame;

    EXPECT_GT(lit(img, 8, 4, 32, 28), 10) << "burst";
    EXPECT_GT(lit(img, 44, 8, 92, 36), 20) << "number";
    // 88 is a big hit against the starting average of 10: its fill is the
    // warning colour, which some pixel of the number must show.
    const Color warn = Fx::WARN;
    bool fill_found = false;
    for (int y = 8; y < 36 && !fill_found; ++y) {
        for (int x = 44; x < 92 && !fill_found; ++x) {
            const Color c = img.get_pixel(x, y);
            fill_found =
                std::abs(c.r - warn.r) < 0.08 && std::abs(c.g - warn.g) < 0.08 && std::abs(c.b - warn.b) < 0.08;
        }
    }
    EXPECT_TRUE(fill_found);
    // The flashing enemy is solid white, its red gone.
    EXPECT_TRUE(test::pixel_near(img, 11, 53, {255, 255, 255, 255}));
    // Nothing elsewhere.
    EXPECT_EQ(lit(img, 30, 44, 40, 64), 0);

    // Once its flash is over the enemy is drawn in its own colours.
    st.flash = 0.0;
    enemy->queue_redraw();
    canvas.draw(*tree.root(), *renderer);
    auto after = renderer->read_pixels();
    ASSERT_TRUE(after);
    EXPECT_TRUE(test::pixel_near(*after, 11, 53, Color(0.8, 0.1, 0.1, 1.0).to_rgba8()));
}

// A big damage number keeps the look of outlined text: no outline pixel lies
// further from the ink than one pixel of the font (here two image pixels),
// so the gaps between strokes are not filled up into a dark block.
TEST(FxTextLayerStyle, NumbersAreOutlinedNoThickerThanOneFontPixel) {
    TextStyle style = FxTextLayer::base_style();
    style.color = Color(1.0, 1.0, 1.0);
    style.outline_color = Color(1.0, 0.0, 0.0);
    style.shadow_color = Color::TRANSPARENT;
    const RasterText t = Font().rasterize("60", style);
    const Image& img = t.image;
    std::vector<std::pair<int, int>> fill, outline;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const Rgba8 p = img.get_rgba8(x, y);
            if (p.a < 128) continue;
            (p.g > 128 ? fill : outline).emplace_back(x, y);
        }
    }
    ASSERT_FALSE(fill.empty());
    ASSERT_FALSE(outline.empty());
    // The builtin face draws a 16-pixel text from 2 x 2 pixel squares.
    const double font_pixel = 2.0;
    double widest = 0.0;
    for (const auto& [ox, oy] : outline) {
        double nearest = 1e9;
        for (const auto& [fx, fy] : fill) nearest = std::min(nearest, std::hypot(ox - fx, oy - fy));
        widest = std::max(widest, nearest);
    }
    EXPECT_LE(widest, std::sqrt(2.0) * font_pixel);
}

}  // namespace
}  // namespace fw
