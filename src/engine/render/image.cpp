/*
 * Holds RGBA8 pixels with straight alpha and copies, blends, resizes, mirrors and analyses them.
 * Single-pixel reads and writes check their bounds, while blits and blends first clip whole
 * rectangles through clip_copy; get_region and crop are built on blit_rect. The bilinear and
 * Lanczos resizers work on premultiplied reals and convert back at the end. resized deals with
 * empty and same-size cases before choosing a resizer, so the resizers can divide by both source
 * and target sizes.
 */
#include "engine/render/image.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fw {

namespace {

// Premultiplied pixels as reals, the working form of the filtering resizers.
struct Px {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

// Weighting colour by alpha keeps the colour stored under transparent pixels from bleeding into
// filtered edges: a red pixel with alpha 0 adds no red.
std::vector<Px> to_premultiplied(const Image& img) {
    std::vector<Px> out(static_cast<size_t>(img.width()) * img.height());
    const uint8_t* p = img.data();
    for (Px& q : out) {
        double a = p[3] / 255.0;
        q = {p[0] / 255.0 * a, p[1] / 255.0 * a, p[2] / 255.0 * a, a};
        p += 4;
    }
    return out;
}

Rgba8 from_premultiplied(const Px& q) {
    double a = std::clamp(q.a, 0.0, 1.0);
    // At zero alpha there is no colour to recover, and the division below would be by zero.
    if (a <= 0.0) return {};
    // Negative lobes can push colour above the alpha; clamp before dividing.
    auto channel = [a](double c) { return to_byte(std::clamp(c, 0.0, a) / a); };
    return {channel(q.r), channel(q.g), channel(q.b), to_byte(a)};
}

// The Lanczos kernel sinc(x) * sinc(x / 3), written as one fraction. It is 1 at 0, zero from 3
// outwards and negative in places between; the test for 0 avoids 0 / 0.
double lanczos3(double x) {
    constexpr double LOBES = 3.0;
    if (x == 0.0) return 1.0;
    if (x <= -LOBES || x >= LOBES) return 0.0;
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// Source taps and normalised weights of one destination sample along one axis.
struct Taps {
    // May be negative, and the last tap may lie past the end; resize_lanczos clamps each index,
    // which repeats the edge pixel.
    int first = 0;
    std::vector<double> weights;
};

// Shrinking stretches the kernel over more source pixels. From 100 to 50, scale is 0.5, widen 2
// and support 6, so sample 0 has its centre at 1.0 and taps from -5 to 7. When enlarging, support
// stays 3.
std::vector<Taps> lanczos_taps(int src_len, int dst_len) {
    const double scale = static_cast<double>(dst_len) / src_len;
    const double widen = std::max(1.0, 1.0 / scale);  // low-pass when shrinking
    const double support = 3.0 * widen;
    std::vector<Taps> out(dst_len);
    for (int i = 0; i < dst_len; ++i) {
        const double center = (i + 0.5) / scale;
        const int first = static_cast<int>(std::floor(center - support));
        const int last = static_cast<int>(std::ceil(center + support));
        Taps& t = out[i];
        t.first = first;
        double sum = 0.0;
        for (int s = first; s <= last; ++s) {
            double w = lanczos3((s + 0.5 - center) / widen);
            t.weights.push_back(w);
            sum += w;
        }
        // The sampled weights do not add up to exactly 1; dividing by their sum keeps an area of
        // flat colour flat.
        if (sum != 0.0) {
            for (double& w : t.weights) w /= sum;
        }
    }
    return out;
}

Image resize_nearest(const Image& src, int w, int h) {
    Image out = Image::create(w, h);
    const int sw = src.width(), sh = src.height();
    for (int y = 0; y < h; ++y) {
        // Pixel centre mapping in whole numbers: floor((y + 0.5) * sh / h).
        const int sy = static_cast<int>((2LL * y + 1) * sh / (2LL * h));
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>((2LL * x + 1) * sw / (2LL * w));
            out.set_rgba8(x, y, src.get_rgba8(sx, sy));
        }
    }
    return out;
}

Image resize_bilinear(const Image& src, int w, int h) {
    const int sw = src.width(), sh = src.height();
    const std::vector<Px> pm = to_premultiplied(src);
    Image out = Image::create(w, h);
    auto at = [&](int x, int y) -> const Px& { return pm[static_cast<size_t>(y) * sw + x]; };
    for (int y = 0; y < h; ++y) {
        // Position in units of source rows, where row i has its centre at i + 0.5. From 2 rows to
        // 4, row 0 gives -0.25, so y0 is -1 and ty 0.75; both neighbours clamp to row 0 and the
        // edge is repeated.
        const double fy = (y + 0.5) * sh / h - 0.5;
        const int y0 = static_cast<int>(std::floor(fy));
        const double ty = fy - y0;
        const int ya = std::clamp(y0, 0, sh - 1), yb = std::clamp(y0 + 1, 0, sh - 1);
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) * sw / w - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            const double tx = fx - x0;
            const int xa = std::clamp(x0, 0, sw - 1), xb = std::clamp(x0 + 1, 0, sw - 1);
            const Px& p00 = at(xa, ya);
            const Px& p10 = at(xb, ya);
            const Px& p01 = at(xa, yb);
            const Px& p11 = at(xb, yb);
            // Blends along x in both rows, then along y between them. The member pointer lets one
            // lambda serve all four components.
            auto mix = [&](double Px::*c) {
                double top = p00.*c + (p10.*c - p00.*c) * tx;
                double bot = p01.*c + (p11.*c - p01.*c) * tx;
                return top + (bot - top) * ty;
            };
            out.set_rgba8(x, y, from_premultiplied({mix(&Px::r), mix(&Px::g), mix(&Px::b), mix(&Px::a)}));
        }
    }
    return out;
}

// Filters each axis on its own, which costs the sum of the two tap counts per pixel rather than
// their product. Weights depend only on the column or the row, so they are computed once per axis.
// The values between the passes stay unclamped; overshoot is cut only in from_premultiplied.
Image resize_lanczos(const Image& src, int w, int h) {
    const int sw = src.width(), sh = src.height();
    const std::vector<Px> pm = to_premultiplied(src);
    const std::vector<Taps> tx = lanczos_taps(sw, w);
    const std::vector<Taps> ty = lanczos_taps(sh, h);

    // Horizontal pass into an w x sh buffer, then vertical into the image.
    std::vector<Px> mid(static_cast<size_t>(w) * sh);
    for (int y = 0; y < sh; ++y) {
        for (int x = 0; x < w; ++x) {
            Px acc;
            const Taps& t = tx[x];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sx = std::clamp(t.first + static_cast<int>(k), 0, sw - 1);
                const Px& p = pm[static_cast<size_t>(y) * sw + sx];
                const double wt = t.weights[k];
                acc.r += p.r * wt;
                acc.g += p.g * wt;
                acc.b += p.b * wt;
                acc.a += p.a * wt;
            }
            mid[static_cast<size_t>(y) * w + x] = acc;
        }
    }
    Image out = Image::create(w, h);
    for (int y = 0; y < h; ++y) {
        const Taps& t = ty[y];
        for (int x = 0; x < w; ++x) {
            Px acc;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sy = std::clamp(t.first + static_cast<int>(k), 0, sh - 1);
                const Px& p = mid[static_cast<size_t>(sy) * w + x];
                const double wt = t.weights[k];
                acc.r += p.r * wt;
                acc.g += p.g * wt;
                acc.b += p.b * wt;
                acc.a += p.a * wt;
            }
            out.set_rgba8(x, y, from_premultiplied(acc));
        }
    }
    return out;
}

// Straight-alpha "over". Past the two shortcuts sa is above 0, so oa is too and the division is
// defined. Alpha 128 over alpha 128 gives an oa of about 0.75.
Rgba8 blend_over(Rgba8 dst, Rgba8 src) {
    if (src.a == 255) return src;
    if (src.a == 0) return dst;
    const double sa = src.a / 255.0;
    const double da = dst.a / 255.0;
    const double oa = sa + da * (1.0 - sa);
    auto channel = [&](uint8_t s, uint8_t d) { return to_byte((s / 255.0 * sa + d / 255.0 * da * (1.0 - sa)) / oa); };
    return {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), to_byte(oa)};
}

}  // namespace

Image Image::create(int width, int height, const Color& fill) {
    if (width <= 0 || height <= 0) return {};
    // The cast comes first so that the byte count is multiplied as size_t and not as int.
    Image img(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4));
    img.fill(fill);
    return img;
}

std::optional<Image> Image::from_rgba8(int width, int height, std::vector<uint8_t> bytes) {
    // Has to come before the size check, where a negative number cast to size_t would become huge.
    if (width < 0 || height < 0) return std::nullopt;
    if (bytes.size() != static_cast<size_t>(width) * height * 4) return std::nullopt;
    // A size such as 5 x 0 with no bytes is accepted but becomes the plain empty image, so the 5
    // is not kept.
    if (width == 0 || height == 0) return Image();
    return Image(width, height, std::move(bytes));
}

Rgba8 Image::get_rgba8(int x, int y) const {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return {};
    const uint8_t* p = _px.data() + offset(x, y);
    return {p[0], p[1], p[2], p[3]};
}

void Image::set_rgba8(int x, int y, Rgba8 p) {
    if (x < 0 || y < 0 || x >= _w || y >= _h) return;
    uint8_t* q = _px.data() + offset(x, y);
    q[0] = p.r;
    q[1] = p.g;
    q[2] = p.b;
    q[3] = p.a;
}

void Image::fill(const Color& c) {
    fill_rect(rect(), c);
}

// Replaces pixels, alpha included, rather than blending. Clipping first bounds the loops by the
// image, however large r is.
void Image::fill_rect(const PixelRect& r, const Color& c) {
    const PixelRect area = r.intersected(rect());
    const Rgba8 p = c.to_rgba8();
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) set_rgba8(x, y, p);
    }
}

namespace {

// Clips a copy of src_rect of src to (dst_x, dst_y) of a dst_w x dst_h target:
// the source rectangle that lands inside both images and where it lands.
struct Span {
    PixelRect src;
    int dx = 0;
    int dy = 0;
};

// Clips against the source, then the target, moving the other side along by the amount cut. Taking
// x -2, width 10 of a 20-wide source to dst_x 0 leaves source x 0, width 8 at dx 2; a target 6
// wide then cuts the width to 4. If nothing is left, the default Span makes the callers' loops run
// zero times.
Span clip_copy(const PixelRect& src_bounds, const PixelRect& src_rect, const PixelRect& dst_bounds, int dst_x,
               int dst_y) {
    PixelRect s = src_rect.intersected(src_bounds);
    if (s.is_empty()) return {};
    int dx = dst_x + (s.x - src_rect.x);
    int dy = dst_y + (s.y - src_rect.y);
    PixelRect d = PixelRect{dx, dy, s.w, s.h}.intersected(dst_bounds);
    if (d.is_empty()) return {};
    return {{s.x + (d.x - dx), s.y + (d.y - dy), d.w, d.h}, d.x, d.y};
}

}  // namespace

void Image::blit_rect(const Image& src, const PixelRect& src_rect, int dst_x, int dst_y) {
    if (&src == this) {
        // Copying within one image goes through a temporary, since rows already written could
        // otherwise be read again as source. The copy is another object, so the recursion ends
        // after one step.
        const Image copy = get_region(src_rect.intersected(rect()));
        const PixelRect clipped = src_rect.intersected(rect());
        // The copy starts at the clipped corner, so the destination moves by whatever clipping
        // removed on the left and top.
        blit_rect(copy, copy.rect(), dst_x + (clipped.x - src_rect.x), dst_y + (clipped.y - src_rect.y));
        return;
    }
    const Span span = clip_copy(src.rect(), src_rect, rect(), dst_x, dst_y);
    const size_t row_bytes = static_cast<size_t>(span.src.w) * 4;
    for (int row = 0; row < span.src.h; ++row) {
        std::copy_n(src._px.data() + src.offset(span.src.x, span.src.y + row), row_bytes,
                    _px.data() + offset(span.dx, span.dy + row));
    }
}

void Image::blend_rect(const Image& src, const PixelRect& src_rect, int dst_x, int dst_y) {
    if (&src == this) {
        // Same detour as in blit_rect; without it, pixels already blended could serve as source
        // for later ones.
        const Image copy = get_region(src_rect.intersected(rect()));
        const PixelRect clipped = src_rect.intersected(rect());
        blend_rect(copy, copy.rect(), dst_x + (clipped.x - src_rect.x), dst_y + (clipped.y - src_rect.y));
        return;
    }
    const Span span = clip_copy(src.rect(), src_rect, rect(), dst_x, dst_y);
    for (int row = 0; row < span.src.h; ++row) {
        for (int col = 0; col < span.src.w; ++col) {
            const int x = span.dx + col, y = span.dy + row;
            set_rgba8(x, y, blend_over(get_rgba8(x, y), src.get_rgba8(span.src.x + col, span.src.y + row)));
        }
    }
}

Image Image::get_region(const PixelRect& r) const {
    const PixelRect area = r.intersected(rect());
    if (area.is_empty()) return {};
    Image out = create(area.w, area.h);
    out.blit_rect(*this, area, 0, 0);
    return out;
}

// Keeps the top-left part. A larger size is allowed too, and the added area keeps the default fill
// of create; a size of 0 or less leaves the image empty.
void Image::crop(int width, int height) {
    Image out = create(width, height);
    out.blit_rect(*this, rect(), 0, 0);
    *this = std::move(out);
}

Image Image::resized(int width, int height, Interpolation mode) const {
    if (width <= 0 || height <= 0) return {};
    // An empty source has no pixels to sample, so the result is a blank image of the requested
    // size.
    if (is_empty()) return create(width, height);
    if (width == _w && height == _h) return *this;
    switch (mode) {
        case Interpolation::NEAREST:
            return resize_nearest(*this, width, height);
        case Interpolation::BILINEAR:
            return resize_bilinear(*this, width, height);
        case Interpolation::LANCZOS:
            return resize_lanczos(*this, width, height);
    }
    // Reached only when mode holds a value outside the enumerators.
    return resize_nearest(*this, width, height);
}

void Image::flip_x() {
    for (int y = 0; y < _h; ++y) {
        // Stops at the middle, as going on would swap the pixels back. With an odd width the
        // centre column stays where it is.
        for (int x = 0; x < _w / 2; ++x) {
            std::swap_ranges(_px.begin() + offset(x, y), _px.begin() + offset(x, y) + 4,
                             _px.begin() + offset(_w - 1 - x, y));
        }
    }
}

void Image::flip_y() {
    const size_t row_bytes = static_cast<size_t>(_w) * 4;
    for (int y = 0; y < _h / 2; ++y) {
        std::swap_ranges(_px.begin() + offset(0, y), _px.begin() + offset(0, y) + row_bytes,
                         _px.begin() + offset(0, _h - 1 - y));
    }
}

void Image::premultiply_alpha() {
    for (size_t i = 0; i < _px.size(); i += 4) {
        const int a = _px[i + 3];
        // Adding 127 rounds to nearest: 201 at alpha 128 becomes 101, where plain division would
        // give 100.
        for (size_t c = 0; c < 3; ++c) _px[i + c] = static_cast<uint8_t>((_px[i + c] * a + 127) / 255);
    }
}

// Undoes premultiply_alpha up to rounding: 101 at alpha 128 gives 201 again. The lower the alpha,
// the fewer distinct colours survive the round trip.
void Image::straighten_alpha() {
    for (size_t i = 0; i < _px.size(); i += 4) {
        const int a = _px[i + 3];
        for (size_t c = 0; c < 3; ++c) {
            // The cap matters for a channel above its alpha: 200 at alpha 100 would come out as
            // 510. Zero alpha clears the colour instead of dividing by it.
            _px[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (_px[i + c] * 255 + a / 2) / a));
        }
    }
}

PixelRect Image::used_rect() const {
    // The box starts inside out, so the first pixel with any alpha sets all four sides; if there
    // is none, x1 is still -1 after the loops.
    int x0 = _w, y0 = _h, x1 = -1, y1 = -1;
    for (int y = 0; y < _h; ++y) {
        for (int x = 0; x < _w; ++x) {
            if (_px[offset(x, y) + 3] == 0) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {};
    // x1 and y1 are the last used column and row, hence the + 1 for the size.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Averages the pixels on a grid of step, each counted equally whatever its alpha, and returns an
// opaque colour. nullopt means that no sampled pixel was above min_alpha.
std::optional<Color> Image::average_color(double min_alpha, int step) const {
    // A step of 0 would keep the loops from advancing.
    step = std::max(1, step);
    double r = 0.0, g = 0.0, b = 0.0;
    long count = 0;
    for (int y = 0; y < _h; y += step) {
        for (int x = 0; x < _w; x += step) {
            const Color c = get_pixel(x, y);
            // The comparison is strict, so a min_alpha of 0 still leaves out fully transparent
            // pixels.
            if (!(c.a > min_alpha)) continue;
            r += c.r;
            g += c.g;
            b += c.b;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return Color(r / count, g / count, b / count, 1.0);
}

}  // namespace fw
