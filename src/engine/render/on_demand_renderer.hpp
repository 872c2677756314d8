#pragma once
// OnDemandRenderer: for headless runs, where nobody looks at most frames.
// Every frame still arrives list by list (the canvas sorts it and the items
// build their draw lists as always, and the counts are kept), but the main
// frame reaches the wrapped renderer, and so becomes pixels, only when
// `want_next_frame` was called before it began. Render targets are always
// drawn: a frame asked for later may show them.

#include <cstdint>
#include <optional>

#include "engine/render/renderer.hpp"

namespace fw {

class OnDemandRenderer : public Renderer {
public:
    explicit OnDemandRenderer(Renderer& inner) : _inner(inner) {}

    // The next frame begun is turned into pixels (a picture, a pixel test or a
    // read-back wants it).
    void want_next_frame() { _wanted = true; }
    // Whether the current (or last) frame was turned into pixels.
    bool frame_rasterised() const { return _live; }
    uint64_t frames_rasterised() const { return _rasterised; }

    int output_width() const override { return _inner.output_width(); }
    int output_height() const override { return _inner.output_height(); }
    void begin_frame(const Color& clear) override;
    void draw_list(const DrawList& list, const DrawState& state) override;
    void end_frame() override;
    bool begin_target(const TextureRef& target, const Color& clear) override;
    void end_target() override;
    bool blur_target(const TextureRef& target, int radius) override { return _inner.blur_target(target, radius); }
    // Nothing for a frame that was not asked for: it has no pixels.
    std::optional<Image> read_pixels() override;
    std::optional<Image> read_target(const TextureRef& target) override { return _inner.read_target(target); }

private:
    Renderer& _inner;
    bool _wanted = false;
    bool _live = false;
    int _target_depth = 0;
    uint64_t _rasterised = 0;
};

}  // namespace fw
