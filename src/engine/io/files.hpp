#pragma once
// File access: the packaged root (read-only game content under data/ and
// assets/) and the user data folder (profile, settings, snapshots).
//
// Paths handed to these functions are relative, with '/' separators. A path
// that is absolute or climbs out of its folder ("..") is refused: content ids
// end up in paths, and they must never reach outside the game's folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class Files {
public:
    Files(std::filesystem::path packaged_root, std::filesystem::path user_dir);

    // Packaged root from FERNWHISK_ROOT, else the nearest folder holding data/
    // above the executable or the working folder; user folder from
    // FERNWHISK_USER_DIR, else $XDG_DATA_HOME/fernwhisk, else
    // ~/.local/share/fernwhisk.
    static Files from_environment(const char* argv0 = nullptr);

    const std::filesystem::path& root() const { return _root; }
    const std::filesystem::path& user_dir() const { return _user; }

    // Packaged content.
    bool exists(std::string_view rel) const;
    bool is_dir(std::string_view rel) const;
    // File names (not paths) in a packaged folder, sorted by name; empty when missing.
    std::vector<std::string> list(std::string_view rel_dir) const;
    std::optional<std::string> read(std::string_view rel) const;
    std::optional<std::filesystem::path> packaged_path(std::string_view rel) const;

    // User data folder.
    bool user_exists(std::string_view rel) const;
    std::optional<std::string> read_user(std::string_view rel) const;
    // Writes through a temporary file in the same folder, flushed, then renamed
    // over the old file, so a crash leaves either the old or the new file.
    bool write_user(std::string_view rel, std::string_view content) const;
    bool remove_user(std::string_view rel) const;
    std::optional<std::filesystem::path> user_path(std::string_view rel) const;

    // The safe join used above: nullopt for absolute or escaping paths.
    static std::optional<std::filesystem::path> join(const std::filesystem::path& base, std::string_view rel);

private:
    std::filesystem::path _root;
    std::filesystem::path _user;
};

// Whole-file helpers on real paths.
std::optional<std::string> read_file(const std::filesystem::path& p);
bool write_file_atomic(const std::filesystem::path& p, std::string_view content);

}  // namespace fw
