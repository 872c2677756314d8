#pragma once
// The built-in pixel face: 5 x 7 glyphs of our own design (with a two-row
// descender) for ASCII 32 to 126, scaled by whole factors, so that text draws
// crisp at any size with no font file at all. Every other code point is drawn
// as the replacement box of U+FFFD.

#include "engine/render/font.hpp"

namespace fw {

class BuiltinFontSource final : public FontSource {
public:
    // Cell of one glyph in font units: 5 columns of ink and one of spacing;
    // one row of headroom, 7 rows down to the baseline and 2 below.
    static constexpr int ADVANCE = 6;
    static constexpr int ASCENT = 8;
    static constexpr int DESCENT = 2;

    // The whole factor used at a pixel size (size / 10 rounded, at least 1),
    // so that a size of 16 gives a 20-pixel line.
    static int scale_for(int size);

    std::string name() const override { return "builtin"; }
    bool has_glyph(char32_t cp) override;
    FaceMetrics metrics(int size) override;
    int advance(char32_t cp, int size) override;
    int kerning(char32_t, char32_t, int) override { return 0; }
    GlyphMask render_glyph(char32_t cp, int size, int outline) override;
};

namespace builtin_font {

// Rows of one glyph as bit masks, bit 4 the leftmost column; row 0 is the top
// of the capitals, row 6 sits on the baseline, rows 7 and 8 are below it.
inline constexpr int ROWS = 9;
struct Glyph {
    char32_t cp = 0;
    unsigned char rows[ROWS] = {};
};

// nullptr for a code point the face lacks.
const Glyph* find_glyph(char32_t cp);

}  // namespace builtin_font

}  // namespace fw
