#pragma once
// Text drawing through the deferred canvas: a string is rasterised once by
// fw::Font into an image, kept as a texture in a TextCache (least recently
// used goes first), and drawn as one textured rect. Any CanvasItem's _draw
// can call draw_text; Label2D (engine/scene/label_2d.hpp) is the node form.
//
// Plain text (no outline, no shadow) is cached in white and tinted by the
// draw's modulation, so one texture serves every colour and an over-bright
// colour brightens like any sprite. Text with an outline or a shadow is cached
// with its colours baked in (clamped to [0, 1]).
//
// Game thread only, like the fonts it draws with.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.hpp"
#include "engine/render/font.hpp"
#include "engine/render/texture.hpp"

namespace fw {

enum class TextAlign { LEFT, CENTER, RIGHT };

// A font style plus where the line sits horizontally. The drawing position is
// the pen start on the baseline of a box `width` wide starting there: LEFT
// starts the text at it, CENTER centres the text in the box, RIGHT ends the
// text at the box's right edge. With width 0, CENTER centres on the position
// and RIGHT ends there.
struct TextDrawStyle : TextStyle {
    TextAlign align = TextAlign::LEFT;
    double width = 0.0;
};

// One rasterised string. Draw the texture with its top-left corner at
// (pen_x - origin_x, baseline_y - baseline). The texture is null for text
// with no ink and no width (the empty string).
struct CachedText {
    TextureRef texture;
    int origin_x = 0;
    int baseline = 0;
    TextMetrics metrics;
    // The colour to draw the texture with: the fill colour for white-cached
    // text, white for text whose colours are baked in.
    Color modulate = Color::WHITE;
};

class TextCache {
public:
    static constexpr size_t DEFAULT_CAPACITY = 256;

    explicit TextCache(size_t capacity = DEFAULT_CAPACITY);

    // The raster of text in font with style, made on a miss. Marks it as
    // most recently used; a miss beyond capacity drops the least recently
    // used entry (a texture still held by a draw list stays valid there).
    CachedText get(const Font& font, std::string_view text, const TextStyle& style);

    size_t size() const { return _lru.size(); }
    size_t capacity() const { return _capacity; }
    // At least 1; shrinking drops the oldest entries at once.
    void set_capacity(size_t capacity);
    void clear();

    // Lookups since construction (or reset_counts), for tests and benchmarks.
    size_t hits() const { return _hits; }
    size_t misses() const { return _misses; }
    void reset_counts() { _hits = _misses = 0; }

private:
    struct Entry {
        std::string key;
        CachedText text;
        // Keeps the font sources alive while their addresses are part of the
        // key, so a new source can never reuse an address and hit a stale entry.
        std::vector<std::shared_ptr<FontSource>> sources;
    };
    void trim();

    size_t _capacity;
    std::list<Entry> _lru;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> _index;
    size_t _hits = 0;
    size_t _misses = 0;
    // The key of the last lookup; kept so that a hit allocates nothing.
    std::string _key;
};

// Pen advance of the text as drawn with the style (its size and ligature
// choice); 0 for the empty string.
int measure_width(const Font& font, std::string_view text, const TextStyle& style = {});

// Where the pen starts for the style's alignment, in list coordinates,
// rounded to whole pixels so that text stays crisp.
Vec2 aligned_pen(Vec2 pos, int text_width, const TextDrawStyle& style);

// Records the text at pos (pen start on the baseline before alignment) as one
// textured rect. Returns the rectangle the image covers in list coordinates
// (no area when nothing was drawn).
Rect2 draw_text(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view text,
                const TextDrawStyle& style = {});

}  // namespace fw
