/*
 * Follows text from bytes to pixels: decoding UTF-8, choosing a face for each character,
 * measuring, and rasterising with outline, shadow and ligatures. Measured sizes are compared with
 * the images actually drawn, so a layout change has to keep both in step. The built-in pixel face
 * gives exact expectations, while tests on DejaVu Sans allow a pixel or two where rounding may
 * differ, and are skipped if that font is not installed. The last tests cover how a font file is
 * found and what is used when there is none. Log output is global state, so tests that expect
 * warnings hold a LogCapture for their duration.
 */
#include "engine/render/font.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/log/log.hpp"
#include "engine/render/builtin_font.hpp"
#include "engine/render/font_discovery.hpp"
#include "engine/render/utf8.hpp"
#include "engine/sdl/ttf_font.hpp"

namespace {

using fw::Color;
using fw::Font;
using fw::Image;
using fw::PixelRect;
using fw::RasterText;
using fw::Rgba8;
using fw::TextMetrics;
using fw::TextStyle;

constexpr char32_t FFFD = fw::REPLACEMENT_CHARACTER;
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Collects warnings and keeps them off the console while a test runs.
class LogCapture {
public:
    LogCapture() {
        fw::set_log_echo(false);
        // The observer keeps a pointer to this object, so a capture has to stay where it was built
        // until its destructor unregisters the handle. A copy would also try to remove the same
        // handle again.
        _handle = fw::add_log_observer([this](fw::LogLevel level, std::string_view m) {
            // Other levels, errors included, are not collected, so the counts the tests compare
            // are of warnings alone.
            if (level == fw::LogLevel::WARNING) warnings.emplace_back(m);
        });
    }
    ~LogCapture() {
        // Unregistered first, so nothing can reach the warnings vector once it is being destroyed.
        // Echo is then switched on whatever it was before, so captures should not be nested.
        fw::remove_log_observer(_handle);
        fw::set_log_echo(true);
    }
    std::vector<std::string> warnings;

private:
    int _handle = 0;
};

// Null can mean that the file is absent or that it would not open. REQUIRE_DEJAVU checks the path
// again to tell the two apart.
std::shared_ptr<fw::TtfFontSource> open_dejavu() {
    if (!std::filesystem::exists(DEJAVU)) return nullptr;
    return fw::TtfFontSource::open(DEJAVU);
}

// A missing file skips the test, but a file that exists and does not open fails it. This has to be
// a macro: GTEST_SKIP and ASSERT_NE return from the function they stand in, and from a helper the
// test body would carry on with a null face. It also declares var in the caller's scope.
#define REQUIRE_DEJAVU(var)                                                                         \
    auto var = open_dejavu();                                                                       \
    if (!std::filesystem::exists(DEJAVU)) GTEST_SKIP() << DEJAVU << " missing (fonts-dejavu-core)"; \
    ASSERT_NE(var, nullptr)

// Counts exact matches on all four channels, so antialiased or blended pixels are left out.
int count_pixels(const Image& img, Rgba8 want) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.get_rgba8(x, y) == want ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- UTF-8

TEST(FontUtf8, DecodesWellFormedAndReplacesEachBrokenSubpart) {
    struct Case {
        // Read as a C string, so a zero byte cannot be part of a case.
        const char* bytes;
        std::u32string want;
    };
    // A sequence that starts well and then breaks off counts as one unit: E2 82 followed by A
    // gives one replacement, and A is read afresh. Where the second byte is already not allowed
    // after the first, as in E0 80 AF, each byte gets a replacement of its own. Some literals are
    // split because a hex escape swallows as many hex digits as follow: "\xFFb" would be a single
    // escape.
    const Case cases[] = {
        {"Az", U"Az"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\x80", {FFFD}},  // lone continuation byte
        {"a\xFF"
         "b",
         {U'a', FFFD, U'b'}},                            // byte that never appears
        {"\xC0\xAF", {FFFD, FFFD}},                      // overlong two-byte '/'
        {"\xE0\x80\xAF", {FFFD, FFFD, FFFD}},            // overlong three-byte
        {"\xED\xA0\x80", {FFFD, FFFD, FFFD}},            // UTF-16 surrogate
        {"\xF4\x90\x80\x80", {FFFD, FFFD, FFFD, FFFD}},  // above U+10FFFF
        {"\xE2\x82", {FFFD}},                            // truncated at the end: one replacement
        {"\xE2\x82"
         "A",
         {FFFD, U'A'}},  // the breaking byte starts anew
        {"\xF0\x9F\x98"
         "\xC3\xA9",
         {FFFD, U'\u00E9'}},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::decode_utf8(c.bytes), c.want) << "bytes: " << c.bytes;
}

TEST(FontUtf8, EncodesBackAndReplacesUnencodableValues) {
    // One character of each encoded length, from one byte to four, so the round trip passes
    // through each branch of the encoding.
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(fw::encode_utf8(fw::decode_utf8(text)), text);
    // A surrogate and the first value past U+10FFFF have no UTF-8 form. Each becomes EF BF BD, the
    // encoding of U+FFFD.
    EXPECT_EQ(fw::encode_utf8(std::u32string{char32_t(0xD800), char32_t(0x110000)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// ---------------------------------------------------------------- built-in face

TEST(FontUtf8, PrefixesCutBetweenCodePointsNeverInsideOne) {
    const struct {
        const char* text;
        // Counts code points, not bytes: three from the first text take four bytes. A count beyond
        // the end returns the whole text.
        size_t n;
        const char* want;
    } cases[] = {
        {"Gr\xC3\xBCnkohl", 3, "Gr\xC3\xBC"},  // a two-byte letter kept whole
        {"\xE2\x98\x85\xF0\x9F\x90\xB8!", 2, "\xE2\x98\x85\xF0\x9F\x90\xB8"},
        {"short", 12, "short"},
        {"abc", 0, ""},
        {"ab\xC3", 3, "ab\xEF\xBF\xBD"},  // a cut-off sequence reads as one replacement
    };
    // The result is not always a slice of the input: the three bytes of the last case come back as
    // five, because the cut-off C3 is replaced by EF BF BD.
    for (const auto& c : cases) EXPECT_EQ(fw::utf8_prefix(c.text, c.n), c.want) << c.text;
}

TEST(FontBuiltin, EveryPrintableAsciiGlyphHasDistinctInk) {
    fw::BuiltinFontSource face;
    // Masks compared as strings: GCC 12 at -O3 warns falsely inside the
    // three-way comparison of byte vectors.
    std::set<std::string> seen;
    // From '!' to '~'. Space is left out of the loop because it must have a glyph but no ink,
    // which is checked after it.
    for (char32_t cp = 33; cp <= 126; ++cp) {
        ASSERT_TRUE(face.has_glyph(cp)) << static_cast<char>(cp);
        const fw::GlyphMask g = face.render_glyph(cp, 10, 0);
        EXPECT_FALSE(g.mask.used_rect().is_empty()) << static_cast<char>(cp);
        const auto& bytes = g.mask.bytes();
        // The insertion reports false when an equal mask is already in the set, which would mean
        // two characters that cannot be told apart on screen.
        EXPECT_TRUE(seen.emplace(bytes.begin(), bytes.end()).second)
            << static_cast<char>(cp) << " looks like another glyph";
    }
    EXPECT_TRUE(face.has_glyph(U' '));
    EXPECT_TRUE(face.render_glyph(U' ', 10, 0).mask.used_rect().is_empty());
    EXPECT_FALSE(face.has_glyph(U'\u00E9'));
}

TEST(FontBuiltin, DescendersReachBelowTheBaseline) {
    fw::BuiltinFontSource face;
    for (char32_t cp : {U'g', U'j', U'p', U'q', U'y'}) {
        const fw::GlyphMask g = face.render_glyph(cp, 10, 0);
        // The bottom edge is exclusive and the baseline is the row just below ordinary letters, so
        // a letter standing on the line has bottom equal to baseline, as x does below. A greater
        // value means ink underneath.
        EXPECT_GT(g.mask.used_rect().bottom(), g.baseline) << static_cast<char>(cp);
    }
    const fw::GlyphMask x = face.render_glyph(U'x', 10, 0);
    EXPECT_EQ(x.mask.used_rect().bottom(), x.baseline);
}

TEST(FontBuiltin, MeasuresGrowWithTextAndSize) {
    Font font;
    const std::string text = "Fernwhisk 1.0!";
    int last = 0;
    for (size_t n = 1; n <= text.size(); ++n) {
        // Cutting by bytes is fine here because the text is ASCII. The space has to widen the
        // result too, so width comes from advances and not from ink.
        const int w = font.measure(text.substr(0, n)).width;
        EXPECT_GT(w, last) << n;
        last = w;
    }
    TextMetrics prev = font.measure(text, 1);
    // Neighbouring sizes may measure the same, because the pixel face grows in whole steps; what
    // must not happen is shrinking as the size goes up.
    for (int size = 2; size <= 48; ++size) {
        const TextMetrics m = font.measure(text, size);
        EXPECT_GE(m.width, prev.width) << size;
        EXPECT_GE(m.height, prev.height) << size;
        EXPECT_EQ(m.height, m.ascent + m.descent);
        prev = m;
    }
    // Whole-factor scaling: 16 px doubles the 6-unit cell and the 10-unit line.
    EXPECT_EQ(font.measure("Hi", 16), (TextMetrics{24, 20, 16, 4}));
}

TEST(FontBuiltin, MissingAndBrokenCharactersDrawTheReplacementBox) {
    Font font;
    // This text is U+FFFD itself, so its image serves as the reference for the box.
    const Image box = font.rasterize("\xEF\xBF\xBD").image;
    ASSERT_FALSE(box.used_rect().is_empty());
    EXPECT_FALSE(font.has_glyph(U'\u4E00'));
    // A valid character that the face lacks and a byte that cannot be decoded end in the same
    // picture by different routes: one through the missing glyph, the other because the decoder
    // has already put U+FFFD in its place. The comparison with A makes sure that not everything
    // draws as the box.
    EXPECT_EQ(font.rasterize("\xE4\xB8\x80").image, box);  // U+4E00
    EXPECT_EQ(font.rasterize("\xFF").image, box);
    EXPECT_NE(font.rasterize("A").image, box);
}

// ---------------------------------------------------------------- rasterising

TEST(FontRaster, PlainImageIsTheMeasuredBoxInTheTextColour) {
    Font font;
    const Color teal{0.0, 0.5, 0.5, 1.0};
    for (const char* text : {"A", "Hello, world", "gjpqy|_", "  spaced  "}) {
        for (int size : {8, 16, 30}) {
            const TextMetrics m = font.measure(text, size);
            const RasterText r = font.rasterize(text, {.size = size, .color = teal});
            EXPECT_EQ(r.image.width(), m.width) << text << " @" << size;
            EXPECT_EQ(r.image.height(), m.height) << text << " @" << size;
            // With no outline or shadow there is no margin, so the text starts at column 0 and the
            // baseline lies one ascent down from the top.
            EXPECT_EQ(r.origin_x, 0);
            EXPECT_EQ(r.baseline, m.ascent);
            EXPECT_EQ(r.metrics, m);
            const int ink = count_pixels(r.image, teal.to_rgba8());
            const int clear = count_pixels(r.image, Rgba8{0, 0, 0, 0});
            EXPECT_GT(ink, 0) << text;
            // The pixel face is not antialiased: ink and fully clear pixels together must account
            // for the whole image. One blended edge pixel would make the sum fall short.
            EXPECT_EQ(ink + clear, r.image.width() * r.image.height()) << "pixel font has no other colours";
        }
    }
}

TEST(FontRaster, ControlCharactersAndEmptyTextTakeNoRoom) {
    Font font;
    // Control characters are dropped before layout. A newline does not start a second line, and a
    // tab adds no space.
    EXPECT_EQ(font.measure("A\nB\t"), font.measure("AB"));
    EXPECT_EQ(font.rasterize("A\nB").image, font.rasterize("AB").image);
    const RasterText empty = font.rasterize("", {.outline_size = 2});
    // The outline adds no margin to empty text, so the image is empty and not 4 px wide. The
    // metrics still give a line height, so a blank line can take its place in a layout.
    EXPECT_TRUE(empty.image.is_empty());
    EXPECT_EQ(empty.metrics.width, 0);
    EXPECT_GT(empty.metrics.height, 0);
}

TEST(FontRaster, OutlineGrowsTheImageAndSurroundsTheFill) {
    Font font;
    const Color fill = Color::WHITE, line{1.0, 0.0, 0.0, 1.0};
    const TextMetrics m = font.measure("I", 10);
    for (int o : {1, 3}) {
        // The outline adds its size on each side, hence twice that in width and height, and it
        // moves origin_x and the baseline by the same amount so callers can still place the text.
        const RasterText r = font.rasterize("I", {.size = 10, .color = fill, .outline_size = o, .outline_color = line});
        EXPECT_EQ(r.image.width(), m.width + 2 * o);
        EXPECT_EQ(r.image.height(), m.height + 2 * o);
        EXPECT_EQ(r.origin_x, o);
        EXPECT_EQ(r.baseline, m.ascent + o);
        // The stem of "I" is column 2 of the glyph; its neighbours are outline.
        const int stem_x = r.origin_x + 2, mid_y = r.baseline - 3;
        EXPECT_EQ(r.image.get_rgba8(stem_x, mid_y), fill.to_rgba8());
        EXPECT_EQ(r.image.get_rgba8(stem_x - o, mid_y), line.to_rgba8()) << o;
        EXPECT_EQ(r.image.get_rgba8(stem_x + o, mid_y), line.to_rgba8()) << o;
        // One pixel further out must be clear, so the outline is exactly as wide as asked. With o
        // = 3 the stem is at column 5, the outline reaches columns 2 and 8, and column 1 is empty.
        EXPECT_EQ(r.image.get_rgba8(stem_x - o - 1, mid_y).a, 0) << o;
    }
}

TEST(FontRaster, ShadowMovesTheSilhouetteAndGrowsTheImageTowardIt) {
    Font font;
    const Color shade{0.0, 0.0, 1.0, 1.0};
    const TextMetrics m = font.measure(".", 10);
    struct Case {
        int dx, dy;
    };
    for (const Case c : {Case{1, 1}, Case{3, 0}, Case{-2, -1}}) {
        const RasterText r =
            font.rasterize(".", {.size = 10, .shadow_x = c.dx, .shadow_y = c.dy, .shadow_color = shade});
        // The dot's ink is 1 x 1 in the middle column on the baseline row,
        // well inside the cell, so only a shift beyond the cell grows it.
        const PixelRect ink{r.origin_x + 2, r.baseline - 1, 1, 1};
        // Positions are taken from origin_x and the baseline because a shadow going left or up may
        // push the text inward. The fill is drawn over the shadow and keeps its own colour.
        EXPECT_EQ(r.image.get_rgba8(ink.x, ink.y), Color::WHITE.to_rgba8());
        EXPECT_EQ(r.image.get_rgba8(ink.x + c.dx, ink.y + c.dy), shade.to_rgba8()) << c.dx << "," << c.dy;
        // The offset is never zero in these cases, so the one-pixel shadow is not hidden by the
        // dot and shows exactly once.
        EXPECT_EQ(count_pixels(r.image, shade.to_rgba8()), 1);
        EXPECT_GE(r.image.width(), m.width);
        EXPECT_GE(r.image.height(), m.height);
    }
    // A shadow is drawn under the outline's silhouette, not just the fill.
    const RasterText both =
        font.rasterize(".", {.size = 10, .outline_size = 1, .shadow_x = 2, .shadow_y = 0, .shadow_color = shade});
    // The 3 x 3 silhouette moved by 2 hides one column under the outline.
    EXPECT_EQ(count_pixels(both.image, shade.to_rgba8()), 6);
    // A transparent shadow colour or a zero offset draws nothing.
    EXPECT_EQ(font.rasterize(".", {.size = 10, .shadow_x = 2, .shadow_y = 2}).image,
              font.rasterize(".", {.size = 10}).image);
}

// ---------------------------------------------------------------- TTF faces

TEST(FontTtf, OpensDejaVuAndMeasuresWhatItDraws) {
    REQUIRE_DEJAVU(face);
    EXPECT_TRUE(face->has_glyph(U'A'));
    EXPECT_TRUE(face->has_glyph(U'\u0416'));
    EXPECT_FALSE(face->has_glyph(U'\u4E00'));

    Font font({face}, 24);
    const TextMetrics small = font.measure("Hello", 12), big = font.measure("Hello", 36);
    EXPECT_GT(big.width, small.width);
    EXPECT_GT(big.height, small.height);

    // Both layout paths are covered: shaping the run as a whole, and placing it glyph by glyph.
    // Each must draw exactly the box it reports.
    for (bool ligatures : {true, false}) {
        const RasterText r = font.rasterize("Hello", {.ligatures = ligatures});
        EXPECT_EQ(r.image.width(), r.metrics.width) << ligatures;
        EXPECT_EQ(r.image.height(), r.metrics.height) << ligatures;
        EXPECT_EQ(r.baseline, r.metrics.ascent);
        // The ink of the capital sits on the baseline: its last row is the
        // one just above it.
        const PixelRect h_ink = r.image.get_region({0, 0, r.metrics.width / 5, r.image.height()}).used_rect();
        // The strip is the first fifth of the width, which keeps the round e out of it: curved
        // letters may dip slightly below the baseline, while H stands flat on it.
        EXPECT_EQ(h_ink.bottom(), r.baseline) << ligatures;
    }
}

TEST(FontTtf, KernsPairsWhenLaidOutGlyphByGlyph) {
    REQUIRE_DEJAVU(face);
    Font font({face}, 32);
    // Turning ligatures off selects the glyph-by-glyph path, where the width can be rebuilt from
    // the face's own advances and kerning.
    font.set_ligatures(false);
    EXPECT_LT(font.measure("AV").width, face->advance(U'A', 32) + face->advance(U'V', 32));
    // The sum must match exactly, kerning included. Together with the check above it shows that
    // the kerning for A and V is negative.
    EXPECT_EQ(font.measure("AV").width,
              face->advance(U'A', 32) + face->advance(U'V', 32) + face->kerning(U'A', U'V', 32));
}

TEST(FontTtf, ShapedAndGlyphByGlyphRunsAgree) {
    REQUIRE_DEJAVU(face);
    if (!face->can_shape()) GTEST_SKIP() << "SDL2_ttf built without HarfBuzz";
    Font font({face}, 32);
    for (const char* text : {"Hello", "jump", "Wavy Tomato"}) {
        const int shaped = font.measure(text, 32, true).width, plain = font.measure(text, 32, false).width;
        // The two paths may round glyph positions differently, so widths may differ by 2 px and
        // the first ink by 1. The baseline has no such leeway, since text would jump vertically
        // when the setting changes.
        EXPECT_NEAR(shaped, plain, 2) << text;
        const RasterText a = font.rasterize(text, {.size = 32}),
                         b = font.rasterize(text, {.size = 32, .ligatures = false});
        // Measured from origin_x and not from the image edge, so a different left margin does not
        // count as a shift of the ink.
        EXPECT_NEAR(a.image.used_rect().x - a.origin_x, b.image.used_rect().x - b.origin_x, 1) << text;
        EXPECT_EQ(a.baseline, b.baseline) << text;
    }
}

TEST(FontTtf, LigaturesFormOnlyWhereAllowed) {
    REQUIRE_DEJAVU(face);
    if (!face->can_shape()) GTEST_SKIP() << "SDL2_ttf built without HarfBuzz";
    Font font({face}, 32);
    // The default style allows ligatures, so these two images differ by that one setting.
    const Image liga = font.rasterize("fi").image, plain = font.rasterize("fi", {.ligatures = false}).image;
    EXPECT_NE(liga, plain) << "DejaVu Sans joins f and i";
    // Without a ligature in the text both paths draw the same pixels.
    EXPECT_EQ(font.rasterize("st").image, font.rasterize("st", {.ligatures = false}).image);
    // A font that switched ligatures off ignores a style that allows them.
    font.set_ligatures(false);
    // Both the font and the style have to allow ligatures, and either one can forbid them. The
    // image must equal the plain one pixel for pixel.
    EXPECT_EQ(font.rasterize("fi", {.ligatures = true}).image, plain);
}

TEST(FontTtf, OutlineSurroundsTheFillEvenly) {
    REQUIRE_DEJAVU(face);
    Font font({face}, 32);
    for (bool ligatures : {true, false}) {
        const int o = 3;
        const TextMetrics m = font.measure("Hello", 32, ligatures);
        const TextStyle fill_only{
            .size = 32, .outline_size = o, .outline_color = Color::TRANSPARENT, .ligatures = ligatures};
        const TextStyle line_only{.size = 32, .color = Color::TRANSPARENT, .outline_size = o, .ligatures = ligatures};
        // One image has its outline transparent and the other its fill, but both reserve the same
        // 3 px margin. They therefore share one coordinate system and their ink rectangles can be
        // compared directly.
        const RasterText f = font.rasterize("Hello", fill_only), l = font.rasterize("Hello", line_only);
        EXPECT_EQ(f.image.width(), m.width + 2 * o) << ligatures;
        EXPECT_EQ(f.image.height(), m.height + 2 * o) << ligatures;
        const PixelRect fi = f.image.used_rect(), li = l.image.used_rect();
        // The outline's box should extend the fill's by 3 px on each side. One pixel is allowed
        // for soft edges.
        EXPECT_NEAR(li.x, fi.x - o, 1) << ligatures;
        EXPECT_NEAR(li.y, fi.y - o, 1) << ligatures;
        EXPECT_NEAR(li.right(), fi.right() + o, 1) << ligatures;
        EXPECT_NEAR(li.bottom(), fi.bottom() + o, 1) << ligatures;
    }
}

TEST(FontTtf, MissingOrBrokenFilesOpenNothingAndAreNotRetried) {
    LogCapture log;
    // The process id in the name keeps test runs at the same time from deleting each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("fw_font_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto junk = dir / "junk.ttf";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the cache tries to open the file.
    std::ofstream(junk) << "not a font";

    fw::TtfFontCache cache;
    EXPECT_EQ(cache.open(dir / "none.ttf"), nullptr);
    EXPECT_EQ(cache.open(junk), nullptr);
    // One warning for each failed open, first the missing file and then the unreadable one. Fatal
    // on a mismatch because the next line indexes the second entry.
    ASSERT_EQ(log.warnings.size(), 2u);
    EXPECT_NE(log.warnings[1].find("junk.ttf"), std::string::npos);
    EXPECT_EQ(cache.open(junk), nullptr);
    // The count has not moved, so the failure was remembered: asking again returns null without
    // another warning. Successful opens are remembered too, and give back the same face object.
    EXPECT_EQ(log.warnings.size(), 2u);
    if (std::filesystem::exists(DEJAVU)) {
        auto a = cache.open(DEJAVU);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(cache.open(DEJAVU), a);
    }
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- fallback chain

TEST(FontFallback, EachCharacterComesFromTheFirstFaceThatHasIt) {
    REQUIRE_DEJAVU(face);
    // The built-in face first: it has ASCII but no Cyrillic.
    Font font({std::make_shared<fw::BuiltinFontSource>(), face}, 20);
    // source_for returns an index into the chain, in the order in which the faces were given: 0 is
    // the built-in face and 1 is DejaVu.
    EXPECT_EQ(font.source_for(U'A'), 0u);
    EXPECT_EQ(font.source_for(U'\u0416'), 1u);
    EXPECT_TRUE(font.has_glyph(U'\u0416'));

    const std::string text = "A\xD0\x96";  // "AЖ"
    const int a = fw::BuiltinFontSource().advance(U'A', 20), zhe = face->advance(U'\u0416', 20);
    const RasterText r = font.rasterize(text);
    // Each character takes its advance from the face that draws it, with nothing added or taken
    // away where the face changes.
    EXPECT_EQ(r.metrics.width, a + zhe);
    // Ink from DejaVu appears right of the pixel glyph, and it is antialiased.
    const Image right = r.image.get_region({a, 0, zhe, r.image.height()});
    EXPECT_FALSE(right.used_rect().is_empty());
    int partial = 0;
    // Counts alpha values other than 0 and 255. The pixel face has none of those, so finding some
    // proves that this part was drawn by DejaVu.
    for (int y = 0; y < right.height(); ++y)
        for (int x = 0; x < right.width(); ++x) partial += right.get_rgba8(x, y).a % 255 != 0 ? 1 : 0;
    EXPECT_GT(partial, 0);

    // Nobody has CJK here: it is drawn as the first replacement glyph of the
    // chain, DejaVu's own, not the built-in box.
    Font dejavu({face}, 20);
    EXPECT_FALSE(dejavu.has_glyph(U'\u4E00'));
    // A character that no face has is assigned to index 0, so the result does not say whether it
    // is covered; has_glyph is the call for that.
    EXPECT_EQ(dejavu.source_for(U'\u4E00'), 0u);
    EXPECT_EQ(dejavu.rasterize("\xE4\xB8\x80").image, dejavu.rasterize("\xEF\xBF\xBD").image);
    // A font given no sources still has the built-in face, so this image is the pixel box that
    // must not be used while DejaVu comes first.
    EXPECT_NE(dejavu.rasterize("\xE4\xB8\x80").image, Font({}, 20).rasterize("\xEF\xBF\xBD").image);
}

TEST(FontFallback, AddedFallbacksGoBeforeTheBuiltInFace) {
    REQUIRE_DEJAVU(face);
    Font font;
    EXPECT_EQ(font.source_for(U'\u0416'), 0u);  // only the built-in face: its box
    font.add_fallback(face);
    ASSERT_EQ(font.chain().size(), 2u);
    EXPECT_EQ(font.chain()[0], face);
    // Index 0 before and after, but for different reasons: at first it is the fallback for an
    // uncovered character, now it is DejaVu, which really has the glyph and stands ahead of the
    // built-in face.
    EXPECT_EQ(font.source_for(U'\u0416'), 0u);
    EXPECT_EQ(font.chain().back()->name(), "builtin");
}

// ---------------------------------------------------------------- discovery

TEST(FontDiscovery, SettingThenEnvironmentThenKnownPaths) {
    LogCapture log;
    const auto dir = std::filesystem::temp_directory_path() / ("fw_font_find_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string set = (dir / "set.ttf").string(), env = (dir / "env.ttf").string(),
                      known = (dir / "known.ttf").string(), gone = (dir / "gone.ttf").string();
    // The content is no valid font, and the search still has to return these paths: finding a file
    // is separate from opening it.
    for (const auto& p : {set, env, known}) std::ofstream(p) << "x";

    struct Case {
        std::string override_path, env_path;
        std::vector<std::filesystem::path> candidates;
        std::optional<std::filesystem::path> want;
        // A path that was set but is unusable earns a warning; an empty one or a known location
        // that does not exist is passed over quietly. So the case with three missing entries
        // before the hit counts 2, not 3.
        size_t warnings;
    };
    const Case cases[] = {
        {set, env, {known}, set, 0},       {"", env, {known}, env, 0},
        {gone, env, {known}, env, 1},      {gone, gone, {gone, known}, known, 2},
        {"", "", {gone}, std::nullopt, 0}, {dir.string(), "", {}, std::nullopt, 1},  // a folder is not a font
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count belongs to this search alone.
        log.warnings.clear();
        EXPECT_EQ(fw::find_font_file({c.override_path, c.env_path, c.candidates}), c.want) << c.override_path;
        EXPECT_EQ(log.warnings.size(), c.warnings) << c.override_path;
    }
    std::filesystem::remove_all(dir);
}

TEST(FontDiscovery, NoFileFoundStillGivesAFontThatDraws) {
    LogCapture log;
    fw::TtfFontCache cache;
    const Font font = fw::load_system_font(cache, {"", "", {}}, 16);
    EXPECT_EQ(font.chain().size(), 1u);
    // Empty paths draw no warning from the search itself, as the cases above show, so this one is
    // about there being no system font at all. The font then has just the built-in face and still
    // draws.
    EXPECT_EQ(log.warnings.size(), 1u);
    EXPECT_FALSE(font.rasterize("Still drawn").image.used_rect().is_empty());
    if (std::filesystem::exists(DEJAVU)) {
        const Font found = fw::load_system_font(cache, fw::font_search_from_env(DEJAVU));
        // The face that was found plus the built-in one behind it. A face from a file reports the
        // path as its name, which shows the order.
        EXPECT_EQ(found.chain().size(), 2u);
        EXPECT_EQ(found.chain()[0]->name(), DEJAVU);
    }
}

}  // namespace
