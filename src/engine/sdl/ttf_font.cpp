#include "engine/sdl/ttf_font.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "engine/log/log.hpp"
#include "engine/render/utf8.hpp"

namespace fw {

namespace {

struct FontClose {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontClose>;

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Sizes and outlines beyond these are clamped; they only exist to pack keys.
constexpr int MAX_SIZE = 4096;
constexpr int MAX_OUTLINE = 255;

int clamp_size(int size) {
    return std::clamp(size, 1, MAX_SIZE);
}
int clamp_outline(int outline) {
    return std::clamp(outline, 0, MAX_OUTLINE);
}

// SDL2_ttf's blended surfaces are white glyphs whose alpha is the coverage;
// only the alpha is kept.
Image mask_from_surface(SDL_Surface* raw) {
    if (raw == nullptr) return {};
    SurfacePtr owned(raw);
    SurfacePtr converted;
    SDL_Surface* s = raw;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        converted.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!converted) return {};
        s = converted.get();
    }
    Image mask = Image::create(s->w, s->h);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const auto a = static_cast<uint8_t>(row[x] >> 24);
            if (a != 0) mask.set_rgba8(x, y, {255, 255, 255, a});
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return mask;
}

// SDL2_ttf 2.20 shapes with an unknown script unless told, and under it
// HarfBuzz skips the script-specific tables that hold most fonts' kerning
// (DejaVu's "To" comes out unkerned). Runs name their script from their
// first letter; the scripts our text uses are enough here.
const char* script_of(std::u32string_view run) {
    for (char32_t cp : run) {
        if (cp >= 0x0370 && cp <= 0x03FF) return "Grek";
        if (cp >= 0x0400 && cp <= 0x052F) return "Cyrl";
        if ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') || (cp >= 0xC0 && cp <= 0x024F)) return "Latn";
    }
    return "Latn";
}

}  // namespace

TtfSupport ttf_support() {
    TtfSupport out;
    const SDL_version* v = TTF_Linked_Version();
    out.major = v->major;
    out.minor = v->minor;
    out.patch = v->patch;
    TTF_GetHarfBuzzVersion(&out.hb_major, &out.hb_minor, &out.hb_patch);
    out.shaping = out.hb_major != 0 || out.hb_minor != 0 || out.hb_patch != 0;
    return out;
}

struct TtfFontSource::Impl {
    std::filesystem::path path;
    bool shaping = false;
    // Keyed by size and outline: SDL2_ttf flushes its glyph cache whenever a
    // face's outline changes, so each outline width gets a face of its own.
    std::unordered_map<uint32_t, FontPtr> faces;
    std::unordered_map<uint64_t, GlyphMask> glyphs;

    ~Impl() {
        faces.clear();
        glyphs.clear();
        TTF_Quit();  // SDL2_ttf counts its initialisations; this is ours
    }

    TTF_Font* face(int size, int outline) {
        size = clamp_size(size);
        outline = clamp_outline(outline);
        const uint32_t key = static_cast<uint32_t>(size) << 8 | static_cast<uint32_t>(outline);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second.get();
        // Point size at SDL2_ttf's 72 dpi is the pixel size of the em.
        FontPtr font(TTF_OpenFont(path.string().c_str(), size));
        if (!font) {
            log_warning(format("Font: cannot open %s at size %d: %s", path.string().c_str(), size, TTF_GetError()));
        } else {
            TTF_SetFontKerning(font.get(), 1);
            if (outline > 0) TTF_SetFontOutline(font.get(), outline);
        }
        return faces.emplace(key, std::move(font)).first->second.get();
    }

    // Where the pen starts inside a surface that SDL2_ttf rendered: it moves
    // the drawing right by a first glyph's negative left bearing and down by
    // any ink above the ascent; an outline shifts everything by its width.
    GlyphMask place(Image mask, TTF_Font* plain, std::u32string_view run, int outline) {
        int min_x = 0, max_y = 0;
        bool first = true;
        for (char32_t cp : run) {
            int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
            if (TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) continue;
            if (first) min_x = minx;
            first = false;
            max_y = std::max(max_y, maxy);
        }
        const int ascent = TTF_FontAscent(plain);
        return {std::move(mask), std::max(0, -min_x) + outline, ascent + std::max(0, max_y - ascent) + outline};
    }
};

TtfFontSource::TtfFontSource(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
TtfFontSource::~TtfFontSource() = default;

std::shared_ptr<TtfFontSource> TtfFontSource::open(const std::filesystem::path& path) {
    if (TTF_Init() != 0) {
        log_warning(format("Font: SDL2_ttf does not start: %s", TTF_GetError()));
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();  // owns the TTF_Init above from here on
    impl->path = path;
    impl->shaping = ttf_support().shaping;
    if (impl->face(Font::DEFAULT_SIZE, 0) == nullptr) return nullptr;
    return std::make_shared<TtfFontSource>(std::move(impl));
}

const std::filesystem::path& TtfFontSource::path() const {
    return _impl->path;
}

std::string TtfFontSource::name() const {
    return _impl->path.string();
}

bool TtfFontSource::has_glyph(char32_t cp) {
    TTF_Font* f = _impl->face(Font::DEFAULT_SIZE, 0);
    return f != nullptr && TTF_GlyphIsProvided32(f, cp) != 0;
}

FaceMetrics TtfFontSource::metrics(int size) {
    TTF_Font* f = _impl->face(size, 0);
    if (f == nullptr) return {};
    // The height SDL2_ttf renders is ascent + descent + 1; the extra row goes
    // below the baseline so that surfaces and metrics agree.
    const int ascent = TTF_FontAscent(f);
    return {ascent, TTF_FontHeight(f) - ascent};
}

int TtfFontSource::advance(char32_t cp, int size) {
    TTF_Font* f = _impl->face(size, 0);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (f == nullptr || TTF_GlyphMetrics32(f, cp, &minx, &maxx, &miny, &maxy, &adv) != 0) return 0;
    return adv;
}

int TtfFontSource::kerning(char32_t left, char32_t right, int size) {
    TTF_Font* f = _impl->face(size, 0);
    return f != nullptr ? TTF_GetFontKerningSizeGlyphs32(f, left, right) : 0;
}

GlyphMask TtfFontSource::render_glyph(char32_t cp, int size, int outline) {
    size = clamp_size(size);
    outline = clamp_outline(outline);
    const uint64_t key = static_cast<uint64_t>(cp) << 32 | static_cast<uint64_t>(size) << 8 | outline;
    auto it = _impl->glyphs.find(key);
    if (it != _impl->glyphs.end()) return it->second;
    TTF_Font* plain = _impl->face(size, 0);
    TTF_Font* f = _impl->face(size, outline);
    GlyphMask out;
    if (plain != nullptr && f != nullptr) {
        const char32_t one[1] = {cp};
        out = _impl->place(mask_from_surface(TTF_RenderGlyph32_Blended(f, cp, SDL_Color{255, 255, 255, 255})), plain,
                           std::u32string_view(one, 1), outline);
    }
    return _impl->glyphs.emplace(key, std::move(out)).first->second;
}

bool TtfFontSource::can_shape() const {
    return _impl->shaping;
}

int TtfFontSource::shaped_width(std::u32string_view run, int size) {
    TTF_Font* f = _impl->face(size, 0);
    int w = 0, h = 0;
    if (f == nullptr) return 0;
    TTF_SetFontScriptName(f, script_of(run));
    if (TTF_SizeUTF8(f, encode_utf8(run).c_str(), &w, &h) != 0) return 0;
    // The size SDL2_ttf reports includes the room it leaves for a negative
    // left bearing of the first glyph, which is not pen advance.
    return w - _impl->place({}, f, run, 0).origin_x;
}

GlyphMask TtfFontSource::render_shaped(std::u32string_view run, int size, int outline) {
    TTF_Font* plain = _impl->face(size, 0);
    TTF_Font* f = _impl->face(size, outline);
    if (plain == nullptr || f == nullptr || run.empty()) return {};
    TTF_SetFontScriptName(f, script_of(run));
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, encode_utf8(run).c_str(), SDL_Color{255, 255, 255, 255});
    return _impl->place(mask_from_surface(s), plain, run, clamp_outline(outline));
}

std::shared_ptr<TtfFontSource> TtfFontCache::open(const std::filesystem::path& path) {
    auto it = _sources.find(path);
    if (it != _sources.end()) return it->second;
    return _sources.emplace(path, TtfFontSource::open(path)).first->second;
}

Font load_system_font(TtfFontCache& cache, const FontSearch& search, int size) {
    if (std::optional<std::filesystem::path> file = find_font_file(search)) {
        if (auto source = cache.open(*file)) return Font({std::move(source)}, size);
    } else {
        log_warning("Font: no font file found; drawing text with the built-in face");
    }
    return Font({}, size);
}

}  // namespace fw
