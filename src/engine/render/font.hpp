#pragma once
// Fonts: text turned into measurements and RGBA8 images.
//
// A FontSource is one typeface that can draw at any pixel size (a TTF file
// through the SDL backend, or the built-in pixel face). A Font is an ordered
// fallback chain of sources at a pixel size: each code point is drawn by the
// first source in the chain that has it, and the built-in face always closes
// the chain, so text draws even when no font file was found. A code point no
// source has is drawn as U+FFFD by the first source that has that (the
// built-in face always does, as a box).
//
// The output is image-based so that any renderer can draw it as a textured
// quad and cache it per string, size, colour and outline. Text is one line:
// control characters (line breaks, tabs) draw nothing and take no room.
//
// Not thread-safe: sources cache glyphs as they draw.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

namespace fw {

// One glyph or run as coverage: white pixels whose alpha is the ink. The pen
// starts at (origin_x, baseline) inside the mask.
struct GlyphMask {
    Image mask;
    int origin_x = 0;
    int baseline = 0;
};

// Line metrics of a face at one size, in pixels; descent counts downward
// from the baseline, so ascent + descent is the line height.
struct FaceMetrics {
    int ascent = 0;
    int descent = 0;
};

class FontSource {
public:
    virtual ~FontSource() = default;

    // For warnings and debugging (the file path of a TTF face).
    virtual std::string name() const = 0;
    virtual bool has_glyph(char32_t cp) = 0;
    virtual FaceMetrics metrics(int size) = 0;
    // Pen advance of one glyph, without kerning.
    virtual int advance(char32_t cp, int size) = 0;
    // Adjustment between two glyphs of this source drawn side by side.
    virtual int kerning(char32_t left, char32_t right, int size) = 0;
    // One glyph; outline > 0 gives its silhouette grown by that many pixels
    // (fill included), which the font draws under the fill.
    virtual GlyphMask render_glyph(char32_t cp, int size, int outline) = 0;

    // Sources with a shaping engine can draw a run as a whole, which is where
    // ligatures and contextual forms come from. Without one, runs are drawn
    // glyph by glyph, which also is how ligatures are switched off.
    virtual bool can_shape() const { return false; }
    virtual int shaped_width(std::u32string_view run, int size);
    virtual GlyphMask render_shaped(std::u32string_view run, int size, int outline);
};

struct TextMetrics {
    int width = 0;    // pen advance of the whole text
    int height = 0;   // ascent + descent
    int ascent = 0;   // pixels above the baseline
    int descent = 0;  // pixels below the baseline

    bool operator==(const TextMetrics&) const = default;
};

// Colours are clamped to [0, 1] in the image; an over-bright tint is the
// renderer's modulation of the cached image, not part of it.
struct TextStyle {
    int size = 0;  // pixel size; 0 takes the font's own size
    Color color = Color::WHITE;
    int outline_size = 0;
    Color outline_color = Color::BLACK;
    // A copy of the text's silhouette (outline included) under it, moved by
    // this many pixels; drawn when the offset is not (0, 0) and the colour is
    // not fully transparent.
    int shadow_x = 0;
    int shadow_y = 0;
    Color shadow_color = Color::TRANSPARENT;
    // Off forces glyph-by-glyph drawing even on a font that allows ligatures.
    bool ligatures = true;
};

// Draw the image with its top-left corner at (pen_x - origin_x,
// baseline_y - baseline) to put the text's pen start on (pen_x, baseline_y).
// Without outline, shadow or overhanging ink the image is exactly
// metrics.width by metrics.height, with origin_x 0 and baseline the ascent.
struct RasterText {
    Image image;
    int origin_x = 0;
    int baseline = 0;
    TextMetrics metrics;
};

class Font {
public:
    static constexpr int DEFAULT_SIZE = 16;

    // The built-in face alone.
    Font();
    // Sources are shared: one display face can be a font of its own and the
    // fallback of another. Null entries are skipped.
    explicit Font(std::vector<std::shared_ptr<FontSource>> chain, int size = DEFAULT_SIZE);

    void add_fallback(std::shared_ptr<FontSource> source);
    // The sources in order, the built-in face last.
    const std::vector<std::shared_ptr<FontSource>>& chain() const { return _chain; }

    int size() const { return _size; }
    void set_size(int size);
    // Whether this font may use ligatures at all (a display face can switch
    // them off for good); TextStyle::ligatures can only switch them off too.
    bool ligatures() const { return _ligatures; }
    void set_ligatures(bool on) { _ligatures = on; }

    // True when a source of the chain really has the glyph (the replacement
    // box of the built-in face does not count).
    bool has_glyph(char32_t cp) const;
    // The chain index of the source that draws cp.
    size_t source_for(char32_t cp) const;

    TextMetrics measure(std::string_view utf8) const { return measure(utf8, _size, true); }
    TextMetrics measure(std::string_view utf8, int size, bool ligatures = true) const;
    RasterText rasterize(std::string_view utf8, const TextStyle& style = {}) const;

private:
    struct Layout;
    Layout lay_out(std::string_view utf8, int size, bool ligatures, int outline) const;

    std::vector<std::shared_ptr<FontSource>> _chain;  // built-in face last
    int _size = DEFAULT_SIZE;
    bool _ligatures = true;
};

}  // namespace fw
