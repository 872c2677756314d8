/*
 * Turns draw lists into SDL2 geometry calls, batching consecutive meshes that share a texture and
 * blend mode. `draw_list` tessellates each command into a scratch mesh, folds the modulation into
 * its vertices, finds or uploads the texture variant it needs and passes both to `emit`, which
 * queues them or draws over-bright colours in several passes. What is queued reaches SDL only in
 * `flush`, so code that changes the clip or render target, or reads pixels back, flushes first to
 * keep draw order. Textures are cached by id with a weak reference to their owner, and `end_frame`
 * drops those whose owner has gone.
 */
#include "engine/sdl/sdl_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log/log.hpp"
#include "engine/render/blur.hpp"

namespace fw {

namespace {

// A soft limit, checked before a mesh is appended: a larger mesh still goes out whole in a batch
// of its own, and the centroids `append` inserts are not counted.
constexpr size_t MAX_BATCH_VERTICES = 1u << 16;
// With the clamped base pass this allows a channel to reach 5 at most; a colour of 7.0 is drawn as
// 5.0.
constexpr int MAX_OVERBRIGHT_PASSES = 4;

SDL_BlendMode sdl_blend(BlendMode b) {
    return b == BlendMode::ADDITIVE ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

Uint8 byte(double v) {
    return to_byte(v);
}

// Only the colour channels count. One vertex above 1 is enough to send the whole mesh through the
// multi-pass path in `emit`.
bool over_bright(const Mesh& m) {
    for (const MeshVertex& v : m.vertices) {
        if (v.color.r > 1.0 || v.color.g > 1.0 || v.color.b > 1.0) return true;
    }
    return false;
}

// Every vertex at full alpha once in bytes, as the batch counts it.
bool opaque(const Mesh& m) {
    for (const MeshVertex& v : m.vertices)
        if (byte(v.color.a) < 255) return false;
    return true;
}

// Works on both the hash maps and the ordered palette map. A slot can hold a null texture after a
// failed upload, hence the test.
void destroy_all(auto& cache) {
    for (auto& [key, gpu] : cache) {
        if (gpu.tex) SDL_DestroyTexture(gpu.tex);
    }
    cache.clear();
}

// `erase` hands back the next iterator, so the loop advances by itself only when the entry stays.
void prune_cache(auto& cache) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.owner.expired()) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

// Sizes below 1 are raised to 1, so a 0x0 request still gives a usable one-pixel surface. Until
// the `SdlRenderer` exists nothing else owns the surface, so the failure path for the renderer
// must free it here.
std::unique_ptr<SdlRenderer> SdlRenderer::create_software(int width, int height) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log_warning(format("Render: cannot make a %dx%d surface: %s", width, height, SDL_GetError()));
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        log_warning(format("Render: no software renderer: %s", SDL_GetError()));
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(r, surface);
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* owned_surface) : _r(renderer), _surface(owned_surface) {
    SDL_RendererInfo info{};
    // A surface of our own implies the software renderer; a renderer passed in from outside is
    // asked for its flags. The answer decides which pixel grid `output_scale` gives for snapping.
    _software =
        owned_surface != nullptr || (SDL_GetRendererInfo(_r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE));
    // Room for 1024 quads at 4 vertices and 6 indices each. `flush` clears the vectors but keeps
    // their capacity, so later batches reuse the memory.
    _verts.reserve(4096);
    _indices.reserve(6144);
}

// The order matters: SDL frees a renderer's textures along with it, so ours must go first, and the
// software renderer draws into the surface, so the surface goes last.
SdlRenderer::~SdlRenderer() {
    destroy_all(_plain);
    destroy_all(_white);
    destroy_all(_swapped);
    destroy_all(_targets);
    if (_r) SDL_DestroyRenderer(_r);
    if (_surface) SDL_FreeSurface(_surface);
}

Vec2 SdlRenderer::output_scale() const {
    // SDL's own software renderer cuts scaled rectangles to whole pixels
    // itself; canvas pixels suit it best.
    if (_software) return {1.0, 1.0};
    float sx = 1.0f, sy = 1.0f;
    SDL_RenderGetScale(_r, &sx, &sy);
    return {sx > 0.0f ? sx : 1.0, sy > 0.0f ? sy : 1.0};
}

// Rounds on the output's grid and returns to canvas units. At a scale of 1.25, a canvas position
// of 3 is output pixel 3.75, rounds to 4 and comes back as 3.2, which SDL scales to exactly 4.
float SdlRenderer::snapped(double v, double scale) {
    return static_cast<float>(scale == 1.0 ? std::round(v) : std::round(v * scale) / scale);
}

// Negative sizes become 0. With 0 on an axis, `output_width` or `output_height` reports the real
// pixels for that axis instead.
void SdlRenderer::set_logical_size(int width, int height) {
    _logical_w = std::max(width, 0);
    _logical_h = std::max(height, 0);
    SDL_RenderSetLogicalSize(_r, _logical_w, _logical_h);
}

int SdlRenderer::pixel_width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_r, &w, &h);
    return w;
}

int SdlRenderer::pixel_height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_r, &w, &h);
    return h;
}

int SdlRenderer::output_width() const {
    return _logical_w > 0 ? _logical_w : pixel_width();
}
int SdlRenderer::output_height() const {
    return _logical_h > 0 ? _logical_h : pixel_height();
}

size_t SdlRenderer::cached_texture_count() const {
    return _plain.size() + _white.size() + _swapped.size() + _targets.size();
}

void SdlRenderer::set_clip(const std::optional<Rect2>& clip) {
    // `_clip` mirrors what SDL has set, so an unchanged clip costs no flush and the batch carries
    // on. Wherever SDL's clip is changed directly, `_clip` must be reset with it, or this test
    // would skip a needed change.
    if (clip == _clip) return;
    // Queued geometry belongs to the old clip, so it has to be drawn before the new one is set.
    flush();
    _clip = clip;
    if (!clip) {
        SDL_RenderSetClipRect(_r, nullptr);
        return;
    }
    // Whole pixels that the rectangle touches.
    const int x0 = static_cast<int>(std::floor(clip->position.x)), y0 = static_cast<int>(std::floor(clip->position.y));
    const int x1 = static_cast<int>(std::ceil(clip->end().x)), y1 = static_cast<int>(std::ceil(clip->end().y));
    // Rounding outwards keeps partly covered pixels: x from 0.4 to 2.1 gives 0 to 3, a width of 3.
    // The width and height never fall below 1.
    const SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_RenderSetClipRect(_r, &r);
}

void SdlRenderer::begin_frame(const Color& clear) {
    _stats.reset_frame_counts();
    _current_target = nullptr;
    SDL_SetRenderTarget(_r, nullptr);
    _clip.reset();
    SDL_RenderSetClipRect(_r, nullptr);
    Rgba8 c = clear.to_rgba8();
    SDL_SetRenderDrawColor(_r, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_r);
}

void SdlRenderer::end_frame() {
    flush();
    SDL_RenderPresent(_r);
    // Pruning follows the flush because a queued batch holds a bare texture pointer; destroying
    // that texture earlier would leave the batch pointing at freed memory.
    prune();
    ++_stats.frames;
}

SDL_Texture* SdlRenderer::upload(const Image& img) {
    SDL_Texture* t = SDL_CreateTexture(_r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width(), img.height());
    if (!t) {
        log_warning(format("Render: cannot make a %dx%d texture: %s", img.width(), img.height(), SDL_GetError()));
        return nullptr;
    }
    // The pitch is the image's row length in bytes: four per pixel with no padding between rows.
    SDL_UpdateTexture(t, nullptr, img.data(), img.width() * 4);
    return t;
}

// Creates the texture on first use and returns the same one from then on. The version stays 0 and
// is not compared, because the content comes from drawing rather than from an image. A failed
// creation is not cached, so the next call tries again.
SDL_Texture* SdlRenderer::target_texture(const TextureRef& target) {
    auto it = _targets.find(target->id());
    if (it != _targets.end()) return it->second.tex;
    SDL_Texture* t =
        SDL_CreateTexture(_r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, target->width(), target->height());
    if (!t) {
        log_warning(
            format("Render: cannot make a %dx%d render target: %s", target->width(), target->height(), SDL_GetError()));
        return nullptr;
    }
    _targets[target->id()] = {t, 0, target};
    return t;
}

// Returns the texture to draw with, or null when the image is empty or the upload fails. Render
// targets ignore the variant, so a flash or palette swap makes no altered copy of them. `m` is
// read only for `SWAPPED` and must not be null there; `draw_list` picks that variant only when it
// has a material.
SDL_Texture* SdlRenderer::resolve(const TextureRef& tex, Variant v, const Material* m) {
    if (tex->is_render_target()) return target_texture(tex);  // no copies of drawn content
    if (tex->image().is_empty()) return nullptr;
    Gpu* slot = nullptr;
    switch (v) {
        case Variant::PLAIN:
            slot = &_plain[tex->id()];
            break;
        case Variant::WHITE:
            slot = &_white[tex->id()];
            break;
        case Variant::SWAPPED:
            // The palette is part of the key, so one texture drawn with two palettes keeps two
            // copies instead of uploading again at each switch.
            slot = &_swapped[{tex->id(), m->palette_key()}];
            break;
    }
    // A newer version of the source replaces the texture in the same slot. After a failed upload
    // the slot's texture is null, so this test fails and the next draw tries again.
    if (slot->tex && slot->version == tex->version()) return slot->tex;
    if (slot->tex) SDL_DestroyTexture(slot->tex);
    switch (v) {
        case Variant::PLAIN:
            slot->tex = upload(tex->image());
            break;
        case Variant::WHITE:
            slot->tex = upload(white_silhouette(tex->image()));
            break;
        case Variant::SWAPPED:
            slot->tex = upload(palette_swapped(tex->image(), m->palette()));
            break;
    }
    slot->version = tex->version();
    slot->owner = tex;
    return slot->tex;
}

void SdlRenderer::draw_list(const DrawList& list, const DrawState& state) {
    ++_stats.lists;
    if (state.clip && !state.clip->has_area()) return;  // clipped away whole
    set_clip(state.clip);
    for (const DrawCommand& cmd : list.commands()) {
        ++_stats.commands;
        // The command's own material wins; the one from the draw state is the fallback, and both
        // may be absent.
        const Material* mat = list.material(cmd) ? list.material(cmd).get() : state.material;
        // The flash is decided before the canvas multiplier is applied, so a bright or dark canvas
        // does not switch it on or off.
        bool flash = mat && mat->flashes(cmd.color * state.modulate);
        _scratch.clear();
        tessellate(list, cmd, state.transform, state.modulate, _scratch);
        if (_scratch.empty()) continue;
        for (MeshVertex& v : _scratch.vertices) {
            // White replaces the modulated colour but keeps the alpha, so a fading sprite flashes
            // at its current opacity. The canvas multiplier comes afterwards and still tints the
            // flash.
            if (flash) v.color = {1.0, 1.0, 1.0, v.color.a};
            v.color = v.color * state.canvas_modulate;
        }
        SDL_Texture* tex = nullptr;
        if (cmd.texture) {
            // A flash takes precedence over a palette swap, since the silhouette discards the
            // image's colours anyway.
            Variant variant =
                flash ? Variant::WHITE : (mat && mat->swaps_palette() ? Variant::SWAPPED : Variant::PLAIN);
            tex = resolve(cmd.texture, variant, mat);
            if (!tex) continue;
        }
        emit(tex, cmd.blend, _scratch);
    }
}

void SdlRenderer::emit(SDL_Texture* tex, BlendMode blend, const Mesh& mesh) {
    if (!over_bright(mesh)) {
        // Tried before the general batch. On success the rectangle waits in `_added_rects`, and
        // the triangle batch stays empty.
        if (!tex && blend == BlendMode::ADDITIVE && add_rect(mesh)) return;
        // Opaque fills go apart from translucent ones, which would otherwise
        // take the whole batch down the renderer's slower blended path.
        const bool split = !tex && blend == BlendMode::NORMAL && !_indices.empty() && opaque(mesh) != _batch_opaque;
        // Waiting rectangles are flushed before triangles are queued, and `add_rect` does the
        // reverse, so the two queues are not filled together. `flush` draws rectangles first,
        // which would otherwise break the draw order.
        if (tex != _batch_tex || blend != _batch_blend || !_added_rects.empty() || split ||
            _verts.size() + mesh.vertices.size() > MAX_BATCH_VERTICES) {
            flush();
        }
        _batch_tex = tex;
        _batch_blend = blend;
        append(mesh, 0.0, false);
        return;
    }
    // Over-bright: the clamped colour first, then each whole step above 1 added.
    // The passes go out at once so later draws still cover this one correctly.
    flush();
    _batch_tex = tex;
    _batch_blend = blend;
    append(mesh, 0.0, false);
    flush();
    // A channel at 2.5 gives 1.0 in the base pass, 1.0 from pass 1 (2.5 - 1, clamped) and 0.5 from
    // pass 2; pass 3 finds nothing above 3 and stops the loop.
    for (int pass = 1; pass <= MAX_OVERBRIGHT_PASSES; ++pass) {
        bool any = false;
        for (const MeshVertex& v : mesh.vertices) {
            if (v.color.r > pass || v.color.g > pass || v.color.b > pass) any = true;
        }
        if (!any) break;
        _batch_tex = tex;
        _batch_blend = BlendMode::ADDITIVE;
        append(mesh, pass, true);
        flush();
    }
}

// An added rectangle of one colour, straight on the screen, is filled by
// the renderer's own rectangle fill, which keeps the additive mode and costs
// a fraction of the triangles the general path makes of it.
bool SdlRenderer::add_rect(const Mesh& mesh) {
    if (mesh.vertices.size() != 4 || mesh.indices.size() != 6) return false;
    const auto& v = mesh.vertices;
    for (const MeshVertex& q : v)
        if (q.color != v[0].color) return false;
    // The snapping matches `append`, so a filled rectangle shares its edges with neighbours drawn
    // as triangles.
    const Vec2 k = output_scale();
    float x[4], y[4];
    for (size_t i = 0; i < 4; ++i) {
        x[i] = snapped(v[i].pos.x, k.x);
        y[i] = snapped(v[i].pos.y, k.y);
    }
    // Corners in order round the rectangle, starting along either axis.
    const bool along_x = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
    const bool along_y = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
    if (!along_x && !along_y) return false;
    // Three corners in order include two opposite ones, so they already span the full extent.
    const float x0 = std::min({x[0], x[1], x[2]}), x1 = std::max({x[0], x[1], x[2]});
    const float y0 = std::min({y[0], y[1], y[2]}), y1 = std::max({y[0], y[1], y[2]});
    const SDL_Color c{byte(v[0].color.r), byte(v[0].color.g), byte(v[0].color.b), byte(v[0].color.a)};
    const bool same =
        c.r == _added_colour.r && c.g == _added_colour.g && c.b == _added_colour.b && c.a == _added_colour.a;
    // One fill call has one colour, so a different colour sends the waiting rectangles out first.
    // Colours are compared as bytes, so values that round to the same byte still share a call.
    if (!_indices.empty() || (!_added_rects.empty() && !same) || _added_rects.size() >= MAX_BATCH_VERTICES) flush();
    _added_colour = c;
    // A rectangle that snaps to no width or height has nothing to fill, yet still counts as
    // handled.
    if (x1 > x0 && y1 > y0) _added_rects.push_back({x0, y0, x1 - x0, y1 - y0});
    return true;
}

// Adds the mesh to the current batch; `_batch_tex` and `_batch_blend` must be set beforehand, as
// they decide how the triangles are built. With `over_part`, `subtract` is taken from the colour
// channels but not from alpha, because additive blending weights each pass by alpha.
void SdlRenderer::append(const Mesh& mesh, double subtract, bool over_part) {
    // The mesh's indices count from its own first vertex; adding `base` moves them to where its
    // vertices land in the shared array.
    int base = static_cast<int>(_verts.size());
    // Vertices land on whole pixels: SDL's software renderer blits quads that
    // form a rectangle with their position and size cut to whole pixels apart,
    // which leaves a dark seam between neighbouring tiles at a zoom other than 1.
    // Whole pixels of the output, not of the canvas: a window that scales the
    // canvas by 1.25 would otherwise put every odd edge on a pixel's centre,
    // where the two triangles of one frame piece pick different texel rows.
    const Vec2 k = output_scale();
    for (const MeshVertex& v : mesh.vertices) {
        SDL_Vertex s;
        s.position = {snapped(v.pos.x, k.x), snapped(v.pos.y, k.y)};
        s.tex_coord = {static_cast<float>(v.uv.x), static_cast<float>(v.uv.y)};
        if (over_part) {
            s.color = {byte(v.color.r - subtract), byte(v.color.g - subtract), byte(v.color.b - subtract),
                       byte(v.color.a)};
        } else {
            s.color = {byte(v.color.r), byte(v.color.g), byte(v.color.b), byte(v.color.a)};
        }
        if (s.color.a < 255) _batch_opaque = false;
        _verts.push_back(s);
    }
    if (_batch_blend != BlendMode::ADDITIVE || _batch_tex) {
        for (int i : mesh.indices) _indices.push_back(base + i);
        return;
    }
    // SDL's software renderer fills untextured triangle pairs that form a
    // rectangle as a rectangle and then blends them normally, losing the
    // additive mode; three triangles around each centroid are never taken
    // for a rectangle. Textured rectangles keep their mode, and their fast
    // blit is worth having for a full-screen glow.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        int a = base + mesh.indices[t], b = base + mesh.indices[t + 1], c = base + mesh.indices[t + 2];
        const SDL_Vertex &va = _verts[static_cast<size_t>(a)], &vb = _verts[static_cast<size_t>(b)],
                         &vc = _verts[static_cast<size_t>(c)];
        SDL_Vertex m;
        m.position = {(va.position.x + vb.position.x + vc.position.x) / 3.0f,
                      (va.position.y + vb.position.y + vc.position.y) / 3.0f};
        m.tex_coord = {(va.tex_coord.x + vb.tex_coord.x + vc.tex_coord.x) / 3.0f,
                       (va.tex_coord.y + vb.tex_coord.y + vc.tex_coord.y) / 3.0f};
        // Adding 1 before dividing by 3 rounds to the nearest: a sum of 2 gives 1, a sum of 1
        // gives 0.
        m.color = {static_cast<Uint8>((va.color.r + vb.color.r + vc.color.r + 1) / 3),
                   static_cast<Uint8>((va.color.g + vb.color.g + vc.color.g + 1) / 3),
                   static_cast<Uint8>((va.color.b + vb.color.b + vc.color.b + 1) / 3),
                   static_cast<Uint8>((va.color.a + vb.color.a + vc.color.a + 1) / 3)};
        int mi = static_cast<int>(_verts.size());
        // The references `va`, `vb` and `vc` must not be used past this point, as growing the
        // vector can move its elements.
        _verts.push_back(m);
        // Each triangle becomes three round the new vertex, so a quad goes from 2 triangles to 6
        // and from 4 vertices to 6.
        _indices.insert(_indices.end(), {mi, a, b, mi, b, c, mi, c, a});
    }
}

void SdlRenderer::flush() {
    if (!_added_rects.empty()) {
        SDL_SetRenderDrawBlendMode(_r, SDL_BLENDMODE_ADD);
        SDL_SetRenderDrawColor(_r, _added_colour.r, _added_colour.g, _added_colour.b, _added_colour.a);
        if (SDL_RenderFillRectsF(_r, _added_rects.data(), static_cast<int>(_added_rects.size())) != 0)
            log_warning(format("Render: rectangles failed: %s", SDL_GetError()));
        ++_stats.draw_calls;
        _stats.triangles += 2 * _added_rects.size();
        _added_rects.clear();
    }
    // Taken and reset before the early return, so the next batch starts as opaque and `append`
    // clears the flag at its first translucent vertex.
    const bool opaque = _batch_opaque;
    _batch_opaque = true;
    if (_indices.empty()) {
        _verts.clear();
        return;
    }
    if (_batch_tex) {
        SDL_SetTextureBlendMode(_batch_tex, sdl_blend(_batch_blend));
        // Colour and alpha are already in the vertices, so the texture's own modulation is held
        // neutral.
        SDL_SetTextureColorMod(_batch_tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(_batch_tex, 255);
    } else {
        // Opaque fills blended normally replace what is beneath, and the
        // software renderer fills them several times faster unblended.
        const bool replace = opaque && _batch_blend == BlendMode::NORMAL;
        SDL_SetRenderDrawBlendMode(_r, replace ? SDL_BLENDMODE_NONE : sdl_blend(_batch_blend));
    }
    if (SDL_RenderGeometry(_r, _batch_tex, _verts.data(), static_cast<int>(_verts.size()), _indices.data(),
                           static_cast<int>(_indices.size())) != 0) {
        log_warning(format("Render: geometry failed: %s", SDL_GetError()));
    }
    ++_stats.draw_calls;
    _stats.triangles += _indices.size() / 3;
    // The batch is dropped even when SDL reports an error, so a failing batch is logged once and
    // not sent again.
    _verts.clear();
    _indices.clear();
}

void SdlRenderer::prune() {
    prune_cache(_plain);
    prune_cache(_white);
    prune_cache(_swapped);
    prune_cache(_targets);
}

// Returns false without switching when the target is null, is not a render target or cannot be
// bound. On success the target is cleared and drawing starts with no clip.
bool SdlRenderer::begin_target(const TextureRef& target, const Color& clear) {
    if (!target || !target->is_render_target()) return false;
    // What is queued belongs to the surface bound until now, so it goes out before the switch.
    flush();
    SDL_Texture* t = target_texture(target);
    if (!t || SDL_SetRenderTarget(_r, t) != 0) return false;
    _current_target = target.get();
    _clip.reset();
    SDL_RenderSetClipRect(_r, nullptr);
    Rgba8 c = clear.to_rgba8();
    SDL_SetRenderDrawColor(_r, c.r, c.g, c.b, c.a);
    SDL_RenderClear(_r);
    return true;
}

// Goes back to the screen, not to a target bound earlier, so target passes do not nest. The last
// draws are flushed while the target is still bound.
void SdlRenderer::end_target() {
    flush();
    SDL_SetRenderTarget(_r, nullptr);
    _current_target = nullptr;
    _clip.reset();
    SDL_RenderSetClipRect(_r, nullptr);
}

std::optional<Image> SdlRenderer::read_current(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(_r, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) {
        log_warning(format("Render: cannot read pixels: %s", SDL_GetError()));
        return std::nullopt;
    }
    return Image::from_rgba8(w, h, std::move(px));
}

std::optional<Image> SdlRenderer::read_pixels() {
    // Queued draws are not in SDL's pixels yet; without this the image would lack them.
    flush();
    SDL_Texture* prev = SDL_GetRenderTarget(_r);
    SDL_SetRenderTarget(_r, nullptr);
    auto img = read_current(pixel_width(), pixel_height());
    // The earlier target is bound again, so a read in the middle of a target pass does not
    // redirect later draws.
    SDL_SetRenderTarget(_r, prev);
    return img;
}

std::optional<Image> SdlRenderer::read_target(const TextureRef& target) {
    if (!target || !target->is_render_target()) return std::nullopt;
    flush();
    SDL_Texture* t = target_texture(target);
    if (!t) return std::nullopt;
    SDL_Texture* prev = SDL_GetRenderTarget(_r);
    SDL_SetRenderTarget(_r, t);
    auto img = read_current(target->width(), target->height());
    SDL_SetRenderTarget(_r, prev);
    return img;
}

// The blur runs on the CPU: the target is read back, blurred and written over its own texture.
// That makes it a full round trip for the pixels, costly for large targets.
bool SdlRenderer::blur_target(const TextureRef& target, int radius) {
    auto img = read_target(target);
    if (!img) return false;
    Image out = blurred(*img, radius);
    SDL_Texture* t = target_texture(target);
    Uint32 fmt = 0;
    // SDL may create a texture in another format than the one asked for, and `SDL_UpdateTexture`
    // expects the texture's own, so the pixels are converted to whatever it reports. Buffer and
    // pitch count four bytes per pixel on both sides.
    SDL_QueryTexture(t, &fmt, nullptr, nullptr, nullptr);
    std::vector<uint8_t> conv(out.bytes().size());
    if (SDL_ConvertPixels(out.width(), out.height(), SDL_PIXELFORMAT_RGBA32, out.data(), out.width() * 4, fmt,
                          conv.data(), out.width() * 4) != 0) {
        return false;
    }
    return SDL_UpdateTexture(t, nullptr, conv.data(), out.width() * 4) == 0;
}

}  // namespace fw
