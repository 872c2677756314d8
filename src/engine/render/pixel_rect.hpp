#pragma once
// PixelRect: an axis-aligned rectangle of whole pixels (x, y is the top-left
// corner; w and h count pixels). Rectangles with w or h of 0 or less are empty.

#include <algorithm>

namespace fw {

struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr bool is_empty() const { return w <= 0 || h <= 0; }
    constexpr int right() const { return x + w; }   // one past the last column
    constexpr int bottom() const { return y + h; }  // one past the last row
    constexpr bool contains(int px, int py) const { return px >= x && py >= y && px < right() && py < bottom(); }
    // The overlap of both rectangles; empty (0, 0, 0, 0) when they do not meet.
    constexpr PixelRect intersected(const PixelRect& o) const {
        int l = std::max(x, o.x), t = std::max(y, o.y);
        int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) return {};
        return {l, t, r - l, b - t};
    }
    constexpr bool operator==(const PixelRect&) const = default;
};

}  // namespace fw
