/*
 * Keeps a fixed set of text slots and draws the visible ones from cached text textures, taking
 * position, scale, tilt and opacity as the hub last wrote them through slots().
 */
#include "fx/fx_text.hpp"

#include <utility>

namespace fw {

// A count of zero or less still gives one slot, and a null font is replaced by a default one, so
// _draw can dereference it.
FxTextLayer::FxTextLayer(int slot_count, std::shared_ptr<const Font> font)
    : CanvasItem("FxText"),
      _slots(static_cast<size_t>(slot_count > 0 ? slot_count : 1)),
      _font(font ? std::move(font) : std::make_shared<const Font>()),
      _cache(static_cast<size_t>(slot_count > 0 ? slot_count * 2 : 2)) {}

TextStyle FxTextLayer::base_style() {
    TextStyle style;
    style.size = FONT_SIZE;
    style.outline_size = OUTLINE_SIZE;
    style.shadow_x = SHADOW_X;
    style.shadow_y = SHADOW_Y;
    style.shadow_color = Color(0.0, 0.0, 0.0, SHADOW_ALPHA);
    return style;
}

void FxTextLayer::_draw(DrawList& list) {
    TextStyle style = base_style();
    for (const FxTextSlot& s : _slots) {
        if (!s.visible || s.text.empty() || s.opacity <= 0.0) continue;
        style.color = s.fill.clamped();
        style.outline_color = s.outline;
        CachedText ct = _cache.get(*_font, s.text, style);
        if (!ct.texture) continue;
        const double w = ct.texture->width(), h = ct.texture->height();
        const Transform2D xf = Transform2D::make(s.p + s.jitter, s.tilt, {s.scale, s.scale});
        // Brightness and opacity stay out of the style, so a fading label keeps asking the cache
        // for the same text and style.
        const Color mod = ct.modulate * Color(s.bright, s.bright, s.bright, s.opacity);
        list.texture_rect(ct.texture, xf, Rect2(-w * 0.5, -h * 0.5, w, h), {}, mod);
    }
}

}  // namespace fw
