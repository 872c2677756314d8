#pragma once
// Renderer: the interface that turns draw lists into pixels. The canvas
// (engine/scene/canvas.hpp) sorts the items of a frame and hands each list to
// draw_list with the item's transform, modulation and material; backends
// (engine/sdl/sdl_renderer.hpp, NullRenderer below) do the rest.
//
// Colours are reals: a modulation above 1 brightens, the hit-flash and the
// palette swap are materials, and the canvas multiplier darkens or tints a
// whole canvas after all of that. Backends implement these exactly rather
// than clamping to 8 bits.

#include <cstdint>
#include <optional>

#include "engine/render/draw_list.hpp"
#include "engine/render/image.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"

namespace fw {

// How one list is drawn.
struct DrawState {
    Transform2D transform;                 // list coordinates to output pixels
    Color modulate = Color::WHITE;         // the item's inherited and own modulation
    const Material* material = nullptr;    // used by commands that set none of their own
    Color canvas_modulate = Color::WHITE;  // the canvas multiplier, applied last
    std::optional<Rect2> clip;             // output pixels drawn into; none: everywhere
};

struct RenderStats {
    uint64_t frames = 0;
    uint64_t lists = 0;
    uint64_t commands = 0;
    uint64_t draw_calls = 0;  // calls into the backend's own drawing (batches)
    uint64_t triangles = 0;

    void reset_frame_counts() { lists = commands = draw_calls = triangles = 0; }
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Size of the output in logical pixels (the canvas's coordinate space).
    virtual int output_width() const = 0;
    virtual int output_height() const = 0;

    // Clears the output and starts counting a new frame.
    virtual void begin_frame(const Color& clear) = 0;
    virtual void draw_list(const DrawList& list, const DrawState& state) = 0;
    // Presents the frame (to the window; headless, the surface keeps it).
    virtual void end_frame() = 0;

    // Sends the following draws into a render target, cleared to `clear`;
    // false when the texture is not a target. end_target returns to the frame.
    virtual bool begin_target(const TextureRef& target, const Color& clear) = 0;
    virtual void end_target() = 0;
    // Blurs the current content of a small render target in place.
    virtual bool blur_target(const TextureRef& target, int radius) = 0;

    // The pixels of the last drawn frame (or of a target); nullopt when the
    // backend has none.
    virtual std::optional<Image> read_pixels() = 0;
    virtual std::optional<Image> read_target(const TextureRef& target) = 0;

    // Counts of the current (or last) frame; `frames` counts every frame.
    const RenderStats& stats() const { return _stats; }

protected:
    RenderStats _stats;
};

// Draws nothing and counts everything: servers, tools and tests without a display.
class NullRenderer : public Renderer {
public:
    NullRenderer(int width = 640, int height = 360) : _w(width), _h(height) {}

    int output_width() const override { return _w; }
    int output_height() const override { return _h; }
    void begin_frame(const Color&) override {
        _stats.reset_frame_counts();
        _drawn.clear();
    }
    void draw_list(const DrawList& list, const DrawState& state) override;
    void end_frame() override { ++_stats.frames; }
    bool begin_target(const TextureRef& target, const Color&) override { return target && target->is_render_target(); }
    void end_target() override {}
    bool blur_target(const TextureRef& target, int) override { return target && target->is_render_target(); }
    std::optional<Image> read_pixels() override { return std::nullopt; }
    std::optional<Image> read_target(const TextureRef&) override { return std::nullopt; }

    // The states of the lists drawn this frame, in order (tests read the
    // canvas's sorting and inheritance from them).
    struct Drawn {
        const DrawList* list;
        DrawState state;
    };
    const std::vector<Drawn>& drawn() const { return _drawn; }

private:
    int _w;
    int _h;
    std::vector<Drawn> _drawn;
};

}  // namespace fw
