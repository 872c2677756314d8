/*
 * Clears, recreates and then optionally seeds one temporary folder, in that order, so that stale
 * files go before the profile is copied in.
 */
#include "tools/scratch_user.hpp"

#include <unistd.h>

#include <string>

#include "core/save.hpp"
#include "engine/io/files.hpp"

namespace fw {

std::filesystem::path scratch_user_folder(const Files& player, std::string_view tag, bool with_profile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path scratch = fs::temp_directory_path() /
                             ("fernwhisk_" + std::string(tag) + "_" + std::to_string(static_cast<int>(::getpid())));
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    if (with_profile) {
        const fs::path profile = player.user_dir() / Save::FILE_NAME;
        // A player who has no saved profile yet is not an error: the copy is skipped and the
        // folder stays empty.
        if (fs::exists(profile, ec)) fs::copy_file(profile, scratch / Save::FILE_NAME, ec);
    }
    return scratch;
}

}  // namespace fw
