#pragma once
// Finding a font file on the machine. Font files come from the system's font
// packages (the setup script installs them) and are found by path; none is
// shipped with the game. When nothing is found, callers draw with the
// built-in face, so a missing font never stops the game.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fw {

// The environment variable that names a font file to use before the known paths.
inline constexpr const char* FONT_ENV = "FERNWHISK_FONT";

// Clean sans faces of common Debian font packages, the preferred first
// (fonts-dejavu-core, then fonts-noto-core, fonts-freefont-ttf and
// fonts-liberation2).
const std::vector<std::filesystem::path>& known_font_paths();

struct FontSearch {
    std::string override_path;  // a setting; tried first when not empty
    std::string env_path;       // the value of FONT_ENV; tried second
    std::vector<std::filesystem::path> candidates = known_font_paths();
};

// FontSearch with env_path read from the environment.
FontSearch font_search_from_env(std::string override_path = {});

// The first regular file among the override, the environment path and the
// candidates; an override or environment path that does not exist is warned
// about and skipped. nullopt when no file exists.
std::optional<std::filesystem::path> find_font_file(const FontSearch& search);

}  // namespace fw
