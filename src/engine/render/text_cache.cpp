/*
 * Turns strings into cached textures and places them as textured rects. draw_text asks the cache
 * for the raster, shifts the pen for the alignment and records one rect. The cache pairs a list
 * ordered by use with an index from key to list node; the two must change together, because
 * lookups trust the stored iterators.
 */
#include "engine/render/text_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fw {

namespace {

// An offset of 0, 0 or a fully transparent colour counts as no shadow, so such text can still be
// cached as plain.
bool has_shadow(const TextStyle& s) {
    return (s.shadow_x != 0 || s.shadow_y != 0) && s.shadow_color.a > 0.0;
}

// Text without outline or shadow is one colour, so it is cached in white.
bool is_plain(const TextStyle& s) {
    return s.outline_size <= 0 && !has_shadow(s);
}

void append_color(std::string& key, const Color& c) {
    const Rgba8 p = c.to_rgba8();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", p.r, p.g, p.b, p.a);
    key += buf;
}

// Writes into key, whose buffer is reused from lookup to lookup.
void make_key(std::string& key, const Font& font, std::string_view text, const TextStyle& s) {
    key.clear();
    key.reserve(96 + text.size());
    char buf[64];
    for (const auto& src : font.chain()) {
        std::snprintf(buf, sizeof buf, "%p,", static_cast<const void*>(src.get()));
        key += buf;
    }
    // A size of 0 or less resolves to the font's own size, so leaving the size out and naming that
    // size share one entry.
    const int size = s.size > 0 ? s.size : font.size();
    const bool ligatures = font.ligatures() && s.ligatures;
    std::snprintf(buf, sizeof buf, "|%d|%d|", size, ligatures ? 1 : 0);
    key += buf;
    // Plain text leaves its colours out of the key, so red and blue draws of one string find the
    // same entry.
    if (!is_plain(s)) {
        append_color(key, s.color);
        std::snprintf(buf, sizeof buf, "|%d|", std::max(0, s.outline_size));
        key += buf;
        append_color(key, s.outline_color);
        if (has_shadow(s)) {
            std::snprintf(buf, sizeof buf, "|%d,%d|", s.shadow_x, s.shadow_y);
            key += buf;
            append_color(key, s.shadow_color);
        }
    }
    key += '|';
    key.append(text);
}

}  // namespace

TextCache::TextCache(size_t capacity) : _capacity(std::max<size_t>(1, capacity)) {}

CachedText TextCache::get(const Font& font, std::string_view text, const TextStyle& style) {
    make_key(_key, font, text, style);
    const bool plain = is_plain(style);
    if (auto it = _index.find(_key); it != _index.end()) {
        ++_hits;
        // Splicing relinks the node without invalidating its iterator, so the index entry stays
        // right.
        _lru.splice(_lru.begin(), _lru, it->second);
        CachedText out = it->second->text;
        out.modulate = plain ? style.color : Color::WHITE;
        return out;
    }
    ++_misses;
    TextStyle raster_style = style;
    if (plain) raster_style.color = Color::WHITE;
    RasterText raster = font.rasterize(text, raster_style);

    Entry e;
    e.key = _key;
    e.sources = font.chain();
    e.text.origin_x = raster.origin_x;
    e.text.baseline = raster.baseline;
    e.text.metrics = raster.metrics;
    // An entry without a texture is kept as well, so repeated lookups of inkless text still hit.
    if (!raster.image.is_empty()) e.text.texture = Texture::from_image(std::move(raster.image));
    _lru.push_front(std::move(e));
    _index.emplace(_lru.front().key, _lru.begin());
    // Capacity is at least 1, so the new front entry survives and can be read below.
    trim();

    CachedText out = _lru.front().text;
    out.modulate = plain ? style.color : Color::WHITE;
    return out;
}

void TextCache::set_capacity(size_t capacity) {
    _capacity = std::max<size_t>(1, capacity);
    trim();
}

void TextCache::clear() {
    _index.clear();
    _lru.clear();
}

void TextCache::trim() {
    while (_lru.size() > _capacity) {
        // The index entry goes first, since its key is read from the node about to be removed.
        _index.erase(_lru.back().key);
        _lru.pop_back();
    }
}

int measure_width(const Font& font, std::string_view text, const TextStyle& style) {
    const int size = style.size > 0 ? style.size : font.size();
    return font.measure(text, size, font.ligatures() && style.ligatures).width;
}

Vec2 aligned_pen(Vec2 pos, int text_width, const TextDrawStyle& style) {
    const double box = std::max(0.0, style.width);
    double x = pos.x;
    switch (style.align) {
        case TextAlign::LEFT:
            break;
        case TextAlign::CENTER:
            // A box of 100 and text 40 wide move the pen 30 right; a box of 0 moves it 20 left.
            x += (box - text_width) * 0.5;
            break;
        case TextAlign::RIGHT:
            x += box - text_width;
            break;
    }
    // Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return {std::floor(x + 0.5), std::floor(pos.y + 0.5)};
}

Rect2 draw_text(DrawList& list, TextCache& cache, const Font& font, Vec2 pos, std::string_view text,
                const TextDrawStyle& style) {
    CachedText t = cache.get(font, text, style);
    if (!t.texture) return {};
    const Vec2 pen = aligned_pen(pos, t.metrics.width, style);
    const Rect2 dst{pen.x - t.origin_x, pen.y - t.baseline, static_cast<double>(t.texture->width()),
                    static_cast<double>(t.texture->height())};
    list.texture_rect(t.texture, dst, {}, t.modulate);
    return dst;
}

}  // namespace fw
