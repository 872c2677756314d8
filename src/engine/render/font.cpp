/*
 * Turns one line of UTF-8 text into metrics or a composited image. measure and rasterize both go
 * through lay_out, which decodes the text, groups it into runs by chain source and advances a pen;
 * rasterize also has it render glyph masks. From the ink of those masks rasterize works out the
 * image bounds, then paints shadow, outline and fill in that order, each through its own Coverage
 * layer. The constructors leave the built-in face at the end of the chain, so the code here can
 * count on a chain that is not empty.
 */
#include "engine/render/font.hpp"

#include <algorithm>
#include <utility>

#include "engine/render/builtin_font.hpp"
#include "engine/render/utf8.hpp"

namespace fw {

// Defaults for sources without shaping. lay_out calls the shaped functions only after can_shape
// returns true, so a source that overrides can_shape has to override both of these as well, or its
// runs take no width and show no ink.
int FontSource::shaped_width(std::u32string_view, int) {
    return 0;
}
GlyphMask FontSource::render_shaped(std::u32string_view, int, int) {
    return {};
}

namespace {

constexpr size_t NONE = static_cast<size_t>(-1);

// Covers 0x00-0x1F, DEL and 0x80-0x9F. 0xA0, the no-break space, is kept as text.
bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// An empty rectangle is left out rather than merged by position; otherwise the blank mask of a
// space would stretch the bounds.
PixelRect united(const PixelRect& a, const PixelRect& b) {
    if (a.is_empty()) return b;
    if (b.is_empty()) return a;
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// One layer of the text (fill, outline or shadow) as coverage, in image pixels.
class Coverage {
public:
    Coverage(int w, int h) : _w(w), _h(h), _a(static_cast<size_t>(w) * h, 0) {}

    // Coverage is the maximum of the glyphs', not their sum, so that the
    // antialiased edges of neighbouring glyphs (or of their outlines) do not
    // darken where they overlap.
    void add(const Image& mask, int left, int top) {
        for (int y = 0; y < mask.height(); ++y) {
            const int iy = top + y;
            // Mask pixels that fall outside the layer are dropped, so a glyph may hang over any
            // edge.
            if (iy < 0 || iy >= _h) continue;
            for (int x = 0; x < mask.width(); ++x) {
                const int ix = left + x;
                if (ix < 0 || ix >= _w) continue;
                uint8_t& c = _a[static_cast<size_t>(iy) * _w + ix];
                c = std::max(c, mask.data()[(static_cast<size_t>(y) * mask.width() + x) * 4 + 3]);
            }
        }
    }

    // Draws the layer in colour over image ("over", straight alpha).
    void paint(Image& image, const Color& color) const {
        const Color c = color.clamped();
        for (int y = 0; y < _h; ++y) {
            for (int x = 0; x < _w; ++x) {
                const uint8_t cov = _a[static_cast<size_t>(y) * _w + x];
                if (cov == 0) continue;
                // Coverage scales the colour's alpha: an opaque colour at coverage 128 gives sa of
                // about 0.5, and over an opaque pixel the two colours then mix half and half with
                // oa 1.
                const double sa = c.a * cov / 255.0;
                const Color d = image.get_pixel(x, y);
                const double oa = sa + d.a * (1.0 - sa);
                // Happens when a fully transparent colour meets a transparent pixel; going on
                // would divide by zero.
                if (oa <= 0.0) continue;
                const double k = d.a * (1.0 - sa);
                image.set_pixel(x, y,
                                {(c.r * sa + d.r * k) / oa, (c.g * sa + d.g * k) / oa, (c.b * sa + d.b * k) / oa, oa});
            }
        }
    }

private:
    int _w = 0;
    int _h = 0;
    std::vector<uint8_t> _a;
};

}  // namespace

// What one lay_out call produces. When only measuring, both piece lists stay empty; outline also
// stays empty for outline size 0.
struct Font::Layout {
    struct Piece {
        GlyphMask glyph;
        int pen_x = 0;
        // The ink in pen space (pen start at x 0, baseline at y 0).
        PixelRect ink() const {
            // Moves the used part of the mask from mask pixels to pen space: ink at x 1 in a mask
            // with origin_x 3, placed at pen 10, starts at x 8.
            PixelRect r = glyph.mask.used_rect();
            return {r.x + pen_x - glyph.origin_x, r.y - glyph.baseline, r.w, r.h};
        }
        // left and top place the whole mask, blank margin included, which is what Coverage::add
        // expects; ink is for the bounds.
        int left() const { return pen_x - glyph.origin_x; }
        int top() const { return -glyph.baseline; }
    };
    std::vector<Piece> fill;
    std::vector<Piece> outline;
    TextMetrics metrics;
};

Font::Font() : Font(std::vector<std::shared_ptr<FontSource>>{}) {}

Font::Font(std::vector<std::shared_ptr<FontSource>> chain, int size) {
    for (auto& source : chain)
        if (source) _chain.push_back(std::move(source));
    _chain.push_back(std::make_shared<BuiltinFontSource>());
    set_size(size);
}

void Font::add_fallback(std::shared_ptr<FontSource> source) {
    // Goes in just before the built-in face, so fallbacks added earlier keep precedence over later
    // ones.
    if (source) _chain.insert(_chain.end() - 1, std::move(source));
}

void Font::set_size(int size) {
    _size = std::max(1, size);
}

bool Font::has_glyph(char32_t cp) const {
    return std::any_of(_chain.begin(), _chain.end(), [cp](const auto& s) { return s->has_glyph(cp); });
}

size_t Font::source_for(char32_t cp) const {
    for (size_t i = 0; i < _chain.size(); ++i)
        if (_chain[i]->has_glyph(cp)) return i;
    for (size_t i = 0; i < _chain.size(); ++i)
        if (_chain[i]->has_glyph(REPLACEMENT_CHARACTER)) return i;
    return _chain.size() - 1;  // the built-in face draws its box for anything
}

// outline selects the work: below 0 measures only, 0 renders the fill, above 0 renders fill and
// outline masks. Callers resolve size to a positive number first.
Font::Layout Font::lay_out(std::string_view utf8, int size, bool ligatures, int outline) const {
    Layout out;
    // The first source sets the minimum line height, so empty text still gets a height and a line
    // drawn wholly by fallbacks does not shrink.
    const FaceMetrics first = _chain.front()->metrics(size);
    int ascent = first.ascent, descent = first.descent;

    // Runs of consecutive code points drawn by the same source, as ranges of
    // the decoded text. Both buffers are per thread and keep their capacity,
    // so measuring text allocates nothing once warm.
    struct Run {
        size_t source;
        size_t begin;
        size_t end;
    };
    thread_local std::u32string cps;
    thread_local std::vector<Run> runs;
    decode_utf8_into(utf8, cps);
    runs.clear();
    size_t kept = 0;
    for (char32_t cp : cps) {
        // Skipped before runs are formed, so a control character does not split a run: the letters
        // around a tab are still kerned or shaped together.
        if (is_control(cp)) continue;
        size_t src = NONE;
        // source_for would not tell whether cp itself was found, and a missing cp has to be
        // replaced before its source is asked to draw it.
        for (size_t i = 0; i < _chain.size() && src == NONE; ++i)
            if (_chain[i]->has_glyph(cp)) src = i;
        if (src == NONE) {
            cp = REPLACEMENT_CHARACTER;
            src = source_for(cp);
        }
        // Kept code points are packed to the front; reading stays ahead of writing.
        cps[kept] = cp;
        // Two code points from source 0 followed by one from source 2 give the runs {0, 0, 2} and
        // {2, 2, 3}; end is exclusive.
        if (runs.empty() || runs.back().source != src) runs.push_back({src, kept, kept});
        runs.back().end = ++kept;
    }

    const bool draw = outline >= 0;
    int pen = 0;
    for (const Run& r : runs) {
        const std::u32string_view run(cps.data() + r.begin, r.end - r.begin);
        FontSource& src = *_chain[r.source];
        const FaceMetrics m = src.metrics(size);
        ascent = std::max(ascent, m.ascent);
        descent = std::max(descent, m.descent);
        if (ligatures && run.size() > 1 && src.can_shape()) {
            if (draw) {
                out.fill.push_back({src.render_shaped(run, size, 0), pen});
                if (outline > 0) out.outline.push_back({src.render_shaped(run, size, outline), pen});
            }
            pen += src.shaped_width(run, size);
            continue;
        }
        // Starts over for each run, so kerning is not asked for across two sources.
        char32_t prev = 0;
        for (char32_t cp : run) {
            // Kerning moves the pen before the glyph is placed: after an advance of 10, a kerning
            // of -2 puts the next glyph at 8.
            if (prev != 0) pen += src.kerning(prev, cp, size);
            if (draw) {
                out.fill.push_back({src.render_glyph(cp, size, 0), pen});
                if (outline > 0) out.outline.push_back({src.render_glyph(cp, size, outline), pen});
            }
            pen += src.advance(cp, size);
            prev = cp;
        }
    }
    out.metrics = {std::max(0, pen), ascent + descent, ascent, descent};
    return out;
}

TextMetrics Font::measure(std::string_view utf8, int size, bool ligatures) const {
    return lay_out(utf8, size > 0 ? size : _size, ligatures && _ligatures, -1).metrics;
}

RasterText Font::rasterize(std::string_view utf8, const TextStyle& style) const {
    const int size = style.size > 0 ? style.size : _size;
    const int o = std::max(0, style.outline_size);
    const Layout layout = lay_out(utf8, size, style.ligatures && _ligatures, o);
    const TextMetrics& m = layout.metrics;
    // The outline masks already include the fill, so they alone give the shape of the shadow.
    const std::vector<Layout::Piece>& silhouette = o > 0 ? layout.outline : layout.fill;
    const bool shadow = (style.shadow_x != 0 || style.shadow_y != 0) && style.shadow_color.a > 0.0;

    // Pen space: the pen starts at x 0 on the baseline y 0. The image holds
    // the line box grown by the outline, all ink (which may overhang the
    // advance) and the shadow.
    PixelRect bounds{-o, -m.ascent - o, m.width + 2 * o, m.height + 2 * o};
    // Text without advance gets no line box. If it has no ink either, the bounds stay empty and
    // the result carries metrics but no pixels.
    if (m.width == 0) bounds = {};
    for (const auto& p : layout.fill) bounds = united(bounds, p.ink());
    for (const auto& p : layout.outline) bounds = united(bounds, p.ink());
    if (shadow) {
        for (const auto& p : silhouette) {
            PixelRect r = p.ink();
            r.x += style.shadow_x;
            r.y += style.shadow_y;
            bounds = united(bounds, r);
        }
    }

    RasterText out;
    out.metrics = m;
    out.origin_x = -bounds.x;
    out.baseline = bounds.is_empty() ? m.ascent : -bounds.y;
    if (bounds.is_empty()) return out;
    out.image = Image::create(bounds.w, bounds.h);

    const int ox = out.origin_x, oy = out.baseline;
    auto paint = [&](const std::vector<Layout::Piece>& pieces, int dx, int dy, const Color& color) {
        // A fresh layer per call merges the glyphs before colour is applied, so a translucent
        // colour is not laid down twice where they overlap.
        Coverage layer(bounds.w, bounds.h);
        for (const auto& p : pieces) layer.add(p.glyph.mask, p.left() + ox + dx, p.top() + oy + dy);
        layer.paint(out.image, color);
    };
    if (shadow) paint(silhouette, style.shadow_x, style.shadow_y, style.shadow_color);
    if (o > 0) paint(layout.outline, 0, 0, style.outline_color);
    paint(layout.fill, 0, 0, style.color);
    return out;
}

}  // namespace fw
