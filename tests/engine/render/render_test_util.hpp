/*
 * Drives SdlRenderer without a window and lets tests judge the result pixel by pixel. A test gets
 * a renderer from headless(), feeds it a scene containing LambdaItem objects or a bare DrawList
 * through render_list(), and passes the image read back to pixel_near().
 */
#pragma once
// Helpers shared by the drawing tests: a canvas item drawn by a lambda, a
// headless renderer and pixel checks with a small tolerance for rounding.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/image.hpp"
#include "engine/scene/canvas_item.hpp"
#include "engine/sdl/sdl_renderer.hpp"

namespace fw::test {

class LambdaItem : public CanvasItem {
public:
    explicit LambdaItem(std::function<void(DrawList&)> fn, std::string name = "Item")
        : CanvasItem(std::move(name)), _fn(std::move(fn)) {}
    int draws = 0;

protected:
    void _draw(DrawList& list) override {
        // Counted even when the function is empty, so a test can tell a fresh recording from a
        // reused one.
        ++draws;
        if (_fn) _fn(list);
    }

private:
    std::function<void(DrawList&)> _fn;
};

inline std::unique_ptr<LambdaItem> rect_item(const Rect2& r, const Color& c, std::string name = "Item") {
    // Captures copies, because the lambda runs at draw time, when the caller's rectangle and
    // colour may be gone.
    return std::make_unique<LambdaItem>([r, c](DrawList& l) { l.rect(r, c); }, std::move(name));
}

inline std::unique_ptr<SdlRenderer> headless(int w = 32, int h = 32) {
    // Must be set before SDL starts its video system. The final 0 keeps a driver already chosen in
    // the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    return SdlRenderer::create_software(w, h);
}

inline ::testing::AssertionResult pixel_near(const Image& img, int x, int y, Rgba8 want, int tol = 3) {
    Rgba8 got = img.get_rgba8(x, y);
    // A difference equal to the tolerance still passes: with 3, a wanted 128 accepts 125 to 131.
    auto off = [&](int a, int b) { return std::abs(a - b) > tol; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
               << ", " << int(got.a) << "), wanted (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b)
               << ", " << int(want.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

// Draws one list on black and reads the frame back.
inline Image render_list(SdlRenderer& r, const DrawList& list, const DrawState& state = {}) {
    r.begin_frame(Color::BLACK);
    r.draw_list(list, state);
    r.end_frame();
    auto img = r.read_pixels();
    // A failed read gives an empty image, whose pixels read as transparent black, so a check for
    // an opaque pixel then fails instead of crashing.
    return img ? *img : Image{};
}

}  // namespace fw::test
