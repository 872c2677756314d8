/*
 * Paints small textures pixel by pixel from a few colours and sizes, and composes nine-slice
 * images at a requested size. Each painter builds a fresh image and returns it, with no state kept
 * between calls, so they can be called in whatever order. The slab and frame painters share one
 * test for a rectangle with cut corners and one for its outline; the check box and the grabber
 * draw on top of what those two return. Details such as rivets, grip lines and highlights go on
 * last because they overwrite pixels already set.
 */
#include "tools/ui_skin_paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fw::skin {

namespace {

// Inside a rectangle whose corners are cut diagonally by `notch` pixels.
bool in_notched(int x, int y, int w, int h, int notch, bool cut_bottom = true) {
    // Pixels beyond the rectangle count as outside, which lets on_edge probe past the border and
    // find an outline there too.
    if (x < 0 || y < 0 || x >= w || y >= h) return false;
    const int dx = std::min(x, w - 1 - x);
    // `dx` is the distance to the nearer side. A notch of 3 drops three pixels at each end of row
    // 0, two in row 1 and one in row 2.
    if (dx + y < notch) return false;
    if (cut_bottom && dx + (h - 1 - y) < notch) return false;
    return true;
}

// True when one of the four direct neighbours lies outside; call it for inside pixels. Diagonal
// neighbours are not asked, so along a cut corner the outline is a one-pixel staircase.
template <class Inside>
bool on_edge(int x, int y, Inside inside) {
    return !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
}

// A fully transparent colour leaves the pixel as it was.
void put(Image& img, int x, int y, const Color& c) {
    if (c.a > 0.0) img.set_pixel(x, y, c);
}

}  // namespace

Image paint_slab(int w, int h, const Slab& s) {
    Image img = Image::create(w, h);
    // Sinking shortens the slab from the top while its bottom stays at h - 1: 40 rows with a sink
    // of 4 leave 36, painted in rows 4 to 39.
    const int hh = h - s.sink;
    auto inside = [&](int x, int y) { return in_notched(x, y - s.sink, w, hh, s.notch, !s.square_bottom); };
    for (int y = s.sink; y < h; ++y) {
        const int r = y - s.sink;
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y)) continue;
            if (on_edge(x, y, inside)) {
                img.set_pixel(x, y, s.outline);
                continue;
            }
            Color c = s.body;
            // Row 0 and row hh - 1 are outline, hence the offsets. With hh = 40, 2 light rows are
            // rows 1 and 2, and a lip of 4 is rows 35 to 38. The light is tested first and wins if
            // the two overlap.
            if (r <= s.light_rows)
                c = s.light;
            else if (r >= hh - 1 - s.lip)
                c = s.shade;
            else if (x == 1)
                c = s.body.lerp(s.light, 0.5);
            else if (x == w - 2)
                c = s.body.lerp(s.shade, 0.5);
            img.set_pixel(x, y, c);
        }
    }
    if (s.sparkle) {
        // Three pixels in an L, moved in by the notch so that they clear the cut corner.
        const Color spark = s.light.lerp(Color::WHITE, 0.7);
        put(img, s.notch + 1, s.sink + 1, spark);
        put(img, s.notch + 2, s.sink + 1, spark);
        put(img, s.notch + 1, s.sink + 2, spark);
    }
    return img;
}

Image paint_frame(int w, int h, const Frame& f) {
    Image img = Image::create(w, h);
    auto inside = [&](int x, int y) { return in_notched(x, y, w, h, f.notch); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y)) continue;
            if (on_edge(x, y, inside)) {
                img.set_pixel(x, y, f.outline);
                continue;
            }
            // Distance to the nearest edge and which edge that is (0 top,
            // 1 left, 2 bottom, 3 right); ties go to the top and left.
            const int d_edge[4] = {y, x, h - 1 - y, w - 1 - x};
            int side = 0;
            // The strict comparison keeps the lower index on a tie, so the top right and bottom
            // left corners count as lit.
            for (int i = 1; i < 4; ++i)
                if (d_edge[i] < d_edge[side]) side = i;
            const int d = d_edge[side];
            Color c = f.fill;
            // Distance 0 is outline already, so a band 2 wide gives bevel at 1, plain band at 2,
            // inner line at 3 and fill from 4. Grain darkens distances 3 and 6 of a band 7 wide.
            if (d <= f.band_width) {
                c = f.band;
                const bool lit = side == 0 || side == 1;
                if (d == 1)
                    c = lit ? f.band_light : f.band_dark;
                else if (f.grain && d % 3 == 0)
                    c = f.band.darkened(0.18);
            } else if (d == f.band_width + 1 && f.inner_line.a > 0.0) {
                c = f.inner_line;
            }
            img.set_pixel(x, y, c);
        }
    }
    if (f.rivet.a > 0.0) {
        const int i = f.rivet_inset;
        // Each rivet is 2 by 2 px from its top left pixel, so the far side starts at w - 2 - i: an
        // inset of 3 in 48 px gives columns 3-4 and 43-44.
        for (auto [cx, cy] :
             {std::pair{i, i}, std::pair{w - 2 - i, i}, std::pair{i, h - 2 - i}, std::pair{w - 2 - i, h - 2 - i}}) {
            img.set_pixel(cx, cy, f.rivet.lightened(0.5));
            img.set_pixel(cx + 1, cy, f.rivet);
            img.set_pixel(cx, cy + 1, f.rivet);
            img.set_pixel(cx + 1, cy + 1, f.rivet.darkened(0.4));
        }
    }
    if (f.ornament.a > 0.0) {
        // A band 2 or 3 wide puts the centre at 3, so a diamond of radius 3 just reaches column 0;
        // a thinner band would push it past the edge.
        const int c = f.band_width / 2 + 2;
        for (auto [cx, cy] :
             {std::pair{c, c}, std::pair{w - 1 - c, c}, std::pair{c, h - 1 - c}, std::pair{w - 1 - c, h - 1 - c}}) {
            for (int dy = -3; dy <= 3; ++dy) {
                for (int dx = -3; dx <= 3; ++dx) {
                    const int m = std::abs(dx) + std::abs(dy);
                    if (m == 3)
                        img.set_pixel(cx + dx, cy + dy, f.outline);
                    else if (m < 3)
                        img.set_pixel(cx + dx, cy + dy, m == 0 ? f.ornament.lightened(0.6) : f.ornament);
                }
            }
        }
    }
    return img;
}

Image paint_brackets(int w, int h, int arm, int thick, const Color& c, const Color& outline) {
    Image img = Image::create(w, h);
    auto bracket = [&](int x, int y) {
        // Folds the four corners onto one, so a single L-shaped test serves them all.
        const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
        return (dy < thick && dx < arm) || (dx < thick && dy < arm);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The outline probes may step off the image, where the distance is -1, but such a
            // probe hits only if the pixel itself is in the bracket.
            if (bracket(x, y))
                img.set_pixel(x, y, c);
            else if (bracket(x - 1, y) || bracket(x + 1, y) || bracket(x, y - 1) || bracket(x, y + 1))
                img.set_pixel(x, y, outline);
        }
    return img;
}

Image paint_toggle(int w, int h, bool on, const Color& track, const Color& knob, const Color& outline) {
    Image img = Image::create(w, h);
    const double r = h / 2.0;
    auto dist_track = [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        // The nearest point on the line between the two round ends, so distance `r` traces a pill.
        // For 44 by 24 that line runs from x = 12 to 32. Needs w >= h, or the clamp's bounds
        // cross.
        const double cx = std::clamp(px, r, w - r);
        return std::hypot(px - cx, py - r);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = dist_track(x, y);
            if (d > r) continue;
            Color c = d > r - 1.2 ? outline : (y >= h - 4 ? track.darkened(0.25) : track);
            if (y <= 3 && d <= r - 1.2) c = track.lightened(0.2);
            img.set_pixel(x, y, c);
        }
    // The knob stays 3 px clear of the track's edge: at 44 by 24 its radius is 9 and its centre is
    // x = 32 when on, 12 when off.
    const double kr = r - 3.0;
    const double kx = on ? w - r : r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x + 0.5 - kx, y + 0.5 - r);
            if (d > kr) continue;
            Color c = d > kr - 1.2 ? outline : knob;
            if (d <= kr - 1.2 && y + 0.5 > r + kr * 0.35) c = knob.darkened(0.2);
            img.set_pixel(x, y, c);
        }
    put(img, static_cast<int>(kx - kr * 0.4), static_cast<int>(r - kr * 0.5), Color::WHITE);
    return img;
}

Image paint_check(int size, bool on, const Color& box, const Color& mark, const Color& outline) {
    Slab s{outline, box, box.lightened(0.25), box.darkened(0.3), 2, 1, 2, 0, false, false};
    Image img = paint_slab(size, size, s);
    if (!on) return img;
    // A tick of 2 px strokes from the left middle down to the bottom third, up to the top right.
    const double k = size / 24.0;
    auto stroke = [&](double x0, double y0, double x1, double y1) {
        // The longer stroke spans 9 grid units, so at size 24 its 24 steps are under half a pixel
        // apart and leave no gaps.
        const int steps = 24;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x = static_cast<int>(std::lround((x0 + (x1 - x0) * t) * k));
            const int y = static_cast<int>(std::lround((y0 + (y1 - y0) * t) * k));
            img.fill_rect({x, y, 3, 3}, mark);
        }
    };
    stroke(5, 11, 9, 15);
    stroke(9, 15, 17, 6);
    return img;
}

Image paint_grabber(int w, int h, const Color& body, const Color& ring, const Color& outline) {
    Frame f{outline, ring, ring.lightened(0.35), ring.darkened(0.35), Color::TRANSPARENT, body, 2, 3};
    Image img = paint_frame(w, h, f);
    // Grip lines in the middle of the knob.
    for (int i = -1; i <= 1; ++i) {
        // For 20 by 28 the lines fall at x = 7, 10 and 13, in rows 10 to 17.
        const int x = w / 2 + i * 3;
        for (int y = h / 2 - 4; y <= h / 2 + 3; ++y) img.set_pixel(x, y, body.darkened(0.3));
    }
    return img;
}

Image paint_gem(int size) {
    Image img = Image::create(size, size);
    const Color base{0.5, 0.89, 1.0};
    const Color dark = base.darkened(0.45);
    const Color outline{0.07, 0.1, 0.2};
    const double cx = (size - 1) / 2.0;
    const int top = size / 6, girdle = size * 2 / 5, bottom = size - 2;
    // Half the gem's width in a row. At size 20 it grows from 5.6 in row 3 to 9 at the girdle in
    // row 8, then shrinks to 0 in row 18. The -1 keeps rows beyond the gem empty, and the max()
    // avoids dividing by zero at tiny sizes.
    auto half = [&](int y) -> double {
        if (y < top || y > bottom) return -1;
        if (y <= girdle) return size * 0.28 + (size * 0.45 - size * 0.28) * (y - top) / std::max(1, girdle - top);
        return size * 0.45 * (bottom - y) / std::max(1, bottom - girdle);
    };
    auto inside = [&](int x, int y) { return std::abs(x - cx) <= half(y); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            if (!inside(x, y)) continue;
            Color c = y <= girdle ? base.lightened(0.35) : (x < cx ? base : dark);
            if (y == girdle) c = base.lightened(0.6);
            // Tested last so that the outline also covers the ends of the bright girdle line.
            if (on_edge(x, y, inside)) c = outline;
            img.set_pixel(x, y, c);
        }
    put(img, static_cast<int>(cx) - 2, top + 2, Color::WHITE);
    put(img, static_cast<int>(cx) - 1, top + 2, Color::WHITE);
    return img;
}

Image paint_coin(int size) {
    Image img = Image::create(size, size);
    const Color face{1.0, 0.85, 0.42};
    const Color rim{0.79, 0.58, 0.18};
    const Color outline{0.24, 0.13, 0.05};
    const double c = size / 2.0, r = size / 2.0 - 1.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            if (d > r) continue;
            // Rings from the outside in: at size 20 the radius is 9, with outline beyond 7.8, rim
            // beyond 6 and face within.
            Color col = d > r - 1.2 ? outline : d > r - 3.0 ? rim : face;
            if (d <= r - 3.0 && (x + y) < size * 0.7) col = face.lightened(0.35);
            img.set_pixel(x, y, col);
        }
    // A stamped seed on the face.
    const int mx = size / 2, my = size / 2;
    // Two columns, the right one a pixel lower: at size 20, x = 9 in rows 7 to 12 and x = 10 in
    // rows 8 to 13.
    for (int y = my - 3; y <= my + 2; ++y) img.set_pixel(mx - 1, y, rim.darkened(0.15));
    for (int y = my - 2; y <= my + 3; ++y) img.set_pixel(mx, y, rim.darkened(0.15));
    put(img, size / 3, size / 3, Color::WHITE);
    return img;
}

void blit_nine(Image& dst, const Image& tex, int m, int x, int y, int w, int h) {
    const int tw = tex.width(), th = tex.height();
    // Maps a target coordinate to the texture: the borders one to one, the middle repeated, not
    // scaled. With m = 12 and 40 px drawn at 120, 12 to 107 cycle through 12 to 27, and 108 reads
    // 28. The target should be at least 2 * m long, or the far border is cut short.
    auto map = [m](int d, int dst_len, int src_len) {
        if (d < m) return d;
        if (d >= dst_len - m) return src_len - (dst_len - d);
        const int span = std::max(1, src_len - 2 * m);
        return m + (d - m) % span;
    };
    // Assembled apart and then blended in one go, so the texture's transparent corners let `dst`
    // show through.
    Image part = Image::create(w, h);
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) part.set_rgba8(dx, dy, tex.get_rgba8(map(dx, w, tw), map(dy, h, th)));
    dst.blend_rect(part, part.rect(), x, y);
}

}  // namespace fw::skin
