#include "engine/render/builtin_font.hpp"

#include <algorithm>
#include <vector>

#include "engine/render/utf8.hpp"

namespace fw {

namespace {

const builtin_font::Glyph& glyph_or_box(char32_t cp) {
    const builtin_font::Glyph* glyph = builtin_font::find_glyph(cp);
    return glyph != nullptr ? *glyph : *builtin_font::find_glyph(REPLACEMENT_CHARACTER);
}

constexpr int INK_COLUMNS = 5;

}  // namespace

int BuiltinFontSource::scale_for(int size) {
    return std::max(1, (size + 5) / 10);
}

bool BuiltinFontSource::has_glyph(char32_t cp) {
    return builtin_font::find_glyph(cp) != nullptr;
}

FaceMetrics BuiltinFontSource::metrics(int size) {
    const int s = scale_for(size);
    return {ASCENT * s, DESCENT * s};
}

int BuiltinFontSource::advance(char32_t, int size) {
    return ADVANCE * scale_for(size);
}

GlyphMask BuiltinFontSource::render_glyph(char32_t cp, int size, int outline) {
    const builtin_font::Glyph& glyph = glyph_or_box(cp);
    const int s = scale_for(size);
    const int o = std::max(0, outline);
    const int w = INK_COLUMNS * s + 2 * o;
    const int h = (ASCENT + DESCENT) * s + 2 * o;
    // The glyph's rows start one row below the top of the cell (headroom).
    const int top = (ASCENT - 7) * s + o;

    std::vector<char> ink(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < builtin_font::ROWS; ++r) {
        for (int c = 0; c < INK_COLUMNS; ++c) {
            if ((glyph.rows[r] & (1 << (INK_COLUMNS - 1 - c))) == 0) continue;
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) ink[static_cast<size_t>(top + r * s + y) * w + o + c * s + x] = 1;
        }
    }

    Image mask = Image::create(w, h);
    const Rgba8 white{255, 255, 255, 255};
    // The outline is the ink grown by a disc of radius o; comparing with
    // o * o + o instead of o * o keeps small discs round rather than
    // diamond-shaped (a 1-pixel outline takes all eight neighbours).
    const int reach = o * o + o;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool on = ink[static_cast<size_t>(y) * w + x] != 0;
            for (int dy = -o; dy <= o && !on; ++dy) {
                for (int dx = -o; dx <= o && !on; ++dx) {
                    if (dx * dx + dy * dy > reach) continue;
                    const int sx = x + dx, sy = y + dy;
                    on = sx >= 0 && sy >= 0 && sx < w && sy < h && ink[static_cast<size_t>(sy) * w + sx] != 0;
                }
            }
            if (on) mask.set_rgba8(x, y, white);
        }
    }
    return {std::move(mask), o, ASCENT * s + o};
}

}  // namespace fw
