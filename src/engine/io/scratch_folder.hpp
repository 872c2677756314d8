#pragma once
// A folder of its own in the system's temporary folder, made fresh with a
// unique name and removed with everything in it when the object goes. The
// developer tools play runs in one so the player's profile, settings and run
// snapshot are never read, written or kept aside by them, even when a tool is
// killed half-way (a killed tool leaves only its temporary folder behind).

#include <filesystem>
#include <string_view>

namespace fw {

class ScratchFolder {
public:
    // `tag` goes into the folder's name ("fernwhisk-<tag>-XXXXXX").
    explicit ScratchFolder(std::string_view tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return _path; }
    bool ok() const { return !_path.empty(); }

private:
    std::filesystem::path _path;
};

}  // namespace fw
