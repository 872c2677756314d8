#pragma once
// SdlRenderer: the Renderer on SDL2's 2D renderer, for a window (accelerated)
// or headless (the software renderer drawing into a surface), with the same
// draw code on both.
//
// Everything goes through SDL_RenderGeometry: consecutive commands with the
// same texture and blend mode share one call, so thousands of sprites of one
// sheet cost a handful of calls.
//
// SDL's own colour modulation is 8-bit and clamps at 1, so the real-valued
// colours are built from passes:
// - over-bright (a modulation above 1): the clamped colour with the command's
//   blending, then the part above 1 added on top, as often as needed;
// - hit flash: the texture's cached white silhouette, so the sprite keeps its
//   alpha and shape but turns pure white;
// - palette swap: a recoloured copy of the texture, cached per palette;
// - the canvas multiplier is folded into the vertex colours.
//
// Render targets hold whatever is drawn into them with normal blending; when
// drawn again with partial alpha their colours were already weighted once.

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace fw {

class SdlRenderer : public Renderer {
public:
    // Headless: a software renderer over a surface of its own. Null (with a
    // warning) when SDL cannot make one.
    static std::unique_ptr<SdlRenderer> create_software(int width, int height);
    // Takes ownership of an SDL renderer (and of the surface it draws into, if any).
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* owned_surface);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    SDL_Renderer* sdl() const { return _r; }

    // Logical resolution: the canvas draws in w x h pixels, scaled to the
    // output with letterboxing. 0 x 0 switches scaling off.
    void set_logical_size(int width, int height);
    // Real pixels of the output (window or surface).
    int pixel_width() const;
    int pixel_height() const;

    int output_width() const override;
    int output_height() const override;
    void begin_frame(const Color& clear) override;
    void draw_list(const DrawList& list, const DrawState& state) override;
    void end_frame() override;
    bool begin_target(const TextureRef& target, const Color& clear) override;
    void end_target() override;
    bool blur_target(const TextureRef& target, int radius) override;
    std::optional<Image> read_pixels() override;
    std::optional<Image> read_target(const TextureRef& target) override;

    // GPU textures held (plain, silhouettes, palette copies and targets).
    size_t cached_texture_count() const;

private:
    enum class Variant { PLAIN, WHITE, SWAPPED };
    struct Gpu {
        SDL_Texture* tex = nullptr;
        uint64_t version = 0;
        std::weak_ptr<const Texture> owner;
    };
    using SwapKey = std::pair<TextureId, uint64_t>;

    SDL_Texture* resolve(const TextureRef& tex, Variant v, const Material* m);
    SDL_Texture* upload(const Image& img);
    SDL_Texture* target_texture(const TextureRef& target);
    void emit(SDL_Texture* tex, BlendMode blend, const Mesh& mesh);
    void append(const Mesh& mesh, double subtract, bool over_part);
    bool add_rect(const Mesh& mesh);
    // Output pixels per canvas pixel (SDL's scale for the logical size).
    Vec2 output_scale() const;
    // v (canvas pixels) moved to the nearest whole output pixel.
    static float snapped(double v, double scale);
    void flush();
    // Flushes and sets SDL's clip rectangle when it changes.
    void set_clip(const std::optional<Rect2>& clip);
    void prune();
    std::optional<Image> read_current(int w, int h);

    SDL_Renderer* _r = nullptr;
    SDL_Surface* _surface = nullptr;
    int _logical_w = 0;
    int _logical_h = 0;
    bool _software = false;  // SDL's own software renderer

    std::unordered_map<TextureId, Gpu> _plain;
    std::unordered_map<TextureId, Gpu> _white;
    std::map<SwapKey, Gpu> _swapped;
    std::unordered_map<TextureId, Gpu> _targets;

    SDL_Texture* _batch_tex = nullptr;
    BlendMode _batch_blend = BlendMode::NORMAL;
    bool _batch_opaque = true;  // every vertex of the batch has full alpha
    std::vector<SDL_Vertex> _verts;
    std::vector<int> _indices;
    // Added untextured rectangles of one colour, waiting as one fill call.
    std::vector<SDL_FRect> _added_rects;
    SDL_Color _added_colour{};
    Mesh _scratch;
    const Texture* _current_target = nullptr;
    std::optional<Rect2> _clip;  // the clip rectangle set on SDL's renderer
};

}  // namespace fw
