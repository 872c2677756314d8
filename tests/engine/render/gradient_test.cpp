#include "engine/render/gradient.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fw::Color;
using fw::Gradient;
using fw::Image;
using fw::Rgba8;

void expect_color_near(const Color& got, const Color& want, double tol = 1e-9) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

TEST(Gradient, SampleBetweenSortedStops) {
    const Color red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 0);
    // Given out of order on purpose.
    const Gradient g({{1.0, blue}, {0.2, red}, {0.6, green}});
    ASSERT_EQ(g.stops().size(), 3u);
    EXPECT_DOUBLE_EQ(g.stops().front().offset, 0.2);

    struct Case {
        double t;
        Color want;
    };
    const Case cases[] = {
        {-5.0, red},
        {0.2, red},
        {0.4, Color(0.5, 0.5, 0, 1)},
        {0.6, green},
        {0.8, Color(0, 0.5, 0.5, 0.5)},  // alpha blends too
        {1.0, blue},
        {7.0, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expect_color_near(g.sample(c.t), c.want);
    }

    // Two stops at one offset make a hard edge: before it the first, from it on the second.
    Gradient edge = Gradient::between(red, blue);
    edge.add_stop(0.5, red);
    edge.add_stop(0.5, green);
    expect_color_near(edge.sample(0.4999), red, 1e-3);
    expect_color_near(edge.sample(0.5), green);
    expect_color_near(edge.sample(0.75), green.lerp(blue, 0.5));

    EXPECT_EQ(Gradient().sample(0.5), Color::TRANSPARENT);
    EXPECT_EQ(Gradient({{0.3, green}}).sample(0.0), green);
}

TEST(Gradient, LinearImageReachesItsEndColours) {
    const Color start(0.02, 0.0, 0.08, 0.5), end(0.02, 0.0, 0.08, 0.0);
    const Gradient ramp = Gradient::between(start, end);

    // Across the middle half: columns left of from and right of to take the end stops.
    const Image h = fw::linear_gradient(8, 2, ramp, {0.25, 0.0}, {0.75, 0.0});
    ASSERT_EQ(h.width(), 8);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(h.get_rgba8(0, y), start.to_rgba8());
        EXPECT_EQ(h.get_rgba8(1, y), start.to_rgba8());
        EXPECT_EQ(h.get_rgba8(6, y), end.to_rgba8());
        EXPECT_EQ(h.get_rgba8(7, y), end.to_rgba8());
        // Column 3's centre is 0.4375: t = 0.375.
        EXPECT_EQ(h.get_rgba8(3, y), start.lerp(end, 0.375).to_rgba8());
    }

    // Top to bottom: rows change, columns do not, and alpha falls monotonically.
    const Image v = fw::linear_gradient(16, 16, ramp, {0.0, 0.0}, {0.0, 1.0});
    EXPECT_EQ(v.get_rgba8(0, 0), start.lerp(end, 0.5 / 16).to_rgba8());
    EXPECT_EQ(v.get_rgba8(15, 15), start.lerp(end, 15.5 / 16).to_rgba8());
    for (int y = 1; y < 16; ++y) {
        EXPECT_LE(v.get_rgba8(0, y).a, v.get_rgba8(0, y - 1).a);
        EXPECT_EQ(v.get_rgba8(9, y), v.get_rgba8(0, y));
    }
    EXPECT_TRUE(fw::linear_gradient(0, 4, ramp).is_empty());
}

TEST(Gradient, RadialImageFadesFromCentreToRim) {
    const Gradient glow = Gradient::between(Color::WHITE, Color::WHITE.with_alpha(0.0));
    const Image img = fw::radial_gradient(32, glow);
    ASSERT_EQ(img.width(), 32);
    ASSERT_EQ(img.height(), 32);
    // The four centre pixels sit half a pixel off the centre on both axes.
    EXPECT_NEAR(img.get_rgba8(15, 15).a, 255.0 * (1.0 - std::sqrt(2.0) / 32.0), 1.0);
    EXPECT_EQ(img.get_rgba8(16, 16), img.get_rgba8(15, 15));
    // The rim reaches the middle of each edge; the corners are beyond it.
    EXPECT_LE(img.get_rgba8(31, 16).a, 10);
    EXPECT_LE(img.get_rgba8(16, 0).a, 10);
    EXPECT_EQ(img.get_rgba8(0, 0).a, 0);
    EXPECT_EQ(img.get_rgba8(31, 31).a, 0);
    EXPECT_EQ(img.get_rgba8(3, 3).a, 0);  // 0.39 of the size from the centre
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            EXPECT_EQ(img.get_rgba8(x, y), img.get_rgba8(31 - x, y));
            EXPECT_EQ(img.get_rgba8(x, y), img.get_rgba8(y, x));
        }
    }

    // A wide image stretches the circle to an ellipse touching every edge middle.
    const Image wide = fw::radial_gradient(128, 48, glow);
    EXPECT_GE(wide.get_rgba8(64, 24).a, 245);
    EXPECT_LE(wide.get_rgba8(127, 24).a, 10);
    EXPECT_LE(wide.get_rgba8(64, 47).a, 15);
    EXPECT_GT(wide.get_rgba8(100, 24).a, wide.get_rgba8(64, 40).a);

    // An off-centre spot with a small radius.
    const Image spot = fw::radial_gradient(10, glow, {0.05, 0.05}, 0.2);
    EXPECT_EQ(spot.get_rgba8(0, 0).a, 255);
    EXPECT_EQ(spot.get_rgba8(5, 5).a, 0);
}

}  // namespace
