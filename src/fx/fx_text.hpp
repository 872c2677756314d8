#pragma once
// The hub's floating texts: a fixed ring of slots made once at start, drawn
// by one canvas item in world coordinates. A slot is a label (text, colours,
// scale, tilt, jitter, opacity) plus the motion record the hub animates.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/font.hpp"
#include "engine/render/text_cache.hpp"
#include "engine/scene/canvas_item.hpp"

namespace fw {

struct FxTextSlot {
    // What the label shows.
    bool visible = false;
    std::string text;
    Color fill = Color::WHITE;  // colour drawn this frame
    Color outline;              // outline colour
    double bright = 1.0;        // over-bright factor of the whole label
    double opacity = 1.0;
    double scale = 1.0;
    double tilt = 0.0;  // radians
    Vec2 jitter;

    // Motion record.
    Vec2 v;           // velocity, px/s
    Vec2 p;           // current position, the label's centre
    Vec2 pos;         // position at spawn
    double y0 = 0.0;  // spawn height, the floor for the bounce
    double g = 0.0;   // gravity; 0 means damped drift
    double age = 0.0;
    double life = 0.0;
    double pa = 0.0;  // since the last pop
    double sh = 0.0;  // jitter left
    int64_t tid = -1;
    bool merges = false;  // the newest label of its target: hits on it add up here
    double amt = 0.0;
    bool crit = false;
    Color col = Color::WHITE;
    double base = 1.0;
    bool bounce = false;
};

class FxTextLayer : public CanvasItem {
public:
    static constexpr int FONT_SIZE = 16;
    // One pixel of the pixel font, which draws at twice its size here: a
    // wider outline fills the letters' gaps and counters, and a big number
    // reads as a dark block with thin strokes in it.
    static constexpr int OUTLINE_SIZE = 2;
    static constexpr int SHADOW_X = 1;
    static constexpr int SHADOW_Y = 2;
    static constexpr double SHADOW_ALPHA = 0.55;

    FxTextLayer(int slot_count, std::shared_ptr<const Font> font);

    // The labels' size, outline width and shadow (colours are per slot).
    static TextStyle base_style();

    std::vector<FxTextSlot>& slots() { return _slots; }
    const std::vector<FxTextSlot>& slots() const { return _slots; }

protected:
    void _draw(DrawList& list) override;

private:
    std::vector<FxTextSlot> _slots;
    std::shared_ptr<const Font> _font;
    TextCache _cache;
};

}  // namespace fw
