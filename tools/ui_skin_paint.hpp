#pragma once
// Pixel painting for the interface skins: slabs (buttons, tabs), framed
// panels and the small icons, drawn on fw::Image with hard pixel edges.
//
// Nine-slice textures keep every decoration inside their border strips: the
// rows between the top and bottom margins are all alike, and so are the
// columns between the left and right margins, so stretching never smears a
// highlight or a rivet.

#include <string>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/image.hpp"

namespace fw::skin {

// A raised block: outline, highlight rows under the top edge, a body and a
// darker lip along the bottom. `sink` leaves that many transparent rows on
// top, which is how a pressed slab sits lower than a resting one.
struct Slab {
    Color outline;
    Color body;
    Color light;
    Color shade;
    int lip = 3;
    int light_rows = 2;
    int notch = 2;
    int sink = 0;
    bool square_bottom = false;  // tabs sit flat on their bar
    bool sparkle = true;         // two bright pixels in the top-left corner
};
Image paint_slab(int w, int h, const Slab& s);

// A framed panel: a 1 px outline, a bevelled band `band` px wide (lit on the
// top and left, shaded on the bottom and right), an optional inner line and
// the fill. Rivets sit in the corners when `rivet` is not transparent.
struct Frame {
    Color outline;
    Color band;
    Color band_light;
    Color band_dark;
    Color inner_line = Color::TRANSPARENT;
    Color fill;
    int band_width = 2;
    int notch = 2;
    Color rivet = Color::TRANSPARENT;
    int rivet_inset = 3;
    // Grain lines along the band (wooden frames): every third pixel across
    // the band darker.
    bool grain = false;
    // A small diamond ornament at each corner (rarity frames).
    Color ornament = Color::TRANSPARENT;
};
Image paint_frame(int w, int h, const Frame& f);

// Corner brackets, transparent elsewhere (the keyboard focus frame).
Image paint_brackets(int w, int h, int arm, int thick, const Color& c, const Color& outline);

// A pill-shaped switch track with its knob at one end.
Image paint_toggle(int w, int h, bool on, const Color& track, const Color& knob, const Color& outline);
// A check box, ticked or empty.
Image paint_check(int size, bool on, const Color& box, const Color& mark, const Color& outline);
// A slider knob.
Image paint_grabber(int w, int h, const Color& body, const Color& ring, const Color& outline);
Image paint_gem(int size);
Image paint_coin(int size);

// Draws the nine-slice `tex` stretched over (x, y, w, h) of `dst` (for preview sheets).
void blit_nine(Image& dst, const Image& tex, int margin, int x, int y, int w, int h);

}  // namespace fw::skin
