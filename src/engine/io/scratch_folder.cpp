/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * contents on destruction; failure leaves the path empty.
 */
#include "engine/io/scratch_folder.hpp"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "engine/log/log.hpp"

namespace fw {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view tag) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        log_warning("ScratchFolder: no temporary folder");
        return;
    }
    std::string name = (base / ("fernwhisk-" + std::string(tag) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters inside `name` itself, so afterwards `name` holds the
    // real path.
    if (::mkdtemp(name.data()) == nullptr) {
        log_warning(format("ScratchFolder: cannot make %s", name.c_str()));
        return;
    }
    _path = name;
}

ScratchFolder::~ScratchFolder() {
    // Nothing was created, so there is nothing to delete.
    if (_path.empty()) return;
    std::error_code ec;
    fs::remove_all(_path, ec);
}

}  // namespace fw
