/*
 * Tries font files from most to least specific: the packaged one, then the system face's bold
 * sibling, then the system face. A file that exists but fails to open just moves the search on to
 * the next candidate.
 */
#include "engine/sdl/font_files.hpp"

#include <filesystem>
#include <optional>

#include "engine/render/font_discovery.hpp"

namespace fw {

namespace fs = std::filesystem;

std::shared_ptr<FontSource> open_font_file(const Files& files, TtfFontCache& cache, std::string_view packaged,
                                           bool system, bool bold) {
    if (auto p = files.packaged_path(packaged); p && fs::exists(*p))
        if (auto src = cache.open(*p)) return src;
    if (!system) return nullptr;
    std::optional<fs::path> found = find_font_file(font_search_from_env());
    if (!found) return nullptr;
    if (bold) {
        // The bold name keeps folder and extension: "Sans.ttf" leads to "Sans-Bold.ttf" beside it.
        const fs::path b = found->parent_path() / (found->stem().string() + "-Bold" + found->extension().string());
        if (fs::exists(b))
            if (auto src = cache.open(b)) return src;
    }
    return cache.open(*found);
}

}  // namespace fw
