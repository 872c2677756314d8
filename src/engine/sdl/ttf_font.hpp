#pragma once
// TTF and OTF faces through SDL2_ttf, as FontSources of fw::Font.
//
// What the linked SDL2_ttf offers is reported by ttf_support(). Debian 12
// ships SDL2_ttf 2.20 built with HarfBuzz, so runs are shaped (kerning from
// the font's GPOS table, ligatures, contextual forms) and
// TTF_SetFontDirection / TTF_SetFontScriptName work (each shaped run is given
// its script; the direction stays left to right); without HarfBuzz they
// return an error and SDL2_ttf kerns from the old kern table only. SDL2_ttf
// has no call to switch single OpenType features such as "liga", so a font
// or style with ligatures off is laid out glyph by glyph here (advances plus
// pair kerning), which cannot form ligatures whatever the build.
//
// Faces are opened per path once and per pixel size (and outline width) on
// first use; rendered glyphs are cached. Not thread-safe.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/render/font.hpp"
#include "engine/render/font_discovery.hpp"

namespace fw {

struct TtfSupport {
    int major = 0, minor = 0, patch = 0;           // SDL2_ttf, as linked
    int hb_major = 0, hb_minor = 0, hb_patch = 0;  // HarfBuzz; all 0 when absent
    bool shaping = false;                          // HarfBuzz present: shaped runs, direction and script settable
};
TtfSupport ttf_support();

class TtfFontSource final : public FontSource {
public:
    // nullptr (with a warning naming the file) when SDL2_ttf cannot start or
    // the file is not a font it can open.
    static std::shared_ptr<TtfFontSource> open(const std::filesystem::path& path);
    ~TtfFontSource() override;
    TtfFontSource(const TtfFontSource&) = delete;
    TtfFontSource& operator=(const TtfFontSource&) = delete;

    const std::filesystem::path& path() const;

    std::string name() const override;
    bool has_glyph(char32_t cp) override;
    FaceMetrics metrics(int size) override;
    int advance(char32_t cp, int size) override;
    int kerning(char32_t left, char32_t right, int size) override;
    GlyphMask render_glyph(char32_t cp, int size, int outline) override;

    bool can_shape() const override;
    int shaped_width(std::u32string_view run, int size) override;
    GlyphMask render_shaped(std::u32string_view run, int size, int outline) override;

    // Impl is private, so only open() can build a source.
    struct Impl;
    explicit TtfFontSource(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> _impl;
};

// Opens each font file once and hands the same source to every font that
// asks for it. A file that failed to open is not tried again.
class TtfFontCache {
public:
    std::shared_ptr<TtfFontSource> open(const std::filesystem::path& path);

private:
    std::map<std::filesystem::path, std::shared_ptr<TtfFontSource>> _sources;
};

// A font on the file that search finds, or on the built-in face alone (with
// a warning) when no file is found or none opens.
Font load_system_font(TtfFontCache& cache, const FontSearch& search, int size = Font::DEFAULT_SIZE);

}  // namespace fw
