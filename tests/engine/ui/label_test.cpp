/*
 * Checks how text is wrapped, trimmed, measured, translated and drawn. The first tests call
 * wrap_text() and trim_text() directly; the later ones go through Label, which combines them with
 * theme constants, a line limit and translations from its UiContext. Limits are measured from
 * sample strings instead of being written as pixel counts, so the expectations do not depend on
 * particular glyph widths. The last test renders a label's draw list to a small image and looks
 * for coloured pixels.
 */
#include "engine/ui/label.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/render_test_util.hpp"
#include "engine/text/translations.hpp"
#include "engine/ui/ui_context.hpp"

namespace fw {
namespace {

struct LabelFixture : ::testing::Test {
    Font font;
    // Must match the size a Label uses by default, because the tests compare w() with sizes that
    // labels report.
    int fs = 16;
    double w(std::string_view s) const { return measure_width(font, s, TextStyle{fs}); }
};

TEST_F(LabelFixture, WrapModesAtAWidth) {
    // Exactly as wide as the two words, so the cases also show that a line equal to the limit
    // still fits.
    double width = w("alpha beta");
    struct Case {
        std::string text;
        AutowrapMode mode;
        std::vector<std::string> want;
    };
    const std::string long_word = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop";
    // The space at a break is dropped, while an empty line between two newlines is kept as an
    // empty string.
    std::vector<Case> cases = {
        {"alpha beta gamma", AutowrapMode::WORD, {"alpha beta", "gamma"}},
        {"alpha\n\nbeta", AutowrapMode::WORD, {"alpha", "", "beta"}},
        {"alpha beta gamma", AutowrapMode::OFF, {"alpha beta gamma"}},
        {"x " + long_word, AutowrapMode::WORD, {"x", long_word}},  // the long word overflows
    };
    for (const Case& k : cases) EXPECT_EQ(wrap_text(font, fs, k.text, width, k.mode), k.want) << k.text;

    // WORD_SMART breaks the long word into pieces that each fit.
    auto pieces = wrap_text(font, fs, "x " + long_word, width, AutowrapMode::WORD_SMART);
    // At least "x" and two pieces of the long word; an assertion, because the indexing below needs
    // them.
    ASSERT_GT(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], "x");
    std::string joined;
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_LE(w(pieces[i]), width);
        EXPECT_FALSE(pieces[i].empty());
        joined += pieces[i];
    }
    // Joining the pieces gives the word back, so breaking neither loses letters nor adds hyphens.
    EXPECT_EQ(joined, long_word);
}

TEST_F(LabelFixture, EllipsisAndCharTrimFitTheWidth) {
    std::string text = "a rather long line of text";
    double width = w("a rather lo");
    std::string ell = trim_text(font, fs, text, width, true);
    // The ellipsis counts towards the width, so fewer letters remain than in the plain cut below.
    EXPECT_LE(w(ell), width);
    EXPECT_TRUE(ell.ends_with("...") || ell.ends_with("\u2026")) << ell;
    EXPECT_TRUE(text.starts_with(ell.substr(0, 3)));
    std::string cut = trim_text(font, fs, text, width, false);
    EXPECT_EQ(cut, "a rather lo");
    EXPECT_EQ(trim_text(font, fs, "short", 1000, true), "short");
    // With no room even for the ellipsis, the result is empty instead of overflowing.
    EXPECT_EQ(trim_text(font, fs, text, 0, true), "");
}

TEST_F(LabelFixture, MinimumSizeLineLimitAndEllipsisOnTheLastLine) {
    UiContext ctx;
    Label l("alpha beta alpha beta");
    l.set_context(&ctx);
    int lh = l.line_height();
    ASSERT_GT(lh, 0);
    // The measured width is rounded up to a whole pixel, so the text still fits at its minimum
    // size.
    EXPECT_EQ(l.combined_minimum_size(), Vec2(std::ceil(w("alpha beta alpha beta")), lh));

    l.set_autowrap_mode(AutowrapMode::WORD_SMART);
    l.set_size({w("alpha beta"), 0});
    EXPECT_EQ(l.line_count(), 2);
    EXPECT_EQ(l.combined_minimum_size(), Vec2(0, 2 * lh));  // wrapping needs no width
    l.add_theme_constant_override("line_spacing", 3);
    // Spacing goes only between lines: two lines have one gap, and the single visible line further
    // down has none.
    EXPECT_EQ(l.combined_minimum_size().y, 2 * lh + 3);

    l.set_max_lines_visible(1);
    l.set_text_overrun_behavior(OverrunBehavior::TRIM_ELLIPSIS);
    auto lines = l.visible_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("...") || lines[0].ends_with("\u2026")) << lines[0];
    EXPECT_LE(w(lines[0]), w("alpha beta"));
    EXPECT_EQ(l.combined_minimum_size().y, lh);

    Label single("one long line that is trimmed");
    single.set_text_overrun_behavior(OverrunBehavior::TRIM_CHAR);
    // A label that may trim its text asks for no width, so a container can make it narrower than
    // its text.
    EXPECT_EQ(single.combined_minimum_size().x, 0);
    EXPECT_EQ(Label().combined_minimum_size().y, single.line_height());  // empty text keeps a line
}

TEST_F(LabelFixture, TranslatesKeysWhenAutoTranslateIsOn) {
    // Declared before the context that points to it, so that it is destroyed after it.
    Translations tr;
    tr.add_table("en", Var::dict({{"UI_PLAY", Var("Play")}}));
    UiContext ctx(&tr);
    Label l("UI_PLAY");
    l.set_context(&ctx);
    EXPECT_EQ(l.display_text(), "Play");
    l.set_uppercase(true);
    // Uppercase applies after the lookup; applied to the result "Play", it gives "PLAY".
    EXPECT_EQ(l.display_text(), "PLAY");
    l.set_auto_translate(false);
    EXPECT_EQ(l.display_text(), "UI_PLAY");
    Label free_text("no key here");
    free_text.set_context(&ctx);
    // Text without an entry in the table is shown as it is.
    EXPECT_EQ(free_text.display_text(), "no key here");
}

TEST_F(LabelFixture, DrawsAlignedTextWithShadow) {
    UiContext ctx;
    auto renderer = test::headless(64, 32);
    auto draw = [&](Label& l) {
        // The list is rebuilt before rendering so that the image shows the changes made since the
        // last draw.
        l.update_draw_list();
        return test::render_list(*renderer, l.draw_list());
    };
    // Returns the first column holding a pixel near the wanted colour, or the last one when
    // rightmost is set; -1 means there is none.
    auto ink_x = [](const Image& img, bool rightmost, Rgba8 want) {
        int found = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (test::pixel_near(img, x, y, want, 40)) {
                    if (found < 0 || rightmost) found = x;
                    // One match settles a column; this leaves only the loop over y.
                    break;
                }
        return found;
    };
    Label l("II");
    l.set_context(&ctx);
    l.set_size({64, 32});
    l.add_theme_color_override("font_color", Color::WHITE);
    Image left = draw(l);
    l.set_horizontal_alignment(HAlign::RIGHT);
    Image right = draw(l);
    int lx = ink_x(left, false, {255, 255, 255, 255});
    int rx = ink_x(right, true, {255, 255, 255, 255});
    // Rules out -1, which the upper bound alone would accept.
    EXPECT_GE(lx, 0);
    EXPECT_LE(lx, 4);
    EXPECT_GE(rx, 58);

    l.add_theme_color_override("font_shadow_color", {1, 0, 0, 1});
    l.add_theme_constant_override("shadow_offset_x", 1);
    l.add_theme_constant_override("shadow_offset_y", 1);
    Image shadowed = draw(l);
    // The shadow peeks out right of the rightmost ink.
    EXPECT_EQ(ink_x(shadowed, true, {255, 0, 0, 255}), ink_x(shadowed, true, {255, 255, 255, 255}) + 1);
}

}  // namespace
}  // namespace fw
