/*
 * Picks a font file by testing paths in order of preference. font_search_from_env fills a
 * FontSearch, and find_font_file returns the first of its paths that is a regular file.
 */
#include "engine/render/font_discovery.hpp"

#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/log/log.hpp"

namespace fw {

namespace {

bool is_file(const std::filesystem::path& path) {
    // With an error_code the check returns false on failure instead of throwing, so a path that
    // cannot be examined counts as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

const std::vector<std::filesystem::path>& known_font_paths() {
    static const std::vector<std::filesystem::path> PATHS = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    };
    return PATHS;
}

FontSearch font_search_from_env(std::string override_path) {
    FontSearch search;
    search.override_path = std::move(override_path);
    // getenv gives null for an unset variable; env_path then stays empty and is skipped without a
    // warning.
    if (const char* env = std::getenv(FONT_ENV)) search.env_path = env;
    return search;
}

std::optional<std::filesystem::path> find_font_file(const FontSearch& search) {
    const std::pair<const std::string*, const char*> asked[] = {{&search.override_path, "setting"},
                                                                {&search.env_path, FONT_ENV}};
    for (const auto& [path, origin] : asked) {
        if (path->empty()) continue;
        if (is_file(*path)) return std::filesystem::path(*path);
        log_warning(format("Font: %s names %s, which is not a file; looking further", origin, path->c_str()));
    }
    // Missing candidates are passed over silently, unlike the two paths that were asked for by
    // name.
    for (const auto& candidate : search.candidates)
        if (is_file(candidate)) return candidate;
    return std::nullopt;
}

}  // namespace fw
