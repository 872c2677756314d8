#pragma once
// The scratch user folder of a tool that drives the game: the tool's own App
// reads and writes there, so the player's profile, settings and bindings are
// never touched.

#include <filesystem>
#include <string_view>

namespace fw {

class Files;

// A fresh folder "fernwhisk_<tag>_<pid>" in the system's temporary folder
// (left-overs of an earlier run removed), holding a copy of the player's
// profile when `with_profile` (never the settings file). The caller removes
// it with std::filesystem::remove_all once its App is gone.
std::filesystem::path scratch_user_folder(const Files& player, std::string_view tag, bool with_profile);

}  // namespace fw
