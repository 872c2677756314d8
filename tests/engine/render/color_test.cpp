/*
 * Checks colour arithmetic, hex text, HSV conversion and the change to and from 8-bit channels.
 * Components are real numbers that may leave the range 0 to 1 during arithmetic; they are clamped
 * on conversion to bytes or text, or when clamped is called. Arithmetic results are compared with
 * a small tolerance, while byte and text results must match exactly.
 */
#include "engine/render/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using fw::Color;
using fw::Rgba8;

// Alpha is compared like the other channels, so a change that should leave it alone is caught too.
void expect_color_near(const Color& got, const Color& want, double tol = 1e-9) {
    EXPECT_NEAR(got.r, want.r, tol);
    EXPECT_NEAR(got.g, want.g, tol);
    EXPECT_NEAR(got.b, want.b, tol);
    EXPECT_NEAR(got.a, want.a, tol);
}

TEST(Color, LightenDarkenMixAndModulate) {
    // Lightening by 0.4 takes green to 0.2 + 0.8 * 0.4 = 0.52.
    const Color c(0.5, 0.2, 0.0, 0.7);
    // Toward 1 by the fraction; alpha untouched.
    expect_color_near(c.lightened(0.4), Color(0.7, 0.52, 0.4, 0.7));
    expect_color_near(c.lightened(0.0), c);
    expect_color_near(c.lightened(1.0), Color(1.0, 1.0, 1.0, 0.7));
    // Scaled by 1 - k; alpha untouched.
    expect_color_near(Color(1.0, 0.5, 0.2, 0.6).darkened(0.35), Color(0.65, 0.325, 0.13, 0.6));
    expect_color_near(c.darkened(1.0), Color(0.0, 0.0, 0.0, 0.7));
    // The mix blends alpha too.
    expect_color_near(Color(0, 0, 0, 0).lerp(Color(1.0, 0.5, 0.2, 1.0), 0.6), Color(0.6, 0.3, 0.12, 0.6));
    // Over-bright colours are not clamped: the hit flash relies on red above 2.
    const Color bright(2.4, 2.4, 2.4, 1.0);
    // Halfway from 1 to 2.4 is 1.7; a clamp on either side would give 1.
    expect_color_near(Color(1, 1, 1, 1).lerp(bright, 0.5), Color(1.7, 1.7, 1.7, 1.0));
    // The product is taken per channel, alpha included.
    expect_color_near(Color(0.5, 1.0, 2.0, 0.5) * Color(0.5, 0.5, 0.5, 1.0), Color(0.25, 0.5, 1.0, 0.5));
    expect_color_near(c.with_alpha(0.25), Color(0.5, 0.2, 0.0, 0.25));
}

TEST(Color, HexTextParsesOrFallsBack) {
    struct Case {
        const char* text;
        Rgba8 want;
    };
    // The leading # is optional, case does not matter, and 3, 4, 6 or 8 digits are accepted. Short
    // forms double each digit, so f80 reads as ff8800, or 255, 136, 0. Without alpha digits the
    // colour is opaque.
    const Case good[] = {
        {"#ffad5d", {255, 173, 93, 255}}, {"ffad5d", {255, 173, 93, 255}},  {"FFAD5D", {255, 173, 93, 255}},
        {"#1b163380", {27, 22, 51, 128}}, {"7fe3ff00", {127, 227, 255, 0}}, {"#f80", {255, 136, 0, 255}},
        {"f808", {255, 136, 0, 136}},
    };
    for (const Case& c : good) {
        auto parsed = Color::parse_hex(c.text);
        // Stops here on a failed parse, since the next line reads the optional's value.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->to_rgba8(), c.want) << c.text;
    }
    const Color fallback(0.1, 0.2, 0.3, 0.4);
    // The whole text must match: 5, 7 or 9 digits, a stray blank, a second # or a 0x prefix all
    // reject it rather than yielding a partial colour.
    for (const char* bad :
         {"", "#", "ffad5", "ffad5d0", "gg0000", " ffad5d", "ffad5d ", "##ffad5d", "0xffad5d", "ffad5dfff"}) {
        EXPECT_FALSE(Color::parse_hex(bad).has_value()) << '"' << bad << '"';
        EXPECT_EQ(Color::from_hex(bad, fallback), fallback) << '"' << bad << '"';
    }
    // Without a given fallback, bad text yields white.
    EXPECT_EQ(Color::from_hex("nope"), Color::WHITE);

    EXPECT_EQ(Color::from_hex("#ffad5d").to_hex(), "ffad5dff");
    EXPECT_EQ(Color::from_hex("#1B163380").to_hex(false), "1b1633");
    // Text holds only 8 bits per channel, so the round trip is compared as bytes, not as reals.
    EXPECT_EQ(Color::from_hex(Color(0.2, 0.4, 0.6, 0.8).to_hex()).to_rgba8(), Color(0.2, 0.4, 0.6, 0.8).to_rgba8());
    // Over-bright and negative components clamp in the text.
    EXPECT_EQ(Color(2.4, -1.0, 0.5, 1.0).to_hex(), "ff0080ff");
}

TEST(Color, HsvKnownValuesAndRoundTrip) {
    struct Case {
        double h, s, v;
        Color want;
    };
    // Hue is measured in whole turns, so -1/6 is the same as 5/6, magenta. In the row with s 0.5
    // and v 0.8 the lowest channel is 0.8 * (1 - 0.5) = 0.4.
    const Case cases[] = {
        {0.0, 1.0, 1.0, {1, 0, 0}},        {1.0 / 3.0, 1.0, 1.0, {0, 1, 0}},
        {2.0 / 3.0, 1.0, 1.0, {0, 0, 1}},  {1.0, 1.0, 1.0, {1, 0, 0}},         // hue wraps
        {-1.0 / 6.0, 1.0, 1.0, {1, 0, 1}},                                     // negative hue wraps too
        {0.5, 0.5, 0.8, {0.4, 0.8, 0.8}},  {0.25, 0.0, 0.6, {0.6, 0.6, 0.6}},  // no saturation: grey
        {0.1, 2.0, -1.0, {0, 0, 0}},                                           // s and v clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " s " << c.s << " v " << c.v);
        expect_color_near(Color::from_hsv(c.h, c.s, c.v), c.want, 1e-12);
    }
    EXPECT_DOUBLE_EQ(Color::from_hsv(0.3, 0.5, 0.5, 0.25).a, 0.25);

    const Color orange = Color::from_hex("ffad5d");
    // The channels are 255, 173 and 93, so the hue is 80/162 of a 60 degree sector, about 29.6
    // degrees; the tolerance covers the gap to 30.
    EXPECT_NEAR(orange.h(), 30.0 / 360.0, 0.002);
    EXPECT_NEAR(orange.s(), (255.0 - 93.0) / 255.0, 1e-12);
    EXPECT_NEAR(orange.v(), 1.0, 1e-12);
    // Grey has no spread between its channels, which would make the hue a division by zero; it is
    // defined as exactly 0. Black needs the same care for saturation, where the largest channel is
    // the divisor.
    EXPECT_EQ(Color(0.3, 0.3, 0.3).h(), 0.0);
    EXPECT_EQ(Color(0.3, 0.3, 0.3).s(), 0.0);
    EXPECT_EQ(Color(0, 0, 0).s(), 0.0);

    // Every sector of the hue circle comes back through h, s, v.
    for (int i = 0; i < 36; ++i) {
        // Steps of 10 degrees stop short of a full turn, because hue 1 would come back as 0.
        const Color c = Color::from_hsv(i / 36.0, 0.7, 0.9, 0.5);
        SCOPED_TRACE(i);
        EXPECT_NEAR(c.h(), i / 36.0, 1e-12);
        expect_color_near(Color::from_hsv(c.h(), c.s(), c.v(), c.a), c, 1e-12);
    }
}

TEST(Color, EightBitConversionClampsAndRounds) {
    EXPECT_EQ(Color(2.4, -0.5, 0.5, 1.0).to_rgba8(), (Rgba8{255, 0, 128, 255}));
    // 254.4 rounds down to 254, while 0.5 above is 127.5 and rounds up to 128.
    EXPECT_EQ(Color(1.0 / 255.0, 254.4 / 255.0, 0.0, 0.0).to_rgba8(), (Rgba8{1, 254, 0, 0}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN passes no range comparison and has no defined conversion to an integer, so it needs its
    // own result, 0.
    EXPECT_EQ(Color(nan, 1.0, 1.0, nan).to_rgba8(), (Rgba8{0, 255, 255, 0}));
    // Every byte survives the trip to reals and back.
    for (int v = 0; v < 256; ++v) {
        // For v = 10 the bytes are 10, 245, 5 and 10, so mixing up red with green or blue would
        // show.
        const Rgba8 p{static_cast<uint8_t>(v), static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2),
                      static_cast<uint8_t>(v)};
        EXPECT_EQ(Color::from_rgba8(p).to_rgba8(), p);
    }
    expect_color_near(Color(1.5, -0.5, 0.25, 3.0).clamped(), Color(1.0, 0.0, 0.25, 1.0));
}

}  // namespace
