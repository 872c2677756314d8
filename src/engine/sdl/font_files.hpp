#pragma once
// Font files for the interface: a packaged font when the game ships one,
// else (when allowed) the system's own face, found the usual way
// (font_discovery.hpp), with its bold cut when one is asked for and exists.

#include <memory>
#include <string_view>

#include "engine/io/files.hpp"
#include "engine/sdl/ttf_font.hpp"

namespace fw {

// The font at a packaged path, else the system face when `system` is on;
// null when neither opens. `bold` prefers "<name>-Bold" next to the system face.
std::shared_ptr<FontSource> open_font_file(const Files& files, TtfFontCache& cache, std::string_view packaged,
                                           bool system, bool bold);

}  // namespace fw
