#pragma once
// Image: RGBA8 pixels in memory, rows top to bottom, straight (not
// premultiplied) alpha unless a caller converts with premultiply_alpha().
//
// Every operation clips to the image: pixels outside are read as transparent
// black and writes outside are dropped, so callers never check bounds first.
// No SDL here; PNG files go through engine/sdl/image_io.hpp.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/render/color.hpp"
#include "engine/render/pixel_rect.hpp"

namespace fw {

enum class Interpolation { NEAREST, BILINEAR, LANCZOS };

class Image {
public:
    // The empty image (0 x 0).
    Image() = default;
    // A width x height image filled with fill; a size of 0 or less in either
    // direction gives the empty image.
    static Image create(int width, int height, const Color& fill = Color::TRANSPARENT);
    // Takes width * height * 4 bytes of RGBA; nullopt when the sizes disagree.
    static std::optional<Image> from_rgba8(int width, int height, std::vector<uint8_t> bytes);

    int width() const { return _w; }
    int height() const { return _h; }
    bool is_empty() const { return _w == 0 || _h == 0; }
    PixelRect rect() const { return {0, 0, _w, _h}; }
    // width * height * 4 bytes, row after row.
    const std::vector<uint8_t>& bytes() const { return _px; }
    uint8_t* data() { return _px.data(); }
    const uint8_t* data() const { return _px.data(); }

    Rgba8 get_rgba8(int x, int y) const;
    void set_rgba8(int x, int y, Rgba8 p);
    Color get_pixel(int x, int y) const { return Color::from_rgba8(get_rgba8(x, y)); }
    void set_pixel(int x, int y, const Color& c) { set_rgba8(x, y, c.to_rgba8()); }

    void fill(const Color& c);
    void fill_rect(const PixelRect& r, const Color& c);

    // Copies the src_rect region of src to (dst_x, dst_y), replacing pixels.
    // src may be this image; overlapping regions copy as if through a buffer.
    void blit_rect(const Image& src, const PixelRect& src_rect, int dst_x, int dst_y);
    // Like blit_rect, but draws src over this image with its alpha ("over").
    void blend_rect(const Image& src, const PixelRect& src_rect, int dst_x, int dst_y);

    // A new image of the region clipped to this image (empty when outside).
    Image get_region(const PixelRect& r) const;
    // Changes the size, keeping the top-left corner; new pixels are transparent.
    void crop(int width, int height);
    // A new image of the given size. Bilinear and Lanczos filter in
    // premultiplied alpha, so transparent pixels lend no colour to their
    // neighbours; Lanczos (3 lobes) widens its kernel when shrinking.
    Image resized(int width, int height, Interpolation mode) const;
    void resize(int width, int height, Interpolation mode) { *this = resized(width, height, mode); }

    void flip_x();
    void flip_y();

    // r, g, b times alpha, and back (a pixel of alpha 0 becomes transparent black).
    void premultiply_alpha();
    void straighten_alpha();

    // The smallest rectangle holding every pixel with alpha above 0; empty
    // (0, 0, 0, 0) when there is none.
    PixelRect used_rect() const;
    // Mean r, g, b (alpha 1) of the pixels whose alpha is above min_alpha,
    // sampling every step-th pixel in both directions from (0, 0); nullopt
    // when no sampled pixel qualifies.
    std::optional<Color> average_color(double min_alpha = 0.5, int step = 1) const;

    bool operator==(const Image&) const = default;

private:
    Image(int w, int h, std::vector<uint8_t> px) : _w(w), _h(h), _px(std::move(px)) {}
    size_t offset(int x, int y) const { return (static_cast<size_t>(y) * _w + x) * 4; }

    int _w = 0;
    int _h = 0;
    std::vector<uint8_t> _px;
};

}  // namespace fw
