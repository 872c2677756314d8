#pragma once
// The renderer has no clip rectangles, so the content of a scroll area still
// draws where it scrolls out of its window, over the screen's header. A cover
// hides that: it paints the screen's background gradient over the band above
// the scroll area, on top of the scrolled content, and the header and any
// other control above the area (a tab row) are raised over the cover.

#include <initializer_list>

namespace fw {

class Control;
class ScrollContainer;

// Adds the cover to `screen` (a full-screen menu screen) for `scroll`, and
// raises `above` (controls of the band, null ones skipped) over it.
void cover_above_scroll(Control& screen, ScrollContainer& scroll, std::initializer_list<Control*> above);

}  // namespace fw
